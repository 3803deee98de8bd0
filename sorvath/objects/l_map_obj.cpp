#include "sorvath/objects/l_map_obj.h"

#include <algorithm>
#include <utility>

#include "sorvath/objects/container_visit.h"
#include "sorvath/objects/sorvath_heap.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_string.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {

// What one name of a map takes besides its text: a table node with its link, key, hash and
// index, and its bucket.
constexpr uint64_t kNameNodeBytes = 80;

std::u32string_view NameOf(const char32_t *name) {
  return name != nullptr ? std::u32string_view(name) : std::u32string_view();
}

void Release(LObject *object) { LObject::ReleaseRef(&object); }

// Bare in the spaced form: no blanks, quotes, operators or brackets, and no leading digit.
bool IsBareName(std::u32string_view name) {
  if (name.empty() || name[0] <= 0x20 || (name[0] >= U'0' && name[0] <= U'9')) return false;
  for (char32_t c : name) {
    if (c <= 0x20 || c == 0xA0 || c == 0xFEFF) return false;
    if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x3E) || (c >= 0x5B && c <= 0x5E) ||
        c == 0x60 || (c >= 0x7B && c <= 0x7F)) {
      return false;
    }
  }
  return true;
}

}  // namespace

LMapObj::NameMap::NameMap(const NameMap &other) {
  if (other.m_nSize == 0) return;
  m_pBuckets = new Node *[other.m_nBuckets]();
  m_nBuckets = other.m_nBuckets;
  try {
    for (const value_type &entry : other) {
      const Node *from = reinterpret_cast<const Node *>(&entry);
      Link(MakeNode(entry.first, from->hash, entry.second));
      ++m_nSize;
    }
  } catch (...) {
    clear();
    throw;
  }
}

LMapObj::NameMap::NameMap(NameMap &&other) noexcept { Swap(other); }

LMapObj::NameMap::Node *LMapObj::NameMap::MakeNode(std::u32string_view name, size_t hash, uint64_t index) {
  void *block = ::operator new(sizeof(Node) + name.size() * sizeof(char32_t));
  Node *node = new (block) Node{{}, nullptr, hash};
  if (!name.empty()) std::memcpy(node->Units(), name.data(), name.size() * sizeof(char32_t));
  node->entry = value_type{std::u32string_view(node->Units(), name.size()), index};
  return node;
}

void LMapObj::NameMap::FreeNode(Node *node) noexcept {
  node->~Node();
  ::operator delete(node);
}

void LMapObj::NameMap::Rehash(size_t count) {
  Node **buckets = new Node *[count]();
  for (size_t i = 0; i < m_nBuckets; ++i) {
    for (Node *node = m_pBuckets[i]; node != nullptr;) {
      Node *next = node->next;
      Node *&head = buckets[node->hash & (count - 1)];
      node->next = head;
      head = node;
      node = next;
    }
  }
  delete[] m_pBuckets;
  m_pBuckets = buckets;
  m_nBuckets = count;
}

LMapObj::NameMap::value_type *LMapObj::NameMap::Add(std::u32string_view name, size_t hash, uint64_t index) {
  // Grown before the name is made, so that a refused allocation leaves the table as it was.
  if (m_nSize >= m_nBuckets) Rehash(m_nBuckets == 0 ? kFirstBuckets : m_nBuckets * 2);
  Node *node = MakeNode(name, hash, index);
  Link(node);
  ++m_nSize;
  return &node->entry;
}

LMapObj::NameMap::iterator LMapObj::NameMap::erase(iterator at) {
  iterator next = at;
  ++next;
  Remove(&at.m_pNode->entry);
  return next;
}

void LMapObj::NameMap::Remove(const value_type *entry) {
  const Node *node = reinterpret_cast<const Node *>(entry);
  for (Node **link = &m_pBuckets[node->hash & (m_nBuckets - 1)]; *link != nullptr; link = &(*link)->next) {
    if (*link == node) {
      Node *gone = *link;
      *link = gone->next;
      FreeNode(gone);
      --m_nSize;
      return;
    }
  }
}

