/*
 * Collects image draws and later turns them into indexed triangle lists. AddImage resolves each
 * request against baseAffine and baseTransparency at the time of the call, so these must be set
 * before it. It copies affines and polygon vertices into arrays the list owns, and the entries
 * point into those arrays. DrawToRenderBuffer then walks the entries in order, joins neighbours
 * with the same source image into one batch and passes it to the sink. Images are held by pointer
 * and not released here, so they must stay alive until drawing is done.
 */
#include "common/movenagl/paint/mgl_draw_image_param_list.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "common/movenagl/image/mgl_grow_array.h"
#include "system/platform/memory_hooks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLDrawImageParamList, "MovenaGL::MGLDrawImageParamList", BSLObject)

namespace {

std::atomic<MGLImageNoShadeMaterialHook> g_materialHook{nullptr};

}  // namespace

// Passing null turns drawing off. A drawing pass loads the hook once, so a change made meanwhile
// takes effect from the next pass.
void mglSetImageNoShadeMaterialHook(MGLImageNoShadeMaterialHook hook) { g_materialHook.store(hook); }

MGLDrawImageParamList::~MGLDrawImageParamList() {
  for (void *p : {static_cast<void *>(entries_), static_cast<void *>(images_), static_cast<void *>(rects_),
                  static_cast<void *>(affines_), static_cast<void *>(vertices_), static_cast<void *>(references_),
                  static_cast<void *>(positions_), static_cast<void *>(texCoords_), static_cast<void *>(colours_),
                  static_cast<void *>(indices_)}) {
    SSystem::FreeMemory(p);
  }
}

// Index i describes the same image in all three arrays. Each has its own capacity, so if a later
// one fails to grow, the earlier ones remain consistent and count_ is unchanged.
bool MGLDrawImageParamList::GrowEntries(uint32_t needed) {
  return mglGrowArray(&entries_, &capacity_, needed) && mglGrowArray(&images_, &imageCapacity_, needed) &&
         mglGrowArray(&rects_, &rectCapacity_, needed);
}

MGLAffine *MGLDrawImageParamList::AppendAffine(const MGLAffine &affine) {
  // The old address is kept as an integer because the block may be gone after growing; it then
  // serves only to work out each entry's offset.
  const auto old = reinterpret_cast<uintptr_t>(affines_);
  const uint32_t before = affineCapacity_;
  if (!mglGrowArray(&affines_, &affineCapacity_, uint64_t{affineCount_} + 1)) return nullptr;
  if (affineCapacity_ != before && old != 0) {
    // The array moved: every entry's affine moves with it.
    const uintptr_t end = old + uintptr_t{affineCount_} * sizeof(MGLAffine);
    for (uint32_t i = 0; i < count_; ++i) {
      const auto at = reinterpret_cast<uintptr_t>(entries_[i].pAffine);
      if (at >= old && at < end) entries_[i].pAffine = affines_ + (at - old) / sizeof(MGLAffine);
    }
  }
  affines_[affineCount_] = affine;
  return &affines_[affineCount_++];
}

float *MGLDrawImageParamList::AppendVertices(const float *vertices, uint32_t count) {
  const auto old = reinterpret_cast<uintptr_t>(vertices_);
  const uint32_t before = vertexCapacity_;
  // Capacity counts floats while vertexCount_ counts points. With 3 points stored, adding 4 needs
  // 14 floats, and the copy starts at float 6.
  const uint64_t needed = (uint64_t{vertexCount_} + count) * 2;
  if (!mglGrowArray(&vertices_, &vertexCapacity_, needed)) return nullptr;
  if (vertexCapacity_ != before && old != 0) {
    const uintptr_t end = old + uintptr_t{vertexCount_} * 2 * sizeof(float);
    for (uint32_t i = 0; i < count_; ++i) {
      const auto at = reinterpret_cast<uintptr_t>(entries_[i].pVertices);
      if (at >= old && at < end) entries_[i].pVertices = vertices_ + (at - old) / sizeof(float);
    }
  }
  float *copy = vertices_ + 2 * uint64_t{vertexCount_};
  std::memcpy(copy, vertices, uint64_t{count} * 2 * sizeof(float));
  vertexCount_ += count;
  return copy;
}

