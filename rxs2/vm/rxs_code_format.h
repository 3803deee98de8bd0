// The form of compiled RXS2 code, shared by the code generator, the machine, the listing and
// the checker of finished code: opcodes, their mnemonics, operand kinds and lengths.
//
// An instruction is an opcode word (0 to 127) followed by its operand words. Register and
// data operands are stored multiplied by kOperandScale (the byte size of one value record);
// a jump holds the byte distance from its own opcode word to the target's (a word distance
// while the context is still being compiled).
#pragma once

#include <cstddef>
#include <cstdint>

namespace RXS {

// Bytes of one value record: the scale of register and data operands.
inline constexpr int32_t kOperandScale = 20;
// Bytes of one code word: the scale of a finished jump operand.
inline constexpr int32_t kCodeWordBytes = 4;

inline constexpr int32_t kOpcodeCount = 128;

// Registers every call has.
inline constexpr int32_t kResultRegister = 0;
inline constexpr int32_t kThisRegister = -1;
inline constexpr int32_t kThisProxyRegister = -2;
inline constexpr int32_t kFirstLocalRegister = -3;

// Named by the listing's mnemonics; four-value families are base, pd (by name), pi (by key)
// and p (property object).
enum tRXSOpcode : int32_t {
  VM_NOP = 0,
  VM_CONST = 1,
  VM_CP = 2,
  VM_CL = 3,
  VM_CCL = 4,
  VM_TT = 5,
  VM_TF = 6,
  VM_CEQ = 7,
  VM_CDEQ = 8,
  VM_CLT = 9,
  VM_CGT = 10,
  VM_SETF = 11,
  VM_SETNF = 12,
  VM_LNOT = 13,
  VM_NF = 14,
  VM_JF = 15,
  VM_JNF = 16,
  VM_JMP = 17,
  VM_INC = 18, VM_INCPD, VM_INCPI, VM_INCP,
  VM_DEC = 22, VM_DECPD, VM_DECPI, VM_DECP,
  VM_LOR = 26, VM_LORPD, VM_LORPI, VM_LORP,
  VM_LAND = 30, VM_LANDPD, VM_LANDPI, VM_LANDP,
  VM_BOR = 34, VM_BORPD, VM_BORPI, VM_BORP,
  VM_BXOR = 38, VM_BXORPD, VM_BXORPI, VM_BXORP,
  VM_BAND = 42, VM_BANDPD, VM_BANDPI, VM_BANDP,
  VM_SAR = 46, VM_SARPD, VM_SARPI, VM_SARP,
  VM_SAL = 50, VM_SALPD, VM_SALPI, VM_SALP,
  VM_SR = 54, VM_SRPD, VM_SRPI, VM_SRP,
  VM_ADD = 58, VM_ADDPD, VM_ADDPI, VM_ADDP,
  VM_SUB = 62, VM_SUBPD, VM_SUBPI, VM_SUBP,
  VM_MOD = 66, VM_MODPD, VM_MODPI, VM_MODP,
  VM_DIV = 70, VM_DIVPD, VM_DIVPI, VM_DIVP,
  VM_IDIV = 74, VM_IDIVPD, VM_IDIVPI, VM_IDIVP,
  VM_MUL = 78, VM_MULPD, VM_MULPI, VM_MULP,
  VM_BNOT = 82,
  VM_TYPEOF = 83,
  VM_TYPEOFD = 84,
  VM_TYPEOFI = 85,
  VM_EVAL = 86,
  VM_EEXP = 87,
  VM_CHKINS = 88,
  VM_ASC = 89,
  VM_CHR = 90,
  VM_NUM = 91,
  VM_CHS = 92,
  VM_INV = 93,
  VM_CHKINV = 94,
  VM_INT = 95,
  VM_REAL = 96,
  VM_STR = 97,
  VM_OCTET = 98,
  VM_CALL = 99,
  VM_CALLD = 100,
  VM_CALLI = 101,
  VM_NEW = 102,
  VM_GPD = 103,
  VM_SPD = 104,
  VM_SPDE = 105,
  VM_SPDEH = 106,
  VM_GPI = 107,
  VM_SPI = 108,
  VM_SPIE = 109,
  VM_GPDS = 110,
  VM_SPDS = 111,
  VM_GPIS = 112,
  VM_SPIS = 113,
  VM_SETP = 114,
  VM_GETP = 115,
  VM_DELD = 116,
  VM_DELI = 117,
  VM_SRV = 118,
  VM_RET = 119,
  VM_ENTRY = 120,
  VM_EXTRY = 121,
  VM_THROW = 122,
  VM_CHGTHIS = 123,
  VM_GLOBAL = 124,
  VM_ADDCI = 125,
  VM_REGMEMBER = 126,
  VM_DEBUGGER = 127,
};

// Offsets from a family's base.
inline constexpr int32_t kFamilyRegister = 0;
inline constexpr int32_t kFamilyByName = 1;
inline constexpr int32_t kFamilyByKey = 2;
inline constexpr int32_t kFamilyProperty = 3;

// Member-access flags the machine passes with the property opcodes.
inline constexpr uint32_t kMemberEnsure = 0x200;    // create the member when missing
inline constexpr uint32_t kMemberIgnorePropertyHandlers = 0x800;
inline constexpr uint32_t kMemberHidden = 0x1000;

// The first word of an argument list: a count of plain registers, or one of these.
inline constexpr int32_t kArgumentsOmitted = -1;  // pass on the caller's own arguments
inline constexpr int32_t kArgumentsExpanded = -2;  // a count, then (kind, register) pairs

enum tRXSArgumentKind : int32_t {
  kArgumentPlain = 0,
  kArgumentExpandArray = 1,
  kArgumentExpandUnnamed = 2,
};

// Operand kinds as letters: R register, D data index, J jump, N count, and A an argument list
// (always last). An opcode's operand text lists its operands in word order.
enum tRXSOperandKind : char {
  kOperandRegister = 'R',
  kOperandData = 'D',
  kOperandJump = 'J',
  kOperandCount = 'N',
  kOperandArguments = 'A',
};

struct tRXSOpcodeInfo {
  const char *mnemonic;
  const char *operands;  // one kind letter per operand word, 'A' for a trailing argument list
  uint32_t memberFlags;  // passed to the member operation by the property opcodes
};

#define RXS_CODE_FAMILY(m, reg, pd, pi, p) {m, reg, 0}, {m "pd", pd, 0}, {m "pi", pi, 0}, {m "p", p, 0}
#define RXS_CODE_BINARY(m) RXS_CODE_FAMILY(m, "RR", "RRDR", "RRRR", "RRR")
#define RXS_CODE_STEP(m) RXS_CODE_FAMILY(m, "R", "RRD", "RRR", "RR")

inline constexpr tRXSOpcodeInfo kOpcodeInfo[kOpcodeCount] = {
    {"nop", "", 0},
    {"const", "RD", 0},
    {"cp", "RR", 0},
    {"cl", "R", 0},
    {"ccl", "RN", 0},
    {"tt", "R", 0},
    {"tf", "R", 0},
    {"ceq", "RR", 0},
    {"cdeq", "RR", 0},
    {"clt", "RR", 0},
    {"cgt", "RR", 0},
    {"setf", "R", 0},
    {"setnf", "R", 0},
    {"lnot", "R", 0},
    {"nf", "", 0},
    {"jf", "J", 0},
    {"jnf", "J", 0},
    {"jmp", "J", 0},
    RXS_CODE_STEP("inc"),
    RXS_CODE_STEP("dec"),
    RXS_CODE_BINARY("lor"),
    RXS_CODE_BINARY("land"),
    RXS_CODE_BINARY("bor"),
    RXS_CODE_BINARY("bxor"),
    RXS_CODE_BINARY("band"),
    RXS_CODE_BINARY("sar"),
    RXS_CODE_BINARY("sal"),
    RXS_CODE_BINARY("sr"),
    RXS_CODE_BINARY("add"),
    RXS_CODE_BINARY("sub"),
    RXS_CODE_BINARY("mod"),
    RXS_CODE_BINARY("div"),
    RXS_CODE_BINARY("idiv"),
    RXS_CODE_BINARY("mul"),
    {"bnot", "R", 0},
    {"typeof", "R", 0},
    {"typeofd", "RRD", 0},
    {"typeofi", "RRR", 0},
    {"eval", "R", 0},
    {"eexp", "R", 0},
    {"chkins", "RR", 0},
    {"asc", "R", 0},
    {"chr", "R", 0},
    {"num", "R", 0},
    {"chs", "R", 0},
    {"inv", "R", 0},
    {"chkinv", "R", 0},
    {"int", "R", 0},
    {"real", "R", 0},
    {"str", "R", 0},
    {"octet", "R", 0},
    {"call", "RRA", 0},
    {"calld", "RRDA", 0},
    {"calli", "RRRA", 0},
    {"new", "RRA", 0},
    {"gpd", "RRD", 0},
    {"spd", "RDR", 0},
    {"spde", "RDR", kMemberEnsure},
    {"spdeh", "RDR", kMemberEnsure | kMemberHidden},
    {"gpi", "RRR", 0},
    {"spi", "RRR", 0},
    {"spie", "RRR", kMemberEnsure},
    {"gpds", "RRD", kMemberIgnorePropertyHandlers},
    {"spds", "RDR", kMemberIgnorePropertyHandlers | kMemberEnsure},
    {"gpis", "RRR", kMemberIgnorePropertyHandlers},
    {"spis", "RRR", kMemberIgnorePropertyHandlers | kMemberEnsure},
    {"setp", "RR", 0},
    {"getp", "RR", 0},
    {"deld", "RRD", 0},
    {"deli", "RRR", 0},
    {"srv", "R", 0},
    {"ret", "", 0},
    {"entry", "JR", 0},
    {"extry", "", 0},
    {"throw", "R", 0},
    {"chgthis", "RR", 0},
    {"global", "R", 0},
    {"addci", "RR", 0},
    {"regmember", "", 0},
    {"debugger", "", 0},
};

#undef RXS_CODE_STEP
#undef RXS_CODE_BINARY
#undef RXS_CODE_FAMILY

inline constexpr bool IsValidOpcode(int32_t word) { return static_cast<uint32_t>(word) < kOpcodeCount; }

inline constexpr const tRXSOpcodeInfo &OpcodeInfo(int32_t opcode) { return kOpcodeInfo[opcode]; }

inline constexpr const char *OpcodeMnemonic(int32_t opcode) {
  return IsValidOpcode(opcode) ? kOpcodeInfo[opcode].mnemonic : nullptr;
}

inline constexpr int32_t CountFixedWords(int32_t opcode) {
  int32_t n = 1;
  for (const char *p = kOpcodeInfo[opcode].operands; *p && *p != kOperandArguments; ++p) ++n;
  return n;
}

// Counted once at compile time: the machine asks for every call it runs.
struct tRXSFixedWordTable {
  int8_t words[kOpcodeCount];
};
inline constexpr tRXSFixedWordTable kFixedWordTable = [] {
  tRXSFixedWordTable table{};
  for (int32_t op = 0; op < kOpcodeCount; ++op) table.words[op] = int8_t(CountFixedWords(op));
  return table;
}();

// Words before the argument list (opcode word included); the whole length for the others.
inline constexpr int32_t FixedWords(int32_t opcode) { return kFixedWordTable.words[opcode]; }

inline constexpr bool HasArgumentList(int32_t opcode) {
  return opcode == VM_CALL || opcode == VM_CALLD || opcode == VM_CALLI || opcode == VM_NEW;
}

// Words of the instruction at code[0], opcode word included, reading at most `available`
// words; 0 for an invalid opcode, a malformed argument list or an instruction running past
// the end.
inline constexpr size_t InstructionLength(const int32_t *code, size_t available) {
  if (available == 0 || !IsValidOpcode(code[0])) return 0;
  size_t fixed = static_cast<size_t>(FixedWords(code[0]));
  if (!HasArgumentList(code[0])) return fixed <= available ? fixed : 0;
  if (fixed >= available) return 0;
  int32_t a = code[fixed];
  size_t total;
  if (a >= 0) {
    total = fixed + 1 + static_cast<size_t>(a);
  } else if (a == kArgumentsOmitted) {
    total = fixed + 1;
  } else if (a == kArgumentsExpanded) {
    if (fixed + 1 >= available) return 0;
    int32_t n = code[fixed + 1];
    if (n < 0) return 0;
    total = fixed + 2 + 2 * static_cast<size_t>(n);
  } else {
    return 0;
  }
  return total <= available ? total : 0;
}

// Operand words scaled as stored, and back.
inline constexpr int32_t RegisterWord(int32_t reg) { return reg * kOperandScale; }
inline constexpr int32_t DataWord(int32_t index) { return index * kOperandScale; }
inline constexpr int32_t OperandNumber(int32_t word) { return word / kOperandScale; }

}  // namespace RXS
