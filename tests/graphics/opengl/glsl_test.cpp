// Shader files: cutting them into stages, mapping the driver's line numbers
// back to the file's, and a real broken shader under Mesa.

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "gltestenvironment.h"
#include "graphics/opengl/glsl.h"

namespace vantorq {
namespace {

struct SplitCase {
  const char* text;
  std::vector<sgl::GLSLSection> expected;
};

TEST(GlslSplitTest, SectionsCarryTheirBodyAndLineOffset) {
  const SplitCase cases[] = {
      {"", {}},
      {"no header at all\n", {}},
      {"// [vertexshader]\nA\nB\n// [fragmentshader]\nC\n",
       {{"vertexshader", "\nA\nB\n", 0}, {"fragmentshader", "\nC\n", 3}}},
      // Text before the first header is dropped but its lines count.
      {"x\ny\n//[vertexshader] rest\nA\n", {{"vertexshader", " rest\nA\n", 2}}},
      // A blank line above a header is swallowed by it: later offsets drop by one.
      {"//[a]\nA\n\n//[b]\nB\n", {{"a", "\nA\n", 0}, {"b", "\nB\n", 2}}},
      // Indented headers, and a name ending at the first "]".
      {"  //  [vertexshader]]\n", {{"vertexshader", "]\n", 0}}},
      // A header needs a name on its own line and a line start.
      {"code // [x]\n//[]\n// [\ny]\n", {}},
      // Two headers in a row give an empty body.
      {"//[a]//[b]\n", {{"a", "//[b]\n", 0}}},
      // A last header with nothing after it gives no section.
      {"//[a]\n//[b]", {{"a", "\n", 0}}},
      {"//[a]\n//[b]\n", {{"a", "\n", 0}, {"b", "\n", 1}}},
  };
  for (const SplitCase& c : cases) {
    const auto sections = sgl::SplitGLSL(c.text);
    ASSERT_EQ(sections.size(), c.expected.size()) << c.text;
    for (std::size_t i = 0; i < sections.size(); ++i) {
      EXPECT_EQ(sections[i].name, c.expected[i].name) << c.text;
      EXPECT_EQ(sections[i].body, c.expected[i].body) << c.text;
      EXPECT_EQ(sections[i].lineOffset, c.expected[i].lineOffset) << c.text;
    }
  }
}

TEST(GlslSplitTest, ALongRunOfBlankLinesIsCutQuickly) {
  const std::string text = std::string(1 << 20, '\n') + "//[vertexshader]\nA";
  const auto sections = sgl::SplitGLSL(text);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].lineOffset, 0);  // all swallowed by the header
}

TEST(GlslRewriteTest, LineNumbersOfBothDriverFormsMoveByTheOffset) {
  const std::pair<const char*, const char*> cases[] = {
      // Mesa: source:line(column).
      {"0:4(2): error: `foo' undeclared", "0:44(2): error: `foo' undeclared"},
      {"0:12(10): error: a\n0:9(1): error: b", "0:52(10): error: a\n0:49(1): error: b"},
      // source(line), with blanks inside the parentheses.
      {"0(12) : error C0000: syntax error", "0(52) : error C0000: syntax error"},
      {"ERROR 0( 7 ): x", "ERROR 0( 47 ): x"},
      // Every other parenthesised number moves too; other numbers stay.
      {"line 5 (3 times) (x)", "line 5 (3 times) (x)"},
      {"count (3)", "count (43)"},
      {"9999(99)", "9999(139)"},
      {"0:(2)", "0:(42)"},
      {"(1234567890)", "(1234567930)"},
      // Too long for a 64-bit number: left as it stands.
      {"(12345678901234567890)", "(12345678901234567890)"},
      {"0:12345678901234567890(3)", "0:12345678901234567890(3)"},
      {"", ""},
  };
  for (const auto& [message, expected] : cases) {
    EXPECT_EQ(sgl::RewriteErrorLines(message, 40), expected) << message;
  }
}

using GlslTest = test::GlTest;

const char* const kProgram =
    "// a test program\n"
    "// [vertexshader]\n"
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n"
    "// [notes]\n"
    "anything at all\n"
    "// [fragmentshader]\n"
    "#version 330 core\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  color = vec4(1.0);\n"
    "%s"
    "}\n";

std::string ProgramText(const std::string& extraFragmentLine) {
  std::vector<char> text(std::string(kProgram).size() + extraFragmentLine.size() + 1);
  std::snprintf(text.data(), text.size(), kProgram, extraFragmentLine.c_str());
  return text.data();
}

TEST_F(GlslTest, AFileWithTwoStagesLinksAndSkipsOtherSections) {
  const glow::Program program = sgl::LoadProgramFromGLSL(ProgramText(""));
  ASSERT_NE(program.Handle(), 0u);
  GLint attached = 0;
  glGetProgramiv(program.Handle(), GL_ATTACHED_SHADERS, &attached);
  // The notes section is no stage; the shaders stay attached.
  EXPECT_EQ(attached, 2);
  GLint linked = 0;
  glGetProgramiv(program.Handle(), GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);
}

// Without a recognised section there is nothing to link: the load fails
// before the link, which a compatibility context would report as a success.
TEST_F(GlslTest, AFileWithoutAStageIsRefusedBeforeTheLink) {
  for (const char* text : {"", "// [notes]\nnothing\n", "// [VertexShader]\nvoid main() {}\n"}) {
    try {
      sgl::LoadProgramFromGLSL(text);
      ADD_FAILURE() << "linked: " << text;
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.GetMessage(), "no shader stage in the text") << text;
    }
  }
}

TEST_F(GlslTest, ABrokenStageNamesTheLineOfTheFile) {
  // File line 13 is the broken one (the header of the fragment stage is line 8).
  try {
    sgl::LoadProgramFromGLSL(ProgramText("  color = undeclaredThing;\n"));
    FAIL() << "compiled";
  } catch (const RuntimeError& error) {
    const std::string& message = error.GetMessage();
    EXPECT_EQ(message.rfind("GL_FRAGMENT_SHADER shader compilation failed:\n", 0), 0u) << message;
    EXPECT_NE(message.find(":13("), std::string::npos) << message;
    EXPECT_NE(message.find("undeclaredThing"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace vantorq
