// Chained hash tables keyed by strings that remember the order entries were added in; the LRU
// form forgets the least recently used entries beyond its limit.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "rxs2/core/rxs_string.h"

namespace RXS {

// The engine's string hash; 0 only for the empty string.
uint32_t HashString(const tRXSVariantString *s);
// A computed 0 is turned into 0xFFFFFFFF, also for length 0, so a hash of 0 comes only from
// HashString on a null record.
uint32_t HashText(const char16_t *text, size_t length);

// Same record, or equal non-null texts; null equals only null.
bool KeysEqual(const tRXSVariantString *a, const tRXSVariantString *b);

// Each of the N buckets has one entry inside the table itself, and further entries with the same
// low hash bits hang off it as heap nodes. A second list through all entries keeps their order of
// adding. With N = 1024, hash 5123 falls in bucket 3 (5123 & 1023).
template <typename Value, uint32_t N>
class tRXSOrderedHashTable {
  // The mask N - 1 replaces a division and reaches every bucket only for a power of two: N = 6
  // would give mask 5 and leave buckets 2 and 3 unused.
  static_assert((N & (N - 1)) == 0 && N > 0, "bucket count is a power of two");

 public:
  // kInline marks an entry that is part of the table and must not be deleted; kInUse marks one
  // that holds a key and value.
  static constexpr uint32_t kInUse = 1, kInline = 2;

  struct Entry {
    uint32_t Hash = 0;
    uint32_t Flags = kInline;
    tRXSVariantString *Key = nullptr;
    Value Val{};
    // The chain links join the entries of one bucket; Newer and Older join those of the whole
    // table.
    Entry *ChainPrev = nullptr;
    Entry *ChainNext = nullptr;
    Entry *Newer = nullptr;
    Entry *Older = nullptr;
  };

  tRXSOrderedHashTable() = default;
  // Entries point at each other and into inline_, so a memberwise copy would point into the other
  // table.
  tRXSOrderedHashTable(const tRXSOrderedHashTable &) = delete;
  tRXSOrderedHashTable &operator=(const tRXSOrderedHashTable &) = delete;
  ~tRXSOrderedHashTable() { Clear(); }

  // The caller passes the hash that belongs to the key. The lookup leaves the order as it is.
  Entry *Find(const tRXSVariantString *key, uint32_t hash) {
    Entry *e = &inline_[hash & (N - 1)];
    if ((e->Flags & kInUse) && e->Hash == hash && KeysEqual(e->Key, key)) return e;
    // The chain is searched even when the inline entry is free, because removing that one leaves
    // its chain in place.
    for (e = e->ChainNext; e; e = e->ChainNext)
      if (e->Hash == hash && KeysEqual(e->Key, key)) return e;
    return nullptr;
  }

  // The table takes its own holder of the key.
  Entry *Add(tRXSVariantString *key, uint32_t hash, Value value) {
    // For a key already present the entry keeps its old key record, takes the new value and
    // becomes the newest; no holder is added.
    if (Entry *e = Find(key, hash)) {
      e->Val = std::move(value);
      Unlink(e);
      LinkNewest(e);
      return e;
    }
    Entry *head = &inline_[hash & (N - 1)];
    Entry *e = head;
    // A free inline entry is filled before any node is made; otherwise the new node goes directly
    // behind the head.
    if (head->Flags & kInUse) {
      e = new Entry;
      e->Flags = 0;
      e->ChainPrev = head;
      e->ChainNext = head->ChainNext;
      if (head->ChainNext) head->ChainNext->ChainPrev = e;
      head->ChainNext = e;
    }
    e->Hash = hash;
    e->Flags |= kInUse;
    if (key) key->AddHolder();
    e->Key = key;
    e->Val = std::move(value);
    LinkNewest(e);
    ++count_;
    return e;
  }

  bool Remove(const tRXSVariantString *key, uint32_t hash) {
    Entry *e = Find(key, hash);
    if (!e) return false;
    RemoveEntry(e);
    return true;
  }

