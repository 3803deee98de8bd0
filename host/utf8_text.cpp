#include "host/utf8_text.h"

#include <cstring>

namespace PDRuxalTez {

namespace {
bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }
}  // namespace

std::string TruncateUtf8(const std::string &text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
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
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace PDRuxalTez
