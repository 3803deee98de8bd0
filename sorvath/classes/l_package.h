// A compiled source file's record in its machine: what it declared, so that the machine can
// tell which classes and type aliases a package brought in. The compiler sets the package it is
// loading as current on its thread.
#pragma once

#include <vector>

#include "sorvath/text/l_string.h"

namespace Sorvath {

class LClass;
class LNamespace;

class LPackage {
 public:
  struct TypeDefRecord {
    LNamespace *pNamespace = nullptr;
    LString name;
  };

  static thread_local LPackage *t_pCurrent;

  std::vector<LClass *> m_vecClasses;
  std::vector<TypeDefRecord> m_vecTypeDefs;
};

}  // namespace Sorvath
