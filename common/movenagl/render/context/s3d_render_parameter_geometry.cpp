// The geometric services of the parameter context: perspective, projection and visibility,
// parallax eyes, 2D placed in 3D, and image meshes drawn through DrawImage.
#include <cmath>
#include <cstring>

#include "common/movenagl/render/context/s3d_render_parameter_context.h"

namespace MovenaGL {

namespace {

// Row-major product a x b. The result is built in a local array and copied last, so out may be a
// or b; ComputeViewTransformation relies on this when it turns a matrix in place.
void MultiplyGeometry3(const double a[9], const double b[9], double out[9]) {
  double r[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  }
  std::memcpy(out, r, sizeof(r));
}

// Treats v as a column vector. The local result lets out be the same array as v.
void ApplyGeometry3(const double m[9], const double v[3], double out[3]) {
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[i * 3] * v[0] + m[i * 3 + 1] * v[1] + m[i * 3 + 2] * v[2];
  std::memcpy(out, r, sizeof(r));
}

// Inverse by cofactors; a zero or infinite determinant gives the zero matrix.
void InverseGeometry3(const double m[9], double out[9]) {
  const double c00 = m[4] * m[8] - m[5] * m[7];
  const double c01 = m[5] * m[6] - m[3] * m[8];
  const double c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  double s = 1.0 / det;
  if (!std::isfinite(s)) s = 0;
  const double r[9] = {c00 * s, (m[2] * m[7] - m[1] * m[8]) * s, (m[1] * m[5] - m[2] * m[4]) * s,
                       c01 * s, (m[0] * m[8] - m[2] * m[6]) * s, (m[2] * m[3] - m[0] * m[5]) * s,
                       c02 * s, (m[1] * m[6] - m[0] * m[7]) * s, (m[0] * m[4] - m[1] * m[3]) * s};
  std::memcpy(out, r, sizeof(r));
}

// The affine that carries the texture triangle u onto the destination triangle q.
MGLAffine TriangleGeometryAffine(const float q[6], const float u[6]) {
  // Edges are taken from the first corner of each triangle. Texture (0,0), (10,0), (0,10) onto
  // (100,50), (120,50), (100,80) gives det 100, then a11 = 2, a22 = 3, a12 = a21 = 0 and the
  // offset (100, 50).
  const double ux1 = u[2] - u[0], uy1 = u[3] - u[1], ux2 = u[4] - u[0], uy2 = u[5] - u[1];
  const double qx1 = q[2] - q[0], qy1 = q[3] - q[1], qx2 = q[4] - q[0], qy2 = q[5] - q[1];
  const double det = ux1 * uy2 - uy1 * ux2;
  // The inverse of [u1 - u0, u2 - u0] from its adjugate; a degenerate triangle scales by det.
  const double s = std::fabs(det) <= 1e-8 ? det : 1.0 / det;
  const double i11 = uy2 * s, i12 = -ux2 * s, i21 = -uy1 * s, i22 = ux1 * s;
  const double a11 = qx1 * i11 + qx2 * i21, a12 = qx1 * i12 + qx2 * i22;
  const double a21 = qy1 * i11 + qy2 * i21, a22 = qy1 * i12 + qy2 * i22;
  // The offset is solved from the first corner, so u0 lands on q0 even when the linear part has
  // collapsed to zero.
  const double a13 = q[0] - (a11 * u[0] + a12 * u[1]);
  const double a23 = q[1] - (a21 * u[0] + a22 * u[1]);
  return MGLAffine{static_cast<float>(a11), static_cast<float>(a21), static_cast<float>(a12),
                   static_cast<float>(a22), static_cast<float>(a13), static_cast<float>(a23)};
}

// Past this many grid points a mesh is refused: the bound of the renderers' 16-bit meshes.
constexpr uint64_t kMaxParameterMeshPoints = 65536;

}  // namespace

// Every path returns 1, including the null one, so the result does not tell whether the matrix was
// written.
int32_t S3DRenderParameterContext::GetPerspectiveMatrix(S3DMatrix *matrix) {
  if (matrix == nullptr) return 1;
  if (explicitPerspective_) {
    *matrix = perspective_[0];
    return 1;
  }
  // With w = z, x comes out as (sz * x / z + x0 + sx - hw) / hw. For width 640, x0 = 0, sx = 320
  // and sz = 500, the point x = 64, z = 100 gives 1, the right edge. The y row is negated because
  // pixel rows grow downward. Depth maps zMin to -1 and zMax to +1.
  const float hw = static_cast<float>(viewport_.width * 0.5), hh = static_cast<float>(viewport_.height * 0.5);
  const float n = static_cast<float>(zMin_), f = static_cast<float>(zMax_);
  const float sx = screen_[0], sy = screen_[1], sz = screen_[2];
  const float x0 = static_cast<float>(viewport_.x), y0 = static_cast<float>(viewport_.y);
  *matrix = S3DMatrix{{sz / hw, 0, ((x0 + sx) - hw) / hw, 0,
                       0, -sz / hh, -((y0 + sy) - hh) / hh, 0,
                       0, 0, (f + n) / (f - n), -2 * f * n / (f - n),
                       0, 0, 1, 0}};
  return 1;
}

// Takes the point from local to world to view space, then onto the screen. On a false return,
// projected is left unwritten.
bool S3DRenderParameterContext::GetProjectedPosition(double projected[2], const double point[3], double limit) {
  if (point == nullptr) return false;
  MGLRect view{};
  GetViewPort(&view);
  float screen[3];
  double zScale = 1, aspect = 1, camera[9], position[3], m[9], t[3];
  GetProjectionScreen(screen, &zScale, &aspect);
  GetCamera(camera, position);
  GetMatrixTransformation(m, t, nullptr, nullptr);
  double w[3], v[3];
  ApplyGeometry3(m, point, w);
  for (int i = 0; i < 3; ++i) w[i] += t[i];
  ApplyGeometry3(camera, w, v);
  // The camera position is subtracted after the rotation, so it is held in view axes, not world
  // axes.
  for (int i = 0; i < 3; ++i) v[i] -= position[i];
  double scale = zScale;
  const double sz = screen[2];
  // A screen distance of 0 means parallel projection: depth and limit are not tested and the scale
  // is zScale alone.
  if (sz != 0) {
    if (v[2] <= 0) return false;
    // This is |x * sz / z| > limit multiplied through by z, which keeps its sense only because z
    // <= 0 was rejected above. The offset is measured from the screen centre, before zScale and
    // aspect.
    if (std::fabs(v[0] * sz) > limit * v[2] || std::fabs(v[1] * sz) > limit * v[2]) return false;
    scale = sz / v[2] * zScale;
  }
  // Callers may pass null to ask only about visibility. With sz = 500, zScale and aspect 1 and
  // centre 320, x = 100 at z = 1000 lands on 370.
  if (projected != nullptr) {
    projected[0] = screen[0] + v[0] * scale / aspect;
    projected[1] = screen[1] + v[1] * scale;
  }
  return true;
}

bool S3DRenderParameterContext::IsSphereIntoView(const double centre[3], double r) {
  if (centre == nullptr) return false;
  MGLRect view{};
  GetViewPort(&view);
  float screen[3];
  double zScale = 1, aspect = 1, camera[9], position[3], m[9], t[3];
  GetProjectionScreen(screen, &zScale, &aspect);
  GetCamera(camera, position);
  GetMatrixTransformation(m, t, nullptr, nullptr);
  double w[3], v[3];
  ApplyGeometry3(m, centre, w);
  for (int i = 0; i < 3; ++i) w[i] += t[i];
  ApplyGeometry3(camera, w, v);
  for (int i = 0; i < 3; ++i) v[i] -= position[i];
  const double sx = screen[0], sy = screen[1], sz = screen[2];
  const double x0 = view.x, y0 = view.y, width = view.width, height = view.height;
  if (sz == 0) {
    // The parallel case compares the sphere's bounding box with the viewport. Touching an edge
    // counts as visible, and so does a sphere whose box alone overlaps a corner.
    const double X = sx + v[0] * zScale / aspect, Y = sy + v[1] * zScale, e = r * zScale;
    return !(X + e / aspect < x0 || X - e / aspect > x0 + width || Y + e < y0 || Y - e > y0 + height);
  }
  double k[9], kInverse[9];
  // The radius is tested in local units, so view-space distances must be carried back through
  // camera x model. If that product is singular its inverse is zero, each distance becomes 0 and
  // no plane rejects a sphere with r >= 0.
  MultiplyGeometry3(camera, m, k);
  InverseGeometry3(k, kInverse);
  const double d = static_cast<float>(sz * zScale);
  // Viewport edges as slopes y / z and x / z from the eye. With y0 = 0, height 480, sy = 240 and d
  // = 500, top is -0.48 and bottom 0.48.
  const double top = (y0 - sy) / d, bottom = (y0 + height - sy) / d;
  const double left = (x0 - sx) * aspect / d, right = (x0 + width - sx) * aspect / d;
  // Outward normals (unnormalised) of the eye plane and the four side planes.
  const double planes[5][3] = {
      {0, 0, -1}, {0, -1, top}, {0, 1, -bottom}, {-1, 0, left}, {1, 0, -right},
  };
  for (const auto &p : planes) {
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const double n[3] = {p[0] / length, p[1] / length, p[2] / length};
    const double s = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
    // A positive s means the centre is outside this plane by s. With top = -0.48, a centre at (0,
    // -300, 500) is about 54 outside, so with an identity transform r = 50 is rejected and r = 60
    // passes this plane.
    if (s > 0) {
      const double along[3] = {s * n[0], s * n[1], s * n[2]};
      double local[3];
      ApplyGeometry3(kInverse, along, local);
      if (std::sqrt(local[0] * local[0] + local[1] * local[1] + local[2] * local[2]) > r) return false;
    }
  }
  // The test is conservative: a sphere near a corner of the view can pass all the planes without
  // being seen. The zMin and zMax clip range is not consulted.
  return true;
}

// Yields view = matrix * local + vector. Without a current state the model part is the identity,
// leaving the camera alone.
void S3DRenderParameterContext::ComputeViewTransformation(double matrix[9], double vector[3]) {
  if (current_ != nullptr) {
    MultiplyGeometry3(cameraMatrix_, current_->matrix, matrix);
    ApplyGeometry3(cameraMatrix_, current_->translation, vector);
    for (int i = 0; i < 3; ++i) vector[i] -= cameraPosition_[i];
  } else {
    std::memcpy(matrix, cameraMatrix_, sizeof(cameraMatrix_));
    for (int i = 0; i < 3; ++i) vector[i] = -cameraPosition_[i];
  }
  if (xParallax_ == 0 || selectedView_ == stereoViewAuto) return;
  // View 0 takes the positive offset and any other explicit view the negative one, which is also
  // rounded to float.
  const double c = selectedView_ == 0 ? xParallax_ : -static_cast<double>(static_cast<float>(xParallax_));
  double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Turns the eye toward a focus on the central axis. With c = 3 and e = 4, g is 5 and the sine
  // 0.6, so the axis point at z = 5 turns to x = 3 and the shift below brings it to 0. At or below
  // the threshold the eye is only shifted.
  if (zFocusRate_ > 1e-8) {
    const double e = zFocusRate_ * screen_[2];
    const double g = std::sqrt(c * c + e * e);
    if (g > 1e-10) {
      const double cosine = e / g, sine = c / g;
      const double r[9] = {cosine, 0, sine, 0, 1, 0, -sine, 0, cosine};
      std::memcpy(rotation, r, sizeof(r));
    }
  }
  MultiplyGeometry3(rotation, matrix, matrix);
  ApplyGeometry3(rotation, vector, vector);
  // The shift comes after the turn, so it runs along the turned eye's own X axis.
  vector[0] -= c;
}

// Places 2D pixel drawing on a plane facing the camera, scaled by k so that it projects back onto
// the same pixels.
void S3DRenderParameterContext::SetScreenPlaneTransformation(S3DRenderBufferInterface *buffer, uint32_t flags,
                                                             double depth) {
  if (buffer == nullptr) return;
  const double sx = screen_[0], sy = screen_[1];
  const double screenDistance = screen_[2] * zScale_;
  double cameraInverse[9];
  InverseGeometry3(cameraMatrix_, cameraInverse);
  double planeDepth, k;
  if ((flags & 0x6) != 0) {
    planeDepth = depth;
    // Perspective shrinks by screenDistance / depth, and k cancels that. At distance 500 and depth
    // 1000, k = 2: a pixel 10 from the centre is placed at 20 and projects to 10 again.
    k = depth / screenDistance;
  } else if (screenDistance >= 1.1 * zMin_ && screenDistance <= 0.9 * zMax_) {
    // At the screen distance one unit is one pixel, so no scaling is needed. The 10% margins keep
    // the plane clear of both clip limits; otherwise the middle of the range is used.
    planeDepth = screenDistance;
    k = 1;
  } else {
    planeDepth = (zMin_ + zMax_) * 0.5;
    k = planeDepth / screenDistance;
  }
  double a[2], b[2], o[2];
  if (current_ != nullptr) {
    const MGLAffine &f = current_->affine;
    a[0] = f.a11 * k, a[1] = f.a21 * k;
    b[0] = f.a12 * k, b[1] = f.a22 * k;
    // The view axis meets the screen at (sx, sy), so pixel coordinates are made relative to that
    // point before scaling.
    o[0] = (f.a13 - sx) * k, o[1] = (f.a23 - sy) * k;
  } else {
    a[0] = k, a[1] = 0;
    b[0] = 0, b[1] = k;
    o[0] = -k * sx, o[1] = -k * sy;
  }
  const double plane[9] = {a[0], b[0], 0, a[1], b[1], 0, 0, 0, 1};
  double matrix[9], position[3];
  MultiplyGeometry3(cameraInverse, plane, matrix);
  // Undoes view = camera * world - position: the position is added first, then the inverse
  // rotation applied.
  const double shifted[3] = {cameraPosition_[0] + o[0], cameraPosition_[1] + o[1], cameraPosition_[2] + planeDepth};
  ApplyGeometry3(cameraInverse, shifted, position);
  if (current_ != nullptr) {
    const Color3D colour{current_->rgbMul, current_->rgbAdd};
    buffer->SetMatrixTransformation(matrix, position, &colour, current_->transparency);
  } else {
    buffer->SetMatrixTransformation(matrix, position, nullptr, 0);
  }
}

void S3DRenderParameterContext::ApplyParallaxView(S3DRenderContextInterface *target, int32_t eye) {
  if (target == nullptr) return;
  double cosine = 1, sine = 0;
  // Without a focus rate the eyes stay parallel and differ only by their shift.
  if (zFocusRate_ > 1e-8) {
    double f = 1, b = 0;
    if (eye == 0 || eye == 1) {
      f = screen_[2] * zFocusRate_;
      b = eye == 0 ? -xParallax_ : xParallax_;
    }
    const double g = std::sqrt(f * f + b * b);
    if (g > 0) {
      cosine = f / g;
      sine = b / g;
    }
  }
  const double rotation[9] = {cosine, 0, sine, 0, 1, 0, -sine, 0, cosine};
  double matrix[9], position[3];
  MultiplyGeometry3(rotation, cameraMatrix_, matrix);
  // The position is in view axes, so it has to turn with the camera before the sideways shift is
  // added.
  ApplyGeometry3(rotation, cameraPosition_, position);
  position[0] += eye == 1 ? -xParallax_ : xParallax_;
  target->SetCamera(matrix, position);
  // Below this threshold the target's projection screen is left as it was. Otherwise eye 0 moves
  // right, eye 1 left, and other values use the base centre.
  if (std::fabs(xScreenDelta_) > 1e-5) {
    const float x = eye == 0 ? static_cast<float>(baseScreenX_ + xScreenDelta_)
                    : eye == 1 ? static_cast<float>(baseScreenX_ - xScreenDelta_)
                               : baseScreenX_;
    const float screen[3] = {x, screen_[1], screen_[2]};
    target->SetProjectionScreen(screen, zScale_, pixelAspect_);
  }
}

// Draws each grid cell as two textured triangles. The meshes hold (columns + 1) x (rows + 1)
// points as x, y pairs, row after row.
int32_t S3DRenderParameterContext::DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t columns,
                                            uint32_t rows, const MGLPaintParam *param, MGLImageObject *image,
                                            const MGLRect *srcClip) {
  if (image == nullptr || param == nullptr) return 3;
  if (columns == 0 || rows == 0) return 0;
  // Bounding each side first keeps the 64-bit product below from wrapping. A 255 x 255 mesh has
  // exactly 65536 points and passes; 256 x 255 has 65792 and is refused.
  if (columns >= kMaxParameterMeshPoints || rows >= kMaxParameterMeshPoints || dstMesh == nullptr) return 3;
  const uint64_t perRow = static_cast<uint64_t>(columns) + 1;
  if (perRow * (static_cast<uint64_t>(rows) + 1) > kMaxParameterMeshPoints) return 3;
  double originX = 0, originY = 0, width, height;
  if (srcClip != nullptr) {
    originX = srcClip->x, originY = srcClip->y, width = srcClip->width, height = srcClip->height;
  } else {
    MGLImageBufferInfo info{};
    // A failed query counts as a 0 x 0 image, which puts all generated texture coordinates at the
    // origin.
    if (image->GetImageInfo(&info) != 0) info = MGLImageBufferInfo{};
    width = info.width, height = info.height;
  }
  auto point = [&](uint64_t i, uint64_t j, float out[2]) {
    const uint64_t at = (i * perRow + j) * 2;
    out[0] = dstMesh[at];
    out[1] = dstMesh[at + 1];
  };
  auto coord = [&](uint64_t i, uint64_t j, float out[2]) {
    // An explicit source mesh overrides the even spread, and srcClip then has no effect.
    // Otherwise, for width 100 and 4 columns, j = 3 gives originX + 75.
    if (srcMesh != nullptr) {
      const uint64_t at = (i * perRow + j) * 2;
      out[0] = srcMesh[at];
      out[1] = srcMesh[at + 1];
    } else {
      out[0] = static_cast<float>(originX + j * width / columns);
      out[1] = static_cast<float>(originY + i * height / rows);
    }
  };
  for (uint64_t i = 0; i < rows; ++i) {
    for (uint64_t j = 0; j < columns; ++j) {
      // The first half uses corners 0, 1, 2 and the second 1, 2, 3, so both share the diagonal and
      // leave no gap.
      const uint64_t corners[4][2] = {{i, j}, {i, j + 1}, {i + 1, j}, {i + 1, j + 1}};
      for (int half = 0; half < 2; ++half) {
        float q[6], u[6];
        for (int c = 0; c < 3; ++c) {
          const auto &corner = corners[half + c];
          point(corner[0], corner[1], q + c * 2);
          coord(corner[0], corner[1], u + c * 2);
        }
        // Only the final triangle keeps the caller's flags unchanged; the earlier ones are also
        // marked delayable and order-free.
        const bool last = half == 1 && i + 1 == rows && j + 1 == columns;
        MGLAffine affine = TriangleGeometryAffine(q, u);
        MGLPaintParam copy = *param;
        if (!last) copy.nFlags |= paintDelayable | paintOrderNoCare;
        // affine and q last only for this pass, so DrawImage must take what it needs from them
        // before returning.
        copy.pAffine = &affine;
        copy.pVertices = q;
        copy.countVertex = 3;
        DrawImage(&copy, image, nullptr);
      }
    }
  }
  return 0;
}

// Draws in array order without stopping on an error; the result is that of the last draw.
int32_t S3DRenderParameterContext::DrawImageList(uint32_t count, const MGLPaintParam *params,
                                                 MGLImageObject *const *images, const MGLRect *rects) {
  if (count == 0) return 0;
  if (params == nullptr || images == nullptr) return 3;
  int32_t result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    result = DrawImage(&params[i], images[i], rects != nullptr ? &rects[i] : nullptr);
  }
  return result;
}

// Replaces the caller's affine and vertices in a copy, so param stays unchanged. The triangle
// serves both as the outline and as the target of the texture mapping.
int32_t S3DRenderParameterContext::DrawTriangleImage(const float dst[6], const float src[6],
                                                     const MGLPaintParam *param, MGLImageObject *image,
                                                     const MGLRect *extra) {
  if (dst == nullptr || src == nullptr || param == nullptr) return 3;
  MGLAffine affine = TriangleGeometryAffine(dst, src);
  float clip[6];
  std::memcpy(clip, dst, sizeof(clip));
  MGLPaintParam copy = *param;
  copy.pAffine = &affine;
  copy.pVertices = clip;
  copy.countVertex = 3;
  return DrawImage(&copy, image, extra);
}

}  // namespace MovenaGL