void MGLDrawImageParamList::AddImage(const MGLPaintParam &param, MGLImageObject *image,
                                     const MGLRect *srcRect) {
  if (image == nullptr || !GrowEntries(count_ + 1)) return;
  MGLPaintParam entry = param;
  const MGLAffine &b = baseAffine;
  const bool fixed = (param.nFlags & paintFixedPosition) != 0;
  // With a transform in play, the position is folded into the stored affine and then zeroed. A
  // base that scales by 2 and moves by 10, with an image at x = 5, stores a13 = 2 * 5 + 10 = 20.
  // Zero reads the same in fixed point, so the flag can stay set.
  if (param.pAffine != nullptr || mglIsAffineTransformed(b)) {
    double px = param.ptPaintX, py = param.ptPaintY;
    if (fixed) {
      px /= 65536.0;
      py /= 65536.0;
    }
    MGLAffine local = kMGLIdentityAffine;
    if (param.pAffine != nullptr) {
      local = *param.pAffine;
      px += local.a13;
      py += local.a23;
    }
    MGLAffine stored = mglMultiplyAffine(MGLAffine{b.a11, b.a21, b.a12, b.a22, 0, 0},
                                         MGLAffine{local.a11, local.a21, local.a12, local.a22, 0, 0});
    stored.a13 = static_cast<float>(b.a11 * px + b.a12 * py + b.a13);
    stored.a23 = static_cast<float>(b.a21 * px + b.a22 * py + b.a23);
    entry.pAffine = AppendAffine(stored);
    entry.ptPaintX = entry.ptPaintY = 0;
  } else {
    // Fixed positions count 65536 to the pixel, so a base shift of 1.5 adds 98304; whole-pixel
    // positions add 2 after rounding.
    const double scale = fixed ? 65536.0 : 1.0;
    entry.ptPaintX = static_cast<int32_t>(param.ptPaintX + std::llround(std::clamp(b.a13 * scale, -2.0e9, 2.0e9)));
    entry.ptPaintY = static_cast<int32_t>(param.ptPaintY + std::llround(std::clamp(b.a23 * scale, -2.0e9, 2.0e9)));
  }
  if ((param.nFlags & paintPolygonShaped) != 0 && param.countVertex != 0 && param.pVertices != nullptr) {
    // The points are copied so that the entry does not depend on the caller's array after this
    // call. If the copy fails, a zero count keeps the polygon from being drawn.
    entry.pVertices = AppendVertices(param.pVertices, param.countVertex);
    entry.countVertex = entry.pVertices != nullptr ? param.countVertex : 0;
  } else {
    entry.pVertices = nullptr;
    entry.countVertex = 0;
  }
  const int64_t base = std::clamp(baseTransparency, 0, 256);
  // The unsigned cast sends a negative value to the upper limit, fully transparent, whereas a
  // negative base is limited to 0. Opacities multiply: 128 with 128 gives 256 - 128 * 128 / 256 =
  // 192.
  const int64_t own = std::clamp<int64_t>(static_cast<uint32_t>(param.nTransparency), 0, 256);
  entry.nTransparency = static_cast<int32_t>(256 - (256 - base) * (256 - own) / 256);
  MGLRect rect{};
  if (srcRect != nullptr) {
    rect = *srcRect;
  } else {
    MGLImageBufferInfo info{};
    if (image->GetImageInfo(&info) == 0) {
      rect = MGLRect{0, 0, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)};
    }
  }
  entries_[count_] = entry;
  images_[count_] = image;
  rects_[count_] = rect;
  // Raised last, so the loops that redirect pointers after a growth see only complete entries.
  ++count_;
}

