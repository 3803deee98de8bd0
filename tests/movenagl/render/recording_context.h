// A render context that keeps the parameter context's state and remembers what it was asked:
// the projection and camera it was given, the spheres it tested and the images it drew.
#pragma once

#include <string>
#include <vector>

#include "common/movenagl/render/context/s3d_render_parameter_context.h"

namespace render_test {

// The state setters note their arguments and then call the base class by its qualified name, so
// later projections work on real state; without the qualifier they would call themselves. The
// drawing calls end here and draw nothing.
class RecordingContext : public MovenaGL::S3DRenderParameterContext {
 public:
  // The affine and the clip are copies, but the image and the extra rectangle are borrowed
  // pointers that must outlive their use in a test.
  struct DrawnImage {
    uint32_t flags;
    MovenaGL::MGLAffine affine;
    std::vector<float> clip;
    MovenaGL::MGLImageObject *image;
    const MovenaGL::MGLRect *extra;
  };

  std::vector<std::string> calls;
  // These stay 0 until a setter is called; the base class's own starting values are not mirrored
  // here.
  float screen[3] = {};
  double zScale = 0, aspect = 0, zNear = 0, zFar = 0;
  double camera[9] = {}, position[3] = {};
  // What IsSphereIntoView was asked.
  float sphereCentre[3] = {};
  // A radius of -1 means that no sphere has been tested yet.
  double sphereRadius = -1;
  std::vector<DrawnImage> drawn;
  int finishes = 0;
  // Replayed primitive lists, each noted with the view selected and the camera's x position.
  std::vector<std::string> replayed;

  int32_t SetProjectionScreen(const float s[3], double scale, double pixelAspect) override {
    std::copy(s, s + 3, screen);
    zScale = scale;
    aspect = pixelAspect;
    calls.push_back("screen");
    return S3DRenderParameterContext::SetProjectionScreen(s, scale, pixelAspect);
  }
  // The types of the light array it was last given, in order.
  std::vector<uint32_t> lightTypes;
  int32_t SetLightEntries(const MovenaGL::Light *entries, uint32_t count) override {
    lightTypes.clear();
    // A null array leaves the list empty whatever the count says.
    for (uint32_t i = 0; entries != nullptr && i < count; ++i) lightTypes.push_back(entries[i].typeLight);
    return S3DRenderParameterContext::SetLightEntries(entries, count);
  }
  int32_t SetZClipRange(double n, double f) override {
    zNear = n;
    zFar = f;
    calls.push_back("clip");
    return S3DRenderParameterContext::SetZClipRange(n, f);
  }
  int32_t SetCamera(const double m[9], const double p[3]) override {
    std::copy(m, m + 9, camera);
    std::copy(p, p + 3, position);
    calls.push_back("camera");
    return S3DRenderParameterContext::SetCamera(m, p);
  }
  bool IsSphereIntoView(const double c[3], double r) override {
    for (int i = 0; i < 3; ++i) sphereCentre[i] = static_cast<float>(c[i]);
    sphereRadius = r;
    // Accepts any sphere so that callers go on drawing; a test of the real check has to name the
    // base class.
    return true;
  }
  int32_t DrawImage(const MovenaGL::MGLPaintParam *param, MovenaGL::MGLImageObject *image,
                    const MovenaGL::MGLRect *extra) override {
    // A null affine is recorded as the identity.
    DrawnImage d{param->nFlags, param->pAffine != nullptr ? *param->pAffine : MovenaGL::MGLAffine{1, 0, 0, 1, 0, 0},
                 {}, image, extra};
    // Two floats per clip vertex, so three vertices give six values.
    if (param->pVertices != nullptr) d.clip.assign(param->pVertices, param->pVertices + param->countVertex * 2);
    drawn.push_back(d);
    return 0;
  }

  int32_t SelectParallaxView(int32_t view) override {
    calls.push_back("view " + std::to_string(view));
    return S3DRenderParameterContext::SelectParallaxView(view);
  }
  int32_t AddIndexedPrimitiveList(MovenaGL::S3DMaterial *, uint32_t, int32_t, uint64_t, uint64_t vertexCount,
                                  const float *, const float *, const float *, const uint32_t *,
                                  const uint32_t *) override {
    // The view comes from the base class and the camera's x from the last SetCamera here, cut to a
    // whole number: 9.9 is noted as 9.
    replayed.push_back("list " + std::to_string(vertexCount) + " view " + std::to_string(CurrentParallaxView()) +
                       " camera " + std::to_string(static_cast<int>(position[0])));
    calls.push_back("list");
    return 0;
  }
  int32_t FillClearTarget(uint32_t argb, uint32_t) override {
    // The colour is written in decimal, so 0xFF000000 reads "clear 4278190080".
    calls.push_back("clear " + std::to_string(argb) + " view " + std::to_string(CurrentParallaxView()));
    return 0;
  }
  int32_t FillRectangle(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, double) override {
    calls.push_back("fill");
    return 0;
  }
  // Returns 1 and notes nothing, unlike the other fill calls.
  int32_t FillPolygon(const float *, uint32_t, uint32_t, uint32_t, double) override { return 1; }
  int32_t Flush() override { return 0; }
  int32_t Finish() override {
    ++finishes;
    return 0;
  }
  // Reports failure and leaves the output untouched.
  int32_t GetRenderingCapacity(RenderingCapacity *) override { return 1; }
};

}  // namespace render_test
