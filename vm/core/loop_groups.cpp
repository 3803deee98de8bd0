#include "vm/core/loop_groups.h"

#include <algorithm>

namespace BVSMovena2 {

namespace {

// Whether `bytes` bytes from q and the opcode after them lie in the segment.
bool Fits(CodeSpan s, const uint8_t *q, uint32_t bytes) {
  return static_cast<uintptr_t>(s.code + s.length - q) > bytes;
}

// The loop's closing step at q: add a, b; srl u, a, k or move u, a and cmp u, y; a conditional
// jump on u onto `head`.
struct LoopTail {
  uint8_t a, b, u, y;
  uint8_t shift;
  uint8_t comparison;  // 0: the srl form
  uint8_t jumpBit;     // the truth's bit 0 for which the jump is taken
  const uint8_t *end;  // after the jump
};

bool DecodeTail(CodeSpan s, const uint8_t *head, const uint8_t *q, LoopTail &tail) {
  if (!Fits(s, q, kCounterStepLength) || q[0] != kOpAdd || q[5] != q[1]) return false;
  tail.a = q[1];
  tail.b = q[2];
  tail.u = q[4];
  const uint8_t *jump;
  if (q[3] == kOpSrlImm) {
    tail.shift = q[6] & 63;
    tail.comparison = 0;
    tail.y = tail.u;
    jump = q + 7;
  } else if (q[3] == kOpMove && (q[6] & 0xF8) == 0xC0 && q[7] == tail.u && Fits(s, q, kCounterCompareLength)) {
    tail.shift = 0;
    tail.comparison = q[6];
    tail.y = q[8];
    jump = q + 9;
  } else {
    return false;
  }
  if ((jump[0] & 0xFE) != kOpJumpIfClear || jump[1] != tail.u) return false;
  // the jump's own target arithmetic (JumpRelative), which must come back onto the head
  const uint32_t target = static_cast<uint32_t>(jump - s.code) + 6 + ReadU32(jump + 2);
  if (target != static_cast<uint32_t>(head - s.code)) return false;
  tail.jumpBit = jump[0] & 1;
  tail.end = jump + 6;
  return true;
}

// Whether the tail's registers leave room for a body that writes `written` (none of them the
// counter or the tested register, and distinct): the counter, the tested register and the body's
// own are all distinct, and the step and the bound are none of them.
template <size_t N>
bool TailFits(const LoopTail &tail, const uint8_t (&written)[N]) {
  if (tail.a == tail.u) return false;
  for (size_t k = 0; k < N; ++k) {
    const uint8_t r = written[k];
    if (r == tail.a || r == tail.u || r == tail.b || (tail.comparison != 0 && r == tail.y)) return false;
    for (size_t j = k + 1; j < N; ++j)
      if (written[j] == r) return false;
  }
  return tail.b != tail.a && tail.b != tail.u &&
         (tail.comparison == 0 || (tail.y != tail.a && tail.y != tail.u));
}

inline bool StopRequested(const Context &c, const std::atomic<uint32_t> &global) {
  return (c.status.load(std::memory_order_relaxed) | global.load(std::memory_order_relaxed)) != 0;
}

// The iterations: step(counter) runs the body given the counter before its step and returns
// false when it cannot (having changed nothing); store() writes the body's registers back.
template <uint8_t Comparison, class Step, class Store>
LoopRun CountedLoop(Context &c, const std::atomic<uint32_t> &global, const uint8_t *head, const LoopTail &tail,
                    Step &step, Store &store) {
  uint64_t a = c.registers[tail.a];
  uint64_t u = c.registers[tail.u];
  const uint64_t b = c.registers[tail.b];
  const uint64_t y = c.registers[tail.y];
  const uint64_t jumpBit = tail.jumpBit;
  LoopRun run{GroupRun::kTested, head};
  for (;;) {
    if (!step(a)) [[unlikely]] {
      run.run = GroupRun::kAlone;
      break;
    }
    a += b;
    uint64_t truth;
    if constexpr (Comparison == 0) {
      truth = a >> tail.shift;
      u = truth;
    } else {
      truth = IntegerComparison(Comparison, a, y);
      u = Truth(truth != 0);
    }
    if (((truth ^ jumpBit) & 1) != 0) [[unlikely]] {
      run.p = tail.end;
      break;
    }
    if (StopRequested(c, global)) [[unlikely]] break;
  }
  store();
  c.registers[tail.a] = a;
  c.registers[tail.u] = u;
  return run;
}

template <class Step, class Store>
LoopRun RunCounted(Context &c, const std::atomic<uint32_t> &global, const uint8_t *head, const LoopTail &tail,
                   Step step, Store store) {
  switch (tail.comparison) {
#define RUXAL_LOOP_FORM(comparison) \
  case comparison: return CountedLoop<comparison>(c, global, head, tail, step, store);
    RUXAL_LOOP_FORM(0)
    RUXAL_LOOP_FORM(0xC0) RUXAL_LOOP_FORM(0xC1) RUXAL_LOOP_FORM(0xC2) RUXAL_LOOP_FORM(0xC3)
    RUXAL_LOOP_FORM(0xC4) RUXAL_LOOP_FORM(0xC5) RUXAL_LOOP_FORM(0xC6) RUXAL_LOOP_FORM(0xC7)
#undef RUXAL_LOOP_FORM
    default: return {GroupRun::kAlone, head};
  }
}

// A source operand of the body: the counter (as it was before the step) or a register the loop
// leaves alone. False for any other.
struct Source {
  bool counter;
  uint64_t value;
  uint64_t Of(uint64_t a) const { return counter ? a : value; }
};
template <size_t N>
bool ReadSource(const Context &c, const LoopTail &tail, uint8_t r, const uint8_t (&written)[N], Source &source) {
  source.counter = r == tail.a;
  source.value = c.registers[r];
  if (source.counter) return true;
  if (r == tail.u) return false;
  return std::find(std::begin(written), std::end(written), r) == std::end(written);
}

double Float(uint8_t opcode, double a, double b) {
  if (opcode == kOpFMul) return MultiplyInOrder(a, b);
  if (opcode == kOpFAdd) return AddInOrder(a, b);
  return a - b;
}

}  // namespace

LoopRun RunOperationLoop(Context &c, const std::atomic<uint32_t> &global, CodeSpan s, const uint8_t *head) {
  const uint8_t op = head[0], d = head[1];
  LoopTail tail;
  if (!IsIntegerOperation(op) || !DecodeTail(s, head, head + 3, tail)) return {GroupRun::kAlone, head};
  const uint8_t written[] = {d};
  Source x;
  if (!TailFits(tail, written) || !ReadSource(c, tail, head[2], written, x)) return {GroupRun::kAlone, head};
  uint64_t value = c.registers[d];
  return RunCounted(
      c, global, head, tail,
      [&](uint64_t a) {
        IntegerOperation(op, value, x.Of(a), value);
        return true;
      },
      [&] { c.registers[d] = value; });
}

LoopRun RunFloatLoop(Context &c, const std::atomic<uint32_t> &global, CodeSpan s, const uint8_t *head) {
  const uint8_t first = head[0], second = head[3], d = head[1];
  LoopTail tail;
  if (static_cast<uint8_t>(first - kOpFAdd) > 2 || static_cast<uint8_t>(second - kOpFAdd) > 2 || head[4] != d ||
      !DecodeTail(s, head, head + 6, tail)) {
    return {GroupRun::kAlone, head};
  }
  const uint8_t written[] = {d};
  if (!TailFits(tail, written)) return {GroupRun::kAlone, head};
  // each operand is d itself (its value at that point) or a register the loop leaves alone
  const uint8_t e = head[2], f = head[5];
  if (e == tail.a || e == tail.u || f == tail.a || f == tail.u) return {GroupRun::kAlone, head};
  const double eValue = AsDouble(c.registers[e]), fValue = AsDouble(c.registers[f]);
  const bool eIsD = e == d, fIsD = f == d;
  double value = AsDouble(c.registers[d]);
  return RunCounted(
      c, global, head, tail,
      [&](uint64_t) {
        const double x = Float(first, value, eIsD ? value : eValue);
        value = Float(second, x, fIsD ? x : fValue);
        return true;
      },
      [&] { c.registers[d] = DoubleBits(value); });
}

LoopRun RunElementLoop(Context &c, const std::atomic<uint32_t> &global, CodeSpan s, const uint8_t *head) {
  // move t, x; op t, y; load r, [base + index << k]; op r, z; store [the same], r
  constexpr uint32_t kBody = kMoveOperationLength + kElementUpdateLength;
  if (!Fits(s, head, kBody)) return {GroupRun::kAlone, head};
  const uint8_t t = head[1], first = head[3];
  const uint8_t *const element = head + kMoveOperationLength;
  const uint8_t mode = element[1], index = element[2], r = element[3], second = element[4];
  if (head[4] != t || !IsIntegerOperation(first) || !IsIntegerOperation(second) || element[5] != r ||
      ReadU32(element + 7) != (ReadU32(element) | (kOpStoreIndexed ^ kOpLoadIndexed)) || (mode & 7) != 0) {
    return {GroupRun::kAlone, head};
  }
  LoopTail tail;
  if (!DecodeTail(s, head, element + kElementUpdateLength, tail)) return {GroupRun::kAlone, head};
  const uint8_t written[] = {t, r};
  const uint8_t baseRegister = (mode >> 3) & 15, indexRegister = index & 127;
  Source x, z;
  if (!TailFits(tail, written) || !ReadSource(c, tail, head[2], written, x) || !ReadSource(c, tail, element[6], written, z) ||
      head[5] == t || head[5] == r || head[5] == tail.a || head[5] == tail.u || baseRegister == t || baseRegister == r ||
      baseRegister == tail.a || baseRegister == tail.u || indexRegister == r || indexRegister == tail.a ||
      indexRegister == tail.u) {
    return {GroupRun::kAlone, head};
  }
  const uint64_t y = c.registers[head[5]];
  const uint64_t base = c.registers[baseRegister];
  const bool indexIsT = indexRegister == t;
  const uint64_t fixedIndex = c.registers[indexRegister];
  const uint32_t scale = ScaleOf(mode, index);

  // The segment of the first element, through both caches as the load and the store find it;
  // the loop goes on while its elements lie in it (one comparison), and leaves any other to the
  // instructions.
  uint64_t moved = 0;
  IntegerOperation(first, x.Of(c.registers[tail.a]), y, moved);
  const uint64_t address = base + ((indexIsT ? moved : fixedIndex) << scale);
  if (((address ^ base) >> 32) != 0 || LocateFromBase(c, c.readCache, base, address, 8) == nullptr ||
      LocateFromBase(c, c.writeCache, base, address, 8) == nullptr) {
    return {GroupRun::kAlone, head};
  }
  const uint32_t selector = static_cast<uint32_t>(base >> 32);
  const BVSMovena2Processor::SegmentDescriptor &read = c.readCache[selector & 3], &write = c.writeCache[selector & 3];
  if (read.selector != selector || write.selector != selector || read.base != write.base || read.host != write.host ||
      read.host == nullptr) {
    return {GroupRun::kAlone, head};
  }
  const uint32_t length = std::min(read.length, write.length);
  uint8_t *const host = write.host;
  // stores into the code would change the instructions the loop holds
  if (length < 8 || (host < s.code + s.length && s.code < host + length)) return {GroupRun::kAlone, head};
  const uint32_t baseLow = static_cast<uint32_t>(read.base);
  const uint64_t span = std::min<uint64_t>(length - 8, 0x7FFFFFFF);
  if (baseLow + span > 0xFFFFFFFFu) return {GroupRun::kAlone, head};
  const uint64_t low = (uint64_t{selector} << 32) | baseLow;

  uint64_t tValue = c.registers[t], rValue = c.registers[r];
  return RunCounted(
      c, global, head, tail,
      [&](uint64_t a) {
        uint64_t index = 0;
        IntegerOperation(first, x.Of(a), y, index);
        const uint64_t offset = base + ((indexIsT ? index : fixedIndex) << scale) - low;
        if (offset > span) [[unlikely]] return false;
        uint8_t *const at = host + offset;
        uint64_t value = 0;
        IntegerOperation(second, ReadU64(at), z.Of(a), value);
        WriteU64(at, value);
        tValue = index;
        rValue = value;
        return true;
      },
      [&] {
        c.registers[t] = tValue;
        c.registers[r] = rValue;
      });
}

}  // namespace BVSMovena2
