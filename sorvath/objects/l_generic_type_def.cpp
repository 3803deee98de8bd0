/*
 * Turns a generic type and its type arguments into a class of its own. The instance's full name is
 * its key in the declaring namespace: a name already there yields the existing class, otherwise a
 * new one is registered, given its arguments as type definitions and handed to the compile hook.
 * The hook reads the definition's text through a parser shared with other holders, so its position
 * is borrowed for the call.
 */
#include "sorvath/objects/l_generic_type_def.h"

#include <algorithm>

#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

std::atomic<CompileGenericBodyFn> g_pfnCompileGenericBody{nullptr};

void LNamespaceList::AddUnique(LNamespace *scope) {
  if (scope == nullptr) return;
  if (std::find(m_vecNamespaces.begin(), m_vecNamespaces.end(), scope) != m_vecNamespaces.end()) {
    return;
  }
  m_vecNamespaces.push_back(scope);
}

LObject *LGenericTypeDef::Instantiate(LCompiler &compiler, const std::vector<LType> &args) const {
  auto *declaring = static_cast<LNamespace *>(m_pNamespace.Get());
  if (declaring == nullptr) return nullptr;
  // Arguments A and B on a type T give "T<A,B>", without blanks; the same spelling must be built
  // each time for the look-up to match.
  std::u32string name = m_name.Text() + U"<";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i != 0) name += U",";
    name += args[i].GetTypeName().Text();
  }
  name += U">";
  if (LClass *found = declaring->FindClassAs(name.c_str())) {
    found->AddRef();
    return found;
  }
  if (args.size() != m_vecParamNames.size()) {
    compiler.OnError(75, name.c_str(), nullptr);
    return nullptr;
  }
  LVirtualMachine *vm = compiler.m_pVM != nullptr ? compiler.m_pVM : declaring->m_pVM;
  if (vm == nullptr) return nullptr;
  LObjPtr made;
  if (m_flags == 6) {
    made = LObjPtr::Adopt(new LStructureClass(vm, m_pNamespace, vm->m_pClassClass, name.c_str()));
  } else if (m_flags == 7) {
    made = LObjPtr::Adopt(new LNamespace(vm, m_pNamespace, vm->m_pNamespaceClass, name.c_str()));
  } else {
    made = LObjPtr::Adopt(new LGenericObjClass(vm, m_pNamespace, vm->m_pClassClass, name.c_str()));
  }
  auto *instance = static_cast<LNamespace *>(made.Get());
  // Registered before its body is compiled, so a body that names this same instance finds it
  // instead of instantiating it again without end.
  declaring->AddClassAs(name.c_str(), made);
  for (size_t i = 0; i < args.size(); ++i) {
    instance->AddTypeDefAs(m_vecParamNames[i].c_str(), args[i], false, nullptr);
  }
  CompileGenericBodyFn compile = g_pfnCompileGenericBody.load(std::memory_order_acquire);
  if (compile != nullptr && m_spSource != nullptr) {
    LStringParser &source = *m_spSource;
    const uint64_t savedIndex = source.m_index;
    const uint64_t savedBegin = source.m_begin;
    const uint64_t savedEnd = source.m_end;
    const uint64_t length = source.GetLength();
    // Both ends are clamped to the text's length.
    source.m_index = std::min(m_iStart, length);
    source.m_begin = source.m_index;
    source.m_end = std::min(m_iEnd, length);
    LNamespaceList names;
    // The instance goes first, so its parameter names are searched before the declaring
    // namespace's.
    names.AddUnique(instance);
    names.AddUnique(declaring);
    compile(compiler, instance, *this, source, names);
    source.m_index = savedIndex;
    source.m_begin = savedBegin;
    source.m_end = savedEnd;
  }
  return made.Detach();
}

}  // namespace Sorvath
