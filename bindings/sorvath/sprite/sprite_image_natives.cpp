// RuxalTez4.Sprite: images and their animation, the off-screen buffer with its render device
// and fill colour, and the drawing filters.
#include <cstring>

#include "bindings/sorvath/image/image_file_io.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/sprite/held_sprite_this.h"
#include "bindings/sorvath/sprite/sprite_natives.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLImageBufferInfo;
using MovenaGL::MGLImageObject;
using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteAnimator;
using MovenaGL::MGLSpriteFilter;
using SpriteLock = MovenaGL::SpriteLists::LockScope;

constexpr char32_t kImageClass[] = U"RuxalTez4.Image";
constexpr char32_t kRenderDeviceClass[] = U"RuxalTez4.RenderDevice";
// The hybrid render context: OpenGL for 3D, a paint buffer for 2D.
constexpr uint32_t kHybridRendering = 1;

MGLSprite *This(LNativeArgs &args) { return args.NeedEngineObject<MGLSprite>(); }

// A wrapper that refers to an engine object the sprite or its owner keeps.
void ReturnKept(LContext &context, const char32_t *classPath, SSystem::SObject *kept) {
  if (kept == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, classPath, MakeReference(kept));
  ReturnObject(context, wrapper.Get());
}

MGLSpriteAnimator *AnimatorOf(MGLSprite &sprite) {
  MGLSprite::Imager *imager = sprite.GetImager();
  return imager != nullptr ? static_cast<MGLSpriteAnimator *>(imager->DynamicCast(BSL_RUNTIME_CLASS(MGLSpriteAnimator)))
                           : nullptr;
}

// The animator's images are shown before the old imager goes, so that the area of the images it
// replaces is posted while they still stand (the old imager deletes them).
void InstallAnimator(MGLSprite &sprite, MGLSpriteAnimator *animator) {
  SpriteLock hold(&sprite, __LINE__);
  sprite.AttachImage(animator->GetImage(), animator->GetLeftImage());
  sprite.SetImager(animator);
}

}  // namespace

// The file opens through the hosting's confined opening, never as a plain path; the sprite
// keeps its image and imager when it does not decode.
SORVATH_NATIVE(RuxalTez4_Sprite_loadImage) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSprite> held(args);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  auto *loaded = new MovenaGL::MGLImage();
  if (LoadImageFile(loaded, path.c_str(), U"", 0) != 0) {
    delete loaded;
    context.SetResultBoolean(false);
    return;
  }
  auto *animator = new MGLSpriteAnimator();
  animator->AdoptLoadedImage(loaded, reinterpret_cast<const wchar_t *>(path.c_str()));
  InstallAnimator(*sprite, animator);
  context.SetResultBoolean(true);
}

SORVATH_NATIVE(RuxalTez4_Sprite_attachAnimation) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  MGLImageObject *image = args.NeedEngineObject<MGLImageObject>();
  if (image == nullptr) return;
  const void *at = args.NeedPointer(sizeof(MovenaGL::MGLRect));
  if (at == nullptr) return;
  MovenaGL::MGLRect clip;
  std::memcpy(&clip, at, sizeof(clip));
  auto *animator = new MGLSpriteAnimator();
  SpriteLock hold(sprite, __LINE__);
  animator->AttachImage(image, &clip);
  InstallAnimator(*sprite, animator);
}

// Loop count, loop start, end position, position and duration; the next tick plays from there.
SORVATH_NATIVE(RuxalTez4_Sprite_beginAnimation) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const int64_t loops = args.NextInt64();
  const int64_t start = args.NextInt64();
  const int64_t end = args.NextInt64();
  const int64_t position = args.NextInt64();
  const int64_t duration = args.NextInt64();
  SpriteLock hold(sprite, __LINE__);  // the tick steps the animator under it
  MGLSpriteAnimator *animator = AnimatorOf(*sprite);
  if (animator == nullptr) return;
  animator->loopsRemaining = loops;
  animator->loopStart = static_cast<uint64_t>(start);
  animator->loopEnd = static_cast<uint64_t>(end);
  animator->position = static_cast<uint64_t>(position);
  animator->totalTime = static_cast<uint64_t>(duration);
  animator->accumulatedTime = 0;
}

SORVATH_NATIVE(RuxalTez4_Sprite_setLoopAnimation) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const int64_t loops = args.NextInt64();
  const int64_t start = args.NextInt64();
  const int64_t end = args.NextInt64();
  SpriteLock hold(sprite, __LINE__);
  MGLSpriteAnimator *animator = AnimatorOf(*sprite);
  if (animator == nullptr) return;
  animator->loopsRemaining = loops;
  animator->loopStart = static_cast<uint64_t>(start);
  animator->loopEnd = static_cast<uint64_t>(end);
}

