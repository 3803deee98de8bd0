// `Sprite`'s image and animation, its off-screen buffer, and the control state the widget
// sprites answer (the plain sprite answers neutrally). The members take the sprite lock before
// they resolve `this` (see CMSpriteLockScope); those whose work runs outside it (loading an
// image, making or letting go of a buffer, setting text, running commands) hold the sprite
// through its owner instead (CMHeldSpriteThis).
#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "bindings/calmeth/sprite/cm_sprite_members.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"

namespace Calmeth {
namespace sprite_members {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteAnimator;

namespace {

// The direction argument at index i (scrollDefault when absent).
int32_t Direction(const CMNativeArguments &args, uint32_t i) { return static_cast<int32_t>(args.GetInteger(i)); }

// Sets the animator's play fields under the sprite lock, which the timer pass holds while it
// advances them; nothing without an animator.
template <class Change>
void ChangeAnimation(MGLSprite *sprite, Change change) {
  sprite->LockAt(MGLSprite::kLockSource, __LINE__, -1);
  if (auto *animator = BSLCast<MGLSpriteAnimator>(sprite->GetImager())) change(*animator);
  sprite->Unlock();
}

}  // namespace

CMObject *LoadImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldSpriteThis held(ctx, self);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  SSystem::SString path;
  if (!CMNativeArguments(arguments, count).GetText(0, path)) return ctx->NewBoolean(false);
  return ctx->NewBoolean(sprite->LoadImage(path.GetWideCharArray()) == 0);
}

CMObject *AttachAnimation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  auto *animator = new MGLSpriteAnimator();
  animator->AttachImage(EngineArgumentAs<MovenaGL::MGLImageObject>(CMNativeArguments(arguments, count), 0), nullptr);
  // The new frames are shown before the old animator goes with its own: the area of those it
  // replaces is posted while they still stand.
  sprite->LockAt(MGLSprite::kLockSource, __LINE__, -1);
  sprite->AttachImage(animator->GetImage(), animator->GetLeftImage());
  sprite->SetImager(animator);
  sprite->Unlock();
  return nullptr;
}

CMObject *BeginAnimation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t loop = args.GetInteger(0, -1), start = Signed32Argument(args, 1), end = Signed32Argument(args, 2),
                first = Signed32Argument(args, 3), duration = Signed32Argument(args, 4);
  ChangeAnimation(sprite, [&](MGLSpriteAnimator &animator) {
    animator.loopsRemaining = static_cast<int32_t>(loop);
    animator.loopStart = static_cast<uint64_t>(start);
    animator.loopEnd = static_cast<uint64_t>(end);
    animator.position = static_cast<uint64_t>(first);
    animator.totalTime = static_cast<uint64_t>(duration);
    animator.accumulatedTime = 0;
  });
  return nullptr;
}

CMObject *SetLoopAnimation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t loop = args.GetInteger(0, -1), start = Signed32Argument(args, 1), end = Signed32Argument(args, 2);
  ChangeAnimation(sprite, [&](MGLSpriteAnimator &animator) {
    animator.loopsRemaining = static_cast<int32_t>(loop);
    animator.loopStart = static_cast<uint64_t>(start);
    animator.loopEnd = static_cast<uint64_t>(end);
  });
  return nullptr;
}

CMObject *GetImageSize(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const MGLSprite::ImageSize size = sprite->GetImageSize();
  uint8_t *bytes = nullptr;
  CMObject *result = NewStructureResult(ctx, L"Size", bytes);
  if (bytes != nullptr) {
    StoreInt32(bytes, size.width);
    StoreInt32(bytes + 4, size.height);
  }
  return result;
}

