// The callbacks of `Material`: surface records copied byte for byte, texture layers read and
// set by index. A layer shares the box an Image value owns its image through, so the image
// lives as long as the layer shows it, wherever the material goes.
#include "bindings/calmeth/render/cm_material_members.h"

#include <cstring>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/render/material/s3d_material.h"

namespace Calmeth {

namespace material_members {

namespace {

using MovenaGL::MGLImageObject;
using MovenaGL::S3DMaterial;
using MovenaGL::SurfaceAttribute;

// The least number of bytes a script's record must offer. ReadRecord and WriteRecord copy
// sizeof(SurfaceAttribute), so the copies stay in bounds only while that size is no more than
// this.
constexpr uint64_t kRecordBytes = 128;

// Turns the script's `this` into the engine material. The callbacks stop without effect when it
// gives null.
S3DMaterial *MaterialThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<S3DMaterial>(ctx, self, CMThisForm::kPlain, L"Material", nullptr);
}

// The record bytes of argument 0: any view of 128 bytes with data, else the message.
uint8_t *RecordArgument(CMContext *ctx, CMObject **arguments, uint32_t count) {
  uint8_t *bytes = StructureArgument(CMNativeArguments(arguments, count), 0, kRecordBytes);
  // The message says that the valid length of the SurfaceAttribute argument is too short. The
  // callers then return without copying anything.
  if (bytes == nullptr) RaiseOnce(ctx, L"SurfaceAttribute 引数の有効長が不足しています");
  return bytes;
}

// Serves both getters; `back` picks the side. The answer goes into the caller's record, so the
// script result is null on success as well.
CMObject *ReadRecord(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool back) {
  S3DMaterial *material = MaterialThis(ctx, self);
  if (material == nullptr) return nullptr;
  uint8_t *bytes = RecordArgument(ctx, arguments, count);
  if (bytes == nullptr) return nullptr;
  const SurfaceAttribute &record = back ? material->GetBackSurfaceAttribute() : material->GetSurfaceAttribute();
  // A raw copy lets the script's buffer have any alignment, and it also means the script sees the
  // engine's exact field layout.
  std::memcpy(bytes, &record, sizeof(SurfaceAttribute));
  return nullptr;
}

// Mirror of ReadRecord: the script's bytes become a record that is handed to the material's
// setter.
CMObject *WriteRecord(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool back) {
  S3DMaterial *material = MaterialThis(ctx, self);
  if (material == nullptr) return nullptr;
  uint8_t *bytes = RecordArgument(ctx, arguments, count);
  if (bytes == nullptr) return nullptr;
  // The bytes go through a local record first, so the setter gets a properly aligned object and
  // not a pointer into script memory.
  SurfaceAttribute record;
  std::memcpy(&record, bytes, sizeof(SurfaceAttribute));
  // The engine setters mark the dependent render entries under the material's lock.
  if (back) {
    material->SetBackSurfaceAttribute(record);
  } else {
    material->SetSurfaceAttribute(record);
  }
  return nullptr;
}

// The layer argument 0 selects, or null when out of range (negative ones too).
const S3DMaterial::TextureLayer *LayerOf(S3DMaterial *material, CMObject **arguments, uint32_t count, bool back) {
  // Going unsigned lets one comparison reject both ends: -1 becomes 4294967295, which is above the
  // layer count. An absent argument selects layer 0.
  const uint32_t index = static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
  if (index >= S3DMaterial::kLayerCount) return nullptr;
  const S3DMaterial::Surface &surface = back ? material->GetBackSurface() : material->GetFrontSurface();
  // The pointer leads into the material's own surface, so it is used at once by ReadLayer's answer
  // and not kept.
  return &surface.layers[index];
}

// Common path of the layer getters: resolve `this`, pick the layer, let the answer build the
// script value. The answer is called with null for an index out of range, so each one has to
// handle that and choose its own default.
template <class Answer>
CMObject *ReadLayer(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool back, Answer answer) {
  S3DMaterial *material = MaterialThis(ctx, self);
  if (material == nullptr) return nullptr;
  return answer(LayerOf(material, arguments, count, back));
}

// Looks for the first layer, in index order, that shows an image of the wanted type, and answers
// its index.
CMObject *FindType(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool back) {
  S3DMaterial *material = MaterialThis(ctx, self);
  if (material == nullptr) return nullptr;
  // The wanted type isn't masked, so a value above 0xFF, such as a full flags word of 0x102,
  // matches no layer.
  const uint32_t type = static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
  const S3DMaterial::Surface &surface = back ? material->GetBackSurface() : material->GetFrontSurface();
  for (uint32_t i = 0; i < S3DMaterial::kLayerCount; ++i) {
    const S3DMaterial::TextureLayer &layer = surface.layers[i];
    // Layers without an image are skipped. Otherwise an unused layer whose flags are 0 would pass
    // for textureDiffusion, which is 0 too.
    if (layer.image != nullptr && (layer.typeFlags & 0xFF) == type) return ctx->NewInteger(i, 7);
  }
  return ctx->NewInteger(-1, 7);
}

// Serves both texture setters: reads the image and its four optional settings, then passes them to
// the chosen side.
CMObject *StoreLayer(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool back) {
  S3DMaterial *material = MaterialThis(ctx, self);
  if (material == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMObject *imageValue = args.GetObject(0);
  SSystem::SObject *engine = ResolveEngineObject(imageValue);
  // A null or non-image argument isn't refused: the setter is still called, with a null image and
  // a null holder.
  MGLImageObject *image = engine != nullptr ? BSLCast<MGLImageObject>(engine) : nullptr;
  auto *imageWrapper = image != nullptr ? BSLCast<CMNativeObject>(imageValue) : nullptr;
  // The shared box is looked up only once the argument has proved to be an image, so the box of
  // some other object is never tied to a layer.
  SSystem::SObject *holder = imageWrapper != nullptr ? imageWrapper->GetReferencedObject() : nullptr;
  // These fallbacks match the parameter text in CMMaterialClass::DeclareMembers.
  const int64_t index = args.GetInteger(1, 0);
  const uint32_t flags = static_cast<uint32_t>(args.GetInteger(2, 0));
  const auto apply = static_cast<float>(args.GetNumber(3, 1.0));
  const auto param = static_cast<float>(args.GetNumber(4, 0.0));
  // An index out of range leaves the material as it was and raises nothing. With fewer than two
  // arguments the index is the default 0, so no test is needed.
  if (count >= 2 && static_cast<uint32_t>(index) >= S3DMaterial::kLayerCount) return nullptr;
  const auto layer = static_cast<uint32_t>(index);
  if (back) {
    // The holder travels with the image, so the layer can keep the image alive after the script
    // drops its value.
    material->SetBackTexture(image, layer, flags, L"", apply, param, holder);
  } else {
    material->SetTexture(image, layer, flags, L"", apply, param, holder);
  }
  return nullptr;
}

}  // namespace

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"Material");
  // The script's value owns the new material until MaterialLibrary.addMaterialAs takes it over.
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new S3DMaterial());
  return nullptr;
}

