/*
 * Moves 32-bit words, counted UTF-16 strings and lettering decoration records between memory and a
 * stream, with a byte order fixed by shifts rather than by the host's layout. Each writer has a
 * reader that mirrors it, so a change to one side has to be made on the other as well. The readers
 * fill their output only once the bytes have arrived, so a false return leaves the caller's value
 * as it was. No state is kept between calls.
 */
#include "common/movenaglx/sprite/message/mglx_message_stream.h"

#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"

namespace MovenaGL {
namespace MessageStream {

void PutWord(uint8_t *at, uint32_t value) {
  // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetWord(const uint8_t *at) {
  // Each byte is widened to unsigned 32 bits before its shift; left to promote to int, a top byte
  // of 0x80 or more would be shifted into the sign bit.
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

bool WriteU32(SSystem::SFileInterface *stream, uint32_t value) {
  uint8_t bytes[4];
  PutWord(bytes, value);
  return SpriteStream::WriteBytes(stream, bytes, 4);
}

bool ReadU32(SSystem::SFileInterface *stream, uint32_t *value) {
  uint8_t bytes[4];
  if (!SpriteStream::ReadBytes(stream, bytes, 4)) return false;
  *value = GetWord(bytes);
  return true;
}

// A count and that many UTF-16 units, little-endian; null and empty write 0.
bool WriteString(SSystem::SFileInterface *stream, const SSystem::SString &text) {
  const uint32_t n = text.GetLength();
  if (!WriteU32(stream, n)) return false;
  std::vector<uint8_t> bytes(size_t{n} * 2);
  for (uint32_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text.GetText()[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(text.GetText()[i] >> 8);
  }
  return SpriteStream::WriteBytes(stream, bytes.data(), bytes.size());
}

// false for a short count, or a count larger than what the stream still holds (checked before
// anything is allocated). 0xFFFFFFFF is no string.
bool ReadString(SSystem::SFileInterface *stream, SSystem::SString *text) {
  uint32_t n = 0;
  if (!ReadU32(stream, &n)) return false;
  if (n == 0xFFFFFFFFu || n == 0) {
    *text = SSystem::SString(L"");
    return true;
  }
  if (!SpriteStream::CountFits(stream, n, 2)) return false;
  std::vector<uint8_t> bytes(size_t{n} * 2);
  if (!SpriteStream::ReadBytes(stream, bytes.data(), bytes.size())) return false;
  std::vector<char16_t> units(n);
  for (uint32_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  SSystem::SString result;
  result.AssignUTF16(units.data(), n);
  *text = result;
  return true;
}

bool WriteDecoration(SSystem::SFileInterface *stream, const MGLLetteringDecoration &d) {
  // The nine words fill bytes 0 to 35; the remaining 20 of the 56 stay zero, and ReadDecoration
  // consumes them without using them.
  uint8_t bytes[kDecorationBytes] = {};
  const uint32_t words[9] = {d.nFlags, d.rgbaBody, d.widthBorder, d.rgbaBorder, d.rgbaShadow,
                             static_cast<uint32_t>(d.ptShadowX), static_cast<uint32_t>(d.ptShadowY),
                             d.widthBorder2, d.rgbaBorder2};
  for (int i = 0; i < 9; ++i) PutWord(bytes + 4 * i, words[i]);
  return SpriteStream::WriteBytes(stream, bytes, sizeof(bytes));
}

bool ReadDecoration(SSystem::SFileInterface *stream, MGLLetteringDecoration *d) {
  uint8_t bytes[kDecorationBytes];
  if (!SpriteStream::ReadBytes(stream, bytes, sizeof(bytes))) return false;
  // Fields the record does not carry keep their initial values instead of stack leftovers.
  MGLLetteringDecoration read{};
  read.nFlags = GetWord(bytes);
  read.rgbaBody = GetWord(bytes + 4);
  read.widthBorder = GetWord(bytes + 8);
  read.rgbaBorder = GetWord(bytes + 12);
  read.rgbaShadow = GetWord(bytes + 16);
  read.ptShadowX = static_cast<int32_t>(GetWord(bytes + 20));
  read.ptShadowY = static_cast<int32_t>(GetWord(bytes + 24));
  read.widthBorder2 = GetWord(bytes + 28);
  read.rgbaBorder2 = GetWord(bytes + 32);
  *d = read;
  return true;
}

}  // namespace MessageStream
}  // namespace MovenaGL
