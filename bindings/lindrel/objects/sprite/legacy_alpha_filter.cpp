#include "bindings/lindrel/objects/sprite/legacy_alpha_filter.h"

#include <utility>

#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "bindings/lindrel/objects/sprite/legacy_tone_application.h"
#include "bindings/lindrel/objects/sprite/legacy_tone_state.h"
#include "system/platform/port_log.h"

namespace BVSSpriteObjects {

BSL_IMPLEMENT_RUNTIME_CLASS(LegacyAlphaFilter, "LegacyAlphaFilter", MovenaGL::MGLSpriteFilter)

namespace {

constexpr uint32_t kAlphaFlags = MovenaGL::formatFlagAlpha | MovenaGL::formatFlagNoProductOfAlpha;
constexpr uint32_t kWorkFormat = MovenaGL::formatRGB | kAlphaFlags;  // alpha, not premultiplied

// Makes `image` a 32-bit buffer of the format and size, keeping it when it is one already.
int32_t KeepBuffer(MovenaGL::MGLImage &image, uint32_t format, uint32_t width, uint32_t height) {
  MovenaGL::MGLImageBufferInfo held = {};
  if (image.GetImageInfo(&held) == 0 && held.format == format && held.depth == 32 && held.width == width &&
      held.height == height) {
    return 0;
  }
  MovenaGL::MGLImageBufferInfo wanted = {};
  wanted.format = format;
  wanted.depth = 32;
  wanted.width = width;
  wanted.height = height;
  return image.CreateBuffer(&wanted, 0, 1, 0);
}

}  // namespace

LegacyAlphaFilter::LegacyAlphaFilter(MovenaGL::MGLSprite *owner, MovenaGL::MGLImageObject *alphaMask,
                                     int32_t alphaDegree, int32_t blendDegree,
                                     std::shared_ptr<LegacyToneState> toneState)
    : alphaMask_(alphaMask),
      owner_(owner),
      toneState_(std::move(toneState)),
      alphaDegree_(alphaDegree),
      blendDegree_(blendDegree) {}

LegacyAlphaFilter::~LegacyAlphaFilter() {
  toneState_.reset();
  owner_ = nullptr;
}

bool LegacyAlphaFilter::IsMaskActive() const {
  return alphaMask_ != nullptr && alphaDegree_ >= 1 && alphaDegree_ <= 255 && blendDegree_ != 0;
}

bool LegacyAlphaFilter::IsToneActive() const {
  if (!toneState_) return false;
  return (toneState_->flags & (kToneMultiplyAlpha | kToneLumaChroma | kToneGrayscale)) != 0 ||
         !toneState_->TablesAreIdentity();
}

void LegacyAlphaFilter::SetToneState(std::shared_ptr<LegacyToneState> toneState) {
  toneState_ = std::move(toneState);
  workImageReady_ = false;
  if (MovenaGL::MGLSprite *sprite = owner_.Get()) sprite->PostUpdate(nullptr);
}

int32_t LegacyAlphaFilter::Rebuild(MovenaGL::MGLImageObject *source) {
  MovenaGL::MGLImageBufferInfo info = {};
  if (const int32_t failed = source->GetImageInfo(&info)) return failed;
  // Widened first in the source's own alpha model, then to the work format: a grey level becomes
  // a grey colour under full alpha, where one conversion would read it as the alpha too.
  // A source that is such an image already (a 32-bit colour sprite) goes straight on: the
  // widening would only copy it.
  const uint32_t convertedFormat = (info.format & kAlphaFlags) | MovenaGL::formatRGB;
  MovenaGL::MGLImageObject *widened = source;
  if (info.format != convertedFormat || info.depth != 32) {
    if (const int32_t failed = KeepBuffer(convertedImage_, convertedFormat, info.width, info.height)) return failed;
    if (const int32_t failed = MovenaGL::MGLImage::ConvertImage(&convertedImage_, source, 0, 0, nullptr)) {
      return failed;
    }
    widened = &convertedImage_;
  }
  if (const int32_t failed = KeepBuffer(workImage_, kWorkFormat, info.width, info.height)) return failed;
  if (const int32_t failed = MovenaGL::MGLImage::ConvertImage(&workImage_, widened, 0, 0, nullptr)) return failed;
  if (toneState_) {
    const int32_t useAlpha = (info.format & MovenaGL::formatFlagAlpha) != 0 ? 1 : 0;
    if (const int32_t failed = ApplyLegacyTone(&workImage_, *toneState_, useAlpha)) return failed;
  }
  if (IsMaskActive()) {
    // g = degree x mask + intercept: cleared at or below 0, kept from 255, scaled between.
    const int64_t intercept = 256 - (int64_t{alphaDegree_} + 1) * blendDegree_;
    if (const int32_t failed = MovenaGL::MGLImage::BlendWithAlphaChannel(
            &workImage_, alphaMask_.get(), alphaDegree_, static_cast<int32_t>(intercept), 0, 0, nullptr)) {
      return failed;
    }
  }
  return 0;
}

void LegacyAlphaFilter::ApplyFilter(MovenaGL::S3DRenderContextInterface *, MovenaGL::MGLImageObject *source) {
  workImageReady_ = false;
  if (!IsActive() || source == nullptr) return;
  if (const int32_t failed = Rebuild(source)) {
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "Legacy alpha filter failed: %d", failed);
    return;
  }
  workImageReady_ = true;
}

void LegacyAlphaFilter::DrawImage(MovenaGL::MGLPaintContextInterface *context, const MovenaGL::MGLPaintParam &param,
                                  MovenaGL::MGLImageObject *source) {
  MovenaGL::MGLSprite *owner = owner_.Get();
  // Unbuffered sprites filter on every draw; buffered ones when their buffer is rendered.
  if (owner != nullptr && owner->GetBuffer() == nullptr) ApplyFilter(nullptr, source);
  if (context == nullptr) return;
  if (IsActive()) {
    if (workImageReady_) context->DrawImage(&param, &workImage_, nullptr);
  } else if (source != nullptr) {
    context->DrawImage(&param, source, nullptr);
  }
}

void LegacyAlphaFilter::OnTimer(MovenaGL::MGLSprite *sprite, uint32_t) {
  if (!toneState_ || toneState_->changeCount == toneVersionSeen_) return;
  toneVersionSeen_ = toneState_->changeCount;
  if (sprite != nullptr) sprite->PostUpdate(nullptr);
}

}  // namespace BVSSpriteObjects
