// The descriptors an object owns (controllers): fixed ones appended by the constructor, run-time
// ones appended after cutting back to the fixed part.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"

namespace MovenaGL {

class S3DSceneComposer::ParameterDescriptorArray {
 public:
  void Append(const ParameterDescriptor &descriptor) { descriptors_.push_back(descriptor); }
  uint64_t GetCount() const { return descriptors_.size(); }
  // Null out of range.
  const ParameterDescriptor *At(int64_t index) const;
  // The lowest index whose key equals, or -1.
  int64_t Find(const wchar_t *key) const;
  // Keeps the first `count` descriptors; a shorter array is left alone.
  void KeepFirst(uint64_t count);

 private:
  std::vector<ParameterDescriptor> descriptors_;
};

}  // namespace MovenaGL
