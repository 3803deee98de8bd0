#include "sorvath/objects/l_array_obj.h"

#include <algorithm>
#include <new>

#include "sorvath/objects/container_visit.h"
#include "sorvath/objects/sorvath_heap.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_string.h"
#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {

bool PassesFor(LClass *cls, LClass *target) {
  const auto &hooks = GetTypeClassHooks();
  return hooks.pfnIsSubclassOf != nullptr && hooks.pfnIsSubclassOf(cls, target) == 1;
}

void Release(LObject *object) { LObject::ReleaseRef(&object); }

// Runs a step that may raise with the object held: a raise unwinds to its handler at once,
// which may let go of the object's last other holder (a local of the frame it leaves) while
// the step still has its own work to finish.
template <typename Step>
bool HeldThrough(LObject *object, Step &&step) {
  const bool held = object->TryAddRef();
  const bool done = step();
  if (held) LObject::ReleaseRef(&object);
  return done;
}

}  // namespace

LArrayObj::LArrayObj(LClass *cls) : LObject(cls) {}

LArrayObj::~LArrayObj() {
  if (IsListed()) ChargedHeap()->Unlist(this);
  ReleaseAll(m_vecElements);
}

void LArrayObj::ReleaseAll(std::vector<LObject *> &objects) {
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) Release(*it);
  objects.clear();
}

void LArrayObj::ReleaseAll(LElementList &objects) {
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) Release(*it);
  objects.clear();
}

LClass *LArrayObj::ElementClassIn(int family) const {
  const auto &hooks = GetTypeClassHooks();
  if (m_pClass == nullptr || hooks.pfnFamilyOf == nullptr || hooks.pfnElementClassOf == nullptr) {
    return nullptr;
  }
  if (hooks.pfnFamilyOf(m_pClass) != family) return nullptr;
  return hooks.pfnElementClassOf(m_pClass);
}

LType LArrayObj::ElementTypeIn(int family) const {
  if (m_pClass == nullptr) return LType(LType::typeObject);
  if (LClass *element = ElementClassIn(family)) return LType(LType::typeObject, 0, element);
  const auto &hooks = GetTypeClassHooks();
  LClass *object = hooks.pfnMachineClassOf != nullptr
                       ? hooks.pfnMachineClassOf(m_pClass, LType::typeObject)
                       : nullptr;
  return LType(LType::typeObject, 0, object);
}

std::vector<LObject *> LArrayObj::Snapshot() {
  LSpinLocker lock(m_lockElements);
  std::vector<LObject *> copy(m_vecElements.begin(), m_vecElements.end());
  for (LObject *element : copy) {
    if (element != nullptr) element->AddRef();
  }
  return copy;
}

uint64_t LArrayObj::GetElementCountLocked() {
  LSpinLocker lock(m_lockElements);
  return m_vecElements.size();
}

LObject *LArrayObj::GetElementLockedAt(uint64_t index) {
  LSpinLocker lock(m_lockElements);
  if (index >= m_vecElements.size()) return nullptr;
  LObject *element = m_vecElements[index];
  if (element == nullptr) return nullptr;
  element->AddRef();
  return element;
}

LObject *LArrayObj::PeekElementAt(uint64_t index) {
  if (LObjectSharing::BeginPlain()) {
    // As GetElementAt's plain step.
    LObject *element = index < m_vecElements.size() ? m_vecElements[index] : nullptr;
    LObjectSharing::EndPlain();
    return element;
  }
  LSpinLocker lock(m_lockElements);
  return index < m_vecElements.size() ? m_vecElements[index] : nullptr;
}

LType LArrayObj::GetElementTypeAt(uint64_t) { return ElementTypeIn(LType::typeArray); }

