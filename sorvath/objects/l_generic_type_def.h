// A generic (parameterised) type as the compiler declared it: where it was declared, its
// parameter names and where its text lies, so instances can be compiled from it on demand.
// Each instance is a class of its own, registered under its full name and made once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/l_string.h"
#include "sorvath/types/l_type.h"

namespace Sorvath {

class LCompiler;
class LNamespace;
class LStringParser;

// Namespaces searched front to back; not owned.
class LNamespaceList {
 public:
  void AddUnique(LNamespace *scope);
  std::vector<LNamespace *> m_vecNamespaces;
};

struct LGenericTypeDef {
  // The class (or namespace) made for type arguments, with a reference; null after reporting
  // error 75 for a wrong number of arguments.
  LObject *Instantiate(LCompiler &compiler, const std::vector<LType> &args) const;

  LObjPtr m_pNamespace;
  std::vector<LString> m_vecParamNames;
  LString m_name;
  uint32_t m_flags = 0;  // 6 a structure, 7 a namespace, else a generic-object class
  std::shared_ptr<LStringParser> m_spSource;
  uint64_t m_iStart = 0;
  uint64_t m_iEnd = 0;
};

// The compiler compiles an instance's body: with a compile context open on the declaring
// namespace, over the source's current range, names searched through the list.
using CompileGenericBodyFn = void (*)(LCompiler &compiler, LNamespace *instance,
                                      const LGenericTypeDef &def, LStringParser &source,
                                      const LNamespaceList &names);
extern std::atomic<CompileGenericBodyFn> g_pfnCompileGenericBody;

}  // namespace Sorvath
