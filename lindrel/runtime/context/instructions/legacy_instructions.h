// The handler table of the legacy instruction set: one handler per opcode 0-29. The run loop
// advances the instruction pointer past the opcode byte and calls the handler, which reads its
// operands through the context and returns null, a small code or a message.
#pragma once

class BVSContext;

using LegacyHandler = const char *(*)(BVSContext &context);

// Thirty entries, indexed by opcode; never null.
const LegacyHandler *LegacyInstructionTable();