LObject *LArrayObj::SetElementAt(uint64_t index, LObject *object) {
  // The element class is asked only of an object with a class: a null store (a slot cleared)
  // skips the class's two look-ups.
  LClass *element = object != nullptr && object->GetClass() != nullptr ? ElementClassIn(LType::typeArray) : nullptr;
  const bool mismatch = element != nullptr && !PassesFor(object->GetClass(), element);
  bool stored = false;
  bool uncharged = false;
  uint64_t length = 0;  // before the store
  uint64_t writes = 0;
  LObject *old = nullptr;
  {
    LSpinLocker lock(m_lockElements);
    length = m_vecElements.size();
    if (index < length ||
        ((m_nMaxLength == kNoMaxLength || index < m_nMaxLength) && index < MaxSorvathElements())) {
      if (index >= length) m_vecElements.resize(index + 1, nullptr);
      old = m_vecElements[index];  // the array's reference passes to the caller
      m_vecElements[index] = object;
      CountElementWrite();
      writes = ElementWrites();
      stored = true;
      // A store in place grows nothing: the charge is only looked at when there are new slots.
      uncharged = GrewLocked();
    }
  }
  if (!stored) {
    ThrowExceptionInCurrent(kIndexOutOfBoundsMessage, kIndexOutOfBoundsException);
    Release(object);
    return nullptr;
  }
  if (mismatch) {
    ThrowExceptionInCurrent(kClassCastMessage, kClassCastException);
  } else if (uncharged) {
    // A growth past the end the total refuses goes, the stored object with it (old is null
    // then: the slot was new).
    if (index >= length) ChargeGrowth(length, index + 1 - length, writes);
    else ChargeSlots();
  }
  return old;
}

bool LArrayObj::ToString(LString &text) { return ToExpression(text, 0); }

bool LArrayObj::ToExpression(LString &text, uint64_t flags) {
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return false;
  const bool compact = (flags & 1) != 0;
  std::vector<LObject *> elements = Snapshot();
  LString out(compact ? U"[" : U"[ ");
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i != 0) out.Append(LString(compact ? U"," : U", "));
    LString part;
    if (elements[i] != nullptr && elements[i]->ToExpression(part, flags)) {
      out.Append(part);
    } else {
      out.Append(LString(U"null"));
    }
  }
  out.Append(LString(compact ? U"]" : U" ]"));
  ReleaseAll(elements);
  text = std::move(out);
  return true;
}

LObject *LArrayObj::CastClassTo(LClass *target) {
  if (LObject *same = LObject::CastClassTo(target)) return same;
  const auto &hooks = GetTypeClassHooks();
  if (target == nullptr || hooks.pfnFamilyOf == nullptr ||
      hooks.pfnFamilyOf(target) != LType::typeArray) {
    return nullptr;
  }
  LClass *element = hooks.pfnElementClassOf != nullptr ? hooks.pfnElementClassOf(target) : nullptr;
  if (element == nullptr) {
    AddRef();
    return this;
  }
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return nullptr;
  std::vector<LObject *> elements = Snapshot();
  auto *result = new LArrayObj(target);
  result->m_vecElements.assign(elements.size(), nullptr);
  for (size_t i = 0; i < elements.size(); ++i) {
    if (elements[i] == nullptr) continue;
    LObject *converted = elements[i]->CastClassTo(element);
    if (converted == nullptr) {
      delete result;
      result = nullptr;
      break;
    }
    result->m_vecElements[i] = converted;
  }
  ReleaseAll(elements);
  if (result != nullptr) result->ChargeSlots();
  return result;
}

LObject *LArrayObj::Clone() {
  // The copy of an empty array (a literal `[]`) outside any walk descends into nothing and is
  // charged nothing: no mark, no lock of the copy.
  if (LContainerVisit::NoneUnderWay()) {
    bool empty = false;
    {
      LSpinLocker lock(m_lockElements);
      empty = m_vecElements.empty();
    }
    if (empty) {
      auto *copy = new LArrayObj(m_pClass);
      copy->m_nMaxLength = m_nMaxLength;
      return copy;
    }
  }
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return nullptr;
  HeapRefusalScope making;
  auto *copy = new LArrayObj(m_pClass);
  copy->m_nMaxLength = m_nMaxLength;
  copy->CloneElementsFrom(*this);
  return copy;
}

