/*
 * Builds a class up from its base, its interfaces and its operators, then answers the type tests,
 * lookups and instance creation that rest on the result. AddSuperClass takes over the base's
 * virtual functions and operator records by assignment, so it has to run before interfaces are
 * merged or own functions and operators are added. CompleteClass then caches the finaliser and
 * sets m_bComplete, without which AddSuperClass and AddImplementClass refuse the class as a
 * parent. InstallClassModelHooks connects the type rules and the release of objects to these
 * methods.
 */
#include "sorvath/classes/l_class.h"

#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace Sorvath {

// While this is null, CallFinalizer skips the call, so objects can be released before a context
// has installed it.
std::atomic<CallFinalizerFn> g_pfnCallFinalizer{nullptr};

namespace {

// Modifiers count as well as kind and class, so two types that differ only in access level are not
// the same.
bool SameType(const LType &a, const LType &b) {
  return a.m_type == b.m_type && a.m_accMod == b.m_accMod && a.m_pClass == b.m_pClass;
}

uint32_t AccessOf(const LType &type) { return type.m_accMod & LType::modAccessMask; }

// Level 4 is what CompleteClass must ask for to find hidden functions. Other levels pass
// unchanged, so hiding an already hidden type again in a further derivation has no effect.
LType Hidden(LType type) {
  if (AccessOf(type) == LType::modPrivate) type.m_accMod = (type.m_accMod & ~LType::modAccessMask) | 4;
  return type;
}

// A record without a function is open to any access. Otherwise the function's level may not exceed
// the caller's: level 2 is found with access 2 but not with access 1.
bool Reachable(const LObjPtr &function, uint32_t access) {
  auto *f = static_cast<LFunctionObj *>(function.Get());
  return f == nullptr || f->GetAccessLevel() <= (access & LType::modAccessMask);
}

// Cast codes 1 to 9 are accepted, so a code of 0 or 10 rejects the record even when the operator
// is right.
bool Matches(const LBinaryOperatorDesc &record, int32_t op, const LType &right, uint32_t access) {
  if (record.m_op != op) return false;
  const int code = right.CanImplicitCastTo(record.m_typeRight);
  return code >= 1 && code <= 9 && Reachable(record.m_pFunction, access);
}

void ReportAbout(int code, LClass &cls, LClass &other) {
  ReportCompileError(code, cls.GetFullName().c_str(), other.GetFullName().c_str());
}

}  // namespace

LClass::LClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name)
    : LNamespace(vm, parent, cls, name) {}

// Containers are copied, but the functions in them stay shared with the source. Operator records
// still name the source as owner, so the copy treats them as inherited ones.
LClass::LClass(const LClass &source)
    : LNamespace(source),
      m_pSuperClass(source.m_pSuperClass),
      m_vecImplements(source.m_vecImplements),
      m_vtable(source.m_vtable),
      m_mapVirtualVectors(source.m_mapVirtualVectors),
      m_pFinalize(source.m_pFinalize),
      m_pPrototype(source.m_pPrototype),
      m_arrange(source.m_arrange),
      m_nAlignedSize(source.m_nAlignedSize),
      m_pArrayClass(source.m_pArrayClass),
      m_pMapClass(source.m_pMapClass),
      m_vecUnaryOperators(source.m_vecUnaryOperators),
      m_vecBinaryOperators(source.m_vecBinaryOperators) {}

LClass::~LClass() {
  // The prototype is no instance: its release runs no finaliser of this half-destroyed class.
  m_pFinalize = nullptr;
  // Left to member destruction, the prototype would be released only after the members declared
  // behind it, such as the layout, were gone.
  m_pPrototype = LObjPtr();
}

LObject *LClass::Clone() { return new LClass(*this); }
LObject *LClass::Duplicate() { return new LClass(*this); }

