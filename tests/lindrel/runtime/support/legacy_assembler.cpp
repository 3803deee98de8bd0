/*
 * Collects code bytes and resolves label references only when the code is asked for, which is what
 * lets a jump name a label defined later. Offset and Address each leave a four-byte zero and a
 * fixup, and Code patches those places in a copy. Image takes that patched code and writes it
 * through ImageWriter behind a function table.
 */
#include "support/legacy_assembler.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace runtime_test {

LegacyAssembler &LegacyAssembler::U8(std::uint8_t v) {
  code_.push_back(v);
  return *this;
}

LegacyAssembler &LegacyAssembler::U16(std::uint16_t v) {
  return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8));
}

LegacyAssembler &LegacyAssembler::U32(std::uint32_t v) {
  return U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16));
}

LegacyAssembler &LegacyAssembler::U64(std::uint64_t v) {
  return U32(static_cast<std::uint32_t>(v)).U32(static_cast<std::uint32_t>(v >> 32));
}

LegacyAssembler &LegacyAssembler::F64(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return U64(bits);
}

LegacyAssembler &LegacyAssembler::Raw(const Bytes &bytes) {
  code_.insert(code_.end(), bytes.begin(), bytes.end());
  return *this;
}

LegacyAssembler &LegacyAssembler::Name(const std::u16string &text) {
  U32(static_cast<std::uint32_t>(text.size()));
  for (char16_t unit : text) U16(unit);
  return *this;
}

LegacyAssembler &LegacyAssembler::ConstantName(std::uint32_t index) {
  // The first word stands where Name puts its unit count; its high bit marks the index form.
  return U32(0x80000000u).U32(index);
}

LegacyAssembler &LegacyAssembler::Here(const std::string &label) {
  if (!labels_.emplace(label, Position()).second) {
    throw std::logic_error("label defined twice: " + label);
  }
  return *this;
}

LegacyAssembler &LegacyAssembler::Offset(const std::string &label) {
  // The position is taken before the placeholder is written, so it names the field's first byte.
  fixups_.push_back({Position(), label, true});
  return U32(0);
}

LegacyAssembler &LegacyAssembler::Address(const std::string &label) {
  fixups_.push_back({Position(), label, false});
  return U32(0);
}

std::uint32_t LegacyAssembler::LabelPosition(const std::string &label) const {
  auto found = labels_.find(label);
  if (found == labels_.end()) throw std::logic_error("undefined label: " + label);
  return found->second;
}

Bytes LegacyAssembler::Code() const {
  // Patching a copy keeps the zeros in code_, so more code can be added and Code called again.
  Bytes code = code_;
  for (const Fixup &fixup : fixups_) {
    const std::uint32_t target = LabelPosition(fixup.label);
    // A jump at 0 has its field at 1, ending at 5: a label at 12 gives 7, and a label at 0 wraps
    // to 0xFFFFFFFB, which is -5 as an int32.
    const std::uint32_t value = fixup.relative ? target - (fixup.at + 4) : target;
    for (int i = 0; i < 4; ++i) code[fixup.at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return code;
}

Bytes LegacyAssembler::Image(std::vector<Function> functions) const {
  std::sort(functions.begin(), functions.end(),
            [](const Function &a, const Function &b) { return a.name < b.name; });
  const Bytes code = Code();
  ImageWriter writer;
  writer.Begin("funcinfo").U32(static_cast<std::uint32_t>(functions.size()));
  for (const Function &function : functions) {
    const std::uint32_t address = function.label.empty() ? 0 : LabelPosition(function.label);
    // Each size runs to the end of the whole code, not to the next function: with 20 bytes of
    // code, a label at 12 gives 8 and address 0 gives 20.
    writer.FunctionEntry(function.flags, address, static_cast<std::uint32_t>(code.size()) - address,
                         function.name);
  }
  writer.End();
  writer.Begin("image").Raw(code).End();
  return writer.Finish();
}

}  // namespace runtime_test