  // The entry must be in use in this table. A heap node is deleted here, so the pointer is dead
  // afterwards, while an inline entry stays for reuse.
  void RemoveEntry(Entry *e) {
    Unlink(e);
    tRXSVariantString *k = e->Key;
    e->Key = nullptr;
    e->Val = Value{};
    e->Flags &= ~kInUse;
    if (!(e->Flags & kInline)) {
      e->ChainPrev->ChainNext = e->ChainNext;
      if (e->ChainNext) e->ChainNext->ChainPrev = e->ChainPrev;
      delete e;
    }
    if (--count_ == 0) newest_ = oldest_ = nullptr;
    // The key goes last, when the table no longer refers to it.
    if (k) k->Release();
  }

  void Clear() {
    for (uint32_t i = 0; i < N; ++i) {
      Entry *head = &inline_[i];
      for (Entry *e = head->ChainNext; e;) {
        // Read before the delete, which ends the node that holds the link.
        Entry *next = e->ChainNext;
        if (e->Key) e->Key->Release();
        delete e;
        e = next;
      }
      head->ChainNext = nullptr;
      if ((head->Flags & kInUse) && head->Key) head->Key->Release();
      head->Key = nullptr;
      head->Val = Value{};
      head->Flags = kInline;
      head->Newer = head->Older = nullptr;
    }
    count_ = 0;
    newest_ = oldest_ = nullptr;
  }

  uint32_t Count() const { return count_; }
  Entry *Newest() const { return newest_; }
  Entry *Oldest() const { return oldest_; }

 protected:
  // The entry must be linked: with both neighbours null it counts as the sole one, and newest_ and
  // oldest_ become null.
  void Unlink(Entry *e) {
    if (e->Newer) e->Newer->Older = e->Older; else newest_ = e->Older;
    if (e->Older) e->Older->Newer = e->Newer; else oldest_ = e->Newer;
    e->Newer = e->Older = nullptr;
  }
  void LinkNewest(Entry *e) {
    e->Older = newest_;
    e->Newer = nullptr;
    if (newest_) newest_->Newer = e;
    newest_ = e;
    if (!oldest_) oldest_ = e;
  }

 private:
  Entry inline_[N];
  uint32_t count_ = 0;
  Entry *newest_ = nullptr;
  Entry *oldest_ = nullptr;
};

// Turns the order of adding into an order of use by moving each entry it finds to the newest end.
template <typename Value, uint32_t N>
class tRXSLRUHashTable : public tRXSOrderedHashTable<Value, N> {
  using Base = tRXSOrderedHashTable<Value, N>;

 public:
  using Entry = typename Base::Entry;
  explicit tRXSLRUHashTable(uint32_t limit) : limit_(limit) {}

  // Hides the base lookup rather than overriding it, so Remove and the base Add still search
  // without reordering.
  Entry *Find(const tRXSVariantString *key, uint32_t hash) {
    Entry *e = Base::Find(key, hash);
    if (e) {
      this->Unlink(e);
      this->LinkNewest(e);
    }
    return e;
  }

  // `onDrop` sees each value the limit drops before its entry goes.
  template <typename OnDrop>
  Entry *Add(tRXSVariantString *key, uint32_t hash, Value value, OnDrop onDrop) {
    Entry *e = Base::Add(key, hash, std::move(value));
    while (this->Count() > limit_) {
      Entry *old = this->Oldest();
      // The entry just added is never dropped, so the returned pointer is valid and a limit of 0
      // still keeps one entry.
      if (old == e) break;
      onDrop(old->Val);
      this->RemoveEntry(old);
    }
    return e;
  }
  Entry *Add(tRXSVariantString *key, uint32_t hash, Value value) {
    return Add(key, hash, std::move(value), [](Value &) {});
  }

  uint32_t Limit() const { return limit_; }

 private:
  uint32_t limit_;
};

}  // namespace RXS
