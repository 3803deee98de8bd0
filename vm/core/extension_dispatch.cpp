#include "vm/core/base_handlers.h"
#include "vm/core/extension_table.h"
#include "vm/core/instruction_set.h"

namespace BVSMovena2 {

// p is at the opcode (0xE1-0xE5); the fetch loop has tested the family's whole length.
uint32_t ExecuteExtension(Context &c, const uint8_t *p) {
  const ExtensionFamily *family;
  switch (p[0]) {
    case 0xE1: family = &kDoubleFamily; break;
    case 0xE2: family = &kPackedFamily; break;
    case 0xE3: family = &kPackedImmFamily; break;
    case 0xE4: family = &kFloatFamily; break;
    case 0xE5: family = &kFloatImmFamily; break;
    default: return 3;  // 0xE0: every hint is a no-op
  }
  const ExtensionEntry &entry = (*family)[p[1]];
  const uint8_t a = p[2], b = p[3];
  const uint8_t length = ExtensionLength(p[0]);
  // A pair at r255 would reach past the register file.
  if (entry.handler == nullptr || ((entry.pairs & 1) && a == 255) || ((entry.pairs & 2) && b == 255)) {
    c.RaiseStatus(Status::kInvalidInstruction);
    return 0;
  }
  entry.handler(c, a, b, length == 5 ? p[4] : 0);
  return length;
}

}  // namespace BVSMovena2
