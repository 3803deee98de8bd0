// The point the scene renders its cube environment map from: the item owns the cube and its
// depth buffer and renews the scene's request every frame, visible or not.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class S3DCubeEnvironmentMapSerializer : public S3DSceneComposer::ItemBasicSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DCubeEnvironmentMapSerializer)

 public:
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;

  enum Index : int64_t {
    indexCubemapWidth = 19,
    indexUpdateEnvmap = 20,
    indexFirstClass = 21,  // "envmap_field" .. "envmap_layered_item"
    indexLastClass = 28,
  };
  // A scene file cannot ask for a larger face.
  static constexpr int32_t kMaxSide = 8192;
  static constexpr uint32_t kDefaultClassMask = 0x3FC0;
  // "backscape" and "scape" are always drawn into the map.
  static constexpr uint32_t kFixedClasses = 0xC0;
  static constexpr int64_t kReflectionFlags = 0x4000000;

  static const ParameterDescriptorTable kEnvironmentMapTable;

  S3DCubeEnvironmentMapSerializer();
  ~S3DCubeEnvironmentMapSerializer() override;

  bool IsParameterActive(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  // Renews the scene's request: images of the asked size, this item's position.
  void PrepareInScene(S3DScene *scene) override;
  // Withdraws the request from the scene.
  void DetachFromScene(S3DScene *scene);

  uint32_t GetClassMask() const { return classMask_; }
  MGLImage &GetCubeImage() { return cube_; }
  MGLImage &GetDepthImage() { return depth_; }

 private:
  // Makes the image width x height when it is not; a side of 0 leaves it without a buffer.
  // True when the image changed.
  static bool FitImage(MGLImage &image, uint32_t format, int32_t width, int32_t height, uint64_t flags);

  uint32_t classMask_ = kDefaultClassMask;
  int32_t width_ = 256;
  int32_t height_ = 256;
  bool update_ = true;
  MGLImage cube_;
  MGLImage depth_;
  SSystem::SSyncReference requestScene_;
};

}  // namespace MovenaGL
