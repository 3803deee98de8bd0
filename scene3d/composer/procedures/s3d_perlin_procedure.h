// "perlin_image": a tileable fractal-noise image (or a volume of slices) from a seed, mapped
// through a cut-off range and a four-colour gradient with alpha.
#pragma once

#include "scene3d/composer/procedures/s3d_image_procedure.h"

namespace MovenaGL {

class S3DRsrcImagePerlinProc : public S3DImageProcedure {
  BSL_DECLARE_RUNTIME_CLASS(S3DRsrcImagePerlinProc)

 public:
  enum Index : int64_t {
    indexWidth,
    indexHeight,
    indexDepth,
    indexRandomSeek,
    indexLowLevel,
    indexHighLevel,
    indexColorMap0,
    indexAlphaFill0,
    indexColorMap1,
    indexColorPos1,
    indexColorMap2,
    indexColorPos2,
    indexColorMap3,
    indexAlphaFill3,
  };
  static constexpr int32_t kMaxSide = 16384;
  static constexpr int32_t kMaxDepth = 4096;

  S3DRsrcImagePerlinProc();

  uint32_t BuildResource(BSLObject *&result, ResourceAssets &assets) override;
  uint32_t CollectSourceMemories(ResourceAssets &, std::vector<MGLImageMemory *> &) override { return 0; }
  bool ListValueChoices(int64_t, SSystem::SStringArray &) override { return false; }

  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;

  // The colours with the alphas the build gives them (0xAARRGGBB).
  void GetBuiltColors(uint32_t colors[4]) const;
  // One pixel of the image of these parameters (the hash table made from the seed).
  uint32_t PixelAt(int32_t i, int32_t j, int32_t k, const int32_t table[512], const uint32_t colors[4]) const;
  static void MakeHashTable(int32_t table[512], uint32_t seed);
  uint64_t GetLastBufferFlags() const { return lastFlags_; }

 private:
  int32_t width_ = 256;
  int32_t height_ = 256;
  int32_t depth_ = 1;
  int32_t seed_ = 1;
  double low_ = 0.0;
  double high_ = 1.0;
  uint32_t colors_[4] = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
  double alpha0_ = 1.0;
  double alpha3_ = 1.0;
  float pos1_ = 0.33333331f;
  float pos2_ = 0.66666663f;
  uint64_t lastFlags_ = 0;
};

}  // namespace MovenaGL
