#include "calmeth/values/member/cm_script_owner.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/member/cm_member_index.h"
#include "calmeth/values/object/cm_nesting_guard.h"
#include "calmeth/values/object/cm_stored_value.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "calmeth/values/reference/cm_reference.h"
#include "system/string/wide_name_order.h"
#include "system/thread/system_locks.h"
#include "system/memory/script_heap.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMScriptOwner, "Calmeth::CMScriptOwner", BSLObject)

CMScriptOwner::Aside &CMScriptOwner::MakeAside() {
  if (aside_ == nullptr) aside_ = new Aside;
  return *aside_;
}

void CMScriptOwner::SetOwnedObject(BSLObject *object) {
  if (aside_ == nullptr && object == nullptr) return;
  // Held here until the aside record exists: a failed making of it must not leak the object.
  std::unique_ptr<BSLObject> taken(object);
  Aside &aside = MakeAside();
  if (object == aside.owned) {
    (void)taken.release();
    return;
  }
  delete aside.owned;
  aside.owned = taken.release();
}

uint64_t CMScriptOwner::NextMemberVersion() {
  static std::atomic<uint64_t> clock{0};
  return clock.fetch_add(1, std::memory_order_relaxed) + 1;
}

CMScriptOwner::~CMScriptOwner() {
  // Without a block there are no members and no spare entries.
  if (entries_ != nullptr) ClearMembers();
  DropIndex();
  if (aside_ != nullptr) delete aside_->owned;
  delete aside_;
}

CMScriptOwner::Entry *CMScriptOwner::TakeEntry() {
  Block *block = entries_ != nullptr ? BlockOf(entries_) : nullptr;
  Entry *entry = block != nullptr ? block->spares : nullptr;
  if (entry == nullptr) return new Entry;
  block->spares = entry->nextSpare;
  --block->spareCount;
  entry->value = nullptr;
  return entry;
}

void CMScriptOwner::ParkEntry(Entry *entry) {
  if (entry == nullptr) return;
  // An entry leaves a table that has a block: it held it.
  Block *block = BlockOf(entries_);
  if (block->spareCount >= kSpareEntryLimit) {
    delete entry;
    return;
  }
  entry->nextSpare = block->spares;
  block->spares = entry;
  ++block->spareCount;
}

void CMScriptOwner::FreeSpareEntries() {
  if (entries_ == nullptr) return;
  Block *block = BlockOf(entries_);
  while (block->spares != nullptr) {
    Entry *next = block->spares->nextSpare;
    delete block->spares;
    block->spares = next;
  }
  block->spareCount = 0;
}

int32_t CMScriptOwner::CompareName(const SSystem::SString &entryName, const wchar_t *key) {
  const uint32_t n = entryName.GetLength();
  const char16_t *units = entryName.GetText();
  const bool keyEmpty = key == nullptr || key[0] == 0;
  if (n == 0 || units == nullptr) return keyEmpty ? 0 : -1;
  if (keyEmpty) return 1;
  for (uint32_t i = 0; i < n; ++i) {
    // The key ends first: the longer entry sorts after it (also past a 0 unit in the entry,
    // which a saved name may hold).
    if (key[i] == 0) return 1;
    // A character above U+FFFF meets the pair it is stored as (rare: the slower order).
    if (static_cast<uint32_t>(key[i]) > 0xFFFF) return SSystem::CompareStoredName(units, n, key);
    const int64_t d = static_cast<int64_t>(static_cast<uint16_t>(units[i])) -
                      static_cast<int64_t>(static_cast<int32_t>(key[i]));
    if (d != 0) return d < 0 ? -1 : 1;
  }
  return key[n] != 0 ? -1 : 0;
}

namespace {

// Length, first and last unit, as 16-bit units: all an equal key and name share.
uint64_t BitOf(uint32_t length, uint32_t first, uint32_t last) {
  const uint64_t mixed = (uint64_t{length} * 0x9E3779B97F4A7C15ull) ^ (uint64_t{first} * 0xC2B2AE3D27D4EB4Full) ^
                         (uint64_t{last} * 0x165667B19E3779F9ull);
  return uint64_t{1} << (mixed >> 58);
}

}  // namespace

