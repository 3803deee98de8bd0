// The "lod_user_shader" controller: a level-of-detail instance renderer that draws its far
// instances with a user shader of the composition, whose uniforms are its further parameters.
#pragma once

#include <cstdint>
#include <string>

#include "scene3d/composer/shaders/s3d_user_shader_serializer.h"
#include "scene3d/items/models/s3d_lod_model_instance_controller.h"

namespace MovenaGL {

// Joins two parameter owners in one index space: the level-of-detail base holds the low indices
// and the uniform serializer the ones from kFirstUniform up, with the shader id between them. The
// overrides below pass each index to its owner.
class S3DLODModelShaderController : public S3DLODModelInstanceController, public S3DUserShaderSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DLODModelShaderController)

 public:
  // One past indexBillboardDip, the last base index, which is 8. A parameter added to the base
  // class must move this and kFirstUniform up, or two parameters share an index.
  static constexpr int64_t indexShaderId = 9;
  // Given to the uniform serializer at construction as the start of its range, directly after the
  // shader id.
  static constexpr uint64_t kFirstUniform = 10;

  S3DLODModelShaderController();
  ~S3DLODModelShaderController() override;

  S3DSceneComposer::Matrix3 GetMatrixValue(int64_t index) override;
  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetMatrixValue(int64_t index, const S3DSceneComposer::Matrix3 &value) override;
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;
  void PrepareFrame(S3DScene *scene, S3DSceneComposer::ItemSerializer *item, double elapsedMs) override;
  void DrawLODInstances(void *argument, S3DRenderContextInterface *context, S3DVertexBufferInterface *buffer,
                        uint64_t flags, int64_t first, int64_t end, uint64_t count, const S3DInstanceMatrix *matrices,
                        const Color3D *colours) override;

  // How many times the uniform parameters were rebuilt for a new id.
  uint64_t GetBuildCount() const { return builds_; }

 private:
  S3DSceneComposer *OwnerComposer() const;
  S3DSceneComposer::UserShader *FindShader(S3DSceneComposer *composer) const;

  // False exactly when shaderId_ is empty; SetStringValue changes the two together.
  bool hasShaderId_ = false;
  std::wstring shaderId_;
  // Raised in SetStringValue on a real change of id, including a change to none. The rebuild after
  // a resource reload is not counted.
  uint64_t builds_ = 0;
};

}  // namespace MovenaGL