void LClass::DisposeMembers() {
  // The finaliser lives in the vectors released below, and instances of this class (function
  // objects of the Function class among them) may be released with them.
  m_pFinalize = nullptr;
  LNamespace::DisposeMembers();
  // As a namespace does with its functions: the code of this class's own methods (constructors
  // among them, found only here) holds the functions it calls, so cycles end with the class.
  for (const LObjPtr &held : m_vtable.m_vecFunctions) {
    auto *function = dynamic_cast<LFunctionObj *>(held.Get());
    // Inherited and interface functions are shared with the class that declared them, which still
    // needs their code.
    if (function == nullptr || function->m_pNamespace != this) continue;
    function->m_spCode.reset();
    if (function->m_spPrototype) function->m_spPrototype->m_spCode.reset();
  }
  while (!m_vtable.m_vecFunctions.empty()) m_vtable.m_vecFunctions.pop_back();
  // The names map to positions in m_vecFunctions, which mean nothing once that vector is empty.
  m_vtable.m_mapNames.clear();
  m_mapVirtualVectors.clear();
  m_pPrototype = LObjPtr();
  m_arrange.ClearMembers();
  // This drops only the class's own share; a copied class may still hold the same buffer.
  m_arrange.m_spBuffer.reset();
  m_nAlignedSize = 0;
  m_vecUnaryOperators.clear();
  m_vecBinaryOperators.clear();
}

// Searches depth first, the base before the interfaces, and passes on the first non-zero code. A
// null cls matches nothing here and gives 0.
int LClass::IsInstanceOf(const LClass *cls) const {
  if (cls == this) return 1;
  if (m_pSuperClass != nullptr) {
    if (int code = m_pSuperClass->IsInstanceOf(cls)) return code;
  }
  for (const LClass *face : m_vecImplements) {
    if (int code = face->IsInstanceOf(cls)) return code;
  }
  return 0;
}

// A non-null result also tells that this class is cls or has taken it in as a parent, which is how
// the Add methods detect loops.
LVirtualFunctionTable *LClass::GetVirtualVectorAs(const LClass *cls) {
  if (cls == this) return &m_vtable;
  auto found = m_mapVirtualVectors.find(cls);
  return found == m_mapVirtualVectors.end() ? nullptr : &found->second;
}

// Cloning the prototype gives the instance its initial values; a class without one gets a bare
// object.
LObject *LClass::CreateInstance() {
  if (m_pPrototype) return m_pPrototype->Clone();
  return new LObject(this);
}

void LClass::CallFinalizer(LObject *object) noexcept {
  LFunctionObj *finalize = m_pFinalize;
  // A finaliser that is declared but has neither a native function nor code has nothing to run.
  if (finalize == nullptr || (!finalize->m_pfnNative && finalize->m_spCode == nullptr)) return;
  CallFinalizerFn call = g_pfnCallFinalizer.load(std::memory_order_acquire);
  if (call != nullptr) call(finalize, object);
}

// All three checks come before the first change, so a refused base leaves the class as it was: 13
// for a second base, 16 for a loop, 15 for an incomplete base.
bool LClass::AddSuperClass(LClass *base) {
  if (m_pSuperClass != nullptr) {
    ReportAbout(13, *this, *base);
    return false;
  }
  // If A already derives from B, then A has a vector for B, and making A the base of B stops here.
  if (base->GetVirtualVectorAs(this) != nullptr) {
    ReportAbout(16, *this, *base);
    return false;
  }
  if (!base->m_bComplete) {
    ReportAbout(15, *this, *base);
    return false;
  }
  m_pSuperClass = base;
  // A class that already has a prototype, for instance one set in its constructor, keeps it
  // instead of the base's.
  if (!m_pPrototype && base->m_pPrototype) {
    LObjPtr prototype = LObjPtr::Adopt(base->m_pPrototype->Clone());
    // An immutable prototype clones as itself: taking it would make the base's own prototype
    // an object of this class.
    if (prototype.Get() == base->m_pPrototype.Get()) prototype = LObjPtr();
    if (prototype) {
      prototype->SetClass(this);
      if (auto *generic = dynamic_cast<LGenericObj *>(prototype.Get())) {
        const uint64_t count = generic->GetElementCount();
        for (uint64_t i = 0; i < count; ++i) {
          generic->SetElementTypeAt(i, Hidden(generic->GetElementTypeAt(i)));
        }
      }
      m_pPrototype = std::move(prototype);
    }
  }
  m_arrange.AddArrangement(base->m_arrange);
  // This covers the whole layout, so a private member declared before the base was added would be
  // hidden as well.
  for (auto &entry : m_arrange.m_mapMembers) entry.second.type = Hidden(entry.second.type);
  m_nAlignedSize = m_arrange.GetAlignedSize();
  m_vtable = base->m_vtable;
  m_mapVirtualVectors = base->m_mapVirtualVectors;
  // A class's map does not list the class itself, so the base's own table is added under its key.
  // With C from B from A, B's map holds A, and C's ends up with A and B.
  if (m_mapVirtualVectors.count(base) == 0) m_mapVirtualVectors.emplace(base, base->m_vtable);
  // The functions stay shared with the base; only this class's vectors see hidden copies.
  m_vtable.MakeInheritedPrivate();
  for (auto &entry : m_mapVirtualVectors) entry.second.MakeInheritedPrivate();
  // The copied records keep their m_pOwner, which is how the binary operator methods tell
  // inherited records from own ones.
  m_vecUnaryOperators = base->m_vecUnaryOperators;
  m_vecBinaryOperators = base->m_vecBinaryOperators;
  return true;
}

