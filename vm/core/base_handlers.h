// Bodies of the base instructions (opcodes 0x80-0xFF outside the extension families), one
// inline function per row of the instruction list: Execute_<Name>(context, p, span) with p at
// the opcode byte. p is the instruction pointer as a host pointer into the code segment: the
// fetch loop keeps it in a register and writes the offset p - code back when it stops. span
// is the current code segment (the context's code and codeLength), which the fetch loop
// keeps in registers too, so that transfers test their targets without reading the context.
// The caller has tested that the whole instruction lies in the code segment. Each body
// advances p, sets it (control transfer, to a target it has tested lies in the segment) or
// raises a status bit and leaves p alone. Two bodies can leave the segment: a far transfer
// and the native escape set p to null and put the new instruction pointer in the context
// itself. Included by the fetch loop and the dispatch table only.
#pragma once

#include <cmath>
#include <cstdint>

#include "vm/core/memory_access.h"
#include "vm/core/native_escape.h"
#include "vm/core/operand_bytes.h"
#include "vm/core/processor_context.h"

namespace BVSMovena2 {

using BVSMovena2Processor::Context;
namespace Status = BVSMovena2Processor::Status;

// The current code segment: its first byte and its length.
struct CodeSpan {
  const uint8_t *code;
  uint32_t length;
};

#define RUXAL_HANDLER(Name)                                                                     \
  inline void Execute_##Name([[maybe_unused]] Context &c, [[maybe_unused]] const uint8_t *&p, \
                             [[maybe_unused]] CodeSpan s)
#define R(n) c.registers[n]

// ---- general memory forms: mode byte = width | base << 3 | scale bit 1 << 7
inline uint32_t ScaleOf(uint8_t mode, uint8_t index) { return ((mode >> 6) & 2) | (index >> 7); }
inline uint64_t BaseOf(Context &c, uint8_t mode) { return R((mode >> 3) & 15); }
inline uint64_t IndexTerm(Context &c, uint8_t mode, uint8_t index) {
  return R(index & 127) << ScaleOf(mode, index);
}

// The general forms access memory by the mode byte's width code: the 64-bit width, the
// common one, inline; the narrower ones through the context's memory-access table. `raised`
// becomes true when the access may have raised a status bit: a fault of the inline width, or
// any access of the narrower ones (the table's accesses raise their bits themselves). `base`
// is the base register's value, from which the 64-bit width finds its cache entry.
inline uint64_t LoadByMode(Context &c, uint8_t mode, uint64_t base, uint64_t address, bool &raised) {
  if ((mode & 7) == 0) [[likely]] return GuardedLoad64(c, base, address, raised);
  raised = true;
  return c.memoryAccess.load[mode & 7](c, address);
}
inline void StoreByMode(Context &c, uint8_t mode, uint64_t base, uint64_t address, uint64_t value, bool &raised) {
  if ((mode & 7) == 0) [[likely]] {
    GuardedStore64(c, base, address, value, raised);
    return;
  }
  raised = true;
  c.memoryAccess.store[mode & 7](c, address, value);
}

// The general memory forms 0x80-0x87 (bit 2 of the opcode: store; its low two bits: the form,
// M0 to M3). A load writes its destination and both advance p, fault or not; `raised` says
// whether the fetch loop must test the status words.
template <uint8_t Opcode>
inline void GeneralMemory(Context &c, const uint8_t *&p, bool &raised) {
  constexpr uint32_t kForm = Opcode & 3;
  constexpr bool kStore = (Opcode & 4) != 0;
  constexpr bool kIndexed = kForm >= 2;
  constexpr bool kDisplaced = (kForm & 1) != 0;
  const uint8_t mode = p[1];
  const uint64_t base = BaseOf(c, mode);
  uint64_t address = base;
  if constexpr (kIndexed) address += IndexTerm(c, mode, p[2]);
  if constexpr (kDisplaced) address += ReadImm32(p + (kIndexed ? 4 : 3));
  const uint8_t reg = p[kIndexed ? 3 : 2];
  if constexpr (kStore) {
    StoreByMode(c, mode, base, address, R(reg), raised);
  } else {
    R(reg) = LoadByMode(c, mode, base, address, raised);
  }
  p += kIndexed ? (kDisplaced ? 8 : 4) : (kDisplaced ? 7 : 3);
}
constexpr bool IsGeneralMemory(uint8_t opcode) { return opcode >= 0x80 && opcode <= 0x87; }

