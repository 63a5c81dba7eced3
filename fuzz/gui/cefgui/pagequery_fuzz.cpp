// What a page sends the game: the text of its queries (cefQuery) and of its
// console lines. The first byte picks the handler in place (the default one
// that refuses, one of the game's, none), the console level and, with its
// high bit, that the console text is the head of a longer line; the rest is
// the page's text. Nothing may crash, the game's handler must get the text
// unchanged, and the text as the browser log writes it starts no line of
// its own (every line break is followed by the continuation indent).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/log/log.h"
#include "gui/cef/cef.h"
#include "gui/cefgui/browserinstance.h"

namespace {

class Keeper : public vantorq::PageMessageHandler {
 public:
  explicit Keeper(std::string* last) : last_(last) {}
  bool OnQuery(std::int64_t, const std::string& request) override {
    *last_ = request;
    return true;
  }

 private:
  std::string* last_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorq;
  static const bool quiet = [] {
    logging::RemoveAllOutputs();
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  BrowserInstance instance(std::make_unique<DefaultMessageRouter>(), {}, {}, 2, 2);
  std::string last;
  if (choice % 3 == 1) instance.SetMessageHandler(std::make_unique<Keeper>(&last));
  if (choice % 3 == 2) instance.RemoveMessageHandler();
  instance.OnQuery(1, text);
  if (choice % 3 == 1 && last != text) std::abort();
  // With the high bit, the text is the head of a longer line (the bridge
  // cuts long lines and gives the size of the whole).
  const std::size_t wholeBytes = (choice & 0x80) != 0 ? text.size() + choice : 0;
  instance.OnConsoleMessage(text, text, static_cast<int>(choice) - 128,
                            static_cast<browser::ConsoleLevel>((choice >> 2) % 5), wholeBytes);
  const std::string logged = cef::BrowserLogLine(text);
  const std::string indent = std::string(20, ' ') + "> ";
  if (logged.find('\r') != std::string::npos) std::abort();
  for (auto at = logged.find('\n'); at != std::string::npos; at = logged.find('\n', at + 1)) {
    if (logged.compare(at + 1, indent.size(), indent) != 0) std::abort();
  }
  return 0;
}
