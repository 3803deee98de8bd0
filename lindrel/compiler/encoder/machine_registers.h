// The registers with a fixed role in compiled naked code, by the machine's own numbers: the
// stack pointer, the frame base of a naked function and `this` of a member function.
#pragma once

#include <cstdint>

#include "vm/core/processor_context.h"

namespace machine_registers {

inline constexpr std::uint32_t kStackPointer = BVSMovena2Processor::Register::kSp;
inline constexpr std::uint32_t kFrameBase = BVSMovena2Processor::Register::kBp;
inline constexpr std::uint32_t kThisRegister = BVSMovena2Processor::Register::kTp;

}  // namespace machine_registers
