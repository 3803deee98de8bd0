// The script objects an engine made that are still alive, so that its end reaches the ones
// that only hold one another (rings of members, elements, bound functions and code), which no
// count frees. Making an object takes a slot, its end gives the slot back; the object keeps the
// slot's number. A registry is used by its engine's thread alone, as the engine is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace RXS {

class tRXSCustomObject;
class tRXSObjectRegistry;

// Where the objects this thread makes now are listed: the engine whose code runs here, null
// for none (an object made then is nobody's and lives by its counts alone).
extern thread_local constinit tRXSObjectRegistry *t_listingRegistry;

class tRXSObjectRegistry {
 public:
  tRXSObjectRegistry() = default;
  tRXSObjectRegistry(const tRXSObjectRegistry &) = delete;
  tRXSObjectRegistry &operator=(const tRXSObjectRegistry &) = delete;
  // Objects still listed outlive the registry: they forget it.
  ~tRXSObjectRegistry();

  // Answered by Add when the registry has no room left: the object is then nobody's.
  static constexpr uint32_t kNoSlot = UINT32_MAX;

  // The slot the object now holds.
  uint32_t Add(tRXSCustomObject *object) {
    const uint32_t slot = free_;
    if (slot != kNoSlot) [[likely]] {
      free_ = uint32_t(entries_[slot] >> 1);
      entries_[slot] = reinterpret_cast<uintptr_t>(object);
      return slot;
    }
    return Append(object);
  }
  void Remove(uint32_t slot) {
    entries_[slot] = uintptr_t{free_} << 1 | 1u;
    free_ = slot;
  }
  // Slots in use or free, in order. A walk reads the count afresh at each step: objects made
  // meanwhile take free slots or come at the end.
  size_t SlotCount() const { return entries_.size(); }
  // The object in a slot; null for a free one.
  tRXSCustomObject *At(size_t slot) const {
    const uintptr_t e = entries_[slot];
    return e & 1u ? nullptr : reinterpret_cast<tRXSCustomObject *>(e);
  }
  size_t LiveCount() const;

 private:
  uint32_t Append(tRXSCustomObject *object);

  // An object's address, or a free slot: the next free slot's number shifted up, bit 0 set.
  std::vector<uintptr_t> entries_;
  uint32_t free_ = kNoSlot;
};

// While it lives, the objects this thread makes are listed in `registry` (in none for null);
// then the listing goes back to what it was.
class tRXSListingScope {
 public:
  explicit tRXSListingScope(tRXSObjectRegistry *registry) : saved_(t_listingRegistry) {
    t_listingRegistry = registry;
  }
  ~tRXSListingScope() { t_listingRegistry = saved_; }
  tRXSListingScope(const tRXSListingScope &) = delete;
  tRXSListingScope &operator=(const tRXSListingScope &) = delete;

 private:
  tRXSObjectRegistry *saved_;
};

}  // namespace RXS
