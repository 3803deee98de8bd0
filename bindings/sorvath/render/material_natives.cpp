// RuxalTez4.Material: a surface material's shading attributes (edited in place through a
// pointer), its back-surface switch and its five texture layers per surface.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "bindings/sorvath/frame/l_array_buf_alias.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/image/borrowed_image_lock.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLImageObject;
using MovenaGL::S3DMaterial;

constexpr char32_t kImageClass[] = U"RuxalTez4.Image";
// Scripts see the attribute record as 128 bytes: the packed 124 and the surface's padding
// before its layers, so the pointer never reaches a layer's image pointer.
constexpr uint64_t kAttributeBytes = 128;
// GCC and Clang place the members of this record as a plain one; the check only reads it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(S3DMaterial::Surface, layers) >= kAttributeBytes);
#pragma GCC diagnostic pop
// The slots the wrapper keeps texture images in: face layers 0-4, back layers 5-9.
constexpr size_t kBackKeepBase = S3DMaterial::kLayerCount;

S3DMaterial *This(LNativeArgs &args) { return args.NeedEngineObject<S3DMaterial>(); }

const S3DMaterial::Surface &SurfaceOf(const S3DMaterial &material, bool back) {
  return back ? material.GetBackSurface() : material.GetFrontSurface();
}

// The layer of the index read next, or null for one outside 0-4 (negative included).
const S3DMaterial::TextureLayer *NextLayer(LNativeArgs &args, const S3DMaterial &material, bool back) {
  const auto index = static_cast<uint32_t>(args.NextInt32());
  return index < S3DMaterial::kLayerCount ? &SurfaceOf(material, back).layers[index] : nullptr;
}

void ReturnAttributes(LContext &context, bool back) {
  LNativeArgs args(context);
  S3DMaterial *material = This(args);
  if (material == nullptr) return;
  auto *reference = static_cast<LReference *>(args.LastHeld().get());
  // The record is edited in place: the material is told by updateBuffer.
  auto &attribute = const_cast<MovenaGL::SurfaceAttribute &>(SurfaceOf(*material, back).attribute);
  auto *owning = dynamic_cast<LOwningReference *>(reference);
  ReturnAlias(context, &attribute, kAttributeBytes, MakeReference(reference->GetLockedTarget()),
              owning != nullptr ? &owning->Aliases() : nullptr);
}

void ReturnTexture(LContext &context, bool back) {
  LNativeArgs args(context);
  S3DMaterial *material = This(args);
  if (material == nullptr) return;
  const S3DMaterial::TextureLayer *layer = NextLayer(args, *material, back);
  if (layer == nullptr || layer->image == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, kImageClass, MakeReference(layer->image));
  ReturnObject(context, wrapper.Get());
}

void ReturnTextureType(LContext &context, bool back) {
  LNativeArgs args(context);
  S3DMaterial *material = This(args);
  if (material == nullptr) return;
  const S3DMaterial::TextureLayer *layer = NextLayer(args, *material, back);
  context.SetResultInteger(layer != nullptr ? layer->typeFlags & 0xFF : 0);
}

void ReturnTextureValue(LContext &context, bool back, float S3DMaterial::TextureLayer::*member) {
  LNativeArgs args(context);
  S3DMaterial *material = This(args);
  if (material == nullptr) return;
  const S3DMaterial::TextureLayer *layer = NextLayer(args, *material, back);
  context.SetResultDouble(layer != nullptr ? static_cast<double>(layer->*member) : 0.0);
}

void FindTextureType(LContext &context, bool back) {
  LNativeArgs args(context);
  S3DMaterial *material = This(args);
  if (material == nullptr) return;
  const int32_t type = args.NextInt32();
  int64_t found = -1;
  const S3DMaterial::Surface &surface = SurfaceOf(*material, back);
  for (uint32_t i = 0; i < S3DMaterial::kLayerCount && found < 0; ++i) {
    const S3DMaterial::TextureLayer &layer = surface.layers[i];
    if (layer.image != nullptr && static_cast<int32_t>(layer.typeFlags & 0xFF) == type) found = i;
  }
  context.SetResultInteger(found);
}

