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

// The units [begin, end) as the compiler's wide characters: a surrogate pair is one character
// (names above U+FFFF are single characters in the compiler's tables); a lone surrogate stays.
inline std::wstring WideOfUnits(const char16_t* text, std::uint64_t begin, std::uint64_t end) {
  std::wstring out;
  for (std::uint64_t i = begin; i < end; ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < end && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += static_cast<wchar_t>(0x10000 + ((static_cast<std::uint32_t>(u) - 0xD800) << 10) +
                                  (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      out += static_cast<wchar_t>(u);
    }
  }
  return out;
}

// The unit position `characters` wide characters (as WideOfUnits counts them) after begin.
inline std::uint64_t UnitsAfter(const char16_t* text, std::uint64_t begin, std::uint64_t end,
                                std::uint64_t characters) {
  std::uint64_t at = begin;
  for (; characters > 0 && at < end; --characters) {
    const char16_t u = text[at];
    const bool pair =
        u >= 0xD800 && u <= 0xDBFF && at + 1 < end && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
    at += pair ? 2 : 1;
  }
  return at;
}

inline std::wstring Wide(const SSystem::SString& text) {
  return text.GetText() != nullptr ? WideOfUnits(text.GetText(), 0, text.GetLength()) : std::wstring();
}

// The text from the position to the end of the line: the compiler's readers take a copy.
inline std::wstring RestOfLine(const SSystem::SStringParser& parser) {
  return WideOfUnits(parser.GetText(), parser.GetPosition(), parser.GetLength());
}

// Moves the parser past what a reader of RestOfLine's copy, begun at `start`, consumed.
inline void PassWide(SSystem::SStringParser& parser, std::uint64_t start, std::uint64_t characters) {
  parser.SetPosition(UnitsAfter(parser.GetText(), start, parser.GetLength(), characters));
}

// UTF-16 order of two wide names: a character above U+FFFF sorts as its surrogate pair.
inline bool Utf16Less(const std::wstring& a, const std::wstring& b) {
  const auto units = [](const std::wstring& w) {
    std::u16string out;
    for (const wchar_t c : w) {
      const auto code = static_cast<std::uint32_t>(c);
      if (code > 0xFFFF && code <= 0x10FFFF) {
        out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(code);
      }
    }
    return out;
  };
  return units(a) < units(b);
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