RUXAL_HANDLER(Load0) {
  bool raised = false;
  GeneralMemory<0x80>(c, p, raised);
}
RUXAL_HANDLER(Load1) {
  bool raised = false;
  GeneralMemory<0x81>(c, p, raised);
}
RUXAL_HANDLER(Load2) {
  bool raised = false;
  GeneralMemory<0x82>(c, p, raised);
}
RUXAL_HANDLER(Load3) {
  bool raised = false;
  GeneralMemory<0x83>(c, p, raised);
}
RUXAL_HANDLER(Store0) {
  bool raised = false;
  GeneralMemory<0x84>(c, p, raised);
}
RUXAL_HANDLER(Store1) {
  bool raised = false;
  GeneralMemory<0x85>(c, p, raised);
}
RUXAL_HANDLER(Store2) {
  bool raised = false;
  GeneralMemory<0x86>(c, p, raised);
}
RUXAL_HANDLER(Store3) {
  bool raised = false;
  GeneralMemory<0x87>(c, p, raised);
}

// ---- local forms: bp-relative, straight into the stack segment, 32-bit arithmetic
inline uint8_t *LocateLocal(Context &c, uint32_t offsetFromBp, uint32_t width) {
  const int32_t offset = static_cast<int32_t>(
      offsetFromBp + static_cast<uint32_t>(R(BVSMovena2Processor::Register::kBp)) -
      static_cast<uint32_t>(c.stack.base));
  if (offset < 0 || static_cast<uint64_t>(offset) + kWidthBytes[width & 7] > c.stack.length ||
      c.stack.host == nullptr) {
    return nullptr;
  }
  return c.stack.host + offset;
}
inline uint32_t LocalIndexTerm(Context &c, uint8_t mode, uint8_t index) {
  return static_cast<uint32_t>(R(index)) << (mode >> 5);
}
inline void LoadLocal(Context &c, uint8_t mode, uint32_t offset, uint8_t destination, uint32_t length, const uint8_t *&p) {
  const uint8_t *at = LocateLocal(c, offset, mode);
  if (at == nullptr) {
    c.RaiseStatus(Status::kMemoryRead);
    return;
  }
  R(destination) = LoadWidth(at, mode);
  p += length;
}
inline void StoreLocal(Context &c, uint8_t mode, uint32_t offset, uint8_t source, uint32_t length, const uint8_t *&p) {
  uint8_t *at = LocateLocal(c, offset, mode);
  if (at == nullptr) {
    c.RaiseStatus(Status::kMemoryWrite);
    return;
  }
  StoreWidth(at, mode, R(source));
  p += length;
}
// load r, [bp + disp] and store [bp + disp], r at p (with an index register before disp when
// kIndexed), for the fetch loop: the 64-bit width, which compiled code uses for every local and
// element of a frame array, is told apart first so that it needs no table (the width's switch was
// an indirect jump of its own). False when the place is not in the stack; nothing changed then.
template <bool kIndexed>
inline uint32_t LocalOffsetOf(Context &c, const uint8_t *p) {
  if constexpr (kIndexed) return LocalIndexTerm(c, p[1], p[2]) + ReadU32(p + 4);
  else return ReadU32(p + 3);
}
template <bool kIndexed>
inline bool ReadLocalOperand(Context &c, const uint8_t *p, uint64_t &value) {
  const uint8_t mode = p[1];
  const uint32_t offset = LocalOffsetOf<kIndexed>(c, p);
  if ((mode & 7) == 0) [[likely]] {
    const uint8_t *at = LocateLocal(c, offset, 0);
    if (at == nullptr) return false;
    value = ReadU64(at);
    return true;
  }
  const uint8_t *at = LocateLocal(c, offset, mode);
  if (at == nullptr) return false;
  value = LoadWidth(at, mode);
  return true;
}
template <bool kIndexed>
inline bool WriteLocalOperand(Context &c, const uint8_t *p) {
  const uint8_t mode = p[1];
  const uint32_t offset = LocalOffsetOf<kIndexed>(c, p);
  const uint64_t value = R(p[kIndexed ? 3 : 2]);
  if ((mode & 7) == 0) [[likely]] {
    uint8_t *at = LocateLocal(c, offset, 0);
    if (at == nullptr) return false;
    WriteU64(at, value);
    return true;
  }
  uint8_t *at = LocateLocal(c, offset, mode);
  if (at == nullptr) return false;
  StoreWidth(at, mode, value);
  return true;
}
RUXAL_HANDLER(LoadLocal) { LoadLocal(c, p[1], ReadU32(p + 3), p[2], 7, p); }
RUXAL_HANDLER(LoadLocalIndexed) { LoadLocal(c, p[1], LocalIndexTerm(c, p[1], p[2]) + ReadU32(p + 4), p[3], 8, p); }
RUXAL_HANDLER(StoreLocal) { StoreLocal(c, p[1], ReadU32(p + 3), p[2], 7, p); }
RUXAL_HANDLER(StoreLocalIndexed) { StoreLocal(c, p[1], LocalIndexTerm(c, p[1], p[2]) + ReadU32(p + 4), p[3], 8, p); }

