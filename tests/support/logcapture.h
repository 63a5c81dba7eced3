#pragma once
// Test helpers shared by every test program.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantorq::test {

struct CapturedRecord {
  int level;
  std::string message;
  std::string file;
  int line;
  std::string function;
};

// Records every log record while it lives (attached to the root logger).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<CapturedRecord> Records() const;
  // Records at exactly this level.
  std::vector<CapturedRecord> AtLevel(int level) const;
  // The messages of those records, in order.
  std::vector<std::string> MessagesAtLevel(int level) const;
  // Whether any record's message contains the text.
  bool Contains(const std::string& text) const;
  std::size_t Count(const std::string& text) const;
  void Clear();

 private:
  // The logging library's appender stays in the source file: its headers
  // would cost every test program that includes this one.
  class Appender;
  struct Attachment;
  std::unique_ptr<Attachment> attachment_;
};

// A fresh temporary folder that is the current folder while the object lives.
class TempWorkdir {
 public:
  TempWorkdir();
  ~TempWorkdir();
  TempWorkdir(const TempWorkdir&) = delete;
  TempWorkdir& operator=(const TempWorkdir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes a file below the folder, creating its parents.
  void WriteFile(const std::filesystem::path& relative, const std::string& content) const;
  std::string ReadFile(const std::filesystem::path& relative) const;
  // Copies a file or folder of the source tree to the same place below the
  // folder, creating its parents and replacing files already there.
  void CopyFromSource(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

std::string ReadWholeFile(const std::filesystem::path& path);

// The build's folders, handed to tests through the environment by CTest.
std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();

}  // namespace vantorq::test