LObject *LArrayObj::Duplicate() {
  auto *copy = new LArrayObj(m_pClass);
  copy->m_nMaxLength = m_nMaxLength;
  const std::vector<LObject *> elements = Snapshot();
  copy->m_vecElements.assign(elements.begin(), elements.end());
  copy->ChargeSlots();
  return copy;
}

void LArrayObj::Dispose() { RemoveAll(); }

void LArrayObj::CloneElementsFrom(LArrayObj &source) {
  // An empty array taking an empty one's elements (the copy of a literal `[]`): nothing to do.
  // The two locks are taken one after the other, never together.
  bool empty = false;
  {
    LSpinLocker lock(m_lockElements);
    empty = m_vecElements.empty() && m_vecElements.capacity() == 0;
  }
  if (empty) {
    LSpinLocker lock(source.m_lockElements);
    if (source.m_vecElements.empty()) return;
  }
  // Each element of the snapshot gives way to its clone in place.
  std::vector<LObject *> clones = source.Snapshot();
  for (LObject *&element : clones) {
    if (element == nullptr) continue;
    LObject *original = element;
    element = original->Clone();
    Release(original);
  }
  std::vector<LObject *> dropped;
  {
    LSpinLocker lock(m_lockElements);
    CountElementWrite();
    // A fresh copy (an instance made from its prototype) takes the clones as they are.
    if (m_vecElements.empty()) {
      m_vecElements.reserve(clones.capacity());
      m_vecElements.assign(clones.begin(), clones.end());
      clones.clear();
    } else {
      while (m_vecElements.size() > clones.size()) {
        dropped.push_back(m_vecElements.back());
        m_vecElements.pop_back();
      }
      m_vecElements.resize(clones.size(), nullptr);
      for (size_t i = 0; i < clones.size(); ++i) {
        if (clones[i] == nullptr) continue;
        dropped.push_back(m_vecElements[i]);
        m_vecElements[i] = clones[i];
      }
    }
  }
  ReleaseAll(dropped);
  ChargeSlots();
}

void LArrayObj::RemoveAt(uint64_t index) {
  LObject *removed = nullptr;
  {
    LSpinLocker lock(m_lockElements);
    if (index >= m_vecElements.size()) return;
    removed = m_vecElements[index];
    m_vecElements.erase(m_vecElements.begin() + static_cast<std::ptrdiff_t>(index));
    CountElementWrite();
  }
  Release(removed);
}

void LArrayObj::RemoveAll() {
  std::vector<LObject *> removed;
  {
    LSpinLocker lock(m_lockElements);
    removed.assign(m_vecElements.begin(), m_vecElements.end());
    m_vecElements.clear();  // keeps the storage
    CountElementWrite();
  }
  ReleaseAll(removed);
}

bool LArrayObj::AssignFrom(LObject *source) {
  const auto &hooks = GetTypeClassHooks();
  if (m_pClass == nullptr || hooks.pfnFamilyOf == nullptr ||
      hooks.pfnFamilyOf(m_pClass) != LType::typeArray || source == nullptr) {
    return false;
  }
  LObject *converted = source->CastClassTo(m_pClass);
  if (converted == nullptr) return false;
  auto *array = dynamic_cast<LArrayObj *>(converted);
  if (array != nullptr) CloneElementsFrom(*array);
  Release(converted);
  return array != nullptr;
}

bool LArrayObj::ConvertToElement(LObject *value, LObject **converted) {
  *converted = nullptr;
  if (value == nullptr) return true;
  LClass *element = ElementClassIn(LType::typeArray);
  if (element == nullptr) {
    value->AddRef();
    *converted = value;
    return true;
  }
  // A conversion that copies (a buffer's text made a String) may be refused by the heap total:
  // the refusal was raised, so the copy is not kept and nothing more is raised.
  HeapRefusalScope making;
  const bool refusedBefore = HeapRefusalScope::Refused();
  *converted = value->CastClassTo(element);
  if (!refusedBefore && HeapRefusalScope::Refused()) {
    Release(*converted);
    *converted = nullptr;
    return false;
  }
  if (*converted != nullptr) return true;
  ThrowExceptionInCurrent(kClassCastMessage, kClassCastException);
  return false;
}

