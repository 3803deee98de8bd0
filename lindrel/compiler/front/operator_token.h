// An operator of the script language as the operator reader classifies it: its class and,
// per class, the code the expression compilers and the evaluator branch on.
#pragma once

#include <cstdint>

struct BVSOperatorToken {
  enum Class : std::int32_t {
    kAssignment = 0,
    kMember = 1,         // "."
    kArrow = 2,          // "->"
    kMemberPointer = 3,  // ".*"
    kArrowPointer = 4,   // "->*"
    kElement = 5,        // "["
    kCall = 6,           // "("
    kNew = 7,            // "new"
    kComparison = 8,
    kUnary = 9,
    kConditional = 10,  // "?" ":"
    kComma = 11,
    kSpecial = 12,  // "::="
    kKeyword = 13,
    kBinary = 14,
  };
  static constexpr std::int32_t kNoUnary = 8;

  std::int32_t Class = 0;
  std::int32_t Arithmetic = 0;  // -1: plain assignment
  std::int32_t Unary = 0;
  std::int32_t Comparison = 0;
  std::int32_t Conditional = 0;
  std::int32_t Special = 0;
  std::int32_t Keyword = 0;  // 0 deselect, 1 boolean, 2 sizeof, 3 typeof, 9 address-of, 10 dereference
};
static_assert(sizeof(BVSOperatorToken) == 28);

// Which words can read as an operator where an operand is expected (operators.cpp fills it
// from the operator table): a one-character word by its character, a longer one by its first
// character, with a bit set per second character (its low five bits, so both cases of a letter
// share one). A word it rules out is no prefix operator; one it lets through still goes to the
// operator reader.
struct BVSPrefixOperatorGate {
  bool Singles[128] = {};
  std::uint32_t Seconds[128] = {};
};
extern const BVSPrefixOperatorGate kPrefixOperatorGate;

// False only for a text the operator reader would answer as no operator in prefix position.
inline bool MayReadAsPrefixOperator(const wchar_t* text) {
  const auto first = static_cast<std::uint32_t>(text[0]);
  if (first >= 128) return false;
  const auto second = static_cast<std::uint32_t>(text[1]);
  if (second == 0) return kPrefixOperatorGate.Singles[first];
  if (second >= 128) return false;
  return (kPrefixOperatorGate.Seconds[first] >> (second & 31) & 1) != 0;
}
