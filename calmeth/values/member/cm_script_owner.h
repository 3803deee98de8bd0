// The sorted member table of every value with named members, held as a second base.
#pragma once

#include <atomic>
#include <cstdint>

#include "calmeth/values/member/cm_member_entry.h"
#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMMemberIndex;

class CMScriptOwner : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(CMScriptOwner)

 public:
  using Entry = CMMemberEntry;
  // Entries a table keeps for reuse after their members left: a scope emptied and filled
  // again on every call or loop round then makes no entries and no name texts anew.
  static constexpr uint32_t kSpareEntryLimit = 8;
  // From this many members on a table finds names through a hash index, and a new member
  // joins an unsorted tail that is merged into place when positions are next asked for: a
  // map filled with many keys then moves no entries per key. Smaller tables stay sorted.
  static constexpr uint32_t kIndexedCount = 24;
  // Up to this many members a name given as units is found by a scan, not a binary search.
  static constexpr uint32_t kScannedCount = 16;

  CMScriptOwner() = default;
  CMScriptOwner(const CMScriptOwner &) = delete;
  CMScriptOwner &operator=(const CMScriptOwner &) = delete;
  ~CMScriptOwner() override;

  // Order of an entry name against a key: below 0 the entry sorts first. Code-unit order, a
  // prefix first; null and empty are the empty name.
  static int32_t CompareName(const SSystem::SString &entryName, const wchar_t *key);
  // The growable tables' rule: the capacity that holds `needed` entries.
  static uint32_t GrownCapacity(uint32_t capacity, uint32_t needed);

  uint32_t GetMemberCount() const { return count_; }
  // Moves on with every change of which members there are or which value an entry holds:
  // lookups cached elsewhere compare it to know they still hold. Readable from any thread.
  uint64_t GetMemberVersion() const { return version_.load(std::memory_order_acquire); }
  uint32_t GetMemberCapacity() const { return entries_ != nullptr ? BlockOf(entries_)->capacity : 0; }
  const Entry *GetEntry(uint32_t index) const {
    if (index >= count_) return nullptr;
    Settle();
    return entries_[index];
  }
  // One bit per name the table may hold (NameBit of each, set before the version moves,
  // cleared only when the table is empty): a key whose bit is missing is not there, which a
  // lookup passing the table learns without comparing a name. Readable from any thread.
  uint64_t GetNameBits() const { return nameBits_.load(std::memory_order_acquire); }
  // The bit of a name: the same for a key and an entry name that compare equal.
  static uint64_t NameBit(const wchar_t *key);
  static uint64_t NameBit(const SSystem::SString &entryName);

  // The entries in the order they are stored, which is not the sorted order while new
  // members wait at an indexed table's tail: for walks that visit every entry in no order.
  const Entry *GetStoredEntry(uint32_t index) const { return index < count_ ? entries_[index] : nullptr; }
  // Found: true and its position; else false and the position it would take.
  bool Search(const wchar_t *name, uint32_t &position) const;
  // The entry of that name, or null; asks for no position.
  const Entry *FindEntry(const wchar_t *name) const;
  // The entry a text names, as FindEntry finds the text's wide name: compared unit by unit
  // without making that name (a text holding a 0 unit, which ends its wide name, or a null
  // one goes through the wide name). Neither locked nor referenced: for a reader that holds
  // the values unshared.
  const Entry *FindText(SSystem::SString &name) const;

  CMObject *GetMemberValue(const wchar_t *name);    // ref
  CMObject *GetMemberValueAt(uint32_t index);       // ref
  // Replaces or inserts; the table takes its own reference of value.
  CMObject *SetMemberValue(CMContext *ctx, const wchar_t *name, CMObject *value);
  // Inserts at the sorted position, value stored without a new reference.
  uint32_t InsertMember(const wchar_t *name, CMObject *value);
  // Frees the entries, not their values.
  void RemoveMembers(uint32_t index, uint32_t n);
  void InsertEmptySlots(uint32_t index, uint32_t n);
  void ClearMembers();
  void RemoveAllMembers();
  void CloneMembersFrom(CMContext *ctx, CMScriptOwner &source);
  void DuplicateMembersFrom(CMContext *ctx, CMScriptOwner &source);

  // The variants of dynamic objects: each change and lookup under the reference-list lock,
  // values cloned and released outside it.
  CMObject *LockedGetMemberValue(const wchar_t *name);  // ref
  // Stores value's target (value consumed) in the member's Pointer; ref that Pointer.
  CMObject *LockedSetMemberPointer(CMContext *ctx, const wchar_t *name, CMObject *value);
  void LockedClearMembers();
  void LockedCloneMembersFrom(CMContext *ctx, CMScriptOwner &source);
  void LockedDestroyMembers();
  // Whether the name is there, under the lock, without a reference.
  bool LockedHasMember(const wchar_t *name);

  // Takes the object over; one held before is deleted.
  void SetOwnedObject(BSLObject *object);

  // The readable listing: per entry a line "\r\n<indent><name> = <class> : " followed by the
  // value's own dump one tab deeper, or " : null".
  void DumpMembers(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent);

  // Binary form: a count, then per member its name, the record's size and the record.
  int32_t WriteMembersBinary(CMContext *ctx, SSystem::SFileInterface *file);
  int32_t ReadMembersBinary(CMContext *ctx, SSystem::SFileInterface *file);
  // XML form: "count", then one "member" child per entry with "id" and the value's element.
  void WriteMembersXML(CMContext *ctx, SSystem::SXMLDocument *element);
  void ReadMembersXML(CMContext *ctx, SSystem::SXMLDocument *element);

 protected:
  // What few tables have, kept aside so that the others (an empty map, a small instance)
  // carry one pointer for it: an owned object, and a map's member class and default value.
  struct Aside {
    BSLObject *owned = nullptr;
    CMClass *memberClass = nullptr;
    CMObject *defaultValue = nullptr;
  };
  Aside *FindAside() const { return aside_; }
  Aside &MakeAside();

 private:
  // The entry table's block starts with its capacity and the entries kept for reuse, so a
  // table without members holds neither: no block until the first member.
  struct Block {
    uint32_t capacity = 0;
    uint32_t spareCount = 0;
    Entry *spares = nullptr;
  };
  static Block *BlockOf(Entry **entries) { return reinterpret_cast<Block *>(entries) - 1; }
  uint32_t Capacity() const { return entries_ != nullptr ? BlockOf(entries_)->capacity : 0; }
  // Moves the entries and the kept ones into a block of the capacity.
  void Reblock(uint32_t capacity);
  void Reserve(uint32_t needed);
  void AppendEntry(const SSystem::SString &name, CMObject *value);
  void CopyMembersFrom(CMContext *ctx, CMScriptOwner &source, bool deep);

  // A kept entry, else a new one; its name is whatever it held before.
  Entry *TakeEntry();
  // Keeps an entry whose value has gone, or deletes it past the limit.
  void ParkEntry(Entry *entry);
  void FreeSpareEntries();

  // Sorts the unsorted tail into place; a no-op unless members joined an indexed table.
  void Settle() const {
    if (sorted_.load(std::memory_order_acquire) != count_) SettleTail();
  }
  void SettleTail() const;
  Entry *FindNamed(const wchar_t *name) const;
  // Adds a member whose name is absent: at its sorted place, or at the tail when indexed.
  void AddMember(const wchar_t *name, CMObject *value);
  // A kept or new entry with the name and value, not yet in the table.
  Entry *MakeEntry(const wchar_t *name, CMObject *value);
  // Indexes, names and counts an entry just placed in the array.
  void Placed(Entry *entry);
  // Makes the index once the table is large enough for it.
  void IndexIfLarge();
  void DropIndex();
  bool InOrderAtEnd(const SSystem::SString &name) const;

  Entry **entries_ = nullptr;
  Aside *aside_ = nullptr;
  CMMemberIndex *index_ = nullptr;
  // Written by the table's one writer at a time (its lock or its thread), read by any.
  // Drawn from one process-wide clock, so a table freed and another made at its address
  // never show a cache the same version.
  std::atomic<uint64_t> version_{NextMemberVersion()};
  std::atomic<uint64_t> nameBits_{0};
  uint32_t count_ = 0;
  // Entries from the start that are in sorted order: all of them, but in an indexed table
  // that members joined since the last position was asked for.
  mutable std::atomic<uint32_t> sorted_{0};
  // Null slots were opened (InsertEmptySlots): such a table is kept sorted and unindexed.
  bool holey_ = false;
  void Named(const SSystem::SString &name) {
    nameBits_.store(nameBits_.load(std::memory_order_relaxed) | NameBit(name), std::memory_order_release);
  }
  static uint64_t NextMemberVersion();
  void Changed() { version_.store(NextMemberVersion(), std::memory_order_release); }
};

}  // namespace Calmeth
