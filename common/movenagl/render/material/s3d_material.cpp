/*
 * Implements a material whose surface and texture setters store the new value and then mark every
 * listener node as modified. Front and back textures go through one routine that fills a layer.
 * The listener lock guards the node list only, not the surfaces. On destruction the watches are
 * told first, and the nodes are deleted after that.
 */
#include "common/movenagl/render/material/s3d_material.h"

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/render/material/s3d_material_end_watch.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "system/object/s_smart_object.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DMaterial, "MovenaGL::S3DMaterial", SSystem::SObject)

SurfaceAttribute DefaultSurfaceAttribute() {
  // The empty braces zero every field, so only fields with a non-zero default are set below.
  SurfaceAttribute a{};
  a.colorBase = {0xFFFFFF, 0};
  a.nDeepnessPower = 256;
  a.fpToonShadeThreshold = 0.5f;
  a.fpToonShadeBrightness = 0.5f;
  a.rgbSpecularColor = 0xFFFFFF;
  a.fpBorderThicknessA = 1.0f;
  a.colorBackLight = {0xFFFFFF, 0};
  a.fpRimLightDeepness = 0.1f;
  a.rgbRimLightColor = 0xFFFFFF;
  return a;
}

S3DMaterial::S3DMaterial() = default;

// The copy starts with its own lock and an empty node list; shared nodes would be deleted twice.
S3DMaterial::S3DMaterial(const S3DMaterial &other)
    : SSystem::SObject(other),
      front_(other.front_),
      subTextureZ_(other.subTextureZ_),
      backEnabled_(other.backEnabled_),
      back_(other.back_) {}

S3DMaterial::~S3DMaterial() {
  // Those naming this material let go first, while it is whole (a replay using it is waited for).
  S3DMaterialEndWatch::TellWatchesOf(this);
  SSystem::SCriticalSection::ScopedLock lock(&listenerLock_);
  while (listeners_ != nullptr) {
    S3DMaterialListener *node = listeners_;
    listeners_ = node->next;
    delete node;
  }
}

S3DMaterial &S3DMaterial::DefaultMaterial() {
  // The pointer is never deleted, so the material stays usable during program exit, and a local
  // static is initialised once even with several threads. Callers share the object: a change
  // through the reference reaches them all.
  static S3DMaterial *material = [] {
    auto *m = new S3DMaterial;
    SurfaceAttribute a = DefaultSurfaceAttribute();
    a.flagsShading = shadingMethodGouraud | shadingSingleSidePlane;
    a.colorBase = {0, 0xFFFFFF};
    a.nDiffusion = 256;
    m->front_.attribute = a;
    return m;
  }();
  return *material;
}

void S3DMaterial::MarkListeners() {
  SSystem::SCriticalSection::ScopedLock lock(&listenerLock_);
  for (S3DMaterialListener *node = listeners_; node != nullptr; node = node->next) {
    node->modified.store(1, std::memory_order_relaxed);
  }
}

// From here on the material deletes the node, so it must come from new and be attached only once:
// attaching the head again would make its next point to itself and the walks endless.
void S3DMaterial::AttachListener(S3DMaterialListener *listener) {
  if (listener == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&listenerLock_);
  listener->next = listeners_;
  listeners_ = listener;
}

bool S3DMaterial::RemoveListener(S3DMaterialListener *listener) {
  SSystem::SCriticalSection::ScopedLock lock(&listenerLock_);
  // Walks the links instead of the nodes, so removing the head needs no special case. listener is
  // only compared until it is found, so an unattached pointer is never followed.
  for (S3DMaterialListener **link = &listeners_; *link != nullptr; link = &(*link)->next) {
    if (*link == listener) {
      *link = listener->next;
      delete listener;
      return true;
    }
  }
  return false;
}

void S3DMaterial::SetSurfaceAttribute(const SurfaceAttribute &attribute) {
  // Stored before the marking: the other way round, a dependant could react to the mark, read the
  // old record and miss the change.
  front_.attribute = attribute;
  MarkListeners();
}

void S3DMaterial::SetBackSurfaceAttribute(const SurfaceAttribute &attribute) {
  back_.attribute = attribute;
  MarkListeners();
}

void S3DMaterial::EnableBackSurfaceAttribute(bool enable) {
  backEnabled_ = enable;
  MarkListeners();
}

void S3DMaterial::StoreLayer(Surface &surface, MGLImageObject *image, uint32_t layer,
                             uint32_t type, const wchar_t *name, float apply, float param1,
                             SSystem::SObject *holder) {
  if (layer >= kLayerCount) return;
  TextureLayer &target = surface.layers[layer];
  auto *box = holder != nullptr ? BSLCast<SSystem::SSmartObject>(holder) : nullptr;
  // The box counts only if it wraps this very image; otherwise the layer refers to the image
  // without keeping it alive.
  const bool owns = image != nullptr && box != nullptr && box->GetWrappedObject() == static_cast<BSLObject *>(image);
  // The image itself is what the layer reads: a box may hand its image on to another owner.
  target.image = image;
  target.holder.Attach(owns ? box : nullptr);
  target.typeFlags = type;
  target.apply = apply;
  target.param1 = param1;
  if (name != nullptr) {
    target.name.AssignWide(name);
  } else {
    // A null name erases the previous one, so the layer does not keep the name of an earlier
    // image.
    target.name.SetNull();
  }
  MarkListeners();
}

void S3DMaterial::SetTexture(MGLImageObject *image, uint32_t layer, uint32_t type,
                             const wchar_t *name, float apply, float param1,
                             SSystem::SObject *holder) {
  StoreLayer(front_, image, layer, type, name, apply, param1, holder);
}

void S3DMaterial::SetBackTexture(MGLImageObject *image, uint32_t layer, uint32_t type,
                                 const wchar_t *name, float apply, float param1,
                                 SSystem::SObject *holder) {
  StoreLayer(back_, image, layer, type, name, apply, param1, holder);
}

void S3DMaterial::AddImageEndScope(const std::shared_ptr<MGLImageEndScope> &scope) {
  // Both faces are covered whatever backEnabled_ says, ten layers in all.
  for (Surface *surface : {&front_, &back_}) {
    for (TextureLayer &layer : surface->layers) layer.image.AddScope(scope);
  }
}

MGLImageObject *S3DMaterial::GetTexture(uint32_t layer) const {
  return layer < kLayerCount ? front_.layers[layer].image : nullptr;
}

MGLImageObject *S3DMaterial::GetBackTexture(uint32_t layer) const {
  return layer < kLayerCount ? back_.layers[layer].image : nullptr;
}

}  // namespace MovenaGL
