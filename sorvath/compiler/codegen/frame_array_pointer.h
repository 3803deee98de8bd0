// The pointer over a data array in the frame, before any word has made it: a subscript of the
// array reads and writes its slots through one bounds-checked word and no pointer object, and
// only a use that needs the object (a constant subscript, the array passed on) makes it.
#pragma once

#include <cstdint>

#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

class LFrameArrayPointer : public LExprValue {
 public:
  int64_t m_iArraySlot = 0;
  uint32_t m_nArrayBytes = 0;
};

}  // namespace Sorvath
