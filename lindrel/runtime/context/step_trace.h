// The ring of a context's most recent steps, written by the one thread that runs the context
// and read lock-free by others (the running game's state documents and error reports). The
// context writes it itself, in line, for every step a handler runs inside its own.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// One instruction of the trace, or a run of them: the position and opcode of its first step and
// the number of steps after it in one word (position | further << 32 | opcode << 40), and the
// milliseconds it was stamped with. A run's further steps follow one another in the code, so a
// reader finds each one's position and opcode there (RunStepEnd). Whether a slot read is whole
// is told by the write counter (see Record), so the writer stores two words a slot: the word in
// `entries` and the milliseconds in `stamps`, at the slot's index in both (kept apart, each store
// addresses its slot by the index itself, scaled, with no multiply for a slot's size).
//
// The count lies below the opcode so that a run's word is its count plus a constant (the opcode
// and the steps its writer always runs), shifted once.
struct BVSStepTraceSlot {
  static std::uint32_t Position(std::uint64_t entry) { return static_cast<std::uint32_t>(entry); }
  static std::uint8_t Opcode(std::uint64_t entry) { return static_cast<std::uint8_t>(entry >> 40); }
  // The steps after the first that the slot stands for.
  static std::uint32_t Further(std::uint64_t entry) { return static_cast<std::uint8_t>(entry >> 32); }
};

class BVSStepTrace {
 public:
  // A step position no step has: "not known".
  static constexpr std::uint32_t kUnknownStep = UINT32_MAX;
  // Slots a reader takes at most, and steps it gets at most; the ring holds twice as many
  // slots, so that the newest kTraceSlots are whole even while the writer is inside the next.
  static constexpr std::size_t kTraceSlots = 128;
  static constexpr std::size_t kTraceRing = 2 * kTraceSlots;

  // One executed instruction, stamped with trace_ms; lock-free, no allocation. Returns the
  // count before it. Slot n is written after the counter said n and before it says n + 1: a
  // reader that read a slot's fields and then (after an acquire fence) sees the counter below
  // n + kTraceRing knows that no later lap wrote into them.
  std::uint64_t RecordInstruction(std::uint32_t ip, std::uint8_t opcode, std::uint32_t ms) {
    const std::uint64_t n = trace_counter.load(std::memory_order_relaxed);
    // Keeps this slot's fields after the counter's last value for a reader's fence.
    std::atomic_thread_fence(std::memory_order_release);
    const std::size_t at = n % kTraceRing;
    entries[at].store(ip | static_cast<std::uint64_t>(opcode) << 40, std::memory_order_relaxed);
    stamps[at].store(ms, std::memory_order_relaxed);
    // The slot's own word tells its last step (see NewestLast): no store of it per step.
    CountSlot();
    if (ClockDue(n)) [[unlikely]] RefreshClock();
    return n;
  }
  std::uint64_t Record(std::uint32_t ip, std::uint8_t opcode) {
    return RecordInstruction(ip, opcode, trace_ms.load(std::memory_order_relaxed));
  }
  // `count` steps run together, one after another in the code from `ip` (at most 256): one
  // slot stands for them all, written as one instruction's. `last` is the position of the last
  // of them, when the caller knows it (a later step joined after it extends the slot).
  void RecordSteps(std::uint32_t ip, std::uint8_t opcode, std::uint32_t count, std::uint32_t last = kUnknownStep) {
    if (count == 0) return;
    const std::uint64_t n = WriteRun(ip, opcode, count - 1);
    KnowNewestLast(n + 1, last);
  }
  // A run of 1 + `kFixed` + `more` steps from `ip` (at most 256) whose last step is not known:
  // the slot and the counts, and no note of its end (NewestLast: a slot of one step ends with
  // itself, which is what RecordInstruction's slot says). `kFixed` counts the steps a writer
  // always runs with the first (a jump's load), folded into the slot's constant part.
  template <std::uint32_t kFixed = 0>
  void RecordRun(std::uint32_t ip, std::uint8_t opcode, std::uint32_t more) {
    WriteRun<kFixed>(ip, opcode, more);
  }
  // `count` steps run together right after the step at `before`, each following the one before
  // it as the readers find it (RunStepEnd): when the newest slot's last step is the one at
  // `before`, the slot stands for them too (one more store; a reader sees the slot as it was or
  // with all of them, either whole) and true; else false, and nothing was recorded. `last` is
  // the position of the last of them, when the caller knows it.
  bool ExtendNewest(std::uint32_t before, std::uint32_t count, std::uint32_t last = kUnknownStep) {
    const std::uint64_t n = trace_counter.load(std::memory_order_relaxed);
    if (n == 0) return false;
    std::atomic<std::uint64_t> &slot = entries[(n - 1) % kTraceRing];
    const std::uint64_t entry = slot.load(std::memory_order_relaxed);
    if (NewestLast(n, entry) != before) return false;
    if (BVSStepTraceSlot::Further(entry) + count > 255) return false;
    // The count field cannot carry over into the opcode: it stays at most 255.
    slot.store(entry + (static_cast<std::uint64_t>(count) << 32), std::memory_order_relaxed);
    AddByWriter(further_steps, count);
    KnowNewestLast(n, last);
    return true;
  }
  // Forgets which step the newest slot ends with (the ring was cleared by its owner).
  void ForgetNewestStep() { KnowNewestLast(UINT64_MAX, kUnknownStep); }
  // Executed steps since the ring was cleared.
  std::uint64_t StepCount() const {
    const std::uint64_t slots = trace_counter.load(std::memory_order_acquire);
    return slots + further_steps.load(std::memory_order_relaxed);
  }

