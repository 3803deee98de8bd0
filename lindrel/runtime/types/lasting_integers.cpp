#include "lindrel/runtime/types/lasting_integers.h"

#include <mutex>
#include <unordered_map>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

// Distinct values of a game's scripts: literals and the plain result types. The records and
// their type objects take ~130 bytes each.
constexpr std::size_t kTableLimit = 4096;

struct Key {
  std::int64_t value;
  std::int64_t range;
  bool operator==(const Key& other) const { return value == other.value && range == other.range; }
};

std::uint64_t Mix(const Key& key) {
  std::uint64_t h = static_cast<std::uint64_t>(key.value) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(key.range) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  return h ^ (h >> 29);
}

struct KeyHash {
  std::size_t operator()(const Key& key) const { return static_cast<std::size_t>(Mix(key)); }
};

// Never destroyed: its records are pointed at until the process ends.
struct Table {
  std::mutex lock;
  std::unordered_map<Key, const BVSTypeInfo*, KeyHash> records;
};

Table& TheTable() {
  static Table* table = new Table;
  return *table;
}

// Each thread looks in its own few slots first, without the lock; a slot only ever points at
// a lasting record.
struct Slot {
  std::int64_t value;
  std::int64_t range;
  const BVSTypeInfo* record;
};
constexpr std::uint32_t kSlots = 256;
constinit thread_local Slot tSlots[kSlots] = {};

}  // namespace

const BVSTypeInfo* BVSLastingIntegers::Find(std::int64_t value, std::int64_t range) {
  const Key key{value, range};
  Slot& slot = tSlots[Mix(key) & (kSlots - 1)];
  if (slot.record != nullptr && slot.value == value && slot.range == range) return slot.record;
  Table& table = TheTable();
  const BVSTypeInfo* record = nullptr;
  {
    std::lock_guard<std::mutex> hold(table.lock);
    const auto found = table.records.find(key);
    if (found != table.records.end()) {
      record = found->second;
    } else {
      if (table.records.size() >= kTableLimit) return nullptr;
      auto* made = new BVSTypeInfo(0, new BVSInteger(value, range));
      made->MakeTypeObjectLasting();
      table.records.emplace(key, made);
      record = made;
    }
  }
  slot = Slot{value, range, record};
  return record;
}
