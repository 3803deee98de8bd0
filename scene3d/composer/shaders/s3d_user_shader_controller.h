// Draws the items of one render class with a custom shader from the composer's resources; the
// shader's uniforms become this controller's parameters from index 2 on.
#pragma once

#include <cstdint>
#include <string>

#include "scene3d/composer/shaders/s3d_common_shader_controller.h"
#include "scene3d/composer/shaders/s3d_user_shader_serializer.h"

namespace MovenaGL {

// Combines two bases: S3DCommonShaderController, whose virtual accessors and drawing hooks are
// overridden here, and S3DUserShaderSerializer, which holds one value record for each generated
// parameter. The serializer deletes its copy operations, so this class cannot be copied either.
class S3DUserShaderController : public S3DCommonShaderController, public S3DUserShaderSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DUserShaderController)

 public:
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;
  // The values count up from 0, so kFirstGenerated is 2. A new fixed parameter has to go before
  // it, which moves the index of every generated parameter up by one.
  enum Index : int64_t { indexShaderId, indexTargetClass, kFirstGenerated };

  S3DUserShaderController();
  ~S3DUserShaderController() override;

  Matrix3 GetMatrixValue(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;
  void PrepareFrame(S3DScene *scene, ItemSerializer *item, double elapsedMs) override;
  void ApplyShading(S3DScene *scene, int32_t renderClass, S3DRenderContextInterface *context) override;

  uint32_t GetBuildCount() const { return builds_; }

 private:
  S3DSceneComposer *OwnerComposer() const;
  S3DSceneComposer::UserShader *FindShader(S3DSceneComposer *composer) const;

  std::wstring shaderId_;
  // A std::wstring has no null state, so only a separate flag can tell an id that is not set from
  // an empty one.
  bool hasShaderId_ = false;
  uint32_t builds_ = 0;
};

}  // namespace MovenaGL
