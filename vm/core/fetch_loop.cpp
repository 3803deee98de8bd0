#include "vm/core/fetch_loop.h"

#include "vm/core/base_handlers.h"
#include "vm/core/call_groups.h"
#include "vm/core/instruction_groups.h"
#include "vm/core/instruction_set.h"
#include "vm/core/loop_groups.h"
#include "vm/core/runtime.h"
#include "vm/core/stack_window.h"
#include "system/platform/trace.h"

namespace BVSMovena2 {

namespace {

// The inner loop: threaded dispatch (one indirect jump per handler) over the inlined
// handler bodies. The instruction pointer lives in a register as a host pointer p into the
// code segment and goes back to the context as p - code when the loop stops; the code
// segment does not change while the loop runs (a far transfer stops it), so the loop keeps
// it in registers too and hands it to the handlers.
//
// The status words are tested after every instruction that can raise a status bit or
// transfer control, and on entry; the loop stops when either is set. A register-only
// instruction (RegisterOnly) goes straight on to the next, and so do a general or local access,
// a push, a pop and an add.sp that did not fault (a fault tests them). So does a near call that
// did not fault (alone, or with the push of its arguments): a turn of a loop made of calls has a
// return or a jump, which tests, and a recursion that never returns faults on the stack. And so
// does a conditional jump not taken: it moves on to the next instruction, and a loop's turn
// still ends in a transfer that is taken. A budgeted run tests both after every instruction and
// counts each one.
//
// The bounds test is each handler's own: with its constant length L it tests that the
// instruction and the opcode byte after it lie in the segment (p + L < end, one comparison
// with a bound computed per length on entry), so the next fetch needs no test of its own (a
// taken transfer has tested its target). Only the last instruction of a segment fails that
// test; it runs through the context's dispatch table, whose handlers test that the
// instruction fits, and the loop goes on from the context's instruction pointer, which is
// tested before the fetch. What the handler's test adds to p: the length, less one for
// instructions that never go on to the next byte (transfers and break: they jump to a target
// they test, or stop the loop), which may therefore end the segment without taking the slow
// path.
//
// A comparison (or srl by an immediate, the sign test) followed by a conditional jump (cjump
// or cnjump) on the register it wrote runs both in one step: its truth decides the jump,
// which tests its target and is followed by the status test as usual. One bounds test covers
// both; where the segment ends before a whole jump could follow, the comparison runs alone.
// The jump keeps its own handler, so code that jumps onto it runs it alone. A budgeted run
// runs them apart.
constexpr uint32_t FittingLength(uint8_t opcode, InstructionForm form) {
  const uint32_t length = FormLength(form);
  switch (opcode) {
    case 0xD0: case 0xD1: case 0xD4: case 0xD5: case 0xD8: case 0xFD: return length - 1;
    default: return length;
  }
}

// The bodies that may set p to null and leave the new instruction pointer in the context:
// register jumps, calls and returns (to another segment) and the native escape.
constexpr bool MayLeaveSegment(uint8_t opcode) {
  return opcode == 0xD1 || opcode == 0xD5 || opcode == 0xD8 || opcode == 0xFF;
}

// The instructions that run together with a conditional jump on their destination that
// follows them: the comparisons, and srl by an immediate, with which a compiler tests a
// counter's sign bit.
constexpr bool FusesWithConditionalJump(uint8_t opcode) { return IsComparison(opcode) || opcode == 0x94; }

// Push and pop (of one register or a block): they raise a bit only when they fault, and then
// leave p on themselves; otherwise nothing a stop must wait for has happened, and the loop goes
// on untested as after a register instruction (the stop is heard at the next transfer).
constexpr bool StaysOnFault(uint8_t opcode) { return opcode >= 0xDC && opcode <= 0xDF; }

// The longest instruction (move r, imm64).
constexpr uint32_t kLongestInstruction = FormLength(InstructionForm::RI64);

constexpr uint8_t kOpJump = 0xD0;
constexpr uint8_t kOpLoadLocal = 0x88, kOpLoadLocalIndexed = 0x89, kOpStoreLocal = 0x8A, kOpStoreLocalIndexed = 0x8B;
constexpr uint32_t kLocalAccessLength = FormLength(InstructionForm::L0);

constexpr uint8_t kJumpIfClear = 0xD2;
constexpr uint8_t kJumpIfSet = 0xD3;
static_assert((kJumpIfClear & 0xFE) == kJumpIfClear && kJumpIfSet == (kJumpIfClear | 1),
              "the conditional jumps differ in bit 0 only, which is the bit value they jump on");
constexpr uint32_t kConditionalJumpLength = FormLength(InstructionForm::RI32);
constexpr uint32_t kConditionalJumpFit = FittingLength(kJumpIfSet, InstructionForm::RI32);
static_assert(FormLength(InstructionForm::RRI8) + kConditionalJumpFit <= kLongestInstruction,
              "the bound of a fused instruction and its jump is one of those computed on entry");
// The fitting length of a fusing instruction and its jump. Only short forms fuse; the cap keeps
// the index in range where it is written for the others, which never take that path.
constexpr uint32_t FusedFittingLength(InstructionForm form) {
  const uint32_t length = FormLength(form) + kConditionalJumpFit;
  return length <= kLongestInstruction ? length : kLongestInstruction;
}

// The run that `Opcode` heads at p, which fits in the segment (GroupLength).
// A whole loop is looked for first: its body's first instruction would otherwise head a shorter
// run (or none) of its own.
template <uint8_t Opcode>
inline GroupRun RunGroup(Context &c, const std::atomic<uint32_t> &global, CodeSpan s, const uintptr_t *fitBelow,
                         const uint8_t *&p) {
  if constexpr (IsIntegerOperation(Opcode)) {
    if (MayHeadOperationLoop(p)) {
      const LoopRun loop = RunOperationLoop(c, global, s, p);
      p = loop.p;
      if (loop.run != GroupRun::kAlone) return loop.run;
    }
    if constexpr (Opcode == kOpAdd) return RunCounterStep(c, s, fitBelow, p);
    else return GroupRun::kAlone;
  } else if constexpr (Opcode >= kOpFAdd && Opcode <= kOpFMul) {
    if (MayHeadFloatLoop(p)) {
      const LoopRun loop = RunFloatLoop(c, global, s, p);
      p = loop.p;
      if (loop.run != GroupRun::kAlone) return loop.run;
    }
    return RunFloatPair<Opcode>(c, p);
  } else if constexpr (Opcode == kOpMove) {
    if (MayHeadElementLoop(p)) {
      const LoopRun loop = RunElementLoop(c, global, s, p);
      p = loop.p;
      if (loop.run != GroupRun::kAlone) return loop.run;
    }
    return RunMoveOperation(c, p);
  } else if constexpr (Opcode == kOpLoadIndexed) {
    return RunElementUpdate(c, p);
  } else if constexpr (Opcode == kOpLoadDisplaced) {
    return RunLoadOperation(c, p);
  } else {
    return GroupRun::kAlone;
  }
}

// A plain system call (one its owner runs on the spot) is run here and the loop goes on after
// it, without leaving: an entry costs the segment's bounds and the stack's window again. When
// the call moved the code, `enterAgain` asks the caller for a fresh entry.
template <bool Budgeted>
uint32_t Loop(Context &c, const std::atomic<uint32_t> &global, uint64_t budget, bool &enterAgain) {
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

  const CodeSpan span{c.code, c.codeLength};
  const uint8_t *const code = span.code;
  const uintptr_t end = reinterpret_cast<uintptr_t>(code) + span.length;
  // fitBelow[n]: the addresses p with p + n < end, below which an instruction whose fitting
  // length is n fits (one comparison per handler, exact at the segment's end), and a run of
  // instructions of that length too.
  constexpr uint32_t kLongestFit = kLongestGroup > kLongestInstruction ? kLongestGroup : kLongestInstruction;
  uintptr_t fitBelow[kLongestFit + 1];
  for (uint32_t n = 0; n <= kLongestFit; ++n)
    fitBelow[n] = span.length >= n ? end - n : reinterpret_cast<uintptr_t>(code);
  // Kept in a register: otherwise every dispatch computes the table's address again.
  const std::atomic<const void *> *table = labels;
  asm("" : "+r"(table));
  const uint8_t *p = nullptr;
  ReturnNote note = FirstByteNote(c, span);
  // Taken again at resume, where the loop goes on after anything that may have run a host
  // routine (a native escape, another segment, the last instruction of a segment).
  StackWindow window = WindowOf(c);

#define RUXAL_STATUS_TEST                                                                    \
  if (__builtin_expect(                                                                      \
          (c.status.load(std::memory_order_relaxed) | global.load(std::memory_order_relaxed)) != 0, 0)) \
    goto done;                                                                               \
  if constexpr (Budgeted) {                                                                  \
    if (budget-- == 0) goto done;                                                            \
  }
#define RUXAL_DISPATCH goto *table[*p].load(std::memory_order_relaxed);
#define RUXAL_NEXT  \
  RUXAL_STATUS_TEST \
  RUXAL_DISPATCH
  // After a register-only instruction: no status test unless the run is budgeted.
#define RUXAL_NEXT_UNTESTED          \
  if constexpr (Budgeted) {          \
    RUXAL_STATUS_TEST                \
  }                                  \
  RUXAL_DISPATCH

  // Entry, and after an instruction that left its instruction pointer in the context.
resume:
  if (__builtin_expect((c.status.load(std::memory_order_relaxed) | global.load(std::memory_order_relaxed)) != 0, 0))
    goto stopped;
  if constexpr (Budgeted) {
    if (budget-- == 0) goto stopped;
  }
  if (c.ip >= span.length) {
    ExecuteInvalid(c);
    goto stopped;
  }
  p = code + c.ip;
  note = FirstByteNote(c, span);  // a native routine may have moved the selector
  window = WindowOf(c);
  RUXAL_DISPATCH

#define RUXAL_CASE(opcode, Name, mnemonic, form, encoder)                                         \
  op_##Name : {                                                                                   \
    if constexpr (HeadsGroup(opcode) && !Budgeted) {                                              \
      /* a run of instructions this one heads, when it fits; otherwise this one alone */        \
      if (__builtin_expect(reinterpret_cast<uintptr_t>(p) < fitBelow[GroupLength(opcode)], 1)) { \
        const GroupRun run = RunGroup<opcode>(c, global, span, fitBelow, p);                              \
        if (run == GroupRun::kTested) {                                                           \
          RUXAL_NEXT                                                                              \
        }                                                                                         \
        if (run == GroupRun::kUntested) {                                                         \
          RUXAL_NEXT_UNTESTED                                                                     \
        }                                                                                         \
      }                                                                                           \
    }                                                                                             \
    if constexpr (FusesWithConditionalJump(opcode) && !Budgeted) {                                \
      /* one test for the instruction and a conditional jump after it; near the end of the */    \
      /* segment the instruction runs alone */                                                    \
      if (__builtin_expect(reinterpret_cast<uintptr_t>(p) >=                                      \
                               fitBelow[FusedFittingLength(InstructionForm::form)], \
                           0)) {                                                                  \
        if (reinterpret_cast<uintptr_t>(p) >= fitBelow[FittingLength(opcode, InstructionForm::form)]) \
          goto last_in_segment;                                                                   \
        Execute_##Name(c, p, span);                                                               \
        RUXAL_NEXT_UNTESTED                                                                       \
      }                                                                                           \
      const uint8_t a = p[1];                                                                     \
      uint64_t truth; /* bit 0 */                                                                 \
      if constexpr (IsComparison(opcode)) {                                                       \
        truth = Compare<opcode>(c.registers[a], c.registers[p[2]]);                               \
        c.registers[a] = Truth(truth != 0);                                                       \
      } else {                                                                                    \
        truth = c.registers[p[2]] >> (p[3] & 63);                                                 \
        c.registers[a] = truth;                                                                   \
      }                                                                                           \
      p += FormLength(InstructionForm::form);                                                     \
      /* the next opcode and its register, read at once, against the conditional jump on a */   \
      /* that jumps for this truth: cjump (odd) jumps on bit 0 set, cnjump (even) on bit 0 clear */ \
      const uint32_t pair = ReadU16(p);                                                           \
      const uint32_t jumping = kJumpIfClear | static_cast<uint32_t>(truth & 1) | uint32_t{a} << 8; \
      if (__builtin_expect(pair == jumping, 1)) { /* loops jump back */                           \
        TakeRelativeJump(c, span, p + 2, kConditionalJumpLength, p);                              \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      if ((pair ^ 1) == jumping) { /* the other one: it falls through, as a register step */     \
        p += kConditionalJumpLength;                                                              \
        RUXAL_NEXT_UNTESTED                                                                       \
      }                                                                                           \
      RUXAL_NEXT_UNTESTED                                                                         \
    } else if (__builtin_expect(                                                                  \
                   reinterpret_cast<uintptr_t>(p) >= fitBelow[FittingLength(opcode, InstructionForm::form)], 0)) { \
      goto last_in_segment;                                                                       \
    } else if constexpr (IsGeneralMemory(opcode)) {                                               \
      /* tested only when the access may have raised a bit: a fault of its own */                 \
      bool raised = false;                                                                        \
      GeneralMemory<opcode>(c, p, raised);                                                        \
      if (__builtin_expect(raised, 0)) {                                                          \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      RUXAL_NEXT_UNTESTED                                                                         \
    } else if constexpr (opcode == kOpPush && !Budgeted) {                                        \
      /* an argument and the call after it, or the push alone */                                 \
      if (PushAndCall(c, span, window, fitBelow, note, p)) {                                      \
        RUXAL_NEXT_UNTESTED                                                                       \
      }                                                                                           \
      /* a frame's entry whole */                                                                 \
      const GroupRun entry = FrameEntry(c, window, fitBelow, p);                                  \
      if (entry == GroupRun::kTested) {                                                           \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      if (entry == GroupRun::kUntested) {                                                         \
        RUXAL_NEXT_UNTESTED                                                                       \
      }                                                                                           \
      [[maybe_unused]] const uint8_t *const at = p;                                               \
      Execute_Push(c, p, span);                                                                   \
      if (p == at) {                                                                              \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      /* a frame's entry: move d, sp and an add.sp after the push */                              \
      if (FrameEntryAfterPush(c, fitBelow, p)) {                                                  \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      RUXAL_NEXT_UNTESTED                                                                         \
    } else if constexpr (opcode == kOpLoadLocal && !Budgeted) {                                   \
      /* tested only when it faults, as a general access */                                       \
      uint64_t value;                                                                             \
      if (__builtin_expect(!ReadLocalInWindow<false>(c, window, p, value), 0)) {                  \
        c.RaiseStatus(Status::kMemoryRead);                                                       \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      const uint8_t loaded = p[2];                                                                \
      c.registers[loaded] = value;                                                                \
      p += kLocalAccessLength;                                                                    \
      /* the copy or step of the value that follows, and an If's test on the copy */              \
      if (RunLocalUse(c, span, fitBelow, loaded, p) == GroupRun::kTested) {                       \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      RUXAL_NEXT_UNTESTED                                                                         \
    } else if constexpr ((opcode == kOpStoreLocal || opcode == kOpStoreLocalIndexed) && !Budgeted) { \
      /* tested only when it faults, as a general access */                                       \
      if (__builtin_expect(!WriteLocalInWindow<opcode == kOpStoreLocalIndexed>(c, window, p), 0)) { \
        c.RaiseStatus(Status::kMemoryWrite);                                                      \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      p += FormLength(InstructionForm::form);                                                     \
      RUXAL_NEXT_UNTESTED                                                                         \
    } else if constexpr (opcode == kOpLoadLocalIndexed && !Budgeted) {                            \
      /* an element of a frame array; tested only when it faults */                               \
      uint64_t value;                                                                             \
      if (__builtin_expect(!ReadLocalInWindow<true>(c, window, p, value), 0)) {                   \
        c.RaiseStatus(Status::kMemoryRead);                                                       \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      c.registers[p[3]] = value;                                                                  \
      p += FormLength(InstructionForm::form);                                                     \
      RUXAL_NEXT_UNTESTED                                                                         \
    } else if constexpr (opcode == kOpPushBlock && !Budgeted) {                                   \
      /* arguments in a block of registers and the call after them */                             \
      if (PushBlockAndCall(c, span, window, fitBelow, note, p)) {                                 \
        RUXAL_NEXT_UNTESTED                                                                       \
      }                                                                                           \
      const uint8_t *const at = p;                                                                \
      Execute_PushBlock(c, p, span);                                                              \
      if (p == at) {                                                                              \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      if (*p == kOpCall && reinterpret_cast<uintptr_t>(p) < fitBelow[FittingLength(kOpCall, InstructionForm::I32)]) { \
        CallNoting(c, span, note, p);                                                             \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      RUXAL_NEXT_UNTESTED                                                                         \
    } else if constexpr (opcode == kOpPop && !Budgeted) {                                         \
      /* a frame's exit: the pop of its base and the return after it */                           \
      if (FrameExit(c, span, window, fitBelow, note, p)) {                                        \
        if (p == nullptr) goto resume; /* to another segment */                                   \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      const uint8_t *const at = p;                                                                \
      Execute_Pop(c, p, span);                                                                    \
      if (p == at) {                                                                              \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      if (*p == kOpReturn) { /* the pop's bounds test covered the byte after it */                \
        ReturnNoted(c, span, window, fitBelow, note, p);                                          \
        if (p == nullptr) goto resume; /* to another segment */                                   \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      RUXAL_NEXT_UNTESTED                                                                         \
    } else if constexpr (opcode == kOpJump && !Budgeted) {                                        \
      /* a loop's way back, and the test at its head where it lands */                            \
      TakeRelativeJump(c, span, p + 1, FormLength(InstructionForm::form), p);                     \
      RUXAL_STATUS_TEST                                                                           \
      if (RunHeadTest(c, span, fitBelow, p) == GroupRun::kTested) {                               \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      RUXAL_DISPATCH                                                                              \
    } else if constexpr (opcode == kOpCall && !Budgeted) {                                        \
      [[maybe_unused]] const uint8_t *const at = p;                                               \
      CallNoting(c, span, note, p);                                                               \
      if (p == at) { /* a fault leaves p on the call (and a call to itself lands there) */       \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      RUXAL_NEXT_UNTESTED                                                                         \
    } else if constexpr (opcode == kOpReturn && !Budgeted) {                                      \
      ReturnNoted(c, span, window, fitBelow, note, p);                                            \
      if (p == nullptr) goto resume; /* to another segment */                                     \
      RUXAL_NEXT                                                                                  \
    } else if constexpr (opcode == kOpAddSp) {                                                     \
      if (__builtin_expect(AddSpFaulted(c, p), 0)) {                                              \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
      RUXAL_NEXT_UNTESTED                                                                         \
    } else {                                                                                      \
      [[maybe_unused]] const uint8_t *const at = p;                                               \
      Execute_##Name(c, p, span);                                                                 \
      if constexpr (RegisterOnly(opcode)) {                                                       \
        RUXAL_NEXT_UNTESTED                                                                       \
      } else if constexpr (StaysOnFault(opcode)) {                                                \
        /* a push or pop that did not fault raised nothing: it moved on */                        \
        if (p == at) {                                                                            \
          RUXAL_NEXT                                                                              \
        }                                                                                         \
        RUXAL_NEXT_UNTESTED                                                                       \
      } else if constexpr (MayLeaveSegment(opcode)) {                                             \
        if (p == nullptr) goto resume; /* left the segment: the context holds ip */               \
        RUXAL_NEXT                                                                                \
      } else {                                                                                    \
        RUXAL_NEXT                                                                                \
      }                                                                                           \
    }                                                                                             \
  }
  RUXAL_BASE_INSTRUCTIONS(RUXAL_CASE)
#undef RUXAL_CASE

last_in_segment:
  c.ip = static_cast<uint32_t>(p - code);
  c.dispatch[*p](c);  // the context's table: its handlers test that the instruction fits
  goto resume;
object_mode:
  ExecuteObjectMode(c);
  RUXAL_NEXT
invalid:
  ExecuteInvalid(c);
  RUXAL_NEXT
#undef RUXAL_NEXT_UNTESTED
#undef RUXAL_NEXT
#undef RUXAL_DISPATCH
#undef RUXAL_STATUS_TEST

done:
  c.ip = static_cast<uint32_t>(p - code);
stopped:
  if constexpr (!Budgeted) {
    // A budgeted run (single steps, traces) leaves at each system call.
    const uint32_t status = c.status.load(std::memory_order_relaxed) | global.load(std::memory_order_relaxed);
    if (status == Status::kSystemCall && c.plainSystemCall != nullptr && c.plainSystemCall(c)) {
      if (c.code == code && c.codeLength == span.length) goto resume;
      enterAgain = true;
    }
  }
  return c.status.load(std::memory_order_relaxed) | global.load(std::memory_order_relaxed);
}

template <bool Budgeted>
uint32_t Run(Context &context, uint64_t budget) {
  RuntimeState &runtime = Runtime();
  {
    // One exchange with BeginObjectHeapAccess's: an access that closed the entry first is
    // seen here, one that comes after waits for this processor. A pause asked meanwhile (its
    // accessor waiting for other processors) stops the loop at its entry test.
    const uint32_t global = runtime.globalStatus.load(std::memory_order_relaxed);
    if ((global & Status::kHeapAccessPause) != 0) return global | context.GetStatus();
    int32_t running = runtime.runningCount.load(std::memory_order_acquire);
    do {
      // Closed: an access works, and its pause is this run's answer.
      if ((running & RuntimeState::kEntryClosed) != 0) {
        return runtime.globalStatus.load(std::memory_order_relaxed) | Status::kHeapAccessPause | context.GetStatus();
      }
    } while (!runtime.runningCount.compare_exchange_weak(running, running + 1, std::memory_order_acquire,
                                                          std::memory_order_acquire));
  }
  uint32_t status;
  try {
    bool enterAgain;
    do {
      enterAgain = false;
      status = Loop<Budgeted>(context, runtime.globalStatus, budget, enterAgain);
    } while (enterAgain);
  } catch (...) {
    SSystem::Trace("exception in Context::ExecuteCore\n");
    context.RaiseStatus(Status::kInvalidInstruction);
    status = context.GetStatus();
  }
  // No access can close the entry while this processor is counted in.
  runtime.runningCount.fetch_sub(1, std::memory_order_release);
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
