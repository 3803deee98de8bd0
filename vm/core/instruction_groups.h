// Short runs of instructions that compiled loops are made of, which the fetch loop runs as one
// step: one dispatch and one bounds test for the run, the values in host registers between its
// instructions instead of a store and a load through the register file. Each run leaves every
// register, the stack, memory and the instruction pointer as its instructions run one by one
// would; whatever the run cannot finish that way (a fault, an operand that aliases another, an
// instruction that does not belong) makes it run its first instruction alone, or nothing, and
// the loop goes on from there as usual. Nothing is marked in the code: a jump onto a later
// instruction of a run runs that instruction alone. Included by the fetch loop only.
//
// The runs, by the opcode that heads them:
// - add a, b; srl t, a, k; cjump or cnjump t: a counter stepped and its sign tested;
// - add a, b; move t, a; an integer comparison of t; cjump or cnjump t: a counter stepped and
//   compared with its bound;
// - fadd, fsub or fmul a, b, then fadd, fsub or fmul a, c: a multiply-add and its kin;
// - move t, x; add, sub, and, or or xor t, y, or fadd, fsub, fmul or fdiv t, y: a three-operand
//   operation;
// - load r, [base + index << s]; add, sub, and, or or xor r, y; store [the same], r: an element
//   changed in place (64-bit width, r none of the address's registers);
// - load r, [base + disp]; add, sub, and, or or xor r, y: an argument read and used at once.
// - jump; then, where it lands, move t, x; a comparison of t; cjump or cnjump t: a loop's way
//   back and the test at its head (the jump's step tests the status words before the test runs).
// - load r, [bp + disp] (a local's load, 64 bits); then move t, r with the test or operation
//   above after it, or add t, r, imm: an argument read and copied or stepped.
// The runs of calls and returns (a push and a call, a return onto add.sp) are in call_groups.h.
#pragma once

#include <cstdint>

#include "vm/core/base_handlers.h"

namespace BVSMovena2 {

enum class GroupRun {
  kAlone,     // ran nothing: the first instruction runs alone
  kUntested,  // ran register instructions only: p is at the next instruction
  kTested,    // jumped (or fell past a conditional jump): the status words are tested before the next
};

constexpr uint8_t kOpMove = 0x90, kOpSrlImm = 0x94, kOpAdd = 0xA0;
constexpr uint8_t kOpFAdd = 0xB0, kOpFMul = 0xB2;
constexpr uint8_t kOpLoadDisplaced = 0x81, kOpLoadIndexed = 0x82, kOpStoreIndexed = 0x86;
constexpr uint8_t kOpJumpIfClear = 0xD2;

// Lengths of the runs, each up to the first byte after its last instruction: the loop tests
// p + length < end (its fitBelow entry) before it looks at the run, so that every byte a run may read
// and the opcode after it lie in the segment.
constexpr uint32_t kCounterStepLength = 3 + 4 + 6;
constexpr uint32_t kCounterCompareLength = 3 + 3 + 3 + 6;
constexpr uint32_t kFloatPairLength = 3 + 3;
constexpr uint32_t kMoveOperationLength = 3 + 3;
constexpr uint32_t kElementUpdateLength = 4 + 3 + 4;
constexpr uint32_t kLoadOperationLength = 7 + 3;
constexpr uint32_t kHeadTestLength = 3 + 3 + 6;
constexpr uint32_t kLongestGroup = kCounterCompareLength;
static_assert(kHeadTestLength <= kLongestGroup, "the head's test fits a bound computed on entry");

// The run an opcode heads and the length the loop tests before it (0: none): the shortest of
// the runs it heads; a longer one tests its own.
constexpr uint32_t GroupLength(uint8_t opcode) {
  switch (opcode) {
    case kOpAdd: return kCounterStepLength;
    // the head of a loop whose body is this one operation (the loop tests its own length)
    case 0xA1: case 0xA5: case 0xA6: case 0xA7: return 3;
    case kOpFAdd: case kOpFAdd + 1: case kOpFMul: return kFloatPairLength;
    case kOpMove: return kMoveOperationLength;
    case kOpLoadIndexed: return kElementUpdateLength;
    case kOpLoadDisplaced: return kLoadOperationLength;
    default: return 0;
  }
}
constexpr bool HeadsGroup(uint8_t opcode) {
  return GroupLength(opcode) != 0;
}

// A taken relative jump of `length` bytes whose imm32 is at `imm`. The target as a host pointer
// is tested against the segment with one comparison; one that does not pass it goes through
// JumpRelative, whose 32-bit sum decides (a target in a segment over 2 GiB, or a fault): a
// target that passes is the one that sum gives.
inline void TakeRelativeJump(Context &c, CodeSpan s, const uint8_t *imm, uint32_t length, const uint8_t *&p) {
  const uintptr_t target =
      reinterpret_cast<uintptr_t>(p) + length + static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(ReadU32(imm))));
  if (__builtin_expect(target - reinterpret_cast<uintptr_t>(s.code) < s.length, 1)) {
    p = reinterpret_cast<const uint8_t *>(target);
    return;
  }
  JumpRelative(c, s, imm, length, p);
}