// Any number of interfaces may be added. Report 17, for an interface with instance data, does not
// stop the merge; only a loop or an incomplete interface does.
bool LClass::AddImplementClass(LClass *face) {
  if (face->GetVirtualVectorAs(this) != nullptr) {
    ReportAbout(16, *this, *face);
    return false;
  }
  if (!face->m_bComplete) {
    ReportAbout(15, *this, *face);
    return false;
  }
  m_vecImplements.push_back(face);
  if (face->m_pPrototype && face->m_pPrototype->GetElementCount() != 0) {
    ReportAbout(17, *this, *face);
  }
  if (face->m_arrange.m_nSize != 0) ReportAbout(17, *this, *face);
  MergeImplementVectors(face);
  return true;
}

// First copies the vectors this class lacks, then goes through the interface's functions by name:
// an exact match replaces the declared function in those copies, and anything else is added to the
// class's own table.
void LClass::MergeImplementVectors(LClass *face) {
  // The vectors taken over from the interface here, which still hold its own functions.
  std::vector<LVirtualFunctionTable *> taken;
  for (const auto &entry : face->m_mapVirtualVectors) {
    // An interface already reached through the base or another interface keeps its vector, which
    // may hold this class's functions by now.
    if (m_mapVirtualVectors.count(entry.first) == 0) {
      // These pointers stay valid during later insertions because std::map does not move its
      // elements.
      taken.push_back(&m_mapVirtualVectors.emplace(entry).first->second);
    }
  }
  if (m_mapVirtualVectors.count(face) == 0) {
    taken.push_back(&m_mapVirtualVectors.emplace(face, face->m_vtable).first->second);
  }
  // A function of this class (its own or inherited) that matches the interface's exactly is
  // what a call through the interface runs.
  auto implement = [&taken](LFunctionObj *declared, LFunctionObj *implementation) {
    for (LVirtualFunctionTable *vector : taken) {
      for (LObjPtr &slot : vector->m_vecFunctions) {
        // Slots are matched by object identity, so a function that has already been replaced is
        // left alone.
        if (slot.Get() == declared) slot = LObjPtr(implementation);
      }
    }
  };
  for (const auto &[name, positions] : face->m_vtable.m_mapNames) {
    for (size_t position : positions) {
      LFunctionObj *f = face->m_vtable.GetFunctionAt(position);
      if (f == nullptr || f->m_spPrototype == nullptr) continue;
      const LPrototype &fp = *f->m_spPrototype;
      const int64_t idx =
          m_vtable.FindVirtualFunction(name.c_str(), fp.m_argList.m_vecArgTypes, nullptr, 1);
      if (idx >= 0) {
        LFunctionObj *g = m_vtable.GetFunctionAt(static_cast<size_t>(idx));
        if (g != nullptr && g->m_spPrototype != nullptr) {
          const LPrototype &gp = *g->m_spPrototype;
          // Finding the name and arguments is not enough: if the interface's function is const and
          // the class's is not, the warning is given and the interface's function is added beside
          // it.
          if (SameType(gp.m_typeReturn, fp.m_typeReturn) && gp.IsConst() == fp.IsConst() &&
              gp.m_argList.IsEqualArgTypes(fp.m_argList)) {
            if (g != f) implement(f, g);
            continue;
          }
        }
        ReportWarningFn warn = g_pfnReportWarning.load(std::memory_order_acquire);
        if (warn != nullptr) warn(3, 21, name.c_str(), fp.GetTypeString().c_str());
      }
      // Puts the interface's function in the class's own table, so that it can be found by name on
      // the class itself.
      m_vtable.AddFunction(name.c_str(), f);
    }
  }
}

