// The built-in native tables and their look-ups.
#pragma once

#include <cstdint>

#include "vm/machine/standard_vm.h"

namespace BVSMovena2 {

struct ClassNativeRow {
  const wchar_t *name;
  ClassNativeFunction function;
};
struct SystemCallRow {
  const wchar_t *name;
  SystemCallNative function;
};

constexpr uint32_t kClassNativeCount = 32;
constexpr uint32_t kSystemCallCount = 433;
extern const ClassNativeRow kClassNativeTable[kClassNativeCount];
extern const SystemCallRow kSystemCallTable[kSystemCallCount];

// Rows whose bodies live in libraries above this one (graphics, windows, input devices) are
// installed by name when those libraries start; a row built in here keeps its own function.
// False when the table has no row of that name.
bool InstallClassNativeRow(const wchar_t *name, ClassNativeFunction function);
bool InstallSystemCallRow(const wchar_t *name, SystemCallNative function);

// Binary searches by exact name; null when absent (or the row has no function yet).
ClassNativeFunction FindClassNativeRow(const wchar_t *name);
SystemCallNative FindSystemCallRow(const wchar_t *name);

}  // namespace BVSMovena2
