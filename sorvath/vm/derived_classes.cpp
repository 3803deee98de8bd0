// The classes a machine derives from types on first use, registered in its global namespace
// under names built from the type, and the lookup of a class by its dotted path.
#include <atomic>
#include <mutex>

#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/classes/l_value_classes.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

// Void has no kind of its own here: it is the object kind with no class, so an object type that
// names a class is never taken for it.
bool IsVoid(const LType &type) { return type.m_type == LType::typeObject && type.m_pClass == nullptr; }

std::u32string TypeName(const LType &type) { return type.GetTypeName().Text(); }

// An element class's derived class, set once under the global namespace's lock and read without
// it after (a split's String[] each time): published whole, so a reader sees null or the class.
LClass *DerivedOnce(LClass *&slot) { return std::atomic_ref<LClass *>(slot).load(std::memory_order_acquire); }
// The release store pairs with the acquire load in DerivedOnce. Call it only once Register has
// returned, because a thread that sees the pointer uses the class without taking the lock.
void PublishDerived(LClass *&slot, LClass *cls) {
  std::atomic_ref<LClass *>(slot).store(cls, std::memory_order_release);
}

}  // namespace

// Takes over the caller's reference to made and returns a plain pointer. The callers hold the
// global namespace's lock from their FindDerived to this call, so two threads can't both find a
// name missing and register it twice.
LClass *LVirtualMachine::Register(const std::u32string &name, LClass *made, LClass *base) {
  LObjPtr held = LObjPtr::Adopt(made);
  if (!GetGlobal()->DeclareClassAs(name.c_str(), held)) {
    ReportCompileError(18, name.c_str());
    // A refused class is still finished and returned, so the caller gets a usable class after the
    // error. The map holds the reference that keeps it alive when held goes, and lets FindDerived
    // return it next time instead of making and reporting it again.
    m_mapRefusedClasses[name] = held;
  }
  if (base != nullptr) made->AddSuperClass(base);
  made->ImportNativeClass();
  made->CompleteClass();
  return made;
}

// Looks for a class already made under this name, first among the namespace's own classes and then
// among the refused ones. Null means the caller has to build it.
LClass *LVirtualMachine::FindDerived(LNamespace *global, const std::u32string &name) {
  if (LClass *found = global->GetLocalClassAs(name.c_str())) return found;
  auto refused = m_mapRefusedClasses.find(name);
  return refused != m_mapRefusedClasses.end() ? static_cast<LClass *>(refused->second.Get()) : nullptr;
}

// The array class for an element class, made at most once and cached in the element class. No
// element, or the root object class, gives the general array class. Null comes back only when
// there is no global namespace.
LClass *LVirtualMachine::GetArrayClassAs(LClass *element) {
  if (element == nullptr || element == m_pObjectClass) return m_pArrayClass;
  LNamespace *global = GetGlobal();
  if (global == nullptr) return nullptr;
  // The usual path: after the first request the class comes from the element's slot, with no lock
  // taken and no name built.
  if (LClass *made = DerivedOnce(element->m_pArrayClass)) return made;
  std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
  // Asked again under the lock, since another thread may have published the class between the
  // first look and the lock.
  if (LClass *made = DerivedOnce(element->m_pArrayClass)) return made;
  const std::u32string name = element->GetFullName().Text() + U"[]";
  LClass *cls = FindDerived(global, name);
  if (cls == nullptr) {
    cls = Register(name, new LArrayClass(this, m_pGlobal, m_pClassClass, name.c_str(), element),
                   m_pArrayClass);
  }
  // The slot is also filled when the class was found by name, so the next call takes the short
  // path.
  PublishDerived(element->m_pArrayClass, cls);
  return cls;
}

