/*
 * Reads register operands from a parser and compares instruction names with their table spelling.
 * ReadRegisterName tries the numbered form first, then the named registers, and gives -1 when
 * neither fits. MatchMnemonic stands apart and keeps no state.
 */
#include <cstdint>

#include "vm/core/instruction_encoder.h"
#include "system/string/s_string_parser.h"

namespace BVSMovena2 {

namespace {

bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
uint32_t FoldAscii(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

struct NamedRegister {
  const wchar_t *name;
  int32_t number;
};
// Longer constant names before their prefixes.
constexpr NamedRegister kNames[] = {
    {L"acc", 0},      {L"sp", 8},    {L"bp", 9},          {L"tp", 10},     {L"xp", 13},
    {L"yp", 14},      {L"zp", 15},   {L"#zero", 240},     {L"#one", 241},  {L"#fill", 242},
    {L"#ffffffff", 243}, {L"#ffff", 244}, {L"#ff", 245}, {L"#1.0", 249}, {L"#pi", 250},
};

}  // namespace

int32_t ReadRegisterName(SSystem::SStringParser &parser) {
  if (!parser.PassSpace()) return -1;
  parser.SaveIndex();
  const char16_t *text = parser.GetText();
  const uint64_t length = parser.GetLength();
  uint64_t at = parser.GetPosition();
  // A digit must follow the r; otherwise the text goes on to the named registers.
  if ((text[at] == 'r' || text[at] == 'R') && at + 1 < length && IsDigit(text[at + 1])) {
    int64_t number = 0;
    // "r12" gives 0, 1, 12. The range is not tested here, so "r300" returns 300.
    for (++at; at < length && IsDigit(text[at]); ++at) {
      number = number * 10 + (text[at] - '0');
      if (number > INT32_MAX) number = INT32_MAX;  // saturates; the caller refuses it
    }
    // A letter directly after the digits makes it another word: "r3x" is refused and the position
    // put back.
    if (at < length && IsLetter(text[at])) {
      parser.RestoreIndex();
      return -1;
    }
    parser.SetPosition(at);
    return static_cast<int32_t>(number);
  }
  for (const NamedRegister &named : kNames) {
    if (!parser.HasNextStringNoCase(named.name)) continue;
    const uint32_t next = parser.CurrentChar();
    // "spx" matches "sp" but goes on with a letter, so it is no register; the break leads to the
    // restore below.
    if (!parser.IsEnd() && (IsLetter(next) || IsDigit(next))) break;
    return named.number;
  }
  parser.RestoreIndex();
  return -1;
}

// A dot in the table name is optional in the mnemonic: "a.b" accepts "a.b" and "ab", while table
// name "ab" refuses "a.b".
bool MatchMnemonic(const char *tableName, const wchar_t *mnemonic) {
  if (tableName == nullptr || *tableName == 0 || mnemonic == nullptr) return false;
  const char *t = tableName;
  const wchar_t *m = mnemonic;
  while (*t != 0) {
    if (*t == '.') {
      if (*m == L'.') ++m;
      ++t;
      continue;
    }
    if (FoldAscii(static_cast<uint32_t>(*m)) != FoldAscii(static_cast<uint8_t>(*t))) return false;
    ++t;
    ++m;
  }
  // The mnemonic must end too, or a longer word would match its prefix.
  return *m == 0;
}

}  // namespace BVSMovena2
