// The script objects an engine made that are still alive, so that its end reaches the ones
// that only hold one another (rings of members, elements, bound functions and code), which no
// count frees. Making an object takes the next slot, its end empties it; the object keeps the
// slot's number. A registry is used by its engine's thread alone, as the engine is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace RXS {

class tRXSCustomObject;
class tRXSObjectRegistry;

// Where the objects this thread makes now are listed: the engine whose code runs here, null
// for none (an object made then is nobody's and lives by its counts alone).
extern thread_local constinit tRXSObjectRegistry *t_listingRegistry;

class tRXSObjectRegistry {
 public:
  // Answered by Add when the registry has no room left: the object is then nobody's.
  static constexpr uint32_t kNoSlot = UINT32_MAX;

  tRXSObjectRegistry() = default;
  tRXSObjectRegistry(const tRXSObjectRegistry &) = delete;
  tRXSObjectRegistry &operator=(const tRXSObjectRegistry &) = delete;
  // Objects still listed outlive the registry: they forget it.
  ~tRXSObjectRegistry();

  // The slot the object now holds. Slots are taken in order; when they run out, the ones
  // freed since are closed up (the objects moved told their new slots) or the room grows.
  uint32_t Add(tRXSCustomObject *object) {
    const uint32_t slot = used_;
    if (slot != room_) [[likely]] {
      entries_[slot] = object;
      used_ = slot + 1;
      ++live_;
      return slot;
    }
    return AddMakingRoom(object);
  }
  void Remove(uint32_t slot) {
    entries_[slot] = nullptr;
    --live_;
  }
  // Slots taken so far, in order; a walk reads the count afresh at each step, and objects made
  // meanwhile come at the end (no slot moves while a walk runs: see Walking).
  size_t SlotCount() const { return used_; }
  // The object in a slot; null for one freed.
  tRXSCustomObject *At(size_t slot) const { return entries_[slot]; }
  // Objects listed now.
  size_t LiveCount() const { return live_; }
  // While set, slots are not closed up (the room grows instead), so a walk misses none.
  void Walking(bool walking) { walking_ = walking; }

 private:
  uint32_t AddMakingRoom(tRXSCustomObject *object);

  tRXSCustomObject **entries_ = nullptr;
  uint32_t used_ = 0;
  uint32_t room_ = 0;
  uint32_t live_ = 0;
  bool walking_ = false;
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
