// Naked accesses through a computed address: a pointer, a member through `this` or a pointer,
// an element at a variable index. Such an address may lie in a frame slot that the encoder's
// register cache holds in a register, so a read through it first writes the cached values
// back, and a write through it leaves every cached copy to be reloaded before its next use.
#pragma once

#include "script/compiler/encoder/bvs_execution_image_compiler.h"
#include "script/compiler/encoder/operand_location.h"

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

// Before a read or write through a computed address: memory holds what the cache changed.
inline const char* BeforeAccess(BVSExecutionImageCompiler& out, const BVSTypeInfo& operand) {
  return IsComputedAddress(operand) ? out.WriteBackRegisters() : nullptr;
}

// After a write through a computed address: a cached copy may be stale, so each one is read
// from its slot again before it is used (entries stay mapped; nothing is written now).
inline void AfterStore(BVSExecutionImageCompiler& out, const BVSTypeInfo& operand) {
  if (!IsComputedAddress(operand)) return;
  for (BVSExecutionImageCompiler::RegisterCacheEntry& entry : out.GetRegisterCache()) {
    if (entry.mapped != 0 && entry.dirty == 0) entry.reloadPending = 1;
  }
}

}  // namespace AliasedAccess
