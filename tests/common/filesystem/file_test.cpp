#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/filesystem/file.h"
#include "common/filesystem/filewalker.h"
#include "common/platform/runtimeerror.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using test::LogCapture;
using test::TempWorkdir;

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& e) {
    return e.GetMessage();
  }
  return "";
}

TEST(FileTest, ReadsAndWritesWholeFiles) {
  TempWorkdir dir;
  dir.WriteFile("empty.txt", "");
  EXPECT_EQ(file::ReadString("empty.txt"), "");
  dir.WriteFile("bytes.bin", std::string("a\0b\r\n", 5));
  EXPECT_EQ(file::ReadString("bytes.bin"), std::string("a\0b\r\n", 5));
  EXPECT_EQ(ErrorOf([] { file::ReadString("missing.txt"); }),
            "unable to open file for reading 'missing.txt'");

  file::detail::Write("out.txt", "hello", 5);
  EXPECT_EQ(dir.ReadFile("out.txt"), "hello");
  EXPECT_EQ(ErrorOf([] { file::detail::Write("no/folder/out.txt", "x", 1); }),
            "unable to open file for writing 'no/folder/out.txt'");

  file::WriteReplacing("out.txt", "replaced");
  EXPECT_EQ(dir.ReadFile("out.txt"), "replaced");
  file::WriteReplacing("new.txt", "");
  EXPECT_EQ(dir.ReadFile("new.txt"), "");
}

// Whatever stands in a file's place, the reader ends with one RuntimeError
// naming the file, and never waits on it.
TEST(FileTest, ThingsThatAreNotReadableFilesAreReported) {
  TempWorkdir dir;
  std::filesystem::create_directory("folder.txt");
  ASSERT_EQ(::mkfifo("pipe.txt", 0600), 0);
  std::filesystem::create_symlink("folder.txt", "link-to-folder.txt");
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"folder.txt", "unable to open file for reading 'folder.txt'"},
      {"link-to-folder.txt", "unable to open file for reading 'link-to-folder.txt'"},
      {"pipe.txt", "unable to open file for reading 'pipe.txt'"},
      // Looks like a file and fails on reading, as a damaged disk does.
      {"/proc/self/mem", "failed reading from '/proc/self/mem'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ErrorOf([&] { file::ReadString(c.path); }), c.error);
    std::vector<unsigned char> bytes;
    EXPECT_EQ(ErrorOf([&] { file::detail::Read(c.path, std::ios::in, bytes); }), c.error);
    EXPECT_EQ(ErrorOf([&] { file::ReadPrefix(c.path, 4); }), c.error);
  }
  // Opening alone checks as much: readers that hand the descriptor to a
  // library (a sound decoder, the font engine) refuse what the text readers do.
  for (const auto& c : cases) {
    if (c.path == "/proc/self/mem") continue;  // fails only when read
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ErrorOf([&] { ::close(file::OpenRegularFile(c.path)); }), c.error);
  }
  EXPECT_EQ(ErrorOf([] { ::close(file::OpenRegularFile("/dev/null")); }),
            "unable to open file for reading '/dev/null'");
  // A file whose reported size is 0 is still read to its end.
  EXPECT_NE(file::ReadString("/proc/self/status").find("Name:"), std::string::npos);
}

// The start of a file, or all of a shorter one; the descriptor of a regular
// file reads in blocking mode from its start and tells its size.
TEST(FileTest, ReadsPrefixesAndOpensRegularFiles) {
  TempWorkdir dir;
  dir.WriteFile("ten.bin", "0123456789");
  EXPECT_EQ(file::ReadPrefix("ten.bin", 4), "0123");
  EXPECT_EQ(file::ReadPrefix("ten.bin", 10), "0123456789");
  EXPECT_EQ(file::ReadPrefix("ten.bin", 11), "0123456789");
  EXPECT_EQ(file::ReadPrefix("ten.bin", 0), "");
  // Files of the kernel report no size and are read all the same.
  EXPECT_EQ(file::ReadPrefix("/proc/self/status", 5), "Name:");

  std::uint64_t size = 0;
  const int fd = file::OpenRegularFile("ten.bin", &size);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  char head[3] = {};
  EXPECT_EQ(::read(fd, head, 3), 3);
  EXPECT_EQ(std::string(head, 3), "012");
  ::close(fd);
}

// A link whose target does not exist yet stays a link: the target is made.
TEST(FileTest, ReplacingThroughADanglingLinkCreatesItsTarget) {
  TempWorkdir dir;
  std::filesystem::create_directory("real");
  std::filesystem::create_symlink("real/settings.json", "settings.json");
  std::filesystem::create_symlink("settings.json", "chain.json");
  file::WriteReplacing("chain.json", "first");
  EXPECT_TRUE(std::filesystem::is_symlink("chain.json"));
  EXPECT_TRUE(std::filesystem::is_symlink("settings.json"));
  EXPECT_EQ(dir.ReadFile("real/settings.json"), "first");
  file::WriteReplacing("settings.json", "second");
  EXPECT_TRUE(std::filesystem::is_symlink("settings.json"));
  EXPECT_EQ(dir.ReadFile("real/settings.json"), "second");
}

