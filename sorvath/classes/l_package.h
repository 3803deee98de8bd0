// A compiled source file's record in its machine: what it declared, so that the machine can
// tell which classes and type aliases a package brought in. The compiler sets the package it is
// loading as current on its thread.
#pragma once

#include <cstdint>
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

  enum Type : uint32_t { typeSystem = 0, typeImport = 2, typeInclude = 3 };

  // Makes a package the thread's current one while it lives; the previous one returns.
  class Current {
   public:
    explicit Current(LPackage *package) : m_pSaved(t_pCurrent) { t_pCurrent = package; }
    ~Current() { t_pCurrent = m_pSaved; }
    Current(const Current &) = delete;
    Current &operator=(const Current &) = delete;

   private:
    LPackage *m_pSaved;
  };

  LPackage() = default;
  LPackage(uint32_t type, const char32_t *name) : m_nType(type), m_name(name != nullptr ? name : U"") {}

  static thread_local LPackage *t_pCurrent;

  uint32_t m_nType = typeSystem;
  LString m_name;
  std::vector<LClass *> m_vecClasses;
  std::vector<TypeDefRecord> m_vecTypeDefs;
};

}  // namespace Sorvath
