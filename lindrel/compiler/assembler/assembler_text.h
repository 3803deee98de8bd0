// Small text helpers the assembler's readers share.
#pragma once

#include <cstdint>
#include <string>

#include "system/string/s_string.h"
#include "system/string/s_string_parser.h"

namespace assembler_text {

// Registers 112 to 127 hold the values of run-time expressions, INVOKE arguments among them.
inline constexpr std::int32_t kFirstRuntimeTemp = 112;
inline constexpr std::int32_t kRuntimeTempCount = 16;
inline bool IsRuntimeTemp(std::int32_t reg) {
  return reg >= kFirstRuntimeTemp && reg < kFirstRuntimeTemp + kRuntimeTempCount;
}

// Letters, digits, '_' and anything beyond ASCII continue a name.
inline bool IsNameUnit(char16_t u) {
  return u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}

// The next unit after white space (0 at the end); the position stays on it.
inline char16_t Peek(SSystem::SStringParser& parser) {
  return parser.PassSpace() ? parser.GetText()[parser.GetPosition()] : 0;
}

inline void Skip(SSystem::SStringParser& parser) { parser.SetPosition(parser.GetPosition() + 1); }

inline std::wstring Wide(const SSystem::SString& text) {
  std::wstring out;
  for (std::uint32_t i = 0; i < text.GetLength(); ++i) out += static_cast<wchar_t>(text.GetText()[i]);
  return out;
}

// The text from the position to the end of the line: the compiler's readers take a copy.
inline std::wstring RestOfLine(const SSystem::SStringParser& parser) {
  std::wstring rest;
  for (std::uint64_t i = parser.GetPosition(); i < parser.GetLength(); ++i) {
    rest += static_cast<wchar_t>(parser.GetText()[i]);
  }
  return rest;
}

// The word equals the upper-case keyword, ASCII letters compared in either case.
inline bool EqualsKeyword(const std::wstring& word, const wchar_t* keyword) {
  std::size_t i = 0;
  for (; i < word.size() && keyword[i] != 0; ++i) {
    wchar_t c = word[i];
    if (c >= L'a' && c <= L'z') c -= 32;
    if (c != keyword[i]) return false;
  }
  return i == word.size() && keyword[i] == 0;
}

}  // namespace assembler_text
