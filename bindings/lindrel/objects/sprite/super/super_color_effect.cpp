/*
 * Recolours a sprite's current frame through a tone and draws the resulting copy. A changed degree
 * rebuilds the tone and posts an update; the pixels are not touched until the next Draw, which
 * runs Filter each time. Filter reads the frame into a staging image of the source's own format,
 * converts it to 32-bit RGB, converts that to an output image with alpha, and applies the tone to
 * the output. The three work images stay with the effect between frames and are made again only
 * when their shape changes.
 */
#include "bindings/lindrel/objects/sprite/super/super_color_effect.h"

#include <algorithm>

#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "bindings/lindrel/objects/sprite/legacy_tone_application.h"
#include "bindings/lindrel/objects/sprite/legacy_tone_state.h"
#include "bindings/lindrel/objects/sprite/super/legacy_super_raster.h"
#include "bindings/lindrel/objects/sprite/super/super_work_image.h"
#include "system/platform/port_log.h"

namespace {

using BVSSpriteObjects::EnsureWorkImage;
using BVSSpriteObjects::SuperEffectKind;

// The RGB work image takes only those of these flags the source has, while the output image takes
// both.
constexpr uint32_t kAlphaFlags = MovenaGL::formatFlagAlpha | MovenaGL::formatFlagNoProductOfAlpha;

}  // namespace

// A degree of -1 equals the initial degree_, so no tone is built until another degree is set.
BVSSuperSprite::ColorEffect::ColorEffect(MovenaGL::MGLSprite *native, uint32_t kind, int32_t degree)
    : sprite_(native), kind_(kind) {
  if (degree != -1) SetDegree(degree);
}

// White and Light push the channels up, Black and Dark down, so the last two negate the degree.
// FilterDark at 100 gives an offset of -100; FilterWhite at 300 gives a brightness of 256. Only
// the tone is clamped: degree_ keeps the value that was set. The last pair, a brightness of 0,
// leaves alpha as it is.
void BVSSuperSprite::ColorEffect::BuildTone() {
  const int32_t c = std::clamp(degree_, -256, 256);
  const bool positive = kind_ == BVSSpriteObjects::kSuperEffectFilterWhite || kind_ == BVSSpriteObjects::kSuperEffectFilterLight;
  const bool offset = kind_ == BVSSpriteObjects::kSuperEffectFilterLight || kind_ == BVSSpriteObjects::kSuperEffectFilterDark;
  const int32_t v = positive ? c : -c;
  const int32_t op = offset ? BVSSpriteObjects::kToneOffset : BVSSpriteObjects::kToneBrightness;
  toneFilter_.SetGeneralTone({v, op, v, op, v, op, 0, BVSSpriteObjects::kToneBrightness}, 0);
}

void BVSSuperSprite::ColorEffect::SetDegree(int32_t degree) {
  // An unchanged degree must not post an update, or a timer that keeps setting the same value
  // would cause needless redraws.
  if (degree == degree_) return;
  degree_ = degree;
  BuildTone();
  // The sprite is held through a smart reference and may be gone, so it is fetched and tested at
  // each use.
  if (MovenaGL::MGLSprite *sprite = sprite_.Get()) sprite->PostUpdateToParent();
}

