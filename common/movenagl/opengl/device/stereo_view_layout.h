// The window producer's stereo views without GL: which display mode a name selects, the
// per-eye viewport of side-by-side output inside the fitted window area, the lens-correction
// mesh, and the mapping of points between the eye image and the window.
#pragma once

#include <cstdint>
#include <vector>

#include "system/platform/map_point_to_grid.h"

namespace MovenaGL {

enum StereoViewMode : int32_t { viewMono = 0, viewAnaglyph = 1, viewSideBySide = 2, viewInterleaved = 3 };

// Stereo flags of SetStereoDisplayMode.
enum StereoViewFlag : uint32_t {
  stereoVertical = 1,
  stereoExchange = 2,
  stereoFitAspect = 4,
  stereoFitHalfWidth = 8,
  stereoLensScale = 16,
  stereoLensMesh = 32,
};

// What a mode name asks for: the mode (mono for null, empty and unknown names), whether the
// name only toggles quad-buffer stereo, and the answer of SetStereoDisplayMode (0, or -1 for a
// name that is neither known nor empty). Names compare as whole texts.
struct StereoModeChoice {
  StereoViewMode mode;
  bool quadBuffer;
  int32_t result;
};
StereoModeChoice mglChooseStereoMode(const wchar_t *name);
// Null, empty, "AnaglyphView", "SideBySide" and "InterleavedView"; not "OpenGLQuadBuffer".
bool mglIsSupportedStereoMode(const wchar_t *name);

struct StereoLensParameters {
  float k[4] = {1.1f, -0.1f, 0.0f, 0.0f};
  float scale = 1.0f;
  float centreShift = 0.0f;
};

// The side-by-side layout inside a fitted area of fittedWidth x fittedHeight pixels for an eye
// image of eyeWidth x eyeHeight.
class StereoViewLayout {
 public:
  // Recomputes the viewport (and the lens mesh with stereoLensMesh). An eye image of height 0
  // or width below 2 keeps the previous layout and answers false.
  bool Update(int32_t fittedWidth, int32_t fittedHeight, int32_t eyeWidth, int32_t eyeHeight, uint32_t flags,
              const StereoLensParameters &lens);
  bool IsValid() const { return valid_; }

  int32_t viewportWidth() const { return vw_; }
  int32_t viewportHeight() const { return vh_; }
  int32_t offsetX() const { return x_; }
  int32_t offsetY() const { return y_; }
  int32_t cellsAcross() const { return cx_; }
  int32_t cellsDown() const { return cy_; }
  const std::vector<SSystem::SGridPoint> &GridPoints() const { return grid_; }
  const std::vector<SSystem::SGridPoint> &FirstHalfPoints() const { return first_; }
  const std::vector<SSystem::SGridPoint> &SecondHalfPoints() const { return second_; }

  // The eye image to window transform: x' = a x + c y + e, y' = b x + d y + f.
  void GetTransformation(float affine[6]) const;
  // Eye image point to window point, through the lens mesh when it is in use.
  void ViewToWindow(double point[2]) const;
  // Window point to eye image point (either half of the window).
  void WindowToView(double point[2]) const;

 private:
  bool valid_ = false;
  uint32_t flags_ = 0;
  int32_t fittedWidth_ = 0, fittedHeight_ = 0, eyeWidth_ = 0, eyeHeight_ = 0;
  int32_t vw_ = 0, vh_ = 0, x_ = 0, y_ = 0;
  int32_t cx_ = 0, cy_ = 0;
  float centreShift_ = 0.0f;
  std::vector<SSystem::SGridPoint> grid_, first_, second_;
};

// The inverse of an affine (a, b, c, d, e, f) applied to a point; a determinant of magnitude
// 1e-8 or less is used as it is instead of its reciprocal.
void mglInverseAffinePoint(const float affine[6], double point[2]);

}  // namespace MovenaGL
