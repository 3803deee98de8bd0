// First cut of the table: every opcode fails as unsupported until its handler lands.
#include "script/runtime/context/bvs_context.h"
#include "script/runtime/context/instructions/legacy_instructions.h"

namespace {

// Shared placeholder handler: it leaves the context untouched and answers with the text of result
// code -1.
const char *Unsupported(BVSContext &) { return BVSContext::ResultCode(-1); }

}  // namespace

// The table is static, so the returned pointer stays valid for the whole run. Slots follow opcode
// order, and a slot left out of the initializer would be null rather than Unsupported.
const LegacyHandler *LegacyInstructionTable() {
  static const LegacyHandler table[BVSContext::kLegacyOpcodeCount] = {
      Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported,
      Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported,
      Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported,
      Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported,
      Unsupported, Unsupported, Unsupported, Unsupported, Unsupported, Unsupported};
  return table;
}
