// The thirty handlers of the legacy instruction set, one per opcode, each taking the context
// whose instruction pointer stands at its first operand byte.
#pragma once

#include "lindrel/runtime/context/instructions/legacy_opcodes.h"

class BVSContext;

namespace BVSLegacy {

#define BVS_LEGACY_HANDLER_DECLARATION(number, name) const char *name(BVSContext &c);
BVS_LEGACY_OPCODES(BVS_LEGACY_HANDLER_DECLARATION)
#undef BVS_LEGACY_HANDLER_DECLARATION

}  // namespace BVSLegacy
