// A local variable of a compiled function: the compile-time value that is the variable itself,
// with its storage sort and first frame slot.
#pragma once

#include <cstdint>

#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

class LLocalVar : public LExprValue {
 public:
  enum Storage : uint32_t {
    storageSlot = 1,      // one slot: primitives and fetch_addr values
    storageObject = 2,    // an object reference: two slots
    storagePointer = 3,   // a pointer: three slots, the third a hidden long
    storageInline = 4,    // the inline buffer of a structure or data array held by value
  };

  explicit LLocalVar(const LType &type);

  uint32_t m_storage = storageSlot;
  int64_t m_iSlot = 0;
  bool m_bReadOnly = false;
  uint64_t m_iFetchRange = 0;
  int64_t m_iReserved = -1;
};

}  // namespace Sorvath
