// The extension families' encoders, each given the sub-opcode that the mnemonic matched.
#pragma once

#include <cstdint>

#include "vm/core/instruction_encoder.h"

namespace BVSMovena2 {

#define RUXAL_FAMILY_ENCODER(Name)                                                                     \
  int32_t Name(EncodedInstruction &output, SSystem::SString &message, uint8_t sub,                    \
               const InstructionOperand *operands, int32_t count)
RUXAL_FAMILY_ENCODER(EncodeHint);             // 0xE0
RUXAL_FAMILY_ENCODER(EncodeDoubleFunction);   // 0xE1
RUXAL_FAMILY_ENCODER(EncodePacked);           // 0xE2
RUXAL_FAMILY_ENCODER(EncodePackedImmediate);  // 0xE3
RUXAL_FAMILY_ENCODER(EncodeFloat);            // 0xE4
RUXAL_FAMILY_ENCODER(EncodeFloatImmediate);   // 0xE5
#undef RUXAL_FAMILY_ENCODER

}  // namespace BVSMovena2