// A borrowed image (a sprite's shown one) is set under the lock its sprite frees it under.
void SetLayer(LContext &context, bool back) {
  const BorrowedImageLock borrowed(context, {1});
  LNativeArgs args(context);
  S3DMaterial *material = This(args);
  if (material == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  // No image, or something that is no image, leaves the layer without one: no error.
  MGLImageObject *image = args.NextEngineObject<MGLImageObject>();
  std::shared_ptr<Object> imageHeld = image != nullptr ? args.LastHeld() : nullptr;
  // The layer shares the box the image value owns its image through (none for a value that
  // only refers to the image), so the image lives as long as the layer, copies included.
  auto *imageReference = dynamic_cast<LReference *>(imageHeld.get());
  SSystem::SObject *holder = imageReference != nullptr ? imageReference->GetLockedTarget() : nullptr;
  const auto index = static_cast<uint32_t>(args.NextInt32());
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  const auto apply = static_cast<float>(args.NextDouble());
  const auto param = static_cast<float>(args.NextDouble());
  if (index >= S3DMaterial::kLayerCount) return;
  if (back) {
    material->SetBackTexture(image, index, flags, nullptr, apply, param, holder);
  } else {
    material->SetTexture(image, index, flags, nullptr, apply, param, holder);
  }
  // The wrapper also keeps the image's value: its reference follows the image when an owner
  // hands it on (a composition layer moved in and out).
  if (auto *owning = dynamic_cast<LOwningReference *>(self.get())) {
    owning->Keep((back ? kBackKeepBase : 0) + index, std::move(imageHeld));
  }
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_Material_init) {
  LNativeArgs args(context);
  args.Construct<S3DMaterial>(new S3DMaterial());
}

SORVATH_NATIVE(RuxalTez4_Material_faceAttr) { ReturnAttributes(context, false); }
SORVATH_NATIVE(RuxalTez4_Material_backAttr) { ReturnAttributes(context, true); }

SORVATH_NATIVE(RuxalTez4_Material_isEnabledBackAttr) {
  LNativeArgs args(context);
  if (S3DMaterial *material = This(args)) context.SetResultBoolean(material->IsEnabledBackSurfaceAttribute());
}

SORVATH_NATIVE(RuxalTez4_Material_enableBackAttr) {
  LNativeArgs args(context);
  if (S3DMaterial *material = This(args)) material->EnableBackSurfaceAttribute(args.NextBoolean());
}

SORVATH_NATIVE(RuxalTez4_Material_getTexture) { ReturnTexture(context, false); }
SORVATH_NATIVE(RuxalTez4_Material_getBackTexture) { ReturnTexture(context, true); }
SORVATH_NATIVE(RuxalTez4_Material_getTextureType) { ReturnTextureType(context, false); }
SORVATH_NATIVE(RuxalTez4_Material_getBackTextureType) { ReturnTextureType(context, true); }
SORVATH_NATIVE(RuxalTez4_Material_getTextureApply) {
  ReturnTextureValue(context, false, &S3DMaterial::TextureLayer::apply);
}
SORVATH_NATIVE(RuxalTez4_Material_getBackTextureApply) {
  ReturnTextureValue(context, true, &S3DMaterial::TextureLayer::apply);
}
SORVATH_NATIVE(RuxalTez4_Material_getTextureParam) {
  ReturnTextureValue(context, false, &S3DMaterial::TextureLayer::param1);
}
SORVATH_NATIVE(RuxalTez4_Material_getBackTextureParam) {
  ReturnTextureValue(context, true, &S3DMaterial::TextureLayer::param1);
}
SORVATH_NATIVE(RuxalTez4_Material_findTextureTypeOf) { FindTextureType(context, false); }
SORVATH_NATIVE(RuxalTez4_Material_findBackTextureTypeOf) { FindTextureType(context, true); }
SORVATH_NATIVE(RuxalTez4_Material_setTexture) { SetLayer(context, false); }
SORVATH_NATIVE(RuxalTez4_Material_setBackTexture) { SetLayer(context, true); }

SORVATH_NATIVE(RuxalTez4_Material_updateBuffer) {
  LNativeArgs args(context);
  // Setting the back switch to what it is tells every listener, and changes nothing else.
  if (S3DMaterial *material = This(args)) material->EnableBackSurfaceAttribute(material->IsEnabledBackSurfaceAttribute());
}

namespace {

LNativeFuncEntry materialNatives[] = {
    {U"RuxalTez4_Material_<init>", &sorvath_func_RuxalTez4_Material_init, nullptr},
    {U"RuxalTez4_Material_faceAttr", &sorvath_func_RuxalTez4_Material_faceAttr, nullptr},
    {U"RuxalTez4_Material_backAttr", &sorvath_func_RuxalTez4_Material_backAttr, nullptr},
    {U"RuxalTez4_Material_isEnabledBackAttr", &sorvath_func_RuxalTez4_Material_isEnabledBackAttr, nullptr},
    {U"RuxalTez4_Material_enableBackAttr", &sorvath_func_RuxalTez4_Material_enableBackAttr, nullptr},
    {U"RuxalTez4_Material_getTexture", &sorvath_func_RuxalTez4_Material_getTexture, nullptr},
    {U"RuxalTez4_Material_getBackTexture", &sorvath_func_RuxalTez4_Material_getBackTexture, nullptr},
    {U"RuxalTez4_Material_getTextureType", &sorvath_func_RuxalTez4_Material_getTextureType, nullptr},
    {U"RuxalTez4_Material_getBackTextureType", &sorvath_func_RuxalTez4_Material_getBackTextureType, nullptr},
    {U"RuxalTez4_Material_getTextureApply", &sorvath_func_RuxalTez4_Material_getTextureApply, nullptr},
    {U"RuxalTez4_Material_getBackTextureApply", &sorvath_func_RuxalTez4_Material_getBackTextureApply, nullptr},
    {U"RuxalTez4_Material_getTextureParam", &sorvath_func_RuxalTez4_Material_getTextureParam, nullptr},
    {U"RuxalTez4_Material_getBackTextureParam", &sorvath_func_RuxalTez4_Material_getBackTextureParam, nullptr},
    {U"RuxalTez4_Material_findTextureTypeOf", &sorvath_func_RuxalTez4_Material_findTextureTypeOf, nullptr},
    {U"RuxalTez4_Material_findBackTextureTypeOf", &sorvath_func_RuxalTez4_Material_findBackTextureTypeOf, nullptr},
    {U"RuxalTez4_Material_setTexture", &sorvath_func_RuxalTez4_Material_setTexture, nullptr},
    {U"RuxalTez4_Material_setBackTexture", &sorvath_func_RuxalTez4_Material_setBackTexture, nullptr},
    {U"RuxalTez4_Material_updateBuffer", &sorvath_func_RuxalTez4_Material_updateBuffer, nullptr},
};

const bool materialRegistered = [] {
  for (LNativeFuncEntry &entry : materialNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