void LMapObj::NameMap::clear() noexcept {
  for (size_t i = 0; i < m_nBuckets; ++i) {
    for (Node *node = m_pBuckets[i]; node != nullptr;) {
      Node *next = node->next;
      FreeNode(node);
      node = next;
    }
  }
  delete[] m_pBuckets;
  m_pBuckets = nullptr;
  m_nBuckets = 0;
  m_nSize = 0;
}

LMapObj::LMapObj(LClass *cls) : LArrayObj(cls) {}

std::vector<const LMapObj::NameMap::value_type *> LMapObj::SortedNames(const NameMap &names) {
  std::vector<const NameMap::value_type *> sorted;
  sorted.reserve(names.size());
  for (const auto &entry : names) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](const auto *a, const auto *b) { return a->first < b->first; });
  return sorted;
}

LMapObj::~LMapObj() { m_mapNames.Clear(); }

LMapObj::NameTable LMapObj::CopyNames() {
  LSpinLocker lock(m_lockNames);
  return m_mapNames;
}

void LMapObj::SetNames(NameTable names) {
  LSpinLocker lock(m_lockNames);
  m_mapNames.Swap(names);
  GiveBackHeap(std::exchange(m_nNameBytes, 0));
}

uint64_t LMapObj::NameBytes(uint64_t units) { return units * sizeof(char32_t) + kNameNodeBytes; }

uint64_t LMapObj::NameBytesOf(const NameMap &names) {
  uint64_t bytes = 0;
  for (const auto &entry : names) bytes += NameBytes(entry.first.size());
  return bytes;
}

bool LMapObj::ReplaceNames(NameTable names) {
  const uint64_t bytes = NameBytesOf(*names);
  if (!ChargeHeap(bytes)) return false;
  LSpinLocker lock(m_lockNames);
  m_mapNames.Swap(names);
  GiveBackHeap(std::exchange(m_nNameBytes, bytes));
  return true;
}

void LMapObj::ChargeCopy() {
  // A copy no other thread sees yet: read and charged without its lock, as it was filled.
  // Refused, it keeps no name it was not charged for (the refusal is raised once).
  if (ChargeSlots()) {
    const uint64_t bytes = NameBytesOf(*m_mapNames);
    if (ChargeHeap(bytes)) {
      m_nNameBytes = bytes;
      return;
    }
  }
  m_mapNames.Clear();
}

void LMapObj::TestElementClass(LObject *object) const {
  if (object == nullptr || object->GetClass() == nullptr) return;
  LClass *element = ElementClassIn(LType::typeMap);
  if (element == nullptr) return;
  const auto &hooks = GetTypeClassHooks();
  if (hooks.pfnIsSubclassOf != nullptr && hooks.pfnIsSubclassOf(object->GetClass(), element) == 1) {
    return;
  }
  ThrowExceptionInCurrent(kClassCastMessage, kClassCastException);
}

// In line in the look-ups: as a call of its own it saved and restored more than its slot's test
// costs.
[[gnu::always_inline]] inline const LMapObj::NameMap::value_type *LMapObj::FindName(std::u32string_view name,
                                                                                    size_t &hash) {
  const MemberTable *own = m_mapNames.HeldAlone();
  if (own != nullptr) {
    if (const NameMap::value_type *kept = own->found.Find(name)) return kept;
  }
  hash = NameHash()(name);
  const NameMap::value_type *found = m_mapNames->Find(name, hash);
  if (found != nullptr && own != nullptr) own->found.Keep(name, found);
  return found;
}

LObject *LMapObj::GetElementAs(const char32_t *name) { return GetElementNamed(NameOf(name)); }

LObject *LMapObj::GetElementNamed(std::u32string_view name) {
  LSpinLocker names(m_lockNames);
  size_t hash = 0;
  const NameMap::value_type *found = FindName(name, hash);
  if (found == nullptr) return nullptr;
  LSpinLocker elements(m_lockElements);
  if (found->second >= m_vecElements.size()) return nullptr;
  LObject *element = m_vecElements[found->second];
  if (element == nullptr) return nullptr;
  element->AddRef();
  return element;
}

int64_t LMapObj::FindElementAs(const char32_t *name) { return FindElementNamed(NameOf(name)); }

