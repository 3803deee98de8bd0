// Map objects: an array whose elements also have names. Elements keep the order in which their
// names were first stored; the ordered name table gives each name its index. Generic objects
// build their members on it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_shared_table.h"

namespace Sorvath {

class LContext;

class LMapObj : public LArrayObj {
 public:
  // Hashed, and looked up by the text of a name as it comes, without a string made of it; the
  // text forms list the names in their order (SortedNames).
  // The table keeps each name's hash beside it, so that a look-up compares only the names of
  // its own hash.
  // Names are short texts: four units are mixed in at a time, two into each of two sums that
  // do not wait on each other, and the sums spread once at the end (the table's order is never
  // shown: listings sort the names). The hash was most of a look-up by a long name.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::u32string_view name) const {
      constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
      constexpr uint64_t kOther = 0xC2B2AE3D27D4EB4Full;
      const char32_t *unit = name.data();
      size_t left = name.size();
      uint64_t h = left * kMix;
      uint64_t g = left ^ kOther;
      for (; left >= 4; left -= 4, unit += 4) {
        h = std::rotl((h ^ Pair(unit)) * kMix, 29);
        g = std::rotl((g ^ Pair(unit + 2)) * kOther, 31);
      }
      if (left >= 2) {
        h = std::rotl((h ^ Pair(unit)) * kMix, 29);
        left -= 2;
        unit += 2;
      }
      if (left != 0) g = (g ^ unit[0]) * kOther;
      h = (h ^ std::rotl(g, 32)) * 0xD6E8FEB86659FD93ull;
      h ^= h >> 32;
      h *= kMix;
      return static_cast<size_t>(h ^ (h >> 29));
    }
    // Two units as one word, in the order they lie.
    static uint64_t Pair(const char32_t *unit) {
      uint64_t pair;
      std::memcpy(&pair, unit, sizeof pair);
      return pair;
    }
  };
  // Names are equal by their lengths and their units, the units of a longer name in one
  // compare: the units' own three-way compare, one unit at a time, was most of a look-up's
  // compare of a found name. A short name's few units are compared in line.
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::u32string_view a, std::u32string_view b) const {
      const size_t n = a.size();
      if (n != b.size()) return false;
      if (n <= kShortName) {
        for (size_t i = 0; i < n; ++i) {
          if (a[i] != b[i]) return false;
        }
        return true;
      }
      return std::memcmp(a.data(), b.data(), n * sizeof(char32_t)) == 0;
    }
    static constexpr size_t kShortName = 4;
  };
  // The names and their indexes, hashed. Each name is one block holding its units, its hash
  // and its index, so that a new name costs one allocation, and the hash a look-up made serves
  // the addition after it without a second search. The buckets are a power of two, chosen by
  // the hash's low bits: no division per look-up. Names are never moved once made, so that what
  // a look-up found stays valid through the table's growth.
  class NameMap {
   public:
    struct value_type {
      std::u32string_view first;  // the units, kept in the name's own block
      uint64_t second;            // the element's index
    };

   private:
    struct Node {
      value_type entry;  // first, so that an entry is its node
      Node *next;
      size_t hash;
      char32_t *Units() { return reinterpret_cast<char32_t *>(this + 1); }
    };

   public:
    template <bool kConst>
    class Iter {
     public:
      using Entry = std::conditional_t<kConst, const value_type, value_type>;
      Iter() = default;
      Entry &operator*() const { return m_pNode->entry; }
      Entry *operator->() const { return &m_pNode->entry; }
      Iter &operator++() {
        m_pNode = m_pNode->next;
        if (m_pNode == nullptr) Settle(m_iBucket + 1);
        return *this;
      }
      bool operator==(const Iter &other) const { return m_pNode == other.m_pNode; }

     private:
      friend class NameMap;
      Iter(Node *const *buckets, size_t count, size_t from) : m_pBuckets(buckets), m_nBuckets(count) {
        Settle(from);
      }
      void Settle(size_t from) {
        for (m_iBucket = from; m_iBucket < m_nBuckets; ++m_iBucket) {
          if ((m_pNode = m_pBuckets[m_iBucket]) != nullptr) return;
        }
        m_pNode = nullptr;
      }
      Node *const *m_pBuckets = nullptr;
      size_t m_nBuckets = 0;
      size_t m_iBucket = 0;
      Node *m_pNode = nullptr;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    NameMap() = default;
    NameMap(const NameMap &other);
    NameMap(NameMap &&other) noexcept;
    NameMap &operator=(NameMap other) noexcept {
      Swap(other);
      return *this;
    }
    ~NameMap() { clear(); }

    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    iterator begin() { return iterator(m_pBuckets, m_nBuckets, 0); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(m_pBuckets, m_nBuckets, 0); }
    const_iterator end() const { return const_iterator(); }

    // The entry of a name whose hash (NameHash) is given, or null.
    const value_type *Find(std::u32string_view name, size_t hash) const {
      if (m_nSize == 0) return nullptr;
      for (const Node *node = m_pBuckets[hash & (m_nBuckets - 1)]; node != nullptr; node = node->next) {
        if (node->hash == hash && NameEqual()(node->entry.first, name)) return &node->entry;
      }
      return nullptr;
    }
    // Adds a name the table does not have, by the hash its look-up made.
    value_type *Add(std::u32string_view name, size_t hash, uint64_t index);
    // Takes out the entry an iterator is at; the iterator to the next one.
    iterator erase(iterator at);
    // Takes out an entry of this table.
    void Remove(const value_type *entry);
    void clear() noexcept;
    void Swap(NameMap &other) noexcept {
      std::swap(m_pBuckets, other.m_pBuckets);
      std::swap(m_nBuckets, other.m_nBuckets);
      std::swap(m_nSize, other.m_nSize);
    }

   private:
    static Node *MakeNode(std::u32string_view name, size_t hash, uint64_t index);
    static void FreeNode(Node *node) noexcept;
    void Link(Node *node) noexcept {
      Node *&head = m_pBuckets[node->hash & (m_nBuckets - 1)];
      node->next = head;
      head = node;
    }
    void Rehash(size_t count);
    static constexpr size_t kFirstBuckets = 8;

    Node **m_pBuckets = nullptr;
    size_t m_nBuckets = 0;  // a power of two, or 0 before the first name
    size_t m_nSize = 0;
  };
  // The names found last, each in a slot chosen by where its key's units lay, beside the key's
  // units: a String read again as a key (one of a list of names, a member, a local) finds its
  // name there without its hash and the table's buckets, which were most of a look-up by a
  // short String. A slot only guesses: its name is taken only when the key is the same units
  // and equal to the name. A key made afresh each time costs a compare of where its units lie
  // and, where another key lay there before, of its units. A copy of the table keeps none,
  // since its names are other nodes; additions keep them (nothing is taken out), every other
  // write forgets them all.
  class FoundNames {
   public:
    FoundNames() = default;
    FoundNames(const FoundNames &) {}
    FoundNames &operator=(const FoundNames &) {
      Forget();
      return *this;
    }
    // A key made where another lay before (a joined text in a loop) mostly differs from its
    // name in the last unit: told apart there before the units are compared.
    const NameMap::value_type *Find(std::u32string_view key) const {
      if (m_nMisses >= kMissesToRest) {
        if (++m_nMisses >= kMissesToRest + kRestingLookUps) m_nMisses = 0;
        return nullptr;
      }
      const Slot &slot = SlotOf(key.data());
      if (slot.units == key.data() && slot.entry != nullptr) {
        const std::u32string_view name = slot.entry->first;
        const size_t n = key.size();
        if (name.size() == n && (n == 0 || name[n - 1] == key[n - 1]) && NameEqual()(name, key)) {
          m_nMisses = 0;
          return slot.entry;
        }
      }
      ++m_nMisses;
      return nullptr;
    }
    void Keep(std::u32string_view key, const NameMap::value_type *entry) const {
      if (m_nMisses >= kMissesToRest) return;
      Slot &slot = SlotOf(key.data());
      slot.units = key.data();
      slot.entry = entry;
    }
    void Forget() const {
      m_slots.fill(Slot());
      m_nMisses = 0;
    }

   private:
    struct Slot {
      const char32_t *units = nullptr;
      const NameMap::value_type *entry = nullptr;
    };
    Slot &SlotOf(const char32_t *units) const {
      const auto where = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(units));
      return m_slots[(where * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
    }
    static constexpr int kSlotBits = 3;
    // Misses in a row that make the slots rest: a table whose keys are made afresh, or are more
    // Strings than the slots hold, goes by its buckets alone for the next look-ups, then tries
    // the slots again.
    static constexpr uint32_t kMissesToRest = 32;
    static constexpr uint32_t kRestingLookUps = 1024;
    mutable std::array<Slot, size_t{1} << kSlotBits> m_slots{};
    mutable uint32_t m_nMisses = 0;
  };
  // The names, and beside them the declared types by index that generic objects keep (one
  // block for both, so that an object pays one pointer for them).
  struct MemberTable : NameMap {
    std::vector<LType> types;
    FoundNames found;
    void ForgetFound() { found.Forget(); }
  };
  // Shared with the copies of the map until one of them changes its names or types.
  using NameTable = LSharedTable<MemberTable>;

  explicit LMapObj(LClass *cls);
  ~LMapObj() override;

  LObject *GetElementAs(const char32_t *name) override;
  int64_t FindElementAs(const char32_t *name) override;
  const char32_t *GetElementNameAt(LString &name, uint64_t index) override;
  LType GetElementTypeAt(uint64_t index) override;
  LType GetElementTypeAs(const char32_t *name) override;
  // A map never grows through an index: one not below the count raises.
  LObject *SetElementAt(uint64_t index, LObject *object) override;
  // Replaces the element of a name, or appends one under a new name.
  LObject *SetElementAs(const char32_t *name, LObject *object) override;
  // The same by a name of known length: a String key's every unit counts, a zero unit too.
  LObject *GetElementNamed(std::u32string_view name);
  LObject *SetElementNamed(std::u32string_view name, LObject *object);
  int64_t FindElementNamed(std::u32string_view name);
  bool ToString(LString &text) override;
  bool ToExpression(LString &text, uint64_t flags) override;
  LObject *CastClassTo(LClass *target) override;
  LObject *Clone() override;
  LObject *Duplicate() override;
  void Dispose() override;
  void RemoveAt(uint64_t index) override;
  void RemoveAll() override;
  bool AssignFrom(LObject *source) override;
  virtual void RemoveAs(const char32_t *name);

  // The script operations "removeAt" and "removeAs": the removed element (a new reference), or
  // null and no change.
  LObject *TakeAt(uint64_t index);
  LObject *TakeAs(std::u32string_view name);

  // The natives of the map classes; argument 0 is the map.
  static void method_size(LContext &context);
  static void method_has(LContext &context);
  static void method_find(LContext &context);
  static void method_keyAt(LContext &context);
  static void method_removeAt(LContext &context);
  static void method_removeAs(LContext &context);

  static LObject *operator_assign(LObject *left, LObject *right);

  // Appends a member name as the text forms write it: bare in the spaced form when it reads as
  // one word, else quoted and escaped.
  static void AppendName(LString &text, std::u32string_view name, bool compact);
  // The names with their indexes in the order of their texts, as the text forms list them.
  static std::vector<const NameMap::value_type *> SortedNames(const NameMap &names);

  NameTable m_mapNames;
  LSpinLock m_lockNames;

  // What the heap total counts for one name of `units` code units, and for a table's names.
  static uint64_t NameBytes(uint64_t units);
  static uint64_t NameBytesOf(const NameMap &names);

 protected:
  // The entry of a name, or null; under the names lock. A table the map holds alone keeps what
  // it found (FoundNames); a shared one is only read.
  // The hash is made only where no kept name answered; a new name is added by it.
  const NameMap::value_type *FindName(std::u32string_view name, size_t &hash);
  NameTable CopyNames();
  void SetNames(NameTable names);
  // The names in place of the map's, charged as the map's own (a shared table is copied by
  // the first change); the old names' charge goes back. False after raising, names unchanged.
  bool ReplaceNames(NameTable names);
  // Charges a copy just filled for its slots and the names it was given (nothing charged for
  // names yet); without room its names go, after raising.
  void ChargeCopy();
  // Raises ClassCastException when the element class of the map's class does not take the
  // object; the store goes on all the same.
  void TestElementClass(LObject *object) const;
  // Fills a new map of the same family: names copied, elements cloned.
  void CloneInto(LMapObj &copy);

 private:
  // Bytes charged for the names held, under m_lockNames.
  uint64_t m_nNameBytes = 0;
};

}  // namespace Sorvath