// The four record callbacks differ only in direction and in the last flag, where false is the
// front side and true the back.
CMObject *GetSurfaceAttribute(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ReadRecord(ctx, self, arguments, count, false);
}
CMObject *GetBackSurfaceAttribute(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ReadRecord(ctx, self, arguments, count, true);
}
CMObject *SetSurfaceAttribute(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return WriteRecord(ctx, self, arguments, count, false);
}
CMObject *SetBackSurfaceAttribute(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return WriteRecord(ctx, self, arguments, count, true);
}

CMObject *IsEnabledBackSurfaceAttribute(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DMaterial *material = MaterialThis(ctx, self);
  // The boolean is built only for a live material; otherwise the callback returns null and not
  // false.
  return material != nullptr ? ctx->NewBoolean(material->IsEnabledBackSurfaceAttribute()) : nullptr;
}

CMObject *EnableBackSurfaceAttribute(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DMaterial *material = MaterialThis(ctx, self);
  // Switches the back side on or off without touching its stored record, which
  // setBackSurfaceAttribute writes separately.
  if (material != nullptr) material->EnableBackSurfaceAttribute(CMNativeArguments(arguments, count).GetBoolean(0));
  return nullptr;
}

namespace {

CMObject *ImageOf(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool back) {
  return ReadLayer(ctx, self, arguments, count, back, [ctx](const S3DMaterial::TextureLayer *layer) {
    // An index out of range answers null. Within range the Image value refers to the layer's image
    // without owning it.
    return layer != nullptr ? NewWrappedResult(ctx, L"Image", layer->image, false) : nullptr;
  });
}
// The mask decides what is read: all 32 bits for the flags, 0xFF for the type.
CMObject *FlagsOf(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool back, uint32_t mask) {
  return ReadLayer(ctx, self, arguments, count, back, [ctx, mask](const S3DMaterial::TextureLayer *layer) {
    // The masked value is unsigned before it widens to 64 bits, so a set top bit stays positive:
    // 0x80000000 is answered as 2147483648. A layer out of range gives 0, the same number as
    // textureDiffusion.
    return ctx->NewInteger(layer != nullptr ? static_cast<int64_t>(layer->typeFlags & mask) : 0, 7);
  });
}
CMObject *ApplicationOf(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool back) {
  return ReadLayer(ctx, self, arguments, count, back, [ctx](const S3DMaterial::TextureLayer *layer) {
    // A layer out of range answers 0.0, not the 1.0 that setTexture uses as its default.
    return ctx->NewNumber(layer != nullptr ? static_cast<double>(layer->apply) : 0.0);
  });
}
CMObject *ParameterOf(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool back) {
  return ReadLayer(ctx, self, arguments, count, back, [ctx](const S3DMaterial::TextureLayer *layer) {
    // Reads the layer's param1, with 0.0 for an index out of range.
    return ctx->NewNumber(layer != nullptr ? static_cast<double>(layer->param1) : 0.0);
  });
}

}  // namespace

