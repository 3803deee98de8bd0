// The assembler side of the instruction set: one assembler line (a mnemonic and up to three
// parsed operands) becomes the machine's bytes, or a Japanese message. The encoders know
// nothing of labels or symbols: they copy a label operand's 32-bit value and report where
// the trailing immediate begins (the tail offset), and the assembler patches it.
#pragma once

#include <cstdint>

namespace SSystem {
class SString;
class SStringParser;
}  // namespace SSystem

namespace BVSMovena2 {

enum OperandKind : int32_t {
  kOperandInteger = 0,
  kOperandReal = 1,
  kOperandRegister = 2,
  kOperandMemory = 3,
  kOperandLabel = 4,
  kOperandSymbol = 5,
};

struct InstructionOperand {
  int32_t kind = kOperandInteger;
  int32_t reg = 0;         // register number (only the low byte is encoded)
  int64_t integer = 0;     // integer and symbol value; a label's value in the low 32 bits
  double real = 0;
  int32_t width = 0;       // memory: width code when the mnemonic names none
  int32_t memoryForm = 0;  // 0 [base], 1 [base + disp], 2 [base + index << scale], 3 both
  int32_t baseRegister = 0;
  int32_t indexRegister = 0;
  int32_t scale = 0;  // shift 0-3
  int32_t displacement = 0;
};

struct EncodedInstruction {
  uint8_t bytes[32];
  uint64_t tailOffset;  // where the trailing immediate or displacement begins
  uint64_t length;
};

// Reads one register operand after white space: r<number> or a register name, matched
// without regard to case; a name or number followed by a letter or digit is no register.
// Returns the number (long numbers saturate), or -1 with the position restored.
int32_t ReadRegisterName(SSystem::SStringParser &parser);

// Whether the table name matches the mnemonic: ASCII letters without regard to case, a dot
// of the table name may be left out; nothing may follow.
bool MatchMnemonic(const char *tableName, const wchar_t *mnemonic);

// 0 with the output filled, or 1 with the message set.
int32_t EncodeInstruction(EncodedInstruction &output, SSystem::SString &message, const wchar_t *mnemonic,
                          const InstructionOperand *operands, int32_t count);

// The per-form encoders, given the opcode that the mnemonic matched.
#define RUXAL_ENCODER(Name)                                                                                     \
  int32_t Name(EncodedInstruction &output, SSystem::SString &message, const wchar_t *mnemonic, uint8_t opcode, \
               const InstructionOperand *operands, int32_t count)
RUXAL_ENCODER(EncodeArithmetic);
RUXAL_ENCODER(EncodeShift);
RUXAL_ENCODER(EncodeMaskMove);
RUXAL_ENCODER(EncodeTwoRegisters);
RUXAL_ENCODER(EncodeOneRegister);
RUXAL_ENCODER(EncodeStackAdjust);
RUXAL_ENCODER(EncodeNoOperand);
RUXAL_ENCODER(EncodeLoad);
RUXAL_ENCODER(EncodeStore);
RUXAL_ENCODER(EncodeMove);
RUXAL_ENCODER(EncodeJump);
RUXAL_ENCODER(EncodeConditionalJump);
RUXAL_ENCODER(EncodePushPop);
RUXAL_ENCODER(EncodeLea);
RUXAL_ENCODER(EncodeIncrement);
RUXAL_ENCODER(EncodeDecrement);
RUXAL_ENCODER(EncodeFloatLoad);
RUXAL_ENCODER(EncodeFloatStore);
RUXAL_ENCODER(EncodeUnpackLow);
RUXAL_ENCODER(EncodeUnpackHigh);
#undef RUXAL_ENCODER

}  // namespace BVSMovena2
