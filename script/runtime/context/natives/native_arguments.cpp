/*
 * Resolves one native argument to 32 bits: a missing value takes the default, an integer is read
 * directly, and other kinds go through ToInteger.
 */
#include "script/runtime/context/natives/native_arguments.h"

#include "script/runtime/context/bvs_context.h"
#include "script/runtime/numbers/bvs_integer.h"

namespace BVSNatives {

const char *ReadInteger(const ObjectList &arguments, uint32_t index, int32_t defaultValue,
                        int32_t &out) {
  BVSObject *value = FollowReferences(arguments.GetAt(index));
  if (value == nullptr) {
    out = defaultValue;
    return nullptr;
  }
  if (value->GetKind() == BVSKind::kInteger) {
    // High bits are dropped, not saturated: 4294967297 reads as 1.
    out = static_cast<int32_t>(static_cast<BVSInteger *>(value)->GetValue());
    return nullptr;
  }
  int64_t converted = 0;
  // The conversion's own failure text is replaced by the common message, and out keeps its old
  // value.
  if (value->ToInteger(&converted) != nullptr) return BVSContext::kIntegerArgument;
  out = static_cast<int32_t>(converted);
  return nullptr;
}

}  // namespace BVSNatives
