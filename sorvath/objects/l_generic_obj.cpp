#include "sorvath/objects/l_generic_obj.h"

#include <algorithm>
#include <cstring>

#include "sorvath/classes/l_arrangement.h"
#include "sorvath/objects/container_visit.h"
#include "sorvath/objects/sorvath_heap.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/text/l_string.h"
#include "sorvath/types/l_value.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace Sorvath {

namespace {

LArrangementBuffer *LayoutOf(const LClass *cls) {
  const auto &hooks = GetTypeClassHooks();
  return cls != nullptr && hooks.pfnLayoutOf != nullptr ? hooks.pfnLayoutOf(cls) : nullptr;
}

std::shared_ptr<LArrayBufStorage> CopyOf(const LArrayBufStorage &bytes) {
  return LArrayBufStorage::MakeCopy(bytes.data(), bytes.size());
}

void Release(LObject *object) { LObject::ReleaseRef(&object); }

// What one member name of an object takes: its node in the name table with a short name.
constexpr uint64_t kNameBytes = 96;

}  // namespace

LGenericObj::LGenericObj(LClass *cls) : LGenericObj(cls, true) {}

LGenericObj::LGenericObj(LClass *cls, bool classData) : LMapObj(cls) {
  if (!classData) return;
  const LArrangementBuffer *layout = LayoutOf(cls);
  if (layout == nullptr || layout->GetAlignedSize() == 0 || layout->m_spBuffer == nullptr) {
    ChargeHeapFresh(sizeof(*this));
    return;
  }
  m_pBuf = CopyOf(*layout->m_spBuffer);
  ChargeHeapFresh(sizeof(*this) + layout->m_spBuffer->size());
}

LGenericObj::LGenericObj(const LGenericObj &source) : LMapObj(source.m_pClass) {
  m_vecElements = source.m_vecElements;
  for (LObject *element : m_vecElements) {
    if (element != nullptr) element->AddRef();
  }
  m_nMaxLength = source.m_nMaxLength;
  m_mapNames = source.m_mapNames;
  if (source.m_pBuf != nullptr) m_pBuf = CopyOf(*source.m_pBuf);
  // A script object: itself, its data and its member slots.
  if (ChargeHeap(sizeof(*this) + (source.m_pBuf != nullptr ? source.m_pBuf->size() : 0))) ChargeSlots();
}

LGenericObj::~LGenericObj() {
  // Nothing else holds the object now: the pointer is taken without a locked exchange.
  LObject *pointer = m_pBufPointer.load(std::memory_order_acquire);
  Release(pointer);
  m_pBuf.reset();
}

LType LGenericObj::GetElementTypeAt(uint64_t index) {
  LSpinLocker lock(m_lockNames);
  return index < Types().size() ? Types()[index] : LType();
}

LType LGenericObj::GetElementTypeAs(const char32_t *name) {
  const int64_t index = FindElementAs(name);
  return index < 0 ? LType() : GetElementTypeAt(static_cast<uint64_t>(index));
}

void LGenericObj::SetElementTypeAt(uint64_t index, const LType &type) {
  LSpinLocker lock(m_lockNames);
  if (index < Types().size()) {
    m_mapNames.Edit().types[index] = type;
    return;
  }
  if (index >= GetElementCount()) return;
  std::vector<LType> &types = m_mapNames.Edit().types;
  types.resize(index + 1);
  types.back() = type;
}

void LGenericObj::SetElementTypeAs(const char32_t *name, const LType &type) {
  const int64_t index = FindElementAs(name);
  if (index >= 0) SetElementTypeAt(static_cast<uint64_t>(index), type);
}

LObject *LGenericObj::GetBufferPointer() {
  if (LPointerObj *cached = m_pBufPointer.load(std::memory_order_acquire)) {
    cached->AddRef();
    return cached;
  }
  LSpinLocker lock(m_lockNames);
  if (m_pBuf == nullptr) return nullptr;
  if (LPointerObj *cached = m_pBufPointer.load(std::memory_order_acquire)) {
    cached->AddRef();  // made by another thread meanwhile
    return cached;
  }
  const auto &hooks = GetTypeClassHooks();
  LClass *pointerClass = hooks.pfnMachineClassOf != nullptr && m_pClass != nullptr
                             ? hooks.pfnMachineClassOf(m_pClass, LType::typePointer)
                             : nullptr;
  auto *pointer = new LPointerObj(pointerClass);
  pointer->SetPointer(m_pBuf, 0, m_pBuf->size());
  m_pBufPointer.store(pointer, std::memory_order_release);
  pointer->AddRef();
  return pointer;
}

bool LGenericObj::ToString(LString &text) {
  ToExpression(text, 0);
  return true;
}

