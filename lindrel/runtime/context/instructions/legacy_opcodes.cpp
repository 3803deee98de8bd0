/*
 * Gives opcodes their names by position in the shared list.
 */
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"

namespace BVSLegacy {

const char *OpcodeName(uint32_t opcode) {
  static constexpr const char *kNames[kOpcodeCount] = {
#define BVS_LEGACY_OPCODE_NAME(number, name) #name,
      BVS_LEGACY_OPCODES(BVS_LEGACY_OPCODE_NAME)
#undef BVS_LEGACY_OPCODE_NAME
  };
  // The bound keeps the index inside the array: 29 gives "OpCallNative", 30 gives null.
  return opcode < kOpcodeCount ? kNames[opcode] : nullptr;
}

}  // namespace BVSLegacy
