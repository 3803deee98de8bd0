// How a render record names its material: through a reference its buffer keeps for the
// material, which empties when the material ends (a library removing it, its owner deleting
// it). The record then reads as naming no material and draws with the target's default, as a
// record made without one, instead of naming freed memory. Plain data, as the records are:
// the buffer owns the reference and frees it with its records.
#pragma once

#include "system/object/s_reference.h"

namespace MovenaGL {

class S3DMaterial;

struct S3DMaterialHold {
  SSystem::SSyncReference *watch;  // null: no material

  // The reference is attached to materials only, so its target is one.
  S3DMaterial *Get() const {
    return watch != nullptr ? MaterialOf(watch->GetTarget()) : nullptr;
  }
  operator S3DMaterial *() const { return Get(); }
  S3DMaterial *operator->() const { return Get(); }

 private:
  // Out of line so that this header need not know the material class.
  static S3DMaterial *MaterialOf(SSystem::SObject *target);
};

}  // namespace MovenaGL