bool LArrayObj::ChargeSlots() {
  uint64_t slots = 0;
  {
    LSpinLocker lock(m_lockElements);
    slots = m_vecElements.capacity();
  }
  return ChargeSlotsFor(slots);
}

bool LArrayObj::ChargeSlotsFor(uint64_t slots) {
  uint32_t charged = m_nChargedSlots.load(std::memory_order_relaxed);
  if (slots <= charged) return true;
  // Past what the count holds is past any total (32 GiB of slots).
  if (slots > UINT32_MAX) return !RaiseHeapRefusal();
  for (;;) {
    // The object itself with its first slots, then each growth.
    const uint64_t bytes = (slots - charged) * sizeof(LObject *) + (charged == 0 ? sizeof(*this) : 0);
    if (!ChargeHeap(bytes)) return false;
    if (m_nChargedSlots.compare_exchange_strong(charged, static_cast<uint32_t>(slots), std::memory_order_relaxed))
      break;
    // Another thread charged a growth meanwhile: what is left is charged against its count.
    GiveBackHeap(bytes);
    if (slots <= charged) return true;
  }
  EnlistForCollection();
  return true;
}

bool LArrayObj::UndoInsertLocked(uint64_t at, uint64_t count, uint64_t writes, std::vector<LObject *> &undone) {
  // Changed since by another thread: what it did stands, and the growth is charged later.
  if (ElementWrites() != writes || at > m_vecElements.size() || count > m_vecElements.size() - at) return false;
  const auto first = m_vecElements.begin() + static_cast<std::ptrdiff_t>(at);
  const auto last = first + static_cast<std::ptrdiff_t>(count);
  undone.insert(undone.end(), first, last);
  m_vecElements.erase(first, last);
  CountElementWrite();
  // The storage the refused growth made goes too, so that what the total counts is what is held.
  if (GrewLocked() && m_vecElements.size() <= ChargedSlots()) {
    try {
      LElementList fitted;
      fitted.reserve(ChargedSlots());
      fitted.assign(m_vecElements.begin(), m_vecElements.end());
      m_vecElements.swap(fitted);
    } catch (const std::bad_alloc &) {
      // The larger storage stays, to be charged by the next growth.
    }
  }
  return true;
}

bool LArrayObj::ChargeGrowth(uint64_t at, uint64_t count, uint64_t writes) {
  return HeldThrough(this, [&] {
    if (ChargeSlots()) return true;
    std::vector<LObject *> undone;
    {
      LSpinLocker lock(m_lockElements);
      UndoInsertLocked(at, count, writes, undone);
    }
    ReleaseAll(undone);
    return false;
  });
}

bool LArrayObj::ChargeFresh(uint64_t bytes) {
  const uint64_t slots = m_vecElements.capacity();
  if (slots == 0) return ChargeHeapFresh(bytes);
  if (slots > UINT32_MAX || ChargedSlots() != 0) return ChargeHeapFresh(bytes) && ChargeSlots();
  if (!ChargeHeapFresh(bytes + slots * sizeof(LObject *) + sizeof(*this))) return false;
  m_nChargedSlots.store(static_cast<uint32_t>(slots), std::memory_order_relaxed);
  EnlistForCollection();
  return true;
}

void LArrayObj::EnlistForCollection() {
  SorvathHeap *heap = ChargedHeap();
  if (heap != nullptr && !IsListed()) heap->Enlist(this);
}

