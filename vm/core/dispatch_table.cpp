#include "vm/core/dispatch_table.h"

#include "vm/core/base_handlers.h"
#include "vm/core/instruction_set.h"

namespace BVSMovena2 {

namespace {

// Runs the body when the instruction's `Length` bytes lie in the code segment; otherwise
// raises the invalid-instruction bit with ip unchanged.
template <void (*Body)(Context &, const uint8_t *&, CodeSpan), uint8_t Length>
void Checked(Context &c) {
  if (c.ip >= c.codeLength || c.codeLength - c.ip < Length) {
    c.RaiseStatus(Status::kInvalidInstruction);
    return;
  }
  const uint8_t *p = c.code + c.ip;
  Body(c, p, CodeSpan{c.code, c.codeLength});
  if (p != nullptr) c.ip = static_cast<uint32_t>(p - c.code);  // null: the body set c.ip
}

void ObjectMode(Context &c) { ExecuteObjectMode(c); }
void Invalid(Context &c) { ExecuteInvalid(c); }

constexpr DispatchTable Build() {
  DispatchTable table{};
  for (int op = 0; op < 256; ++op) table[op] = op < 0x80 ? ObjectMode : Invalid;
#define RUXAL_ENTRY(opcode, Name, mnemonic, form, encoder) \
  table[opcode] = Checked<Execute_##Name, FormLength(InstructionForm::form)>;
  RUXAL_BASE_INSTRUCTIONS(RUXAL_ENTRY)
#undef RUXAL_ENTRY
  return table;
}

}  // namespace

const DispatchTable kDispatchTable = Build();

}  // namespace BVSMovena2
