// The program's dispatch table: the handler of every opcode, with the test that the whole
// instruction lies in the code segment. Every context copies it when initialised.
#pragma once

#include <array>

#include "vm/core/processor_context.h"

namespace BVSMovena2 {

using DispatchTable = std::array<BVSMovena2Processor::InstructionHandler, 256>;
extern const DispatchTable kDispatchTable;

}  // namespace BVSMovena2
