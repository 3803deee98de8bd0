// The processor's fetch loop: fetch the opcode byte, test that the whole instruction lies in
// the code segment, execute it, and go on while the context's status word and the global
// status word are both 0.
#pragma once

#include <cstdint>

#include "vm/core/processor_context.h"

namespace BVSMovena2 {

// Runs instructions. The processor counts itself as running (under the processor lock) only
// when the pause bit is clear. The status words are tested after every instruction that can
// raise a bit or transfer control, so a bit raised by another thread (the pause, an
// interrupt) stops the loop at an instruction boundary within a bounded number of
// instructions: the run of register-only instructions up to the next such instruction.
// Returns the context's status or-ed with the global status word. A host exception from a
// host routine becomes status 0x800 with the trace "exception in Context::ExecuteCore\n".
uint32_t RunInstructions(BVSMovena2Processor::Context &context);

// The same, stopping after at most `budget` instructions: 0 when the budget ran out and no
// status bit is set.
uint32_t RunInstructions(BVSMovena2Processor::Context &context, uint64_t budget);

// Executes exactly one instruction through the context's dispatch table (no running count,
// no pause check); returns the context's status afterwards.
uint32_t ExecuteInstruction(BVSMovena2Processor::Context &context);

}  // namespace BVSMovena2