int64_t LMapObj::FindElementNamed(std::u32string_view name) {
  LSpinLocker lock(m_lockNames);
  size_t hash = 0;
  const NameMap::value_type *found = FindName(name, hash);
  return found == nullptr ? -1 : static_cast<int64_t>(found->second);
}

const char32_t *LMapObj::GetElementNameAt(LString &name, uint64_t index) {
  std::u32string found;
  {
    LSpinLocker lock(m_lockNames);
    auto it = m_mapNames->begin();
    while (it != m_mapNames->end() && it->second != index) ++it;
    if (it == m_mapNames->end()) return nullptr;
    found = it->first;
  }
  name = LString(std::move(found));
  return name.c_str();
}

LType LMapObj::GetElementTypeAt(uint64_t) { return ElementTypeIn(LType::typeMap); }
LType LMapObj::GetElementTypeAs(const char32_t *) { return ElementTypeIn(LType::typeMap); }

LObject *LMapObj::SetElementAt(uint64_t index, LObject *object) {
  // In place under one lock: a map's elements only grow by name, so no slot is added here.
  LObject *old = nullptr;
  bool stored = false;
  {
    LSpinLocker lock(m_lockElements);
    if (index < m_vecElements.size()) {
      old = m_vecElements[index];  // the map's reference passes to the caller
      m_vecElements[index] = object;
      CountElementWrite();
      stored = true;
    }
  }
  if (!stored) {
    ThrowExceptionInCurrent(kIndexOutOfBoundsMessage, kIndexOutOfBoundsException);
    Release(object);
    return nullptr;
  }
  TestElementClass(object);
  return old;
}

LObject *LMapObj::SetElementAs(const char32_t *name, LObject *object) {
  return SetElementNamed(NameOf(name), object);
}

LObject *LMapObj::SetElementNamed(std::u32string_view key, LObject *object) {
  // What the store raises (a slot or name the heap total refuses, an element of another class)
  // unwinds to its handler at once, which may let go of the map's last holder while its names
  // lock is still held: the map is held until the lock is let go of, from before anything that
  // may raise. A name the map has, in a map that takes any element, raises nothing: the element
  // is replaced under the two locks without the hold. The name is looked for once either way,
  // and a new one added by the hash its look-up made.
  bool held = false;
  LObject *back = [&]() -> LObject * {
    LSpinLocker names(m_lockNames);
    size_t hash = 0;
    const NameMap::value_type *found = FindName(key, hash);
    if (found != nullptr) {
      if (object == nullptr || ElementClassIn(LType::typeMap) == nullptr) {
        LSpinLocker elements(m_lockElements);
        if (found->second < m_vecElements.size()) {
          LObject *old = m_vecElements[found->second];  // the map's reference passes to the caller
          m_vecElements[found->second] = object;
          CountElementWrite();
          return old;
        }
      }
      held = TryAddRef();
      return SetElementAt(found->second, object);
    }
    held = TryAddRef();
    // The element class is tested once the name is in place: the raise of a wrong class may
    // let go of the name's own text with the frame it leaves.
    bool stored = false;
    uint64_t index = 0;
    uint64_t writes = 0;
    const NameMap::value_type *placed = nullptr;
    // The name is charged before anything changes, so that its refusal leaves the map and the
    // account as they were. The names lock keeps the name's charge and its place together.
    const uint64_t nameBytes = NameBytes(key.size());
    {
      LSpinLocker elements(m_lockElements);
      stored = m_vecElements.size() < MaxSorvathElements();
    }
    if (stored) {
      if (!ChargeHeap(nameBytes)) return object;  // refused and raised: the caller's release drops it
      m_nNameBytes += nameBytes;
      LSpinLocker elements(m_lockElements);
      index = m_vecElements.size();
      m_vecElements.push_back(object);
      CountElementWrite();
      writes = ElementWrites();
      MemberTable &table = m_mapNames.EditToAdd();
      placed = table.Add(key, hash, index);
      table.found.Keep(key, placed);
    }
    if (stored) {
      if (ChargeSlots()) {
        TestElementClass(object);
        return nullptr;
      }
      // Refused: the element and its name go, and the map is as it was. The names lock kept
      // every other change of the names out meanwhile, so the name's place still holds; the
      // name's own text may have gone with the frame the refusal left. A change of the
      // elements by another thread meanwhile keeps the store, charged for its name.
      std::vector<LObject *> undone;
      {
        LSpinLocker elements(m_lockElements);
        if (!UndoInsertLocked(index, 1, writes, undone)) return nullptr;
      }
      m_mapNames.Edit().Remove(placed);
      m_nNameBytes -= nameBytes;
      GiveBackHeap(nameBytes);
      return object;  // the undone element's reference: the caller's release drops it
    }
    TestElementClass(object);
    ThrowExceptionInCurrent(kIndexOutOfBoundsMessage, kIndexOutOfBoundsException);
    return object;  // not stored: the caller's release drops it
  }();
  if (held) {
    LObject *self = this;
    ReleaseRef(&self);
  }
  return back;
}

