/*
 * Keeps the state that painters share: target images, view port and a linked stack of matrices
 * with transparencies. It also reduces lists, triangles and meshes to calls of the virtual
 * DrawImage, which the derived painter supplies. A mesh is cut into triangles, MapTriangle finds
 * the matrix for each, and the triangle goes out as a polygon-shaped image. Stack entries come
 * from the system allocator and are freed by PopTransformation, which the destructor reaches
 * through ResetTransformation.
 */
#include "common/movenagl/paint/mgl_paint_parameter_context.h"

#include <algorithm>
#include <cmath>

#include "system/platform/memory_hooks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLPaintContextInterface, "MovenaGL::MGLPaintContextInterface",
                            SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLPaintParameterContext, "MovenaGL::MGLPaintParameterContext",
                            MGLPaintContextInterface)

namespace {
// Transparency runs from 0, opaque, to 256, invisible; 300 becomes 256. The limit keeps the
// product in AppendTransformation from going negative.
int32_t ClampTransparency(uint32_t t) { return t > 256 ? 256 : static_cast<int32_t>(t); }
}  // namespace

MGLPaintParameterContext::~MGLPaintParameterContext() { ResetTransformation(); }

int32_t MGLPaintParameterContext::GetViewPort(MGLRect *view) {
  if (view != nullptr) *view = viewPort_;
  return 0;
}

// Cuts the view to an image of the given size, using inclusive edges in 64 bits. A view at x = -10
// of width 50 on a 30 pixel wide image gives x = 0 and width 30. An empty result, or one too large
// for 32 bits, clears the output and returns false.
bool MGLPaintParameterContext::IntersectView(const MGLRect *view, uint32_t width, uint32_t height,
                                             MGLRect *out) {
  int64_t x = 0, y = 0, right = int64_t{width} - 1, bottom = int64_t{height} - 1;
  if (view != nullptr) {
    x = std::max<int64_t>(view->x, 0);
    y = std::max<int64_t>(view->y, 0);
    right = std::min<int64_t>(int64_t{view->x} + view->width - 1, right);
    bottom = std::min<int64_t>(int64_t{view->y} + view->height - 1, bottom);
  }
  if (right < x || bottom < y || right - x + 1 > 0x7FFFFFFF || bottom - y + 1 > 0x7FFFFFFF) {
    *out = MGLRect{};
    return false;
  }
  *out = MGLRect{static_cast<int32_t>(x), static_cast<int32_t>(y),
                 static_cast<int32_t>(right - x + 1), static_cast<int32_t>(bottom - y + 1)};
  return true;
}

int32_t MGLPaintParameterContext::AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                                                    const MGLRect *view) {
  // The pointers are stored before the checks, so they replace the earlier ones even when the call
  // returns 3 or 1. An image of zero size leaves an empty view port and gives 1.
  target_ = target;
  zBuffer_ = zBuffer;
  if (target == nullptr) return 3;
  MGLImageBufferInfo info{};
  target->GetImageInfo(&info);
  return IntersectView(view, info.width, info.height, &viewPort_) ? 0 : 1;
}

int32_t MGLPaintParameterContext::DetachTargetImage() {
  target_ = nullptr;
  zBuffer_ = nullptr;
  return 0;
}

int32_t MGLPaintParameterContext::AppendTransformation(const MGLAffine &affine, uint32_t transparency) {
  const int32_t t = ClampTransparency(transparency);
  // On an empty stack the given values become the first entry, with nothing to combine them with.
  if (top_ == nullptr) {
    auto *entry = static_cast<Transformation *>(SSystem::AllocateMemory(sizeof(Transformation)));
    if (entry == nullptr) return 1;
    *entry = Transformation{nullptr, affine, t};
    top_ = entry;
    return 0;
  }
  // The new matrix is the right factor, so it acts on points before the one already there.
  top_->affine = mglMultiplyAffine(top_->affine, affine);
  // The opacities are multiplied: 128 and 128 give 256 - ((128 * 128) >> 8) = 192, that is, half
  // of a half remains visible.
  top_->transparency = 256 - (((256 - top_->transparency) * (256 - t)) >> 8);
  return 0;
}