bool LGenericObj::ToExpression(LString &text, uint64_t flags) {
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return false;
  const bool compact = (flags & 1) != 0;
  NameTable names;
  std::vector<LObject *> elements;
  std::shared_ptr<LArrayBufStorage> buffer;
  {
    LSpinLocker lockNames(m_lockNames);
    names = m_mapNames;
    elements = Snapshot();
    buffer = m_pBuf;
  }
  LString out(compact ? U"{" : U"{ ");
  bool first = true;
  auto startMember = [&](std::u32string_view name) {
    if (!first) out.Append(LString(compact ? U"," : U", "));
    first = false;
    AppendName(out, name, compact);
    out.Append(LString(compact ? U":" : U": "));
  };
  for (const NameMap::value_type *entry : SortedNames(*names)) {
    const auto &[name, index] = *entry;
    startMember(name);
    LString part;
    // Members write their own spaced form, whatever this one's.
    if (index < elements.size() && elements[index] != nullptr &&
        elements[index]->ToExpression(part, 0)) {
      out.Append(part);
    } else {
      out.Append(LString(U"null"));
    }
  }
  ReleaseAll(elements);
  const LArrangementBuffer *layout = LayoutOf(m_pClass);
  const auto &hooks = GetTypeClassHooks();
  if (layout != nullptr) {
    for (const std::u32string &name : layout->GetOrderedNames()) {
      startMember(name);
      LArrangement::Desc desc;
      if (!layout->GetDescAs(name.c_str(), desc) || hooks.pfnPointerClassFor == nullptr) continue;
      LObjPtr member =
          LObjPtr::Adopt(new LPointerObj(hooks.pfnPointerClassFor(m_pClass, desc.type)));
      auto *pointer = static_cast<LPointerObj *>(member.Get());
      pointer->SetPointer(buffer, 0, UINT64_MAX);
      pointer->m_iPos = desc.offset;
      LString part;
      if (pointer->ToString(part)) out.Append(part);
    }
  }
  out.Append(LString(compact ? U"}" : U" }"));
  text = std::move(out);
  return true;
}

void LGenericObj::CloneMembersFrom(LGenericObj &source, uint64_t alsoCharged) {
  std::shared_ptr<LArrayBufStorage> bytes;
  NameTable names;
  {
    LSpinLocker lockNames(source.m_lockNames);
    bytes = source.m_pBuf;
    names = source.m_mapNames;
  }
  // The copy's bytes: the data, each name's node and each type (names and types are charged as
  // its own although shared, since its first change to them copies them).
  uint64_t charged = alsoCharged;
  if (bytes != nullptr) {
    auto copy = CopyOf(*bytes);
    charged += copy != nullptr ? copy->size() : 0;
    LSpinLocker lockNames(m_lockNames);
    m_pBuf = std::move(copy);
  }
  if (&source != this) {
    charged += names->size() * kNameBytes + names->types.size() * sizeof(LType);
    LSpinLocker lockNames(m_lockNames);
    m_mapNames = std::move(names);
  }
  CloneElementsFrom(source);
  ChargeHeap(charged);
}

LObject *LGenericObj::Clone() {
  // A `new` outside any walk copies a prototype, which descends into nothing: it needs no mark.
  HeapRefusalScope making;
  LObject *copy = nullptr;
  bool hasData = false;
  const bool fresh = LContainerVisit::NoneUnderWay();
  if (fresh && CloneOfNullMembers(&copy, &hasData)) return copy;
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return nullptr;
  if (!fresh && CloneOfNullMembers(&copy, &hasData)) return copy;
  return CloneThroughMembers(hasData);
}

bool LGenericObj::CloneOfNullMembers(LObject **made, bool *hasData) {
  // Elements that are all null (object members not set yet) clone as nulls.
  bool nullElements = true;
  size_t elements = 0;
  {
    LSpinLocker lockElements(m_lockElements);
    elements = m_vecElements.size();
    for (const LObject *element : m_vecElements) nullElements = nullElements && element == nullptr;
  }
  if (!nullElements) {
    LSpinLocker lockNames(m_lockNames);
    *hasData = m_pBuf != nullptr;
    return false;
  }
  // An instance made from its class's prototype: data, names and null elements. Nothing else
  // sees the copy yet, so its own fields are set without its locks; the data is copied where it
  // lies, under the source's lock, rather than held by a count of its own.
  auto *copy = new LGenericObj(m_pClass, false);
  {
    LSpinLocker lockNames(m_lockNames);
    *hasData = m_pBuf != nullptr;
    if (m_pBuf != nullptr) copy->m_pBuf = CopyOf(*m_pBuf);
    copy->m_mapNames = m_mapNames;
  }
  if (copy->m_pBuf == nullptr) {
    // No data of its own: a class with data gives the copy its initial values (the general way).
    const LArrangementBuffer *layout = LayoutOf(m_pClass);
    if (layout != nullptr && layout->GetAlignedSize() != 0 && layout->m_spBuffer != nullptr) {
      delete copy;  // charged nothing, seen by no one
      return false;
    }
  }
  // Charged as CloneMembersFrom and CloneElementsFrom charge it, in one step.
  const NameTable &names = copy->m_mapNames;
  const uint64_t charged = sizeof(LGenericObj) + (copy->m_pBuf != nullptr ? copy->m_pBuf->size() : 0) +
                           names->size() * kNameBytes + names->types.size() * sizeof(LType);
  if (elements != 0) {
    copy->m_vecElements.assign(elements, nullptr);
    copy->CountElementWrite();
  }
  copy->ChargeFresh(charged);
  *made = copy;
  return true;
}

