#include "lindrel/compiler/expressions/operands/plain_integer_types.h"

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/types/lasting_integers.h"

void BVSPlainIntegerTypes::CopyInto(BVSTypeInfo& result, const BVSTypeInfo& type) {
  BVSObject* object = type.TypeObject;
  // Only the Integer class itself: its duplicate is a new Integer of the same value and range,
  // which is what the lasting one is (and stays: a holder's change goes to a private duplicate).
  if (&result == &type || object == nullptr || object->GetRuntimeClass() != BSL_RUNTIME_CLASS(BVSInteger)) {
    result = type;
    return;
  }
  const auto* integer = static_cast<const BVSInteger*>(object);
  const BVSTypeInfo* lasting = BVSLastingIntegers::Find(integer->GetValue(), integer->GetMask());
  if (lasting == nullptr) {
    result = type;
    return;
  }
  result.ShareTypeObjectOf(*lasting);
  result.Flags = type.Flags;
  result.CopyLocationOf(type);
}
