/*
 * Manages the drawing state behind a script sprite and carries its effects over to the native
 * sprite. The state is made on first use by GetDrawState and dropped by ReleaseDrawing, which
 * first takes the actions and the filter off the native sprite. A blend effect is shared with both
 * the composed and the running action, and its degree reaches the alpha filter when an image is
 * fetched. The z scale goes to the native sprite as a perspective scale, which needs a camera on
 * the parent.
 */
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"

#include <algorithm>

#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/bvs_tone_filter.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/objects/script_type_part.h"

namespace BVSSpriteObjects {

LegacyAction *RunningLegacyAction(LegacySpriteDrawState &state) {
  MovenaGL::MGLSprite::Action *running = state.runningAction.Get();
  // The raw pointer is returned while the smart reference still names the same object; an action
  // that has gone gives null.
  return running != nullptr && running == state.running ? state.running : nullptr;
}

void ApplyLegacyZScale(MovenaGL::MGLSprite *native, const LegacySpriteDrawState &state) {
  if (native == nullptr) return;
  if (!state.legacyFlagsSet || (state.legacyFlags & 0x8000) == 0) {
    native->SetPerspectiveScale(0.0);
    return;
  }
  // The lower bound keeps an enabled scale above 0, the value that the branch above sets for no
  // scaling: -2 becomes 1e-9.
  native->SetPerspectiveScale(std::max(state.zScale, 1e-9));
  MovenaGL::MGLSprite *parent = native->GetParent();
  if (parent != nullptr && parent->GetVirtualCamera() == nullptr) PrepareLegacyProjection(parent);
}

void PrepareLegacyProjection(MovenaGL::MGLSprite *native) {
  if (native == nullptr || native->GetVirtualCamera() != nullptr) return;
  int32_t width = 0;
  int32_t height = 0;
  MovenaGL::MGLImageBufferInfo info = {};
  MovenaGL::MGLImageObject *image = native->GetImage();
  if (image != nullptr && image->GetImageInfo(&info) == 0) {
    width = static_cast<int32_t>(info.width);
    height = static_cast<int32_t>(info.height);
  }
  // The centre is half the image and the distance its shorter side: 640 by 480 gives 320, 240 and
  // 480. Without a readable image the three stay 0.
  const float screen[3] = {static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f,
                           static_cast<float>(std::min(width, height))};
  native->SetProjectionScreen(screen, 1.0, 1.0);
  const double camera[3] = {0, 0, 0};
  const double target[3] = {0, 0, 1};
  native->SetVirtualCamera(camera, target);
}

}  // namespace BVSSpriteObjects

std::shared_ptr<BVSSpriteObjects::LegacySpriteDrawState> BVSSprite::GetDrawState() {
  if (!drawState_) drawState_ = std::make_shared<BVSSpriteObjects::LegacySpriteDrawState>();
  return drawState_;
}

void BVSSprite::ReleaseDrawing(bool keepTone) {
  BVSSpriteObjects::SpriteSystemLockHold hold;
  if (native_ != nullptr) {
    {
      MovenaGL::SpriteLists::LockScope lock(native_, 4440);
      native_->SetImager(nullptr);
    }
    {
      MovenaGL::SpriteLists::LockScope lock(native_, 5504);
      native_->RemoveAllActions();
    }
  }
  // The local pointer keeps the state's image alive after drawState_ is cleared, until the native
  // sprite has been detached from it.
  std::shared_ptr<BVSSpriteObjects::LegacySpriteDrawState> state = drawState_;
  if (state && native_ != nullptr) {
    if (BVSSpriteObjects::LegacyAlphaFilter *filter = state->alphaFilter.Get()) native_->RemoveFilter(filter);
  }
  drawState_.reset();
  // Detached only if the native sprite still shows this state's image; one attached from elsewhere
  // stays.
  if (state && state->image && native_ != nullptr && native_->GetImage() == state->image.get()) {
    native_->AttachImage(nullptr, nullptr);
  }
  state.reset();
  if (!keepTone || native_ == nullptr) return;
  // A sprite whose resources are released keeps its tone: a fresh state carries only that.
  auto *tone = AsScriptNative<BVSToneFilter>(toneFilterRef.GetTarget(), L"ToneFilter");
  if (tone == nullptr) return;
  std::shared_ptr<BVSSpriteObjects::LegacySpriteDrawState> fresh = GetDrawState();
  fresh->toneState = tone->GetToneState();
  auto *filter = new BVSSpriteObjects::LegacyAlphaFilter(native_, nullptr, 256, native_->GetParameter().nTransparency,
                                                          fresh->toneState);
  fresh->alphaFilter = filter;
  native_->AddFilterObject(filter);
}

void BVSSprite::SetBlendEffect(std::shared_ptr<BVSSpriteObjects::LegacySpriteBlendEffect> effect) {
  BVSSpriteObjects::SpriteSystemLockHold hold;
  std::shared_ptr<BVSSpriteObjects::LegacySpriteDrawState> state = GetDrawState();
  // The leaving effect's degree becomes the sprite's own blend degree again.
  if (state->blendEffect) state->blendDegree = state->blendEffect->GetDegree();
  state->blendEffect = std::move(effect);
  // The composed action and one already running each hold their own pointer, so both are updated.
  state->action.blendEffect = state->blendEffect;
  if (BVSSpriteObjects::LegacyAction *running = BVSSpriteObjects::RunningLegacyAction(*state)) {
    running->blendEffect = state->blendEffect;
  }
}

MovenaGL::MGLImageObject *BVSSprite::GetAlphaFilteredImage(MovenaGL::MGLImageObject *image) {
  BVSSpriteObjects::SpriteSystemLockHold hold;
  BVSSpriteObjects::LegacyAlphaFilter *filter = drawState_ ? drawState_->alphaFilter.Get() : nullptr;
  if (filter == nullptr) return image;
  // The effect's degree is passed on before the filter is asked whether it is active, so the
  // answer rests on the current degree.
  if (drawState_->blendEffect) filter->SetBlendDegree(drawState_->blendEffect->GetDegree());
  if (!filter->IsActive()) return image;
  filter->ApplyFilter(nullptr, image);
  return filter->GetFilteredImage();
}

// The factor is 65536 when flags were set and contain 0x40, as 0x8040 does, and 1 otherwise, also
// without a draw state.
double BVSSprite::GetCoordinateScale() {
  BVSSpriteObjects::SpriteSystemLockHold hold;
  if (drawState_ && drawState_->legacyFlagsSet && (drawState_->legacyFlags & 0x40) != 0) {
    return 65536.0;
  }
  return 1.0;
}