void MGLDrawImageParamList::DrawToRenderBuffer(MGLTriangleListSink *buffer, uint32_t mask, int32_t side) {
  const MGLImageNoShadeMaterialHook hook = g_materialHook.load();
  if (buffer == nullptr || hook == nullptr) return;  // no render subsystem: nothing to draw
  uint32_t first = 0;
  while (first < count_) {
    MGLRect sourceRect{};
    MGLImageObject *source = images_[first]->GetReferenceSource(&sourceRect, -1);
    uint32_t end = first + 1;
    // Only neighbours are joined, which preserves the painting order of overlapping images.
    while (end < count_) {
      MGLRect ignored{};
      if (images_[end]->GetReferenceSource(&ignored, -1) != source) break;
      ++end;
    }
    const uint32_t run = end - first;
    const uint32_t begin = first;
    // Advanced before any of the continue statements below, so a skipped run cannot be visited
    // again.
    first = end;
    if (source == nullptr) continue;
    MGLImageBufferInfo info{};
    // For a source 1920 wide at x = 0, side 0 gives x 0 and side 1 gives x 960, both 960 wide.
    if ((side == 0 || side == 1) && images_[begin]->GetImageInfo(&info) == 0 &&
        (info.format & formatFlagSideBySide) != 0) {
      sourceRect.width /= 2;
      sourceRect.x += side * sourceRect.width;
    }
    MGLNoShadeMaterial material{};
    // One material serves the whole run, chosen with the flags of its first entry.
    if (!hook(&material, source, entries_[begin].nFlags, 0x20000000) || (material.flags & mask) != 0) continue;
    if (!mglGrowArray(&references_, &referenceCapacity_, run)) return;
    references_[0] = sourceRect;
    for (uint32_t i = 1; i < run; ++i) images_[begin + i]->GetReferenceRectOfAtlas(&references_[i], -1);
    // This pass sizes the arrays for the filling pass below, so both must skip the same polygons.
    // A polygon of n points needs n - 2 triangles: 5 points give 3 triangles and 9 indices.
    uint64_t vertices = 0, triangles = 0;
    for (uint32_t i = 0; i < run; ++i) {
      const MGLPaintParam &e = entries_[begin + i];
      if ((e.nFlags & paintPolygonShaped) == 0) {
        vertices += 4;
        triangles += 2;
      } else if (e.pVertices != nullptr && e.countVertex > 2) {
        vertices += e.countVertex;
        triangles += e.countVertex - 2;
      }
    }
    // A run that is empty, too large or out of memory is dropped alone; later runs are still
    // tried.
    if (vertices == 0 || vertices > 0x1000000 ||
        !mglGrowArray(&positions_, &positionCapacity_, vertices * 4) ||
        !mglGrowArray(&texCoords_, &texCoordCapacity_, vertices * 2) ||
        !mglGrowArray(&colours_, &colourCapacity_, vertices * 2) ||
        !mglGrowArray(&indices_, &indexCapacity_, triangles * 3)) {
      continue;
    }
    uint32_t v = 0, t = 0;
    for (uint32_t i = 0; i < run; ++i) {
      const MGLPaintParam &e = entries_[begin + i];
      const MGLRect &r = rects_[begin + i];
      const MGLRect &ref = references_[i];
      const float quad[8] = {0, 0, 0, static_cast<float>(r.height), static_cast<float>(r.width),
                             static_cast<float>(r.height), static_cast<float>(r.width), 0};
      const float *points = quad;
      uint32_t n = 4;
      if ((e.nFlags & paintPolygonShaped) != 0) {
        if (e.pVertices == nullptr || e.countVertex <= 2) continue;
        points = e.pVertices;
        n = e.countVertex;
      }
      float px = static_cast<float>(e.ptPaintX), py = static_cast<float>(e.ptPaintY);
      if ((e.nFlags & paintFixedPosition) != 0) {
        px /= 65536.0f;
        py /= 65536.0f;
      }
      MGLAffine l = kMGLIdentityAffine;
      float tx = px, ty = py;
      if (e.pAffine != nullptr) {
        l = *e.pAffine;
        tx = px + l.a13;
        ty = py + l.a23;
      }
      const float z = (e.nFlags & paintWithZOrder) != 0 ? e.zOrder : 0.0f;
      uint32_t multiply = 0xFFFFFFFF, add = 0;
      const uint32_t apply = (e.nFlags >> paintApplyShifter) & 0xFF;
      if (apply == 0x80) add = e.rgbColorParam;
      if (apply == 0x82) multiply = e.rgbColorParam;
      const uint32_t transparency = static_cast<uint32_t>(e.nTransparency);
      if (transparency <= 255) {
        // Transparency replaces the alpha of the multiply colour, while the add colour is scaled
        // byte by byte so no carry reaches the next channel. At 128, alpha becomes 127 and an add
        // channel of 200 becomes 200 * 128 / 256 = 100.
        multiply = (multiply & 0x00FFFFFF) | ((255 - transparency) << 24);
        uint32_t scaled = 0;
        for (int k = 0; k < 32; k += 8) scaled |= ((((add >> k) & 255) * (256 - transparency)) >> 8) << k;
        add = scaled;
      } else {
        multiply &= 0x00FFFFFF;
      }
      const uint32_t base = v;
      for (uint32_t k = 0; k < n; ++k, ++v) {
        const float x = points[2 * k], y = points[2 * k + 1];
        positions_[4 * v] = l.a11 * x + l.a12 * y + tx;
        positions_[4 * v + 1] = l.a21 * x + l.a22 * y + ty;
        positions_[4 * v + 2] = z;
        positions_[4 * v + 3] = 0;
        // Texture coordinates are in source pixels and use the point before its transform. Point x
        // = 0 with a source rectangle at 16 and an atlas position of 256 samples at 272.
        texCoords_[2 * v] = x + static_cast<float>(r.x) + static_cast<float>(ref.x);
        texCoords_[2 * v + 1] = y + static_cast<float>(r.y) + static_cast<float>(ref.y);
        colours_[2 * v] = multiply;
        colours_[2 * v + 1] = add;
      }
      // A fan around the entry's first vertex: with base 4 and n = 4 it writes (4, 5, 6) and (4,
      // 6, 7).
      for (uint32_t k = 2; k < n; ++k, ++t) {
        indices_[3 * t] = base;
        indices_[3 * t + 1] = base + k - 1;
        indices_[3 * t + 2] = base + k;
      }
    }
    // The arrays are refilled for the next run, so the sink must have finished with them when this
    // call returns.
    buffer->AddIndexedTriangleList(material.material, 3, t, v, positions_, nullptr, texCoords_,
                                   colours_, indices_);
  }
}

}  // namespace MovenaGL