// The integer operations a run may hold in its middle; false for any other opcode. Tested one
// by one, add first: a jump table here costs an indirect jump of its own.
inline bool IntegerOperation(uint8_t opcode, uint64_t a, uint64_t b, uint64_t &result) {
  if (__builtin_expect(opcode == 0xA0, 1)) {
    result = a + b;
  } else if (opcode == 0xA5) {
    result = a & b;
  } else if (opcode == 0xA1) {
    result = a - b;
  } else if (opcode == 0xA6) {
    result = a | b;
  } else if (opcode == 0xA7) {
    result = a ^ b;
  } else {
    return false;
  }
  return true;
}
constexpr bool IsIntegerOperation(uint8_t opcode) {
  return opcode == 0xA0 || opcode == 0xA1 || opcode == 0xA5 || opcode == 0xA6 || opcode == 0xA7;
}

// The conditional jump on register t after an instruction that left `truth` in it, at p: taken
// (p at the target), not taken (p after it), or none there (p stays). Only a taken one asks for
// the status test: one not taken moved on as a register instruction does.
inline GroupRun ConditionalJumpOn(Context &c, CodeSpan s, uint8_t t, uint64_t truth, const uint8_t *&p) {
  // cjump (odd) jumps on bit 0 set, cnjump (even) on bit 0 clear: it jumps when its bit 0 is the
  // truth's
  const uint8_t jump = p[0];
  if (__builtin_expect((jump & 0xFE) != kOpJumpIfClear || p[1] != t, 0)) return GroupRun::kUntested;
  if (__builtin_expect(((jump ^ static_cast<uint32_t>(truth)) & 1) == 0, 1)) {  // loops jump back
    TakeRelativeJump(c, s, p + 2, 6, p);
    return GroupRun::kTested;
  }
  p += 6;
  return GroupRun::kUntested;
}

// The truth of the integer comparison `opcode` (0xC0-0xC7) of x and y.
inline uint64_t IntegerComparison(uint8_t opcode, uint64_t x, uint64_t y) {
  const int64_t sx = static_cast<int64_t>(x), sy = static_cast<int64_t>(y);
  switch (opcode & 7) {
    case 0: return x != y;
    case 1: return x == y;
    case 2: return sx < sy;
    case 3: return sx <= sy;
    case 4: return sx > sy;
    case 5: return sx >= sy;
    case 6: return x < y;
    default: return x <= y;
  }
}

// add a, b, then either srl t, a, k or move t, a and an integer comparison of t, then a
// conditional jump on t when one follows. Without either the add runs alone here. The loop has
// tested the srl form's length; fitBelow[kCounterCompareLength] is the address below which the
// other fits. Operand bytes are read one by one: each is one load, cheaper than taking it out of
// a wider word.
inline GroupRun RunCounterStep(Context &c, CodeSpan s, const uintptr_t *fitBelow, const uint8_t *&p) {
  const uint8_t a = p[1];
  const uint64_t value = c.registers[a] + c.registers[p[2]];
  c.registers[a] = value;
  if (__builtin_expect(p[3] == kOpSrlImm && p[5] == a, 1)) {
    const uint8_t t = p[4];
    const uint64_t truth = value >> (p[6] & 63);
    c.registers[t] = truth;
    p += 7;
    return ConditionalJumpOn(c, s, t, truth, p);
  }
  const uint8_t t = p[4];
  const uint8_t comparison = p[6];
  if (p[3] != kOpMove || p[5] != a || (comparison & 0xF8) != 0xC0 || p[7] != t ||
      reinterpret_cast<uintptr_t>(p) >= fitBelow[kCounterCompareLength]) {
    p += 3;
    return GroupRun::kUntested;
  }
  const uint8_t y = p[8];
  const uint64_t truth = IntegerComparison(comparison, value, y == t ? value : c.registers[y]);
  c.registers[t] = Truth(truth != 0);
  p += 9;
  return ConditionalJumpOn(c, s, t, truth, p);
}