uint64_t CMScriptOwner::NameBit(const wchar_t *key) {
  uint32_t n = 0;
  bool wide = false;
  if (key != nullptr) {
    for (; key[n] != 0; ++n) wide |= static_cast<uint32_t>(key[n]) > 0xFFFF;
  }
  if (n == 0) return BitOf(0, 0, 0);
  if (wide) return NameBit(SSystem::SString(key));  // in the units the name is stored as
  return BitOf(n, static_cast<uint16_t>(key[0]), static_cast<uint16_t>(key[n - 1]));
}

uint64_t CMScriptOwner::NameBit(const SSystem::SString &entryName) {
  const uint32_t n = entryName.GetLength();
  const char16_t *units = entryName.GetText();
  if (n == 0 || units == nullptr) return BitOf(0, 0, 0);
  return BitOf(n, static_cast<uint16_t>(units[0]), static_cast<uint16_t>(units[n - 1]));
}

uint32_t CMScriptOwner::GrownCapacity(uint32_t capacity, uint32_t needed) {
  uint64_t grown = (uint64_t{capacity} + capacity / 2 + 7) & ~uint64_t{7};
  if (grown < needed) grown = (uint64_t{needed} + 7) & ~uint64_t{7};
  return grown > UINT32_MAX ? UINT32_MAX & ~uint32_t{7} : static_cast<uint32_t>(grown);
}