bool LArrayObj::InsertElements(uint64_t index, const std::vector<LObject *> &objects) {
  bool inserted = false;
  bool grew = false;
  uint64_t at = 0;
  uint64_t writes = 0;
  {
    LSpinLocker lock(m_lockElements);
    const uint64_t count = m_vecElements.size();
    if (objects.size() <= MaxSorvathElements() &&
        count <= MaxSorvathElements() - objects.size()) {
      at = std::min<uint64_t>(index, count);
      m_vecElements.insert(m_vecElements.begin() + static_cast<std::ptrdiff_t>(at), objects.begin(), objects.end());
      CountElementWrite();
      writes = ElementWrites();
      grew = GrewLocked();
      inserted = true;
    }
  }
  if (inserted) return !grew || ChargeGrowth(at, objects.size(), writes);
  ThrowExceptionInCurrent(kIndexOutOfBoundsMessage, kIndexOutOfBoundsException);
  std::vector<LObject *> refused(objects);
  ReleaseAll(refused);
  return false;
}

bool LArrayObj::Add(LObject *object, uint64_t *index) {
  // An element class's conversion may copy, and raise: the array is held through it all.
  if (object != nullptr && ElementClassIn(LType::typeArray) != nullptr) {
    return HeldThrough(this, [&] {
      LObject *converted = nullptr;
      return ConvertToElement(object, &converted) && AddConverted(converted, index);
    });
  }
  if (object != nullptr) object->AddRef();
  return AddConverted(object, index);
}

bool LArrayObj::AddConverted(LObject *converted, uint64_t *index) {
  // The count before the append is the new element's index; read with the append itself.
  uint64_t at = 0;
  uint64_t writes = 0;
  bool added = false;
  bool grew = false;
  {
    LSpinLocker lock(m_lockElements);
    at = m_vecElements.size();
    if (at < MaxSorvathElements()) {
      m_vecElements.push_back(converted);
      CountElementWrite();
      writes = ElementWrites();
      grew = GrewLocked();
      added = true;
    }
  }
  if (!added) {
    ThrowExceptionInCurrent(kIndexOutOfBoundsMessage, kIndexOutOfBoundsException);
    Release(converted);
    return false;
  }
  if (grew && !ChargeGrowth(at, 1, writes)) return false;
  if (index != nullptr) *index = at;
  return true;
}

bool LArrayObj::Insert(uint64_t index, LObject *object) {
  return HeldThrough(this, [&] {
    LObject *converted = nullptr;
    return ConvertToElement(object, &converted) && InsertElements(index, {converted});
  });
}

void LArrayObj::Merge(uint64_t index, LArrayObj *src, uint64_t first, int64_t count) {
  if (src == nullptr) return;
  // The run is copied out of the source first, so merging an array into itself inserts what it
  // held before, and no two locks are ever held together.
  std::vector<LObject *> run;
  {
    LSpinLocker lock(src->m_lockElements);
    const uint64_t size = src->m_vecElements.size();
    const uint64_t from = std::min(first, size);
    const uint64_t available = size - from;
    const uint64_t n = (count < 0 || static_cast<uint64_t>(count) > available)
                           ? available
                           : static_cast<uint64_t>(count);
    run.assign(src->m_vecElements.begin() + static_cast<std::ptrdiff_t>(from),
               src->m_vecElements.begin() + static_cast<std::ptrdiff_t>(from + n));
    for (LObject *element : run) {
      if (element != nullptr) element->AddRef();
    }
  }
  InsertElements(index, run);
}

LObject *LArrayObj::Pop() {
  LSpinLocker lock(m_lockElements);
  if (m_vecElements.empty()) return nullptr;
  LObject *last = m_vecElements.back();
  m_vecElements.pop_back();
  CountElementWrite();
  return last;
}

LObject *LArrayObj::Remove(uint64_t index) {
  LObject *element = nullptr;
  {
    LSpinLocker lock(m_lockElements);
    if (index >= m_vecElements.size()) return nullptr;
    element = m_vecElements[index];
    if (element != nullptr) element->AddRef();
  }
  RemoveAt(index);
  return element;
}

