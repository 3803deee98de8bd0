// "atlas_texture" packs every frame of its images into one atlas and makes the sources views of
// it; "texture3d_builder" stacks every frame of its images as the layers of a 3D texture or a
// texture array.
#pragma once

#include "scene3d/composer/procedures/s3d_image_procedure.h"

namespace MovenaGL {

class S3DResourceAtlasTextureProc : public S3DImageProcedure {
  BSL_DECLARE_RUNTIME_CLASS(S3DResourceAtlasTextureProc)

 public:
  enum Index : int64_t { indexInitWidth, indexInitHeight, indexSizePot, indexClampBorder, indexRefCount };
  static constexpr int32_t kMaxSide = 16384;

  S3DResourceAtlasTextureProc();

  uint32_t BuildResource(BSLObject *&result, ResourceAssets &assets) override;
  uint32_t CollectSourceMemories(ResourceAssets &assets, std::vector<MGLImageMemory *> &list) override;

  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override {
    (void)index;
    return ListImageResources(choices);
  }

 private:
  int32_t initWidth_ = 128;
  int32_t initHeight_ = 128;
  bool sizePot_ = false;
  bool clampBorder_ = false;
};

class S3DRsrc3DTextureBuilderProc : public S3DImageProcedure {
  BSL_DECLARE_RUNTIME_CLASS(S3DRsrc3DTextureBuilderProc)

 public:
  enum Index : int64_t { indexTexArray, indexMipmap, indexCompressed, indexRefCount };

  S3DRsrc3DTextureBuilderProc();

  uint32_t BuildResource(BSLObject *&result, ResourceAssets &assets) override;
  uint32_t CollectSourceMemories(ResourceAssets &, std::vector<MGLImageMemory *> &) override { return 0; }

  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override {
    (void)index;
    return ListImageResources(choices);
  }
  // The buffer flags the last build asked for (0 before one).
  uint64_t GetLastBufferFlags() const { return lastFlags_; }

 private:
  bool textureArray_ = false;
  bool mipmap_ = true;
  bool compressed_ = true;
  uint64_t lastFlags_ = 0;
};

// The empty result of a procedure with nothing to build from: 16 x 16 ARGB.
MGLImage *S3DNewEmptyProcedureImage();

}  // namespace MovenaGL
