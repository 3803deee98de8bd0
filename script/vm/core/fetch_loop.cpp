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
// that the opcode byte lies in the segment; each handler tests its own length.
uint32_t Loop(Context &c, const std::atomic<uint32_t> &global) {
  const void *labels[256];
  for (int op = 0; op < 256; ++op) labels[op] = op < 0x80 ? &&object_mode : &&invalid;
#define RUXAL_LABEL(opcode, Name, mnemonic, form, encoder) labels[opcode] = &&op_##Name;
  RUXAL_BASE_INSTRUCTIONS(RUXAL_LABEL)
#undef RUXAL_LABEL

  const uint8_t *p;
#define RUXAL_NEXT                                                                              \
  if ((c.status.load(std::memory_order_relaxed) | global.load(std::memory_order_relaxed)) != 0) \
    goto done;                                                                                  \
  if (c.ip >= c.codeLength) goto invalid;                                                       \
  p = c.code + c.ip;                                                                            \
  goto *labels[*p];

  RUXAL_NEXT

#define RUXAL_CASE(opcode, Name, mnemonic, form, encoder)                                \
  op_##Name : {                                                                          \
    constexpr uint8_t kLength = ExtensionLength(opcode) != 0                             \
                                    ? ExtensionLength(opcode)                            \
                                    : FormLength(InstructionForm::form);                 \
    if (kLength > 1 && c.codeLength - c.ip < kLength) goto invalid;                      \
    Execute_##Name(c, p);                                                                \
    RUXAL_NEXT                                                                           \
  }
  RUXAL_BASE_INSTRUCTIONS(RUXAL_CASE)
#undef RUXAL_CASE

object_mode:
  ExecuteObjectMode(c);
  RUXAL_NEXT
invalid:
  ExecuteInvalid(c);
  RUXAL_NEXT
#undef RUXAL_NEXT

done:
  return c.status.load(std::memory_order_relaxed) | global.load(std::memory_order_relaxed);
}

}  // namespace

uint32_t RunInstructions(Context &context) {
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
    status = Loop(context, runtime.globalStatus);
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

uint32_t ExecuteInstruction(Context &context) {
  if (context.ip >= context.codeLength) {
    ExecuteInvalid(context);
  } else {
    context.dispatch[context.code[context.ip]](context);
  }
  return context.GetStatus();
}

}  // namespace BVSMovena2
