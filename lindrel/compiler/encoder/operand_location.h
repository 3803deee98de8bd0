// Where a compiler operand's value lies, kept in the location fields of its type record:
// byte 1 marks a value (or address) in `valueRegister`, byte 2 a memory operand at
// base + (index << shift) + displacement. The 64-bit location word holds the base register
// in its low half and the index register in its high half (-1 each when unset).
#pragma once

#include <cstdint>

#include "lindrel/runtime/types/bvs_type_info.h"

namespace OperandLocation {

inline bool HoldsExtraRegister(const BVSTypeInfo& o) { return o.LocationBytes[0] != 0; }
inline bool InRegister(const BVSTypeInfo& o) { return o.LocationBytes[1] != 0; }
inline bool IsMemory(const BVSTypeInfo& o) { return o.LocationBytes[2] != 0; }
inline std::int32_t ExtraRegister(const BVSTypeInfo& o) { return o.LocationRegisters[0]; }
inline std::int32_t ValueRegister(const BVSTypeInfo& o) { return o.LocationRegisters[1]; }
inline std::int32_t BaseRegister(const BVSTypeInfo& o) {
  return static_cast<std::int32_t>(static_cast<std::uint64_t>(o.LocationWord));
}
inline std::int32_t IndexRegister(const BVSTypeInfo& o) {
  return static_cast<std::int32_t>(static_cast<std::uint64_t>(o.LocationWord) >> 32);
}
inline std::int32_t IndexShift(const BVSTypeInfo& o) { return o.Displacement[0]; }
inline std::int32_t Displacement(const BVSTypeInfo& o) { return o.Displacement[1]; }

// Makes the operand the memory location base + (index << shift) + displacement.
inline void SetMemory(BVSTypeInfo& o, std::int32_t base, std::int32_t index, std::int32_t shift,
                      std::int32_t displacement) {
  o.LocationBytes[1] = 0;
  o.LocationBytes[2] = 1;
  o.LocationWord = static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(index)) << 32 |
                                             static_cast<std::uint32_t>(base));
  o.Displacement[0] = shift;
  o.Displacement[1] = displacement;
}

// Makes the operand a value, or the address of its storage, held in a register.
inline void SetInRegister(BVSTypeInfo& o, std::int32_t reg) {
  o.LocationBytes[1] = 1;
  o.LocationBytes[2] = 0;
  o.LocationRegisters[1] = reg;
}

}  // namespace OperandLocation