// Works as GetArrayClassAs does, with the element's m_pMapClass as the slot: read without the
// lock, read again under it, then found by name or made.
LClass *LVirtualMachine::GetMapClassAs(LClass *element) {
  if (element == nullptr || element == m_pObjectClass) return m_pMapClass;
  LNamespace *global = GetGlobal();
  if (global == nullptr) return nullptr;
  if (LClass *made = DerivedOnce(element->m_pMapClass)) return made;
  std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
  if (LClass *made = DerivedOnce(element->m_pMapClass)) return made;
  // The element's full name goes between the brackets, so an element class a.B gives Map<a.B>.
  // Element classes with the same short name in different namespaces therefore get different map
  // classes.
  const std::u32string name = U"Map<" + element->GetFullName().Text() + U">";
  LClass *cls = FindDerived(global, name);
  if (cls == nullptr) {
    cls = Register(name, new LMapClass(this, m_pGlobal, m_pClassClass, name.c_str(), element),
                   m_pMapClass);
  }
  PublishDerived(element->m_pMapClass, cls);
  return cls;
}

// Picks the pointer class by what is pointed at. Void and primitives have ready classes in the
// machine; structures and data arrays get one made on demand and cached in the class that owns
// them. Other types give null, so callers must check.
LClass *LVirtualMachine::GetPointerClassAs(const LType &pointed) {
  const bool isConst = (pointed.m_accMod & LType::modConst) != 0;
  if (IsVoid(pointed)) return isConst ? m_pConstVoidPtrClass : m_pVoidPtrClass;
  if (pointed.IsPrimitive()) {
    return isConst ? m_pConstPrimitivePtrClass[pointed.m_type] : m_pPrimitivePtrClass[pointed.m_type];
  }
  // Will point at the slot, inside the owning class, that holds the answer. Both branches below
  // set it or return, so it is never null when it is read under the lock.
  LClass **cache = nullptr;
  if (pointed.m_type == LType::typeStructure ||
      (pointed.m_type == LType::typeObject && dynamic_cast<LStructureClass *>(pointed.m_pClass))) {
    // A type of the structure kind carries no class to use here, so the current machine's general
    // structure class owns the slot. An object type brings its own class. With no current machine
    // the owner is null, and so is the result.
    LVirtualMachine *current = pointed.m_type == LType::typeStructure ? GetCurrent() : this;
    auto *owner = dynamic_cast<LStructureClass *>(
        pointed.m_type == LType::typeStructure
            ? (current != nullptr ? current->m_pStructureClass : nullptr)
            : pointed.m_pClass);
    if (owner == nullptr) return nullptr;
    cache = isConst ? &owner->m_pConstPointerClass : &owner->m_pPointerClass;
  } else if (pointed.m_type == LType::typeDataArray ||
             (pointed.m_type == LType::typeObject &&
              dynamic_cast<LDataArrayClass *>(pointed.m_pClass))) {
    LVirtualMachine *current = pointed.m_type == LType::typeDataArray ? GetCurrent() : this;
    auto *owner = dynamic_cast<LDataArrayClass *>(
        pointed.m_type == LType::typeDataArray
            ? (current != nullptr ? current->m_pDataArrayClass : nullptr)
            : pointed.m_pClass);
    if (owner == nullptr) return nullptr;
    cache = &owner->m_pPointerClass;
  } else {
    return nullptr;
  }
  LNamespace *global = GetGlobal();
  if (global == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
  // This slot is read and written only under the lock, so it needs no atomic access, unlike the
  // array and map slots.
  if (*cache != nullptr) return *cache;
  const std::u32string name = TypeName(pointed) + U"*";
  LClass *cls = FindDerived(global, name);
  if (cls == nullptr) {
    cls = Register(name, new LPointerClass(this, m_pGlobal, m_pClassClass, name.c_str(), pointed),
                   m_pPointerClass);
  }
  *cache = cls;
  return cls;
}

// Has no cache slot: each call builds a candidate class, works out its name and looks that up
// under the lock. The candidate has to come first because the name depends on the dimensions it
// ends up with.
LClass *LVirtualMachine::GetDataArrayClassAs(const LType &element,
                                            const std::vector<uint64_t> &dims) {
  LNamespace *global = GetGlobal();
  if (global == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
  // Named by its final dimensions: those of a data-array element come after these.
  LObjPtr made = LObjPtr::Adopt(
      new LDataArrayClass(this, m_pGlobal, m_pClassClass, U"", element, dims));
  auto *shape = static_cast<LDataArrayClass *>(made.Get());
  std::u32string name = TypeName(LDataArrayClass::GetBaseElementType(*shape));
  // Appends the dimensions in order, in decimal: 2 and 3 add [2][3] to the base element's name.
  for (uint64_t dim : shape->m_vecDims) name += U"[" + LString::IntegerOf(static_cast<int64_t>(dim), 0, 10).Text() + U"]";
  // When the shape is already known, made still owns the candidate and releases it on this return.
  if (LClass *found = FindDerived(global, name)) return found;
  shape->m_name = LString(name);
  // Detach gives up the reference without releasing it, and Register adopts it. The name is set
  // just before, as the class was built with an empty one.
  return Register(name, static_cast<LClass *>(made.Detach()), m_pDataArrayClass);
}

// One class for each prototype text. The base counts only when the class is made: a later call
// with the same prototype returns the existing class, whatever base it passes. A null base means
// the general function class.
LClass *LVirtualMachine::GetFunctionClassAs(const std::shared_ptr<LPrototype> &prototype,
                                           LClass *base) {
  LNamespace *global = GetGlobal();
  if (global == nullptr || prototype == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
  const std::u32string name = U"Function<" + prototype->GetTypeString().Text() + U">";
  if (LClass *found = FindDerived(global, name)) return found;
  return Register(name, new LFunctionClass(this, m_pGlobal, m_pClassClass, name.c_str(), prototype),
                  base != nullptr ? base : m_pFunctionClass);
}

// A void result needs no derived class and gets the general task class. Other results are found by
// name under the lock on each call, as no slot caches them.
LClass *LVirtualMachine::GetTaskClassAs(const LType &result) {
  if (IsVoid(result)) return m_pTaskClass;
  LNamespace *global = GetGlobal();
  if (global == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
  const std::u32string name = U"Task<" + TypeName(result) + U">";
  if (LClass *found = FindDerived(global, name)) return found;
  return Register(name, new LTaskClass(this, m_pGlobal, m_pClassClass, name.c_str(), result),
                  m_pTaskClass);
}

LClass *LVirtualMachine::GetThreadClassAs(const LType &result) {
  if (IsVoid(result)) return m_pThreadClass;
  LNamespace *global = GetGlobal();
  if (global == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
  const std::u32string name = U"Thread<" + TypeName(result) + U">";
  if (LClass *found = FindDerived(global, name)) return found;
  return Register(name, new LThreadClass(this, m_pGlobal, m_pClassClass, name.c_str(), result),
                  m_pThreadClass);
}

// The name is used as given, with nothing built around it, and a null or empty name means the
// general exception class.
LClass *LVirtualMachine::GetExceptionClassAs(const char32_t *name) {
  if (name == nullptr || name[0] == 0) return m_pExceptionClass;
  LNamespace *global = GetGlobal();
  if (global == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
  if (LClass *found = FindDerived(global, name)) return found;
  return Register(name, new LExceptionClass(this, m_pGlobal, m_pClassClass, name),
                  m_pExceptionClass);
}

// Walks the path from the global namespace, one dotted part at a time. For a.b.C it steps into a,
// then b, and looks up C there. A part that isn't found ends the walk with null.
LClass *LVirtualMachine::GetClassPathAs(const char32_t *path) {
  if (path == nullptr || !m_pGlobal) return nullptr;
  LObjPtr scope = m_pGlobal;
  std::u32string rest(path);
  for (;;) {
    const size_t dot = rest.find(U'.');
    auto *ns = static_cast<LNamespace *>(scope.Get());
    // The last part is looked up among the classes of the reached scope itself, while the parts
    // before it go through GetClassAs.
    if (dot == std::u32string::npos) return ns->GetLocalClassAs(rest.c_str());
    LObjPtr next = ns->GetClassAs(rest.substr(0, dot).c_str());
    if (!next) return nullptr;
    scope = std::move(next);
    rest.erase(0, dot + 1);
  }
}

}  // namespace Sorvath
