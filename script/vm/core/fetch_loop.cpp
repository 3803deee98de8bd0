#include "script/vm/core/fetch_loop.h"

#include "script/vm/core/base_handlers.h"
#include "script/vm/core/instruction_set.h"
#include "script/vm/core/runtime.h"
#include "system/platform/trace.h"
#include "system/thread/s_critical_section.h"

namespace BVSMovena2 {

namespace {

// The inner loop: threaded dispatch (one indirect jump per handler) over the inlined
// handler bodies. Before each instruction: stop when either status word is set, then test
// that the whole instruction lies in the segment. The
// instruction pointer lives in a register and goes back to the context when the loop stops;
// the code segment does not change while the loop runs (a far transfer stops it).
// Lengths by opcode, for instructions near the end of the segment.
struct LengthTable {
  uint8_t length[256];
};
constexpr LengthTable BuildLengths() {
  LengthTable table{};
  for (int op = 0; op < 256; ++op) table.length[op] = 1;
#define RUXAL_LENGTH(opcode, Name, mnemonic, form, encoder) \
  table.length[opcode] = FormLength(InstructionForm::form);
  RUXAL_BASE_INSTRUCTIONS(RUXAL_LENGTH)
#undef RUXAL_LENGTH
  return table;
}
constexpr LengthTable kLengths = BuildLengths();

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
  uint32_t ip = c.ip;
  const uint8_t *p;
  // Away from the segment's end every instruction fits (none is longer than kLongest); near
  // it, the opcode's own length is tested before its handler runs.
  constexpr uint32_t kLongest = 10;
#define RUXAL_DISPATCH                                 \
  if (uint64_t{ip} + kLongest > length) goto near_end; \
  p = code + ip;                                       \
  goto *labels[*p].load(std::memory_order_relaxed);
#define RUXAL_NEXT                                                                              \
  if ((c.status.load(std::memory_order_relaxed) | global.load(std::memory_order_relaxed)) != 0) \
    goto done;                                                                                  \
  if constexpr (Budgeted) {                                                                     \
    if (budget-- == 0) goto done;                                                               \
  }                                                                                             \
  RUXAL_DISPATCH

  RUXAL_NEXT

#define RUXAL_CASE(opcode, Name, mnemonic, form, encoder) \
  op_##Name : {                                           \
    Execute_##Name(c, p, ip);                             \
    RUXAL_NEXT                                            \
  }
  RUXAL_BASE_INSTRUCTIONS(RUXAL_CASE)
#undef RUXAL_CASE

near_end:
  if (ip >= length) goto invalid;
  p = code + ip;
  if (length - ip < kLengths.length[*p]) goto invalid;
  goto *labels[*p].load(std::memory_order_relaxed);
object_mode:
  ExecuteObjectMode(c);
  RUXAL_NEXT
invalid:
  ExecuteInvalid(c);
  RUXAL_NEXT
#undef RUXAL_NEXT
#undef RUXAL_DISPATCH

done:
  c.ip = ip;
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