void LMapObj::AppendName(LString &text, std::u32string_view name, bool compact) {
  if (!compact && IsBareName(name)) {
    text.Append(LString(std::u32string(name)));
    return;
  }
  text.Append(LString(U"\""));
  if (!name.empty()) text.Append(LStringParser::EscapeString(name.data(), name.size()));
  text.Append(LString(U"\""));
}

bool LMapObj::ToString(LString &text) { return ToExpression(text, 0); }

bool LMapObj::ToExpression(LString &text, uint64_t flags) {
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return false;
  const bool compact = (flags & 1) != 0;
  NameTable names;
  std::vector<LObject *> elements;
  {
    LSpinLocker lockNames(m_lockNames);
    names = m_mapNames;
    elements = Snapshot();
  }
  LString out(compact ? U"{" : U"{ ");
  bool first = true;
  for (const NameMap::value_type *entry : SortedNames(*names)) {
    const auto &[name, index] = *entry;
    if (!first) out.Append(LString(compact ? U"," : U", "));
    first = false;
    AppendName(out, name, compact);
    out.Append(LString(compact ? U":" : U": "));
    LString part;
    if (index < elements.size() && elements[index] != nullptr &&
        elements[index]->ToExpression(part, flags)) {
      out.Append(part);
    } else {
      out.Append(LString(U"null"));
    }
  }
  out.Append(LString(compact ? U"}" : U" }"));
  ReleaseAll(elements);
  text = std::move(out);
  return true;
}

LObject *LMapObj::CastClassTo(LClass *target) {
  if (LObject *same = LObject::CastClassTo(target)) return same;
  const auto &hooks = GetTypeClassHooks();
  if (target == nullptr || hooks.pfnFamilyOf == nullptr ||
      hooks.pfnFamilyOf(target) != LType::typeMap) {
    return nullptr;
  }
  LClass *element = hooks.pfnElementClassOf != nullptr ? hooks.pfnElementClassOf(target) : nullptr;
  if (element == nullptr) {
    AddRef();
    return this;
  }
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return nullptr;
  auto *result = new LMapObj(target);
  std::vector<LObject *> elements;
  {
    LSpinLocker lockNames(m_lockNames);
    result->m_mapNames = m_mapNames;
    elements = Snapshot();
  }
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
  if (result != nullptr) result->ChargeCopy();
  return result;
}

void LMapObj::CloneInto(LMapObj &copy) {
  // Names and elements are read together, so the copy's names match its elements.
  std::vector<LObject *> elements;
  {
    LSpinLocker lockNames(m_lockNames);
    copy.m_mapNames = m_mapNames;
    elements = Snapshot();
  }
  copy.m_vecElements.assign(elements.size(), nullptr);
  for (size_t i = 0; i < elements.size(); ++i) {
    if (elements[i] != nullptr) copy.m_vecElements[i] = elements[i]->Clone();
  }
  ReleaseAll(elements);
  copy.ChargeCopy();
}

LObject *LMapObj::Clone() {
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return nullptr;
  HeapRefusalScope making;
  auto *copy = new LMapObj(m_pClass);
  CloneInto(*copy);
  return copy;
}

