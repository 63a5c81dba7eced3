// The address paths a page asks the game's scheme for: whatever the page
// writes, the file served must lie inside the interface folder. The folder
// holds pages, a subfolder, a link to that subfolder and a link out of it;
// a file beside the folder must never be reached.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/browser/browser.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path base;
  fs::path ui;
  Folder() {
    base = fs::temp_directory_path() / ("vantorq-contentpath-" + std::to_string(::getpid()));
    ui = base / "ui";
    fs::create_directories(ui / "sub");
    std::ofstream(ui / "index.html") << "<html></html>";
    std::ofstream(ui / "sub" / "a b.js") << "1;";
    std::ofstream(base / "secret.txt") << "secret";
    std::error_code error;
    fs::create_symlink(ui / "sub", ui / "inside", error);
    fs::create_symlink(base / "secret.txt", ui / "out", error);
    fs::create_symlink(base, ui / "up", error);
    ui = fs::canonical(ui);
  }
  ~Folder() {
    std::error_code error;
    fs::remove_all(base, error);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Folder folder;
  const std::string path(reinterpret_cast<const char*>(data), size);
  const auto file = vantorq::browser::ContentFileOf(folder.ui, path);
  if (!file) return 0;
  // Inside the folder, never the folder itself, and the file is where the
  // links lead (no part of it leaves the folder).
  const fs::path resolved = fs::canonical(*file);
  const std::string root = folder.ui.string() + "/";
  if (resolved.string().rfind(root, 0) != 0 || resolved != *file) std::abort();
  return 0;
}
