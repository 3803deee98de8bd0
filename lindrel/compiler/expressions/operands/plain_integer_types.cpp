#include "lindrel/compiler/expressions/operands/plain_integer_types.h"

#include "lindrel/runtime/numbers/bvs_integer.h"

void BVSPlainIntegerTypes::CopyInto(BVSTypeInfo& result, const BVSTypeInfo& type) {
  BVSObject* object = type.TypeObject;
  // Only the Integer class itself: its duplicate is a new Integer of the same value and range,
  // which is what a kept one is (and stays: a holder's change goes to a private duplicate).
  if (&result == &type || object == nullptr || object->GetRuntimeClass() != BSL_RUNTIME_CLASS(BVSInteger)) {
    result = type;
    return;
  }
  const auto* integer = static_cast<const BVSInteger*>(object);
  const std::int64_t value = integer->GetValue();
  const std::int64_t range = integer->GetMask();
  const BVSTypeInfo* kept = nullptr;
  if (last_ < kept_.size() && kept_[last_].value == value && kept_[last_].range == range) {
    kept = &kept_[last_].record;
  } else {
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i].value == value && kept_[i].range == range) {
        kept = &kept_[i].record;
        last_ = i;
        break;
      }
    }
  }
  if (kept == nullptr) {
    if (kept_.size() >= kKeptLimit) {
      result = type;
      return;
    }
    // Copied once: the copy holds the lasting object of the range where there is one, which
    // the shares below then pass on without a count.
    const BVSTypeInfo made(0, new BVSInteger(value, range));
    kept_.push_back(Kept{value, range, BVSTypeInfo(made)});
    last_ = kept_.size() - 1;
    kept = &kept_.back().record;
  }
  result.ShareTypeObjectOf(*kept);
  result.Flags = type.Flags;
  result.CopyLocationOf(type);
}
