/*
 * A first conversion call only measures, a second fills a string of that size, and the counted
 * terminator is cut off; null gives an empty string.
 */
#include "system/platform/utf8_text.h"

#include "base/code_conversion.h"

namespace SSystem {

std::string WideToUTF8Text(const wchar_t *text) {
  if (!text) {
    return {};
  }
  // The counts include the terminating 0.
  const uint32_t needed = ::WideToUTF8(text, ::kWholeText, nullptr, 0);
  std::string bytes(needed, '\0');
  const uint32_t written = ::WideToUTF8(text, ::kWholeText, bytes.data(), needed);
  bytes.resize(written > 0 ? written - 1 : 0);
  return bytes;
}

}  // namespace SSystem
