// Host routines that opcode 0xFF may call. The code segment's native-pointer image holds an
// 8-byte entry at the offset of the 0xFF byte; the routine runs only when that entry is one
// the engine registered here, so values read from game or saved data are never called.
#pragma once

#include <cstdint>

#include "vm/core/processor_context.h"

namespace BVSMovena2 {

// What the routine does to registers, instruction pointer and status is the instruction's
// whole effect.
using NativeEscapeRoutine = void (*)(BVSMovena2Processor::Context &context);

// Registers a routine; false when the table is full.
bool RegisterNativeEscape(NativeEscapeRoutine routine);
void UnregisterNativeEscape(NativeEscapeRoutine routine);
// The registered routine whose entry value this is, or null.
NativeEscapeRoutine FindNativeEscape(uint64_t entry);
// The entry value that the native-pointer image holds for a routine.
uint64_t NativeEscapeEntry(NativeEscapeRoutine routine);

}  // namespace BVSMovena2
