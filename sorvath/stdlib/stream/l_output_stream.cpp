/*
 * Encodes script text and writes the bytes to the stream's file. Make picks a subclass by encoding
 * name; its WriteString converts the whole text into a buffer, then hands that to WriteBytes, the
 * one place that touches the file. Without a file, writes do nothing.
 */
#include "sorvath/stdlib/stream/l_output_stream.h"

#include <string>
#include <vector>

namespace Sorvath {

LOutputStream::~LOutputStream() = default;

void LOutputStream::WriteBytes(const void *bytes, uint64_t count) {
  // An empty vector's data() may be null, so a zero-length write gets the address of this byte
  // instead.
  static const uint8_t kNothing = 0;
  if (m_pFile) m_pFile->Write(count == 0 ? &kNothing : bytes, count);
}

void LOutputStream::WriteString(const LString &text) {
  std::string bytes;
  text.ToUtf8(bytes);
  WriteBytes(bytes.data(), bytes.size());
}

LOutputStream &LOutputStream::operator<<(const char32_t *text) {
  WriteString(LString(text));
  return *this;
}

void LOutputUTF8Stream::WriteString(const LString &text) { LOutputStream::WriteString(text); }
void LOutputStringStream::WriteString(const LString &text) { LOutputStream::WriteString(text); }

void LOutputUTF16Stream::WriteString(const LString &text) {
  std::vector<uint16_t> units;
  text.ToUtf16(units);
  std::vector<uint8_t> bytes;
  bytes.reserve(units.size() * 2);
  for (uint16_t unit : units) {
    // Shifting fixes the byte order whatever the host's: U+1F600 becomes D83D DE00 and is written
    // as 3D D8 00 DE.
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  WriteBytes(bytes.data(), bytes.size());
}

void LOutputUTF32Stream::WriteString(const LString &text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.Text().size() * 4);
  for (char32_t c : text.Text()) {
    const uint32_t code = c;
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(code >> shift));
  }
  WriteBytes(bytes.data(), bytes.size());
}

std::shared_ptr<LOutputStream> LOutputStream::Make(std::shared_ptr<LPureFile> file, const char32_t *encoding) {
  // Building a u32string from null is undefined, hence the check.
  const std::u32string name = encoding == nullptr ? std::u32string() : std::u32string(encoding);
  if (name == U"utf-8") return std::make_shared<LOutputUTF8Stream>(std::move(file));
  if (name == U"utf-16") return std::make_shared<LOutputUTF16Stream>(std::move(file));
  if (name == U"utf-32") return std::make_shared<LOutputUTF32Stream>(std::move(file));
  return std::make_shared<LOutputStringStream>(std::move(file));
}

}  // namespace Sorvath
