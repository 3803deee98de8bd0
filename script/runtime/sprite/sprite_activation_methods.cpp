// Activation and animation methods of the drawing dispatcher: the shared animation flag word,
// the actions the native sprite runs and the frame animator of an attached image.
#include <cwchar>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "script/runtime/sprite/bvs_sprite.h"
#include "script/runtime/sprite/legacy_animation_flags.h"
#include "script/runtime/sprite/legacy_sprite_draw_state.h"
#include "script/runtime/sprite/sprite_arguments.h"
#include "script/runtime/sprite/sprite_drawing_methods.h"

namespace BVSSpriteObjects {

// Starts with bits 0 to 2 set. The word is shared by the whole process, so it is atomic and
// changed by compare-and-swap.
std::atomic<uint32_t> LegacyAnimationFlags{7};

// Clears before it sets, so a bit named in both words ends up set: from 7, set 8 and clear 1 give
// (7 & ~1) | 8 = 14. Passing 0 for both just reads the word.
uint32_t ModifyLegacyAnimationFlags(uint32_t set, uint32_t clear) {
  uint32_t old = LegacyAnimationFlags.load();
  uint32_t next = (old & ~clear) | set;
  while (!LegacyAnimationFlags.compare_exchange_weak(old, next)) next = (old & ~clear) | set;
  // A failed exchange reloads old, so the loop recomputes next from it and no concurrent change is
  // lost.
  return next;
}

namespace {

// Null both for a sprite without an imager and for an imager of another class; callers treat the
// two alike.
MovenaGL::MGLSpriteAnimator *SpriteAnimatorOf(MovenaGL::MGLSprite *native) {
  MovenaGL::MGLSprite::Imager *imager = native->GetImager();
  return imager != nullptr
             ? static_cast<MovenaGL::MGLSpriteAnimator *>(imager->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::MGLSpriteAnimator)))
             : nullptr;
}

}  // namespace

// Returns null or an error message. An unknown name also returns null, so the caller must look at
// *handled to tell it from success. The count includes item 0, so a method without script
// arguments expects a count of 1.
const char *CallActivationMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                                 ObjectList &arguments, bool *handled) {
  *handled = true;
  MovenaGL::MGLSprite *native = sprite->GetNative();
  const uint32_t count = arguments.count;
  auto is = [name](const wchar_t *candidate) { return std::wcscmp(name, candidate) == 0; };
  if (is(L"ModifyAnimationFlags")) {
    if (count > 3) return BVSMessage::kArgumentCount;
    int32_t set = 0, clear = 0;
    // Both words are read before the shared flags are touched, so a bad argument changes nothing.
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &set)) return failed;
    if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &clear)) return failed;
    return PushSpriteInteger(context, ModifyLegacyAnimationFlags(static_cast<uint32_t>(set),
                                                                 static_cast<uint32_t>(clear)));
  }
  if (is(L"IsActivation")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    // Script truth is -1, with all bits set; false is 0.
    return PushSpriteInteger(context, native->GetActionCount() != 0 ? -1 : 0);
  }
  if (is(L"FlushActivation") || is(L"CancelActivation")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    if (is(L"FlushActivation")) {
      native->FlushAction();
    } else {
      native->RemoveAllActions();
    }
    // Cleared on both paths, so the draw state does not go on reporting an action that was flushed
    // or removed.
    sprite->GetDrawState()->actionPending = false;
    return PushSpriteInteger(context, 0);
  }
  if (is(L"EndAnimation")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    // With no loops remaining, IsDuringAnimation answers 0. Without an animator this does nothing
    // and still succeeds.
    if (MovenaGL::MGLSpriteAnimator *animator = SpriteAnimatorOf(native)) animator->loopsRemaining = 0;
    return PushSpriteInteger(context, 0);
  }
  if (is(L"IsDuringAnimation")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    MovenaGL::MGLSpriteAnimator *animator = SpriteAnimatorOf(native);
    const bool running = animator != nullptr && animator->loopsRemaining != 0 && animator->GetImage() != nullptr;
    return PushSpriteInteger(context, running ? -1 : 0);
  }
  *handled = false;
  return nullptr;
}

}  // namespace BVSSpriteObjects
