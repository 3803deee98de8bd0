// The compiler's operator table: one row per operator, the row number being the operator code
// the compiler and the class model use everywhere.
#pragma once

#include <cstdint>

namespace Sorvath {

struct OperatorDesc {
  enum Flag : uint64_t {
    flagModifies = 0x001,    // changes its left operand
    flagOverloadable = 0x100,  // a class may define it as an operator function
  };

  uint64_t index;
  const char32_t *symbol;
  uint64_t flags;
  const char32_t *closing;
  const char32_t *shortName;
  uint32_t binaryPriority;  // 0: not binary; greater binds more tightly
  uint32_t prefixPriority;
  uint32_t postfixPriority;
  int32_t baseOperator;  // the binary operator a compound assignment applies, else -1
};

inline constexpr int kOperatorCount = 49;

// Rows of the table by name.
enum OperatorRow : int32_t {
  kOpAdd = 0, kOpSub, kOpMul, kOpDiv, kOpMod, kOpAnd, kOpOr, kOpXor, kOpNot, kOpShr, kOpShl,
  kOpEqual, kOpNotEqual, kOpLessEqual, kOpLess, kOpGreaterEqual, kOpGreater, kOpSame, kOpNotSame,
  kOpLogicalAnd, kOpLogicalOr, kOpLogicalNot, kOpIncrement, kOpDecrement, kOpAssign, kOpStore,
  kOpAddAssign, kOpSubAssign, kOpMulAssign, kOpDivAssign, kOpModAssign, kOpAndAssign,
  kOpOrAssign, kOpXorAssign, kOpShrAssign, kOpShlAssign, kOpScope, kOpMember, kOpMemberPointer,
  kOpCall, kOpSubscript, kOpInstanceOf, kOpSizeOf, kOpNew, kOpFunction, kOpQuestion, kOpColon,
  kOpComma, kOpSemicolon,
};
static_assert(kOpSemicolon + 1 == kOperatorCount);
extern const OperatorDesc s_OperatorTable[kOperatorCount];

// Operators that may only continue an operand, never begin one.
inline constexpr uint64_t kContinuationOperators = 0x1E3EFFF1FFEF8ull;

// The code of an operator symbol, or -1 when it is none.
int32_t FindOperatorIndex(const char32_t *symbol);

}  // namespace Sorvath
