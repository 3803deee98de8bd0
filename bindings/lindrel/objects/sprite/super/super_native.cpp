// The per-frame side of a SuperSprite, on the thread that ticks and draws the window.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "common/movenagl/paint/mgl_paint_context.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "bindings/lindrel/objects/sprite/legacy_animation_flags.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "bindings/lindrel/objects/sprite/super/bvs_super_sprite.h"
#include "bindings/lindrel/objects/sprite/super/legacy_super_raster.h"
#include "bindings/lindrel/objects/sprite/super/legacy_super_shading.h"
#include "bindings/lindrel/objects/sprite/super/super_color_effect.h"
#include "system/platform/port_log.h"

namespace {

using BVSSpriteObjects::SpriteSystemLockHold;

// Relaxed order is enough because the flag is read by itself and no other data is published
// through it.
bool Animating() { return (BVSSpriteObjects::LegacyAnimationFlags.load(std::memory_order_relaxed) & 0x04) != 0; }

// Halves go away from zero, so -2.5 gives -3. Values outside the 32-bit range are held to its
// ends, since converting them would be undefined. The negated comparison also catches NaN, which
// becomes the minimum.
int32_t RoundAway(double value) {
  const double rounded = std::round(value);
  if (!(rounded >= -2147483648.0)) return std::numeric_limits<int32_t>::min();
  if (rounded > 2147483647.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

// The new offset of a scroll: in (-size, 0].
int32_t ScrollOffset(uint64_t steps, int32_t speed, int32_t offset, uint32_t size) {
  // Whole tile sizes do not show, so the steps are reduced first and the product stays within 64
  // bits. With size 100, speed 30, offset -20 and 5 steps, a is 130, c is 30 and the new offset is
  // -70.
  const int64_t a = static_cast<int64_t>(steps % size) * speed + offset;
  // A C++ remainder takes the sign of the dividend, so size is added before the second modulo: -30
  // becomes 70.
  const int64_t c = ((a % size) + size) % size;
  return c == 0 ? 0 : static_cast<int32_t>(c - size);
}

}  // namespace

// Raster drawing and GetRectangle both take their position from here, so the reported rectangle
// matches the drawn lines.
void BVSSuperSprite::SuperNative::ImagePosition(int32_t *x, int32_t *y) const {
  const MovenaGL::MGLSprite::Parameter &param = GetParameter();
  *x = RoundAway(param.vDst[0] - param.vCenter[0]);
  *y = RoundAway(param.vDst[1] - param.vCenter[1]);
}

// At most one animation advances per tick: raster first, then colour or shading, then the tile
// scroll. The lock covers only the inner block and is released before the base OnTimer runs.
void BVSSuperSprite::SuperNative::OnTimer(uint32_t elapsed) {
  {
    SpriteSystemLockHold hold;
    BVSSuperSprite &o = *owner_;
    const bool animate = Animating();
    // The cast gives both branches one pointer type. The result is null when neither effect
    // exists, which lets the tile branch run.
    BVSSpriteObjects::LegacySpriteBlendEffect *stepped =
        o.colorEffect ? static_cast<BVSSpriteObjects::LegacySpriteBlendEffect *>(o.colorEffect.get())
                      : o.shadingEffect.get();
    if (o.rasterEffect) {
      o.rasterEffect->Tick(elapsed, animate);
    } else if (stepped != nullptr) {
      if (o.stepInterval != 0) {
        // The time left over is carried to the next tick. With an interval of 40, 30 carried and
        // 95 elapsed, the total is 125: 3 steps are made and 5 is kept.
        const uint64_t total = o.stepElapsed + elapsed;
        o.stepElapsed = total % o.stepInterval;
        if (total >= o.stepInterval) {
          const uint64_t steps = total / o.stepInterval;
          if (animate) {
            int64_t n = static_cast<int64_t>(steps) * o.effectRecord.degreeStep + stepped->GetDegree();
            // Degrees climb freely to 767 and then cycle within 512..767, so 800 becomes 544.
            if (n >= 768) n = (n % 256) + 512;
            stepped->SetDegree(static_cast<int32_t>(n));
          } else {
            // With animation switched off, the degree goes to 0 once an interval has passed,
            // instead of stepping.
            stepped->SetDegree(0);
          }
        }
      }
    } else if (o.tileMode && o.tileImage != nullptr && o.stepInterval != 0) {
      const uint64_t total = o.stepElapsed + elapsed;
      // The remainder is stored even when the offsets do not move, so intervals that pass with
      // animation off are dropped and not caught up later.
      o.stepElapsed = total % o.stepInterval;
      MovenaGL::MGLImageBufferInfo info = {};
      // A tile that reads as empty is skipped: the modulo needs a size.
      if (total >= o.stepInterval && animate && o.tileImage->GetImageInfo(&info) == 0 && info.width != 0 &&
          info.height != 0) {
        const uint64_t steps = total / o.stepInterval;
        o.tileOffsetX = ScrollOffset(steps, o.tileSpeedX, o.tileOffsetX, info.width);
        o.tileOffsetY = ScrollOffset(steps, o.tileSpeedY, o.tileOffsetY, info.height);
        // Only the offsets change here; the tiles are drawn again when PrepareFrame sees this
        // flag.
        o.tileDirty = true;
        RenderBuffer(-1);
      }
    }
  }
  LegacyCallbackSprite::OnTimer(elapsed);
}

// Fills an image of the view's size with copies of the tile and makes it the sprite's image.
// tileDirty is cleared only at the end, so after any failure the next PrepareFrame tries again.
bool BVSSuperSprite::SuperNative::ComposeTiles() {
  BVSSuperSprite &o = *owner_;
  MovenaGL::MGLImageBufferInfo tile = {};
  if (o.tileImage->GetImageInfo(&tile) != 0 || tile.width == 0 || tile.height == 0) return false;
  MovenaGL::MGLImageBufferInfo current = {};
  if (o.tileTarget == nullptr || o.tileTarget->GetImageInfo(&current) != 0 ||
      current.width != static_cast<uint32_t>(o.tileViewWidth) ||
      current.height != static_cast<uint32_t>(o.tileViewHeight)) {
    // The new target replaces the old one only once its buffer exists, so a failed creation leaves
    // tileTarget as it was.
    auto made = std::make_unique<MovenaGL::MGLImage>();
    MovenaGL::MGLImageBufferInfo wanted = {};
    wanted.format = MovenaGL::formatDefaultRGBA;
    wanted.depth = 32;
    wanted.width = static_cast<uint32_t>(o.tileViewWidth);
    wanted.height = static_cast<uint32_t>(o.tileViewHeight);
    if (made->CreateBuffer(&wanted, 0, 1, 0) != 0) return false;
    o.tileTarget = std::move(made);
  }
  MovenaGL::MGLImageBufferInfo locked = {};
  void *pixels = o.tileTarget->LockBuffer(&locked, MovenaGL::lockReadWrite, nullptr);
  if (pixels == nullptr) return false;
  MovenaGL::MGLImageMemory memory = MovenaGL::mglMakeImageBuffer(locked, pixels);
  // A reused target still holds the previous composition, which would show through translucent
  // tiles if it were not cleared.
  const uint32_t clear = 0;
  MovenaGL::mglFillImageBuffer(&memory, &clear, nullptr);
  o.tileTarget->UnlockBuffer(MovenaGL::lockReadWrite);

  MovenaGL::MGLPaintContext paint;
  if (paint.AttachTargetImage(o.tileTarget.get(), nullptr, nullptr) != 0) return false;
  bool ok = true;
  MovenaGL::MGLAffine translate = MovenaGL::kMGLIdentityAffine;
  MovenaGL::MGLPaintParam param = {};
  param.nFlags = MovenaGL::paintFunctionMove;
  param.pAffine = &translate;
  // An offset from ScrollOffset is zero or negative, so the first tile covers the top or left
  // edge. For a view 250 wide, tiles of 100 and an offset of -70, columns start at -70, 30, 130
  // and 230.
  for (int64_t y = o.tileOffsetY; ok && y < o.tileViewHeight; y += tile.height) {
    for (int64_t x = o.tileOffsetX; x < o.tileViewWidth; x += tile.width) {
      translate.a13 = static_cast<float>(x);
      translate.a23 = static_cast<float>(y);
      if (paint.DrawImage(&param, o.tileImage.get(), nullptr) != 0) {
        ok = false;
        break;
      }
    }
  }
  // These also run after a failed tile, so the target is detached on both paths.
  paint.Finish();
  paint.DetachTargetImage();
  if (!ok) {
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "%s", "SuperSprite tile draw failed");
    return false;
  }
  AttachImage(o.tileTarget.get(), nullptr);
  o.tileDirty = false;
  return true;
}

// The tiles are composed before the base call so that it already finds the new image attached.
void BVSSuperSprite::SuperNative::PrepareFrame() {
  {
    SpriteSystemLockHold hold;
    if (owner_->tileMode && owner_->tileDirty && owner_->tileImage != nullptr) ComposeTiles();
  }
  LegacyCallbackSprite::PrepareFrame();
}

// Without an effect the base class draws. Colour and raster effects use only the sprite's
// position, while shading goes through the full transform with camera and view.
void BVSSuperSprite::SuperNative::Draw(MovenaGL::MGLPaintContextInterface *context,
                                       const MovenaGL::MGLSprite::Virtual3DParam *camera, int32_t view) {
  SpriteSystemLockHold hold;
  BVSSuperSprite &o = *owner_;
  if (!o.colorEffect && !o.rasterEffect && !o.shadingEffect) {
    LegacyCallbackSprite::Draw(context, camera, view);
    return;
  }
  if (!IsVisible() || context == nullptr) return;
  // The effects work on the alpha-filtered image, so that filter stays in force under them.
  MovenaGL::MGLImageObject *source = o.GetAlphaFilteredImage(GetImage());
  if (source == nullptr) return;
  if (o.colorEffect) {
    const MovenaGL::MGLSprite::Parameter &param = GetParameter();
    o.colorEffect->Draw(context, source, param.vDst[0] - param.vCenter[0], param.vDst[1] - param.vCenter[1]);
    return;
  }
  int32_t code = 0;
  if (o.rasterEffect) {
    int32_t x = 0, y = 0;
    ImagePosition(&x, &y);
    code = o.rasterEffect->DrawLines(context, source, x, y);
  } else {
    MovenaGL::MGLImageObject *result = o.shadingEffect->PrepareImage(source);
    if (result == nullptr) return;
    MovenaGL::MGLPaintParam param = {};
    MovenaGL::MGLAffine affine = MovenaGL::kMGLIdentityAffine;
    if (!ComputeTransform(&param, &affine, camera, view)) return;
    // This must follow ComputeTransform, which fills in the sprite's own transparency that the
    // shading then adjusts.
    param.nTransparency = o.shadingEffect->DrawTransparency(param.nTransparency);
    code = context->DrawImage(&param, result, nullptr);
  }
  if (code != 0) {
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "SuperSprite effect draw failed kind=%u code=%d",
                                       o.effectRecord.kind, code);
  }
}