bool CMScriptOwner::Search(const wchar_t *name, uint32_t &position) const {
  Settle();
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(count_) - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const int32_t order = CompareName(entries_[mid]->name, name);
    if (order == 0) {
      position = static_cast<uint32_t>(mid);
      return true;
    }
    if (order < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  position = static_cast<uint32_t>(lo);
  return false;
}

CMScriptOwner::Entry *CMScriptOwner::FindNamed(const wchar_t *name) const {
  if (index_ != nullptr) {
    uint32_t length = 0;
    const uint32_t hash = CMMemberIndex::HashOf(name, length);
    return index_->Find(name, length, hash);
  }
  uint32_t position = 0;
  return Search(name, position) ? entries_[position] : nullptr;
}

const CMScriptOwner::Entry *CMScriptOwner::FindEntry(const wchar_t *name) const { return FindNamed(name); }

namespace {

// CompareName's order of an entry name against a key of units that holds no 0 unit.
int32_t CompareUnits(const SSystem::SString &entryName, const char16_t *key, uint32_t length) {
  const uint32_t n = entryName.GetText() != nullptr ? entryName.GetLength() : 0;
  const char16_t *units = entryName.GetText();
  const uint32_t common = std::min(n, length);
  for (uint32_t i = 0; i < common; ++i) {
    if (units[i] != key[i]) return static_cast<uint16_t>(units[i]) < static_cast<uint16_t>(key[i]) ? -1 : 1;
  }
  return n == length ? 0 : n < length ? -1 : 1;
}

}  // namespace

const CMScriptOwner::Entry *CMScriptOwner::FindText(SSystem::SString &name) const {
  const char16_t *key = name.GetText();
  const uint32_t length = name.GetLength();
  if (key == nullptr) return FindNamed(name.GetWideCharArray());
  if (index_ != nullptr) {
    // The key's hash and its test for a 0 unit in one pass over it.
    bool zero = false;
    const uint32_t hash = CMMemberIndex::HashOfUnits(key, length, zero);
    return zero ? FindNamed(name.GetWideCharArray()) : index_->FindUnits(key, length, hash);
  }
  if (std::find(key, key + length, u'\0') != key + length) return FindNamed(name.GetWideCharArray());
  if (count_ <= kScannedCount) {
    // A few names: compared by their lengths first, most never read (names are unique, so
    // the first equal one is the one the search would find; any order will do). Names of one
    // length mostly differ in their first or last unit (a common stem, or a common tail), so
    // those two are compared before the rest.
    for (uint32_t i = 0; i < count_; ++i) {
      const Entry *entry = entries_[i];
      if (entry == nullptr) continue;
      const char16_t *units = entry->name.GetText();
      const uint32_t n = units != nullptr ? entry->name.GetLength() : 0;
      if (n != length) continue;
      if (length == 0) return entry;
      if (units[0] == key[0] && units[length - 1] == key[length - 1] && std::equal(key, key + length, units)) {
        return entry;
      }
    }
    return nullptr;
  }
  Settle();
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(count_) - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const int32_t order = CompareUnits(entries_[mid]->name, key, length);
    if (order == 0) return entries_[mid];
    if (order < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

namespace {

// Code-unit order with a prefix first, as CompareName orders a name against a key.
bool NameBefore(const CMScriptOwner::Entry *a, const CMScriptOwner::Entry *b) {
  const uint32_t na = a->name.GetText() != nullptr ? a->name.GetLength() : 0;
  const uint32_t nb = b->name.GetText() != nullptr ? b->name.GetLength() : 0;
  const uint32_t common = std::min(na, nb);
  for (uint32_t i = 0; i < common; ++i) {
    const uint16_t ua = static_cast<uint16_t>(a->name.GetText()[i]);
    const uint16_t ub = static_cast<uint16_t>(b->name.GetText()[i]);
    if (ua != ub) return ua < ub;
  }
  return na < nb;
}

// An entry with its first eight units packed into two numbers that order as the units do (a
// missing unit as 0): most comparisons of a sort then read no name.
struct KeyedEntry {
  uint64_t high = 0;
  uint64_t low = 0;
  CMScriptOwner::Entry *entry = nullptr;
};

KeyedEntry KeyOf(CMScriptOwner::Entry *entry) {
  KeyedEntry keyed;
  keyed.entry = entry;
  const char16_t *units = entry->name.GetText();
  const uint32_t n = units != nullptr ? std::min<uint32_t>(entry->name.GetLength(), 8) : 0;
  for (uint32_t i = 0; i < 8; ++i) {
    const uint64_t unit = i < n ? static_cast<uint16_t>(units[i]) : 0;
    (i < 4 ? keyed.high : keyed.low) |= unit << (48 - 16 * (i % 4));
  }
  return keyed;
}

bool KeyedBefore(const KeyedEntry &a, const KeyedEntry &b) {
  if (a.high != b.high) return a.high < b.high;
  if (a.low != b.low) return a.low < b.low;
  return NameBefore(a.entry, b.entry);
}

}  // namespace

void CMScriptOwner::SettleTail() const {
  // Under the reference lock while values are shared: readers of a shared map settle it.
  CMValueLock hold;
  const uint32_t sorted = sorted_.load(std::memory_order_relaxed);
  if (sorted == count_) return;
  std::vector<KeyedEntry> keyed(count_);
  for (uint32_t i = 0; i < count_; ++i) keyed[i] = KeyOf(entries_[i]);
  std::sort(keyed.begin() + sorted, keyed.end(), KeyedBefore);
  std::inplace_merge(keyed.begin(), keyed.begin() + sorted, keyed.end(), KeyedBefore);
  for (uint32_t i = 0; i < count_; ++i) entries_[i] = keyed[i].entry;
  sorted_.store(count_, std::memory_order_release);
}

bool CMScriptOwner::InOrderAtEnd(const SSystem::SString &name) const {
  if (sorted_.load(std::memory_order_relaxed) != count_) return false;
  if (count_ == 0) return true;
  Entry probe;
  probe.name = name;
  return NameBefore(entries_[count_ - 1], &probe);
}

void CMScriptOwner::IndexIfLarge() {
  if (index_ != nullptr || holey_ || count_ + 1 < kIndexedCount) return;
  auto index = std::make_unique<CMMemberIndex>();
  for (uint32_t i = 0; i < count_; ++i) {
    entries_[i]->hash = CMMemberIndex::HashOf(entries_[i]->name);
    index->Insert(entries_[i]);
  }
  index_ = index.release();
}

void CMScriptOwner::DropIndex() {
  delete index_;
  index_ = nullptr;
}

void CMScriptOwner::AddMember(const wchar_t *name, CMObject *value) {
  IndexIfLarge();
  if (index_ == nullptr) {
    InsertMember(name, value);
    return;
  }
  Reserve(count_ + 1);
  Entry *entry = MakeEntry(name, value);
  const bool inOrder = InOrderAtEnd(entry->name);
  entries_[count_++] = entry;
  if (inOrder) sorted_.store(count_, std::memory_order_release);
  Placed(entry);
}

CMScriptOwner::Entry *CMScriptOwner::MakeEntry(const wchar_t *name, CMObject *value) {
  Entry *entry = TakeEntry();
  if (name != nullptr) {
    // A kept entry often comes back for the name it had (a loop round's variable, a key put
    // again): its text is already that name.
    if (entry->name.GetLength() == 0 || CompareName(entry->name, name) != 0) entry->name.AssignWide(name);
  } else {
    entry->name.SetNull();
  }
  entry->value = value;
  return entry;
}

void CMScriptOwner::Placed(Entry *entry) {
  if (index_ != nullptr) {
    entry->hash = CMMemberIndex::HashOf(entry->name);
    index_->Insert(entry);
  }
  Named(entry->name);
  Changed();
}

CMObject *CMScriptOwner::GetMemberValue(const wchar_t *name) {
  const Entry *entry = FindNamed(name);
  if (entry == nullptr) return nullptr;
  CMObject *value = entry->value;
  CMObject::AddRef(value);
  return value;
}

CMObject *CMScriptOwner::GetMemberValueAt(uint32_t index) {
  if (index >= count_) return nullptr;
  Settle();
  // An opened slot holds no entry yet.
  CMObject *value = entries_[index] != nullptr ? entries_[index]->value : nullptr;
  CMObject::AddRef(value);
  return value;
}

CMObject *CMScriptOwner::SetMemberValue(CMContext *ctx, const wchar_t *name, CMObject *value) {
  if (Entry *entry = FindNamed(name)) {
    CMObject *old = entry->value;
    entry->value = value;
    Changed();
    CMObject::AddRef(value);
    if (ctx != nullptr) {
      ctx->ReleaseObject(old);
    } else {
      CMObject::ReleaseDirect(old);
    }
    return value;
  }
  AddMember(name, value);
  CMObject::AddRef(value);
  return value;
}

namespace {

// What a member slot costs a table: the slot and the entry it comes to hold.
constexpr uint64_t kSlotBytes = sizeof(void *) + sizeof(CMScriptOwner::Entry);

}  // namespace

void CMScriptOwner::Reblock(uint32_t capacity) {
  void *memory = ::operator new(sizeof(Block) + sizeof(Entry *) * uint64_t{capacity});
  auto *block = new (memory) Block;
  auto **grown = reinterpret_cast<Entry **>(block + 1);
  std::memset(grown, 0, sizeof(Entry *) * uint64_t{capacity});
  block->capacity = capacity;
  if (entries_ != nullptr) {
    Block *old = BlockOf(entries_);
    if (count_ != 0) std::memcpy(grown, entries_, sizeof(Entry *) * count_);
    block->spares = old->spares;
    block->spareCount = old->spareCount;
    ::operator delete(old);
  }
  entries_ = grown;
}

void CMScriptOwner::Reserve(uint32_t needed) {
  const uint32_t held = Capacity();
  if (needed <= held) return;
  const uint32_t capacity = GrownCapacity(held, needed);
  Reblock(capacity);
  // Counted without a refusal (a table must take its member); the next value made past the
  // heap total is refused instead.
  SSystem::ForceChargeScriptHeap(uint64_t{capacity - held} * kSlotBytes);
}

void CMScriptOwner::InsertEmptySlots(uint32_t index, uint32_t n) {
  if (n == 0) return;
  Settle();
  // Null slots have no name to index by.
  DropIndex();
  holey_ = true;
  if (index > count_) index = count_;
  Reserve(count_ + n);
  std::memmove(entries_ + index + n, entries_ + index, sizeof(Entry *) * (count_ - index));
  for (uint32_t i = 0; i < n; ++i) entries_[index + i] = nullptr;
  count_ += n;
  sorted_.store(count_, std::memory_order_release);
  Changed();
}

uint32_t CMScriptOwner::InsertMember(const wchar_t *name, CMObject *value) {
  uint32_t position = 0;
  Search(name, position);
  Reserve(count_ + 1);
  std::memmove(entries_ + position + 1, entries_ + position, sizeof(Entry *) * (count_ - position));
  Entry *entry = MakeEntry(name, value);
  entries_[position] = entry;
  ++count_;
  sorted_.store(count_, std::memory_order_release);
  Placed(entry);
  return position;
}

void CMScriptOwner::RemoveMembers(uint32_t index, uint32_t n) {
  if (index >= count_) return;
  if (n > count_ - index) n = count_ - index;
  const bool all = n == count_;
  if (all) {
    DropIndex();
  } else {
    Settle();
  }
  for (uint32_t i = index; i < index + n; ++i) {
    if (index_ != nullptr && entries_[i] != nullptr) index_->Erase(entries_[i]);
    ParkEntry(entries_[i]);
  }
  std::memmove(entries_ + index, entries_ + index + n, sizeof(Entry *) * (count_ - index - n));
  count_ -= n;
  sorted_.store(count_, std::memory_order_release);
  if (count_ == 0) {
    nameBits_.store(0, std::memory_order_release);
    holey_ = false;
  }
  Changed();
}

void CMScriptOwner::RemoveAllMembers() {
  // Released before the entries go: a value's end may look at nothing here.
  for (uint32_t i = 0; i < count_; ++i) {
    if (entries_[i] == nullptr) continue;
    CMObject *value = entries_[i]->value;
    entries_[i]->value = nullptr;
    Changed();
    CMObject::ReleaseDirect(value);
  }
  RemoveMembers(0, count_);
}

void CMScriptOwner::ClearMembers() {
  RemoveAllMembers();
  FreeSpareEntries();
  if (entries_ == nullptr) return;
  SSystem::RefundScriptHeap(uint64_t{Capacity()} * kSlotBytes);
  ::operator delete(BlockOf(entries_));
  entries_ = nullptr;
}

void CMScriptOwner::AppendEntry(const SSystem::SString &name, CMObject *value) {
  IndexIfLarge();
  // A source changed while it was copied may hand a name out of order: without an index the
  // table must stay sorted.
  if (index_ == nullptr && !InOrderAtEnd(name)) {
    SSystem::SString copy(name);
    InsertMember(copy.IsNull() ? nullptr : copy.GetWideCharArray(), value);
    return;
  }
  Reserve(count_ + 1);
  Entry *entry = TakeEntry();
  entry->name = name;
  entry->value = value;
  const bool inOrder = InOrderAtEnd(entry->name);
  entries_[count_++] = entry;
  if (inOrder) sorted_.store(count_, std::memory_order_release);
  Placed(entry);
}

void CMScriptOwner::CopyMembersFrom(CMContext *ctx, CMScriptOwner &source, bool deep) {
  if (&source == this) return;
  RemoveAllMembers();
  source.Settle();
  CMNestingGuard guard;
  if (!guard.Entered()) return;
  const uint32_t held = Capacity();
  if (held < source.count_) {
    Reblock(source.count_);
    SSystem::ForceChargeScriptHeap(uint64_t{source.count_ - held} * kSlotBytes);
  }
  for (uint32_t i = 0; i < source.count_; ++i) {
    const Entry *entry = source.entries_[i];
    if (entry == nullptr) continue;
    CMObject *copy = nullptr;
    if (entry->value != nullptr) copy = deep ? entry->value->CloneDeep(ctx) : entry->value->Clone(ctx);
    // The flags say what the member is (private, const ...): a copied table keeps them.
    if (copy != nullptr && copy != entry->value) {
      copy->SetDeclaration(entry->value->GetDeclarationFlags(), entry->value->GetDeclarationNote());
    }
    AppendEntry(entry->name, copy);
  }
}

void CMScriptOwner::CloneMembersFrom(CMContext *ctx, CMScriptOwner &source) {
  CopyMembersFrom(ctx, source, false);
}

void CMScriptOwner::DuplicateMembersFrom(CMContext *ctx, CMScriptOwner &source) {
  CopyMembersFrom(ctx, source, true);
}

namespace {

void WriteUTF8(SSystem::SFileInterface *file, const SSystem::SString &text) {
  SSystem::SByteArray bytes;
  text.GetUTF8(bytes);
  if (bytes.count > 0) file->Write(bytes.items, bytes.count);
}

}  // namespace

void CMScriptOwner::DumpMembers(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) {
  if (file == nullptr) return;
  Settle();
  SSystem::SString nested;
  if (indent != nullptr) nested += indent;
  nested += L"\t";
  for (uint32_t i = 0; i < count_; ++i) {
    SSystem::SString line(L"\r\n");
    if (indent != nullptr) line += indent;
    line += entries_[i]->name;
    line += L" = ";
    CMObject *value = entries_[i]->value;
    if (value == nullptr) {
      line += L" : null";
      WriteUTF8(file, line);
      continue;
    }
    const wchar_t *className = value->GetScriptClassName();
    if (className != nullptr) line += className;
    line += L" : ";
    WriteUTF8(file, line);
    value->DumpText(file, depth, nested.GetWideCharArray());
  }
}


CMObject *CMScriptOwner::LockedGetMemberValue(const wchar_t *name) {
  CMValueLock hold;
  return GetMemberValue(name);
}

bool CMScriptOwner::LockedHasMember(const wchar_t *name) {
  CMValueLock hold;
  return FindNamed(name) != nullptr;
}

CMObject *CMScriptOwner::LockedSetMemberPointer(CMContext *ctx, const wchar_t *name, CMObject *value) {
  CMObject *stored = StoredValueOf(ctx, value);
  CMObject *target = stored != nullptr ? stored->Dereference() : nullptr;
  CMObject::AddRef(target);
  ctx->ReleaseObject(stored);
  CMObject *result = nullptr;
  CMObject *oldValue = nullptr;
  CMObject *oldTarget = nullptr;
  {
    CMValueLock hold;
    if (Entry *entry = FindNamed(name)) {
      if (auto *pointer = BSLCast<CMPointer>(entry->value)) {
        oldTarget = pointer->GetTarget();
        pointer->ClearTarget();
        pointer->SetTarget(target);
        result = pointer;
      } else {
        result = ctx->NewPointer(target, nullptr);
        oldValue = entry->value;
        entry->value = result;
        Changed();
      }
    } else {
      result = ctx->NewPointer(target, nullptr);
      AddMember(name, result);
    }
    result->AddRef();
  }
  ctx->ReleaseObject(oldTarget);
  ctx->ReleaseObject(oldValue);
  return result;
}

void CMScriptOwner::LockedClearMembers() {
  // No name bit: the table has no member (every member filled names its bit, and the bits go
  // only with the last member), so there is nothing to take out and no lock to take. A
  // member added meanwhile comes after the clearing, as it would past the lock.
  if (GetNameBits() == 0) return;
  std::vector<CMObject *> values;
  {
    CMValueLock hold;
    values.reserve(count_);
    for (uint32_t i = 0; i < count_; ++i) {
      if (entries_[i] != nullptr) values.push_back(entries_[i]->value);
    }
    RemoveMembers(0, count_);
  }
  for (CMObject *value : values) CMObject::ReleaseDirect(value);
}

void CMScriptOwner::LockedCloneMembersFrom(CMContext *ctx, CMScriptOwner &source) {
  if (&source == this) return;
  LockedClearMembers();
  CMNestingGuard guard;
  if (!guard.Entered()) return;
  SSystem::SCriticalSection *lock = CMValueLock::Enter();
  source.Settle();
  Reserve(source.count_);
  // The count is read again each round: the source may change while the lock is left.
  for (uint32_t i = 0; i < source.count_; ++i) {
    const Entry *entry = source.entries_[i];
    if (entry == nullptr) continue;
    SSystem::SString name(entry->name);
    CMObject *value = entry->value;
    CMObject *copy = nullptr;
    if (value != nullptr) {
      value->AddRef();
      // The clone runs outside the lock: it may reach other values and their locks.
      CMValueLock::Leave(lock);
      copy = value->Clone(ctx);
      lock = CMValueLock::Enter();
      CMObject::ReleaseDirect(value);
    }
    AppendEntry(name, copy);
  }
  CMValueLock::Leave(lock);
}

void CMScriptOwner::LockedDestroyMembers() {
  LockedClearMembers();
  ClearMembers();
}

}  // namespace Calmeth