// ---- moves, conversions, shifts
RUXAL_HANDLER(Move) {
  R(p[1]) = R(p[2]);
  p += 3;
}
RUXAL_HANDLER(ConvertF2I) {
  R(p[1]) = static_cast<uint64_t>(static_cast<int64_t>(std::llround(AsDouble(R(p[2])))));
  p += 3;
}
RUXAL_HANDLER(ConvertI2F) {
  R(p[1]) = DoubleBits(static_cast<double>(static_cast<int64_t>(R(p[2]))));
  p += 3;
}
RUXAL_HANDLER(ShiftRightLogicalImm) {
  R(p[1]) = R(p[2]) >> (p[3] & 63);
  p += 4;
}
RUXAL_HANDLER(ShiftRightArithmeticImm) {
  R(p[1]) = static_cast<uint64_t>(static_cast<int64_t>(R(p[2])) >> (p[3] & 63));
  p += 4;
}
RUXAL_HANDLER(ShiftLeftImm) {
  R(p[1]) = R(p[2]) << (p[3] & 63);
  p += 4;
}
RUXAL_HANDLER(MaskMove) {
  const uint64_t mask = R(p[3]);
  R(p[1]) = (R(p[1]) & ~mask) | (R(p[2]) & mask);
  p += 4;
}
RUXAL_HANDLER(AddImm) {
  R(p[1]) = R(p[2]) + ReadImm32(p + 3);
  p += 7;
}
RUXAL_HANDLER(MulImm) {
  R(p[1]) = R(p[2]) * ReadImm32(p + 3);
  p += 7;
}
RUXAL_HANDLER(MoveImm) {
  R(p[1]) = ReadU64(p + 2);
  p += 10;
}
RUXAL_HANDLER(Neg) {
  R(p[1]) = 0 - R(p[1]);
  p += 2;
}
RUXAL_HANDLER(Not) {
  R(p[1]) = ~R(p[1]);
  p += 2;
}
RUXAL_HANDLER(FNeg) {
  R(p[1]) ^= uint64_t{1} << 63;
  p += 2;
}

// ---- two-register integer arithmetic
#define RUXAL_RR(Name, expression) \
  RUXAL_HANDLER(Name) {            \
    uint64_t &a = R(p[1]);         \
    const uint64_t b = R(p[2]);    \
    a = (expression);              \
    p += 3;                     \
  }