LObject *LGenericObj::CloneThroughMembers(bool hasData) {
  // A source with data gives the copy its data: the class's initial values are not copied first.
  auto *copy = hasData ? new LGenericObj(m_pClass, false) : new LGenericObj(m_pClass);
  copy->CloneMembersFrom(*this, hasData ? sizeof(LGenericObj) : 0);
  // The source's data went meanwhile (disposed): the copy's data is the class's initial values.
  if (copy->m_pBuf == nullptr && hasData) copy->ExpandBuffer();
  return copy;
}

LObject *LGenericObj::Duplicate() {
  LSpinLocker lockNames(m_lockNames);
  LSpinLocker lockElements(m_lockElements);
  return new LGenericObj(*this);
}

void LGenericObj::Dispose() {
  RemoveAll();
  std::shared_ptr<LArrayBufStorage> dropped;
  LSpinLocker lock(m_lockNames);
  m_mapNames.Clear();
  dropped.swap(m_pBuf);
}

void LGenericObj::RemoveAt(uint64_t index) {
  LMapObj::RemoveAt(index);
  LSpinLocker lock(m_lockNames);
  if (index < Types().size()) {
    std::vector<LType> &types = m_mapNames.Edit().types;
    types.erase(types.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void LGenericObj::RemoveAll() {
  LMapObj::RemoveAll();  // the types go with the names
}

bool LGenericObj::AssignFrom(LObject *source) {
  if (source == nullptr) return false;
  const uint64_t count = source->GetElementCount();
  bool failed = false;
  const LArrangementBuffer *layout = LayoutOf(m_pClass);
  for (uint64_t i = 0; i < count; ++i) {
    LString name;
    if (source->GetElementNameAt(name, i) == nullptr) {
      failed = true;
      continue;
    }
    LObjPtr value = LObjPtr::Adopt(source->GetElementAt(i));
    const int64_t j = FindElementAs(name.c_str());
    if (j >= 0) {
      const LType type = GetElementTypeAt(static_cast<uint64_t>(j));
      if (type.m_type >= LType::typeObject && value) {
        if (LClass *cls = type.GetClass()) value = LObjPtr::Adopt(value->CastClassTo(cls));
      }
      Release(SetElementAt(static_cast<uint64_t>(j), value.Detach()));
      continue;
    }
    LArrangement::Desc desc;
    if (layout == nullptr || !layout->GetDescAs(name.c_str(), desc)) {
      failed = true;
      continue;
    }
    LObjPtr pointer = LObjPtr::Adopt(GetBufferPointer());
    if (!pointer) continue;
    LValue stored(LType(LType::typeObject, 0, value ? value->GetClass() : nullptr), value.Get());
    if (!static_cast<LPointerObj *>(pointer.Get())->StoreValueAs(desc.offset, desc.type, stored)) {
      failed = true;
    }
  }
  return !failed;
}

void LGenericObj::ExpandBuffer() {
  const LArrangementBuffer *layout = LayoutOf(m_pClass);
  if (layout == nullptr) return;
  const uint64_t size = layout->GetAlignedSize();
  if (size == 0) return;
  const LArrayBufStorage *initial = layout->m_spBuffer.get();
  LSpinLocker lock(m_lockNames);
  if (m_pBuf == nullptr) {
    m_pBuf = initial != nullptr ? CopyOf(*initial) : LArrayBufStorage::Make(size);
    if (m_pBuf->size() < size) m_pBuf->Resize(size);
    return;
  }
  const uint64_t old = m_pBuf->size();
  if (old >= size) return;
  // Resize grows the storage to at least twice the old bytes, and keeps the old storage where
  // a pointer on another thread may still read it.
  m_pBuf->Resize(size);
  if (initial != nullptr && initial->size() > old) {
    const uint64_t end = std::min<uint64_t>(size, initial->size());
    std::memcpy(m_pBuf->data() + old, initial->data() + old, end - old);
  }
}

}  // namespace Sorvath