int32_t MGLPaintParameterContext::SetTransformation(const MGLAffine &affine, uint32_t transparency) {
  // An empty stack gets an entry first, so there is always one to overwrite; 1 means that its
  // memory could not be had.
  if (top_ == nullptr && PushTransformation() != 0) return 1;
  top_->affine = affine;
  top_->transparency = ClampTransparency(transparency);
  return 0;
}

int32_t MGLPaintParameterContext::CurrentAffine(MGLAffine *affine) {
  if (top_ == nullptr) {
    // The output is usable even with the code 1: without an entry the identity applies.
    if (affine != nullptr) *affine = kMGLIdentityAffine;
    return 1;
  }
  if (affine != nullptr) *affine = top_->affine;
  return 0;
}

int32_t MGLPaintParameterContext::CurrentTransparency() { return top_ != nullptr ? top_->transparency : 0; }

int32_t MGLPaintParameterContext::PushTransformation() {
  auto *entry = static_cast<Transformation *>(SSystem::AllocateMemory(sizeof(Transformation)));
  if (entry == nullptr) return 1;
  *entry = top_ != nullptr ? *top_ : Transformation{nullptr, kMGLIdentityAffine, 0};
  // Has to follow the copy, which brought along the old top's own link; without it, popping would
  // skip that entry.
  entry->below = top_;
  top_ = entry;
  return 0;
}

int32_t MGLPaintParameterContext::PopTransformation() {
  if (top_ == nullptr) return 1;
  Transformation *entry = top_;
  // The link is read before the entry is freed.
  top_ = entry->below;
  SSystem::FreeMemory(entry);
  return 0;
}

int32_t MGLPaintParameterContext::ResetTransformation() {
  while (top_ != nullptr) PopTransformation();
  return 0;
}

int32_t MGLPaintParameterContext::DrawImageList(uint32_t count, const MGLPaintParam *params,
                                                MGLImageObject *const *images, const MGLRect *rects) {
  int32_t result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Later images are drawn even after a failure, and only the last one's code is returned; an
    // empty list gives 0.
    result = DrawImage(&params[i], images[i], rects != nullptr ? &rects[i] : nullptr);
  }
  return result;
}

// Solves for the matrix taking the source triangle's two edges to the target's, then sets the
// offset so that the first corners meet. Source (0,0), (4,0), (0,4) and target (10,10), (18,10),
// (10,18) give det = 16, a11 = 32 / 16 = 2, a22 = 2 and offsets of 10.
MGLAffine MGLPaintParameterContext::MapTriangle(const float *dst, const float *src) {
  const double e1x = src[2] - src[0], e1y = src[3] - src[1];
  const double e2x = src[4] - src[0], e2y = src[5] - src[1];
  const double f1x = dst[2] - dst[0], f1y = dst[3] - dst[1];
  const double f2x = dst[4] - dst[0], f2y = dst[5] - dst[1];
  const double det = e1x * e2y - e1y * e2x;
  // A source triangle with almost no area gives coefficients near zero rather than a division by
  // about zero.
  const double k = std::fabs(det) > 1e-8 ? 1.0 / det : det;
  MGLAffine a{};
  a.a11 = static_cast<float>((f1x * e2y - f2x * e1y) * k);
  a.a21 = static_cast<float>((f1y * e2y - f2y * e1y) * k);
  a.a12 = static_cast<float>(-(f1x * e2x - f2x * e1x) * k);
  a.a22 = static_cast<float>(-(f1y * e2x - f2y * e1x) * k);
  a.a13 = static_cast<float>(dst[0] - (a.a11 * double{src[0]} + a.a12 * double{src[1]}));
  a.a23 = static_cast<float>(dst[1] - (a.a21 * double{src[0]} + a.a22 * double{src[1]}));
  return a;
}