RUXAL_RR(Add, a + b)
RUXAL_RR(Sub, a - b)
RUXAL_RR(Mul, a * b)
RUXAL_RR(And, a & b)
RUXAL_RR(Or, a | b)
RUXAL_RR(Xor, a ^ b)
RUXAL_RR(ShiftRightLogical, a >> (b & 63))
RUXAL_RR(ShiftRightArithmetic, static_cast<uint64_t>(static_cast<int64_t>(a) >> (b & 63)))
RUXAL_RR(ShiftLeft, a << (b & 63))
RUXAL_RR(MoveSignExtendDword, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(b))))
RUXAL_RR(MoveSignExtendWord, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(b))))
RUXAL_RR(MoveSignExtendByte, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(b))))
RUXAL_RR(FAdd, DoubleBits(AddInOrder(AsDouble(a), AsDouble(b))))
RUXAL_RR(FSub, DoubleBits(AsDouble(a) - AsDouble(b)))
RUXAL_RR(FMul, DoubleBits(MultiplyInOrder(AsDouble(a), AsDouble(b))))
RUXAL_RR(FDiv, DoubleBits(AsDouble(a) / AsDouble(b)))
RUXAL_RR(MulDq, (a & 0xFFFFFFFFu) * (b & 0xFFFFFFFFu))
RUXAL_RR(IMulDq, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(a)) *
                                       static_cast<int64_t>(static_cast<int32_t>(b))))
#undef RUXAL_RR

// Comparisons: Compare<opcode>(a, b) is the truth that the instruction leaves in a as all
// ones or 0. The fetch loop runs a comparison together with a conditional jump on the same
// register that follows it, and uses the truth itself for the jump.
template <uint8_t Opcode>
inline bool Compare(uint64_t, uint64_t) {
  return false;
}
constexpr bool IsComparison(uint8_t opcode) { return opcode >= 0xC0 && opcode <= 0xCD; }
#define RUXAL_COMPARE(opcode, Name, expression)                        \
  template <>                                                          \
  inline bool Compare<opcode>(uint64_t a, uint64_t b) {                \
    return (expression);                                               \
  }                                                                    \
  RUXAL_HANDLER(Name) {                                                \
    uint64_t &a = R(p[1]);                                             \
    a = Truth(Compare<opcode>(a, R(p[2])));                            \
    p += 3;                                                            \
  }
RUXAL_COMPARE(0xC0, CmpNe, a != b)
RUXAL_COMPARE(0xC1, CmpEq, a == b)
RUXAL_COMPARE(0xC2, CmpLt, static_cast<int64_t>(a) < static_cast<int64_t>(b))
RUXAL_COMPARE(0xC3, CmpLe, static_cast<int64_t>(a) <= static_cast<int64_t>(b))
RUXAL_COMPARE(0xC4, CmpGt, static_cast<int64_t>(a) > static_cast<int64_t>(b))
RUXAL_COMPARE(0xC5, CmpGe, static_cast<int64_t>(a) >= static_cast<int64_t>(b))
RUXAL_COMPARE(0xC6, CmpC, a < b)
RUXAL_COMPARE(0xC7, CmpCz, a <= b)
RUXAL_COMPARE(0xC8, FCmpNe, !(AsDouble(a) == AsDouble(b)))
RUXAL_COMPARE(0xC9, FCmpEq, AsDouble(a) == AsDouble(b))
RUXAL_COMPARE(0xCA, FCmpLt, AsDouble(a) < AsDouble(b))
RUXAL_COMPARE(0xCB, FCmpLe, AsDouble(a) <= AsDouble(b))
RUXAL_COMPARE(0xCC, FCmpGt, AsDouble(a) > AsDouble(b))
RUXAL_COMPARE(0xCD, FCmpGe, AsDouble(a) >= AsDouble(b))
#undef RUXAL_COMPARE

