// Fusing runs of words of finished code: the first word of a run that matches one of the
// patterns of l_opcode.h's fused words becomes that word, and the run's other words stay where
// they are, so jump targets and word indexes keep their meaning.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "sorvath/vm/l_code_buffer.h"

namespace Sorvath {

// The operator a fused word computes, in its op2: operators that never raise.
enum FusedOperation : uint8_t {
  fusedNone = 0,
  fusedLongAdd,
  fusedLongSub,
  fusedLongMul,
  fusedLongAnd,
  fusedLongOr,
  fusedLongXor,
  fusedLongShl,
  fusedLongShr,
  fusedDoubleAdd,
  fusedDoubleSub,
  fusedDoubleMul,
  fusedDoubleDiv,
  fusedLongLt,  // the comparisons, from here on
  fusedLongLe,
  fusedLongGt,
  fusedLongGe,
  fusedLongEq,
  fusedLongNe,
  fusedDoubleLt,
  fusedDoubleLe,
  fusedDoubleGt,
  fusedDoubleGe,  // the last comparison
  fusedLongSignCut,  // a's low 64 - b bits, their top bit spread above (OpSignFromWidth)
  fusedIntAdd,       // the int's own sum, difference and product (OpIntAdd ...)
  fusedIntSub,
  fusedIntMul,
  fusedUIntAdd,      // the uint's (OpUIntAdd ...)
  fusedUIntSub,
  fusedUIntMul,
  fusedOperationCount,
};

// Flags of a fused word, in its op1.
inline constexpr uint8_t kFusedImmediate = 1;  // the second operand is a PushImmediate's value
inline constexpr uint8_t kFusedStore = 2;      // a StoreLocal takes the result
inline constexpr uint8_t kFusedJump = 4;       // a Jump that pops nothing ends the run
inline constexpr uint8_t kFusedPrefix = 8;     // ++x: the stepped value is stored, none kept
inline constexpr uint8_t kFusedElement = 16;   // the result indexes the FrameElementAddress after it
inline constexpr uint8_t kFusedTwice = 32;     // a second FreeStack comes before the Jump
inline constexpr uint8_t kFusedThen = 64;      // the result is the left operand of the ImmediateBinary after it

// The operator `fn` of a BinaryOperator word as a fused operation; fusedNone for the others.
FusedOperation FusedOperationOf(int64_t fn);

// What the operation gives, as its table function gives it.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline uint64_t ApplyFusedOperation(uint8_t op, uint64_t a, uint64_t b) {
  const auto d = [](uint64_t w) { return std::bit_cast<double>(w); };
  const auto w = [](double v) { return std::bit_cast<uint64_t>(v); };
  const auto s = [](uint64_t v) { return static_cast<int64_t>(v); };
  switch (op) {
    case fusedLongAdd: return a + b;
    case fusedLongSub: return a - b;
    case fusedLongMul: return a * b;
    case fusedLongAnd: return a & b;
    case fusedLongOr: return a | b;
    case fusedLongXor: return a ^ b;
    case fusedLongShl: return a << (b & 63);
    case fusedLongShr: return static_cast<uint64_t>(s(a) >> (b & 63));
    case fusedDoubleAdd: return w(d(a) + d(b));
    case fusedDoubleSub: return w(d(a) - d(b));
    case fusedDoubleMul: return w(d(a) * d(b));
    case fusedDoubleDiv: return w(d(a) / d(b));
    case fusedLongLt: return s(a) < s(b);
    case fusedLongLe: return s(a) <= s(b);
    case fusedLongGt: return s(a) > s(b);
    case fusedLongGe: return s(a) >= s(b);
    case fusedLongEq: return a == b;
    case fusedLongNe: return a != b;
    case fusedDoubleLt: return d(a) < d(b);
    case fusedDoubleLe: return d(a) <= d(b);
    case fusedDoubleGt: return d(a) > d(b);
    case fusedDoubleGe: return d(a) >= d(b);
    case fusedLongSignCut: return static_cast<uint64_t>(s(a << (b & 63)) >> (b & 63));
    case fusedIntAdd: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(a + b)));
    case fusedIntSub: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(a - b)));
    case fusedIntMul: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(a * b)));
    case fusedUIntAdd: return static_cast<uint32_t>(a + b);
    case fusedUIntSub: return static_cast<uint32_t>(a - b);
    case fusedUIntMul: return static_cast<uint32_t>(a * b);
    default: return 0;
  }
}

// The words a fused word stands for, itself included, from its opcode and flags; 1 for any
// other word.
uint64_t FusedRunLength(const LCodeBuffer::Word &word);

// The opcode the run's first word had; the opcode itself for words that are not fused.
uint8_t UnfusedOpcode(uint8_t opcode);

// The word as the compiler wrote it: the fuser only fuses first words whose op1 and op2 were 0.
LCodeBuffer::Word UnfusedWord(const LCodeBuffer::Word &word);

// Fuses every run that matches, from the front; the words of a fused run start no other.
// `held`: the objects the code holds (LCodeBuffer::m_held); null fuses no run that needs them.
void FuseWords(std::vector<LCodeBuffer::Word> &code, const std::vector<LObject *> *held = nullptr);

// The code is complete: its runs are fused, and its first run makes its register form
// (register_code.cpp).
void CompleteCode(LCodeBuffer &code);

}  // namespace Sorvath
