// Encoders of the extension families 0xE0-0xE5 and the pseudo-instructions built from
// base and extension instructions.
#include "vm/core/encode_extension.h"

#include "vm/core/encoder_support.h"

namespace BVSMovena2 {

namespace {

// Checks the operands of an extension instruction and writes its bytes: family opcode, sub-opcode,
// register numbers and, for 0xE3 and vshuf.32, a one-byte immediate as the tail. Each encoder is
// given the sub-opcode the mnemonic search found, returns 0 on success, and returns 1 with a text
// in the message on failure. The operand count is tested before any operand is read, since count
// is the only bound of the array. Registers of 0xE4 and 0xE5 must be even. vmove with a memory
// operand differs: it becomes two base memory accesses instead of an 0xE4 instruction.
bool IsEven(const InstructionOperand &o) { return (o.reg & 1) == 0; }

}  // namespace

int32_t EncodeHint(EncodedInstruction &output, SSystem::SString &message, uint8_t sub,
                   const InstructionOperand *operands, int32_t count) {
  Emitter emit(output);
  if (sub == 0x00) {  // mfence
    if (CheckCount(message, count, 0, 0)) return 1;
    // The zero byte in the register's place gives mfence the same three bytes as the other hints;
    // ExecuteExtension steps over 0xE0 by a fixed 3.
    emit.Byte(0xE0).Byte(0).Byte(0);
    return emit.Done(false);
  }
  if (CheckCount(message, count, 1, 1)) return 1;
  if (!IsRegister(operands[0])) return Fail(message, Message::kNotRegister);
  emit.Byte(0xE0).Byte(sub).Byte(RegisterByte(operands[0]));
  return emit.Done(false);
}

int32_t EncodeDoubleFunction(EncodedInstruction &output, SSystem::SString &message, uint8_t sub,
                             const InstructionOperand *operands, int32_t count) {
  if (CheckCount(message, count, 1, 2)) return 1;
  for (int32_t i = 0; i < count; ++i) {
    if (!IsRegister(operands[i])) return Fail(message, Message::kNotRegister);
  }
  const uint8_t a = RegisterByte(operands[0]);
  Emitter emit(output);
  // With one operand the destination is also the source, so r5 alone gives E1 sub 05 05. Both
  // forms take four bytes.
  emit.Byte(0xE1).Byte(sub).Byte(a).Byte(count == 2 ? RegisterByte(operands[1]) : a);
  return emit.Done(false);
}

int32_t EncodePacked(EncodedInstruction &output, SSystem::SString &message, uint8_t sub,
                     const InstructionOperand *operands, int32_t count) {
  if (CheckCount(message, count, 2, 2)) return 1;
  if (!IsRegister(operands[0]) || !IsRegister(operands[1])) return Fail(message, Message::kNotRegister);
  Emitter emit(output);
  emit.Byte(0xE2).Byte(sub).Byte(RegisterByte(operands[0])).Byte(RegisterByte(operands[1]));
  return emit.Done(false);
}

int32_t EncodePackedImmediate(EncodedInstruction &output, SSystem::SString &message, uint8_t sub,
                              const InstructionOperand *operands, int32_t count) {
  if (CheckCount(message, count, 2, 3)) return 1;
  if (!IsRegister(operands[0])) return Fail(message, Message::kFirstNotRegister);
  // With two operands the destination is also the source: r3, 4 encodes as E3 sub 03 03 04, and
  // r3, r7, 4 as E3 sub 03 07 04.
  uint8_t source = RegisterByte(operands[0]);
  const InstructionOperand *immediate = &operands[1];
  if (count == 2) {
    if (!IsInteger(operands[1])) return Fail(message, Message::kSecondNotInteger);
  } else {
    if (!IsRegister(operands[1])) return Fail(message, Message::kSecondNotRegister);
    if (!IsInteger(operands[2])) return Fail(message, Message::kThirdNotInteger);
    source = RegisterByte(operands[1]);
    immediate = &operands[2];
  }
  // A value outside 0 to 255 is refused, not cut to a byte. EncodeStep relies on this failure to
  // try the same mnemonic in 0xE2.
  if (!FitsImm8(immediate->integer)) return Fail(message, Message::kIntegerOutOfRange);
  Emitter emit(output);
  // Tail() has to come right before the immediate: it records offset 4, which Done() then leaves
  // alone.
  emit.Byte(0xE3).Byte(sub).Byte(RegisterByte(operands[0])).Byte(source).Tail().Byte(
      static_cast<uint32_t>(immediate->integer));
  return emit.Done();
}

int32_t EncodeFloat(EncodedInstruction &output, SSystem::SString &message, uint8_t sub,
                    const InstructionOperand *operands, int32_t count) {
  constexpr uint8_t kVMove = 0x28;
  if (CheckCount(message, count, 2, 2)) return 1;
  const InstructionOperand &a = operands[0], &b = operands[1];
  Emitter emit(output);
  if (IsRegister(a) && IsRegister(b)) {
    // An operand names the lower register of a pair, r and r + 1, so r6 is accepted and r7
    // refused.
    if (!IsEven(a) || !IsEven(b)) {
      return Fail(message, sub == kVMove ? Message::kOddPairOperand : Message::kOddRegister);
    }
    emit.Byte(0xE4).Byte(sub).Byte(RegisterByte(a)).Byte(RegisterByte(b));
    return emit.Done(false);
  }
  if (sub != kVMove) return Fail(message, Message::kNotRegister);
  // vmove with memory: two 64-bit accesses, the second 8 bytes further on.
  const bool load = IsRegister(a) && IsMemory(b);
  if (!load && !(IsMemory(a) && IsRegister(b))) return Fail(message, Message::kOperandInvalid);
  const InstructionOperand &pair = load ? a : b;
  if (!IsEven(pair)) return Fail(message, Message::kOddPairOperand);
  // A copy, because the operands are const and the address is moved on for the second access.
  InstructionOperand memory = load ? b : a;
  const uint8_t general = load ? 0x80 : 0x84, local = load ? 0x88 : 0x8A;
  EmitMemoryAccess(emit, general, local, 0, RegisterByte(pair), memory);
  // Forms 0 and 2 carry no displacement, so the form is raised to its counterpart with one, 1 or
  // 3, and the displacement is set rather than added to. Base plus index, form 2, becomes form 3
  // with displacement 8.
  if (memory.memoryForm == 0 || memory.memoryForm == 2) {
    memory.memoryForm += 1;
    memory.displacement = 8;
  } else {
    // Added as unsigned, so that a displacement near INT32_MAX wraps instead of causing a signed
    // overflow, which is undefined.
    memory.displacement = static_cast<int32_t>(static_cast<uint32_t>(memory.displacement) + 8);
  }
  EmitMemoryAccess(emit, general, local, 0, static_cast<uint8_t>(RegisterByte(pair) + 1), memory);
  return emit.Done(false);
}

int32_t EncodeFloatImmediate(EncodedInstruction &output, SSystem::SString &message, uint8_t sub,
                             const InstructionOperand *operands, int32_t count) {
  Emitter emit(output);
  if (sub == 0x00) {  // vmaskmove a, b, mask
    if (CheckCount(message, count, 3, 3)) return 1;
    for (int32_t i = 0; i < 3; ++i) {
      if (!IsRegister(operands[i])) return Fail(message, Message::kNotRegister);
      if (!IsEven(operands[i])) return Fail(message, Message::kOddRegister);
    }
    emit.Byte(0xE5).Byte(sub).Byte(RegisterByte(operands[0])).Byte(RegisterByte(operands[1])).Byte(
        RegisterByte(operands[2]));
    // The mask is a register number, not an immediate, so the tail offset is the full length, 5,
    // whereas vshuf.32 of the same size has its tail at 4.
    return emit.Done(false);
  }
  // vshuf.32 a, b, imm8 or a, imm8
  if (CheckCount(message, count, 2, 3)) return 1;
  if (!IsRegister(operands[0])) return Fail(message, Message::kFirstNotRegister);
  const InstructionOperand *source = &operands[0];
  const InstructionOperand *immediate = &operands[1];
  if (count == 3) {
    if (!IsRegister(operands[1])) return Fail(message, Message::kSecondNotRegister);
    if (!IsInteger(operands[2])) return Fail(message, Message::kThirdNotInteger);
    source = &operands[1];
    immediate = &operands[2];
  } else if (!IsInteger(operands[1])) {
    return Fail(message, Message::kSecondNotInteger);
  }
  if (!FitsImm8(immediate->integer)) return Fail(message, Message::kIntegerOutOfRange);
  // Parity is tested only once both operands are known to be registers. In the two-operand form
  // source is still operand 0, which is then tested twice.
  if (!IsEven(operands[0]) || !IsEven(*source)) return Fail(message, Message::kOddRegister);
  emit.Byte(0xE5).Byte(sub).Byte(RegisterByte(operands[0])).Byte(RegisterByte(*source)).Tail().Byte(
      static_cast<uint32_t>(immediate->integer));
  return emit.Done();
}

}  // namespace BVSMovena2
