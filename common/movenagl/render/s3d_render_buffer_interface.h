// What the device layer needs of a render buffer: named custom-shader uniforms recorded with
// its transformations. The render buffers themselves implement the rest of the interface.
#pragma once

#include <cstdint>

#include "system/object/s_object.h"

namespace MovenaGL {

class S3DRenderBufferInterface : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderBufferInterface)

 public:
  // Records count elements of the kind (S3DShaderValueKind) under the name; 0 when stored.
  virtual int32_t SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data,
                                         uint64_t count) = 0;
};

}  // namespace MovenaGL
