// Checks of the window that need no display.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/opengldebughelper.h"
#include "window/window.h"

namespace vantorq {
namespace {

TEST(FullscreenSize, CapsTheWidthAt1920KeepingTheAspectRatio) {
  struct Case {
    glm::ivec2 mode;
    glm::ivec2 expected;
  };
  // The height is scaled by the same factor as the width and the fraction is dropped: 3440x1440
  // gives 1440 * 1920 / 3440 = 803.7, so 803 is expected, not 804. Modes at or below the cap come
  // back unchanged, so 1280x1024 is not scaled up.
  const Case cases[] = {
      {{2560, 1440}, {1920, 1080}}, {{3440, 1440}, {1920, 803}},  {{1920, 1200}, {1920, 1200}},
      {{1280, 1024}, {1280, 1024}}, {{3840, 2160}, {1920, 1080}},
  };
  for (const auto& c : cases) EXPECT_EQ(FullscreenSize(c.mode.x, c.mode.y), c.expected);
}

TEST(ChooseMonitorIndex, FallsBackToThePrimaryMonitorOutsideTheList) {
  EXPECT_EQ(ChooseMonitorIndex(0, 2), 0);
  EXPECT_EQ(ChooseMonitorIndex(1, 2), 1);
  EXPECT_EQ(ChooseMonitorIndex(5, 2), -1);
  // Indices count from zero, so an index equal to the monitor count is already one past the end.
  EXPECT_EQ(ChooseMonitorIndex(2, 2), -1);
  EXPECT_EQ(ChooseMonitorIndex(-1, 2), -1);
  // With no monitors even index 0 is out of range, so -1 has to cover an empty list too.
  EXPECT_EQ(ChooseMonitorIndex(0, 0), -1);
}

TEST(NoWindowMessage, ListsTheCollectedGlfwErrorsInOrder) {
  // Without collected errors the whole "info:" block is left out, heading included.
  EXPECT_EQ(FormatNoWindowMessage({}),
            "Unable to create window\n\nError code: 2\n\nPlease try to reinstall your Graphics "
            "Drivers");
  EXPECT_EQ(FormatNoWindowMessage({{65544, "first"}, {65543, "second"}}),
            "Unable to create window\n\ninfo:\nglfw: 65544 first\nglfw: 65543 second\n\nError "
            "code: 2\n\nPlease try to reinstall your Graphics Drivers");
}

TEST(OpenGLVersionCheck, AcceptsThreeThreeAndNewer) {
  struct Case {
    int major, minor;
    bool ok;
    const char* text;
  };
  // The 4.0 case guards against comparing major and minor separately: its minor is below 3, yet
  // the higher major must decide.
  const Case cases[] = {{4, 6, true, "4.6"},  {3, 3, true, "3.3"},  {4, 0, true, "4.0"},
                        {3, 2, false, "3.2"}, {2, 1, false, "2.1"}, {3, 0, false, "3.0"}};
  for (const auto& c : cases) {
    // The text starts empty for each case, so the check below proves that CheckVersion fills it
    // for rejected versions as well.
    std::string text;
    EXPECT_EQ(OpenGLDebugHelper::CheckVersion(c.major, c.minor, text), c.ok) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

TEST(OpenGLEntryPoints, ReportsOnlyTheMissingOnesAndNeverOurOwnConversions) {
  // The lookup is passed in as a predicate on the name, so these checks run without an OpenGL
  // context.
  EXPECT_TRUE(
      OpenGLDebugHelper::GetMissingFunctions([](const std::string&) { return true; }).empty());
  EXPECT_EQ(OpenGLDebugHelper::GetMissingFunctions(
                [](const std::string& name) { return name != "glMapBufferRange"; }),
            std::vector<std::string>{"glMapBufferRange"});
  // Refusing every name makes the function return its full list, whose size and both ends are then
  // pinned. Adding or removing an entry point means updating the count here.
  const auto none =
      OpenGLDebugHelper::GetMissingFunctions([](const std::string&) { return false; });
  EXPECT_EQ(none.size(), 79u);
  EXPECT_EQ(none.front(), "glActiveTexture");
  EXPECT_EQ(none.back(), "glViewport");
  // These helpers share the gl prefix but are not driver functions, so a lookup would report them
  // missing if they got into the list.
  for (const auto& name : none) {
    EXPECT_NE(name, "glSourceToString");
    EXPECT_NE(name, "glTypeToString");
    EXPECT_NE(name, "glSeverityToString");
  }
}

TEST(OpenGLDebugMessages, IgnoredIdsAreLoggedOnlyAtHighSeverity) {
  constexpr unsigned kHigh = 0x9146;
  constexpr unsigned kNotification = 0x826B;
  EXPECT_FALSE(OpenGLDebugHelper::ShouldReport(131185, kNotification));
  EXPECT_FALSE(OpenGLDebugHelper::ShouldReport(131184, 0x9148));
  EXPECT_FALSE(OpenGLDebugHelper::ShouldReport(131218, 0x9147));
  // Same id as in the first check; only the severity differs, and that alone lifts the
  // suppression.
  EXPECT_TRUE(OpenGLDebugHelper::ShouldReport(131185, kHigh));
  // An id that is not on the ignore list is reported even as a notification.
  EXPECT_TRUE(OpenGLDebugHelper::ShouldReport(1, kNotification));
}

TEST(OpenGLDebugMessages, NamesSourcesTypesAndSeverities) {
  EXPECT_EQ(glSourceToString(0x8246), "API");
  EXPECT_EQ(glSourceToString(0x824A), "APPLICATION");
  EXPECT_EQ(glSourceToString(1), "UNKNOWN");
  EXPECT_EQ(glTypeToString(0x824C), "ERROR");
  EXPECT_EQ(glTypeToString(0x824D), "DEPRECATION");
  EXPECT_EQ(glTypeToString(0x826A), "POP_GROUP");
  EXPECT_EQ(glTypeToString(7), "UNKNOWN");
  EXPECT_EQ(glSeverityToString(0x826B), "NOTIFICATION");
  EXPECT_EQ(glSeverityToString(0x9146), "HIGH");
  EXPECT_EQ(glSeverityToString(0), "UNKNOWN");
}

TEST(OpenGLCapabilities, ExtensionLineNamesTheFirstAndCountsTheRest) {
  EXPECT_EQ(OpenGLDebugHelper::FormatExtensionsLine({}), "");
  std::vector<std::string> many(250, "GL_other");
  many.front() = "GL_first";
  EXPECT_EQ(OpenGLDebugHelper::FormatExtensionsLine(many),
            "[opengl] Extensions: [GL_first, ... (249 more)]");
  // The count leaves out the named extension, so 250 entries give 249 and a single one gives 0,
  // with the suffix still printed.
  EXPECT_EQ(OpenGLDebugHelper::FormatExtensionsLine({"GL_only"}),
            "[opengl] Extensions: [GL_only, ... (0 more)]");
}

}  // namespace
}  // namespace vantorq
