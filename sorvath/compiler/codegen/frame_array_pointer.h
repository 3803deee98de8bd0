// The pointer over a data array in the frame, before any word has made it: a subscript of the
// array reads and writes its slots through one bounds-checked word and no pointer object, and
// only a use that needs the object (a constant subscript, the array passed on) makes it.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

class LFrameArrayPointer final : public LExprValue {
 public:
  int64_t m_iArraySlot = 0;
  uint32_t m_nArrayBytes = 0;
};

// Every operand is asked: the exact class is a cheaper test than a cast, and a number (the
// most of the operands) is no pointer at all.
inline const LFrameArrayPointer *AsFrameArrayPointer(const LExprValue *value) {
  return value != nullptr && !value->m_type.IsPrimitive() && typeid(*value) == typeid(LFrameArrayPointer)
             ? static_cast<const LFrameArrayPointer *>(value)
             : nullptr;
}

}  // namespace Sorvath
