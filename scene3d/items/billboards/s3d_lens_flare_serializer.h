// The lens flare item: flare images drawn in screen space on the line from the projected light
// (the item's position) through the screen centre, faded off screen and behind colliders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLImageObject;

class S3DLensFlareSerializer : public S3DSceneComposer::ItemBasicSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DLensFlareSerializer)

 public:
  using ParameterDescriptor = S3DSceneComposer::ParameterDescriptor;
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;

  enum Index : int64_t { indexFlareCount = 19, indexFadeRadius = 20, indexFlare0 = 21 };
  // Each flare is four parameters and an image held: a scene file cannot ask for more.
  static constexpr int32_t kMaxFlares = 64;

  struct Flare {
    MGLImageObject *image = nullptr;
    float position = 0;
    float zoom = 1;
    float offset[2] = {0, 0};
  };

  static const ParameterDescriptorTable kLensFlareTable;

  S3DLensFlareSerializer();
  ~S3DLensFlareSerializer() override;

  uint64_t GetParameterCount() const override;
  const ParameterDescriptor *GetParameterDescriptor(int64_t index) const override;
  int64_t FindParameter(const wchar_t *key) const override;

  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;

  void Render(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;

  // The fade in 256ths of transparency (above 255 nothing is drawn) of a light projected
  // `distance` from the screen centre, the centre lying `radius` from the screen origin, with
  // `hidden` of the ring samples hidden.
  static int32_t FadeOf(double distance, double radius, double hidden);

  uint64_t GetFlareCount() const { return flares_.size(); }
  const Flare &GetFlare(uint64_t index) const { return flares_[index]; }

 private:
  // The flare and its field (0 image, 1 position, 2 zoom, 3 offset) of an index, or null.
  Flare *FlareOf(int64_t index, int32_t &field);
  void SetFlareCount(int32_t count);
  void ResolveImages(bool all);
  // Hidden share of the ring samples around the light; -1 when the centre is hidden with no
  // fade radius.
  double Occlusion(S3DScene *scene, const double light[3], const double eye[3], float tolerance);

  std::vector<Flare> flares_;
  std::vector<SSystem::SString> flareImageIds_;
  std::vector<SSystem::SSyncReference> imageHolds_;
  double fadeRadius_ = 0;
  std::vector<ParameterDescriptor> dynamic_;
  std::vector<std::unique_ptr<std::wstring>> dynamicTexts_;
};

}  // namespace MovenaGL
