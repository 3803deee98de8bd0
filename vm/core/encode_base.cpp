// Encoders of the base opcodes (0x80-0xFF outside the extension families).
#include "vm/core/encoder_support.h"

namespace BVSMovena2 {

#define RUXAL_ENCODER(Name)                                                                                     \
  int32_t Name(EncodedInstruction &output, SSystem::SString &message, [[maybe_unused]] const wchar_t *mnemonic, \
               [[maybe_unused]] uint8_t opcode, const InstructionOperand *operands, int32_t count)

void EmitMemoryAccess(Emitter &emit, uint8_t general, uint8_t local, uint32_t width, uint8_t reg,
                      const InstructionOperand &memory) {
  const bool indexed = memory.memoryForm >= 2;
  const uint32_t scale = static_cast<uint32_t>(memory.scale) & 3;
  width &= 7;
  if (memory.baseRegister == 9) {  // bp: straight into the stack segment
    const bool hasDisplacement = memory.memoryForm == 1 || memory.memoryForm == 3;
    const uint32_t displacement = hasDisplacement ? static_cast<uint32_t>(memory.displacement) : 0;
    emit.Byte(indexed ? local + 1 : local).Byte(width | (scale << 5));
    if (indexed) emit.Byte(static_cast<uint8_t>(memory.indexRegister));
    emit.Byte(reg).Tail().U32(displacement);
    return;
  }
  const uint32_t form = static_cast<uint32_t>(memory.memoryForm) & 3;
  uint32_t mode = width | ((static_cast<uint32_t>(memory.baseRegister) & 15) << 3);
  if (indexed) mode |= (scale >> 1) << 7;
  emit.Byte(general + form).Byte(mode);
  if (indexed) emit.Byte((static_cast<uint32_t>(memory.indexRegister) & 0x7F) | ((scale & 1) << 7));
  emit.Byte(reg).Tail();
  if (form == 1 || form == 3) emit.U32(static_cast<uint32_t>(memory.displacement));
}

namespace {

// Register-or-immediate shapes shared by add/mul and the shifts: a, b (registers) gives the
// register opcode; a, imm and a, b, imm give the immediate opcode (a, a, imm for two).
int32_t EncodeRegisterOrImmediate(EncodedInstruction &output, SSystem::SString &message, uint8_t registerOpcode,
                                  uint8_t immediateOpcode, bool imm8, const InstructionOperand *operands,
                                  int32_t count) {
  if (CheckCount(message, count, 2, 3)) return 1;
  if (!IsRegister(operands[0])) return Fail(message, Message::kFirstNotRegister);
  const InstructionOperand *immediate = nullptr;
  uint8_t source = RegisterByte(operands[0]);
  if (count == 2) {
    if (IsRegister(operands[1])) {
      Emitter emit(output);
      emit.Byte(registerOpcode).Byte(RegisterByte(operands[0])).Byte(RegisterByte(operands[1]));
      return emit.Done(false);
    }
    if (!IsInteger(operands[1])) return Fail(message, Message::kSecondNotRegister);
    immediate = &operands[1];
  } else {
    if (!IsRegister(operands[1])) return Fail(message, Message::kSecondNotRegister);
    if (!IsInteger(operands[2])) return Fail(message, Message::kThirdNotInteger);
    source = RegisterByte(operands[1]);
    immediate = &operands[2];
  }
  if (imm8 ? !FitsImm8(immediate->integer) : !FitsImm32(immediate->integer)) {
    return Fail(message, Message::kIntegerOutOfRange);
  }
  Emitter emit(output);
  emit.Byte(immediateOpcode).Byte(RegisterByte(operands[0])).Byte(source).Tail();
  if (imm8) {
    emit.Byte(static_cast<uint32_t>(immediate->integer));
  } else {
    emit.U32(static_cast<uint32_t>(immediate->integer));
  }
  return emit.Done();
}

// Exactly `n` registers after the opcode.
int32_t EncodeRegisters(EncodedInstruction &output, SSystem::SString &message, uint8_t opcode,
                        const InstructionOperand *operands, int32_t count, int32_t n) {
  if (CheckCount(message, count, n, n)) return 1;
  for (int32_t i = 0; i < n; ++i) {
    if (!IsRegister(operands[i])) return Fail(message, Message::kNotRegister);
  }
  Emitter emit(output);
  emit.Byte(opcode);
  for (int32_t i = 0; i < n; ++i) emit.Byte(RegisterByte(operands[i]));
  return emit.Done(false);
}

}  // namespace

int32_t MatchWidthName(const wchar_t *mnemonic, bool *store) {
  static const char *const kSuffixes[8] = {"64", "int32", "int16", "int8", "float", "uint32", "uint16", "uint8"};
  for (int32_t w = 0; w < 8; ++w) {
    char load[16] = "load.", stored[16] = "store.";
    std::strcat(load, kSuffixes[w]);
    std::strcat(stored, kSuffixes[w]);
    if (MatchMnemonic(load, mnemonic) || MatchMnemonic(stored, mnemonic)) {
      if (store != nullptr) *store = MatchMnemonic(stored, mnemonic);
      return w;
    }
  }
  return -1;
}

RUXAL_ENCODER(EncodeArithmetic) {
  const bool add = opcode == 0x98 || opcode == 0xA0;
  return EncodeRegisterOrImmediate(output, message, add ? 0xA0 : 0xA2, add ? 0x98 : 0x99, false, operands, count);
}

RUXAL_ENCODER(EncodeShift) {
  // Matched at the immediate opcode 0x94-0x96 (or its register twin 0xA8-0xAA).
  const uint8_t immediate = opcode >= 0xA8 ? opcode - 0x14 : opcode;
  return EncodeRegisterOrImmediate(output, message, immediate + 0x14, immediate, true, operands, count);
}

RUXAL_ENCODER(EncodeMaskMove) { return EncodeRegisters(output, message, opcode, operands, count, 3); }
RUXAL_ENCODER(EncodeTwoRegisters) { return EncodeRegisters(output, message, opcode, operands, count, 2); }
RUXAL_ENCODER(EncodeOneRegister) { return EncodeRegisters(output, message, opcode, operands, count, 1); }
RUXAL_ENCODER(EncodeNoOperand) { return EncodeRegisters(output, message, opcode, operands, count, 0); }

RUXAL_ENCODER(EncodeStackAdjust) {
  if (CheckCount(message, count, 1, 1)) return 1;
  if (!IsInteger(operands[0])) return Fail(message, Message::kNotIntegerValue);
  if (!FitsImm32(operands[0].integer)) return Fail(message, Message::kNumberOutOfRange);
  Emitter emit(output);
  emit.Byte(opcode).Tail().U32(static_cast<uint32_t>(operands[0].integer));
  return emit.Done();
}

RUXAL_ENCODER(EncodeLoad) {
  if (CheckCount(message, count, 2, 2)) return 1;
  if (!IsRegister(operands[0])) return Fail(message, Message::kFirstNotRegister);
  if (!IsMemory(operands[1])) return Fail(message, Message::kSecondNotMemory);
  const int32_t named = MatchWidthName(mnemonic, nullptr);
  Emitter emit(output);
  EmitMemoryAccess(emit, 0x80, 0x88, named >= 0 ? named : operands[1].width, RegisterByte(operands[0]),
                   operands[1]);
  return emit.Done();
}

RUXAL_ENCODER(EncodeStore) {
  if (CheckCount(message, count, 2, 2)) return 1;
  if (!IsMemory(operands[0])) return Fail(message, Message::kFirstNotMemory);
  if (!IsRegister(operands[1])) return Fail(message, Message::kSecondNotRegister);
  const int32_t named = MatchWidthName(mnemonic, nullptr);
  Emitter emit(output);
  EmitMemoryAccess(emit, 0x84, 0x8A, named >= 0 ? named : operands[0].width, RegisterByte(operands[1]),
                   operands[0]);
  return emit.Done();
}

RUXAL_ENCODER(EncodeMove) {
  if (CheckCount(message, count, 2, 2)) return 1;
  const InstructionOperand &first = operands[0], &second = operands[1];
  if (IsMemory(first)) {
    if (!IsRegister(second)) return Fail(message, Message::kSecondNotRegister);
    return EncodeStore(output, message, L"store", 0x84, operands, count);
  }
  if (!IsRegister(first)) return Fail(message, Message::kFirstNotRegister);
  Emitter emit(output);
  switch (second.kind) {
    case kOperandInteger:
    case kOperandSymbol:
      emit.Byte(0x9B).Byte(RegisterByte(first)).Tail().U64(static_cast<uint64_t>(second.integer));
      return emit.Done();
    case kOperandReal: {
      uint64_t bits;
      std::memcpy(&bits, &second.real, 8);
      emit.Byte(0x9B).Byte(RegisterByte(first)).Tail().U64(bits);
      return emit.Done();
    }
    case kOperandRegister:
      emit.Byte(0x90).Byte(RegisterByte(first)).Byte(RegisterByte(second));
      return emit.Done(false);
    case kOperandMemory:
      return EncodeLoad(output, message, L"load", 0x80, operands, count);
    default:
      return Fail(message, Message::kSecondInvalid);
  }
}

RUXAL_ENCODER(EncodeJump) {
  if (CheckCount(message, count, 1, 1)) return 1;
  Emitter emit(output);
  if (IsRegister(operands[0])) {
    emit.Byte(opcode + 1).Byte(RegisterByte(operands[0]));
    return emit.Done(false);
  }
  if (operands[0].kind != kOperandLabel) return Fail(message, Message::kOperandInvalid);
  emit.Byte(opcode).Tail().U32(static_cast<uint32_t>(operands[0].integer));
  return emit.Done();
}

RUXAL_ENCODER(EncodeConditionalJump) {
  if (CheckCount(message, count, 2, 2)) return 1;
  if (!IsRegister(operands[0])) return Fail(message, Message::kFirstNotRegister);
  if (operands[1].kind != kOperandLabel) return Fail(message, Message::kSecondNotLabel);
  Emitter emit(output);
  emit.Byte(opcode).Byte(RegisterByte(operands[0])).Tail().U32(static_cast<uint32_t>(operands[1].integer));
  return emit.Done();
}

RUXAL_ENCODER(EncodePushPop) {
  if (CheckCount(message, count, 1, 2)) return 1;
  if (!IsRegister(operands[0])) return Fail(message, Message::kFirstNotRegister);
  const bool push = opcode == 0xDC || opcode == 0xDE;
  Emitter emit(output);
  if (count == 1) {
    emit.Byte(push ? 0xDC : 0xDD).Byte(RegisterByte(operands[0]));
    return emit.Done(false);
  }
  if (!IsInteger(operands[1])) return Fail(message, Message::kSecondNotInteger);
  if (!FitsImm8(operands[1].integer)) return Fail(message, Message::kSecondOutOfRange);
  emit.Byte(push ? 0xDE : 0xDF).Byte(RegisterByte(operands[0])).Tail().Byte(static_cast<uint32_t>(operands[1].integer));
  return emit.Done();
}

}  // namespace BVSMovena2
