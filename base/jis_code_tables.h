// The JIS code tables behind the Shift-JIS, EUC-JP and ISO-2022-JP conversions.
// Internal to the base library's converters: include it only from their .cpp files.
#pragma once

#include <cstdint>

namespace BSLJisTables {

constexpr unsigned kRowFirst = 0x21, kRowLast = 0x7F;
constexpr unsigned kCellFirst = 0x21, kCellLast = 0x7E;
constexpr unsigned kCells = kCellLast - kCellFirst + 1;

// JIS row/cell (rows 0x21-0x7F, cells 0x21-0x7E) to a BMP code point; 0 = no mapping.
extern const std::uint16_t kJisToUnicode[(kRowLast - kRowFirst + 1) * kCells];
// BMP code point to a JIS code (row << 8 | cell) or a single byte (below 0x100);
// 0 = no mapping. Two levels: a block number per high byte, then 256 entries.
extern const std::uint8_t kUnicodeToJisIndex[256];
extern const std::uint16_t kUnicodeToJisBlocks[][256];

// The code point for a 16-bit JIS code (row 0: single bytes), 0 when there is none.
inline std::uint32_t JisToUnicode(std::uint32_t code) {
  const std::uint32_t row = code >> 8, cell = code & 0xFF;
  if (row == 0) {
    if (cell < 0x80) return cell;
    if (cell == 0xA0) return 0xF8F0;
    if (cell >= 0xA1 && cell <= 0xDF) return 0xFF61 + (cell - 0xA1);
    return 0;
  }
  if (row < kRowFirst || row > kRowLast || cell < kCellFirst || cell > kCellLast) return 0;
  return kJisToUnicode[(row - kRowFirst) * kCells + (cell - kCellFirst)];
}

// The JIS code (or single byte) for a code point, 0 when there is none.
inline std::uint32_t UnicodeToJis(std::uint32_t cp) {
  if (cp > 0xFFFF) return 0;
  return kUnicodeToJisBlocks[kUnicodeToJisIndex[cp >> 8]][cp & 0xFF];
}

}  // namespace BSLJisTables
