// Table-driven conversions between wide text (UTF-32, one wchar_t per character) and the
// byte encodings Shift-JIS, EUC-JP and UTF-8.
//
// Every function counts or converts: with a null destination it returns how many units the
// whole conversion produces; with one it writes at most `capacity` units and returns how
// many it wrote. A source length of kWholeText (0xFFFFFFFF) means "up to and including the
// terminating zero". Nothing is appended: the output holds a terminator only when the
// source length covered one. Nothing fails: what cannot be mapped becomes '?'.
#pragma once

#include <cstdint>

static_assert(sizeof(wchar_t) == 4, "wide text of the base library is UTF-32");

constexpr std::uint32_t kWholeText = 0xFFFFFFFFu;

std::uint32_t ShiftJISToWide(const char* src, std::uint32_t srcLength, wchar_t* dst,
                             std::uint32_t capacity);
std::uint32_t WideToShiftJIS(const wchar_t* src, std::uint32_t srcLength, char* dst,
                             std::uint32_t capacity);
std::uint32_t WideToEUCJP(const wchar_t* src, std::uint32_t srcLength, char* dst,
                          std::uint32_t capacity);
// Note the argument order: destination first.
std::uint32_t UTF8ToWide(wchar_t* dst, std::uint32_t capacity, const char* src,
                         std::uint32_t srcLength);
std::uint32_t WideToUTF8(const wchar_t* src, std::uint32_t srcLength, char* dst,
                         std::uint32_t capacity);

// Whether a byte starts a two-byte Shift-JIS character (0x80-0x9F, 0xE0-0xFF).
inline bool IsShiftJISLeadByte(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
}

// Single characters, for callers that walk text themselves.
// The character for a 16-bit JIS code (row << 8 | cell; row 0 for single bytes), or '?'.
std::uint32_t JisCodeToWide(std::uint32_t code);
// The JIS code (row << 8 | cell) or single byte (below 0x100) for a character; 0 when it
// has none (characters above U+FFFF have none). Characters below U+0080 give themselves.
std::uint32_t WideToJisCode(std::uint32_t ch);
