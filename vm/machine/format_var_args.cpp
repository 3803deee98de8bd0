/*
 * Feeds the string parser from an array of 8-byte slots. Each value the parser asks for takes the
 * next slot, whatever its type, so the format alone decides how a slot is read.
 */
#include "vm/machine/format_var_args.h"

#include <cstring>
#include <string>

#include "system/string/s_string_format_supplier.h"
#include "system/string/s_string_parser.h"

namespace BVSMovena2 {
namespace {

class SlotSupplier : public SSystem::SStringFormatSupplier {
 public:
  SlotSupplier(StandardVM *machine, const uint64_t *slots, uint64_t count)
      : machine_(machine), slots_(slots), count_(count) {}

  int64_t NextInteger() override { return static_cast<int64_t>(Next()); }
  double NextReal() override {
    const uint64_t bits = Next();
    double value;
    // Takes over the bit pattern without converting the number: 0x3FF0000000000000 becomes 1.0.
    std::memcpy(&value, &bits, 8);
    return value;
  }
  uint32_t NextCharacter() override { return static_cast<uint32_t>(Next()); }
  const wchar_t *NextString(SSystem::SString &string) override {
    const uint64_t address = Next();
    std::u16string text;
    if (machine_ != nullptr && machine_->ReadText(address, text) == StandardVM::TextRead::kTerminated) {
      string.AssignUTF16(text.data(), static_cast<int64_t>(text.size()));
    } else {
      string.AssignWide(L"(null)");
    }
    // The pointer belongs to string, so it lasts only while the caller keeps that object
    // unchanged.
    return string.GetWideCharArray();
  }

 private:
  uint64_t Next() {
    // A null array reads as 0 as well, whatever the count says, so a format with too many
    // conversions never reads past the block.
    const uint64_t value = index_ < count_ && slots_ != nullptr ? slots_[index_] : 0;
    ++index_;
    return value;
  }

  StandardVM *machine_;
  const uint64_t *slots_;
  uint64_t count_;
  uint64_t index_ = 0;
};

}  // namespace

void FormatVarArgs(StandardVM *machine, SSystem::SString &output, const wchar_t *format,
                   const uint64_t *slots, uint64_t slotCount) {
  SSystem::SStringParser parser(format);
  SlotSupplier supplier(machine, slots, slotCount);
  parser.FormatString(output, supplier);
}

}  // namespace BVSMovena2
