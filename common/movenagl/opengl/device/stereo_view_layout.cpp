/*
 * Works out where one eye's image lands in a side-by-side window and converts points between the
 * two spaces. Update has to succeed first: it stores the viewport, its offsets and, with
 * stereoLensMesh, the point arrays that the mapping methods read later. ViewToWindow and
 * WindowToView go through the mesh when they can and otherwise use the affine of
 * GetTransformation, which is the identity until a layout exists. The two mode functions are plain
 * text lookups and share no state with the layout.
 */
#include "common/movenagl/opengl/device/stereo_view_layout.h"

#include <cmath>
#include <cwchar>

namespace MovenaGL {

namespace {

// Limits v to -1..1 so that a distorted mesh point cannot leave its half of the window. A NaN
// fails the comparison and also comes out as 1 or -1.
float StereoClip(float v) { return std::fabs(v) <= 1.0f ? v : std::copysign(1.0f, v); }

}  // namespace

StereoModeChoice mglChooseStereoMode(const wchar_t *name) {
  if (name == nullptr || name[0] == L'\0') return {viewMono, false, 0};
  if (std::wcscmp(name, L"OpenGLQuadBuffer") == 0) return {viewMono, true, 0};
  if (std::wcscmp(name, L"AnaglyphView") == 0) return {viewAnaglyph, false, 0};
  if (std::wcscmp(name, L"InterleavedView") == 0) return {viewInterleaved, false, 0};
  if (std::wcscmp(name, L"SideBySide") == 0) return {viewSideBySide, false, 0};
  return {viewMono, false, -1};
}

bool mglIsSupportedStereoMode(const wchar_t *name) {
  if (name == nullptr || name[0] == L'\0') return true;
  return std::wcscmp(name, L"AnaglyphView") == 0 || std::wcscmp(name, L"SideBySide") == 0 ||
         std::wcscmp(name, L"InterleavedView") == 0;
}

bool StereoViewLayout::Update(int32_t wf, int32_t hf, int32_t we, int32_t he, uint32_t flags,
                              const StereoLensParameters &lens) {
  // The layout divides by the eye image's size (and by half its width): a degenerate image
  // keeps what was there.
  if (he <= 0 || we < 2 || wf < 0 || hf < 0) return false;
  flags_ = flags;
  fittedWidth_ = wf, fittedHeight_ = hf, eyeWidth_ = we, eyeHeight_ = he;
  centreShift_ = lens.centreShift;
  int64_t vw = wf / 2, vh = hf;
  // Aspect ratios are compared by cross-multiplying, in 64 bits because the product of two 32-bit
  // sizes can overflow. With a 1920 x 1080 window and an equal eye image, m = 960 * 1080 = 1036800
  // is below 1080 * 1920, so the width limits: vh = 1036800 / 1920 = 540 and vw stays 960.
  const int64_t m = int64_t{wf / 2} * he;
  if (flags & stereoFitAspect) {
    if (m < int64_t{hf} * we) {
      vh = m / we;
    } else {
      vw = int64_t{hf} * we / he;
    }
  } else if (flags & stereoFitHalfWidth) {
    // Here the eye image counts as half as wide. In the same example o = 1080 * 960 equals m, so
    // vw = o / 1080 = 960 and the view fills its whole half.
    const int64_t o = int64_t{hf} * (we / 2);
    if (m < o) {
      vh = m / (we / 2);
    } else {
      vw = o / he;
    }
  }
  // The scale can only shrink the view; 1 or more changes nothing, so the viewport never outgrows
  // its half.
  if ((flags & stereoLensScale) && lens.scale < 1.0f) {
    vw = std::lround(static_cast<float>(vw) * lens.scale);
    vh = std::lround(static_cast<float>(vh) * lens.scale);
  }
  vw_ = static_cast<int32_t>(vw);
  vh_ = static_cast<int32_t>(vh);
  // Centres the viewport within one half of the window, not within the whole: a height of 540 in
  // 1080 gives y_ = 270.
  x_ = (wf / 2 - vw_) / 2;
  y_ = (hf - vh_) / 2;
  // Zero cells mean no mesh, which sends both mapping methods to the affine path.
  cx_ = cy_ = 0;
  if (flags & stereoLensMesh) {
    // Rounds up to cells of at most 16 pixels: 1920 x 1080 gives 120 x 68 cells and therefore 121
    // x 69 points, stored row by row.
    cx_ = (we + 15) / 16;
    cy_ = (he + 15) / 16;
    const size_t points = static_cast<size_t>(cx_ + 1) * static_cast<size_t>(cy_ + 1);
    grid_.assign(points, {0, 0});
    first_.assign(points, {0, 0});
    second_.assign(points, {0, 0});
    const float quarter = static_cast<float>(wf / 4), halfHeight = static_cast<float>(hf / 2);
    size_t at = 0;
    for (int32_t j = 0; j <= cy_; ++j) {
      for (int32_t i = 0; i <= cx_; ++i, ++at) {
        // Spacing comes from the cell count rather than a fixed 16, so the last column and row
        // fall on the image's edge even when its size is no multiple of 16.
        const float px = static_cast<float>(i) * static_cast<float>(we) / static_cast<float>(cx_);
        const float py = static_cast<float>(j) * static_cast<float>(he) / static_cast<float>(cy_);
        grid_[at] = {px, py};
        // The point's pixel position inside one half is brought to -1..1; a quarter of the
        // window's width is half of that half.
        const float x = (static_cast<float>(x_) + px * static_cast<float>(vw_) / static_cast<float>(we)) / quarter - 1.0f;
        const float y = (static_cast<float>(y_) + py * static_cast<float>(vh_) / static_cast<float>(he)) / halfHeight - 1.0f;
        const float r2 = x * x + y * y;
        // Radial polynomial in the squared distance from the half's centre. With the default
        // coefficients the factor is 1.1 at the centre and 1.1 - 0.1 = 1.0 at radius 1.
        const float k = lens.k[0] + lens.k[1] * r2 + lens.k[2] * r2 * r2 + lens.k[3] * r2 * r2 * r2;
        const float s = lens.centreShift;
        // The halves shift in opposite directions. Both arrays hold pixels relative to their own
        // half, so second_ does not include the offset of the right half.
        first_[at] = {(StereoClip(k * x - s) + 1.0f) * quarter, (StereoClip(k * y) + 1.0f) * halfHeight};
        second_[at] = {(StereoClip(k * x + s) + 1.0f) * quarter, (StereoClip(k * y) + 1.0f) * halfHeight};
      }
    }
  }
  valid_ = true;
  return true;
}

void StereoViewLayout::GetTransformation(float affine[6]) const {
  if (!valid_) {
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) affine[i] = identity[i];
    return;
  }
  affine[0] = static_cast<float>(vw_) / static_cast<float>(eyeWidth_);
  affine[1] = affine[2] = 0.0f;
  affine[3] = static_cast<float>(vh_) / static_cast<float>(eyeHeight_);
  affine[4] = static_cast<float>(x_) - ((flags_ & stereoLensMesh) ? centreShift_ : 0.0f);
  affine[5] = static_cast<float>(y_);
}

