// A shader built on a render device: the named-uniform interface that render buffers and
// scene shaders use, whatever the device implements it with.
#pragma once

#include <cstdint>

#include "system/object/s_object.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DCustomShader : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DCustomShader)

 public:
  ~S3DCustomShader() override = default;

  virtual const SSystem::SString &GetInfoLog() const = 0;
  virtual const SSystem::SString &GetFailedSource() const = 0;
  // Registers a uniform of the kind (S3DShaderValueKind) with count elements.
  virtual void DeclareUniform(const wchar_t *name, uint32_t kind, uint64_t count) = 0;
  // The uniform's index, or -1.
  virtual int64_t FindUniform(const wchar_t *name) const = 0;
  // 0 when stored, 1 for a bad index or kind.
  virtual int32_t SetUniform(int64_t index, uint32_t kind, const void *data, uint64_t count) = 0;
};

}  // namespace MovenaGL