// Raster lines move sideways, so the rectangle grows by the amplitude on the left and right, with
// inclusive edges. For x 10, width 100 and amplitude 8 it spans 2 to 117.
bool BVSSuperSprite::SuperNative::GetRectangle(MovenaGL::MGLSpriteRect *rect) {
  SpriteSystemLockHold hold;
  if (!owner_->rasterEffect) return LegacyCallbackSprite::GetRectangle(rect);
  MovenaGL::MGLImageBufferInfo info = {};
  MovenaGL::MGLImageObject *image = GetImage();
  if (image == nullptr || image->GetImageInfo(&info) != 0) info = {};
  int32_t x0 = 0, y0 = 0;
  ImagePosition(&x0, &y0);
  const int64_t a = static_cast<uint32_t>(owner_->rasterEffect->GetAmplitude());
  const int64_t left = int64_t{x0} - a, right = int64_t{x0} + info.width + a - 1;
  const int64_t bottom = int64_t{y0} + info.height - 1;
  // An empty image has no rectangle. The edges were computed in 64 bits, so any edge or width that
  // does not fit a signed 32-bit value is refused here before the narrowing below.
  if (info.width == 0 || info.height == 0 || left < INT32_MIN || right > INT32_MAX ||
      int64_t{y0} + info.height > 2147483648LL || right - left >= INT32_MAX) {
    return false;
  }
  if (rect != nullptr) {
    *rect = {static_cast<int32_t>(left), y0, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
  }
  return true;
}
