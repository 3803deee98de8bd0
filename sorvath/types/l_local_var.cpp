/*
 * Sets only the type and the variable mark; LLocalVarArray assigns storage and slot.
 */
#include "sorvath/types/l_local_var.h"

namespace Sorvath {

LLocalVar::LLocalVar(const LType &type) {
  m_type = type;
  m_bLocalVar = true;
}

}  // namespace Sorvath
