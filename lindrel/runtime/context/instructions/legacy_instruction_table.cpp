/*
 * Expands the shared opcode list into an array of handler addresses.
 */
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/instructions/legacy_handlers.h"
#include "lindrel/runtime/context/instructions/legacy_instructions.h"

static_assert(BVSLegacy::kOpcodeCount == BVSContext::kLegacyOpcodeCount);

const LegacyHandler *LegacyInstructionTable() {
  // Entries land by list position and the number is dropped, so the list must stay in opcode
  // order.
  static const LegacyHandler table[BVSLegacy::kOpcodeCount] = {
#define BVS_LEGACY_TABLE_ENTRY(number, name) &BVSLegacy::name,
      BVS_LEGACY_OPCODES(BVS_LEGACY_TABLE_ENTRY)
#undef BVS_LEGACY_TABLE_ENTRY
  };
  return table;
}
