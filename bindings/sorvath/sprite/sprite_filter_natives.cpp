// The sprite filters for scripts: transparency drawer, alpha blend, tone and shading off. A
// script owns each filter it makes; the sprites it is added to only refer to it. The options
// are read by the drawing, so they change under the system lock.
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/image/borrowed_image_lock.h"
#include "bindings/sorvath/image/image_file_io.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_blend_alpha.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_shading_off.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_tone.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_transparency_drawer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSpriteFilterBlendAlpha;
using MovenaGL::MGLSpriteFilterShadingOff;
using MovenaGL::MGLSpriteFilterTone;
using MovenaGL::MGLSpriteFilterTransparencyDrawer;

constexpr uint64_t kToneTableBytes = 256;

}  // namespace

SORVATH_NATIVE(RuxalTez4_SpriteFilterTransparencyDrawer_init) {
  LNativeArgs args(context);
  args.Construct<MGLSpriteFilterTransparencyDrawer>(new MGLSpriteFilterTransparencyDrawer());
}

SORVATH_NATIVE(RuxalTez4_SpriteFilterBlendAlpha_init) {
  LNativeArgs args(context);
  args.Construct<MGLSpriteFilterBlendAlpha>(new MGLSpriteFilterBlendAlpha());
}

// Through the hosting's confined opening. As the filter's own loading does, the mask loaded
// before goes whether or not the new one loads; a mask the script attached stays.
SORVATH_NATIVE(RuxalTez4_SpriteFilterBlendAlpha_loadAlphaImage) {
  LNativeArgs args(context);
  auto *filter = args.NeedEngineObject<MGLSpriteFilterBlendAlpha>();
  if (filter == nullptr) return;
  const LString path = args.Reader().NextString();
  auto *loaded = new MovenaGL::MGLImage();
  if (LoadImageFile(loaded, path.c_str(), U"", 0) != 0) {
    delete loaded;
    {
      SystemLockScope hold;
      filter->LoadAlphaImage(nullptr);  // no file: drops the loaded mask only
    }
    context.SetResultBoolean(false);
    return;
  }
  SystemLockScope hold;
  filter->AdoptAlphaImage(loaded, reinterpret_cast<const wchar_t *>(path.c_str()));
  context.SetResultBoolean(true);
}

// A borrowed image (a sprite's shown one) is looked up under the lock its sprite frees it under,
// which the attachment takes anyway.
SORVATH_NATIVE(RuxalTez4_SpriteFilterBlendAlpha_attachAlphaImage) {
  const BorrowedImageLock borrowed(context, {1});
  LNativeArgs args(context);
  auto *filter = args.NeedEngineObject<MGLSpriteFilterBlendAlpha>();
  if (filter == nullptr) return;
  auto *image = args.NeedEngineObject<MovenaGL::MGLImageObject>();
  if (image == nullptr) return;
  SystemLockScope hold;
  filter->AttachAlphaImage(image);
}

SORVATH_NATIVE(RuxalTez4_SpriteFilterBlendAlpha_setAlphaParameter) {
  LNativeArgs args(context);
  auto *filter = args.NeedEngineObject<MGLSpriteFilterBlendAlpha>();
  if (filter == nullptr) return;
  const int32_t alpha = args.NextInt32();
  SystemLockScope hold;
  filter->SetAlphaParameter(alpha);
}

SORVATH_NATIVE(RuxalTez4_SpriteFilterTone_init) {
  LNativeArgs args(context);
  args.Construct<MGLSpriteFilterTone>(new MGLSpriteFilterTone());
}

// Every table is needed whole before anything changes.
SORVATH_NATIVE(RuxalTez4_SpriteFilterTone_setToneFilter) {
  LNativeArgs args(context);
  auto *filter = args.NeedEngineObject<MGLSpriteFilterTone>();
  if (filter == nullptr) return;
  const void *tables[4] = {};
  for (const void *&table : tables) {
    table = args.NeedPointer(kToneTableBytes);
    if (table == nullptr) return;
  }
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  SystemLockScope hold;
  filter->SetToneFilter(static_cast<const uint8_t *>(tables[0]), static_cast<const uint8_t *>(tables[1]),
                        static_cast<const uint8_t *>(tables[2]), static_cast<const uint8_t *>(tables[3]), flags);
}

SORVATH_NATIVE(RuxalTez4_SpriteFilterTone_enableMorphing) {
  LNativeArgs args(context);
  auto *filter = args.NeedEngineObject<MGLSpriteFilterTone>();
  if (filter == nullptr) return;
  const bool enable = args.NextBoolean();
  SystemLockScope hold;
  filter->EnableMorphing(enable);
}

SORVATH_NATIVE(RuxalTez4_SpriteFilterShadingOff_init) {
  LNativeArgs args(context);
  args.Construct<MGLSpriteFilterShadingOff>(new MGLSpriteFilterShadingOff());
}

SORVATH_NATIVE(RuxalTez4_SpriteFilterShadingOff_setTransitionOption) {
  LNativeArgs args(context);
  auto *filter = args.NeedEngineObject<MGLSpriteFilterShadingOff>();
  if (filter == nullptr) return;
  const bool fade = args.NextBoolean();
  const auto colour = static_cast<uint32_t>(args.NextInt32());
  SystemLockScope hold;
  filter->SetTransitionOption(fade, colour);
}

namespace {

LNativeFuncEntry filterNatives[] = {
    {U"RuxalTez4_SpriteFilterTransparencyDrawer_<init>", &sorvath_func_RuxalTez4_SpriteFilterTransparencyDrawer_init, nullptr},
    {U"RuxalTez4_SpriteFilterBlendAlpha_<init>", &sorvath_func_RuxalTez4_SpriteFilterBlendAlpha_init, nullptr},
    {U"RuxalTez4_SpriteFilterBlendAlpha_loadAlphaImage", &sorvath_func_RuxalTez4_SpriteFilterBlendAlpha_loadAlphaImage, nullptr},
    {U"RuxalTez4_SpriteFilterBlendAlpha_attachAlphaImage", &sorvath_func_RuxalTez4_SpriteFilterBlendAlpha_attachAlphaImage, nullptr},
    {U"RuxalTez4_SpriteFilterBlendAlpha_setAlphaParameter", &sorvath_func_RuxalTez4_SpriteFilterBlendAlpha_setAlphaParameter, nullptr},
    {U"RuxalTez4_SpriteFilterTone_<init>", &sorvath_func_RuxalTez4_SpriteFilterTone_init, nullptr},
    {U"RuxalTez4_SpriteFilterTone_setToneFilter", &sorvath_func_RuxalTez4_SpriteFilterTone_setToneFilter, nullptr},
    {U"RuxalTez4_SpriteFilterTone_enableMorphing", &sorvath_func_RuxalTez4_SpriteFilterTone_enableMorphing, nullptr},
    {U"RuxalTez4_SpriteFilterShadingOff_<init>", &sorvath_func_RuxalTez4_SpriteFilterShadingOff_init, nullptr},
    {U"RuxalTez4_SpriteFilterShadingOff_setTransitionOption", &sorvath_func_RuxalTez4_SpriteFilterShadingOff_setTransitionOption, nullptr},
};

const bool filtersRegistered = [] {
  for (LNativeFuncEntry &entry : filterNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