// Divisions: a zero divisor, or the most negative dividend over -1 for the signed ones,
// raises the division-by-zero bit and leaves the destination and ip alone. The .qd forms
// divide by the divisor's low 32 bits (sign-extended for the signed ones).
template <bool Remainder, bool DwordDivisor>
inline void DivideSigned(Context &c, const uint8_t *&p) {
  const int64_t x = static_cast<int64_t>(R(p[1]));
  const int64_t y = DwordDivisor ? static_cast<int32_t>(R(p[2])) : static_cast<int64_t>(R(p[2]));
  if (y == 0 || (x == INT64_MIN && y == -1)) {
    c.RaiseStatus(Status::kDivisionByZero);
    return;
  }
  R(p[1]) = static_cast<uint64_t>(Remainder ? x % y : x / y);
  p += 3;
}
template <bool Remainder>
inline void DivideUnsignedByDword(Context &c, const uint8_t *&p) {
  const uint64_t x = R(p[1]);
  const uint32_t y = static_cast<uint32_t>(R(p[2]));
  if (y == 0) {
    c.RaiseStatus(Status::kDivisionByZero);
    return;
  }
  R(p[1]) = Remainder ? x % y : x / y;
  p += 3;
}
RUXAL_HANDLER(Div) { DivideSigned<false, false>(c, p); }
RUXAL_HANDLER(Mod) { DivideSigned<true, false>(c, p); }
RUXAL_HANDLER(IDivQd) { DivideSigned<false, true>(c, p); }
RUXAL_HANDLER(IModQd) { DivideSigned<true, true>(c, p); }
RUXAL_HANDLER(DivQd) { DivideUnsignedByDword<false>(c, p); }
RUXAL_HANDLER(ModQd) { DivideUnsignedByDword<true>(c, p); }

// ---- control transfer
// The instruction pointer (offset in the code segment) of the instruction at p.
inline uint32_t OffsetOf(CodeSpan s, const uint8_t *p) { return static_cast<uint32_t>(p - s.code); }
// Goes to `target` inside the current code segment; a target outside it is an invalid
// instruction and p stays on the transfer.
inline void JumpWithin(Context &c, CodeSpan s, uint32_t target, const uint8_t *&p) {
  if (target >= s.length) [[unlikely]] {
    c.RaiseStatus(Status::kInvalidInstruction);
    return;
  }
  p = s.code + target;
}
// A relative jump of `length` bytes whose imm32 is at `imm`: to the instruction's end plus the
// imm32, in 32-bit arithmetic.
inline void JumpRelative(Context &c, CodeSpan s, const uint8_t *imm, uint32_t length, const uint8_t *&p) {
  JumpWithin(c, s, OffsetOf(s, p) + length + ReadU32(imm), p);
}
// Whether a 64-bit code address may be taken: another selector is always taken (the owner
// maps that segment and its fetch tests the offset); the same selector needs its offset
// inside the segment.
inline bool CodeAddressValid(const Context &c, CodeSpan s, uint64_t address) {
  return static_cast<uint32_t>(address >> 32) != c.codeSelector || static_cast<uint32_t>(address) < s.length;
}
inline void TransferTo(Context &c, CodeSpan s, uint64_t address, const uint8_t *&p) {
  const uint32_t selector = static_cast<uint32_t>(address >> 32);
  if (selector == c.codeSelector) {
    p = s.code + static_cast<uint32_t>(address);  // CodeAddressValid tested the offset
    return;
  }
  // Another segment: the owner moves there before anything is fetched from it.
  c.SetCodeAddress(address);
  p = nullptr;
  c.RaiseStatus(Status::kFarTransfer);
}

RUXAL_HANDLER(Jump) { JumpRelative(c, s, p + 1, 5, p); }
RUXAL_HANDLER(JumpRegister) {
  const uint64_t address = R(p[1]);
  if (!CodeAddressValid(c, s, address)) {
    c.RaiseStatus(Status::kInvalidInstruction);
    return;
  }
  TransferTo(c, s, address, p);
}
RUXAL_HANDLER(JumpIfClear) {
  if ((R(p[1]) & 1) == 0) {
    JumpRelative(c, s, p + 2, 6, p);
  } else {
    p += 6;
  }
}
RUXAL_HANDLER(JumpIfSet) {
  if ((R(p[1]) & 1) != 0) {
    JumpRelative(c, s, p + 2, 6, p);
  } else {
    p += 6;
  }
}