SORVATH_NATIVE(RuxalTez4_Sprite_attachImage) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  MGLImageObject *image = args.NextEngineObject<MGLImageObject>();
  MGLImageObject *left = args.NextEngineObject<MGLImageObject>();
  sprite->AttachImage(image, left);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getAttachedImage) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  SpriteLock hold(sprite, __LINE__);
  ReturnKept(context, kImageClass, sprite->GetImage());
}

SORVATH_NATIVE(RuxalTez4_Sprite_getAttachedLeftImage) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  SpriteLock hold(sprite, __LINE__);
  ReturnKept(context, kImageClass, sprite->GetLeftImage());
}

SORVATH_NATIVE(RuxalTez4_Sprite_getImageSize) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  int32_t size[2] = {0, 0};
  {
    SpriteLock hold(sprite, __LINE__);
    MGLImageBufferInfo info{};
    MGLImageObject *image = sprite->GetImage();
    if (image != nullptr && image->GetImageInfo(&info) == 0) {
      size[0] = static_cast<int32_t>(info.width);
      size[1] = static_cast<int32_t>(info.height);
    }
  }
  ReturnCopy(context, size, sizeof(size));
}

SORVATH_NATIVE(RuxalTez4_Sprite_getImageInfo) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  void *at = args.NeedPointer(sizeof(MGLImageBufferInfo));
  if (at == nullptr) return;
  MGLImageBufferInfo info{};
  bool filled = false;
  {
    SpriteLock hold(sprite, __LINE__);
    MGLImageObject *image = sprite->GetImage();
    filled = image != nullptr && image->GetImageInfo(&info) == 0;
  }
  if (filled) std::memcpy(at, &info, sizeof(info));
  context.SetResultBoolean(filled);
}

SORVATH_NATIVE(RuxalTez4_Sprite_createBuffer) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSprite> held(args);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return;
  const auto width = static_cast<uint32_t>(args.NextInt32());
  const auto height = static_cast<uint32_t>(args.NextInt32());
  const auto format = static_cast<uint32_t>(args.NextInt32());
  const auto depth = static_cast<uint32_t>(args.NextInt32());
  const auto flags = static_cast<uint64_t>(args.NextInt64());
  const bool zBuffer = args.NextBoolean();
  const bool stereo = args.NextBoolean();
  context.SetResultBoolean(sprite->CreateBuffer(width, height, format, depth, flags, zBuffer, stereo, kHybridRendering) == 0);
}

SORVATH_NATIVE(RuxalTez4_Sprite_releaseBuffer) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSprite> held(args);
  if (MGLSprite *sprite = held.Get()) sprite->ReleaseBuffer();
}

SORVATH_NATIVE(RuxalTez4_Sprite_isBuffered) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  SpriteLock hold(sprite, __LINE__);
  context.SetResultBoolean(sprite->IsBuffered());
}

// True when the buffer's render context now has the device.
SORVATH_NATIVE(RuxalTez4_Sprite_setRenderDevice) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  auto *device = args.NeedEngineObject<MovenaGL::S3DRenderDevice>();
  if (device == nullptr) return;
  SpriteLock hold(sprite, __LINE__);
  if (!sprite->IsBuffered()) {
    context.SetResultBoolean(false);
    return;
  }
  sprite->SetRenderDevice(device);
  context.SetResultBoolean(sprite->GetBufferRenderDevice() == device);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getBufferRenderDevice) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  SpriteLock hold(sprite, __LINE__);
  ReturnKept(context, kRenderDeviceClass, sprite->GetBufferRenderDevice());
}

SORVATH_NATIVE(RuxalTez4_Sprite_getFillBackColor) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  void *at = args.NeedPointer(4);
  if (at == nullptr) return;
  // What the sprite does not write stays the script's (a sprite without a buffer writes nothing).
  uint32_t argb = 0;
  std::memcpy(&argb, at, sizeof(argb));
  const bool fill = sprite->GetFillBackColor(&argb);
  std::memcpy(at, &argb, sizeof(argb));
  context.SetResultBoolean(fill);
}

SORVATH_NATIVE(RuxalTez4_Sprite_setFillBackColor) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const auto argb = static_cast<uint32_t>(args.NextInt32());
  const bool fill = args.NextBoolean();
  context.SetResultBoolean(sprite->SetFillBackColor(argb, fill) == 0);
}

SORVATH_NATIVE(RuxalTez4_Sprite_addFilter) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  if (MGLSpriteFilter *filter = args.NeedEngineObject<MGLSpriteFilter>()) sprite->AddFilter(filter);
}

SORVATH_NATIVE(RuxalTez4_Sprite_removeFilter) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  if (MGLSpriteFilter *filter = args.NeedEngineObject<MGLSpriteFilter>()) sprite->RemoveFilter(filter);
}

SORVATH_NATIVE(RuxalTez4_Sprite_removeAllFilters) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->RemoveAllFilters();
}

}  // namespace Sorvath
