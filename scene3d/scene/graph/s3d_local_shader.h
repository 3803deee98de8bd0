// A custom shader and named uniform values that a space or model item applies to what is
// drawn inside it.
#pragma once

#include <cstdint>

#include "common/movenagl/render/s3d_shader_parameter_table.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

class S3DCustomShader;

class S3DScene::LocalShader : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(LocalShader)

 public:
  LocalShader() = default;
  LocalShader(const LocalShader &) = delete;
  LocalShader &operator=(const LocalShader &) = delete;
  ~LocalShader() override;

  virtual void SetCustomShader(S3DCustomShader *shader) { customShader_ = shader; }
  virtual S3DCustomShader *GetCustomShader() { return customShader_; }
  virtual S3DShaderParameterTable *GetParameterTable() { return &parameters_; }
  // The value stored under the zero-terminated name, or null.
  virtual S3DShaderValue *FindParameter(const wchar_t *name);
  virtual int32_t SetParameter(const wchar_t *name, uint32_t kind, const void *data, uint64_t count);

 protected:
  S3DCustomShader *customShader_ = nullptr;
  S3DShaderParameterTable parameters_;
};

}  // namespace MovenaGL
