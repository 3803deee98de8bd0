// What a test's plug-in function reads of its arguments: an object of a class, through the
// references a program passes, and an Integer.
#pragma once

#include <cstdint>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/bvs_object.h"

namespace lindreltest {

// The argument as a T, or null when it is none.
template <typename T>
T *ObjectArgument(BVSArray *arguments, uint32_t index) {
  BVSObject *object = FollowReferences(arguments->Elements().GetAt(index));
  return object != nullptr ? static_cast<T *>(object->DynamicCast(BSL_RUNTIME_CLASS(T))) : nullptr;
}

// The argument's value, or -1 when it is no Integer.
inline int64_t IntegerArgument(BVSArray *arguments, uint32_t index) {
  BVSObject *object = FollowReferences(arguments->Elements().GetAt(index));
  return object != nullptr && object->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger *>(object)->GetValue()
                                                                     : -1;
}

}  // namespace lindreltest