  // The slots' words and their milliseconds (BVSStepTraceSlot), slot n at n % kTraceRing.
  std::array<std::atomic<std::uint64_t>, kTraceRing> entries{};
  std::array<std::atomic<std::uint32_t>, kTraceRing> stamps{};
  // The write counter: the number of slots written.
  std::atomic<std::uint64_t> trace_counter{0};
  // The steps slots stood for beyond one each: with the counter, the step count.
  std::atomic<std::uint64_t> further_steps{0};
  static_assert(sizeof(std::atomic<std::uint64_t>) == 8 && std::atomic<std::uint64_t>::is_always_lock_free);
  // The milliseconds slots are stamped with, kept at most a tick old by their owner, so that no
  // step reads a clock of its own.
  std::atomic<std::uint32_t> trace_ms{0};
  // Slots between two calls of the owner's clock refresh by the writer itself (a game run
  // without a thread that refreshes trace_ms). Every slot moves the counter by one, so the
  // writer meets each multiple; a slot stands for one step or a run of up to 256.
  static constexpr std::uint64_t kClockRefreshSlots = 512;
  // Called by the writer with the first slot of each kClockRefreshSlots (null: nothing to
  // refresh).
  void (*clock_refresh)(BVSStepTrace &trace) = nullptr;

 private:
  // The position of the newest slot's last step (the slot before `n`, whose word is `entry`), or
  // kUnknownStep. A slot of one instruction (RecordInstruction) ends with its own position; a
  // run's slot, or one extended, ends where its writer said, noted with the count it left, and
  // else nowhere known.
  std::uint32_t NewestLast(std::uint64_t n, std::uint64_t entry) const {
    if (newestLastAt_ == n) return newestLast_;
    if (BVSStepTraceSlot::Further(entry) != 0) return kUnknownStep;
    return BVSStepTraceSlot::Position(entry);
  }
  // Writes the next slot, a run of 1 + `kFixed` + `more` steps, and returns its number.
  template <std::uint32_t kFixed = 0>
  std::uint64_t WriteRun(std::uint32_t ip, std::uint8_t opcode, std::uint32_t more) {
    // The further steps first, the fixed ones with them (readers only add this count to the
    // counter, as before: it was always raised ahead of the counter).
    const std::uint64_t wide = more;
    AddByWriter(further_steps, wide + kFixed);
    const std::uint64_t n = trace_counter.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    const std::size_t at = n % kTraceRing;
    // Count and opcode as one 16-bit field, the count below: the count plus a constant (the
    // opcode and the fixed steps), shifted once.
    entries[at].store(ip | (wide + (kFixed | static_cast<std::uint64_t>(opcode) << 8)) << 32, std::memory_order_relaxed);
    stamps[at].store(trace_ms.load(std::memory_order_relaxed), std::memory_order_relaxed);
    CountSlot();
    if (ClockDue(n)) [[unlikely]] RefreshClock();
    return n;
  }
  // Whether the slot numbered `n` starts a stretch of kClockRefreshSlots (the first of a run
  // among them): tested on the counter's old value, which the writer holds in a register anyway,
  // no compare with a stored mark.
  static bool ClockDue(std::uint64_t n) { return (n & (kClockRefreshSlots - 1)) == 0; }
  // The counts have one writer, so a count it raises is added where it lies: on x86-64 one add
  // to memory without a lock (a reader sees the old word or the new one, whole), not a load, an
  // add and a store. The counter's add keeps the slot's stores before it (as a release store
  // does): the slot is written before the counter says it is.
  static void AddByWriter(std::atomic<std::uint64_t> &count, std::uint64_t amount) {
#if defined(__x86_64__) && defined(__GNUC__)
    asm volatile("addq %1, %0" : "+m"(count) : "er"(amount));
#else
    count.store(count.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
#endif
  }
  void CountSlot() {
#if defined(__x86_64__) && defined(__GNUC__)
    asm volatile("addq $1, %0" : "+m"(trace_counter) : : "memory");
#else
    trace_counter.store(trace_counter.load(std::memory_order_relaxed) + 1, std::memory_order_release);
#endif
  }
  // Out of line, so that the slot writers stay small where they are inlined.
  [[gnu::noinline, gnu::cold]] void RefreshClock();
  void KnowNewestLast(std::uint64_t at, std::uint32_t last) {
    newestLastAt_ = at;
    newestLast_ = last;
  }
  // The writer's own (only the one thread that runs the context writes the ring, and no reader
  // needs them): the last step of the newest slot as its writer said, and the count after that
  // slot (UINT64_MAX: none said).
  std::uint64_t newestLastAt_ = UINT64_MAX;
  std::uint32_t newestLast_ = kUnknownStep;
};
