// Procedures that make a new image from one referenced image: "image_rep" repeats it in a grid
// (the source becomes a view of the first cell), "image_inverser" inverts chosen channels of a
// normal map around 128, "bump_normal" makes a normal map from a height image.
#pragma once

#include "scene3d/composer/procedures/s3d_image_procedure.h"

namespace MovenaGL {

// The one-reference procedures: "ref_image" at index 0.
class S3DSingleImageProcedure : public S3DImageProcedure {
  BSL_DECLARE_RUNTIME_CLASS(S3DSingleImageProcedure)

 public:
  explicit S3DSingleImageProcedure(const wchar_t *procedureName);

  uint32_t CollectSourceMemories(ResourceAssets &assets, std::vector<MGLImageMemory *> &list) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override {
    return index == 0 && ListImageResources(choices);
  }

 protected:
  // 5 while the reference is pending, 1 when it names no image, else 0 with the image.
  uint32_t ResolveSource(ResourceAssets &assets, MGLImageObject *&image);
  // The texture flags of "mipmap" and "compressed" over sample tiling.
  static uint64_t TextureFlags(bool mipmap, bool compressed);

  SSystem::SString reference_;
  bool hasReference_ = false;
};

class S3DRsrcImageRepeaterProc : public S3DSingleImageProcedure {
  BSL_DECLARE_RUNTIME_CLASS(S3DRsrcImageRepeaterProc)

 public:
  enum Index : int64_t { indexRefImage, indexXRepeat, indexYRepeat };
  static constexpr int32_t kMaxRepeat = 32;

  S3DRsrcImageRepeaterProc();
  uint32_t BuildResource(BSLObject *&result, ResourceAssets &assets) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;

 private:
  int32_t repeat_[2] = {2, 2};
};

class S3DRsrcImageNormalInverseProc : public S3DSingleImageProcedure {
  BSL_DECLARE_RUNTIME_CLASS(S3DRsrcImageNormalInverseProc)

 public:
  enum Index : int64_t { indexRefImage, indexMipmap, indexCompressed, indexChannel0 };

  S3DRsrcImageNormalInverseProc();
  uint32_t BuildResource(BSLObject *&result, ResourceAssets &assets) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  // The table of one channel: v kept, or turned to 256 - v (0 to 255) around 128.
  static void MakeChannelTable(uint8_t table[256], bool invert);

 private:
  bool mipmap_ = false;
  bool compressed_ = false;
  bool channels_[4] = {false, true, false, false};
};

class S3DRsrcImageBumpNormalProc : public S3DSingleImageProcedure {
  BSL_DECLARE_RUNTIME_CLASS(S3DRsrcImageBumpNormalProc)

 public:
  enum Index : int64_t { indexRefImage, indexMipmap, indexCompressed, indexHeight };

  S3DRsrcImageBumpNormalProc();
  uint32_t BuildResource(BSLObject *&result, ResourceAssets &assets) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;

 private:
  bool mipmap_ = false;
  bool compressed_ = false;
  double height_ = 1.0;
};

}  // namespace MovenaGL
