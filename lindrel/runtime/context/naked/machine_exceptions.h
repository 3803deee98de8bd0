// Texts of the register machine's exception flags as a script context reports them.
#pragma once

#include <cstdint>

namespace BVSNaked {

// The text of the first exception named by the flags, or null: 0x4 silences every text; when
// no bit of 0x0FFFFFF0 is set, stack extension, far jump and system call are looked at in that
// order; otherwise memory read, memory write, stack overflow, illegal instruction, division by
// zero and the shell's own text (returned as `ownText`).
const wchar_t *MachineExceptionText(uint32_t flags, const wchar_t *ownText);

}  // namespace BVSNaked
