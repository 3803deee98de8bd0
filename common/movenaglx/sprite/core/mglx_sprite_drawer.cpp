/*
 * Provides the default drawer and timer of a sprite. The drawer passes an image on to the paint
 * context, reads its size from the image description and tests hits against a single locked pixel.
 * Neither class keeps state here, so the image comes in with each drawer call.
 */
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainSpriteDrawer() { return new MGLSpriteDrawer(); }
BSLObject *CreatePlainSpriteTimer() { return new MGLSpriteTimer(); }

const MGLClassRegistration kSpriteDrawerRegistration(MGLSpriteDrawer::kClassRecord);
const MGLClassRegistration kSpriteTimerRegistration(MGLSpriteTimer::kClassRecord);

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteDrawer, "MovenaGL::MGLSpriteDrawer", CreatePlainSpriteDrawer, MGLObject)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteTimer, "MovenaGL::MGLSpriteTimer", CreatePlainSpriteTimer, MGLObject)

MGLObject *MGLSpriteDrawer::Duplicate() { return new MGLSpriteDrawer(); }

void MGLSpriteDrawer::BindSprite(MGLSprite *sprite) { (void)sprite; }

void MGLSpriteDrawer::DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image) {
  if (context != nullptr && image != nullptr) context->DrawImage(&param, image, nullptr);
}

bool MGLSpriteDrawer::GetDrawSize(int32_t *x, int32_t *y, int32_t *width, int32_t *height, MGLImageObject *image) {
  MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) return false;
  *x = 0;
  *y = 0;
  *width = static_cast<int32_t>(info.width);
  *height = static_cast<int32_t>(info.height);
  return true;
}

bool MGLSpriteDrawer::IsHitAt(double x, double y, MGLImageObject *image) {
  if (image == nullptr) return false;
  // Checked before the casts, because converting an out-of-range double to an integer is
  // undefined. NaN fails the comparisons and is rejected too.
  if (!(x > -2147483649.0 && x < 2147483648.0 && y > -2147483649.0 && y < 2147483648.0)) return false;
  // The cast truncates toward zero: -0.5 becomes 0 and can still hit, -1.0 is rejected below.
  const int64_t px = static_cast<int64_t>(x);
  const int64_t py = static_cast<int64_t>(y);
  if (px < 0 || py < 0) return false;
  MGLImageBufferInfo info{};
  if (image->GetImageInfo(&info) != 0) return false;
  if (px >= info.width || py >= info.height) return false;
  const bool alphaTest = info.depth == 32 && (info.format & formatFlagAlpha) != 0;
  const bool clipTest = info.depth == 8 && (info.format & formatFlagClipping) != 0;
  if (!alphaTest && !clipTest) return true;
  const MGLRect one{static_cast<int32_t>(px), static_cast<int32_t>(py), 1, 1};
  MGLImageBufferInfo locked{};
  auto *pixel = static_cast<const uint8_t *>(image->LockBuffer(&locked, lockRead, &one));
  // A pixel that cannot be locked counts as hit, and there is nothing to unlock.
  if (pixel == nullptr) return true;
  // Alpha 127 misses and 128 hits; an 8-bit pixel misses when it equals the low byte of colorClip.
  const bool hit = alphaTest ? pixel[3] >= 128 : pixel[0] != static_cast<uint8_t>(info.colorClip);
  image->UnlockBuffer(lockRead);
  return hit;
}

bool MGLSpriteTimer::OnTimer(MGLSprite *sprite, uint32_t elapsed) {
  (void)sprite;
  (void)elapsed;
  return true;
}

}  // namespace MovenaGL