// ---- stack: only the low half of sp moves; offsets are taken from the stack base
constexpr uint8_t kSp = BVSMovena2Processor::Register::kSp;
inline uint32_t StackOffset(const Context &c) {
  return static_cast<uint32_t>(c.registers[kSp]) - static_cast<uint32_t>(c.stack.base);
}
inline void SetSpLow(Context &c, uint32_t low) {
  R(kSp) = (R(kSp) & 0xFFFFFFFF00000000u) | low;
}
// Host location of `words` words from `offset`, or null when they do not lie in the stack.
inline uint8_t *StackWords(const Context &c, uint32_t offset, uint32_t words) {
  if (offset >= c.stack.length || static_cast<uint64_t>(offset) + 8ull * words > c.stack.length ||
      c.stack.host == nullptr) {
    return nullptr;
  }
  return c.stack.host + offset;
}
// The same for one word: its end inside the stack implies its start is (the sum cannot wrap).
inline uint8_t *StackWord(const Context &c, uint32_t offset) {
  if (static_cast<uint64_t>(offset) + 8 > c.stack.length || c.stack.host == nullptr) return nullptr;
  return c.stack.host + offset;
}
// Pushes one word; false (stack-extension bit raised, nothing changed) when it does not fit.
inline bool PushWord(Context &c, uint64_t value) {
  uint8_t *top = StackWord(c, StackOffset(c) - 8);
  if (top == nullptr) {
    c.RaiseStatus(Status::kStackExtension);
    return false;
  }
  SetSpLow(c, static_cast<uint32_t>(R(kSp)) - 8);
  WriteU64(top, value);
  return true;
}
inline uint64_t ReturnAddress(const Context &c, uint32_t end) {
  return (static_cast<uint64_t>(c.codeSelector) << 32) | end;
}

RUXAL_HANDLER(Call) {
  const uint32_t target = ReadU32(p + 1);
  if (target >= s.length) {
    c.RaiseStatus(Status::kInvalidInstruction);
    return;
  }
  if (PushWord(c, ReturnAddress(c, OffsetOf(s, p) + 5))) p = s.code + target;
}
RUXAL_HANDLER(CallRegister) {
  const uint64_t address = R(p[1]);
  if (!CodeAddressValid(c, s, address)) {
    c.RaiseStatus(Status::kInvalidInstruction);
    return;
  }
  if (PushWord(c, ReturnAddress(c, OffsetOf(s, p) + 2))) TransferTo(c, s, address, p);
}
RUXAL_HANDLER(SystemCall) {
  c.systemCallNumber = ReadU32(p + 1);
  p += 5;
  c.RaiseStatus(Status::kSystemCall);
}
RUXAL_HANDLER(SystemCallRegister) {
  c.systemCallNumber = static_cast<uint32_t>(R(p[1]));
  p += 2;
  c.RaiseStatus(Status::kSystemCall);
}
RUXAL_HANDLER(Return) {
  const uint8_t *top = StackWord(c, StackOffset(c));
  if (top == nullptr) {
    c.RaiseStatus(Status::kMemoryRead);
    return;
  }
  const uint64_t address = ReadU64(top);
  if (!CodeAddressValid(c, s, address)) {
    c.RaiseStatus(Status::kInvalidInstruction);
    return;
  }
  SetSpLow(c, static_cast<uint32_t>(R(kSp)) + 8);
  TransferTo(c, s, address, p);
}
RUXAL_HANDLER(Push) {
  uint8_t *top = StackWord(c, StackOffset(c) - 8);
  if (top == nullptr) {
    c.RaiseStatus(Status::kStackExtension);
    return;
  }
  SetSpLow(c, static_cast<uint32_t>(R(kSp)) - 8);
  WriteU64(top, R(p[1]));  // read after the change: push sp stores the lowered sp
  p += 2;
}
RUXAL_HANDLER(Pop) {
  const uint8_t *top = StackWord(c, StackOffset(c));
  if (top == nullptr) {
    c.RaiseStatus(Status::kMemoryRead);
    return;
  }
  R(p[1]) = ReadU64(top);
  SetSpLow(c, static_cast<uint32_t>(R(kSp)) + 8);  // pop sp: the popped value plus 8
  p += 2;
}
// Blocks name registers first .. first + count - 1, which must lie in the register file.
inline bool BlockInRegisterFile(Context &c, uint8_t first, uint8_t count) {
  if (count != 0 && first + count - 1 > 255) {
    c.RaiseStatus(Status::kInvalidInstruction);
    return false;
  }
  return true;
}
RUXAL_HANDLER(PushBlock) {
  const uint8_t first = p[1], count = p[2];
  if (!BlockInRegisterFile(c, first, count)) return;
  uint8_t *top = StackWords(c, StackOffset(c) - 8u * count, count);
  if (top == nullptr) {
    c.RaiseStatus(Status::kStackExtension);
    return;
  }
  SetSpLow(c, static_cast<uint32_t>(R(kSp)) - 8u * count);
  for (uint32_t i = 0; i < count; ++i) WriteU64(top + 8 * i, R(first + i));
  p += 3;
}
RUXAL_HANDLER(PopBlock) {
  const uint8_t first = p[1], count = p[2];
  if (!BlockInRegisterFile(c, first, count)) return;
  const uint8_t *top = StackWords(c, StackOffset(c), count);
  if (top == nullptr) {
    c.RaiseStatus(Status::kMemoryRead);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) R(first + i) = ReadU64(top + 8 * i);
  SetSpLow(c, static_cast<uint32_t>(R(kSp)) + 8u * count);
  p += 3;
}
// add.sp; true when it raised a bit (sp beyond the stack or misaligned; it moves on either way).
constexpr uint8_t kOpAddSp = 0x9A;
inline bool AddSpFaulted(Context &c, const uint8_t *&p) {
  SetSpLow(c, static_cast<uint32_t>(R(kSp)) + ReadU32(p + 1));
  p += 5;
  const uint32_t offset = StackOffset(c);
  uint32_t bits = 0;
  if (offset > c.stack.length) bits |= Status::kStackExtension;
  if (offset % 8 != 0) bits |= Status::kMisalignedStack;
  if (bits == 0) [[likely]] return false;
  c.RaiseStatus(bits);
  return true;
}
RUXAL_HANDLER(AddSp) { AddSpFaulted(c, p); }

