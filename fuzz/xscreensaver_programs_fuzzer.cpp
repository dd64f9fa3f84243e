// The programs list of an ~/.xscreensaver (any bytes): read, Halvorine
// added, read again. Added, the text holds the old text whole with one run
// of bytes inserted, and its list starts with Halvorine; adding again
// changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "idle/XScreenSaverPrograms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halvorine;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string entry = "GL: \"Halvorine\" halvorine /S";
  ProgramsOf(text);
  ProgramsOf(text, "*programs:");
  std::optional<std::string> added = WithProgramAdded(text, entry);
  if (added) {
    if (added->size() <= text.size()) std::abort();
    // One run inserted: the common start and end cover the old text.
    std::size_t head = 0;
    while (head < text.size() && (*added)[head] == text[head]) ++head;
    std::size_t tail = 0;
    while (tail < text.size() - head && (*added)[added->size() - 1 - tail] == text[text.size() - 1 - tail]) ++tail;
    if (head + tail < text.size()) std::abort();
    auto entries = ProgramsOf(*added);
    if (!entries || entries->empty() || !RunsHalvorine(entries->front())) std::abort();
    if (WithProgramAdded(*added, entry)) std::abort();
  }
  SettingsFromSystemDefaults(text, entry);
  return 0;
}
