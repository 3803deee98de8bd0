// The channels of one imported glTF animation, read into key lists (and splines for the two
// curve interpolations) before they are sampled into a pose.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/sequencer/s3d_spline_curve.h"

namespace MovenaGL {

struct S3DGLTFChannelTrack {
  enum Kind : int32_t { kindNone = 0, kindTranslation = 1, kindRotation = 2, kindScale = 3, kindWeights = 4 };
  enum Interpolation : int32_t { linear = 0, step = 1, catmullRom = 2, cubicSpline = 3 };

  int64_t targetNode = -1;  // the glTF node whose entry the track sets
  int32_t kind = kindNone;
  int32_t interpolation = linear;
  uint64_t components = 1;
  std::vector<double> keyValues;
  std::vector<double> keyTimes;
  double firstTime = 0, lastTime = 0;
  std::vector<S3DSplineCurve> splines;  // one a component, curve interpolations only
  bool sampled = false;                 // passed every check and holds a key

  // The value of component c at time t.
  double Evaluate(uint64_t c, double t) const;
};

}  // namespace MovenaGL
