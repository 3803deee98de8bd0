/*
 * Resolves a name in an expression to a value, a storage location, a function set or a scope. An
 * unqualified name is tried against the nests of the function being compiled, then the members of
 * this, then the namespaces in use with their parents, and last the global namespace. Scope lookup
 * and member lookup lean on each other: a member that is not part of an instance is searched in
 * its class as a scope, and a with block sends names to member lookup. The first match wins, so
 * the order of the searches is the rule for hiding. A null result means the name was not found,
 * and the callers decide whether that is an error.
 */
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/types/l_local_var_array.h"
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

// The access bits are compared as a number, so a higher level reaches whatever a lower one does.
bool Usable(uint32_t level, uint32_t modifiers) { return level >= (modifiers & LType::modAccessMask); }

// Stores the object twice: as a counted reference that keeps it alive, and as its address in
// m_value. Callers may release their own reference afterwards.
std::shared_ptr<LExprValue> ConstantHolding(const LType &type, LObject *object) {
  auto value = MakePooled<LExprValue>();
  value->m_type = type;
  value->m_pObject = LObjPtr(object);
  value->m_value = reinterpret_cast<uintptr_t>(object);
  value->m_bConstExpr = true;
  value->m_bNoClone = true;
  return value;
}

// An offset as the integer constant of the smallest kind that holds it.
std::shared_ptr<LExprValue> SmallInteger(uint64_t v) {
  // An offset of 255 becomes a uint8, 256 a uint16 and 70000 a uint32; from 4294967296 on it is an
  // int64.
  const int32_t kind = v < 256 ? LType::typeUint8 : v < 65536 ? LType::typeUint16
                                                  : v < 4294967296u ? LType::typeUint32 : LType::typeInt64;
  return LExprValue::MakePrimitive(kind, v, true);
}

// The value points at the variation's own vector and does not copy it, so the variation has to
// outlive the value.
std::shared_ptr<LExprValue> FunctionList(LFunctionVariation &functions) {
  auto value = MakePooled<LExprValue>();
  value->m_type = LType(LType::typeFunction);
  value->m_exprForm = LExprValue::exprFunction;
  value->m_pFuncList = &functions.m_vecFunctions;
  value->m_bConstExpr = true;
  return value;
}

}  // namespace

// Makes a constant pointer to size bytes at the given offset in the namespace's static buffer. It
// returns null without a virtual machine.
std::shared_ptr<LExprValue> LCompiler::MakeNamespacePointer(LNamespace &ns, uint64_t offset,
                                                            uint64_t size, const LType &type) {
  if (m_pVM == nullptr) return nullptr;
  LClass *pointerClass = m_pVM->GetPointerClassAs(type);
  auto *pointer = new LPointerObj(pointerClass);
  // Owns the new pointer object until the constant built below has taken its own reference.
  LObjPtr held = LObjPtr::Adopt(pointer);
  pointer->SetPointer(ns.m_arrangeStatic.GetBuffer(), offset, size);
  return ConstantHolding(LType(LType::typeObject, 0, pointerClass), pointer);
}

