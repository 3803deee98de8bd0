/*
 * Gives an image its unlit materials for 2D drawing. The selection turns paint flags into shading
 * flags, finds or attaches the image's material set, reduces the flags to a mode and a depth index
 * and takes that material from the set. Slots fill on first request and are published atomically,
 * so several threads may ask for the same one at once. The materials belong to the set and end
 * with it, so callers must not delete them.
 */
#include "common/movenagl/render/material/mgl_image_no_shade_material.h"

#include <atomic>
#include <new>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLImageNoShadeMaterialInterface, "MovenaGL::MGLImageNoShadeMaterialInterface",
                            MGLImageBufferInterface)

namespace {

constexpr uint64_t kNoShadeCommon = shadingTextureMapping | shadingNoShadowObject | shadingNoReflectObject;
// Indexed by mode, in the numbering SelectImageMaterial assigns, so the two must change together.
constexpr uint64_t kNoShadeModeFlags[MGLImageNoShadeMaterialInterface::kModeCount] = {
    0x400, 0, 0x20000400, 0x820000400, 0x20000E00};
constexpr uint64_t kNoShadeDepthFlags[MGLImageNoShadeMaterialInterface::kDepthCount] = {0, shadingNoZBuffer,
                                                                                          shadingZBufferNoWrite};
constexpr uint64_t kNoShadeDithering = 0x800;

bool NoShadeMaterialHook(MGLNoShadeMaterial *out, MGLImageObject *image, uint32_t paintFlags, uint32_t extra) {
  bool smoothing = false;
  S3DMaterial *material = MGLImageNoShadeMaterialInterface::SelectImageMaterial(image, paintFlags, extra, &smoothing);
  if (material == nullptr) return false;
  // A null out asks only whether a material can be had; flags carries the low 32 bits of the
  // shading flags.
  if (out != nullptr) {
    out->material = material;
    out->flags = static_cast<uint32_t>(material->GetSurfaceAttribute().flagsShading);
  }
  return true;
}

}  // namespace

MGLImageNoShadeMaterialInterface::MGLImageNoShadeMaterialInterface(MGLImageObject *image)
    : MGLImageBufferInterface(kindNoShadeMaterial), image_(image) {}

MGLImageNoShadeMaterialInterface::~MGLImageNoShadeMaterialInterface() {
  // Relaxed loads suffice, since no thread may still be using the set when it is destroyed. Empty
  // slots hold null, which delete accepts.
  for (std::atomic<S3DMaterial *> &material : materials_) delete material.load(std::memory_order_relaxed);
}

// Mode 2 with depth 1 lives in slot 2 * 3 + 1 = 7. The result is null for an index out of range or
// when memory runs out.
S3DMaterial *MGLImageNoShadeMaterialInterface::GetMaterial(uint32_t mode, uint32_t depth) const {
  if (mode >= kModeCount || depth >= kDepthCount) return nullptr;
  std::atomic<S3DMaterial *> &slot = materials_[mode * kDepthCount + depth];
  // Acquire pairs with the release in the exchange below, so the material is seen with its
  // attribute and texture already set.
  if (S3DMaterial *made = slot.load(std::memory_order_acquire)) return made;
  // Made on first use: a first frame of many images draws each in one or two ways only.
  auto *material = new (std::nothrow) S3DMaterial;
  if (material == nullptr) return nullptr;
  SurfaceAttribute attribute = DefaultSurfaceAttribute();
  attribute.flagsShading = kNoShadeModeFlags[mode] | kNoShadeDepthFlags[depth] | kNoShadeCommon;
  material->SetSurfaceAttribute(attribute);
  material->EnableBackSurfaceAttribute(false);
  MGLImageObject *texture = image_ != nullptr ? image_->GetImageObject() : nullptr;
  if (texture != nullptr) material->SetTexture(texture, 0, 0, nullptr, 1.0f, 0.0f);
  S3DMaterial *expected = nullptr;
  // On a lost race expected receives the winner's pointer, so both threads return the same
  // material and the spare one is deleted.
  if (slot.compare_exchange_strong(expected, material, std::memory_order_acq_rel)) return material;
  delete material;  // another thread made it first
  return expected;
}

MGLImageNoShadeMaterialInterface *MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(MGLImageObject *image,
                                                                                            MGLRect *rect) {
  if (image == nullptr) return nullptr;
  MGLRect place{0, 0, 0, 0};
  MGLImageBufferInterface *found = image->FindDeviceBuffer(kindNoShadeMaterial, &place, true);
  if (found == nullptr) {
    auto *set = new (std::nothrow) MGLImageNoShadeMaterialInterface(image);
    if (set == nullptr) return nullptr;
    if (!image->AttachBufferListener(set, false)) {
      delete set;
      return nullptr;
    }
    place = MGLRect{0, 0, 0, 0};
    // Looked up again after attaching, because the place handed to rect comes from the lookup.
    found = image->FindDeviceBuffer(kindNoShadeMaterial, &place, true);
  }
  if (rect != nullptr) *rect = place;
  if (found == nullptr) return nullptr;
  return static_cast<MGLImageNoShadeMaterialInterface *>(
      found->DynamicCast(BSL_RUNTIME_CLASS(MGLImageNoShadeMaterialInterface)));
}

S3DMaterial *MGLImageNoShadeMaterialInterface::SelectImageMaterial(MGLImageObject *image, uint64_t f,
                                                                   uint64_t extraShading, bool *smoothing) {
  uint64_t m = extraShading;
  // Tested first, so no-write wins when both z-order flags are set; with neither, the depth buffer
  // is off.
  if ((f & paintWithZOrderNoWrite) != 0) {
    m |= shadingZBufferNoWrite;
  } else if ((f & paintWithZOrder) == 0) {
    m |= shadingNoZBuffer;
  }
  bool smooth = false;
  if (((f >> 24) & 0xFF) == 0x80) {
    m |= shadingMakeBlendAdd | shadingTextureSmoothing;
  } else if ((f & paintUnsmoothStretch) == 0) {
    m |= shadingVertexAlpha | shadingTextureSmoothing;
    smooth = true;
  }
  // Stored before the set is looked up, so it is valid even when null is returned.
  if (smoothing != nullptr) *smoothing = smooth;
  MGLImageNoShadeMaterialInterface *set = GetImageNoShadeMaterials(image, nullptr);
  if (set == nullptr) return nullptr;
  // The order of the tests matters because m can carry several of these bits: smoothed painting
  // sets both vertex alpha and smoothing and gets mode 2, while paintUnsmoothStretch without
  // additive blending or extra shading leaves mode 1.
  uint32_t mode = 1;
  if ((m & kNoShadeDithering) != 0) {
    mode = 4;
  } else if ((m & shadingMakeBlendAdd) != 0) {
    mode = 3;
  } else if ((m & shadingVertexAlpha) != 0) {
    mode = 2;
  } else if ((m & shadingTextureSmoothing) != 0) {
    mode = 0;
  }
  const uint32_t depth = (m & shadingNoZBuffer) != 0 ? 1 : (m & shadingZBufferNoWrite) != 0 ? 2 : 0;
  return set->GetMaterial(mode, depth);
}

void mglInstallImageNoShadeMaterials() { mglSetImageNoShadeMaterialHook(&NoShadeMaterialHook); }

}  // namespace MovenaGL
