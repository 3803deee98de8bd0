// The sub-opcode tables of the extension opcodes 0xE1-0xE5. Each entry is the operation and
// which of its operands are register pairs (n and n + 1), so the dispatcher can refuse a
// pair at r255 before the operation runs.
#pragma once

#include <array>
#include <cstdint>

#include "vm/core/processor_context.h"

namespace BVSMovena2 {

// Registers a and b, and imm8 for the families that carry one. Reads both operands before
// writing; advancing ip is the dispatcher's.
using ExtensionHandler = void (*)(BVSMovena2Processor::Context &context, uint8_t a, uint8_t b, uint8_t imm);

struct ExtensionEntry {
  ExtensionHandler handler;  // null: invalid sub-opcode
  uint8_t pairs;             // 1: a is a pair, 2: b is a pair, 3: both
};

using ExtensionFamily = std::array<ExtensionEntry, 256>;

// A family's table with the entries `fill` assigns (from the family's instruction list).
template <class Fill>
constexpr ExtensionFamily BuildFamily(Fill fill) {
  ExtensionFamily family{};
  fill(family);
  return family;
}

extern const ExtensionFamily kDoubleFamily;      // 0xE1
extern const ExtensionFamily kPackedFamily;      // 0xE2
extern const ExtensionFamily kPackedImmFamily;   // 0xE3
extern const ExtensionFamily kFloatFamily;       // 0xE4
extern const ExtensionFamily kFloatImmFamily;    // 0xE5

}  // namespace BVSMovena2