void LClass::CompleteClass() {
  m_arrangeStatic.GetBuffer();
  m_arrange.GetBuffer();
  if (auto *generic = dynamic_cast<LGenericObj *>(m_pPrototype.Get())) generic->ExpandBuffer();
  // Level 4 also finds an inherited private finaliser, which derivation hid.
  const int64_t slot = m_vtable.FindVirtualFunction(U"finalize", {}, nullptr, 4);
  // The raw pointer relies on m_vtable holding the function. The lookup happens only here, so an
  // override made later is not seen until the class is completed again; a class without its own
  // finaliser gets the inherited one.
  if (slot >= 0) m_pFinalize = m_vtable.GetFunctionAt(static_cast<size_t>(slot));
  m_bComplete = true;
}

LObject *LClass::SetPrototypeObject(LObject *prototype) {
  m_pPrototype = LObjPtr(prototype);
  return prototype;
}

const LUnaryOperatorDesc *LClass::FindUnaryOperator(int32_t op, uint32_t access) const {
  for (const LUnaryOperatorDesc &record : m_vecUnaryOperators) {
    if (record.m_op == op && Reachable(record.m_pFunction, access)) return &record;
  }
  return nullptr;
}

// The first pass takes only own records, so an own record that the right operand can be cast to
// wins over an inherited one with exactly its type. The second pass admits the rest, and within a
// pass list order decides.
const LBinaryOperatorDesc *LClass::FindBinaryOperator(int32_t op, const LType &right,
                                                      uint32_t access) const {
  for (const LBinaryOperatorDesc &record : m_vecBinaryOperators) {
    if (record.m_pOwner == this && Matches(record, op, right, access)) return &record;
  }
  for (const LBinaryOperatorDesc &record : m_vecBinaryOperators) {
    if (Matches(record, op, right, access)) return &record;
  }
  return nullptr;
}

// Stops at count or at a record with m_op -1, whichever comes first, so terminated arrays work
// too. A null owner accepts records of any class.
const LBinaryOperatorDesc *LClass::FindBinaryOperatorIn(int32_t op, const LClass *owner,
                                                        const LType &right,
                                                        const LBinaryOperatorDesc *records,
                                                        size_t count, uint32_t access) {
  for (size_t i = 0; i < count && records[i].m_op != -1; ++i) {
    if (owner != nullptr && records[i].m_pOwner != owner) continue;
    if (Matches(records[i], op, right, access)) return &records[i];
  }
  return nullptr;
}

void LClass::AddUnaryOperator(int32_t op, const LType &result, LUnaryOperatorFunction func,
                              uint64_t data, bool constant, bool keeps, const char32_t *comment) {
  LUnaryOperatorDesc record;
  record.m_op = op;
  record.m_pComment = comment;
  record.m_bConstant = constant ? 1 : 0;
  record.m_bKeeps = keeps ? 1 : 0;
  record.m_typeResult = result;
  record.m_pOwner = this;
  record.m_pfnFunc = func;
  record.m_nData = data;
  for (auto it = m_vecUnaryOperators.begin(); it != m_vecUnaryOperators.end(); ++it) {
    if (it->m_op == op) {
      m_vecUnaryOperators.erase(it);
      // The erase invalidates the iterator, so the loop must end here.
      break;
    }
  }
  m_vecUnaryOperators.push_back(std::move(record));
}