int32_t MGLPaintParameterContext::DrawImageTriangle(const float *dst, const float *src,
                                                    const MGLPaintParam *param, MGLImageObject *image) {
  if (dst == nullptr || src == nullptr || param == nullptr) return 3;
  // The copy leaves the caller's parameters unchanged. It points at the local matrix and at src,
  // so it is valid only during this call, and the caller's own matrix is replaced, not combined.
  MGLPaintParam copy = *param;
  const MGLAffine affine = MapTriangle(dst, src);
  copy.nFlags |= paintPolygonShaped;
  copy.pAffine = &affine;
  copy.pVertices = src;
  copy.countVertex = 3;
  return DrawImage(&copy, image, nullptr);
}

int32_t MGLPaintParameterContext::DrawMesh(const float *dstMesh, const float *srcMesh,
                                           uint32_t widthMesh, uint32_t heightMesh,
                                           const MGLPaintParam *param, MGLImageObject *image,
                                           const MGLRect *srcClip) {
  if (image == nullptr) return 3;
  if (widthMesh == 0 || heightMesh == 0) return 0;
  if (dstMesh == nullptr || param == nullptr) return 3;
  // A mesh of n cells has n + 1 vertices per row. The 64-bit type also widens the index products
  // below.
  const uint64_t columns = uint64_t{widthMesh} + 1;
  auto sourceVertex = [&](uint32_t i, uint32_t j, float out[2]) {
    if (srcMesh != nullptr) {
      out[0] = srcMesh[2 * (i * columns + j)];
      out[1] = srcMesh[2 * (i * columns + j) + 1];
      return;
    }
    MGLRect clip{};
    if (srcClip != nullptr) {
      clip = *srcClip;
    } else {
      MGLImageBufferInfo info{};
      image->GetImageInfo(&info);
      clip = MGLRect{0, 0, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)};
    }
    // Without source vertices the clip, or else the whole image, is divided evenly: column 3 of 4
    // over a width of 64 lies at 48.
    out[0] = static_cast<float>(clip.x + static_cast<double>(j) * clip.width / widthMesh);
    out[1] = static_cast<float>(clip.y + static_cast<double>(i) * clip.height / heightMesh);
  };
  MGLPaintParam copy = *param;
  copy.nFlags |= paintPolygonShaped | paintDelayable | paintOrderNoCare;
  copy.countVertex = 3;
  int32_t result = 0;
  for (uint32_t i = 0; i < heightMesh; ++i) {
    for (uint32_t j = 0; j < widthMesh; ++j) {
      // Both triangles share the diagonal from the upper right to the lower left vertex, so
      // together they cover the cell.
      const uint32_t corners[2][3][2] = {{{i, j}, {i, j + 1}, {i + 1, j}},
                                         {{i, j + 1}, {i + 1, j}, {i + 1, j + 1}}};
      for (int t = 0; t < 2; ++t) {
        float src[6], dst[6];
        for (int v = 0; v < 3; ++v) {
          const uint32_t r = corners[t][v][0], c = corners[t][v][1];
          sourceVertex(r, c, src + 2 * v);
          dst[2 * v] = dstMesh[2 * (r * columns + c)];
          dst[2 * v + 1] = dstMesh[2 * (r * columns + c) + 1];
        }
        // The very last triangle is sent without the two flags set above, even if the caller had
        // set them.
        if (t == 1 && i + 1 == heightMesh && j + 1 == widthMesh) {
          copy.nFlags &= ~uint32_t{paintDelayable | paintOrderNoCare};
        }
        const MGLAffine affine = MapTriangle(dst, src);
        copy.pAffine = &affine;
        copy.pVertices = src;
        // The clip is not passed on: DrawImage measures polygon vertices from the clip's corner,
        // whereas these are already positions in the whole image.
        result = DrawImage(&copy, image, nullptr);
      }
    }
  }
  return result;
}

}  // namespace MovenaGL