CMObject *CreateBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldSpriteThis held(ctx, self);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t width = Signed32Argument(args, 0), height = Signed32Argument(args, 1);
  // A negative size would reach the engine as a size of four thousand million pixels.
  if (width < 0 || height < 0) return ctx->NewBoolean(false);
  const int32_t made = sprite->CreateBuffer(
      static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(args.GetInteger(2)),
      static_cast<uint32_t>(args.GetInteger(3, 32)), static_cast<uint64_t>(args.GetInteger(4)), args.GetBoolean(5),
      args.GetBoolean(6), 1);
  return ctx->NewBoolean(made == 0);
}

CMObject *ReleaseBuffer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldSpriteThis held(ctx, self);
  MGLSprite *sprite = held.Get();
  if (sprite != nullptr) sprite->ReleaseBuffer();
  return nullptr;
}

CMObject *IsBuffered(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  return sprite != nullptr ? ctx->NewBoolean(sprite->IsBuffered()) : nullptr;
}

CMObject *SetFillBackColor(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // A missing flag and a null one both fill.
  sprite->SetFillBackColor(static_cast<uint32_t>(args.GetInteger(0)), args.GetBoolean(1, true));
  return nullptr;
}

CMObject *GetText(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  return sprite != nullptr ? NewStringResult(ctx, sprite->GetText()) : nullptr;
}

CMObject *SetText(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldSpriteThis held(ctx, self);
  MGLSprite *sprite = held.Get();
  if (sprite != nullptr) sprite->SetText(CMNativeArguments(arguments, count).GetTextOrEmpty(0));
  return nullptr;
}

CMObject *SetTextFont(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldSpriteThis held(ctx, self);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString font;
  const bool named = args.GetText(0, font);
  sprite->SetTextFont(named ? font.GetWideCharArray() : nullptr, static_cast<int32_t>(args.GetInteger(1)));
  return nullptr;
}

CMObject *IsEnabled(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  return sprite != nullptr ? ctx->NewBoolean(sprite->IsEnabled()) : nullptr;
}

CMObject *SetEnable(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite != nullptr) sprite->SetEnable(CMNativeArguments(arguments, count).GetBoolean(0));
  return nullptr;
}

CMObject *GetScrollPos(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  return ctx->NewInteger(sprite->GetScrollPos(Direction(CMNativeArguments(arguments, count), 0)), 7);
}

CMObject *SetScrollPos(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  const CMNativeArguments args(arguments, count);
  if (sprite != nullptr) sprite->SetScrollPos(static_cast<int32_t>(args.GetInteger(0)), Direction(args, 1));
  return nullptr;
}

CMObject *GetScrollRange(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  return ctx->NewInteger(sprite->GetScrollRange(Direction(CMNativeArguments(arguments, count), 0)), 7);
}

CMObject *SetScrollRange(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  const CMNativeArguments args(arguments, count);
  if (sprite != nullptr) sprite->SetScrollRange(static_cast<int32_t>(args.GetInteger(0)), Direction(args, 1));
  return nullptr;
}

CMObject *GetScrollPageSize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  return ctx->NewInteger(sprite->GetScrollPageSize(Direction(CMNativeArguments(arguments, count), 0)), 7);
}

CMObject *SetScrollPageSize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  const CMNativeArguments args(arguments, count);
  if (sprite != nullptr) sprite->SetScrollPageSize(static_cast<int32_t>(args.GetInteger(0)), Direction(args, 1));
  return nullptr;
}

CMObject *IsButtonChecked(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  return sprite != nullptr ? ctx->NewBoolean(sprite->IsButtonChecked()) : nullptr;
}

CMObject *CheckButton(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite != nullptr) sprite->CheckButton(CMNativeArguments(arguments, count).GetBoolean(0));
  return nullptr;
}

CMObject *InvokeCommands(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldSpriteThis held(ctx, self);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  SSystem::SString text;
  if (CMNativeArguments(arguments, count).GetText(0, text)) sprite->InvokeCommands(text.GetWideCharArray(), nullptr);
  return nullptr;
}

}  // namespace sprite_members
}  // namespace Calmeth
