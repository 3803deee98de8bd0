#include "vm/core/instruction_disassembler.h"

#include <cinttypes>
#include <cstdio>

#include "vm/core/instruction_set.h"
#include "vm/core/operand_bytes.h"

namespace BVSMovena2 {

namespace {

std::string Register(uint32_t r) {
  switch (r) {
    case 0: return "acc";
    case 8: return "sp";
    case 9: return "bp";
    default: return "r" + std::to_string(r);
  }
}

std::string Signed(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}

std::string Hex(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%" PRIX64, value);
  return text;
}

const char *WidthSuffix(uint32_t code) {
  static const char *const kSuffixes[8] = {"64", "int32", "int16", "int8", "float", "uint32", "uint16", "uint8"};
  return kSuffixes[code & 7];
}

// "[base + index<<shift + disp]", leaving out the parts that are absent.
std::string Address(const std::string &base, const std::string &index, uint32_t shift, int64_t disp, bool hasDisp) {
  std::string text = "[" + base;
  if (!index.empty()) text += " + " + index + (shift != 0 ? "<<" + std::to_string(shift) : "");
  if (hasDisp && disp != 0) text += (disp < 0 ? " - " : " + ") + Signed(disp < 0 ? -disp : disp);
  return text + "]";
}

// Loads and stores: "load.int32 r16, [r17 + 8]", "store.64 [bp - 16], r16".
std::string MemoryText(const InstructionDefinition &row, const uint8_t *p) {
  const uint8_t mode = p[1];
  const bool store = row.encoder == EncoderClass::Store;
  std::string address, value;
  switch (row.form) {
    case InstructionForm::M0:
    case InstructionForm::M1:
    case InstructionForm::M2:
    case InstructionForm::M3: {
      const bool indexed = row.form == InstructionForm::M2 || row.form == InstructionForm::M3;
      const bool displaced = row.form == InstructionForm::M1 || row.form == InstructionForm::M3;
      const uint8_t indexByte = indexed ? p[2] : 0;
      const uint32_t shift = ((mode >> 7) << 1) | (indexByte >> 7);
      const uint8_t *rest = p + (indexed ? 3 : 2);
      value = Register(rest[0]);
      address = Address(Register((mode >> 3) & 15), indexed ? Register(indexByte & 127) : "", shift,
                        displaced ? static_cast<int32_t>(ReadU32(rest + 1)) : 0, displaced);
      break;
    }
    case InstructionForm::L0:
      value = Register(p[2]);
      address = Address("bp", "", 0, static_cast<int32_t>(ReadU32(p + 3)), true);
      break;
    default:  // L1
      value = Register(p[3]);
      address = Address("bp", Register(p[2]), mode >> 5, static_cast<int32_t>(ReadU32(p + 4)), true);
      break;
  }
  const std::string name = std::string(row.mnemonic) + "." + WidthSuffix(mode);
  return store ? name + " " + address + ", " + value : name + " " + value + ", " + address;
}

// Relative transfers show their target offset.
std::string Target(uint32_t at, uint32_t length, const uint8_t *imm) {
  return "-> " + Hex(at + length + static_cast<int32_t>(ReadU32(imm)));
}

}  // namespace

uint32_t DisassembleInstruction(const uint8_t *code, uint32_t size, uint32_t at, std::string &text) {
  if (at >= size) {
    text = "(end of code)";
    return 0;
  }
  const uint8_t opcode = code[at];
  const InstructionDefinition *row = FindBaseInstruction(opcode);
  if (row == nullptr) {
    text = (opcode < 0x80 ? "(object-level opcode " : "(unassigned opcode ") + Hex(opcode) + ")";
    return 0;
  }
  const uint32_t length = ExtensionLength(opcode) != 0 ? ExtensionLength(opcode) : row->length;
  if (length > size - at) {
    text = "(" + Hex(opcode) + " cut by the end of code)";
    return 0;
  }
  const uint8_t *p = code + at;
  const std::string name = row->mnemonic;
  switch (row->form) {
    case InstructionForm::None:
      text = opcode == 0xFD ? "break" : opcode == 0xFF ? "native" : name;
      break;
    case InstructionForm::R: text = name + " " + Register(p[1]); break;
    case InstructionForm::RR: text = name + " " + Register(p[1]) + ", " + Register(p[2]); break;
    case InstructionForm::RRR:
      text = name + " " + Register(p[1]) + ", " + Register(p[2]) + ", " + Register(p[3]);
      break;
    case InstructionForm::RRI8:
      text = name + " " + Register(p[1]) + ", " + Register(p[2]) + ", " + std::to_string(p[3]);
      break;
    case InstructionForm::RRI32:
      text = name + " " + Register(p[1]) + ", " + Register(p[2]) + ", " + Signed(static_cast<int32_t>(ReadU32(p + 3)));
      break;
    case InstructionForm::RI64: text = name + " " + Register(p[1]) + ", " + Hex(ReadU64(p + 2)); break;
    case InstructionForm::I32:
      text = name + " " + (opcode == 0xD0 ? Target(at, length, p + 1) : Signed(static_cast<int32_t>(ReadU32(p + 1))));
      break;
    case InstructionForm::RI32: text = name + " " + Register(p[1]) + ", " + Target(at, length, p + 2); break;
    case InstructionForm::RN: text = name + " " + Register(p[1]) + ", " + std::to_string(p[2]); break;
    case InstructionForm::XR:
    case InstructionForm::XRR:
    case InstructionForm::XRRI8: {
      const char *sub = FindExtensionMnemonic(opcode, p[1]);
      text = sub != nullptr ? sub : "(extension " + Hex(opcode) + " " + Hex(p[1]) + ")";
      if (row->form != InstructionForm::XR) text += " " + Register(p[2]) + ", " + Register(p[3]);
      if (row->form == InstructionForm::XRRI8) text += ", " + std::to_string(p[4]);
      break;
    }
    default: text = MemoryText(*row, p); break;
  }
  return length;
}

std::string DisassembleRange(const uint8_t *code, uint32_t size, uint32_t begin, uint32_t end) {
  std::string out;
  if (end > size) end = size;
  for (uint32_t at = begin; at < end;) {
    std::string text;
    const uint32_t length = DisassembleInstruction(code, size, at, text);
    char head[16];
    std::snprintf(head, sizeof head, "%08X  ", at);
    std::string bytes;
    for (uint32_t i = 0; i < (length != 0 ? length : 1); ++i) {
      char two[4];
      std::snprintf(two, sizeof two, "%02X ", code[at + i]);
      bytes += two;
    }
    bytes.resize(bytes.size() < 30 ? 30 : bytes.size(), ' ');
    out += head + bytes + text + "\n";
    if (length == 0) break;
    at += length;
  }
  return out;
}

}  // namespace BVSMovena2