// Changes the value in place from storage into a pointer, for structures, data arrays and pointers
// to structures. Anything else comes back untouched and keeps its storage form, which GetMemberOf
// uses to tell that no conversion took place.
std::shared_ptr<LExprValue> LCompiler::DecayToPointer(std::shared_ptr<LExprValue> value) {
  if (!value || value->m_type.m_type < LType::typeObject ||
      (value->m_exprForm != LExprValue::exprVariable &&
       value->m_exprForm != LExprValue::exprPointerElement)) {
    return value;
  }
  // This is a reference into the value itself, so the value's type must not be overwritten before
  // the last test that reads it.
  const LType &type = value->m_type;
  LType decayed;
  const bool structure = type.IsStructure() || (type.IsPointer() && type.GetElementType().IsStructure());
  if (type.IsStructure()) {
    // A const structure stays const behind its pointer: only its other flags go.
    LType pointed = type;
    pointed.m_accMod &= LType::modConst;
    decayed = LType(LType::typeObject, 0, m_pVM != nullptr ? m_pVM->GetPointerClassAs(pointed) : nullptr);
  } else if (type.IsDataArray()) {
    LType element = type.GetElementType();
    // A const array gives a pointer to const elements, so its constness is not lost with the array
    // type.
    element.m_accMod |= type.m_accMod & LType::modConst;
    decayed = LType(LType::typeObject, 0, m_pVM != nullptr ? m_pVM->GetPointerClassAs(element) : nullptr);
  } else if (type.IsPointer() && type.GetElementType().IsStructure()) {
    // The pointer class is kept, while the flags of the variable that held the pointer are
    // dropped.
    decayed = LType(LType::typeObject, 0, type.GetClass());
  } else {
    return value;
  }
  value->m_type = decayed;
  value->m_bStructureStorage = structure;
  // A plain variable becomes a value, and an element reached through a pointer becomes a member.
  value->m_exprForm = value->m_exprForm == LExprValue::exprVariable ? LExprValue::exprValue
                                                                     : LExprValue::exprMember;
  return value;
}