// A record with the same operator and the key's right type is erased and the new one appended;
// otherwise the new one goes ahead of the first inherited record of that operator. With inherited
// + records for int and string, adding double gives double, int, string, while adding int gives
// string, int.
void LClass::AddBinaryOperator(int32_t op, const LType &result, const LType &right,
                               LBinaryOperatorFunction func, uint64_t data, bool constant,
                               bool keeps, const char32_t *comment, const LType *key) {
  LBinaryOperatorDesc record;
  record.m_op = op;
  record.m_pComment = comment;
  record.m_bConstant = constant ? 1 : 0;
  record.m_bKeeps = keeps ? 1 : 0;
  record.m_typeResult = result;
  record.m_pOwner = this;
  record.m_pfnFunc = func;
  record.m_typeRight = right;
  record.m_nData = data;
  const LType &replaced = key != nullptr ? *key : right;
  for (auto it = m_vecBinaryOperators.begin(); it != m_vecBinaryOperators.end(); ++it) {
    if (it->m_op != op) continue;
    if (SameType(it->m_typeRight, replaced)) {
      m_vecBinaryOperators.erase(it);
      m_vecBinaryOperators.push_back(std::move(record));
      return;
    }
    if (it->m_pOwner != record.m_pOwner) {
      m_vecBinaryOperators.insert(it, std::move(record));
      return;
    }
  }
  m_vecBinaryOperators.push_back(std::move(record));
}

// Setting m_pNamespace marks the function as this class's own, so DisposeMembers will clear its
// code. The result describes the slot in the class's own table; results from the other vectors are
// dropped.
std::pair<int64_t, LObjPtr> LClass::OverrideVirtualFunction(LClass *cls, const char32_t *name,
                                                           LFunctionObj *function,
                                                           const LPrototype *match) {
  function->m_pNamespace = cls;
  auto result = cls->m_vtable.OverrideFunction(name, function, match, false);
  for (auto &entry : cls->m_mapVirtualVectors) {
    if (entry.first != cls) entry.second.OverrideFunction(name, function, match, true);
  }
  return result;
}

bool LClass::InstanceOf(LObject *left, LObject *right) {
  if (left == nullptr || right == nullptr || left->GetClass() == nullptr) return false;
  auto *scope = dynamic_cast<LNamespace *>(right);
  LClass *target = scope != nullptr ? scope->AsClass() : nullptr;
  // Only code 1 counts, not the conversion codes of particular families. A right operand that is a
  // plain namespace gives a null target and so false.
  return left->GetClass()->IsInstanceOf(target) == 1;
}

uint64_t LClass::SizeOf(LObject *object) {
  return object == nullptr ? 0 : object->GetElementCount();
}

// Starts from the hooks already set, so fields not assigned here keep their values.
void InstallClassModelHooks() {
  TypeClassHooks hooks = GetTypeClassHooks();
  hooks.pfnFamilyOf = [](const LClass *cls) { return cls->GetFamily(); };
  hooks.pfnIsSubclassOf = [](const LClass *cls, const LClass *base) {
    return cls->IsInstanceOf(base);
  };
  hooks.pfnFullNameOf = [](const LClass *cls) { return const_cast<LClass *>(cls)->GetFullName(); };
  hooks.pfnElementClassOf = [](const LClass *cls) { return cls->GetElementClass(); };
  hooks.pfnElementTypeOf = [](const LClass *cls) { return cls->GetElementType(); };
  hooks.pfnFirstDimensionOf = [](const LClass *cls) { return cls->GetFirstDimension(); };
  // Hands out the live layout, so members added to the class later show through the pointer.
  hooks.pfnLayoutOf = [](const LClass *cls) { return &const_cast<LClass *>(cls)->m_arrange; };
  hooks.pfnDataSizeOf = [](const LClass *cls) { return cls->GetDataSize(); };
  hooks.pfnDataAlignmentOf = [](const LClass *cls) { return cls->GetDataAlignment(); };
  hooks.pfnBaseClassOf = [](const LClass *cls) { return cls->m_pSuperClass; };
  hooks.pfnInterfacesOf = [](const LClass *cls) { return cls->m_vecImplements; };
  SetTypeClassHooks(hooks);
  // From here on, releasing an object reaches its class's CallFinalizer, which is virtual, so a
  // class may override it.
  g_pfnOnReleaseObject.store([](LClass *cls, LObject *object) { cls->CallFinalizer(object); },
                             std::memory_order_release);
}

}  // namespace Sorvath
