// A test-side assembler of legacy code: opcodes by name, operands in their little-endian
// forms, string operands, and labels that jumps (relative offsets counted from the end of
// the offset field), try blocks and direct calls (absolute addresses) refer to, forward or
// backward. Image() wraps the code in an image file with a function table, so a test can load
// and run it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "support/image_writer.h"

namespace runtime_test {

class LegacyAssembler {
 public:
  // Raw pieces.
  LegacyAssembler &Op(std::uint8_t opcode) { return U8(opcode); }
  LegacyAssembler &U8(std::uint8_t v);
  LegacyAssembler &U16(std::uint16_t v);
  LegacyAssembler &U32(std::uint32_t v);
  LegacyAssembler &I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
  LegacyAssembler &U64(std::uint64_t v);
  LegacyAssembler &F64(double v);
  LegacyAssembler &Raw(const Bytes &bytes);
  // String operands: n UTF-16 units after their count, or a constant-string index.
  LegacyAssembler &Name(const std::u16string &text);
  LegacyAssembler &ConstantName(std::uint32_t index);

  // Labels: Here defines one at the current position; Offset writes the int32 distance from
  // the end of the field to the label, Address the label's u32 position.
  LegacyAssembler &Here(const std::string &label);
  LegacyAssembler &Offset(const std::string &label);
  LegacyAssembler &Address(const std::string &label);

  // Common instructions.
  LegacyAssembler &EnterNamespace(const std::u16string &name) {
    return Op(BVSLegacy::kOpEnterNamespace).Name(name).I32(0);
  }
  // A try block whose handler is at the label.
  LegacyAssembler &EnterTry(const std::string &handler) {
    return Op(BVSLegacy::kOpEnterNamespace).Name(u"@TRY").I32(-1).U8(0).Offset(handler);
  }
  LegacyAssembler &LeaveNamespace() { return Op(BVSLegacy::kOpLeaveNamespace); }
  LegacyAssembler &LoadInt(std::int32_t value) {
    return Op(BVSLegacy::kOpLoad).U8(0).U8(4).I32(value);
  }
  LegacyAssembler &LoadString(const std::u16string &text) {
    return Op(BVSLegacy::kOpLoad).U8(0).U8(6).Name(text);
  }
  LegacyAssembler &Jump(const std::string &label) { return Op(BVSLegacy::kOpJump).Offset(label); }
  LegacyAssembler &Return(std::uint8_t form) { return Op(BVSLegacy::kOpReturn).U8(form); }
  LegacyAssembler &CallByName(std::uint8_t kind, std::uint32_t count, const std::u16string &name) {
    return Op(BVSLegacy::kOpCall).U8(kind).U32(count).Name(name);
  }

  std::uint32_t Position() const { return static_cast<std::uint32_t>(code_.size()); }
  // The code with every label reference filled in; throws std::logic_error for a label that
  // was never defined.
  Bytes Code() const;

  struct Function {
    std::u16string name;
    std::string label;  // empty: address 0
    std::uint32_t flags = 0x10;
  };
  // An image file: "funcinfo" with the functions (sorted by name, as the image keeps them),
  // then "image   " with the code.
  Bytes Image(std::vector<Function> functions = {{u"main", "", 0x10}}) const;

 private:
  struct Fixup {
    std::uint32_t at;
    std::string label;
    bool relative;
  };
  std::uint32_t LabelPosition(const std::string &label) const;

  Bytes code_;
  std::map<std::string, std::uint32_t> labels_;
  std::vector<Fixup> fixups_;
};

}  // namespace runtime_test