// Tries the scope's own names kind by kind and only then its bases, so a name declared in a class
// hides an inherited one. A variable that may not be accessed from here counts as not found, and
// the search goes on. The source is needed for generic types alone and may be null, in which case
// they are skipped.
std::shared_ptr<LExprValue> LCompiler::GetSymbolInNamespace(const char32_t *name, LStringParser *source,
                                                            LNamespace *ns,
                                                            const std::vector<LNamespace *> &list,
                                                            int depth) {
  // The null test also ends the recursion at a class without a superclass.
  if (ns == nullptr || name == nullptr || depth > kMaxBaseDepth) return nullptr;
  LClass *asClass = ns->AsClass();
  // A plain namespace has no class to judge access by, so level 1 is used for it.
  const uint32_t level = asClass != nullptr ? GetAccessLevel(asClass) : 1;

  // Object variables of the scope: a const one is its current object, the others, and a const
  // one the enclosing code has yet to store, are read and written at run time by their element
  // index (the const type refuses the writes).
  if (const LType *declared = ns->GetObjectTypeAs(name)) {
    const LType type = *declared;
    if (Usable(level, type.m_accMod)) {
      const bool constant = (type.m_accMod & LType::modConst) != 0;
      if (constant && (type.m_accMod & LType::modDeprecated) != 0) OnWarning(kDeprecatedVariable, 3, name, nullptr);
      if (constant && !IsStoredConst(ns, name)) {
        LObjPtr object = ns->GetObjectAs(name);
        return ConstantHolding(type, object.Get());
      }
      const int64_t index = ns->FindElementAs(name);
      if (index >= 0) {
        auto element = MakePooled<LExprValue>();
        element->m_type = type;
        element->SetIndexedElement(MakeNamespaceValue(ns), LExprValue::MakeInteger(index));
        // The index is fixed to a 64-bit type whatever integer kind MakeInteger chose for its
        // value.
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
      auto storage = MakePooled<LExprValue>();
      // A const variable becomes a constant expression that carries the pointer object and its
      // address directly, so it can be used where a constant is required.
      if ((desc.type.m_accMod & LType::modConst) != 0) {
        storage->m_type = ReferenceTypeOf(desc.type, false);
        storage->m_exprForm = LExprValue::exprVariable;
        storage->m_pObject = pointer->m_pObject;
        storage->m_value = pointer->m_value;
        storage->m_bConstExpr = true;
        return DecayToPointer(std::move(storage));
      }
      storage->m_type = desc.type;
      // The element index is 0 because the pointer already starts at the variable's offset in the
      // buffer.
      storage->SetPointerElement(std::move(pointer),
                                 LExprValue::MakePrimitive(LType::typeUint8, 0, true));
      return DecayToPointer(std::move(storage));
    }
  }

  if (LFunctionVariation *functions = ns->GetFunctionListAs(name)) {
    // An empty variation counts as no match, so the name can still be found as a class, an alias
    // or an inherited member.
    if (!functions->m_vecFunctions.empty()) return FunctionList(*functions);
  }

  LObjPtr nested = ns->GetClassAs(name);
  if (auto *scope = dynamic_cast<LNamespace *>(nested.Get())) return MakeNamespaceValue(scope);

  if (const LType *alias = ns->GetTypeDefAs(name)) {
    // An alias of a class yields the class object itself as a constant. An alias of a primitive
    // type does not match here, since it has no class to stand for.
    if (alias->m_type >= LType::typeObject && alias->GetClass() != nullptr) {
      if ((alias->m_accMod & LType::modConst) != 0) {
        OnWarning(kConstIgnored, 3, nullptr, alias->GetTypeName().c_str());
      }
      LClass *cls = alias->GetClass();
      return ConstantHolding(LType(LType::typeObject, 0, cls->GetClass()), cls);
    }
  }
  // "N::Box<long>": a generic type of this scope, its instance made on first use, as an
  // unqualified generic name in an expression gives it. A list that does not parse leaves the
  // source where it was and the search goes on.
  if (source != nullptr && ns->GetGenericTypeAs(name) != nullptr) {
    // The scope being searched comes first, followed by the namespaces in use, so that names in
    // the type list are resolved there too. The pointers hold references during the parse.
    std::vector<LObjPtr> scopes{LObjPtr(ns)};
    for (LNamespace *in : list) scopes.emplace_back(in);
    const uint64_t saved = source->m_index;
    LObjPtr instance;
    if (source->ParseGenericScope(instance, true, name, m_pVM, &scopes, true)) {
      if (auto *scope = dynamic_cast<LNamespace *>(instance.Get())) return MakeNamespaceValue(scope);
    }
    source->m_index = saved;
  }

  if (asClass != nullptr) {
    // The superclass is searched with its own bases before the first interface, so it wins when
    // both declare the name. The access level is worked out anew for each class.
    if (auto found = GetSymbolInNamespace(name, source, asClass->m_pSuperClass, list, depth + 1)) return found;
    for (LClass *face : asClass->m_vecImplements) {
      if (auto found = GetSymbolInNamespace(name, source, face, list, depth + 1)) return found;
    }
  }
  return nullptr;
}

// Walks from the innermost nest outwards, so an inner variable hides an outer one of the same
// name. Within one nest the locals come first, then the members of a with subject, then the nest's
// namespace. It returns null outside a function context.
std::shared_ptr<LExprValue> LCompiler::GetLocalSymbol(const char32_t *name) {
  if (!m_spContext || name == nullptr) return nullptr;
  for (const CodeNest *nest = m_spContext->m_spNest.get(); nest != nullptr; nest = nest->m_spParent.get()) {
    if (nest->m_spLocals) {
      if (auto found = nest->m_spLocals->FindVar(name)) return found;
    }
    if (nest->m_nestType == nestWith && nest->m_spSubject) {
      if (auto member = GetMemberOf(nest->m_spSubject, name)) return member;
    }
    if (auto *ns = dynamic_cast<LNamespace *>(nest->m_pNamespace.Get())) {
      std::vector<LNamespace *> list;
      CollectUsingNamespaces(list, nullptr);
      if (auto found = GetSymbolInNamespace(name, nullptr, ns, list)) return found;
    }
  }
  return nullptr;
}

std::shared_ptr<LExprValue> LCompiler::GetSymbolAs(const char32_t *name,
                                                   const std::vector<LNamespace *> *extra, bool called) {
  if (auto local = GetLocalSymbol(name)) return local;
  // A bare name may be a member of the current object. The called flag is passed on here alone,
  // since it settles a choice between a field and a method.
  if (auto self = GetLocalSymbol(U"this")) {
    if (auto member = GetMemberOf(self, name, called)) return member;
  }
  std::vector<LNamespace *> search;
  CollectUsingNamespaces(search, extra);
  LNamespace *global = m_pVM != nullptr ? m_pVM->GetGlobal() : nullptr;
  for (LNamespace *scope : search) {
    // The walk stops short of the global namespace so that it is searched once, after every other
    // scope. With A::B and C in use, the order is B, A, C, global.
    for (LNamespace *ns = scope; ns != nullptr && ns != global; ns = ns->GetParent()) {
      if (auto found = GetSymbolInNamespace(name, nullptr, ns, search)) return found;
    }
  }
  return GetSymbolInNamespace(name, nullptr, global, search);
}

// Finds a member through an object, a structure pointer, a class constant or a namespace. When a
// field or method matches, the object is moved into the result, which keeps it as the base of the
// access or as the bound this.
std::shared_ptr<LExprValue> LCompiler::GetMemberOf(std::shared_ptr<LExprValue> object, const char32_t *name,
                                                   bool called) {
  if (!object || name == nullptr) return nullptr;
  std::vector<LNamespace *> list;
  auto inScope = [&](LNamespace *ns) {
    // The namespaces are collected on first use, so a lookup that ends at a field does not pay for
    // them.
    if (list.empty()) CollectUsingNamespaces(list, nullptr);
    return GetSymbolInNamespace(name, nullptr, ns, list);
  };
  if (object->m_exprForm == LExprValue::exprNamespace) {
    return inScope(dynamic_cast<LNamespace *>(object->m_pNamespace.Get()));
  }
  // A constant that holds a class is treated as that scope, so the name finds the class's static
  // members before the members of the class object.
  if (object->IsConstExpr() && object->m_exprForm <= LExprValue::exprNamespace) {
    if (auto *cls = dynamic_cast<LClass *>(object->m_pObject.Get())) return inScope(cls);
  }
  if (object->m_type.IsPrimitive()) return nullptr;
  // Members are reached through a pointer, so storage is converted first. If it is still storage
  // afterwards, it has no members to offer.
  if (object->m_exprForm == LExprValue::exprVariable || object->m_exprForm == LExprValue::exprPointerElement) {
    object = DecayToPointer(std::move(object));
    if (object->m_exprForm == LExprValue::exprVariable || object->m_exprForm == LExprValue::exprPointerElement ||
        object->m_type.IsPrimitive()) {
      return nullptr;
    }
  }
  LClass *pointerClass = nullptr;
  LClass *cls = object->m_type.GetClass();
  if (cls == nullptr && m_pVM != nullptr) cls = m_pVM->m_pObjectClass;
  if (cls == nullptr) return nullptr;
  uint32_t flags = object->m_type.m_accMod;
  if (object->m_type.IsPointer()) {
    const LType element = PointedTypeOf(object->m_type);
    if (element.IsStructure()) {
      // From here cls describes the structure and pointerClass the pointer to it. Constness
      // likewise comes from the pointed type, because a const pointer variable does not make its
      // target const.
      pointerClass = cls;
      cls = element.m_type == LType::typeStructure ? (m_pVM != nullptr ? m_pVM->m_pStructureClass : nullptr)
                                                   : element.GetClass();
      flags = element.m_accMod;
      if (cls == nullptr) return nullptr;
    }
  }
  const uint32_t level = GetAccessLevel(cls);
  const bool constObject = (flags & LType::modConst) != 0;
  // A structure may declare a field and a function of one name (DateTime's usec): a call
  // finds the function, any other use the field.
  auto hasFunctions = [&]() {
    const LVirtualFunctionTable::Positions *slots = cls->m_vtable.GetLocalFunctionsAs(name);
    if (slots != nullptr && !slots->empty()) return true;
    LFunctionVariation *functions = pointerClass != nullptr ? pointerClass->GetFunctionListAs(name) : nullptr;
    return functions != nullptr && !functions->m_vecFunctions.empty();
  };
  // With usec as both field and function, object.usec takes the field and object.usec() skips both
  // field searches below.
  const bool fields = !called || !hasFunctions();

  // A constant object is asked for its actual element first, and the member becomes a constant
  // too. If that fails, the class prototype supplies the index and type for an access at run time.
  if (fields && pointerClass == nullptr) {
    if (object->IsConstExpr() && object->m_pObject) {
      const int64_t index = object->m_pObject->FindElementAs(name);
      if (index >= 0) {
        LType type = object->m_pObject->GetElementTypeAt(static_cast<uint64_t>(index));
        if (Usable(level, type.m_accMod)) {
          if ((type.m_accMod & LType::modDeprecated) != 0) OnWarning(kDeprecatedVariable, 3, name, nullptr);
          LObjPtr member = LObjPtr::Adopt(object->m_pObject->GetElementAt(static_cast<uint64_t>(index)));
          // A member read through a const object is const even if it was declared without it.
          if (constObject) type.m_accMod |= LType::modConst;
          auto constant = ConstantHolding(type, member.Get());
          // The no-clone mark passes to the member only if the object is itself a constant
          // carrying that mark.
          constant->m_bNoClone = object->m_bConstExpr && object->m_bNoClone;
          return constant;
        }
      }
    }
    if (cls->m_pPrototype) {
      const int64_t index = cls->m_pPrototype->FindElementAs(name);
      if (index >= 0) {
        const LType declared = cls->m_pPrototype->GetElementTypeAt(static_cast<uint64_t>(index));
        if (Usable(level, declared.m_accMod)) {
          if ((declared.m_accMod & LType::modDeprecated) != 0) OnWarning(kDeprecatedVariable, 3, name, nullptr);
          LType type = declared;
          // Keeps const alone, set when either the declaration or the object has it; access and
          // other flags have done their work by now.
          type.m_accMod = (declared.m_accMod | flags) & LType::modConst;
          auto element = MakePooled<LExprValue>();
          element->m_type = type;
          element->SetIndexedElement(std::move(object), LExprValue::MakeInteger(index));
          element->m_spSecond->m_type = LType(LType::typeInt64);
          return element;
        }
      }
    }
  }

  LArrangement::Desc desc;
  if (fields && cls->m_arrange.GetDescAs(name, desc) && Usable(level, desc.type.m_accMod)) {
    if ((desc.type.m_accMod & LType::modDeprecated) != 0) OnWarning(kDeprecatedVariable, 3, name, nullptr);
    LType type = desc.type;
    type.m_accMod &= LType::modConst;
    auto member = MakePooled<LExprValue>();
    member->m_type = ReferenceTypeOf(type, constObject);
    // These fields and the constant flag are read before the object is moved into the member
    // below.
    member->m_pObject = object->m_pObject;
    member->m_value = object->m_value;
    const bool constant = object->IsConstExpr();
    // The member is addressed as the structure pointer plus the field's offset, so a field at
    // offset 8 gets the uint8 constant 8.
    member->SetPointerElement(std::move(object), SmallInteger(desc.offset));
    member->m_bConstExpr = constant;
    return DecayToPointer(std::move(member));
  }

  // The overload is not chosen here. The result binds the object to the whole set of slots with
  // this name, to be settled when the call's arguments are known.
  if (const LVirtualFunctionTable::Positions *slots = cls->m_vtable.GetLocalFunctionsAs(name)) {
    if (!slots->empty()) {
      auto methods = MakePooled<LExprValue>();
      methods->m_type = LType(LType::typeFunction);
      methods->m_exprForm = LExprValue::exprVirtualFunction;
      methods->m_pVirtClass = cls;
      methods->m_pVirtFunc = slots;
      methods->m_bConstExpr = true;
      auto bound = MakePooled<LExprValue>();
      bound->m_type = LType(LType::typeFunction);
      bound->SetBoundFunction(std::move(object), std::move(methods));
      return bound;
    }
  }
  // The pointer's own methods come after the structure's, so a structure method of the same name
  // hides them.
  if (pointerClass != nullptr) {
    if (LFunctionVariation *functions = pointerClass->GetFunctionListAs(name)) {
      if (!functions->m_vecFunctions.empty()) {
        auto bound = MakePooled<LExprValue>();
        bound->m_type = LType(LType::typeFunction);
        bound->SetBoundFunction(std::move(object), FunctionList(*functions));
        return bound;
      }
    }
  }
  // What remains are names that belong to the class as a scope, such as static variables,
  // functions, nested types and those inherited from bases.
  return inScope(cls);
}

}  // namespace Sorvath
