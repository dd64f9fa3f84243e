// The lenient number reader that takes the preview's window number.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/RuntimeError.h"
#include "startup/LenientNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    halvorine::ReadLenientNumber(text);
    halvorine::ReadLenientInt32(text);
  } catch (const halvorine::RuntimeError& error) {
    if (error.code != halvorine::kErrOverflow) __builtin_trap();  // the only failure it may raise
  }
  return 0;
}
