// A render context that only remembers the projection and camera it was given.
#pragma once

#include <string>
#include <vector>

#include "common/movenagl/render/context/s3d_render_context_interface.h"

namespace render_test {

class RecordingContext : public MovenaGL::S3DRenderContextInterface {
 public:
  std::vector<std::string> calls;
  float screen[3] = {};
  double zScale = 0, aspect = 0, zNear = 0, zFar = 0;
  double camera[9] = {}, position[3] = {};
  // What IsSphereIntoView was asked.
  float sphereCentre[3] = {};
  double sphereRadius = -1;

  int32_t SetProjectionScreen(const float s[3], double scale, double pixelAspect) override {
    std::copy(s, s + 3, screen);
    zScale = scale;
    aspect = pixelAspect;
    calls.push_back("screen");
    return 0;
  }
  int32_t SetZClipRange(double n, double f) override {
    zNear = n;
    zFar = f;
    calls.push_back("clip");
    return 0;
  }
  int32_t SetCamera(const double m[9], const double p[3]) override {
    std::copy(m, m + 9, camera);
    std::copy(p, p + 3, position);
    calls.push_back("camera");
    return 0;
  }
  bool IsSphereIntoView(const float c[3], double r) override {
    std::copy(c, c + 3, sphereCentre);
    sphereRadius = r;
    return true;
  }

  // The rest answers failure.
  MovenaGL::MGLImageObject *GetTargetImage() override { return nullptr; }
  MovenaGL::MGLImageObject *GetTargetZBuffer() override { return nullptr; }
  int32_t GetViewPort(MovenaGL::MGLRect *) override { return 1; }
  int32_t AttachTargetImage(MovenaGL::MGLImageObject *, MovenaGL::MGLImageObject *, const MovenaGL::MGLRect *) override {
    return 1;
  }
  int32_t DetachTargetImage() override { return 1; }
  int32_t AppendTransformation(const MovenaGL::MGLAffine &, uint32_t) override { return 1; }
  int32_t SetTransformation(const MovenaGL::MGLAffine &, uint32_t) override { return 1; }
  int32_t CurrentAffine(MovenaGL::MGLAffine *) override { return 1; }
  int32_t CurrentTransparency() override { return 0; }
  int32_t PushTransformation() override { return 1; }
  int32_t PopTransformation() override { return 1; }
  int32_t ResetTransformation() override { return 1; }
  void SetPaintFlags(uint64_t) override {}
  uint64_t GetPaintFlags() override { return 0; }
  void FillClearTarget(uint32_t, uint32_t) override {}
  int32_t FillRectangle(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t) override { return 1; }
  int32_t FillPolygon(const float *, uint32_t, uint32_t, uint32_t) override { return 1; }
  int32_t DrawImage(const MovenaGL::MGLPaintParam *, MovenaGL::MGLImageObject *, const MovenaGL::MGLRect *) override {
    return 1;
  }
  int32_t DrawMesh(const float *, const float *, uint32_t, uint32_t, const MovenaGL::MGLPaintParam *,
                   MovenaGL::MGLImageObject *, const MovenaGL::MGLRect *) override {
    return 1;
  }
  int32_t DrawImageList(uint32_t, const MovenaGL::MGLPaintParam *, MovenaGL::MGLImageObject *const *,
                        const MovenaGL::MGLRect *) override {
    return 1;
  }
  int32_t Flush() override { return 0; }
  int32_t Finish() override { return 0; }
  int32_t SetCustomShaderUniform(const wchar_t *, uint32_t, const void *, uint64_t) override { return 1; }
};

}  // namespace render_test
