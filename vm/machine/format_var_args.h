// printf-style formatting whose arguments are 8-byte slots of an argument block: integers,
// reals (the slot read as a double), characters (the low 32 bits) and texts (the slot is the
// machine address of a UTF-16 text; one that does not resolve formats as "(null)").
#pragma once

#include <cstdint>

#include "vm/machine/standard_vm.h"
#include "system/string/s_string.h"

namespace BVSMovena2 {

// Formats into `output`. Slots at or beyond `slotCount` read as 0.
void FormatVarArgs(StandardVM *machine, SSystem::SString &output, const wchar_t *format,
                   const uint64_t *slots, uint64_t slotCount);

}  // namespace BVSMovena2
