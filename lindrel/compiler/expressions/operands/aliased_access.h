// Naked accesses through a computed address: a pointer, a member through `this` or a pointer,
// an element at a variable index. Such an address may lie in a frame slot that the encoder's
// register cache holds in a register, so a read through it first writes the cached values
// back, and a write through it makes the cache let go of its copies.
#pragma once

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/encoder/operand_location.h"

namespace AliasedAccess {

// Whether the operand's storage is reached through a computed address rather than as a plain
// frame slot.
inline bool IsComputedAddress(const BVSTypeInfo& operand) {
  if (OperandLocation::IsMemory(operand)) {
    return OperandLocation::BaseRegister(operand) != static_cast<std::int32_t>(BVSExecutionImageCompiler::kFrameBase) ||
           OperandLocation::IndexRegister(operand) >= 0;
  }
  return OperandLocation::InRegister(operand);
}

// An element of an array or structure local at a variable index: in bounds it lies inside
// the aggregate's frame bytes [low, high), so only the cached slots there may be stale. False
// for every other computed address (a pointer may reach any slot whose address was taken).
inline bool IndexedFrameRange(const BVSExecutionImageCompiler& out, const BVSTypeInfo& operand, std::int32_t& low,
                              std::int32_t& high) {
  return OperandLocation::IsMemory(operand) &&
         OperandLocation::BaseRegister(operand) == static_cast<std::int32_t>(BVSExecutionImageCompiler::kFrameBase) &&
         OperandLocation::IndexRegister(operand) >= 0 &&
         out.FindIndexedAccessRange(OperandLocation::Displacement(operand), low, high);
}

// Before a read or write through a computed address: memory holds what the cache changed.
inline const char* BeforeAccess(BVSExecutionImageCompiler& out, const BVSTypeInfo& operand) {
  if (!IsComputedAddress(operand)) return nullptr;
  std::int32_t low = 0, high = 0;
  if (IndexedFrameRange(out, operand, low, high)) return out.WriteBackRegisterRange(low, high);
  // No address of a slot is ever taken in the function: no pointer reaches a cached one.
  if (!out.FrameMayBeReached()) return nullptr;
  return out.WriteBackRegisters();
}

// After a write through a computed address: a cached copy may be stale, so the cache lets go
// of its slots as it does at a call (the values were written back before the write; a
// register an operand still holds is reloaded before its next use). Branch joins then see a
// cache that differs from the one at the test and write back on both paths. An element at a
// variable index lets go of its aggregate's slots alone.
inline void AfterStore(BVSExecutionImageCompiler& out, const BVSTypeInfo& operand) {
  if (!IsComputedAddress(operand)) return;
  std::int32_t low = 0, high = 0;
  if (IndexedFrameRange(out, operand, low, high)) {
    out.SettleRegisterOverlap(low, high);
  } else if (out.FrameMayBeReached()) {
    out.SettleRegisterCache();
  }
}

}  // namespace AliasedAccess