// The truth of the float comparison `opcode` (0xC8-0xCD) of x and y, as doubles.
inline uint64_t FloatComparison(uint8_t opcode, uint64_t x, uint64_t y) {
  const double a = AsDouble(x), b = AsDouble(y);
  switch (opcode) {
    case 0xC8: return !(a == b);
    case 0xC9: return a == b;
    case 0xCA: return a < b;
    case 0xCB: return a <= b;
    case 0xCC: return a > b;
    default: return a >= b;
  }
}

// move t, x; a comparison of t; a conditional jump on t, at p where a jump landed: the test at
// a loop's head. Without all three (or where they do not fit) nothing runs here.
inline GroupRun RunHeadTest(Context &c, CodeSpan s, const uintptr_t *fitBelow, const uint8_t *&p) {
  if (reinterpret_cast<uintptr_t>(p) >= fitBelow[kHeadTestLength] || p[0] != kOpMove) return GroupRun::kAlone;
  const uint8_t t = p[1], comparison = p[3];
  if (comparison < 0xC0 || comparison > 0xCD || p[4] != t || (p[6] & 0xFE) != kOpJumpIfClear || p[7] != t) {
    return GroupRun::kAlone;
  }
  const uint64_t x = c.registers[p[2]];
  const uint8_t y = p[5];
  const uint64_t other = y == t ? x : c.registers[y];
  const uint64_t truth =
      comparison < 0xC8 ? IntegerComparison(comparison, x, other) : FloatComparison(comparison, x, other);
  c.registers[t] = Truth(truth != 0);
  p += 6;
  return ConditionalJumpOn(c, s, t, truth, p);
}

template <uint8_t Opcode>
inline double FloatOperation(double a, double b) {
  if constexpr (Opcode == kOpFAdd) return AddInOrder(a, b);
  else if constexpr (Opcode == kOpFAdd + 1) return a - b;
  else return MultiplyInOrder(a, b);
}

// Two float operations on one destination: the first's result goes straight into the second.
template <uint8_t Opcode>
inline GroupRun RunFloatPair(Context &c, const uint8_t *&p) {
  const uint8_t a = p[1];
  const uint8_t second = p[3];
  if (static_cast<uint8_t>(second - kOpFAdd) > 2 || p[4] != a) return GroupRun::kAlone;
  const double x = FloatOperation<Opcode>(AsDouble(c.registers[a]), AsDouble(c.registers[p[2]]));
  const double y = p[5] == a ? x : AsDouble(c.registers[p[5]]);
  double result;
  if (second == kOpFMul) {
    result = MultiplyInOrder(x, y);
  } else if (second == kOpFAdd) {
    result = AddInOrder(x, y);
  } else {
    result = x - y;
  }
  c.registers[a] = DoubleBits(result);
  p += kFloatPairLength;
  return GroupRun::kUntested;
}

// fadd, fsub, fmul or fdiv of a and b (as doubles, as their handlers make them); false for any
// other opcode.
inline bool FloatOperationOf(uint8_t opcode, uint64_t a, uint64_t b, uint64_t &result) {
  const double x = AsDouble(a), y = AsDouble(b);
  switch (opcode) {
    case kOpFAdd: result = DoubleBits(AddInOrder(x, y)); return true;
    case kOpFAdd + 1: result = DoubleBits(x - y); return true;
    case kOpFMul: result = DoubleBits(MultiplyInOrder(x, y)); return true;
    case kOpFMul + 1: result = DoubleBits(x / y); return true;
    default: return false;
  }
}