int32_t BVSSuperSprite::ColorEffect::Filter(MovenaGL::MGLImageObject *source) {
  MovenaGL::MGLImageBufferInfo info = {};
  const char *stage = "source-info";
  int32_t code = 0;
  bool stagingLocked = false, rgbLocked = false, outputLocked = false;
  auto unlockAll = [&]() {
    if (stagingLocked) stagingImage_.UnlockBuffer(MovenaGL::lockReadWrite);
    if (rgbLocked) rgbImage_.UnlockBuffer(MovenaGL::lockReadWrite);
    if (outputLocked) outputImage_.UnlockBuffer(MovenaGL::lockWrite);
    stagingLocked = rgbLocked = outputLocked = false;
  };
  // The steps run in a lambda so that each can return early and still reach unlockAll and the log
  // below. The stage names the step being tried when code became nonzero.
  [&]() {
    if ((code = source->GetImageInfo(&info)) != 0) return;
    if ((code = BVSSpriteObjects::CheckSuperEffectSource(info, 67108864)) != 0) return;
    stage = "allocate-native";
    if ((code = EnsureWorkImage(stagingImage_, info.format, info.depth, info.width, info.height)) != 0) return;
    stage = "allocate-rgb";
    if ((code = EnsureWorkImage(rgbImage_, MovenaGL::formatRGB | (info.format & kAlphaFlags), 32, info.width,
                                info.height)) != 0) {
      return;
    }
    stage = "allocate-output";
    if ((code = EnsureWorkImage(outputImage_, MovenaGL::formatRGB | kAlphaFlags, 32, info.width, info.height)) != 0) {
      return;
    }
    stage = "lock-staging";
    MovenaGL::MGLImageBufferInfo staging = {}, rgb = {}, output = {};
    void *stagingPixels = stagingImage_.LockBuffer(&staging, MovenaGL::lockReadWrite, nullptr);
    // Each flag is set from its own pointer before the joint test, so when one lock fails the
    // others are still released by unlockAll.
    stagingLocked = stagingPixels != nullptr;
    void *rgbPixels = rgbImage_.LockBuffer(&rgb, MovenaGL::lockReadWrite, nullptr);
    rgbLocked = rgbPixels != nullptr;
    void *outputPixels = outputImage_.LockBuffer(&output, MovenaGL::lockWrite, nullptr);
    outputLocked = outputPixels != nullptr;
    if (!stagingLocked || !rgbLocked || !outputLocked) {
      code = 1;
      return;
    }
    stage = "read-current";
    if ((code = source->ReadFrameBuffer(&staging, stagingPixels, source->GetSelectedFrame(nullptr), 0)) != 0) return;
    stage = "convert-channels";
    MovenaGL::MGLImageMemory stagingMemory = MovenaGL::mglMakeImageBuffer(staging, stagingPixels);
    MovenaGL::MGLImageMemory rgbMemory = MovenaGL::mglMakeImageBuffer(rgb, rgbPixels);
    MovenaGL::MGLImageMemory outputMemory = MovenaGL::mglMakeImageBuffer(output, outputPixels);
    if ((code = MovenaGL::mglConvertImageBuffer(&rgbMemory, &stagingMemory, 0, 0, nullptr)) != 0) return;
    stage = "convert-alpha";
    if ((code = MovenaGL::mglConvertImageBuffer(&outputMemory, &rgbMemory, 0, 0, nullptr)) != 0) return;
    stage = "unlock";
    // Each flag is cleared before its unlock call, so a failing unlock is not repeated by
    // unlockAll. All three locks are given back before the tone, which works on the image object
    // and not on the locked memory.
    stagingLocked = false;
    if ((code = stagingImage_.UnlockBuffer(MovenaGL::lockReadWrite)) != 0) return;
    rgbLocked = false;
    if ((code = rgbImage_.UnlockBuffer(MovenaGL::lockReadWrite)) != 0) return;
    outputLocked = false;
    if ((code = outputImage_.UnlockBuffer(MovenaGL::lockWrite)) != 0) return;
    stage = "tone";
    // This has to come from the source's format, as the output image carries the alpha flag even
    // for an opaque source.
    const int32_t useAlpha = (info.format & MovenaGL::formatFlagAlpha) != 0 ? 1 : 0;
    code = BVSSpriteObjects::ApplyLegacyTone(&outputImage_, *toneFilter_.GetToneState(), useAlpha);
  }();
  unlockAll();
  if (code != 0) {
    kestrin::platform::sdl::LogMessage(
        4, "KestrinVantle",
        "SuperSprite color filter failed stage=%s code=%d source=%ux%u format=%08x depth=%u frame=%zu degree=%u", stage,
        code, info.width, info.height, info.format, info.depth, static_cast<size_t>(source->GetSelectedFrame(nullptr)),
        static_cast<uint32_t>(degree_));
  }
  return code;
}

void BVSSuperSprite::ColorEffect::Draw(MovenaGL::MGLPaintContextInterface *context, MovenaGL::MGLImageObject *source,
                                       double x, double y) {
  // A failed Filter has already logged its stage, so the frame is left undrawn without a second
  // message.
  if (context == nullptr || source == nullptr || Filter(source) != 0) return;
  MovenaGL::MGLAffine translate = MovenaGL::kMGLIdentityAffine;
  translate.a13 = static_cast<float>(x);
  translate.a23 = static_cast<float>(y);
  MovenaGL::MGLPaintParam param = {};
  param.nFlags = MovenaGL::paintFunctionMove;
  param.pAffine = &translate;
  if (const int32_t failed = context->DrawImage(&param, &outputImage_, nullptr)) {
    MovenaGL::MGLImageBufferInfo info = {};
    // If the size cannot be read either, the log shows 0x0.
    if (outputImage_.GetImageInfo(&info) != 0) info = {};
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle",
                                       "SuperSprite color draw failed code=%d position=%.1f,%.1f size=%ux%u", failed, x,
                                       y, info.width, info.height);
  }
}
