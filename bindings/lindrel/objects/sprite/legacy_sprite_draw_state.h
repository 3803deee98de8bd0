// The drawing state the legacy script sprite has and the native sprite has not: the image
// taken from a Resource, the alpha-mask and tone filter, a super sprite's blend effect, the
// blend degree, the legacy drawing flags and colours of the last SpriteParam, the z scale and
// the 3D view camera. Made on first use, held by the script
// sprite, read and written under the system lock.
#pragma once

#include <cstdint>
#include <memory>

#include "base/e_wide_string.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_action.h"
#include "bindings/lindrel/objects/sprite/legacy_alpha_filter.h"
#include "bindings/lindrel/objects/sprite/legacy_animator.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_blend_effect.h"
#include "bindings/lindrel/objects/sprite/legacy_tone_state.h"
#include "bindings/lindrel/objects/translation/translation_continuation.h"
#include "system/object/s_smart_reference.h"

namespace BVSSpriteObjects {

struct LegacySpriteDrawState {
  LegacySpriteDrawState() = default;
  LegacySpriteDrawState(const LegacySpriteDrawState &) = delete;
  LegacySpriteDrawState &operator=(const LegacySpriteDrawState &) = delete;

  // The image AttachImage took from a Resource (one frame, or all frames when animated).
  std::unique_ptr<MovenaGL::MGLImage> image;
  // The animator made when AttachImage animates all frames; the native sprite owns it.
  SSystem::SSmartReference<LegacyAnimator> animator;
  // The filter on the native sprite that applies the mask and the tone (the sprite owns it).
  SSystem::SSmartReference<LegacyAlphaFilter> alphaFilter;
  // A super sprite's effect; while present it owns the blend degree.
  std::shared_ptr<LegacySpriteBlendEffect> blendEffect;
  int32_t blendDegree = 0;
  // The tone of the attached ToneFilter, shared with it.
  std::shared_ptr<LegacyToneState> toneState;
  // The action being composed until BeginActivation.
  LegacyAction action;
  // The action BeginActivation gave the native sprite (it owns it); running is valid only
  // while runningAction still refers to it.
  SSystem::SSmartReference<MovenaGL::MGLSprite::Action> runningAction;
  LegacyAction *running = nullptr;
  bool actionPending = false;
  uint32_t legacyFlags = 0;
  uint32_t dimColor = 0;
  uint32_t lightColor = 0xFFFFFF;
  bool legacyFlagsSet = false;
  double zScale = 0.0;
  // Read from a save and applied to the native sprite when the restore is committed.
  int32_t restoredAttributes = 4;
  int32_t restoredStateFlags = 7;
  int32_t restoredFillColor = 0;
  int32_t restoredAlphaDegree = 256;
  int32_t restoredBlendDegree = 0;
  bool restoredFillEnabled = false;
  bool restoredDynamicMode = false;
  bool restoredVisible = true;
  int32_t restoredPriority = 0;
  MovenaGL::MGLSprite::Parameter restoredParameter;
  float restoredProjection[3] = {0, 0, 1024.0f};
  EWideString restoredName;
  // Loop count, first frame, loop-start frame, last frame, period.
  int32_t restoredAnimation[5] = {0, 0, 0, 0, 0};
  bool restorePending = false;
  bool restoredAnimationPending = false;
  bool cameraEnabled = false;
  double cameraPosition[3] = {0, 0, 0};
  double cameraTarget[3] = {0, 0, 1024.0};
  double cameraRoll = 0.0;
  // A DrawText translation longer than its area: the rest, for the call with the tail.
  BVSTranslation::TranslationContinuation textContinuation;
};

// The running LegacyAction of a draw state, or null.
LegacyAction *RunningLegacyAction(LegacySpriteDrawState &state);

// Applies the 3D z scaling of the last SpriteParam to the native sprite.
void ApplyLegacyZScale(MovenaGL::MGLSprite *native, const LegacySpriteDrawState &state);
// Gives a native sprite a default projection and camera when it has no 3D view record yet.
void PrepareLegacyProjection(MovenaGL::MGLSprite *native);

}  // namespace BVSSpriteObjects
