// The language's two word tables: their indexes are the codes that control and operator
// nodes carry and that the statement table and the evaluator are indexed by.
#pragma once

#include <cstdint>

namespace Calmeth {

constexpr uint32_t kReservedWordCount = 43;
constexpr uint32_t kOperatorCount = 47;
// The control code of a line marker; it has no word.
constexpr uint32_t kLineMarkerCode = 43;
// Operator codes the front end itself needs.
constexpr uint32_t kOperatorSemicolon = 45;

// How an operator may stand: flag bits, then its binary, prefix and postfix precedence.
struct CMOperatorProperties {
  int32_t flags;
  int32_t binary;
  int32_t prefix;
  int32_t postfix;
};
constexpr int32_t kOperatorBinary = 1;
constexpr int32_t kOperatorPrefix = 2;
constexpr int32_t kOperatorPostfix = 4;  // also the terminator ";"
constexpr int32_t kOperatorSpecial = 8;  // evaluated by the evaluator itself
constexpr int32_t kOperatorRightAssociative = 16;

// Operator codes the interpreter names.
constexpr uint32_t kOperatorPlus = 0;          // "+"
constexpr uint32_t kOperatorAssign = 25;       // "="
constexpr uint32_t kOperatorMember = 38;       // "."
constexpr uint32_t kOperatorClassMember = 37;  // "::"
constexpr uint32_t kOperatorQuestion = 42;
constexpr uint32_t kOperatorColon = 43;
// Reserved-word codes the interpreter names.
constexpr uint32_t kWordFunction = 3;

extern const CMOperatorProperties kOperatorProperties[kOperatorCount];

// The plain operator of a compound assignment ("+=" gives "+"), -1 for any other.
inline int32_t CompoundOperatorCode(uint32_t code) {
  switch (code) {
    case 26: return 0;
    case 27: return 1;
    case 28: return 2;
    case 29: return 3;
    case 31: return 5;
    case 32: return 6;
    case 33: return 7;
    case 34: return 9;
    case 35: return 10;
    case 36: return 11;
    default: return -1;
  }
}

// The binding level of a binary operator the compiled forms work out as a step of their own,
// 0 for any other: postfix, special (but && and ||) and assigning operators are the walker's.
inline int32_t CompiledBinaryLevel(uint32_t code) {
  const CMOperatorProperties &row = kOperatorProperties[code];
  const bool logical = code == 22 || code == 23;
  if ((!logical && (row.flags & (kOperatorPostfix | kOperatorSpecial | kOperatorRightAssociative)) != 0) ||
      (row.flags & kOperatorBinary) == 0) {
    return 0;
  }
  return row.binary;
}
extern const wchar_t *const kReservedWords[kReservedWordCount];
extern const wchar_t *const kOperatorTexts[kOperatorCount];

// The code of a text that equals an entry exactly, or -1.
int32_t FindReservedWord(const char16_t *text, uint32_t length);
int32_t FindOperator(const char16_t *text, uint32_t length);

}  // namespace Calmeth
