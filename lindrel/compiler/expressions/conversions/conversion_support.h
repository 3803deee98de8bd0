// Small helpers the conversion compilers share: the register machine's constant registers
// and the operand edits every conversion makes.
#pragma once

#include <cstdint>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace BVSConversions {

// Constant registers of the register machine.
inline constexpr std::uint32_t kZero = 240;
inline constexpr std::uint32_t kOne = 241;
inline constexpr std::uint32_t kAllOnes = 242;
inline constexpr std::uint32_t kDwordMask = 243;
inline constexpr std::uint32_t kWordMask = 244;
inline constexpr std::uint32_t kByteMask = 245;
inline constexpr std::uint32_t kRealOne = 249;
inline constexpr std::uint32_t kRealPi = 250;

inline bool IsKind(const BVSObject* type, std::int32_t kind) { return type != nullptr && type->GetKind() == kind; }

inline bool IsBooleanType(const BVSObject* type) {
  return IsKind(type, BVSKind::kInteger) && static_cast<const BVSInteger*>(type)->GetMask() == BVSInteger::kBoolean;
}

inline bool IsUntypedReference(const BVSObject* type) {
  return IsKind(type, BVSKind::kReference) && static_cast<const BVSReference*>(type)->GetTarget() == nullptr;
}

// Replaces the type object; flags and where the value lies stay.
inline void ReplaceTypeObject(BVSTypeInfo& operand, BVSObject* type) { operand.SetTypeObject(type); }

// The value lies in `reg`, nothing else held.
inline void SetRegisterForm(BVSTypeInfo& operand, std::int32_t reg) {
  operand.ResetLocation();
  OperandLocation::SetInRegister(operand, reg);
}

}  // namespace BVSConversions
