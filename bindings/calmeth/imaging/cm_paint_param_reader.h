// A PaintParam read by member name into the engine's paint parameter record for one call. The
// record points into the reader (transformation, vertices), so it lives as long as the reader.
#pragma once

#include <vector>

#include "common/movenagl/paint/mgl_paint_types.h"

namespace Calmeth {

class CMContext;
class CMObject;

class CMPaintParamReader {
 public:
  CMPaintParamReader(CMContext *ctx, CMObject *param);

  const MovenaGL::MGLPaintParam *Record() const { return &record_; }

 private:
  MovenaGL::MGLPaintParam record_{};
  MovenaGL::MGLAffine affine_{1, 0, 0, 1, 0, 0};
  std::vector<float> vertices_;
};

// The six coefficients of an Affine-like object by member name (missing ones 0).
MovenaGL::MGLAffine ReadAffineMembers(CMContext *ctx, CMObject *value);

}  // namespace Calmeth
