// The walk of an item class's static table chain. The last table holds the lowest indices, the
// first (most derived) the highest.
#pragma once

#include <cstdint>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"

namespace MovenaGL {

class S3DSceneComposer::ParameterDescriptorChain {
 public:
  explicit ParameterDescriptorChain(const ParameterDescriptorTable *first) : first_(first) {}

  // The sum of every table's count.
  uint64_t GetCount() const;
  // Null out of range or for an empty chain.
  const ParameterDescriptor *At(int64_t index) const;
  // The first match from the most derived table down, so a repeated key finds the derived
  // (higher) index; -1 when none.
  int64_t Find(const wchar_t *key) const;

 private:
  const ParameterDescriptorTable *first_;
};

}  // namespace MovenaGL
