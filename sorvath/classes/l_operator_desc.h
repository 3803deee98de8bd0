// The records of operator functions: a class's operators and the built-in operator tables.
// Operands and results are the machine's 64-bit words.
#pragma once

#include <cstdint>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/types/l_type.h"

namespace Sorvath {

class LClass;

using LUnaryOperatorFunction = uint64_t (*)(uint64_t operand, uint64_t data);
using LBinaryOperatorFunction = uint64_t (*)(uint64_t left, uint64_t right, uint64_t data);

struct LUnaryOperatorDesc {
  int32_t m_kind = 1;
  int32_t m_op = -1;
  const char32_t *m_pComment = nullptr;
  uint8_t m_bConstant = 0;  // folded at compile time when the operand is constant
  uint8_t m_bKeeps = 0;     // leaves its operand unchanged, so a const operand may take it
  LType m_typeResult;
  LClass *m_pOwner = nullptr;
  LUnaryOperatorFunction m_pfnFunc = nullptr;
  uint64_t m_nData = 0;
  LObjPtr m_pFunction;  // a script's operator function
};

struct LBinaryOperatorDesc {
  int32_t m_kind = 0;
  int32_t m_op = -1;
  const char32_t *m_pComment = nullptr;
  uint8_t m_bConstant = 0;
  uint8_t m_bKeeps = 0;
  LType m_typeResult;
  LClass *m_pOwner = nullptr;
  LBinaryOperatorFunction m_pfnFunc = nullptr;
  LType m_typeRight;
  uint64_t m_nData = 0;
  LObjPtr m_pFunction;
};

}  // namespace Sorvath
