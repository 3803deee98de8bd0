// Vector drawing: points, thin lines, ellipses, arcs, Bezier curves, filled shapes and colour
// gradations. The curve operations are implemented here once, by flattening into polylines
// and polygons handed to the implementation's DrawThinLines and FillPolygon.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace MovenaGL {

class MGLDrawContextInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLDrawContextInterface)

 public:
  // Bounds on the vertices a curve is flattened into.
  static constexpr int32_t kMaxFillEllipseVertices = 4096;
  static constexpr int32_t kMaxBezierStepsPerSegment = 1024;

  MGLDrawContextInterface() = default;
  ~MGLDrawContextInterface() override = default;

  virtual int32_t DrawPoints(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                             double z) = 0;
  virtual int32_t DrawThinLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb,
                               uint32_t flags);
  // A polyline of `segments` segments through segments + 1 points.
  virtual int32_t DrawThinLines(const float *points, uint32_t segments, uint32_t argb,
                                uint32_t flags, double z) = 0;
  virtual int32_t DrawEllipse(uint32_t argb, uint32_t flags, float xCenter, float yCenter,
                              float rWidth, float rHeight, double z);
  virtual int32_t DrawArc(uint32_t argb, uint32_t flags, float xCenter, float yCenter, float rWidth,
                          float rHeight, float radFirst, float radEnd, double z);
  virtual int32_t DrawBezier(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                             double z);
  virtual int32_t FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb,
                                uint32_t flags, double z) = 0;
  virtual int32_t FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                              double z) = 0;
  virtual int32_t FillEllipse(uint32_t argb, uint32_t flags, float xCenter, float yCenter,
                              float rWidth, float rHeight, double z);
  virtual int32_t FillArc(uint32_t argb, uint32_t flags, float xCenter, float yCenter, float rWidth,
                          float rHeight, float radFirst, float radEnd, double z);
  virtual void FreeGradation() = 0;
  virtual int32_t SetLinearGradation(const uint32_t *stops, uint32_t count, float x0, float y0,
                                     float x1, float y1) = 0;
  virtual int32_t SetRingedGradation(const uint32_t *stops, uint32_t count, float xCenter,
                                     float yCenter, float startAngle) = 0;
};

}  // namespace MovenaGL
