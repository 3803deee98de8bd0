// First cut of the table: a return ends the run with no result; every other opcode fails as
// unsupported until its handler lands.
#include "script/runtime/context/bvs_context.h"
#include "script/runtime/context/instructions/legacy_instructions.h"

namespace {

const char *Unsupported(BVSContext &) { return BVSContext::ResultCode(-1); }

const char *Return(BVSContext &context) {
  uint8_t form = 0;
  if (!context.ReadCode(form)) return BVSContext::kCodeOutOfRange;
  context.SetExecutionState(BVSContext::kHalt);
  return nullptr;
}

}  // namespace

const LegacyHandler *LegacyInstructionTable() {
  static const LegacyHandler table[BVSContext::kLegacyOpcodeCount] = {
      Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported,
      Unsupported, Unsupported, Unsupported, Return,      Unsupported, Unsupported,
      Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported,
      Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported,
      Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported};
  return table;
}
