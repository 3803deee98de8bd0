// A list of image drawings that a render context submits as a few indexed triangle lists,
// one per run of entries that share a source texture.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/paint/mgl_paint_types.h"

namespace MovenaGL {

class S3DMaterial;

// What a render buffer offers the list: the render subsystem's buffers derive from it.
class MGLTriangleListSink {
 public:
  virtual ~MGLTriangleListSink() = default;
  // positions: (x, y, z, 0) per vertex; texCoords: two floats in source pixels; colours: two
  // u32 per vertex (multiply, add); indices: three per triangle. vertexFormat is 3 here.
  virtual int32_t AddIndexedTriangleList(S3DMaterial *material, uint32_t vertexFormat,
                                         uint32_t triangleCount, uint32_t vertexCount,
                                         const float *positions, const float *normals,
                                         const float *texCoords, const uint32_t *colours,
                                         const uint32_t *indices) = 0;
};

// The device material that draws an image without shading, and its flags word.
struct MGLNoShadeMaterial {
  S3DMaterial *material;
  uint32_t flags;
};
// Installed by the render subsystem; false when no material can be made.
using MGLImageNoShadeMaterialHook = bool (*)(MGLNoShadeMaterial *out, MGLImageObject *image,
                                             uint32_t paintFlags, uint32_t mode);
void mglSetImageNoShadeMaterialHook(MGLImageNoShadeMaterialHook hook);

class MGLDrawImageParamList : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLDrawImageParamList)

 public:
  MGLDrawImageParamList() = default;
  ~MGLDrawImageParamList() override;
  MGLDrawImageParamList(const MGLDrawImageParamList &) = delete;
  MGLDrawImageParamList &operator=(const MGLDrawImageParamList &) = delete;

  // Appends one entry (nothing for a null image).
  void AddImage(const MGLPaintParam &param, MGLImageObject *image, const MGLRect *srcRect);
  // Emits every entry as triangle lists; runs whose material flags share a bit with mask are
  // skipped. side 0 or 1 picks one eye of side-by-side sources.
  void DrawToRenderBuffer(MGLTriangleListSink *buffer, uint32_t mask, int32_t side);

  uint32_t GetCount() const { return count_; }
  uint32_t GetCapacity() const { return capacity_; }
  const MGLPaintParam *GetEntries() const { return entries_; }
  MGLImageObject *const *GetImages() const { return images_; }
  const MGLRect *GetSourceRects() const { return rects_; }
  // Owners clear the list for reuse; the arrays keep their storage.
  void Reset() { count_ = affineCount_ = vertexCount_ = 0; }

  MGLAffine baseAffine = kMGLIdentityAffine;  // applied after every entry's own
  int32_t baseTransparency = 0;

 private:
  bool GrowEntries(uint32_t needed);
  MGLAffine *AppendAffine(const MGLAffine &affine);
  float *AppendVertices(const float *vertices, uint32_t count);

  MGLPaintParam *entries_ = nullptr;
  uint32_t count_ = 0, capacity_ = 0;
  MGLImageObject **images_ = nullptr;
  uint32_t imageCapacity_ = 0;
  MGLRect *rects_ = nullptr;
  uint32_t rectCapacity_ = 0;
  MGLAffine *affines_ = nullptr;
  uint32_t affineCount_ = 0, affineCapacity_ = 0;
  float *vertices_ = nullptr;  // (x, y) pairs
  uint32_t vertexCount_ = 0, vertexCapacity_ = 0;
  // Render scratch, kept between draws.
  MGLRect *references_ = nullptr;
  uint32_t referenceCapacity_ = 0;
  float *positions_ = nullptr;
  uint32_t positionCapacity_ = 0;
  float *texCoords_ = nullptr;
  uint32_t texCoordCapacity_ = 0;
  uint32_t *colours_ = nullptr;
  uint32_t colourCapacity_ = 0;
  uint32_t *indices_ = nullptr;
  uint32_t indexCapacity_ = 0;
};

}  // namespace MovenaGL