LObject *LMapObj::Duplicate() {
  auto *copy = new LMapObj(m_pClass);
  copy->m_nMaxLength = m_nMaxLength;
  {
    LSpinLocker lockNames(m_lockNames);
    copy->m_mapNames = m_mapNames;
    const std::vector<LObject *> elements = Snapshot();
    copy->m_vecElements.assign(elements.begin(), elements.end());
  }
  copy->ChargeCopy();
  return copy;
}

void LMapObj::Dispose() {
  RemoveAll();
  SetNames({});
}

void LMapObj::RemoveAt(uint64_t index) {
  LArrayObj::RemoveAt(index);
  LSpinLocker lock(m_lockNames);
  if (m_mapNames->empty()) return;
  MemberTable &names = m_mapNames.Edit();
  for (auto it = names.begin(); it != names.end();) {
    if (it->second == index) {
      const uint64_t bytes = std::min(NameBytes(it->first.size()), m_nNameBytes);
      it = names.erase(it);
      m_nNameBytes -= bytes;
      GiveBackHeap(bytes);
      continue;
    }
    if (it->second > index) --it->second;
    ++it;
  }
}

void LMapObj::RemoveAll() {
  LArrayObj::RemoveAll();
  SetNames({});
}

bool LMapObj::AssignFrom(LObject *source) {
  const auto &hooks = GetTypeClassHooks();
  if (m_pClass == nullptr || hooks.pfnFamilyOf == nullptr ||
      hooks.pfnFamilyOf(m_pClass) != LType::typeMap || source == nullptr) {
    return false;
  }
  LObject *converted = source->CastClassTo(m_pClass);
  if (converted == nullptr) return false;
  auto *map = dynamic_cast<LMapObj *>(converted);
  bool assigned = map != nullptr && (map == this || ReplaceNames(map->CopyNames()));
  if (assigned) CloneElementsFrom(*map);
  Release(converted);
  return assigned;
}

void LMapObj::RemoveAs(const char32_t *name) {
  const int64_t index = FindElementAs(name);
  if (index >= 0) RemoveAt(static_cast<uint64_t>(index));
}

LObject *LMapObj::TakeAt(uint64_t index) {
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

LObject *LMapObj::TakeAs(std::u32string_view name) {
  const int64_t index = FindElementNamed(name);
  return index < 0 ? nullptr : TakeAt(static_cast<uint64_t>(index));
}

LObject *LMapObj::operator_assign(LObject *left, LObject *right) {
  auto *to = dynamic_cast<LMapObj *>(left);
  auto *from = dynamic_cast<LMapObj *>(right);
  if (to == nullptr || from == nullptr) {
    ThrowExceptionInCurrent(kNullPointerMessage, kNullPointerException);
    return nullptr;
  }
  // Held while it is filled, and no result once the heap total refused the copy, as an
  // array's := does it.
  to->AddRef();
  // One map on both sides keeps what it holds.
  if (to != from) {
    // The right's names and clones take the place of the left's once all of them are made and
    // charged: a refused copy leaves the left as it was, and its account with it. Names and
    // elements are read together, so that the copy's names match its elements.
    HeapRefusalScope making;
    NameTable names;
    std::vector<LObject *> clones;
    {
      LSpinLocker lock(from->m_lockNames);
      names = from->m_mapNames;
      clones = from->Snapshot();
    }
    const uint64_t nameBytes = NameBytesOf(*names);
    bool made = CloneEach(clones) && to->ChargeHeap(nameBytes);
    if (made && !to->ChargeToHold(clones)) {
      to->GiveBackHeap(nameBytes);
      made = false;
    }
    if (!made) {
      ReleaseAll(clones);
      LObject *held = to;
      ReleaseRef(&held);
      return nullptr;
    }
    {
      LSpinLocker lock(to->m_lockNames);
      to->m_mapNames.Swap(names);
      to->GiveBackHeap(std::exchange(to->m_nNameBytes, nameBytes));
    }
    // Outside the names lock: the old elements' release may run script code.
    to->ReplaceElements(clones);
  }
  return to;
}

}  // namespace Sorvath
