#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr uint32_t kDeprecatedVariable = 167;
constexpr uint32_t kConstIgnored = 175;
// Bases and interfaces are searched recursively; a broken hierarchy must not loop.
constexpr int kMaxBaseDepth = 256;

bool Usable(uint32_t level, uint32_t modifiers) { return level >= (modifiers & LType::modAccessMask); }

std::shared_ptr<LExprValue> ConstantHolding(const LType &type, LObject *object) {
  auto value = std::make_shared<LExprValue>();
  value->m_type = type;
  value->m_pObject = LObjPtr(object);
  value->m_value = reinterpret_cast<uintptr_t>(object);
  value->m_bConstExpr = true;
  value->m_bNoClone = true;
  return value;
}

std::shared_ptr<LExprValue> FunctionList(LFunctionVariation &functions) {
  auto value = std::make_shared<LExprValue>();
  value->m_type = LType(LType::typeFunction);
  value->m_exprForm = LExprValue::exprFunction;
  value->m_pFuncList = &functions.m_vecFunctions;
  value->m_bConstExpr = true;
  return value;
}

}  // namespace

std::shared_ptr<LExprValue> LCompiler::MakeNamespacePointer(LNamespace &ns, uint64_t offset,
                                                            uint64_t size, const LType &type) {
  if (m_pVM == nullptr) return nullptr;
  LClass *pointerClass = m_pVM->GetPointerClassAs(type);
  auto *pointer = new LPointerObj(pointerClass);
  LObjPtr held = LObjPtr::Adopt(pointer);
  pointer->SetPointer(ns.m_arrangeStatic.GetBuffer(), offset, size);
  return ConstantHolding(LType(LType::typeObject, 0, pointerClass), pointer);
}

std::shared_ptr<LExprValue> LCompiler::DecayToPointer(std::shared_ptr<LExprValue> value) {
  if (!value || value->m_type.m_type < LType::typeObject ||
      (value->m_exprForm != LExprValue::exprVariable &&
       value->m_exprForm != LExprValue::exprPointerElement)) {
    return value;
  }
  const LType &type = value->m_type;
  LType decayed;
  if (type.IsStructure()) {
    LType pointed = type;
    pointed.m_accMod = 0;
    decayed = LType(LType::typeObject, 0, m_pVM != nullptr ? m_pVM->GetPointerClassAs(pointed) : nullptr);
  } else if (type.IsDataArray()) {
    LType element = type.GetElementType();
    element.m_accMod |= type.m_accMod & LType::modConst;
    decayed = LType(LType::typeObject, 0, m_pVM != nullptr ? m_pVM->GetPointerClassAs(element) : nullptr);
  } else if (type.IsPointer() && type.GetElementType().IsStructure()) {
    decayed = LType(LType::typeObject, 0, type.GetClass());
  } else {
    return value;
  }
  value->m_type = decayed;
  value->m_exprForm = value->m_exprForm == LExprValue::exprVariable ? LExprValue::exprValue
                                                                     : LExprValue::exprMember;
  return value;
}

std::shared_ptr<LExprValue> LCompiler::GetSymbolInNamespace(const char32_t *name, LStringParser *source,
                                                            LNamespace *ns,
                                                            const std::vector<LNamespace *> &list,
                                                            int depth) {
  if (ns == nullptr || name == nullptr || depth > kMaxBaseDepth) return nullptr;
  LClass *asClass = ns->AsClass();
  const uint32_t level = asClass != nullptr ? GetAccessLevel(asClass) : 1;

  // Object variables of the scope: a const one is its current object, the others are read
  // and written at run time by their element index.
  if (const LType *declared = ns->GetObjectTypeAs(name)) {
    const LType type = *declared;
    if (Usable(level, type.m_accMod)) {
      if ((type.m_accMod & LType::modConst) != 0) {
        if ((type.m_accMod & LType::modDeprecated) != 0) OnWarning(kDeprecatedVariable, 3, name, nullptr);
        LObjPtr object = ns->GetObjectAs(name);
        return ConstantHolding(type, object.Get());
      }
      const int64_t index = ns->FindElementAs(name);
      if (index >= 0) {
        auto element = std::make_shared<LExprValue>();
        element->m_type = type;
        element->SetIndexedElement(MakeNamespaceValue(ns), LExprValue::MakeInteger(index));
        element->m_spSecond->m_type = LType(LType::typeInt64);
        return element;
      }
    }
  }

  // Variables held by value in the scope's data buffer.
  LArrangement::Desc desc;
  if (ns->m_arrangeStatic.GetDescAs(name, desc) && Usable(level, desc.type.m_accMod)) {
    if ((desc.type.m_accMod & LType::modDeprecated) != 0) OnWarning(kDeprecatedVariable, 3, name, nullptr);
    auto pointer = MakeNamespacePointer(*ns, desc.offset, desc.size, desc.type);
    if (pointer) {
      auto storage = std::make_shared<LExprValue>();
      if ((desc.type.m_accMod & LType::modConst) != 0) {
        storage->m_type = ReferenceTypeOf(desc.type, false);
        storage->m_exprForm = LExprValue::exprVariable;
        storage->m_pObject = pointer->m_pObject;
        storage->m_value = pointer->m_value;
        storage->m_bConstExpr = true;
        return DecayToPointer(std::move(storage));
      }
      storage->m_type = desc.type;
      storage->SetPointerElement(std::move(pointer),
                                 LExprValue::MakePrimitive(LType::typeUint8, 0, true));
      return DecayToPointer(std::move(storage));
    }
  }

  if (LFunctionVariation *functions = ns->GetFunctionListAs(name)) {
    if (!functions->m_vecFunctions.empty()) return FunctionList(*functions);
  }

  LObjPtr nested = ns->GetClassAs(name);
  if (auto *scope = dynamic_cast<LNamespace *>(nested.Get())) return MakeNamespaceValue(scope);

  if (const LType *alias = ns->GetTypeDefAs(name)) {
    if (alias->m_type >= LType::typeObject && alias->GetClass() != nullptr) {
      if ((alias->m_accMod & LType::modConst) != 0) {
        OnWarning(kConstIgnored, 3, nullptr, alias->GetTypeName().c_str());
      }
      LClass *cls = alias->GetClass();
      return ConstantHolding(LType(LType::typeObject, 0, cls->GetClass()), cls);
    }
  }
  (void)source;
  (void)list;

  if (asClass != nullptr) {
    if (auto found = GetSymbolInNamespace(name, source, asClass->m_pSuperClass, list, depth + 1)) return found;
    for (LClass *face : asClass->m_vecImplements) {
      if (auto found = GetSymbolInNamespace(name, source, face, list, depth + 1)) return found;
    }
  }
  return nullptr;
}

}  // namespace Sorvath
