// How deeply nested machines may nest: a machine opened by a program that itself runs in a
// nested machine is one level deeper, and so is one read back from a nested machine's saved
// heap. Process-wide; the script limits set it with the others.
#pragma once

#include <cstdint>

namespace BVSMovena2 {

constexpr uint32_t kDefaultNestedMachineLimit = 16;

uint32_t NestedMachineLimit();
void SetNestedMachineLimit(uint32_t limit);

}  // namespace BVSMovena2