int64_t LArrayObj::FindPtr(const LObject *object) {
  LSpinLocker lock(m_lockElements);
  for (size_t i = 0; i < m_vecElements.size(); ++i) {
    if (m_vecElements[i] == object) return static_cast<int32_t>(i);
  }
  return -1;
}

bool LArrayObj::CloneEach(std::vector<LObject *> &elements) {
  for (LObject *&element : elements) {
    if (element == nullptr) continue;
    LObject *original = element;
    element = original->Clone();
    Release(original);
  }
  return !HeapRefusalScope::Refused();
}

bool LArrayObj::ChargeToHold(const std::vector<LObject *> &elements) {
  uint64_t capacity = 0;
  {
    LSpinLocker lock(m_lockElements);
    capacity = m_vecElements.capacity();
  }
  // Storage that holds them already is kept; else theirs takes its place.
  return capacity >= elements.size() || ChargeSlotsFor(elements.capacity());
}

void LArrayObj::ReplaceElements(std::vector<LObject *> &elements) {
  LElementList dropped;
  {
    LSpinLocker lock(m_lockElements);
    CountElementWrite();
    if (m_vecElements.capacity() >= elements.size()) {
      dropped.assign(m_vecElements.begin(), m_vecElements.end());
      m_vecElements.assign(elements.begin(), elements.end());
      elements.clear();
    } else {
      // Storage of the elements' size, as ChargeToHold charged it.
      dropped.swap(m_vecElements);
      m_vecElements.reserve(elements.capacity());
      m_vecElements.assign(elements.begin(), elements.end());
      elements.clear();
    }
  }
  ReleaseAll(dropped);
}

LObject *LArrayObj::operator_assign(LObject *left, LObject *right) {
  auto *to = dynamic_cast<LArrayObj *>(left);
  auto *from = dynamic_cast<LArrayObj *>(right);
  if (to == nullptr || from == nullptr) {
    ThrowExceptionInCurrent(kNullPointerMessage, kNullPointerException);
    return nullptr;
  }
  // The copy the heap total refuses raises once, unwinding to its handler at once, which may
  // let go of the left's last holder: the left is held while it is filled (the hold is the
  // result's reference), and a refused copy gives no result.
  to->AddRef();
  // One array on both sides keeps what it holds.
  if (to != from) {
    // The left's old elements give way to the right's clones once all of them are made and
    // charged: a refused copy leaves the left as it was, and its account with it.
    HeapRefusalScope making;
    std::vector<LObject *> clones = from->Snapshot();
    if (!CloneEach(clones) || !to->ChargeToHold(clones)) {
      ReleaseAll(clones);
      LObject *held = to;
      ReleaseRef(&held);
      return nullptr;
    }
    to->ReplaceElements(clones);
  }
  return to;
}

LObject *LArrayObj::operator_append(LObject *left, LObject *right) {
  auto *to = dynamic_cast<LArrayObj *>(left);
  if (to == nullptr) {
    ThrowExceptionInCurrent(kNullPointerMessage, kNullPointerException);
    return nullptr;
  }
  if (!to->Add(right, nullptr)) return nullptr;
  to->AddRef();
  return to;
}

LObject *LArrayObj::operator_add(LObject *left, LObject *right) {
  auto *from = dynamic_cast<LArrayObj *>(left);
  if (from == nullptr) {
    ThrowExceptionInCurrent(kNullPointerMessage, kNullPointerException);
    return nullptr;
  }
  LObject *converted = nullptr;
  if (!from->ConvertToElement(right, &converted)) return nullptr;
  auto *sum = new LArrayObj(from->m_pClass);
  sum->m_nMaxLength = from->m_nMaxLength;
  const std::vector<LObject *> elements = from->Snapshot();
  sum->m_vecElements.assign(elements.begin(), elements.end());
  if (!sum->InsertElements(UINT64_MAX, {converted})) {
    delete sum;
    return nullptr;
  }
  return sum;
}

}  // namespace Sorvath
