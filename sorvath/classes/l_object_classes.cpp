/*
 * Gives particular kinds of class their own instances, type tests and layouts on top of LClass.
 * Native-object, exception and function classes only install a prototype in their constructors,
 * which the inherited CreateInstance clones. Structures instead build a pointer object over fresh
 * storage, and record in m_mapBaseOffsets where each parent's members begin. The two copy
 * functions carry out structure assignment on operands passed as 64-bit words.
 */
#include "sorvath/classes/l_object_classes.h"

#include <cstring>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

bool SameType(const LType &a, const LType &b) {
  return a.m_type == b.m_type && a.m_accMod == b.m_accMod && a.m_pClass == b.m_pClass;
}

// Rounds 13 with unit 8 to (13 + 7) / 8 * 8 = 16. Units 0 and 1 return the value as it is, which
// also avoids dividing by zero.
uint64_t RoundUp(uint64_t value, uint64_t unit) {
  return unit <= 1 ? value : (value + unit - 1) / unit * unit;
}

LType Hidden(LType type) {
  if ((type.m_accMod & LType::modAccessMask) == LType::modPrivate) {
    type.m_accMod = (type.m_accMod & ~LType::modAccessMask) | 4;
  }
  return type;
}

// The address of n bytes at a pointer object's position, when its window holds them.
uint8_t *WindowAt(uint64_t word, uint64_t n) {
  // The word must be null or the address of a live object; null and objects of other kinds both
  // give null.
  auto *p = dynamic_cast<LPointerObj *>(reinterpret_cast<LObject *>(word));
  return p != nullptr ? p->AddressPastPosition(0, n) : nullptr;
}

}  // namespace

LNativeObjClass::LNativeObjClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls,
                                 const char32_t *name)
    : LClass(vm, parent, cls, name) {
  // Because it is set this early, AddSuperClass will not replace it with a copy of the base's
  // prototype.
  m_pPrototype = LObjPtr::Adopt(new LNativeObj(this));
}

LExceptionClass::LExceptionClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls,
                                 const char32_t *name)
    : LClass(vm, parent, cls, name) {
  m_pPrototype = LObjPtr::Adopt(new LExceptionObj(this, U""));
}

LFunctionClass::LFunctionClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls,
                               const char32_t *name, std::shared_ptr<LPrototype> prototype)
    : LClass(vm, parent, cls, name), m_spPrototype(std::move(prototype)) {
  // Uses the member because the parameter has already been moved from and is empty.
  m_pPrototype = LObjPtr::Adopt(new LFunctionObj(this, m_spPrototype));
}

// Tries identity and parents first, then compares signatures, so two separate classes for the same
// function type count as instances of each other.
int LFunctionClass::IsInstanceOf(const LClass *cls) const {
  if (cls == this) return 1;
  if (m_pSuperClass != nullptr) {
    if (int code = m_pSuperClass->IsInstanceOf(cls)) return code;
  }
  for (const LClass *face : m_vecImplements) {
    if (int code = face->IsInstanceOf(cls)) return code;
  }
  const auto *other = dynamic_cast<const LFunctionClass *>(cls);
  if (other == nullptr) return 0;
  if (other->m_spPrototype == nullptr) return 1;
  // A plain function does not pass for a typed one, although the reverse holds.
  if (m_spPrototype == nullptr) return 0;
  const LPrototype &a = *m_spPrototype;
  const LPrototype &b = *other->m_spPrototype;
  return SameType(a.m_typeReturn, b.m_typeReturn) && a.IsConst() == b.IsConst() &&
                 a.m_argList.IsEqualArgTypes(b.m_argList)
             ? 1
             : 0;
}

void LFunctionClass::DisposeMembers() {
  LClass::DisposeMembers();
  m_spPrototype.reset();
}

// Each instance gets its own storage, so writing to one changes neither the initial values nor
// other instances. Without the pointer class hook the instance has a null class.
LObject *LStructureClass::CreateInstance() {
  const auto &makers = GetClassMakerHooks();
  LClass *pointerClass = makers.pfnPointerClassAs != nullptr
                             ? makers.pfnPointerClassAs(LType(LType::typeObject, 0, this))
                             : nullptr;
  auto *instance = new LPointerObj(pointerClass);
  const uint64_t n = m_arrange.GetAlignedSize();
  auto storage = LArrayBufStorage::Make(n);
  std::shared_ptr<LArrayBufStorage> initial = m_arrange.GetBuffer();
  if (n != 0) std::memcpy(storage->data(), initial->data(), n);
  instance->SetPointer(storage, 0, n);
  return instance;
}

bool LStructureClass::AddSuperClass(LClass *base) {
  // Read before the base's members are added, since the size afterwards no longer tells where they
  // start.
  const uint64_t offset = m_arrange.GetAlignedSize();
  if (!LClass::AddSuperClass(base)) return false;
  m_mapBaseOffsets.emplace(base, offset);
  return true;
}

// Differs from the LClass version in accepting a layout with data and embedding it; only a
// prototype with elements is reported, and the merge goes on even then.
bool LStructureClass::AddImplementClass(LClass *face) {
  if (face->GetVirtualVectorAs(this) != nullptr) {
    ReportCompileError(16, GetFullName().c_str(), face->GetFullName().c_str());
    return false;
  }
  if (!face->m_bComplete) {
    ReportCompileError(15, GetFullName().c_str(), face->GetFullName().c_str());
    return false;
  }
  m_vecImplements.push_back(face);
  if (face->m_pPrototype && face->m_pPrototype->GetElementCount() != 0) {
    ReportCompileError(17, GetFullName().c_str(), face->GetFullName().c_str());
  }
  // Aligns the start of the embedded members: size 12 and a parent alignment of 8 give 16. The
  // offset has to be taken after this and before AddArrangement makes the layout grow.
  m_arrange.m_nSize = RoundUp(m_arrange.m_nSize, face->m_arrange.m_nMaxAlign);
  const uint64_t offset = m_arrange.GetAlignedSize();
  m_mapBaseOffsets.emplace(face, offset);
  m_arrange.AddArrangement(face->m_arrange);
  for (auto &entry : m_arrange.m_mapMembers) entry.second.type = Hidden(entry.second.type);
  m_nAlignedSize = m_arrange.GetAlignedSize();
  MergeImplementVectors(face);
  return true;
}

// Returns n whether or not anything was copied, so the result does not tell success.
uint64_t LStructureClass::CopyPointerStructure(uint64_t left, uint64_t right, uint64_t n) {
  uint8_t *dst = WindowAt(left, n);
  const uint8_t *src = WindowAt(right, n);
  if (dst == nullptr || src == nullptr) return n;
  std::memmove(dst, src, n);
  return n;
}

uint64_t LStructureClass::CopyAddressStructure(uint64_t left, uint64_t right, uint64_t n) {
  // Null operands and empty copies end quietly, before the window check that would raise an
  // exception.
  if (left == 0 || right == 0 || n == 0) return n;
  // Raw addresses were checked only where they were fetched: both ranges must still lie in a
  // window of the running frames.
  const LContext *context = LContext::t_pCurrent;
  if (context == nullptr || !context->InPinnedWindow(static_cast<uintptr_t>(left), n) ||
      !context->InPinnedWindow(static_cast<uintptr_t>(right), n)) {
    ThrowExceptionInCurrent(kPointerOutOfBoundsMessage, kPointerOutOfBoundsException);
    return n;
  }
  // The two ranges may overlap, which memcpy would not allow.
  std::memmove(reinterpret_cast<void *>(left), reinterpret_cast<const void *>(right), n);
  return n;
}

}  // namespace Sorvath
