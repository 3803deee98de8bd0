/*
 * Converts text through a buffer sized for the longest possible result, then keeps only the length
 * the converter reports.
 */
#include "lindrel/runtime/context/context_text.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "base/code_conversion.h"

namespace BVSContextText {

std::string ToUtf8(const wchar_t *text) {
  if (text == nullptr) return {};
  const auto length = static_cast<uint32_t>(std::wcslen(text));
  // UTF-8 needs at most 4 bytes per character: 3 wide characters get 13 bytes.
  std::string out(4 * size_t{length} + 1, '\0');
  const uint32_t written = WideToUTF8(text, length, out.data(), static_cast<uint32_t>(out.size()));
  out.resize(std::min<size_t>(written, out.size()));
  return out;
}

void AppendUtf8(EWideString &out, const char *text) {
  if (text == nullptr) return;
  const auto length = static_cast<uint32_t>(std::strlen(text));
  // Decoding never yields more wide units than input bytes.
  std::wstring wide(length, L'\0');
  const uint32_t written = UTF8ToWide(wide.data(), length, text, length);
  out.AppendChars(wide.data(), std::min(written, length));
}

}  // namespace BVSContextText
