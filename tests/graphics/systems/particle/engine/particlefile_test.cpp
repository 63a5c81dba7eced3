/*
 * Feeds texts straight to the particle file parser and checks both the tree it returns and the
 * errors it throws. The second argument is only a name for messages, so nothing is read from disk.
 * One long valid text covers the keys of an emitter and the nesting of folders. A table of faulty
 * texts then fixes the complete message for each, line number included, and the last test needs no
 * more than an exception.
 */
#include "graphics/systems/particle/engine/particlefile.h"

#include <gtest/gtest.h>

#include "common/platform/runtimeerror.h"

namespace vantorq::particles {
namespace {

TEST(ParticleFile, ReadsFoldersEmittersAndCurves) {
  const FolderDefinition root = ParseParticleFile(
      "# demo\n"
      "emitter spark\n"
      "  image spark.png\n"
      "  blend additive\n"
      "  duration 500\n"
      "  interval1 100   # first marker\n"
      "  interval2 400\n"
      "  position 3 -4\n"
      "  direction -90\n"
      "  spread 30\n"
      "  rate 200\n"
      "  burst 12\n"
      "  lifetime 100 300\n"
      "  speed 50 80\n"
      "  gravity 0 -600\n"
      "  size 8 2@1\n"
      "  color ffcc44ff ff000000@1\n"
      "  interpolation off\n"
      "  update_time 20\n"
      "  max_particles 64\n"
      "end\n"
      "folder smoke\n"
      "  folder inner\n"
      "    emitter puff\n      image a/puff.png\n    end\n"
      "  end\n"
      "  folder burst animated\n"
      "    emitter one\n      image one.png\n    end\n"
      "    emitter two\n      image two.png\n    end\n"
      "  end\n"
      "end\n",
      "demo.ptc");
  ASSERT_EQ(root.emitters.size(), 1u);
  const EmitterDefinition& spark = root.emitters[0];
  EXPECT_EQ(spark.name, "spark");
  EXPECT_EQ(spark.line, 2);
  EXPECT_EQ(spark.image, "spark.png");
  EXPECT_EQ(spark.blend, BlendMode::kAdditive);
  EXPECT_DOUBLE_EQ(spark.durationMs, 500.0);
  // The line ends in a comment, which must not become part of the value.
  EXPECT_DOUBLE_EQ(spark.interval1Ms, 100.0);
  EXPECT_FLOAT_EQ(spark.position[1], -4.0f);
  EXPECT_FLOAT_EQ(spark.directionDeg, -90.0f);
  EXPECT_EQ(spark.burst, 12);
  EXPECT_FLOAT_EQ(spark.lifetimeMs[1], 300.0f);
  // A curve is a list of values with times: 2@1 is the value 2 at time 1, while the 8 before it is
  // written without a time.
  ASSERT_EQ(spark.size.size(), 2u);
  EXPECT_FLOAT_EQ(spark.size[1].time, 1.0f);
  EXPECT_FLOAT_EQ(spark.size[1].value, 2.0f);
  ASSERT_EQ(spark.color.size(), 2u);
  // Each pair of hex digits is divided by 255, so cc, which is 204, becomes 0.8. The last pair is
  // alpha, and the second colour fades to 0.
  EXPECT_FLOAT_EQ(spark.color[0].rgba[1], 0xcc / 255.0f);
  EXPECT_FLOAT_EQ(spark.color[1].rgba[3], 0.0f);
  EXPECT_FALSE(spark.interpolation);
  EXPECT_EQ(spark.maxParticles, 64);

  ASSERT_EQ(root.folders.size(), 1u);
  const FolderDefinition& smoke = root.folders[0];
  ASSERT_EQ(smoke.folders.size(), 2u);
  EXPECT_FALSE(smoke.folders[0].animated);
  // The path stays as written, subfolder included; the parser does not join it to a folder.
  EXPECT_EQ(smoke.folders[0].emitters.at(0).image, "a/puff.png");
  // This folder is called burst, which is also a key of an emitter; the two do not clash.
  EXPECT_TRUE(smoke.folders[1].animated);
  EXPECT_EQ(smoke.folders[1].emitters.size(), 2u);
}

struct BadFile {
  // Becomes the end of the test's name, so GoogleTest wants it unique and made of letters, digits
  // or underscores.
  const char* name;
  const char* text;
  // The whole text of the exception, so any change of wording in the parser has to be made here
  // too.
  const char* message;
};

class ParticleFileErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(ParticleFileErrors, NameTheFileAndLine) {
  // Caught by hand because the message is compared as well as the type. FAIL is reached only if
  // the parser returned; an exception of another type passes this handler and GoogleTest reports
  // it.
  try {
    ParseParticleFile(GetParam().text, "bad.ptc");
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParticleFileErrors,
    ::testing::Values(
        BadFile{"UnknownKey", "emitter a\n image a.png\n wobble 3\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 3, reason: 'unknown key "
                "\"wobble\"']"},
        BadFile{"NotANumber", "emitter a\n image a.png\n rate fast\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 3, reason: '\"fast\" is not "
                "a number']"},
        BadFile{"NaN", "emitter a\n image a.png\n rate nan\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 3, reason: '\"nan\" is not a "
                "number']"},
        BadFile{"OutOfRange", "emitter a\n image a.png\n max_particles 100000\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 3, reason: '\"100000\" is "
                "outside 1 .. "
                "16384']"},
        BadFile{"NoImage", "\nemitter a\n rate 3\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 2, reason: 'emitter \"a\" "
                "has no image']"},
        BadFile{"Unclosed", "folder f\n emitter a\n  image a.png\n",
                "unable to read particle file [path: 'bad.ptc', line: 2, reason: 'emitter \"a\" is "
                "not closed "
                "with \"end\"']"},
        BadFile{"UnclosedFolder", "folder f\n",
                "unable to read particle file [path: 'bad.ptc', line: 1, reason: 'folder \"f\" is "
                "not closed "
                "with \"end\"']"},
        BadFile{"StrayEnd", "end\n",
                "unable to read particle file [path: 'bad.ptc', line: 1, reason: '\"end\" without "
                "an open "
                "folder']"},
        BadFile{"TwiceGiven", "emitter a\n image a.png\n image b.png\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 3, reason: 'key \"image\" "
                "given twice']"},
        BadFile{"ImageOutside", "emitter a\n image ../x.png\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 2, reason: 'image "
                "\"../x.png\" must be a "
                "path below the particle file's folder']"},
        BadFile{"BadColor", "emitter a\n image a.png\n color fff\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 3, reason: '\"fff\" is not a "
                "colour "
                "RRGGBBAA']"},
        BadFile{
            "CurveBackwards", "emitter a\n image a.png\n size 1@0.5 2@0.2\nend\n",
            "unable to read particle file [path: 'bad.ptc', line: 3, reason: 'curve times must not "
            "decrease']"},
        BadFile{"IntervalBeyondDuration",
                "emitter a\n image a.png\n duration 100\n interval2 200\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 1, reason: 'emitter \"a\" "
                "has an interval "
                "beyond its duration']"},
        BadFile{"BadName", "emitter a/b\n image a.png\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 1, reason: 'invalid name "
                "\"a/b\"']"},
        BadFile{"EmptyAnimated", "folder f animated\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 2, reason: 'animated folder "
                "\"f\" holds "
                "no emitter']"},
        BadFile{"FolderTwice", "folder f\nend\nfolder f\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 3, reason: 'folder \"f\" "
                "given twice']"},
        BadFile{"FolderInAnimated", "folder f animated\n folder g\n end\nend\n",
                "unable to read particle file [path: 'bad.ptc', line: 2, reason: 'an animated "
                "folder holds "
                "emitters only']"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParticleFile, DeepNestingIsRefused) {
  std::string text;
  // No folder is closed, so each line opens one level deeper, 40 in all.
  for (int i = 0; i < 40; ++i) text += "folder f\n";
  EXPECT_THROW(ParseParticleFile(text, "deep.ptc"), RuntimeError);
}

}  // namespace
}  // namespace vantorq::particles
