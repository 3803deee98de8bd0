// The encoder's search: base mnemonics, the extension families, width-specific load and
// store names, then the pseudo-instructions.
#include "vm/core/encode_extension.h"
#include "vm/core/encoder_support.h"
#include "vm/core/instruction_set.h"

namespace BVSMovena2 {

// Turns a mnemonic and its operands into instruction bytes. EncodeInstruction hands over to
// EncodeStep, which tries the name tables in a fixed order; the first table to claim the name
// picks the encoder, and only an immediate shift can fail there and go on to later tables. A name
// that no table holds ends in the unknown-mnemonic failure. The pseudo-instruction encoders
// further down have no opcode of their own and emit one or more existing instructions. Success is
// 0; failure is 1 with a text in the message.
#define RUXAL_ENCODER(Name)                                                                                     \
  int32_t Name(EncodedInstruction &output, SSystem::SString &message, [[maybe_unused]] const wchar_t *mnemonic, \
               [[maybe_unused]] uint8_t opcode, const InstructionOperand *operands, int32_t count)

namespace {

using FamilyEncoder = int32_t (*)(EncodedInstruction &, SSystem::SString &, uint8_t, const InstructionOperand *,
                                  int32_t);

int32_t EncodeBase(EncodedInstruction &output, SSystem::SString &message, const wchar_t *mnemonic,
                   const InstructionDefinition &row, const InstructionOperand *operands, int32_t count) {
  // The switch has no default, so a compiler can warn when a class is added without a case. A
  // class that has no encoder falls out of the switch into the failure below.
  switch (row.encoder) {
    case EncoderClass::Load: return EncodeLoad(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::Store: return EncodeStore(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::Move: return EncodeMove(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::TwoRegisters: return EncodeTwoRegisters(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::Shift: return EncodeShift(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::MaskMove: return EncodeMaskMove(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::Arithmetic: return EncodeArithmetic(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::StackAdjust: return EncodeStackAdjust(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::OneRegister: return EncodeOneRegister(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::Jump: return EncodeJump(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::ConditionalJump:
      return EncodeConditionalJump(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::NoOperand: return EncodeNoOperand(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::PushPop: return EncodePushPop(output, message, mnemonic, row.opcode, operands, count);
    case EncoderClass::None: break;
  }
  return Fail(message, Message::kUnknownMnemonic);
}

// The sub-opcode of `opcode`'s family whose name matches, or -1.
int32_t FindSub(uint8_t opcode, const wchar_t *mnemonic) {
  // The counter is wider than a byte because a uint8_t would wrap from 255 to 0 and never end the
  // loop. The lowest matching sub-opcode wins.
  for (int32_t sub = 0; sub < 256; ++sub) {
    if (MatchMnemonic(FindExtensionMnemonic(opcode, static_cast<uint8_t>(sub)), mnemonic)) return sub;
  }
  return -1;
}

// Register numbers, not values: inc and dec use r241 as their step of one, and fload.32 copies
// r240 to clear the upper half of a pair.
constexpr uint8_t kOneRegister = 241;
constexpr uint8_t kZeroRegister = 240;

// handled stays 1 once a table has claimed the name, even if the operands are then refused, and
// becomes 0 only when no table knows it. Both failures return 1, so the return value alone cannot
// tell them apart.
int32_t EncodeStep(EncodedInstruction &output, SSystem::SString &message, const wchar_t *mnemonic,
                   const InstructionOperand *operands, int32_t count, int32_t *handled) {
  *handled = 1;
  // 1. base opcodes in rising order: the first carrying the name
  for (int32_t op = 0x80; op <= 0xFF; ++op) {
    const InstructionDefinition *row = FindBaseInstruction(static_cast<uint8_t>(op));
    // Rows of class None are passed over, so their names can still be found in a later table.
    if (row != nullptr && row->encoder != EncoderClass::None && MatchMnemonic(row->mnemonic, mnemonic)) {
      return EncodeBase(output, message, mnemonic, *row, operands, count);
    }
  }
  // 2. the extension families; an immediate shift that does not fit goes on to 0xE2
  const int32_t shift = FindSub(0xE3, mnemonic);
  if (shift >= 0) {
    const int32_t result = EncodePackedImmediate(output, message, static_cast<uint8_t>(shift), operands, count);
    // Any failure goes on, not just a range error: r3, r7 fails above because the second operand
    // is no integer, and is then encoded by 0xE2 if that family has the name. pshuf.w stops here,
    // which keeps its own message from being replaced by a later one.
    if (result == 0 || shift == 0x20 /* pshuf.w */) return result;
  }
  static constexpr struct {
    uint8_t opcode;
    FamilyEncoder encode;
  } kFamilies[] = {{0xE2, EncodePacked}, {0xE5, EncodeFloatImmediate}, {0xE4, EncodeFloat},
                   {0xE1, EncodeDoubleFunction}, {0xE0, EncodeHint}};
  for (const auto &family : kFamilies) {
    const int32_t sub = FindSub(family.opcode, mnemonic);
    // A match ends the search even if the operands are refused, so the order of kFamilies decides
    // who gets a name that occurs in two families.
    if (sub >= 0) return family.encode(output, message, static_cast<uint8_t>(sub), operands, count);
  }
  // 3. width-specific loads and stores
  bool store = false;
  if (MatchWidthName(mnemonic, &store) >= 0) {
    // Only the sign of the width code is used here; the mnemonic is passed on, so the encoder can
    // still tell the width.
    return store ? EncodeStore(output, message, mnemonic, 0x84, operands, count)
                 : EncodeLoad(output, message, mnemonic, 0x80, operands, count);
  }
  // 4. pseudo-instructions
  static constexpr struct {
    const char *name;
    int32_t (*encode)(EncodedInstruction &, SSystem::SString &, const wchar_t *, uint8_t, const InstructionOperand *,
                      int32_t);
  } kPseudo[] = {{"lea", EncodeLea},          {"inc", EncodeIncrement},         {"dec", EncodeDecrement},
                 {"fload.32", EncodeFloatLoad}, {"fstore.32", EncodeFloatStore}, {"vunpack.l32", EncodeUnpackLow},
                 {"vunpack.h32", EncodeUnpackHigh}};
  for (const auto &pseudo : kPseudo) {
    if (MatchMnemonic(pseudo.name, mnemonic)) return pseudo.encode(output, message, mnemonic, 0, operands, count);
  }
  *handled = 0;
  return Fail(message, Message::kUnknownMnemonic);
}

}  // namespace

int32_t EncodeInstruction(EncodedInstruction &output, SSystem::SString &message, const wchar_t *mnemonic,
                          const InstructionOperand *operands, int32_t count) {
  // Needs no initial value, as EncodeStep writes it before it can return.
  int32_t handled;
  return EncodeStep(output, message, mnemonic, operands, count, &handled);
}

RUXAL_ENCODER(EncodeLea) {
  if (CheckCount(message, count, 2, 2)) return 1;
  if (!IsRegister(operands[0])) return Fail(message, Message::kFirstNotRegister);
  if (!IsMemory(operands[1])) return Fail(message, Message::kSecondNotMemory);
  const uint8_t r = RegisterByte(operands[0]);
  const InstructionOperand &m = operands[1];
  const uint8_t base = static_cast<uint8_t>(m.baseRegister), index = static_cast<uint8_t>(m.indexRegister);
  // The mask keeps the shift within 0 to 3, so the index counts 1, 2, 4 or 8 times and the add
  // loop below runs at most eight times.
  const uint32_t scale = static_cast<uint32_t>(m.scale) & 3;
  const uint32_t displacement = static_cast<uint32_t>(m.displacement);
  Emitter emit(output);
  switch (m.memoryForm) {
    case 0:
      emit.Byte(0x90).Byte(r).Byte(base);
      return emit.Done(false);
    case 1:
      // A single instruction that ends in its immediate, so the tail is marked. The sequences
      // below can have an immediate in the middle and use their length as the tail offset.
      emit.Byte(0x98).Byte(r).Byte(base).Tail().U32(displacement);
      return emit.Done();
    default:
      break;
  }
  const bool hasDisplacement = m.memoryForm == 3 && displacement != 0;
  if (r == base) {
    // The destination holds the base: add the scaled index without a scratch register.
    if (index == r) {
      // Repeated adds would double r each time once index and r are the same register, so one
      // multiply is used: scale 2 gives r * 5, where four adds would give r * 16.
      emit.Byte(0x99).Byte(r).Byte(r).U32(1u + (1u << scale));  // r * (1 + 2^scale)
    } else {
      // index is not written here, so each pass adds the same value; scale 2 emits four adds.
      for (uint32_t i = 0; i < (1u << scale); ++i) emit.Byte(0xA0).Byte(r).Byte(index);
    }
  } else {
    // r differs from base, so it can hold the partial sum while base stays intact until the final
    // add. With scale 2 and displacement 16 the steps are r = index << 2, r = r + 16, r = r +
    // base. This also works when index is r, as index is read only by the first step.
    if (scale != 0) {
      emit.Byte(0x96).Byte(r).Byte(index).Byte(scale);
    } else if (!hasDisplacement) {
      emit.Byte(0x90).Byte(r).Byte(index);
    }
    if (scale == 0 && hasDisplacement) {
      emit.Byte(0x98).Byte(r).Byte(index).U32(displacement);
    } else if (hasDisplacement) {
      emit.Byte(0x98).Byte(r).Byte(r).U32(displacement);
    }
    emit.Byte(0xA0).Byte(r).Byte(base);
    return emit.Done(false);
  }
  if (hasDisplacement) emit.Byte(0x98).Byte(r).Byte(r).U32(displacement);
  return emit.Done(false);
}

namespace {

int32_t EncodeAddConstant(EncodedInstruction &output, SSystem::SString &message, const InstructionOperand *operands,
                          int32_t count, uint8_t registerOpcode, bool negate) {
  if (CheckCount(message, count, 1, 2)) return 1;
  if (!IsRegister(operands[0])) return Fail(message, Message::kFirstNotRegister);
  const uint8_t r = RegisterByte(operands[0]);
  Emitter emit(output);
  if (count == 1) {
    // The one-operand form gets its direction from the opcode, 0xA0 or 0xA1; negate plays no part.
    emit.Byte(registerOpcode).Byte(r).Byte(kOneRegister);
    return emit.Done(false);
  }
  if (!IsInteger(operands[1])) return Fail(message, Message::kSecondNotImmediate);
  // Negating as unsigned avoids signed overflow, even for INT64_MIN, and lets inc and dec share
  // opcode 0x98. dec r3, 5 becomes 98 03 03 FB FF FF FF.
  const uint64_t value = negate ? 0 - static_cast<uint64_t>(operands[1].integer) : static_cast<uint64_t>(operands[1].integer);
  emit.Byte(0x98).Byte(r).Byte(r).Tail().U32(static_cast<uint32_t>(value));
  return emit.Done();
}

}  // namespace

RUXAL_ENCODER(EncodeIncrement) { return EncodeAddConstant(output, message, operands, count, 0xA0, false); }
RUXAL_ENCODER(EncodeDecrement) { return EncodeAddConstant(output, message, operands, count, 0xA1, true); }

RUXAL_ENCODER(EncodeFloatLoad) {
  if (CheckCount(message, count, 2, 2)) return 1;
  if (!IsRegister(operands[0])) return Fail(message, Message::kFirstNotRegister);
  if (!IsMemory(operands[1])) return Fail(message, Message::kSecondNotMemory);
  if (operands[0].reg & 1) return Fail(message, Message::kOddPairOperand);
  Emitter emit(output);
  EmitMemoryAccess(emit, 0x80, 0x88, 5, RegisterByte(operands[0]), operands[1]);
  // The clearing must follow the load: the address may use r + 1 as base or index, and zeroing it
  // first would lose the address.
  emit.Byte(0x90).Byte(RegisterByte(operands[0]) + 1).Byte(kZeroRegister);
  return emit.Done(false);
}

RUXAL_ENCODER(EncodeFloatStore) {
  if (CheckCount(message, count, 2, 2)) return 1;
  if (!IsMemory(operands[0])) return Fail(message, Message::kFirstNotMemory);
  if (!IsRegister(operands[1])) return Fail(message, Message::kSecondNotRegister);
  if (operands[1].reg & 1) return Fail(message, Message::kOddPairOperand);
  Emitter emit(output);
  // Only the lower register of the pair is stored; unlike fload.32, the upper one is left out.
  EmitMemoryAccess(emit, 0x84, 0x8A, 5, RegisterByte(operands[1]), operands[0]);
  return emit.Done(false);
}

namespace {

// move, then vshuf.32 a, a, imm8 of the pair.
int32_t EncodeUnpack(EncodedInstruction &output, SSystem::SString &message, const InstructionOperand *operands,
                     int32_t count, bool high) {
  if (CheckCount(message, count, 2, 2)) return 1;
  if (!IsRegister(operands[0]) || !IsRegister(operands[1])) return Fail(message, Message::kNotRegister);
  if ((operands[0].reg & 1) || (operands[1].reg & 1)) return Fail(message, Message::kOddPairOperand);
  const uint8_t a = RegisterByte(operands[0]), b = RegisterByte(operands[1]);
  Emitter emit(output);
  // Both cases first gather the wanted halves in the pair a, a + 1. Counting dwords from the low
  // end, high makes it b2 b3 a2 a3 and low makes it a0 a1 b0 b1. The half of a that is overwritten
  // is the one the result does not need.
  if (high) {
    emit.Byte(0x90).Byte(a).Byte(b + 1);
  } else {
    emit.Byte(0x90).Byte(a + 1).Byte(b);
  }
  // The immediate is four 2-bit selectors, lowest first. 0xD8 picks 0, 2, 1, 3 and turns a0 a1 b0
  // b1 into a0 b0 a1 b1; 0x72 picks 2, 0, 3, 1 and turns b2 b3 a2 a3 into a2 b2 a3 b3.
  emit.Byte(0xE5).Byte(0x01).Byte(a).Byte(a).Byte(high ? 0x72 : 0xD8);
  return emit.Done(false);
}

}  // namespace

RUXAL_ENCODER(EncodeUnpackLow) { return EncodeUnpack(output, message, operands, count, false); }
RUXAL_ENCODER(EncodeUnpackHigh) { return EncodeUnpack(output, message, operands, count, true); }

}  // namespace BVSMovena2