void StereoViewLayout::ViewToWindow(double p[2]) const {
  if (valid_ && (flags_ & stereoLensMesh) && cx_ > 0 && cy_ > 0 && p[0] >= 0 && p[1] >= 0 && p[0] <= eyeWidth_ &&
      p[1] <= eyeHeight_) {
    const double gx = p[0] * cx_ / eyeWidth_, gy = p[1] * cy_ / eyeHeight_;
    int32_t u = static_cast<int32_t>(std::floor(gx)), v = static_cast<int32_t>(std::floor(gy));
    // A point exactly on the right or bottom edge floors to one past the last cell; stepping back
    // gives it a fraction of 1 in the last cell.
    if (u >= cx_) u = cx_ - 1;
    if (v >= cy_) v = cy_ - 1;
    const double fx = gx - u, fy = gy - v;
    const auto point = [&](int32_t i, int32_t j) { return first_[static_cast<size_t>(j) * (cx_ + 1) + i]; };
    const SSystem::SGridPoint p00 = point(u, v), p11 = point(u + 1, v + 1);
    // The cell is split along the diagonal from p00 to p11 and the point is interpolated in its
    // triangle. For fx = 0.75, fy = 0.25 that is p00 + 0.75 * (p10 - p00) + 0.25 * (p11 - p10).
    // Both formulas agree on the diagonal, so there is no seam.
    if (fx > fy) {
      const SSystem::SGridPoint p10 = point(u + 1, v);
      p[0] = p00.x + (p10.x - p00.x) * fx + (p11.x - p10.x) * fy;
      p[1] = p00.y + (p10.y - p00.y) * fx + (p11.y - p10.y) * fy;
    } else {
      const SSystem::SGridPoint p01 = point(u, v + 1);
      p[0] = p00.x + (p01.x - p00.x) * fy + (p11.x - p01.x) * fx;
      p[1] = p00.y + (p01.y - p00.y) * fy + (p11.y - p01.y) * fx;
    }
    return;
  }
  float a[6];
  GetTransformation(a);
  const double x = p[0], y = p[1];
  p[0] = a[0] * x + a[2] * y + a[4];
  p[1] = a[1] * x + a[3] * y + a[5];
}

void StereoViewLayout::WindowToView(double p[2]) const {
  const double half = fittedWidth_ / 2;
  if (valid_ && (flags_ & stereoLensMesh) && cx_ > 0 && cy_ > 0) {
    const bool right = p[0] >= half;
    const SSystem::SGridPoint target{static_cast<float>(right ? p[0] - half : p[0]), static_cast<float>(p[1])};
    SSystem::SGridPoint found{0, 0};
    if (SSystem::MapPointToGrid(right ? second_.data() : first_.data(), cx_, cy_, &found, target)) {
      // The lookup answers in cells, so it is scaled back to pixels: 60 of 120 cells in an image
      // 1920 wide is 960.
      p[0] = static_cast<double>(found.x) * eyeWidth_ / cx_;
      p[1] = static_cast<double>(found.y) * eyeHeight_ / cy_;
      return;
    }
  }
  // Reached without a mesh and also when the grid lookup finds no cell, so p must still hold the
  // untouched window point here.
  if (p[0] >= half) p[0] -= half;
  float a[6];
  GetTransformation(a);
  mglInverseAffinePoint(a, p);
}

void mglInverseAffinePoint(const float affine[6], double p[2]) {
  const double a = affine[0], b = affine[1], c = affine[2], d = affine[3], e = affine[4], f = affine[5];
  const double det = a * d - c * b;
  const double r = std::fabs(det) > 1e-8 ? 1.0 / det : det;
  // The translation comes off before the 2 x 2 part is inverted. With scales of 0.5 and f = 270,
  // the window point (480, 540) becomes (480, 270), r is 4, and the result is (960, 540).
  const double x = p[0] - e, y = p[1] - f;
  p[0] = r * (d * x - c * y);
  p[1] = r * (a * y - b * x);
}

}  // namespace MovenaGL