// ---- the rest
RUXAL_HANDLER(Break) { c.RaiseStatus(Status::kBreak); }
RUXAL_HANDLER(Nop) { p += 1; }
// Calls the host routine of the native-pointer image's entry at the instruction's offset, when it is inside the
// image and one the engine registered.
RUXAL_HANDLER(NativeEscape) {
  NativeEscapeRoutine routine = nullptr;
  const uint32_t ip = OffsetOf(s, p);
  c.ip = ip;
  if (c.nativeImage != nullptr && static_cast<uint64_t>(ip) + 8 <= c.nativeImageLength) {
    routine = FindNativeEscape(ReadU64(c.nativeImage + ip));
  }
  if (routine == nullptr) {
    c.RaiseStatus(Status::kInvalidInstruction);
    return;
  }
  // The routine sees and moves the context's own instruction pointer.
  p = nullptr;
  routine(c);
}

// Extension families: the sub-opcode's entry in the family's table (extension_table.h);
// returns the length to advance, 0 when the instruction raised a bit instead.
uint32_t ExecuteExtension(Context &c, const uint8_t *p);
RUXAL_HANDLER(ExtensionHint) { p += 3; }
RUXAL_HANDLER(ExtensionDouble) { p += ExecuteExtension(c, p); }
RUXAL_HANDLER(ExtensionPacked) { p += ExecuteExtension(c, p); }
RUXAL_HANDLER(ExtensionPackedImm) { p += ExecuteExtension(c, p); }
RUXAL_HANDLER(ExtensionFloat) { p += ExecuteExtension(c, p); }
RUXAL_HANDLER(ExtensionFloatImm) { p += ExecuteExtension(c, p); }

#undef R
#undef RUXAL_HANDLER

// Opcodes 0x00-0x7F belong to the owner; the rest of the unlisted ones are invalid.
inline void ExecuteObjectMode(Context &c) { c.RaiseStatus(Status::kObjectMode); }
inline void ExecuteInvalid(Context &c) { c.RaiseStatus(Status::kInvalidInstruction); }

}  // namespace BVSMovena2
