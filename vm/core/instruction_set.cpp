#include "vm/core/instruction_set.h"

#include <array>

namespace BVSMovena2 {

namespace {

struct BaseTable {
  std::array<InstructionDefinition, 256> rows{};
  std::array<bool, 256> present{};
};

constexpr BaseTable BuildBaseTable() {
  BaseTable table;
#define RUXAL_ROW(opcode, Name, mnemonic, form, encoder)                                       \
  table.rows[opcode] = {opcode, mnemonic, InstructionForm::form, FormLength(InstructionForm::form), \
                        EncoderClass::encoder};                                                \
  table.present[opcode] = true;
  RUXAL_BASE_INSTRUCTIONS(RUXAL_ROW)
#undef RUXAL_ROW
  return table;
}

constexpr BaseTable kBaseTable = BuildBaseTable();

struct MnemonicTable {
  std::array<const char *, 256> names{};
};

template <class Fill>
constexpr MnemonicTable BuildMnemonics(Fill fill) {
  MnemonicTable table;
  fill(table);
  return table;
}

#define RUXAL_NAME(sub, Name, mnemonic, ...) t.names[sub] = mnemonic;
constexpr MnemonicTable kHintNames = BuildMnemonics([](MnemonicTable &t) { RUXAL_HINT_INSTRUCTIONS(RUXAL_NAME) });
constexpr MnemonicTable kDoubleNames = BuildMnemonics([](MnemonicTable &t) { RUXAL_DOUBLE_INSTRUCTIONS(RUXAL_NAME) });
constexpr MnemonicTable kPackedNames = BuildMnemonics([](MnemonicTable &t) { RUXAL_PACKED_INSTRUCTIONS(RUXAL_NAME) });
constexpr MnemonicTable kPackedImmNames =
    BuildMnemonics([](MnemonicTable &t) { RUXAL_PACKED_IMM_INSTRUCTIONS(RUXAL_NAME) });
constexpr MnemonicTable kFloatNames = BuildMnemonics([](MnemonicTable &t) { RUXAL_FLOAT_INSTRUCTIONS(RUXAL_NAME) });
constexpr MnemonicTable kFloatImmNames =
    BuildMnemonics([](MnemonicTable &t) { RUXAL_FLOAT_IMM_INSTRUCTIONS(RUXAL_NAME) });
#undef RUXAL_NAME

}  // namespace

const InstructionDefinition *FindBaseInstruction(uint8_t opcode) {
  return kBaseTable.present[opcode] ? &kBaseTable.rows[opcode] : nullptr;
}

const char *FindExtensionMnemonic(uint8_t opcode, uint8_t sub) {
  switch (opcode) {
    case 0xE0: return kHintNames.names[sub];
    case 0xE1: return kDoubleNames.names[sub];
    case 0xE2: return kPackedNames.names[sub];
    case 0xE3: return kPackedImmNames.names[sub];
    case 0xE4: return kFloatNames.names[sub];
    case 0xE5: return kFloatImmNames.names[sub];
    default: return nullptr;
  }
}

}  // namespace BVSMovena2