// From here on each callback only picks the side, and for the flags and types the mask; the work
// is in the helpers above.
CMObject *GetTexture(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ImageOf(ctx, self, arguments, count, false);
}
CMObject *GetBackTexture(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ImageOf(ctx, self, arguments, count, true);
}
CMObject *GetTextureFlags(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return FlagsOf(ctx, self, arguments, count, false, 0xFFFFFFFFu);
}
// The low byte alone is comparable with the texture constants and with the argument of
// findTextureTypeOf.
CMObject *GetTextureType(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return FlagsOf(ctx, self, arguments, count, false, 0xFFu);
}
CMObject *GetBackTextureFlags(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return FlagsOf(ctx, self, arguments, count, true, 0xFFFFFFFFu);
}
CMObject *GetBackTextureType(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return FlagsOf(ctx, self, arguments, count, true, 0xFFu);
}
CMObject *GetTextureApplication(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ApplicationOf(ctx, self, arguments, count, false);
}
CMObject *GetBackTextureApplication(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ApplicationOf(ctx, self, arguments, count, true);
}
CMObject *GetTextureParameter(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ParameterOf(ctx, self, arguments, count, false);
}
CMObject *GetBackTextureParameter(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ParameterOf(ctx, self, arguments, count, true);
}
// Searches the front side only; an image of that type on the back isn't seen.
CMObject *FindTextureTypeOf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return FindType(ctx, self, arguments, count, false);
}
CMObject *FindBackTextureTypeOf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return FindType(ctx, self, arguments, count, true);
}
CMObject *SetTexture(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return StoreLayer(ctx, self, arguments, count, false);
}
// Writes the back side's layers, which have their own indexes apart from the front's.
CMObject *SetBackTexture(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return StoreLayer(ctx, self, arguments, count, true);
}

}  // namespace material_members

}  // namespace Calmeth
