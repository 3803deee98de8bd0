// The values of one machine that can hold other values (objects, maps, scopes, function
// objects, arrays, references), so that cycles among them can be found and broken: reference
// counting alone never frees two objects that hold each other.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Calmeth {

class CMContext;
class CMCycleRegistry;
class CMObject;

// What a value holds with a counted reference, one call per reference (tests, the collector).
class CMHeldVisitor {
 public:
  virtual void Held(CMObject *value) = 0;

 protected:
  ~CMHeldVisitor() = default;
};

// A member of each container value: it joins the registry current on its thread when the
// value is made, and leaves it when the value goes. It is the registry's number and the
// value's slot in the registry's table: joining and leaving allocate nothing, and the two
// 32-bit fields fit beside a value's own.
class CMCycleMembership {
 public:
  explicit CMCycleMembership(CMObject *object);
  ~CMCycleMembership();
  CMCycleMembership(const CMCycleMembership &) = delete;
  CMCycleMembership &operator=(const CMCycleMembership &) = delete;

 private:
  friend class CMCycleRegistry;
  uint32_t registry_ = 0;  // 0: none
  uint32_t slot_ = 0;
};

class CMCycleRegistry {
 public:
  CMCycleRegistry();
  // Values still registered forget the registry.
  ~CMCycleRegistry();
  CMCycleRegistry(const CMCycleRegistry &) = delete;
  CMCycleRegistry &operator=(const CMCycleRegistry &) = delete;

  // The registry that values made on this thread now join (null: none); set while a
  // machine's code runs.
  class Scope {
   public:
    explicit Scope(CMCycleRegistry *registry) : saved_(current_) { current_ = registry; }
    ~Scope() { current_ = saved_; }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

   private:
    CMCycleRegistry *saved_;
  };

  // Finds the registered values that only other registered values (and the extra holders
  // listed, each holding one reference) keep, and frees them: each is held, emptied on its
  // release path and let go. A value reachable from anything else is never touched. Runs
  // while no other thread uses the machine's values. Answers how many values were freed.
  // The freed among the extra holders' values are taken out of that list, their reference
  // given back.
  uint64_t Collect(CMContext *ctx, std::vector<CMObject *> &extraHeld);
  size_t GetCount() const { return count_.load(std::memory_order_relaxed); }

 private:
  friend class CMCycleMembership;
  static thread_local CMCycleRegistry *current_;
  // The live registry of a number; null once it is gone.
  static CMCycleRegistry *OfNumber(uint32_t number);
  // The collector's tables are indexed by slot: a value's own membership says where it is.
  struct Tally;
  struct Marking;
  // The slot of a value registered here, or -1 (not a container, another registry's, none).
  int64_t SlotOf(CMObject *value, const std::vector<CMObject *> &values) const;
  // The registry's number among the live ones (up to 16,777,215 live at once); 0 when none
  // could be given (its values are then freed by their counts alone, as values made outside
  // a machine's code are).
  uint32_t number_ = 0;
  // The guard word of the slots (1 free): a value's joining and leaving take it briefly.
  int32_t lockWord_ = 1;
  // Each value at its membership's slot. A free slot holds the next free one's number,
  // shifted left with the low bit set (a value's address has it clear); the newest freed
  // slot is taken first.
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  // In chunks of 4,096: the table grows without moving what it holds, and keeps at most one
  // chunk more than it uses.
  class SlotTable {
   public:
    size_t size() const { return size_; }
    uintptr_t &operator[](size_t i) { return chunks_[i >> kChunkBits][i & (kChunkSlots - 1)]; }
    void push_back(uintptr_t value) {
      if ((size_ >> kChunkBits) == chunks_.size()) chunks_.emplace_back(new uintptr_t[kChunkSlots]);
      (*this)[size_++] = value;
    }
    void clear() {
      chunks_.clear();
      size_ = 0;
    }

   private:
    static constexpr size_t kChunkBits = 12;
    static constexpr size_t kChunkSlots = size_t{1} << kChunkBits;
    std::vector<std::unique_ptr<uintptr_t[]>> chunks_;
    size_t size_ = 0;
  };
  SlotTable slots_;
  uint32_t freeSlot_ = kNoSlot;
  std::atomic<size_t> count_{0};
};

}  // namespace Calmeth
