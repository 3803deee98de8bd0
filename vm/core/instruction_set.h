// The one list of the register machine's instructions. Every opcode's mnemonic, operand
// form and encoder class is written here once; the dispatch table, the fetch loop, the
// encoders and the tests' length table are all expanded from these lists.
#pragma once

#include <cstdint>

namespace BVSMovena2 {

// Operand layouts after the opcode byte.
enum class InstructionForm : uint8_t {
  None,   // no operand
  R,      // register
  RR,     // two registers
  RRR,    // three registers
  RRI8,   // two registers, imm8
  RRI32,  // destination, source, imm32
  RI64,   // register, imm64
  I32,    // imm32
  RI32,   // register, imm32
  RN,     // first register, count byte
  XRR,    // sub-opcode, two registers
  XRRI8,  // sub-opcode, two registers, imm8
  XR,     // sub-opcode, one byte
  M0,     // mode byte, register
  M1,     // mode byte, register, disp32
  M2,     // mode byte, index byte, register
  M3,     // mode byte, index byte, register, disp32
  L0,     // mode byte, register, disp32
  L1,     // mode byte, index register, register, disp32
};

// Length in bytes, opcode included.
constexpr uint8_t FormLength(InstructionForm form) {
  switch (form) {
    case InstructionForm::None: return 1;
    case InstructionForm::R: return 2;
    case InstructionForm::RR: return 3;
    case InstructionForm::RRR: return 4;
    case InstructionForm::RRI8: return 4;
    case InstructionForm::RRI32: return 7;
    case InstructionForm::RI64: return 10;
    case InstructionForm::I32: return 5;
    case InstructionForm::RI32: return 6;
    case InstructionForm::RN: return 3;
    case InstructionForm::XRR: return 4;
    case InstructionForm::XRRI8: return 5;
    case InstructionForm::XR: return 3;
    case InstructionForm::M0: return 3;
    case InstructionForm::M1: return 7;
    case InstructionForm::M2: return 4;
    case InstructionForm::M3: return 8;
    case InstructionForm::L0: return 7;
    case InstructionForm::L1: return 8;
  }
  return 1;
}

// Which encoder turns an assembler line with the opcode's mnemonic into bytes.
enum class EncoderClass : uint8_t {
  None,  // no mnemonic (break, native escape, extension opcodes)
  Load,
  Store,
  Move,
  TwoRegisters,
  Shift,
  MaskMove,
  Arithmetic,
  StackAdjust,
  OneRegister,
  Jump,
  ConditionalJump,
  NoOperand,
  PushPop,
};

// Base opcodes: X(opcode, Name, "mnemonic", form, encoder). Name forms the handler's name.
// Opcodes 0x00-0x7F (object level) and the unassigned opcodes are not listed.
#define RUXAL_BASE_INSTRUCTIONS(X)                                  \
  X(0x80, Load0, "load", M0, Load)                                  \
  X(0x81, Load1, "load", M1, Load)                                  \
  X(0x82, Load2, "load", M2, Load)                                  \
  X(0x83, Load3, "load", M3, Load)                                  \
  X(0x84, Store0, "store", M0, Store)                               \
  X(0x85, Store1, "store", M1, Store)                               \
  X(0x86, Store2, "store", M2, Store)                               \
  X(0x87, Store3, "store", M3, Store)                               \
  X(0x88, LoadLocal, "load", L0, Load)                              \
  X(0x89, LoadLocalIndexed, "load", L1, Load)                       \
  X(0x8A, StoreLocal, "store", L0, Store)                           \
  X(0x8B, StoreLocalIndexed, "store", L1, Store)                    \
  X(0x90, Move, "move", RR, Move)                                   \
  X(0x92, ConvertF2I, "cvt.f2i", RR, TwoRegisters)                  \
  X(0x93, ConvertI2F, "cvt.i2f", RR, TwoRegisters)                  \
  X(0x94, ShiftRightLogicalImm, "srl", RRI8, Shift)                 \
  X(0x95, ShiftRightArithmeticImm, "sra", RRI8, Shift)              \
  X(0x96, ShiftLeftImm, "sll", RRI8, Shift)                         \
  X(0x97, MaskMove, "maskmove", RRR, MaskMove)                      \
  X(0x98, AddImm, "add", RRI32, Arithmetic)                         \
  X(0x99, MulImm, "mul", RRI32, Arithmetic)                         \
  X(0x9A, AddSp, "add.sp", I32, StackAdjust)                        \
  X(0x9B, MoveImm, "move", RI64, Move)                              \
  X(0x9C, Neg, "neg", R, OneRegister)                               \
  X(0x9D, Not, "not", R, OneRegister)                               \
  X(0x9E, FNeg, "fneg", R, OneRegister)                             \
  X(0xA0, Add, "add", RR, Arithmetic)                               \
  X(0xA1, Sub, "sub", RR, TwoRegisters)                             \
  X(0xA2, Mul, "mul", RR, Arithmetic)                               \
  X(0xA3, Div, "div", RR, TwoRegisters)                             \
  X(0xA4, Mod, "mod", RR, TwoRegisters)                             \
  X(0xA5, And, "and", RR, TwoRegisters)                             \
  X(0xA6, Or, "or", RR, TwoRegisters)                               \
  X(0xA7, Xor, "xor", RR, TwoRegisters)                             \
  X(0xA8, ShiftRightLogical, "srl", RR, Shift)                      \
  X(0xA9, ShiftRightArithmetic, "sra", RR, Shift)                   \
  X(0xAA, ShiftLeft, "sll", RR, Shift)                              \
  X(0xAB, MoveSignExtendDword, "mov.sx.dq", RR, TwoRegisters)       \
  X(0xAC, MoveSignExtendWord, "mov.sx.wq", RR, TwoRegisters)        \
  X(0xAD, MoveSignExtendByte, "mov.sx.bq", RR, TwoRegisters)        \
  X(0xB0, FAdd, "fadd", RR, TwoRegisters)                           \
  X(0xB1, FSub, "fsub", RR, TwoRegisters)                           \
  X(0xB2, FMul, "fmul", RR, TwoRegisters)                           \
  X(0xB3, FDiv, "fdiv", RR, TwoRegisters)                           \
  X(0xB8, MulDq, "mul.dq", RR, TwoRegisters)                        \
  X(0xB9, IMulDq, "imul.dq", RR, TwoRegisters)                      \
  X(0xBA, DivQd, "div.qd", RR, TwoRegisters)                        \
  X(0xBB, IDivQd, "idiv.qd", RR, TwoRegisters)                      \
  X(0xBC, ModQd, "mod.qd", RR, TwoRegisters)                        \
  X(0xBD, IModQd, "imod.qd", RR, TwoRegisters)                      \
  X(0xC0, CmpNe, "cmp.ne", RR, TwoRegisters)                        \
  X(0xC1, CmpEq, "cmp.eq", RR, TwoRegisters)                        \
  X(0xC2, CmpLt, "cmp.lt", RR, TwoRegisters)                        \
  X(0xC3, CmpLe, "cmp.le", RR, TwoRegisters)                        \
  X(0xC4, CmpGt, "cmp.gt", RR, TwoRegisters)                        \
  X(0xC5, CmpGe, "cmp.ge", RR, TwoRegisters)                        \
  X(0xC6, CmpC, "cmp.c", RR, TwoRegisters)                          \
  X(0xC7, CmpCz, "cmp.cz", RR, TwoRegisters)                        \
  X(0xC8, FCmpNe, "fcmp.ne", RR, TwoRegisters)                      \
  X(0xC9, FCmpEq, "fcmp.eq", RR, TwoRegisters)                      \
  X(0xCA, FCmpLt, "fcmp.lt", RR, TwoRegisters)                      \
  X(0xCB, FCmpLe, "fcmp.le", RR, TwoRegisters)                      \
  X(0xCC, FCmpGt, "fcmp.gt", RR, TwoRegisters)                      \
  X(0xCD, FCmpGe, "fcmp.ge", RR, TwoRegisters)                      \
  X(0xD0, Jump, "jump", I32, Jump)                                  \
  X(0xD1, JumpRegister, "jump", R, Jump)                            \
  X(0xD2, JumpIfClear, "cnjump", RI32, ConditionalJump)             \
  X(0xD3, JumpIfSet, "cjump", RI32, ConditionalJump)                \
  X(0xD4, Call, "call", I32, Jump)                                  \
  X(0xD5, CallRegister, "call", R, Jump)                            \
  X(0xD6, SystemCall, "syscall", I32, Jump)                         \
  X(0xD7, SystemCallRegister, "syscall", R, Jump)                   \
  X(0xD8, Return, "ret", None, NoOperand)                           \
  X(0xDC, Push, "push", R, PushPop)                                 \
  X(0xDD, Pop, "pop", R, PushPop)                                   \
  X(0xDE, PushBlock, "push", RN, PushPop)                           \
  X(0xDF, PopBlock, "pop", RN, PushPop)                             \
  X(0xE0, ExtensionHint, "", XR, None)                              \
  X(0xE1, ExtensionDouble, "", XRR, None)                           \
  X(0xE2, ExtensionPacked, "", XRR, None)                           \
  X(0xE3, ExtensionPackedImm, "", XRRI8, None)                      \
  X(0xE4, ExtensionFloat, "", XRR, None)                            \
  X(0xE5, ExtensionFloatImm, "", XRRI8, None)                       \
  X(0xFD, Break, "", None, None)                                    \
  X(0xFE, Nop, "nop", None, NoOperand)                              \
  X(0xFF, NativeEscape, "", None, None)

// Extension families: X(sub-opcode, Name, "mnemonic"). Lengths: 0xE0 3, 0xE1 4, 0xE2 4,
// 0xE3 5, 0xE4 4, 0xE5 5. An unlisted sub-opcode of 0xE1-0xE5 is an invalid instruction;
// every sub-opcode of 0xE0 is a no-op.
#define RUXAL_HINT_INSTRUCTIONS(X)       \
  X(0x00, MemoryFence, "mfence")         \
  X(0x04, PrefetchTlb0, "prefetch.tlb0") \
  X(0x05, PrefetchTlb1, "prefetch.tlb1") \
  X(0x08, UnfetchTlb0, "unfetch.tlb0")   \
  X(0x09, UnfetchTlb1, "unfetch.tlb1")

#define RUXAL_DOUBLE_INSTRUCTIONS(X) \
  X(0x00, FAbs, "fabs")              \
  X(0x01, FLog, "flog")              \
  X(0x02, FPow, "fpow")              \
  X(0x03, FSqrt, "fsqrt")            \
  X(0x04, FSin, "fsin")              \
  X(0x05, FCos, "fcos")              \
  X(0x06, FTan, "ftan")              \
  X(0x07, FASin, "fasin")            \
  X(0x08, FACos, "facos")            \
  X(0x09, FATan, "fatan")            \
  X(0x0A, FRound, "fround")          \
  X(0x0B, FFloor, "ffloor")

#define RUXAL_PACKED_INSTRUCTIONS(X)              \
  X(0x00, PAddUB, "padd.ub")                      \
  X(0x01, PAddSB, "padd.sb")                      \
  X(0x02, PAddB, "padd.b")                        \
  X(0x03, PAddUW, "padd.uw")                      \
  X(0x04, PAddSW, "padd.sw")                      \
  X(0x05, PAddW, "padd.w")                        \
  X(0x06, PAddD, "padd.d")                        \
  X(0x10, PSubUB, "psub.ub")                      \
  X(0x11, PSubSB, "psub.sb")                      \
  X(0x12, PSubB, "psub.b")                        \
  X(0x13, PSubUW, "psub.uw")                      \
  X(0x14, PSubSW, "psub.sw")                      \
  X(0x15, PSubW, "psub.w")                        \
  X(0x16, PSubD, "psub.d")                        \
  X(0x20, PSrlW, "psrl.w")                        \
  X(0x21, PSrlD, "psrl.d")                        \
  X(0x28, PSraW, "psra.w")                        \
  X(0x29, PSraD, "psra.d")                        \
  X(0x30, PSllW, "psll.w")                        \
  X(0x31, PSllD, "psll.d")                        \
  X(0x40, PCmpNeB, "pcmp.ne.sb")                  \
  X(0x41, PCmpNeW, "pcmp.ne.sw")                  \
  X(0x42, PCmpNeD, "pcmp.ne.sd")                  \
  X(0x48, PCmpEqB, "pcmp.eq.sb")                  \
  X(0x49, PCmpEqW, "pcmp.eq.sw")                  \
  X(0x4A, PCmpEqD, "pcmp.eq.sd")                  \
  X(0x50, PCmpLtB, "pcmp.lt.sb")                  \
  X(0x51, PCmpLtW, "pcmp.lt.sw")                  \
  X(0x52, PCmpLtD, "pcmp.lt.sd")                  \
  X(0x58, PCmpLeB, "pcmp.le.sb")                  \
  X(0x59, PCmpLeW, "pcmp.le.sw")                  \
  X(0x5A, PCmpLeD, "pcmp.le.sd")                  \
  X(0x60, PCmpGtB, "pcmp.gt.sb")                  \
  X(0x61, PCmpGtW, "pcmp.gt.sw")                  \
  X(0x62, PCmpGtD, "pcmp.gt.sd")                  \
  X(0x68, PCmpGeB, "pcmp.ge.sb")                  \
  X(0x69, PCmpGeW, "pcmp.ge.sw")                  \
  X(0x6A, PCmpGeD, "pcmp.ge.sd")                  \
  X(0x80, PMulLW, "pmul.lw")                      \
  X(0x81, PMulHSW, "pmul.hsw")                    \
  X(0x82, PMulHUSW, "pmul.husw")                  \
  X(0x83, PMAddWD, "pmadd.wd")                    \
  X(0x90, PUnpackLBW, "punpack.lbw")              \
  X(0x91, PUnpackLWD, "punpack.lwd")              \
  X(0x92, PUnpackLDQ, "punpack.ldq")              \
  X(0xA0, PCvtSWB, "pcvt.swb")                    \
  X(0xA1, PCvtUSWB, "pcvt.uswb")                  \
  X(0xA2, PCvtSDW, "pcvt.sdw")

#define RUXAL_PACKED_IMM_INSTRUCTIONS(X) \
  X(0x00, PSrlWImm, "psrl.w")            \
  X(0x01, PSrlDImm, "psrl.d")            \
  X(0x08, PSraWImm, "psra.w")            \
  X(0x09, PSraDImm, "psra.d")            \
  X(0x10, PSllWImm, "psll.w")            \
  X(0x11, PSllDImm, "psll.d")            \
  X(0x20, PShufW, "pshuf.w")

// Single-precision family: X(sub, Name, "mnemonic", pairs) where pairs says which operands
// name a register pair n, n + 1 (or write n + 1): 0 none, 1 a, 2 b, 3 both.
#define RUXAL_FLOAT_INSTRUCTIONS(X)      \
  X(0x00, FAdd32, "fadd.32", 0)          \
  X(0x01, FSub32, "fsub.32", 0)          \
  X(0x02, FMul32, "fmul.32", 0)          \
  X(0x03, FDiv32, "fdiv.32", 0)          \
  X(0x04, FSqrt32, "fsqrt.32", 0)        \
  X(0x05, FRcp32, "frcp.32", 0)          \
  X(0x06, FRsqrt32, "frsqrt.32", 0)      \
  X(0x07, FAbs32, "fabs.32", 0)          \
  X(0x08, FMax32, "fmax.32", 0)          \
  X(0x09, FMin32, "fmin.32", 0)          \
  X(0x10, VAdd32, "vadd.32", 3)          \
  X(0x11, VSub32, "vsub.32", 3)          \
  X(0x12, VMul32, "vmul.32", 3)          \
  X(0x13, VDiv32, "vdiv.32", 3)          \
  X(0x14, VSqrt32, "vsqrt.32", 3)        \
  X(0x15, VRcp32, "vrcp.32", 3)          \
  X(0x16, VRsqrt32, "vrsqrt.32", 3)      \
  X(0x17, VAbs32, "vabs.32", 3)          \
  X(0x18, VMax32, "vmax.32", 3)          \
  X(0x19, VMin32, "vmin.32", 3)          \
  X(0x20, VCmpNe32, "vcmp.ne.32", 3)     \
  X(0x21, VCmpEq32, "vcmp.eq.32", 3)     \
  X(0x22, VCmpLt32, "vcmp.lt.32", 3)     \
  X(0x23, VCmpLe32, "vcmp.le.32", 3)     \
  X(0x24, VCmpGt32, "vcmp.gt.32", 3)     \
  X(0x25, VCmpGe32, "vcmp.ge.32", 3)     \
  X(0x28, VMove, "vmove", 3)             \
  X(0x29, VAnd, "vand", 3)               \
  X(0x2A, VOr, "vor", 3)                 \
  X(0x2B, VXor, "vxor", 3)               \
  X(0x30, DCvtF2I, "dcvt.f2i", 1)        \
  X(0x31, DCvtI2F, "dcvt.i2f", 1)        \
  X(0x32, DCvtD2F, "dcvt.d2f", 3)        \
  X(0x33, DCvtF2D, "dcvt.f2d", 1)        \
  X(0x34, VCvtF2W, "vcvt.f2w", 3)        \
  X(0x35, VCvtW2F, "vcvt.w2f", 1)        \
  X(0x36, VCvtF2I, "vcvt.f2i", 3)        \
  X(0x37, VCvtI2F, "vcvt.i2f", 3)

#define RUXAL_FLOAT_IMM_INSTRUCTIONS(X) \
  X(0x00, VMaskMove, "vmaskmove", 3)    \
  X(0x01, VShuf32, "vshuf.32", 3)

// Instructions that only read and write registers and go on to the next instruction: moves,
// conversions, shifts, integer and double arithmetic other than the integer divisions,
// comparisons and nop. They raise no status bit and transfer no control, so the fetch loop
// goes on from them without testing the status words; every other instruction (memory,
// stack, divisions, transfers, system calls, break, extensions, native escape) is followed by
// the test. A loop always contains a transfer, so a bit raised by another thread is seen
// within a bounded number of instructions.
constexpr bool RegisterOnly(uint8_t opcode) {
  switch (opcode) {
    case 0x90: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97: case 0x98:
    case 0x99: case 0x9B: case 0x9C: case 0x9D: case 0x9E:
    case 0xA0: case 0xA1: case 0xA2: case 0xA5: case 0xA6: case 0xA7: case 0xA8: case 0xA9:
    case 0xAA: case 0xAB: case 0xAC: case 0xAD:
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB8: case 0xB9:
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: case 0xC6: case 0xC7:
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD:
    case 0xFE:
      return true;
    default:
      return false;
  }
}

// One row of the expanded tables.
struct InstructionDefinition {
  uint8_t opcode;
  const char *mnemonic;  // empty when the assembler has no name for it
  InstructionForm form;
  uint8_t length;
  EncoderClass encoder;
};

// The base opcode's row, or null for object-level and unassigned opcodes.
const InstructionDefinition *FindBaseInstruction(uint8_t opcode);
// Length of the extension opcode 0xE0-0xE5 (0 for other opcodes).
constexpr uint8_t ExtensionLength(uint8_t opcode) {
  switch (opcode) {
    case 0xE0: return 3;
    case 0xE1: case 0xE2: case 0xE4: return 4;
    case 0xE3: case 0xE5: return 5;
    default: return 0;
  }
}
// The mnemonic of sub-opcode `sub` of extension opcode 0xE0-0xE5, or null when the
// sub-opcode is not assigned.
const char *FindExtensionMnemonic(uint8_t opcode, uint8_t sub);

}  // namespace BVSMovena2
