#include "graphics/opengl/glsl.h"

#include <glad/gl.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "common/filesystem/file.h"
#include "common/platform/runtimeerror.h"
#include "graphics/opengl/sgl.h"

namespace vantorq::sgl {

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

struct HeaderMatch {
  std::size_t begin = 0;
  std::size_t end = 0;  // just past "]"
  std::string name;
};

// A header at a line start: blanks (line breaks included), "//", blanks,
// "[", a name on the same line of at least one character, "]".
// `blanksEnd` tells where the leading blanks end: every line start up to there
// reaches the same verdict, so the caller need not try them.
bool MatchHeader(const std::string& text, std::size_t start, HeaderMatch& match,
                 std::size_t& blanksEnd) {
  std::size_t i = start;
  while (i < text.size() && IsSpace(text[i])) ++i;
  blanksEnd = i;
  if (text.compare(i, 2, "//") != 0) return false;
  i += 2;
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (i >= text.size() || text[i] != '[') return false;
  const std::size_t nameBegin = i + 1;
  // The name has at least one character, so a "]" right after "[" is part of it.
  for (std::size_t j = nameBegin + 1; j < text.size() && !IsLineBreak(text[j - 1]); ++j) {
    if (IsLineBreak(text[j])) return false;
    if (text[j] == ']') {
      match = {start, j + 1, text.substr(nameBegin, j - nameBegin)};
      return true;
    }
  }
  return false;
}

std::vector<HeaderMatch> FindHeaders(const std::string& text) {
  std::vector<HeaderMatch> headers;
  std::size_t position = 0;
  while (position <= text.size()) {
    const bool lineStart = position == 0 || IsLineBreak(text[position - 1]);
    HeaderMatch match;
    std::size_t blanksEnd = position;
    if (lineStart && MatchHeader(text, position, match, blanksEnd)) {
      headers.push_back(match);
      position = match.end;
      continue;
    }
    position = std::max(position + 1, blanksEnd + 1);
  }
  return headers;
}

int CountLineFeeds(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

const std::map<std::string, std::uint32_t>& Stages() {
  static const std::map<std::string, std::uint32_t> stages = {
      {"vertexshader", GL_VERTEX_SHADER},
      {"fragmentshader", GL_FRAGMENT_SHADER},
      {"geometryshader", GL_GEOMETRY_SHADER},
  };
  return stages;
}

std::size_t SkipDigits(const std::string& text, std::size_t i) {
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

std::size_t SkipBlanks(const std::string& text, std::size_t i) {
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

std::string AddOffset(const std::string& digits, int offset) {
  // More digits than a 64-bit number holds: left as they are, so that the
  // report of the compile error survives.
  if (digits.size() > 18) return digits;
  return std::to_string(std::stoll(digits) + offset);
}

}  // namespace

std::vector<GLSLSection> SplitGLSL(const std::string& text) {
  const std::vector<HeaderMatch> headers = FindHeaders(text);
  std::vector<GLSLSection> sections;
  int lines = headers.empty() ? 0 : CountLineFeeds(text.substr(0, headers.front().begin));
  for (std::size_t h = 0; h < headers.size(); ++h) {
    const std::size_t bodyEnd = h + 1 < headers.size() ? headers[h + 1].begin : text.size();
    GLSLSection section{headers[h].name, text.substr(headers[h].end, bodyEnd - headers[h].end),
                        lines};
    lines += CountLineFeeds(section.body);
    // A last header with nothing after it has no body to compile.
    if (h + 1 == headers.size() && section.body.empty()) break;
    sections.push_back(std::move(section));
  }
  return sections;
}

std::string RewriteErrorLines(const std::string& message, int offset) {
  std::string out;
  out.reserve(message.size() + 16);
  std::size_t i = 0;
  while (i < message.size()) {
    const char c = message[i];
    // "N:L(C)": the line is the number after the colon.
    if (std::isdigit(static_cast<unsigned char>(c)) &&
        (i == 0 || !std::isdigit(static_cast<unsigned char>(message[i - 1])))) {
      const std::size_t sourceEnd = SkipDigits(message, i);
      if (sourceEnd < message.size() && message[sourceEnd] == ':') {
        const std::size_t lineEnd = SkipDigits(message, sourceEnd + 1);
        if (lineEnd > sourceEnd + 1 && lineEnd < message.size() && message[lineEnd] == '(') {
          const std::size_t columnBegin = SkipBlanks(message, lineEnd + 1);
          const std::size_t columnEnd = SkipDigits(message, columnBegin);
          const std::size_t close = SkipBlanks(message, columnEnd);
          if (columnEnd > columnBegin && close < message.size() && message[close] == ')') {
            out.append(message, i, sourceEnd + 1 - i);
            out += AddOffset(message.substr(sourceEnd + 1, lineEnd - sourceEnd - 1), offset);
            out.append(message, lineEnd, close + 1 - lineEnd);
            i = close + 1;
            continue;
          }
        }
      }
      out.append(message, i, sourceEnd - i);
      i = sourceEnd;
      continue;
    }
    // "(L)", blanks allowed inside the parentheses.
    if (c == '(') {
      const std::size_t numberBegin = SkipBlanks(message, i + 1);
      const std::size_t numberEnd = SkipDigits(message, numberBegin);
      const std::size_t close = SkipBlanks(message, numberEnd);
      if (numberEnd > numberBegin && close < message.size() && message[close] == ')') {
        out.append(message, i, numberBegin - i);
        out += AddOffset(message.substr(numberBegin, numberEnd - numberBegin), offset);
        out.append(message, numberEnd, close + 1 - numberEnd);
        i = close + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

glow::Shader MakeShader(int lineOffset, const std::string& body, std::uint32_t stage) {
  try {
    return CompileShader(body, stage);
  } catch (const RuntimeError& error) {
    VANTORQ_THROW(RewriteErrorLines(error.GetMessage(), lineOffset));
  }
}

glow::Program LoadProgramFromGLSL(const std::string& text) {
  std::vector<glow::Shader> shaders;
  for (const GLSLSection& section : SplitGLSL(text)) {
    const auto stage = Stages().find(section.name);
    if (stage == Stages().end()) continue;
    shaders.push_back(MakeShader(section.lineOffset, section.body, stage->second));
  }
  // A compatibility context (the game's, under Mesa) links a program without
  // stages and reports success; it then draws nothing the file meant.
  if (shaders.empty()) VANTORQ_THROW("no shader stage in the text");
  // The linked program keeps what it needs; the shaders go with `shaders`.
  return BuildProgram(shaders);
}

glow::Program LoadProgramFromGLSLFile(const std::filesystem::path& path) {
  // The read refuses a folder or a FIFO in the file's place without waiting.
  return LoadProgramFromGLSL(file::ReadString(path));
}

}  // namespace vantorq::sgl