// A file whose mode forbids the game to write it stays as it is, however
// the folder would let a rename replace it; the game runs as root in the
// tests, which the kernel lets write anything.
TEST(FileTest, ReplacingLeavesFilesTheModeForbidsToWrite) {
  TempWorkdir dir;
  struct Case {
    mode_t mode;
    bool ownedByOther;  // by "nobody", not the one writing
    bool replaced;
  };
  const Case cases[] = {
      {0644, false, true},  {0600, false, true},
      {0444, false, false}, {0464, false, false},  // its owner may not write it
      {0444, true, false},  {0464, true, true},    // others may
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.ownedByOther ? " other" : ""));
    std::filesystem::remove("file.txt");
    dir.WriteFile("file.txt", "before");
    ASSERT_EQ(::chmod("file.txt", c.mode), 0);
    if (c.ownedByOther && ::chown("file.txt", 65534, 65534) != 0) continue;  // needs root
    const std::string error = ErrorOf([] { file::WriteReplacing("file.txt", "after"); });
    EXPECT_EQ(dir.ReadFile("file.txt"), c.replaced ? "after" : "before");
    EXPECT_EQ(error, c.replaced ? "" : "unable to open file for writing 'file.txt'");
    struct stat info {};
    ASSERT_EQ(::stat("file.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_FALSE(std::filesystem::exists("file.txt.tmp"));
  }
  // Through a link, the target's mode decides; the error names the link.
  dir.WriteFile("target.txt", "kept");
  ASSERT_EQ(::chmod("target.txt", 0444), 0);
  std::filesystem::create_symlink("target.txt", "link.txt");
  EXPECT_EQ(ErrorOf([] { file::WriteReplacing("link.txt", "lost"); }),
            "unable to open file for writing 'link.txt'");
  EXPECT_EQ(dir.ReadFile("target.txt"), "kept");
}

TEST(FileTest, MakesRelativePaths) {
  struct Case {
    std::string path, base, expected;
  };
  const Case cases[] = {
      {"/data/banks", "/data/banks", "./"},
      {"/data/banks/sfx/hit.bnk", "/data/banks", "sfx/hit.bnk"},
      {"/data/other/x.txt", "/data/banks", "../other/x.txt"},
      {"/data/banks/a.bnk", "/data/banks/", "a.bnk"},
      {"rel/a.txt", "/data", "rel/a.txt"},
      {"assets/sounds/x/y.bnk", "assets/sounds", "x/y.bnk"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(file::MakeRelativePath(c.path, c.base).string(), c.expected) << c.path;
  EXPECT_THROW(file::MakeRelativePath("", "/data"), std::runtime_error);
}

TEST(FileWalkerTest, OffersMatchingFilesToEachFilter) {
  TempWorkdir dir;
  dir.WriteFile("banks/a.bnk", "");
  dir.WriteFile("banks/a.bnk.bak", "");
  dir.WriteFile("banks/sub/b.bnk", "");
  dir.WriteFile("banks/sub/deeper/c.txt", "");
  ASSERT_EQ(::mkfifo("banks/pipe", 0600), 0);

  struct Case {
    bool recursive;
    std::string pattern;
    bool relative;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {false, "", true, {"a.bnk", "a.bnk.bak"}},
      {true, "", true, {"a.bnk", "a.bnk.bak", "sub/b.bnk", "sub/deeper/c.txt"}},
      {true, ".*\\.bnk$", true, {"a.bnk", "sub/b.bnk"}},
      {true, "deeper", false, {"banks/sub/deeper/c.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    LogCapture log;
    std::vector<std::string> found;
    std::vector<std::string> everything;
    FileWalker walker("banks", c.recursive);
    walker.AddCallback(
        c.pattern, [&](const std::filesystem::path& p) { found.push_back(p.string()); },
        c.relative);
    walker.AddCallback("",
                       [&](const std::filesystem::path& p) { everything.push_back(p.string()); });
    walker.IterateFiles("banks");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(everything.size(), c.recursive ? 4u : 2u);
    EXPECT_EQ(log.Count("unknown filesystem entry [path: banks/pipe]"), 1u);
  }

  LogCapture log;
  FileWalker missing("nothing-here", true);
  missing.AddCallback("", [](const std::filesystem::path&) { ADD_FAILURE(); });
  missing.IterateFiles("nothing-here");
  EXPECT_TRUE(log.Records().empty());
}

}  // namespace
}  // namespace vantorq
