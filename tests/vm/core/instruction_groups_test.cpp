// The runs of instructions that the fetch loop takes as one step (a counter stepped and tested,
// two float operations on one register, a move and an operation, an element changed in place,
// whole counted loops), and the calls and returns around them: whatever the operands, the loop
// must leave what single steps through the dispatch table leave, which run each instruction
// alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vm/core/native_escape.h"
#include "vm/core/processor_context.h"
#include "vm/core/stack_window.h"
#include "test_assembler.h"
#include "test_machine.h"

namespace Status = BVSMovena2Processor::Status;
using ruxal_test::TestMachine;

namespace {

constexpr uint32_t kDataSelector = 0x04000001;
constexpr uint64_t kDataAddress = uint64_t{kDataSelector} << 32;
constexpr uint32_t kDataBytes = 64;

struct Outcome {
  uint32_t status = 0;
  uint32_t ip = 0;
  std::vector<uint64_t> registers;
  std::vector<uint8_t> stack;
  std::vector<uint8_t> data;
};

// Runs the code on a fresh machine with a data segment of 8 words (0, 10, 20, ...) at r4 and
// `stackBytes` of stack, through the fetch loop or in single steps.
Outcome RunCode(const std::vector<uint8_t> *bytes, const std::string &source, uint32_t stackBytes, bool loop) {
  TestMachine machine(stackBytes);
  if (bytes != nullptr) {
    machine.Load(*bytes);
  } else {
    EXPECT_EQ(machine.LoadSource(source), "") << source;
  }
  uint8_t *data = machine.AddSegment(kDataSelector, kDataBytes);
  for (uint64_t k = 0; k < kDataBytes / 8; ++k) {
    const uint64_t value = 10 * k;
    std::memcpy(data + 8 * k, &value, 8);
  }
  machine.registers[4] = kDataAddress;
  Outcome outcome;
  if (loop) {
    outcome.status = machine.Run();
  } else {
    for (int steps = 0; steps < 10000 && outcome.status == 0; ++steps) outcome.status = machine.Step();
  }
  outcome.ip = machine.ip;
  outcome.registers.assign(machine.registers, machine.registers + 256);
  outcome.stack.assign(machine.StackBytes(), machine.StackBytes() + machine.StackLength());
  outcome.data.assign(data, data + kDataBytes);
  return outcome;
}

// Both ways must agree on everything; `expected` is the status both must end with.
void ExpectSameAsSteps(const std::string &name, const std::string &source, uint32_t expected,
                       uint32_t stackBytes = 4096, const std::vector<uint8_t> *bytes = nullptr) {
  const Outcome loop = RunCode(bytes, source, stackBytes, true);
  const Outcome steps = RunCode(bytes, source, stackBytes, false);
  EXPECT_EQ(loop.status, expected) << name;
  EXPECT_EQ(steps.status, expected) << name;
  EXPECT_EQ(loop.ip, steps.ip) << name;
  for (int r = 0; r < 256; ++r) EXPECT_EQ(loop.registers[r], steps.registers[r]) << name << ": r" << r;
  EXPECT_EQ(loop.stack, steps.stack) << name;
  EXPECT_EQ(loop.data, steps.data) << name;
}

std::string Bits(double value) { return std::to_string(std::bit_cast<uint64_t>(value)); }

// Runs the machine on another thread and, after `ms` milliseconds, asks it to stop until it
// has: what a clock stop from the owner does. The status the run ended with.
uint32_t RunUntilStopped(TestMachine &machine, int ms) {
  std::atomic<bool> finished{false};
  uint32_t status = 0;
  std::thread processor([&] {
    status = machine.Run();
    finished.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  while (!finished.load()) {
    machine.RaiseStatus(Status::kInterrupt);
    std::this_thread::yield();
  }
  processor.join();
  return status;
}

struct Row {
  const char *name;
  std::string source;
  uint32_t status = Status::kBreak;
  uint32_t stackBytes = 4096;
};

}  // namespace

// Loops as compiled code has them, and the operand patterns that would break a run that keeps
// its values between its instructions: destinations that are also sources, tests of another
// register, operations a run does not hold.
TEST(InstructionGroups, LoopsRunAsTheirInstructionsOneByOne) {
  const std::string floats = "move r1, " + Bits(1.0) + "\nmove r5, " + Bits(0.999999) + "\nmove r6, " + Bits(0.5) +
                             "\nmove r7, " + Bits(std::nan("")) + "\n";
  const Row rows[] = {
      {"integer sum", "move r1, 0\nmove r2, -7\nloop: sub r1, r2\ninc r2\nsrl r3, r2, 63\ncjump r3, loop\nbytes 0xFD"},
      {"sign test into the counter itself",
       "move r1, 0\nmove r2, -3\nloop: add r1, r241\ninc r2\nsrl r2, r2, 63\ncjump r2, loop\nbytes 0xFD"},
      {"counter added to itself, tested by cnjump",
       "move r2, 1\nloop: add r2, r2\nsrl r3, r2, 5\ncnjump r3, loop\nbytes 0xFD"},
      {"sign test followed by a jump on another register",
       "move r2, -2\nmove r9, 0\nadd r2, r241\nsrl r3, r2, 63\ncjump r9, out\nmove r5, 1\nout: bytes 0xFD"},
      {"sign test followed by another instruction on its register",
       "move r2, -2\nadd r2, r241\nsrl r3, r2, 63\nneg r3\nmove r5, 1\nbytes 0xFD"},
      {"comparison followed by a jump on another register",
       "move r2, 1\nmove r7, 5\nmove r9, 1\nadd r2, r241\nmove r6, r2\ncmp.lt r6, r7\ncnjump r9, out\nmove r5, 1\n"
       "out: bytes 0xFD"},
      {"srl of another register than the one added to",
       "move r2, -2\nmove r6, 4\nadd r2, r241\nsrl r3, r6, 1\ncjump r3, out\nmove r5, 1\nout: bytes 0xFD"},
      {"float multiply-add", floats + "move r2, -9\nloop: fmul r1, r5\nfadd r1, r6\ninc r2\nsrl r3, r2, 63\n"
                                      "cjump r3, loop\nbytes 0xFD"},
      {"float pairs of every kind",
       floats + "fadd r1, r5\nfsub r1, r6\nfsub r1, r5\nfmul r1, r6\nfmul r1, r5\nfmul r1, r1\nfadd r1, r1\n"
                "fsub r1, r1\nfadd r6, r7\nfadd r6, r5\nbytes 0xFD"},
      {"float op on another destination after the first", floats + "fmul r1, r5\nfadd r6, r1\nbytes 0xFD"},
      {"float op then a division", floats + "fmul r1, r5\nfdiv r1, r6\nbytes 0xFD"},
      {"three-operand operations",
       "move r2, 12\nmove r10, 10\nmove r3, r2\nand r3, r10\nmove r5, r2\nor r5, r10\nmove r6, r2\nxor r6, r10\n"
       "move r7, r2\nadd r7, r10\nmove r8, r2\nsub r8, r10\nmove r11, r2\nadd r11, r11\nmove r12, r2\nmul r12, r10\n"
       "move r13, r2\nand r2, r10\nbytes 0xFD"},
      {"three-operand float operations, NaNs and a divisor of zero among them",
       floats + "move r10, " + Bits(-0.0) + "\nmove r11, " + Bits(std::nan("7")) +
           "\nmove r3, r1\nfadd r3, r5\nmove r12, r5\nfsub r12, r1\nmove r13, r6\nfmul r13, r5\n"
           "move r14, r5\nfdiv r14, r6\nmove r15, r6\nfdiv r15, r10\nmove r16, r7\nfadd r16, r11\n"
           "move r17, r11\nfmul r17, r7\nmove r18, r6\nfmul r18, r18\nmove r19, r6\nfdiv r19, r19\n"
           "move r20, r10\nfdiv r20, r10\nmove r21, r5\nfcmp.lt r21, r6\nbytes 0xFD"},
      {"element loop",
       "move r2, 1\nmove r7, 20\nmove r10, 7\nloop: move r3, r2\nand r3, r10\nload r5, [r4 + r3 << 3]\nadd r5, r2\n"
       "store [r4 + r3 << 3], r5\ninc r2\nmove r6, r2\ncmp.le r6, r7\ncjump r6, loop\nbytes 0xFD"},
      {"elements changed by every operation and by themselves",
       "move r3, 1\nmove r2, 6\nload r5, [r4 + r3 << 3]\nsub r5, r2\nstore [r4 + r3 << 3], r5\n"
       "load r5, [r4 + r3 << 3]\nxor r5, r2\nstore [r4 + r3 << 3], r5\nmove r3, 2\nload r6, [r4 + r3 << 3]\n"
       "and r6, r2\nstore [r4 + r3 << 3], r6\nmove r3, 3\nload r7, [r4 + r3 << 3]\nor r7, r2\n"
       "store [r4 + r3 << 3], r7\nmove r3, 4\nload r7, [r4 + r3 << 3]\nadd r7, r7\nstore [r4 + r3 << 3], r7\n"
       "bytes 0xFD"},
      {"element whose register is its index",
       "move r3, 2\nload r3, [r4 + r3 << 3]\nadd r3, r241\nstore [r4 + r3 << 3], r3\nbytes 0xFD",
       Status::kMemoryWrite},
      {"element stored to another address",
       "move r3, 2\nmove r9, 3\nload r5, [r4 + r3 << 3]\nadd r5, r241\nstore [r4 + r9 << 3], r5\nbytes 0xFD"},
      {"element outside its segment", "move r3, 9\nload r5, [r4 + r3 << 3]\nadd r5, r241\nstore [r4 + r3 << 3], r5\n"
                                      "bytes 0xFD",
       Status::kMemoryRead},
      {"loads and operations on what they read",
       "load r5, [r4 + 8]\nadd r5, r241\nload r6, [r4 + 16]\nxor r6, r6\nload r7, [r4 + 24]\nsub r7, r5\n"
       "load r4, [r4 + 32]\nor r4, r241\nbytes 0xFD"},
      {"load then an operation on another register", "load r5, [r4 + 8]\nadd r6, r5\nbytes 0xFD"},
      {"load then an operation no run holds", "load r5, [r4 + 8]\nmul r5, r5\nload r6, [r4 + 16]\nsll r6, r241\n"
                                               "bytes 0xFD"},
      {"load outside its segment then an operation", "load r5, [r4 + 64]\nadd r5, r241\nbytes 0xFD", Status::kMemoryRead},
      {"calls", "move r1, 0\nmove r2, -5\nloop: push r1\ncall step\nadd.sp 8\nmove r1, r0\ninc r2\nsrl r3, r2, 63\n"
                "cjump r3, loop\nbytes 0xFD\nstep: load r0, [sp + 8]\ninc r0\nret"},
      {"push of sp before a call", "push sp\ncall step\nadd.sp 8\nbytes 0xFD\nstep: load r0, [sp + 8]\nret"},
      {"a call outside the segment after a push", "move r1, 5\npush r1\nbytes 0xD4, 0x00, 0x10, 0x00, 0x00\nbytes 0xFD",
       Status::kInvalidInstruction},
      {"a push and a call with no stack", "move r1, 5\npush r1\ncall step\nbytes 0xFD\nstep: ret", Status::kStackExtension,
       0},
      {"a push that fits and a call that does not", "move r1, 5\npush r1\ncall step\nbytes 0xFD\nstep: ret",
       Status::kStackExtension, 8},
      {"a return onto an add.sp that misaligns sp", "push r1\ncall step\nadd.sp 4\nbytes 0xFD\nstep: ret",
       Status::kMisalignedStack},
      {"a return onto an add.sp that leaves the stack", "call step\nadd.sp 4096\nbytes 0xFD\nstep: ret",
       Status::kStackExtension},
      {"a return onto another instruction", "call step\nmove r1, 3\nbytes 0xFD\nstep: ret"},
      // a return finds the place its call noted, or works it out from the word it pops
      {"nested calls: the outer return after the inner call's",
       "move r1, 3\npush r1\ncall outer\nadd.sp 8\nbytes 0xFD\nouter: load r5, [sp + 8]\npush r5\ncall inner\n"
       "add.sp 8\nadd r0, r5\nret\ninner: load r0, [sp + 8]\ninc r0\nret"},
      {"recursion, arguments pushed two at a time",
       "move r1, 6\npush r1\ncall sum\nadd.sp 8\nbytes 0xFD\nsum: load r5, [sp + 8]\nmove r6, r5\ncmp.eq r6, r240\n"
       "cjump r6, zero\nmove r7, r5\nsub r7, r241\npush r5\npush r7\ncall sum\nadd.sp 8\npop r5\nadd r0, r5\nret\n"
       "zero: move r0, r240\nret"},
      {"a callee that returns past the instruction after its call",
       "move r7, 3\ncall skip\nmove r1, r241\nmove r2, r241\nbytes 0xFD\nskip: pop r5\nadd r5, r7\npush r5\nret"},
      {"a callee that returns to another segment",
       "call away\nadd.sp 8\nbytes 0xFD\naway: pop r5\nmove r6, 0x0100000200000010\npush r6\nret",
       Status::kFarTransfer},
      {"a return of a word past the segment", "move r5, 0x01000000000FFFFF\npush r5\nret\nbytes 0xFD",
       Status::kInvalidInstruction},
      {"a return with an empty stack", "ret\nbytes 0xFD", Status::kMemoryRead, 0},
      {"a return onto an add.sp that ends the segment", "jump start\nstep: ret\nstart: push r1\ncall step\nadd.sp 8",
       Status::kInvalidInstruction},
      {"a push and a call with exactly their two words of stack", "move r1, 5\npush r1\ncall step\nbytes 0xFD\n"
                                                                  "step: bytes 0xFD",
       Status::kBreak, 16},
      {"a return onto add.sp and a move that reads sp", "push r1\ncall step\nadd.sp 8\nmove r5, sp\nbytes 0xFD\n"
                                                         "step: ret"},
      {"a return onto add.sp and a move into sp",
       "move r6, sp\npush r1\npush r1\ncall step\nadd.sp 8\nmove sp, r6\nbytes 0xFD\nstep: ret"},
      {"a return onto an add.sp that misaligns sp, then a move",
       "push r1\ncall step\nadd.sp 4\nmove r1, r241\nbytes 0xFD\nstep: ret", Status::kMisalignedStack},
      {"a return onto add.sp and a move that ends the segment",
       "jump start\nstep: ret\nstart: push r1\ncall step\nadd.sp 8\nmove r1, r241", Status::kInvalidInstruction},
      {"a return after a call that ends the segment", "jump start\nstep: ret\nstart: call step",
       Status::kInvalidInstruction},
      {"a return after a push and a call that end the segment", "jump start\nstep: ret\nstart: push r1\ncall step",
       Status::kInvalidInstruction},
      {"a push and a call that ends the segment", "jump start\nstep: bytes 0xFD\nstart: push r1\ncall step"},
      // a frame's entry (push, move from sp, add.sp) and exit (move into sp, pop, ret)
      {"arguments pushed as a block before each call",
       "move r1, 3\nmove r2, 4\npush r1, 2\ncall f\nadd.sp 16\nmove r9, r0\npush r1, 2\n"
       "bytes 0xD4, 0x00, 0x00, 0x01, 0x00\nbytes 0xFD\n"
       "f: load r5, [sp + 8]\nload r6, [sp + 16]\nsub r5, r6\nmove r0, r5\nret",
       Status::kInvalidInstruction},
      {"push blocks of one to six registers before calls, each left on the stack",
       "move r16, 11\nmove r17, 12\nmove r18, 13\nmove r19, 14\nmove r20, 15\nmove r21, 16\npush r16, 1\ncall f\n"
       "push r16, 2\ncall f\npush r16, 3\ncall f\npush r16, 4\ncall f\npush r16, 5\ncall f\npush r16, 6\ncall f\n"
       "bytes 0xFD\nf: ret"},
      {"a push block and a call with no room for the return address",
       "move r1, 3\npush r1, 2\ncall f\nbytes 0xFD\nf: ret", Status::kStackExtension, 16},
      {"a push block and a call with exactly their words of stack",
       "move r1, 3\nmove r2, 4\npush r1, 2\ncall f\nbytes 0xFD\nf: load r5, [sp + 16]\nbytes 0xFD", Status::kBreak, 24},
      {"a push block and a call with sp a word above the stack",
       "move r5, sp\nadd r5, r5, 8\nmove sp, r5\nmove r1, 3\npush r1, 2\ncall f\nbytes 0xFD\nf: ret",
       Status::kStackExtension},
      {"a push block that finds no stack before a call", "move r1, 3\npush r1, 2\ncall f\nbytes 0xFD\nf: ret",
       Status::kStackExtension, 8},
      {"a push block naming sp before a call", "move r7, 5\nmove r9, 6\npush r7, 3\ncall f\nbytes 0xFD\nf: ret"},
      {"an empty push block at the stack's top before a call", "push r1, 0\ncall f\nbytes 0xFD\nf: ret",
       Status::kStackExtension},
      {"an empty push block before a call", "push r1\npush r1, 0\ncall f\nbytes 0xFD\nf: move r5, sp\nret"},
      {"a push block ending at the last register before a call",
       "move r255, 9\npush r250, 6\ncall f\nbytes 0xFD\nf: load r5, [sp + 48]\nret"},
      {"a push block past the last register before a call", "push r251, 6\ncall f\nbytes 0xFD\nf: ret",
       Status::kInvalidInstruction},
      {"a push block before a call outside the segment",
       "move r1, 3\npush r1, 2\nbytes 0xD4, 0x00, 0x00, 0x01, 0x00\nbytes 0xFD", Status::kInvalidInstruction},
      {"frames of nested calls",
       "move r1, 4\npush r1\ncall f\nadd.sp 8\nbytes 0xFD\nf: push bp\nmove bp, sp\nadd.sp -16\n"
       "load r5, [bp + 16]\nstore [bp - 8], r5\nmove r6, r5\ncmp.eq r6, r240\ncjump r6, out\nsub r5, r241\n"
       "push r5\ncall f\nadd.sp 8\nload r5, [bp - 8]\nadd r0, r5\nout: move sp, bp\npop bp\nret"},
      {"a frame's entry without an add.sp", "push bp\nmove bp, sp\nmove r5, bp\nbytes 0xFD"},
      {"a push and a move from another register", "push r1\nmove r2, r3\nadd.sp 8\nbytes 0xFD"},
      {"a frame's entry whose add.sp misaligns sp", "push bp\nmove bp, sp\nadd.sp -4\nmove r5, r241\nbytes 0xFD",
       Status::kMisalignedStack},
      {"a frame's entry whose add.sp leaves the stack", "push bp\nmove bp, sp\nadd.sp -8192\nbytes 0xFD",
       Status::kStackExtension},
      {"a frame's entry pushing sp", "push sp\nmove bp, sp\nadd.sp -16\npop r5\nbytes 0xFD"},
      {"a frame's entry moving sp into sp", "push bp\nmove sp, sp\nadd.sp -16\nmove r5, sp\nbytes 0xFD"},
      {"a frame's entry into another register, of an odd size",
       "move r1, 77\npush r1\nmove r6, sp\nadd.sp 3\nbytes 0xFD", Status::kMisalignedStack},
      {"a frame's entry whose push takes the stack's last word", "push bp\nmove bp, sp\nadd.sp 0\nbytes 0xFD",
       Status::kBreak, 8},
      {"a frame's entry whose add.sp goes past the stack's last word", "push bp\nmove bp, sp\nadd.sp -8\nbytes 0xFD",
       Status::kStackExtension, 8},
      {"a frame's entry with sp a word above the stack",
       "move r5, sp\nadd r5, r5, 8\nmove sp, r5\npush bp\nmove bp, sp\nadd.sp 0\nbytes 0xFD", Status::kStackExtension},
      {"a frame's entry whose push finds no stack", "push bp\nmove bp, sp\nadd.sp -8\nbytes 0xFD",
       Status::kStackExtension, 0},
      {"a frame's exit whose pop finds no stack",
       "move r5, sp\nadd r5, r241\nmove sp, r5\npop bp\nret\nbytes 0xFD", Status::kMemoryRead},
      {"a frame's exit whose return leaves the segment",
       "move r6, 0x01000000000FFFFF\npush r6\npush r1\nmove sp, sp\npop bp\nret\nbytes 0xFD",
       Status::kInvalidInstruction},
      {"a frame's exit to another segment",
       "move r6, 0x0100000200000010\npush r6\npush r1\nmove r7, sp\nmove sp, r7\npop bp\nret\nbytes 0xFD",
       Status::kFarTransfer},
      {"a frame's exit whose words are the stack's last two",
       "push r1\ncall f\nadd.sp 8\nmove r9, r0\nbytes 0xFD\nf: push bp\nmove bp, sp\nmove r0, r241\nmove sp, bp\n"
       "pop bp\nret",
       Status::kBreak, 24},
      {"a frame's exit whose pop takes the stack's last word",
       "move r5, sp\nadd r5, r5, -8\nmove sp, r5\npop bp\nret\nbytes 0xFD", Status::kMemoryRead},
      {"a frame's exit popping sp", "call f\nbytes 0xFD\nf: move r5, sp\npush r5\npop sp\nret",
       Status::kMemoryRead},
      {"a frame's exit onto an add.sp that misaligns sp",
       "push r1\ncall f\nadd.sp 4\nmove r1, r241\nbytes 0xFD\nf: push bp\nmove bp, sp\nmove sp, bp\npop bp\nret",
       Status::kMisalignedStack},
      {"a frame's exit onto an add.sp that leaves the stack",
       "call f\nadd.sp 4096\nmove r1, r241\nbytes 0xFD\nf: push bp\nmove bp, sp\nmove sp, bp\npop bp\nret",
       Status::kStackExtension},
      {"frame exits down a chain of tail calls",
       "move r1, 4\npush r1\ncall f\nadd.sp 8\nmove r9, r0\nbytes 0xFD\nf: push bp\nmove bp, sp\n"
       "load r5, [bp + 16]\nmove r0, r5\ncmp.eq r5, r240\ncjump r5, out\nload r5, [bp + 16]\nsub r5, r241\n"
       "push r5\ncall f\nadd.sp 8\nout: pop bp\nret"},
      {"a frame's exit after another call, onto an add.sp that misaligns sp",
       "push r1\ncall f\nadd.sp 4\nmove r1, r241\nbytes 0xFD\nf: push bp\nmove bp, sp\ncall g\npop bp\nret\n"
       "g: ret",
       Status::kMisalignedStack},
      {"a jump onto a frame exit's ret",
       "push r1\ncall f\nadd.sp 8\nmove r9, r0\nbytes 0xFD\nf: push bp\nmove bp, sp\nmove r0, r241\npop bp\n"
       "jump out\npop r7\nout: ret"},
      // a local loaded (each width), then copied
      {"locals loaded and copied",
       "move r1, -2\nmove bp, sp\nadd.sp -16\nstore [bp - 8], r1\nmove r1, 7\nload r5, [bp - 8]\nmove r16, r5\n"
       "load.int16 r6, [bp - 8]\nmove r17, r6\nload.uint32 r7, [bp - 8]\nmove r7, r7\nload r8, [bp - 8]\n"
       "move r18, r1\nload r9, [bp - 8]\nadd r9, r241\nbytes 0xFD"},
      {"a local load outside the stack before a move", "move bp, sp\nload r5, [bp + 8]\nmove r16, r5\nbytes 0xFD",
       Status::kMemoryRead},
      // a local loaded and at once copied and tested (an If on an argument), or stepped
      {"a local's test by each comparison, taken and not",
       "move r1, 5\nmove r2, 9\nmove bp, sp\nadd.sp -16\nstore [bp - 8], r1\nload r5, [bp - 8]\nmove r16, r5\n"
       "cmp.eq r16, r240\ncnjump r16, a\nmove r20, r241\na: load r5, [bp - 8]\nmove r16, r5\ncmp.lt r16, r2\n"
       "cjump r16, b\nmove r21, r241\nb: load r6, [bp - 8]\nmove r17, r6\ncmp.ge r17, r2\ncjump r17, c\n"
       "move r22, r241\nc: load r6, [bp - 8]\nmove r17, r6\ncmp.ne r17, r1\ncnjump r17, d\nmove r23, r241\n"
       "d: load r7, [bp - 8]\nmove r7, r7\ncmp.le r7, r7\ncnjump r7, e\nmove r24, r241\ne: bytes 0xFD"},
      {"a local's copy compared as a double", "move r1, " + Bits(2.5) + "\nmove r2, " + Bits(3.0) +
                                                   "\nmove bp, sp\nadd.sp -8\nstore [bp - 8], r1\nload r5, [bp - 8]\n"
                                                   "move r16, r5\nfcmp.lt r16, r2\ncnjump r16, out\nmove r20, r241\n"
                                                   "out: bytes 0xFD"},
      {"a local's copy compared, then a jump on another register",
       "move r1, 5\nmove r9, 1\nmove bp, sp\nadd.sp -8\nstore [bp - 8], r1\nload r5, [bp - 8]\nmove r16, r5\n"
       "cmp.eq r16, r240\ncjump r9, out\nmove r20, r241\nout: bytes 0xFD"},
      {"a local's copy, then an operation on it and one on another register",
       "move r1, 12\nmove r10, 10\nmove bp, sp\nadd.sp -8\nstore [bp - 8], r1\nload r5, [bp - 8]\nmove r16, r5\n"
       "and r16, r10\nload r5, [bp - 8]\nmove r17, r5\nadd r5, r10\nbytes 0xFD"},
      {"another register copied after a local's load",
       "move r1, 12\nmove bp, sp\nadd.sp -8\nstore [bp - 8], r1\nload r5, [bp - 8]\nmove r16, r1\n"
       "cmp.eq r16, r1\ncjump r16, out\nmove r20, r241\nout: bytes 0xFD"},
      {"a local's load stepped into another register and into itself",
       "move r1, 7\nmove bp, sp\nadd.sp -8\nstore [bp - 8], r1\nmove r1, 100\nload r5, [bp - 8]\nadd r16, r5, -1\n"
       "load r6, [bp - 8]\nadd r6, r6, 2147483647\nload r7, [bp - 8]\nadd r17, r1, 3\nbytes 0xFD"},
      {"a local's copy tested where the jump's target leaves the segment",
       "move bp, sp\nadd.sp -8\nstore [bp - 8], r240\nload r5, [bp - 8]\nmove r16, r5\ncmp.eq r16, r240\n"
       "bytes 0xD3, 0x10, 0x00, 0x00, 0x10, 0x00\nbytes 0xFD",
       Status::kInvalidInstruction},
      // locals stored in each width, and outside the stack
      {"locals stored in each width",
       "move r1, -3\nmove bp, sp\nadd.sp -32\nstore [bp - 8], r1\nstore.int32 [bp - 16], r1\n"
       "store.int16 [bp - 24], r1\nstore.uint8 [bp - 32], r1\nload r5, [bp - 16]\nload r6, [bp - 24]\n"
       "load r7, [bp - 32]\nbytes 0xFD"},
      // elements of a frame array, by an index register
      {"frame array elements stored and loaded in each width",
       "move r1, -3\nmove r2, -5\nmove bp, sp\nadd.sp -64\nmove r3, -2\nstore [bp + r3 << 3], r1\n"
       "move r3, -4\nstore.int32 [bp + r3 << 3], r1\nstore.uint8 [bp + r3 << 3 + 4], r2\nmove r3, -7\n"
       "store [bp + r3 << 3], r3\nmove r3, -2\nload r5, [bp + r3 << 3]\nmove r3, -4\n"
       "load r6, [bp + r3 << 3]\nload.uint8 r7, [bp + r3 << 3 + 4]\nload.int32 r11, [bp + r3 << 3]\n"
       "move r3, -7\nload r3, [bp + r3 << 3]\nbytes 0xFD"},
      {"a local and a frame array's element in the float width",
       "move r1, " + Bits(2.75) + "\nmove bp, sp\nadd.sp -16\nstore.float [bp - 8], r1\nload.float r5, [bp - 8]\n"
       "move r3, -2\nstore.float [bp + r3 << 3 + 4], r1\nload.float r6, [bp + r3 << 3 + 4]\nload r7, [bp - 16]\n"
       "bytes 0xFD"},
      {"a frame array's element read outside the stack", "move bp, sp\nmove r3, 1\nload r5, [bp + r3 << 3]\n"
                                                          "move r6, r241\nbytes 0xFD",
       Status::kMemoryRead},
      {"a frame array's element written outside the stack",
       "move bp, sp\nadd.sp -8\nmove r3, -513\nstore [bp + r3 << 3], r3\nmove r6, r241\nbytes 0xFD",
       Status::kMemoryWrite},
      {"a local store outside the stack", "move bp, sp\nstore [bp + 8], r1\nmove r5, r241\nbytes 0xFD",
       Status::kMemoryWrite},
      {"a local store below the stack", "move bp, sp\nadd.sp -8\nstore.int8 [bp - 4097], r1\nbytes 0xFD",
       Status::kMemoryWrite},
      // the stack's first and last words, and offsets just outside it or past 2 GiB from its base
      {"locals in the stack's first and last words",
       "move r1, 9\nmove bp, sp\nstore [bp - 8], r1\nstore [bp - 4096], r1\nload r5, [bp - 8]\n"
       "load r6, [bp - 4096]\nadd r6, r5\nbytes 0xFD"},
      {"a local load that begins a byte below the stack", "move bp, sp\nload r5, [bp - 4097]\nmove r6, r241\nbytes 0xFD",
       Status::kMemoryRead},
      {"a local store that ends a byte past the stack", "move bp, sp\nstore [bp - 7], r1\nmove r6, r241\nbytes 0xFD",
       Status::kMemoryWrite},
      {"a frame array's element 2 GiB past the stack", "move bp, sp\nmove r3, 268435456\nload r5, [bp + r3 << 3 - 8]\n"
                                                        "move r6, r241\nbytes 0xFD",
       Status::kMemoryRead},
      {"a move into sp, a pop and another instruction", "push r1\nmove sp, sp\npop r5\nmove r6, r241\nbytes 0xFD"},
  };
  for (const Row &row : rows) ExpectSameAsSteps(row.name, row.source, row.status, row.stackBytes);
}

// Whole loops (a body, the counter's step and a jump back onto the body) against single steps:
// every body operation and tail form, and the operand patterns that must keep a loop from
// holding its values across iterations (a written register read or written elsewhere in the
// loop, a jump onto another instruction than the head, an element leaving its segment).
TEST(InstructionGroups, WholeLoopsRunAsTheirInstructionsOneByOne) {
  std::vector<Row> rows;
  for (const char *op : {"add", "sub", "and", "or", "xor"}) {
    rows.push_back({op, std::string("move r1, 5\nmove r2, -9\nloop: ") + op +
                            " r1, r2\ninc r2\nsrl r3, r2, 63\ncjump r3, loop\nbytes 0xFD"});
  }
  const std::string floats = "move r1, " + Bits(1.5) + "\nmove r5, " + Bits(0.999999) + "\nmove r6, " + Bits(0.5) +
                             "\nmove r7, " + Bits(std::nan("")) + "\nmove r2, -6\n";
  for (const char *first : {"fadd", "fsub", "fmul"}) {
    for (const char *second : {"fadd r1, r6", "fsub r1, r6", "fmul r1, r6", "fmul r1, r1"}) {
      rows.push_back({"float loop", floats + "loop: " + first + " r1, r5\n" + second +
                                        "\ninc r2\nsrl r3, r2, 63\ncjump r3, loop\nbytes 0xFD"});
    }
  }
  const Row more[] = {
      {"operation on a fixed register, step of three", "move r1, 3\nmove r9, 7\nmove r8, 3\nmove r2, -20\n"
                                                      "loop: xor r1, r9\nadd r2, r8\nsrl r3, r2, 63\ncjump r3, loop\nbytes 0xFD"},
      {"counting up to a bound, cnjump", "move r2, 0\nmove r7, 10\nloop: add r1, r2\ninc r2\nmove r6, r2\n"
                                         "cmp.ge r6, r7\ncnjump r6, loop\nbytes 0xFD"},
      {"signed bound below an unsigned one", "move r2, -4\nmove r7, 3\nloop: sub r1, r2\ninc r2\nmove r6, r2\n"
                                             "cmp.cz r6, r7\ncjump r6, loop\nbytes 0xFD"},
      {"body writes the step", "move r5, 0\nmove r2, -100\nloop: add r5, r241\nadd r2, r5\nsrl r3, r2, 63\n"
                               "cjump r3, loop\nbytes 0xFD"},
      {"body writes the tested register", "move r2, -5\nloop: add r3, r2\ninc r2\nsrl r3, r2, 63\ncjump r3, loop\n"
                                          "bytes 0xFD"},
      {"body reads the tested register", "move r2, -5\nloop: add r1, r3\ninc r2\nsrl r3, r2, 63\ncjump r3, loop\n"
                                         "bytes 0xFD"},
      {"body writes the counter", "move r2, -50\nmove r9, -2\nloop: sub r2, r9\ninc r2\nsrl r3, r2, 63\ncjump r3, loop\n"
                                  "bytes 0xFD", Status::kBreak},
      {"body writes the bound", "move r2, 0\nmove r7, 30\nloop: sub r7, r241\ninc r2\nmove r6, r2\ncmp.lt r6, r7\n"
                                "cjump r6, loop\nbytes 0xFD"},
      {"jump onto the step, not the body", "move r2, -6\nloop: sub r1, r2\nmid: inc r2\nsrl r3, r2, 63\n"
                                           "cjump r3, mid\nbytes 0xFD"},
      {"entered in its middle", "move r2, -6\njump mid\nloop: sub r1, r2\nmid: inc r2\nsrl r3, r2, 63\n"
                                "cjump r3, loop\nbytes 0xFD"},
      {"float loop on the tested register", floats + "loop: fmul r1, r5\nfadd r1, r3\ninc r2\nsrl r3, r2, 63\n"
                                                     "cjump r3, loop\nbytes 0xFD"},
      {"float loop on a NaN", floats + "loop: fmul r1, r5\nfadd r1, r7\ninc r2\nsrl r3, r2, 63\ncjump r3, loop\n"
                                       "bytes 0xFD"},
      {"element loop of other operations", "move r2, 1\nmove r7, 6\nmove r10, 0\nloop: move r3, r2\nor r3, r10\n"
                                           "load r5, [r4 + r3 << 3]\nsub r5, r2\nstore [r4 + r3 << 3], r5\ninc r2\n"
                                           "move r6, r2\ncmp.le r6, r7\ncjump r6, loop\nbytes 0xFD"},
      {"element loop on a fixed element", "move r2, -9\nmove r9, 5\nmove r11, 3\nloop: move r3, r2\nxor r3, r11\n"
                                          "load r5, [r4 + r9 << 3]\nadd r5, r3\nstore [r4 + r9 << 3], r5\ninc r2\n"
                                          "srl r8, r2, 63\ncjump r8, loop\nbytes 0xFD"},
      {"element loop running off its segment's end",
       "move r2, 1\nmove r7, 20\nloop: move r3, r2\nadd r3, r0\nload r5, [r4 + r3 << 3]\nadd r5, r2\n"
       "store [r4 + r3 << 3], r5\ninc r2\nmove r6, r2\ncmp.le r6, r7\ncjump r6, loop\nbytes 0xFD",
       Status::kMemoryRead},
      {"element loop running off its segment's start",
       "move r2, 3\nmove r7, -5\nmove r8, -1\nloop: move r3, r2\nadd r3, r0\nload r5, [r4 + r3 << 3]\nadd r5, r2\n"
       "store [r4 + r3 << 3], r5\nadd r2, r8\nmove r6, r2\ncmp.gt r6, r7\ncjump r6, loop\nbytes 0xFD",
       Status::kMemoryRead},
      {"element loop whose base is the counter",
       "move r2, 1\nmove r7, 3\nloop: move r3, r0\nadd r3, r0\nload r5, [r2 + r3 << 3]\nadd r5, r2\n"
       "store [r2 + r3 << 3], r5\ninc r2\nmove r6, r2\ncmp.le r6, r7\ncjump r6, loop\nbytes 0xFD",
       Status::kMemoryRead},
      {"element loop whose element is the counter",
       "move r2, 1\nmove r7, 6\nloop: move r3, r2\nadd r3, r0\nload r2, [r4 + r3 << 3]\nadd r2, r241\n"
       "store [r4 + r3 << 3], r2\ninc r2\nmove r6, r2\ncmp.le r6, r7\ncjump r6, loop\nbytes 0xFD"},
  };
  rows.insert(rows.end(), std::begin(more), std::end(more));
  for (const Row &row : rows) ExpectSameAsSteps(row.name, row.source, row.status, row.stackBytes);
}

// A stop asked for by another thread ends a whole loop at its head, with every register and
// element as that many iterations one by one leave them.
TEST(InstructionGroups, StopEndsAWholeLoopAtItsHead) {
  const struct {
    const char *name;
    std::string source;
  } loops[] = {
      {"sum", "move r1, 0\nmove r2, -4611686018427387904\nloop: sub r1, r2\ninc r2\nsrl r3, r2, 63\ncjump r3, loop\n"
              "bytes 0xFD"},
      {"elements", "move r2, 1\nmove r7, 4611686018427387904\nmove r10, 7\nloop: move r3, r2\nand r3, r10\n"
                   "load r5, [r4 + r3 << 3]\nadd r5, r2\nstore [r4 + r3 << 3], r5\ninc r2\nmove r6, r2\n"
                   "cmp.le r6, r7\ncjump r6, loop\nbytes 0xFD"},
  };
  for (const auto &loop : loops) {
    TestMachine machine;
    ASSERT_EQ(machine.LoadSource(loop.source), "");
    uint8_t *data = machine.AddSegment(kDataSelector, kDataBytes);
    std::memset(data, 0, kDataBytes);
    machine.registers[4] = kDataAddress;
    EXPECT_EQ(RunUntilStopped(machine, 20), Status::kInterrupt) << loop.name;
    const uint32_t head = loop.name[0] == 's' ? 20 : 30;  // after the moves
    EXPECT_EQ(machine.ip, head) << loop.name;
    const uint64_t *r = machine.registers;
    if (loop.name[0] == 's') {
      // k iterations from -n: r1 = k n - k (k - 1) / 2
      const uint64_t n = uint64_t{1} << 62, k = r[2] + n;
      EXPECT_GT(k, 1000u) << "the loop ran";
      EXPECT_EQ(r[1], k * n - k * (k - 1) / 2);
      EXPECT_EQ(r[3], 1u);
    } else {
      // k iterations from 1: the elements hold 1 + 2 + ... + k, r3 and r5 the last one's
      const uint64_t k = r[2] - 1;
      EXPECT_GT(k, 1000u) << "the loop ran";
      uint64_t sum = 0;
      for (uint32_t i = 0; i < kDataBytes / 8; ++i) {
        uint64_t v;
        std::memcpy(&v, data + 8 * i, 8);
        sum += v;
      }
      EXPECT_EQ(sum, k * (k + 1) / 2);
      EXPECT_EQ(r[3], k & 7);
      uint64_t last;
      std::memcpy(&last, data + 8 * r[3], 8);
      EXPECT_EQ(r[5], last);
      EXPECT_EQ(r[6], ~uint64_t{0});
    }
  }
}

// A stop asked for while calls run ends the loop on one of its instructions with the stack and
// registers as the instructions before it leave them: single steps from there reach the loop's
// head with as many calls made as the counter counts, sp where it began and the last argument
// below it. The loop would not end by itself.
TEST(InstructionGroups, StopDuringCallsLeavesTheLoopAsItsInstructionsWould) {
  constexpr uint64_t kCalls = uint64_t{1} << 62;
  constexpr uint32_t kHead = 20;  // after the two moves
  TestMachine machine;
  ASSERT_EQ(machine.LoadSource("move r1, 0\nmove r2, -" + std::to_string(kCalls) +
                               "\nloop: push r1\ncall step\nadd.sp 8\nmove r1, r0\ninc r2\nsrl r3, r2, 63\n"
                               "cjump r3, loop\nbytes 0xFD\nstep: load r0, [sp + 8]\ninc r0\nret"),
            "");
  const uint64_t sp = machine.registers[8];
  ASSERT_EQ(RunUntilStopped(machine, 20), Status::kInterrupt);
  machine.status.store(0);
  for (int steps = 0; steps < 16 && machine.ip != kHead; ++steps) ASSERT_EQ(machine.Step(), 0u);
  ASSERT_EQ(machine.ip, kHead);
  const uint64_t calls = machine.registers[2] + kCalls;
  ASSERT_GT(calls, 0u) << "the loop ran";
  EXPECT_EQ(machine.registers[1], calls);
  EXPECT_EQ(machine.registers[8], sp);
  uint64_t argument;
  std::memcpy(&argument, machine.StackBytes() + machine.StackLength() - 8, 8);  // sp starts at the stack's end
  EXPECT_EQ(argument, calls - 1);
}

// An element loop whose element is its own code: the store changes the loop's srl from a
// shift by 63 to one by 0 on the first round, so the loop ends after that round (r2 = -2 is
// even) where the instructions as first read would run on to 0.
TEST(InstructionGroups, ElementLoopStoringIntoItsOwnCodeRunsTheChangedCode) {
  constexpr uint32_t kCodeSelector = 0x05000002;
  const std::string source =
      "move r2, -3\nmove r11, 0\nloop: move r3, r2\nxor r3, r11\nload r5, [r4 + r9 << 3]\nadd r5, r12\n"
      "store [r4 + r9 << 3], r5\ninc r2\nsrl r8, r2, 63\ncjump r8, loop\nbytes 0xFD";
  Outcome outcomes[2];
  for (const bool loop : {true, false}) {
    TestMachine machine;
    ASSERT_EQ(machine.LoadSource(source), "");
    const uint8_t srl[] = {0x94, 0x08, 0x02, 0x3F};
    const uint8_t *at = std::search(machine.code, machine.code + machine.codeLength, std::begin(srl), std::end(srl));
    ASSERT_NE(at, machine.code + machine.codeLength);
    const uint32_t shift = static_cast<uint32_t>(at - machine.code) + 3;
    machine.MapCode(kCodeSelector);
    machine.registers[4] = uint64_t{kCodeSelector} << 32;
    machine.registers[9] = shift / 8;
    machine.registers[12] = uint64_t{1} << (8 * (shift % 8));  // 63 + 1: a shift by 0
    Outcome &outcome = outcomes[loop ? 0 : 1];
    if (loop) {
      outcome.status = machine.Run();
    } else {
      for (int steps = 0; steps < 1000 && outcome.status == 0; ++steps) outcome.status = machine.Step();
    }
    outcome.ip = machine.ip;
    outcome.registers.assign(machine.registers, machine.registers + 256);
    outcome.data.assign(machine.code, machine.code + machine.codeLength);
  }
  EXPECT_EQ(outcomes[1].status, Status::kBreak);
  EXPECT_EQ(outcomes[1].registers[2], static_cast<uint64_t>(-2));
  EXPECT_EQ(outcomes[0].status, outcomes[1].status);
  EXPECT_EQ(outcomes[0].ip, outcomes[1].ip);
  EXPECT_EQ(outcomes[0].registers, outcomes[1].registers);
  EXPECT_EQ(outcomes[0].data, outcomes[1].data);
}

// A callee that rewrites the code its call returns onto: the return goes on with the bytes as
// they are then, not as they were when the call was made (the add.sp's amount raised to 16, so
// sp comes back to where it began; the move after it made to read r1 instead of sp).
// The loop's stack test lets through only what the descriptor's own tests let through: no host
// bytes or a stack under a word pass nothing, and a stack over 2 GiB long passes no offset that a
// frame's signed offset takes as negative (no test stack is that large; nothing is read here).
TEST(InstructionGroups, StackWindowPassesOnlyWordsTheStackHolds) {
  using BVSMovena2::InWindow;
  using BVSMovena2::WindowOf;
  uint8_t word[8] = {};
  BVSMovena2Processor::Context context;
  context.stack = {TestMachine::kStackSelector, 0, 4096, nullptr};
  EXPECT_FALSE(InWindow(WindowOf(context), 0, 8)) << "no host bytes";
  context.stack = {TestMachine::kStackSelector, 0, 7, word};
  EXPECT_FALSE(InWindow(WindowOf(context), 0, 8)) << "under a word";
  context.stack = {TestMachine::kStackSelector, 0, 4096, word};
  EXPECT_TRUE(InWindow(WindowOf(context), 4088, 8));
  EXPECT_FALSE(InWindow(WindowOf(context), 4089, 8));
  EXPECT_TRUE(InWindow(WindowOf(context), 4080, 16));
  EXPECT_FALSE(InWindow(WindowOf(context), 4081, 16));
  context.stack = {TestMachine::kStackSelector, 0, 0xFFFFFFF0u, word};
  EXPECT_TRUE(InWindow(WindowOf(context), 0x7FFFFFF8u, 8));
  EXPECT_FALSE(InWindow(WindowOf(context), 0x80000000u, 8));
  EXPECT_FALSE(InWindow(WindowOf(context), 0xFFFFFFE0u, 16)) << "a frame offset of -32";
}

namespace {

TestMachine *g_growing = nullptr;
// A host routine that moves the stack to a larger buffer (the old one freed), maps it as the
// owner's stack extension does, and steps over its escape.
void GrowTheStack(BVSMovena2Processor::Context &context) {
  g_growing->GrowStack(8192);
  if (!context.translate(context, context.stack, context.registers[BVSMovena2Processor::Register::kSp])) {
    context.stack.length = 0;
  }
  context.ip += 1;
}

}  // namespace

// A host routine may give the stack new bytes: the locals, pushes, calls and the frame's exit
// after its escape go to the new ones (each is checked against single steps, whose handlers read
// the stack's descriptor every time; a narrower load reads the word stored before it).
TEST(InstructionGroups, StackMovedByAHostRoutineIsTheOneUsedAfterIt) {
  ASSERT_TRUE(BVSMovena2::RegisterNativeEscape(GrowTheStack));
  const ruxal_test::AssembledProgram program = ruxal_test::Assemble(
      "move r1, 77\nmove r2, 5\npush bp\nmove bp, sp\nadd.sp -16\nescape: bytes 0xFF\n"
      "store [bp - 8], r1\nload.int32 r3, [bp - 8]\nload r4, [bp - 8]\nmove r16, r4\npush r16, 2\ncall f\n"
      "add.sp 16\nmove r5, r0\nbytes 0xFD\n"
      "f: push bp\nmove bp, sp\nadd.sp 0\nload r0, [bp + 16]\nmove r17, r0\nadd r0, r17\npop bp\nret");
  ASSERT_EQ(program.error, "");
  const uint64_t entry = BVSMovena2::NativeEscapeEntry(GrowTheStack);
  std::vector<uint8_t> image(program.code.size() + 8);
  std::memcpy(image.data() + program.labels.at("escape"), &entry, 8);
  Outcome outcomes[2];
  for (const bool loop : {true, false}) {
    TestMachine machine;
    g_growing = &machine;
    machine.Load(program.code, image);
    Outcome &outcome = outcomes[loop ? 0 : 1];
    if (loop) {
      outcome.status = machine.Run();
    } else {
      for (int steps = 0; steps < 1000 && outcome.status == 0; ++steps) outcome.status = machine.Step();
    }
    outcome.ip = machine.ip;
    outcome.registers.assign(machine.registers, machine.registers + 256);
    outcome.stack.assign(machine.StackBytes(), machine.StackBytes() + machine.StackLength());
  }
  g_growing = nullptr;
  BVSMovena2::UnregisterNativeEscape(GrowTheStack);
  for (const Outcome &outcome : outcomes) {
    EXPECT_EQ(outcome.status, Status::kBreak);
    EXPECT_EQ(outcome.registers[3], 77u);
    EXPECT_EQ(outcome.registers[5], 154u);
  }
  EXPECT_EQ(outcomes[0].ip, outcomes[1].ip);
  EXPECT_EQ(outcomes[0].registers, outcomes[1].registers);
  EXPECT_EQ(outcomes[0].stack, outcomes[1].stack);
}

TEST(InstructionGroups, ReturnOntoCodeItsCalleeChangedRunsTheChangedCode) {
  constexpr uint32_t kCodeSelector = 0x05000002;
  const std::string source =
      "move r1, 7\nmove r6, 16\nmove r7, 1\npush r1\npush r1\ncall step\nadd.sp 8\nmove r5, sp\nbytes 0xFD\n"
      "step: store.uint8 [r4 + 1], r6\nstore.uint8 [r4 + 7], r7\nret";
  Outcome outcomes[2];
  uint64_t sp = 0;
  for (const bool loop : {true, false}) {
    TestMachine machine;
    ASSERT_EQ(machine.LoadSource(source), "");
    const uint8_t addSp[] = {0x9A, 0x08, 0x00, 0x00, 0x00, 0x90, 0x05};
    const uint8_t *at =
        std::search(machine.code, machine.code + machine.codeLength, std::begin(addSp), std::end(addSp));
    ASSERT_NE(at, machine.code + machine.codeLength);
    machine.MapCode(kCodeSelector);
    machine.registers[4] = uint64_t{kCodeSelector} << 32 | static_cast<uint32_t>(at - machine.code);
    sp = machine.registers[8];
    Outcome &outcome = outcomes[loop ? 0 : 1];
    if (loop) {
      outcome.status = machine.Run();
    } else {
      for (int steps = 0; steps < 1000 && outcome.status == 0; ++steps) outcome.status = machine.Step();
    }
    outcome.ip = machine.ip;
    outcome.registers.assign(machine.registers, machine.registers + 256);
    outcome.data.assign(machine.code, machine.code + machine.codeLength);
  }
  for (const Outcome &outcome : outcomes) {
    EXPECT_EQ(outcome.status, Status::kBreak);
    EXPECT_EQ(outcome.registers[8], sp);
    EXPECT_EQ(outcome.registers[5], 7u);
  }
  EXPECT_EQ(outcomes[0].ip, outcomes[1].ip);
  EXPECT_EQ(outcomes[0].registers, outcomes[1].registers);
  EXPECT_EQ(outcomes[0].data, outcomes[1].data);
}

// A counter stepped and compared with its bound by each integer comparison, through both
// conditional jumps, around the values where signed and unsigned order part.
TEST(InstructionGroups, CounterComparedWithItsBoundByEveryComparison) {
  const char *comparisons[] = {"cmp.ne", "cmp.eq", "cmp.lt", "cmp.le", "cmp.gt", "cmp.ge", "cmp.c", "cmp.cz"};
  const char *pairs[][2] = {{"-3", "2"}, {"2", "-3"}, {"5", "5"}, {"-1", "0"}, {"9223372036854775806", "-9223372036854775808"}};
  for (const char *comparison : comparisons) {
    for (const char *jump : {"cjump", "cnjump"}) {
      for (const auto &pair : pairs) {
        const std::string source = std::string("move r2, ") + pair[0] + "\nmove r7, " + pair[1] +
                                   "\nmove r9, 0\nloop: inc r9\nadd r2, r241\nmove r6, r2\n" + comparison + " r6, r7\n" +
                                   jump + " r6, out\nmove r8, r9\nsub r8, r241\nsub r8, r241\nsrl r8, r8, 63\n"
                                   "cjump r8, loop\nout: bytes 0xFD";
        ExpectSameAsSteps(std::string(comparison) + " " + jump + " from " + pair[0] + " to " + pair[1], source,
                          Status::kBreak);
      }
    }
  }
  // the comparison's second operand is the copy itself, and the copy is the counter
  ExpectSameAsSteps("compared with itself", "move r2, 1\nadd r2, r241\nmove r6, r2\ncmp.eq r6, r6\ncjump r6, out\n"
                    "move r5, 1\nout: bytes 0xFD", Status::kBreak);
  ExpectSameAsSteps("copied onto itself", "move r2, 1\nadd r2, r241\nmove r2, r2\ncmp.lt r2, r241\ncnjump r2, out\n"
                    "move r5, 1\nout: bytes 0xFD", Status::kBreak);
  ExpectSameAsSteps("bound is the counter", "move r2, 1\nadd r2, r241\nmove r6, r2\ncmp.le r6, r2\ncjump r6, out\n"
                    "move r5, 1\nout: bytes 0xFD", Status::kBreak);
}

// A jump back onto the test at a loop's head (a copy, a comparison of the copy, a conditional
// jump on it) by every comparison and both jumps, integers around where signed and unsigned
// order part and doubles with NaN; then the patterns the test must leave alone.
TEST(InstructionGroups, WayBackOntoTheHeadsTestByEveryComparison) {
  const char *integers[] = {"cmp.ne", "cmp.eq", "cmp.lt", "cmp.le", "cmp.gt", "cmp.ge", "cmp.c", "cmp.cz"};
  const char *pairs[][2] = {{"-3", "2"}, {"2", "-3"}, {"5", "5"}, {"-1", "0"}};
  const auto loop = [](const std::string &setup, const std::string &comparison, const char *jump) {
    // r9 counts the passes and ends the loop after three whatever the test says
    return setup + "move r9, 0\njump head\nbody: inc r9\nadd r2, r241\nmove r8, r9\nsub r8, r241\nsub r8, r241\n"
                   "sub r8, r241\nsrl r8, r8, 63\ncnjump r8, out\nhead: move r6, r2\n" +
           comparison + " r6, r7\n" + jump + " r6, " + (std::string(jump) == "cjump" ? "body" : "out") +
           "\nmove r5, 1\njump body\nout: bytes 0xFD";
  };
  for (const char *comparison : integers) {
    for (const char *jump : {"cjump", "cnjump"}) {
      for (const auto &pair : pairs) {
        ExpectSameAsSteps(std::string(comparison) + " " + jump + " " + pair[0] + " " + pair[1],
                          loop(std::string("move r2, ") + pair[0] + "\nmove r7, " + pair[1] + "\n", comparison, jump),
                          Status::kBreak);
      }
    }
  }
  const char *floats[] = {"fcmp.ne", "fcmp.eq", "fcmp.lt", "fcmp.le", "fcmp.gt", "fcmp.ge"};
  const double values[][2] = {{1.5, 2.5}, {2.5, 1.5}, {-0.0, 0.0}, {std::nan(""), 1.0}, {1.0, std::nan("")}};
  for (const char *comparison : floats) {
    for (const char *jump : {"cjump", "cnjump"}) {
      for (const auto &value : values) {
        // the counter's add makes r2 another double each pass
        ExpectSameAsSteps(std::string(comparison) + " " + jump + " " + std::to_string(value[0]) + " " +
                              std::to_string(value[1]),
                          loop("move r2, " + Bits(value[0]) + "\nmove r7, " + Bits(value[1]) + "\n", comparison, jump),
                          Status::kBreak);
      }
    }
  }
  const Row rows[] = {
      {"the copy compared with itself",
       "move r2, 1\njump head\nmove r5, 9\nhead: move r6, r2\ncmp.eq r6, r6\ncjump r6, out\nmove r5, 1\n"
       "out: bytes 0xFD"},
      {"copied onto itself", "move r2, 1\njump head\nmove r5, 9\nhead: move r2, r2\ncmp.lt r2, r241\ncnjump r2, out\n"
                             "move r5, 1\nout: bytes 0xFD"},
      {"the bound is the copied register",
       "move r2, 4\njump head\nmove r5, 9\nhead: move r6, r2\ncmp.le r6, r2\ncjump r6, out\nmove r5, 1\n"
       "out: bytes 0xFD"},
      {"a comparison of another register",
       "move r2, 4\nmove r7, 1\njump head\nmove r5, 9\nhead: move r6, r2\ncmp.le r7, r2\ncjump r6, out\n"
       "move r5, 1\nout: bytes 0xFD"},
      {"a jump on another register",
       "move r2, 4\nmove r9, 1\njump head\nmove r5, 9\nhead: move r6, r2\ncmp.le r6, r2\ncjump r9, out\n"
       "move r5, 1\nout: bytes 0xFD"},
      {"an operation after the copy",
       "move r2, 4\njump head\nmove r5, 9\nhead: move r6, r2\nadd r6, r2\ncjump r6, out\nmove r5, 1\n"
       "out: bytes 0xFD"},
      {"no jump after the comparison",
       "move r2, 4\njump head\nmove r5, 9\nhead: move r6, r2\ncmp.le r6, r2\nmove r5, 1\nbytes 0xFD"},
      {"a jump onto the head that jumps out of the segment",
       "move r2, 4\njump head\nmove r5, 9\nhead: move r6, r2\ncmp.le r6, r2\nbytes 0xD3 0x06 0x00 0x10 0x00 0x00\nbytes 0xFD",
       Status::kInvalidInstruction},
      {"a jump out of the segment", "move r2, 4\nbytes 0xD0 0x00 0x10 0x00 0x00\nbytes 0xFD", Status::kInvalidInstruction},
  };
  for (const Row &row : rows) ExpectSameAsSteps(row.name, row.source, row.status, row.stackBytes);
  // the head's test cut by the segment's end: the jump lands, the copy and comparison run alone
  ExpectSameAsSteps("cut by the end", "move r2, 4\njump head\nmove r5, 9\nhead: move r6, r2\ncmp.le r6, r2",
                    Status::kInvalidInstruction);
}

// A run whose later instructions the segment cuts off runs its first instruction alone, and
// what follows runs (or fails to fit) by itself; nothing past the segment is read
// (AddressSanitizer watches the exactly sized code buffer).
TEST(InstructionGroups, RunsCutByTheSegmentEndRunAlone) {
  const struct {
    const char *name;
    std::vector<uint8_t> code;
    uint32_t status;
  } rows[] = {
      {"add, srl, then a cut cjump", {0xA0, 0x02, 0xF1, 0x94, 0x03, 0x02, 0x3F, 0xD3, 0x03, 0x00}, Status::kInvalidInstruction},
      {"add, srl, cjump ending the segment",
       {0xA0, 0x02, 0xF1, 0x94, 0x03, 0x02, 0x3F, 0xD3, 0x03, 0xF3, 0xFF, 0xFF, 0xFF},
       Status::kInvalidInstruction},
      {"add, then a cut srl", {0xA0, 0x02, 0xF1, 0x94, 0x03}, Status::kInvalidInstruction},
      {"fmul, then a cut fadd", {0xB2, 0x01, 0x05, 0xB0, 0x01}, Status::kInvalidInstruction},
      {"fmul and fadd ending the segment", {0xB2, 0x01, 0x05, 0xB0, 0x01, 0x06}, Status::kInvalidInstruction},
      {"add, move, cmp.le, then a cut cjump",
       {0xA0, 0x02, 0xF1, 0x90, 0x06, 0x02, 0xC3, 0x06, 0x07, 0xD3, 0x06, 0x00},
       Status::kInvalidInstruction},
      {"move, then a cut and", {0x90, 0x03, 0x02, 0xA5, 0x03}, Status::kInvalidInstruction},
      {"a loop's sum, add, srl, then a cut cjump",
       {0xA1, 0x01, 0x02, 0xA0, 0x02, 0xF1, 0x94, 0x03, 0x02, 0x3F, 0xD3, 0x03, 0xF3, 0xFF},
       Status::kInvalidInstruction},
      {"a loop's fmul, fadd, add, then a cut srl", {0xB2, 0x01, 0x05, 0xB0, 0x01, 0x06, 0xA0, 0x02, 0xF1, 0x94, 0x03},
       Status::kInvalidInstruction},
      {"a loop's element update, then a cut comparison",
       {0x90, 0x03, 0x02, 0xA5, 0x03, 0x0A, 0x82, 0xA0, 0x83, 0x05, 0xA0, 0x05, 0x02, 0x86, 0xA0, 0x83, 0x05, 0xA0, 0x02,
        0xF1, 0x90, 0x06, 0x02, 0xC3, 0x06},
       Status::kInvalidInstruction},
      {"load, then a cut add", {0x81, 0x20, 0x05, 0x08, 0x00, 0x00, 0x00, 0xA0, 0x05}, Status::kInvalidInstruction},
      {"element update with a cut store", {0x82, 0xA0, 0x83, 0x05, 0xA0, 0x05, 0xF1, 0x86, 0xA0, 0x83}, Status::kInvalidInstruction},
      // add.sp -16; move bp, sp; then the load of [bp + 8]
      {"a local load, then a cut move",
       {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x09, 0x08, 0x88, 0x00, 0x05, 0x08, 0x00, 0x00, 0x00, 0x90, 0x10},
       Status::kInvalidInstruction},
      {"a local load and a move ending the segment",
       {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x09, 0x08, 0x88, 0x00, 0x05, 0x08, 0x00, 0x00, 0x00, 0x90, 0x10, 0x05},
       Status::kInvalidInstruction},
      // add.sp -16; move bp, sp; the load of [bp + 8], then the rest of a copy's test or a step
      {"a local load and a copy, then a cut comparison",
       {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x09, 0x08, 0x88, 0x00, 0x05, 0x08, 0x00, 0x00, 0x00, 0x90, 0x10, 0x05, 0xC1,
        0x10},
       Status::kInvalidInstruction},
      {"a local load, a copy and its comparison, then a cut cjump",
       {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x09, 0x08, 0x88, 0x00, 0x05, 0x08, 0x00, 0x00, 0x00, 0x90, 0x10, 0x05, 0xC1,
        0x10, 0xF0, 0xD3, 0x10, 0x00, 0x00},
       Status::kInvalidInstruction},
      {"a local load, a copy, its comparison and a cjump ending the segment",
       {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x09, 0x08, 0x88, 0x00, 0x05, 0x08, 0x00, 0x00, 0x00, 0x90, 0x10, 0x05, 0xC1,
        0x10, 0xF0, 0xD3, 0x10, 0x00, 0x00, 0x00, 0x00},
       Status::kInvalidInstruction},
      {"a local load, then a cut add of an immediate",
       {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x09, 0x08, 0x88, 0x00, 0x05, 0x08, 0x00, 0x00, 0x00, 0x98, 0x10, 0x05, 0x01,
        0x00},
       Status::kInvalidInstruction},
      {"a local load and an add of an immediate ending the segment",
       {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x09, 0x08, 0x88, 0x00, 0x05, 0x08, 0x00, 0x00, 0x00, 0x98, 0x10, 0x05, 0x01,
        0x00, 0x00, 0x00},
       Status::kInvalidInstruction},
      {"a frame array's load ending the segment",
       {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x09, 0x08, 0x89, 0x60, 0x03, 0x05, 0xF8, 0xFF, 0xFF, 0xFF},
       Status::kInvalidInstruction},
      {"a frame array's store ending the segment",
       {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x09, 0x08, 0x8B, 0x60, 0x03, 0x05, 0xF8, 0xFF, 0xFF, 0xFF},
       Status::kInvalidInstruction},
      {"a local store ending the segment", {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x09, 0x08, 0x8A, 0x00, 0x05, 0xF8, 0xFF, 0xFF, 0xFF},
       Status::kInvalidInstruction},
      {"a push block and a cut call", {0xDE, 0x01, 0x02, 0xD4, 0x00, 0x00}, Status::kInvalidInstruction},
      {"a push, then a move from sp ending the segment", {0xDC, 0x09, 0x90, 0x09, 0x08}, Status::kInvalidInstruction},
      {"a frame's entry with a cut add.sp", {0xDC, 0x09, 0x90, 0x09, 0x08, 0x9A, 0xF0, 0xFF}, Status::kInvalidInstruction},
      {"a frame's entry whose add.sp ends the segment", {0xDC, 0x09, 0x90, 0x09, 0x08, 0x9A, 0xF0, 0xFF, 0xFF, 0xFF},
       Status::kInvalidInstruction},
      {"a move into sp, then a cut pop", {0xDC, 0x01, 0x90, 0x08, 0x08, 0xDD}, Status::kInvalidInstruction},
      {"a frame's exit whose ret ends the segment", {0xDC, 0x01, 0xDC, 0x01, 0x90, 0x08, 0x08, 0xDD, 0x09, 0xD8},
       Status::kFarTransfer},  // to the word r1 held: selector 0
  };
  for (const auto &row : rows) ExpectSameAsSteps(row.name, "", row.status, 4096, &row.code);
}

// Loops of each whole-loop shape with their registers drawn at random from a few (so that they
// alias in every way), against single steps. Programs that single steps do not finish are
// left out. Integers used as doubles are often NaNs, and where both operands of a float
// operation are, the runs must give the payload single steps give, bit for bit.
TEST(InstructionGroups, WholeLoopsWithRandomRegistersRunAsTheirInstructions) {
  uint64_t seed = 0x9E3779B97F4A7C15u;
  auto next = [&seed](uint32_t n) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return static_cast<uint32_t>(seed % n);
  };
  const char *registers[] = {"r1", "r2", "r3", "r5", "r6", "r7"};
  auto reg = [&] { return std::string(registers[next(6)]); };
  const char *operations[] = {"add", "sub", "and", "or", "xor"};
  const char *floatOperations[] = {"fadd", "fsub", "fmul"};
  const char *comparisons[] = {"cmp.ne", "cmp.eq", "cmp.lt", "cmp.le", "cmp.gt", "cmp.ge", "cmp.c", "cmp.cz"};
  int compared = 0;
  for (int program = 0; program < 600; ++program) {
    std::string source;
    for (const char *r : registers) source += std::string("move ") + r + ", " + std::to_string(int(next(7)) - 3) + "\n";
    const std::string a = reg();
    source += "move " + a + ", -" + std::to_string(1 + next(12)) + "\nloop: ";
    const uint32_t shape = next(3);
    std::string floatWritten[2];
    switch (shape) {
      case 0:
        source += std::string(operations[next(5)]) + " " + reg() + ", " + reg() + "\n";
        break;
      case 1: {
        // so that a NaN's payload cannot decide when the loop ends, the counter, its step and
        // its bound take no float result
        auto other = [&](const std::string &not1, const std::string &not2) {
          for (;;) {
            const std::string r = reg();
            if (r != not1 && r != not2) return r;
          }
        };
        floatWritten[0] = other(a, a);
        floatWritten[1] = next(4) == 0 ? other(a, a) : floatWritten[0];
        source += std::string(floatOperations[next(3)]) + " " + floatWritten[0] + ", " + reg() + "\n" +
                  floatOperations[next(3)] + " " + floatWritten[1] + ", " + reg() + "\n";
        break;
      }
      default: {
        const std::string t = reg(), base = next(8) == 0 ? reg() : "r4";
        const std::string index = next(4) == 0 ? reg() : t, r = reg();
        source += "move " + t + ", " + reg() + "\n" + operations[next(5)] + " " + (next(4) == 0 ? reg() : t) +
                  ", r241\nload " + r + ", [" + base + " + " + index + " << 3]\n" + operations[next(5)] + " " +
                  (next(4) == 0 ? reg() : r) + ", " + reg() + "\nstore [" + base + " + " + (next(6) == 0 ? reg() : index) +
                  " << 3], " + (next(6) == 0 ? reg() : r) + "\n";
        break;
      }
    }
    const std::string u = reg();
    auto integer = [&] {
      for (;;) {
        const std::string r = reg();
        if (r != floatWritten[0] && r != floatWritten[1]) return r;
      }
    };
    source += "add " + a + ", " + (next(4) == 0 ? integer() : "r241") + "\n";
    if (next(2) == 0) {
      source += "srl " + u + ", " + a + ", 63\n";
    } else {
      source += "move " + u + ", " + a + "\n" + comparisons[next(8)] + " " + u + ", " + integer() + "\n";
    }
    source += std::string(next(2) == 0 ? "cjump " : "cnjump ") + u + ", loop\nbytes 0xFD";
    const Outcome steps = RunCode(nullptr, source, 4096, false);
    if (steps.status == 0) continue;  // not finished in its steps
    ++compared;
    ExpectSameAsSteps(source, source, steps.status);
  }
  EXPECT_GT(compared, 300);
}