// move t, x; then an integer or float operation on t when one follows (Newton's `v / x` made in
// a temporary), or else the move alone.
inline GroupRun RunMoveOperation(Context &c, const uint8_t *&p) {
  const uint8_t t = p[1];
  const uint64_t x = c.registers[p[2]];
  uint64_t result;
  if (p[4] != t) {
    c.registers[t] = x;
    p += 3;
    return GroupRun::kUntested;
  }
  const uint64_t y = p[5] == t ? x : c.registers[p[5]];
  if (!IntegerOperation(p[3], x, y, result) &&
      (static_cast<uint8_t>(p[3] - kOpFAdd) > 3 || !FloatOperationOf(p[3], x, y, result))) {
    c.registers[t] = x;
    p += 3;
    return GroupRun::kUntested;
  }
  c.registers[t] = result;
  p += kMoveOperationLength;
  return GroupRun::kUntested;
}

// After load r, [bp + disp] ran at p - 7: the instruction that takes r at once, when it fits.
// A function's entry and the code after a call read an argument and copy it or step it:
// move t, r, with the comparison of t and the conditional jump on t after it (an If's test)
// or an integer operation on t; or add t, r, imm. Anything else is left to the next dispatch.
constexpr uint8_t kOpAddImm = 0x98;
constexpr uint32_t kAddImmLength = 7;
inline GroupRun RunLocalUse(Context &c, CodeSpan s, const uintptr_t *fitBelow, uint8_t r, const uint8_t *&p) {
  const uint8_t op = p[0];
  if (op == kOpMove) {
    if (reinterpret_cast<uintptr_t>(p) >= fitBelow[kMoveOperationLength] || p[2] != r) return GroupRun::kUntested;
    const GroupRun test = RunHeadTest(c, s, fitBelow, p);
    if (test != GroupRun::kAlone) return test;
    return RunMoveOperation(c, p);
  }
  if (op == kOpAddImm && p[2] == r && reinterpret_cast<uintptr_t>(p) < fitBelow[kAddImmLength]) {
    c.registers[p[1]] = c.registers[r] + ReadImm32(p + 3);
    p += kAddImmLength;
  }
  return GroupRun::kUntested;
}

// load r, [base + disp]; then an integer operation on r (an argument read and used at once).
inline GroupRun RunLoadOperation(Context &c, const uint8_t *&p) {
  const uint8_t mode = p[1], r = p[2], op = p[7];
  if (p[8] != r || (mode & 7) != 0) return GroupRun::kAlone;
  const uint64_t base = BaseOf(c, mode);
  const uint8_t *from = LocateFromBase(c, c.readCache, base, base + ReadImm32(p + 3), 8);
  if (from == nullptr) return GroupRun::kAlone;
  const uint64_t value = ReadU64(from);
  // the operation is told by the one test of each kind: another instruction leaves it alone (a
  // cache entry the lookup filled is one the load would fill too)
  uint64_t result;
  if (!IntegerOperation(op, value, p[9] == r ? value : c.registers[p[9]], result)) return GroupRun::kAlone;
  c.registers[r] = result;
  p += kLoadOperationLength;
  return GroupRun::kUntested;
}

// load r, [base + index << s]; an integer operation on r; store [the same address], r.
inline GroupRun RunElementUpdate(Context &c, const uint8_t *&p) {
  const uint8_t mode = p[1], index = p[2], r = p[3];
  // the store repeats the load's mode, index and register; the operation names r first
  if (ReadU32(p + 7) != (ReadU32(p) | (kOpStoreIndexed ^ kOpLoadIndexed)) || p[5] != r || (mode & 7) != 0 ||
      r == ((mode >> 3) & 15) || r == (index & 127) || !IsIntegerOperation(p[4])) {
    return GroupRun::kAlone;
  }
  const uint64_t base = BaseOf(c, mode);
  const uint64_t address = base + IndexTerm(c, mode, index);
  const uint8_t *from = LocateFromBase(c, c.readCache, base, address, 8);
  if (from == nullptr) return GroupRun::kAlone;
  const uint64_t value = ReadU64(from);
  uint64_t result;
  if (!IntegerOperation(p[4], value, p[6] == r ? value : c.registers[p[6]], result)) return GroupRun::kAlone;
  uint8_t *to = LocateFromBase(c, c.writeCache, base, address, 8);
  if (to == nullptr) return GroupRun::kAlone;
  c.registers[r] = result;
  WriteU64(to, result);
  p += kElementUpdateLength;
  return GroupRun::kUntested;
}

}  // namespace BVSMovena2
