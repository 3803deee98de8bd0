/*
 * Cuts UTF-8 text at character boundaries and appends code points; CopyUtf8Field keeps one byte
 * back for the terminator and lets TruncateUtf8 make the cut.
 */
#include "host/utf8_text.h"

#include <cstring>

#include "base/utf8_code_point.h"

namespace PDRuxalTez {

namespace {
bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }
}  // namespace

std::string TruncateUtf8(const std::string &text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[n] is the first byte dropped, so n backs over continuation bytes: a three-byte character
  // at 4 to 6 with max_bytes 5 gives n = 4.
  std::size_t n = max_bytes;
  while (n > 0 && IsContinuation(static_cast<unsigned char>(text[n]))) --n;
  return text.substr(0, n);
}

void CopyUtf8Field(char *out, std::size_t size, const std::string &text) {
  if (size == 0) return;
  const std::string cut = TruncateUtf8(text, size - 1);
  std::memcpy(out, cut.data(), cut.size());
  out[cut.size()] = '\0';
}

void AppendUtf8(std::string &out, std::uint32_t cp) {
  char bytes[4];
  out.append(bytes, EncodeUtf8CodePoint(cp, bytes));
}

}  // namespace PDRuxalTez
