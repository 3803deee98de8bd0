#include "script/vm/core/fetch_loop.h"

#include "script/vm/core/base_handlers.h"
#include "script/vm/core/dispatch_table.h"
#include "script/vm/core/instruction_set.h"
#include "script/vm/core/runtime.h"
#include "system/platform/trace.h"
#include "system/thread/s_critical_section.h"

namespace BVSMovena2 {

namespace {

// The inner loop: threaded dispatch (one indirect jump per handler) over the inlined
// handler bodies. The instruction pointer lives in a register as a host pointer p into the
// code segment and goes back to the context as p - code when the loop stops; the code
// segment does not change while the loop runs (a far transfer stops it).
//
// Before each instruction both status words are tested; the loop stops when either is set.
// The bounds test is each handler's own: with its constant length L it tests that the
// instruction and the opcode byte after it lie in the segment (p + L < end), so the next
// fetch needs no test of its own (a taken transfer has tested its target). Only the last
// instruction of a segment fails that test; it runs through the checked dispatch table and
// the loop goes on from the context's instruction pointer, which is tested before the fetch.
// What the handler's test adds to p: the length, less one for instructions that never go on
// to the next byte (transfers and break: they jump to a target they test, or stop the loop),
// which may therefore end the segment without taking the slow path.
constexpr uint32_t FittingLength(uint8_t opcode, InstructionForm form) {
  const uint32_t length = FormLength(form);
  switch (opcode) {
    case 0xD0: case 0xD1: case 0xD4: case 0xD5: case 0xD8: case 0xFD: return length - 1;
    default: return length;
  }
}

template <bool Budgeted>
uint32_t Loop(Context &c, const std::atomic<uint32_t> &global, uint64_t budget) {
  // The handlers' addresses, filled on the first run (every thread writes the same values).
  static std::atomic<const void *> labels[256];
  static std::atomic<bool> labelsReady{false};
  if (!labelsReady.load(std::memory_order_acquire)) {
    for (int op = 0; op < 256; ++op) labels[op].store(op < 0x80 ? &&object_mode : &&invalid, std::memory_order_relaxed);
#define RUXAL_LABEL(opcode, Name, mnemonic, form, encoder) labels[opcode].store(&&op_##Name, std::memory_order_relaxed);
    RUXAL_BASE_INSTRUCTIONS(RUXAL_LABEL)
#undef RUXAL_LABEL
    labelsReady.store(true, std::memory_order_release);
  }

  const uint8_t *const code = c.code;
  const uint32_t length = c.codeLength;
  const uintptr_t end = reinterpret_cast<uintptr_t>(code) + length;
  // Kept in a register: otherwise every dispatch computes the table's address again.
  const std::atomic<const void *> *table = labels;
  asm("" : "+r"(table));
  const uint8_t *p = nullptr;

#define RUXAL_STATUS_TEST                                                                    \
  if (__builtin_expect(                                                                      \
          (c.status.load(std::memory_order_relaxed) | global.load(std::memory_order_relaxed)) != 0, 0)) \
    goto done;                                                                               \
  if constexpr (Budgeted) {                                                                  \
    if (budget-- == 0) goto done;                                                            \
  }
#define RUXAL_NEXT  \
  RUXAL_STATUS_TEST \
  goto *table[*p].load(std::memory_order_relaxed);

  // Entry, and after an instruction that left its instruction pointer in the context.
resume:
  if (__builtin_expect((c.status.load(std::memory_order_relaxed) | global.load(std::memory_order_relaxed)) != 0, 0))
    goto stopped;
  if constexpr (Budgeted) {
    if (budget-- == 0) goto stopped;
  }
  if (c.ip >= length) {
    ExecuteInvalid(c);
    goto stopped;
  }
  p = code + c.ip;
  goto *table[*p].load(std::memory_order_relaxed);

#define RUXAL_CASE(opcode, Name, mnemonic, form, encoder)                                         \
  op_##Name : {                                                                                   \
    if (__builtin_expect(reinterpret_cast<uintptr_t>(p) + FittingLength(opcode, InstructionForm::form) >= end, 0)) \
      goto last_in_segment;                                                                       \
    Execute_##Name(c, p);                                                                              \
    if (p == nullptr) goto resume; /* left the segment: the context holds ip */                        \
    RUXAL_NEXT                                                                                         \
  }
  RUXAL_BASE_INSTRUCTIONS(RUXAL_CASE)
#undef RUXAL_CASE

last_in_segment:
  c.ip = static_cast<uint32_t>(p - code);
  kDispatchTable[*p](c);  // tests that the instruction fits
  goto resume;
object_mode:
  ExecuteObjectMode(c);
  RUXAL_NEXT
invalid:
  ExecuteInvalid(c);
  RUXAL_NEXT
#undef RUXAL_NEXT
#undef RUXAL_STATUS_TEST

done:
  c.ip = static_cast<uint32_t>(p - code);
stopped:
  return c.status.load(std::memory_order_relaxed) | global.load(std::memory_order_relaxed);
}

template <bool Budgeted>
uint32_t Run(Context &context, uint64_t budget) {
  RuntimeState &runtime = Runtime();
  {
    // Counting in under the lock closes the race with BeginObjectHeapAccess: a pause set
    // before this point is seen here, one set after it waits for this processor.
    SSystem::SCriticalSection::ScopedLock lock(runtime.processorLock);
    const uint32_t global = runtime.globalStatus.load(std::memory_order_relaxed);
    if ((global & Status::kHeapAccessPause) != 0) return global | context.GetStatus();
    runtime.runningCount.fetch_add(1, std::memory_order_relaxed);
  }
  uint32_t status;
  try {
    status = Loop<Budgeted>(context, runtime.globalStatus, budget);
  } catch (...) {
    SSystem::Trace("exception in Context::ExecuteCore\n");
    context.RaiseStatus(Status::kInvalidInstruction);
    status = context.GetStatus();
  }
  {
    SSystem::SCriticalSection::ScopedLock lock(runtime.processorLock);
    runtime.runningCount.fetch_sub(1, std::memory_order_relaxed);
  }
  // Stopped for a pause: tell the heap accessor at once rather than at its next poll.
  if ((status & Status::kHeapAccessPause) != 0) SignalProcessorStopped();
  return status;
}

}  // namespace

uint32_t RunInstructions(Context &context) { return Run<false>(context, 0); }
uint32_t RunInstructions(Context &context, uint64_t budget) { return Run<true>(context, budget); }

uint32_t ExecuteInstruction(Context &context) {
  if (context.ip >= context.codeLength) {
    ExecuteInvalid(context);
  } else {
    context.dispatch[context.code[context.ip]](context);
  }
  return context.GetStatus();
}

}  // namespace BVSMovena2
