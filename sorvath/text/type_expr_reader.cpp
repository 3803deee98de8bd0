#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_type.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr int kErrorNoType = 72;
constexpr int kErrorUndefinedClass = 55;

}  // namespace

bool LStringParser::ParseTypeExpr(LType &type, bool reportErrors, LVirtualMachine *vm,
                                  const std::vector<LObjPtr> *usingNamespaces, uint32_t modifiers,
                                  bool allowArray, bool allowInstantiation) {
  const uint64_t saved = m_index;
  if (HasNextToken(U"const")) modifiers |= LType::modConst;
  LString word;
  if (NextToken(word) != tokenWord) {
    if (reportErrors) {
      ReportCompileError(kErrorNoType);
      type = LType();
    }
    m_index = saved;
    return false;
  }
  const int32_t kind = LType::ParsePrimitiveName(word.c_str());
  if (kind != LType::typeObject) {
    type = LType(kind, modifiers);
  } else if (word.Text() == U"void") {
    // A void pointer needs the machine's pointer classes, which come with the class model.
    type = LType(LType::typeObject, modifiers);
    return true;
  } else if (!ParseTypeName(type, reportErrors, word.c_str(), vm, usingNamespaces, modifiers,
                            allowInstantiation)) {
    if (reportErrors) ReportCompileError(kErrorUndefinedClass, word.c_str());
    m_index = saved;
    return false;
  }
  // Pointer, dimension and element suffixes make derived classes through the machine's class
  // factories; without a machine the type ends here.
  (void)allowArray;
  return true;
}

bool LStringParser::ParseTypeName(LType &type, bool, const char32_t *name, LVirtualMachine *vm,
                                  const std::vector<LObjPtr> *usingNamespaces, uint32_t modifiers,
                                  bool) {
  // Names are looked up in the namespaces in scope, then the machine's global one; without a
  // machine no name is a type.
  if (vm == nullptr || name == nullptr) return false;
  LClass *cls = nullptr;
  if (usingNamespaces != nullptr) {
    for (const LObjPtr &scope : *usingNamespaces) {
      auto *ns = dynamic_cast<LNamespace *>(scope.Get());
      if (ns != nullptr && (cls = ns->FindClassAs(name)) != nullptr) break;
    }
  }
  if (cls == nullptr && vm->GetGlobal() != nullptr) cls = vm->GetGlobal()->FindClassAs(name);
  if (cls == nullptr) return false;
  type = LType(LType::typeObject, modifiers, cls);
  return true;
}

}  // namespace Sorvath
