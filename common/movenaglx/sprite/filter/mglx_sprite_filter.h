// The base of the sprite's drawing filters: a drawer that also post-processes the sprite's
// buffer image. It maps the sprite's two filter parameters through a 2x3 matrix into its two
// effective parameters and owns a work image for passes that need a second image.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"

namespace MovenaGL {

class MGLImage;
class S3DRenderContextInterface;
struct MGLImageBufferInfo;

class MGLSpriteFilter : public MGLSpriteDrawer {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteFilter)

 public:
  MGLSpriteFilter() = default;
  MGLSpriteFilter(const MGLSpriteFilter &source);
  MGLSpriteFilter &operator=(const MGLSpriteFilter &) = delete;
  ~MGLSpriteFilter() override;

  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  // Whether the filter also draws the image it filtered.
  virtual bool IsDrawingFilter();
  // The work image, (re)created at the size the information gives.
  virtual MGLImage *PrepareWorkImage(const MGLImageBufferInfo &info);
  // Filters the image in place.
  virtual void ApplyFilter(S3DRenderContextInterface *context, MGLImageObject *image);
  // P1 and P2 from the sprite's parameters.
  virtual void MapFilterParameters(int32_t p, int32_t q);
  // Per-tick hook.
  virtual void OnTimer(MGLSprite *sprite, uint32_t elapsed);

  int32_t GetParameter1() const { return param1_; }
  int32_t GetParameter2() const { return param2_; }
  const float *GetMatrix() const { return matrix_; }
  void SetMatrix(const float matrix[6]);
  MGLImage *GetWorkImage() const { return workImage_; }

 protected:
  MGLImage *workImage_ = nullptr;
  uint32_t workImageOwned_ = 0;
  float matrix_[6] = {1, 0, 0, 1, 0, 0};  // m00, m01, m10, m11, t0, t1
  int32_t param1_ = 0;
  int32_t param2_ = 0;
};

}  // namespace MovenaGL
