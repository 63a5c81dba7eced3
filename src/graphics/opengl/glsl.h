#pragma once
// One GL program per text file: each stage in its own section, opened by a
// line "// [vertexshader]", "// [fragmentshader]" or "// [geometryshader]".
// Compile errors name the line of the file, not of the section.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/opengl/glow.h"

namespace vantorq::sgl {

struct GLSLSection {
  std::string name;
  std::string body;    // from after the header's "]" to the next header
  int lineOffset = 0;  // line feeds before the body, except those a header swallowed
};

// The sections in file order; text before the first header is dropped.
std::vector<GLSLSection> SplitGLSL(const std::string& text);

// Adds `offset` to the line numbers of a compiler message: "N(L)" (most
// drivers) and "N:L(C)" (Mesa, whose parentheses hold the column) both have
// L rewritten; any other number in parentheses is rewritten too.
std::string RewriteErrorLines(const std::string& message, int offset);

// Throws RuntimeError when a stage does not compile, the program does not
// link, or the text holds no stage at all.
glow::Program LoadProgramFromGLSL(const std::string& text);
// The program of a shader file. Every failure, reading included (a folder or
// a FIFO in the file's place), is a RuntimeError that names the file.
glow::Program LoadProgramFromGLSLFile(const std::filesystem::path& path);
glow::Shader MakeShader(int lineOffset, const std::string& body, std::uint32_t stage);

}  // namespace vantorq::sgl
