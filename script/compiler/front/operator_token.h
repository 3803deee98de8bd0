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
