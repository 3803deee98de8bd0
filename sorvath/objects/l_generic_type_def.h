// A generic (parameterised) type as the compiler declared it: where it was declared, its
// parameter names and where its text lies, so instances can be compiled from it on demand.
#pragma once

#include <cstdint>
#include <vector>

#include "sorvath/text/l_string.h"

namespace Sorvath {

class LNamespace;

struct LGenericTypeDef {
  LNamespace *m_pNamespace = nullptr;
  std::vector<LString> m_vecParamNames;
  LString m_name;
  uint32_t m_flags = 0;
  int64_t m_iSource = 0;
  int64_t m_iBody = 0;
};

}  // namespace Sorvath
