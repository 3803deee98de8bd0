// `Sprite`'s mouse and key listeners: one of each per sprite, reached through a link the
// sprite owns, so that a listener the script lets go of is never called.
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "bindings/calmeth/sprite/cm_sprite_key_listener_class.h"
#include "bindings/calmeth/sprite/cm_sprite_listener_links.h"
#include "bindings/calmeth/sprite/cm_sprite_members.h"
#include "bindings/calmeth/sprite/cm_sprite_mouse_listener_class.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Calmeth {
namespace sprite_members {

using MovenaGL::MGLSprite;

// Gives the sprite a link to the script listener, replacing the link it has. The lock covers the
// lookup, the comparison and the swap, so they act as one step against other holders of that lock.
CMObject *AttachMouseListener(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  auto *listener = BSLCast<CMSpriteMouseListener>(CMNativeArguments(arguments, count).GetObject(0));
  if (listener == nullptr) return nullptr;
  auto *current = BSLCast<CMSpriteMouseLink>(sprite->GetMouseListener());
  // `current` is null when the sprite has no script link, and then a new one is made. Attaching
  // the same listener twice keeps the existing link, so its reference is not dropped and taken
  // again.
  if (current == nullptr || current->GetListener() != listener) {
    sprite->AttachMouseListenerObject(new CMSpriteMouseLink(listener));
  }
  return nullptr;
}

// Removes the sprite's link only when it leads to the listener passed in.
CMObject *DetachMouseListener(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  auto *listener = BSLCast<CMSpriteMouseListener>(CMNativeArguments(arguments, count).GetObject(0));
  if (listener == nullptr) return nullptr;
  auto *current = BSLCast<CMSpriteMouseLink>(sprite->GetMouseListener());
  // The sprite holds the link, not the script object, so the link is what must be detached. If A
  // was attached and then replaced by B, a late detach of A changes nothing and B goes on
  // receiving events.
  if (current != nullptr && current->GetListener() == listener) sprite->DetachMouseListener(current);
  return nullptr;
}

// Works as AttachMouseListener does, on the sprite's separate key slot: changing the key listener
// leaves the mouse link alone.
CMObject *AttachKeyListener(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  auto *listener = BSLCast<CMSpriteKeyListener>(CMNativeArguments(arguments, count).GetObject(0));
  if (listener == nullptr) return nullptr;
  auto *current = BSLCast<CMSpriteKeyLink>(sprite->GetKeyListener());
  if (current == nullptr || current->GetListener() != listener) {
    sprite->AttachKeyListenerObject(new CMSpriteKeyLink(listener));
  }
  return nullptr;
}

CMObject *DetachKeyListener(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  auto *listener = BSLCast<CMSpriteKeyListener>(CMNativeArguments(arguments, count).GetObject(0));
  if (listener == nullptr) return nullptr;
  auto *current = BSLCast<CMSpriteKeyLink>(sprite->GetKeyListener());
  // As for the mouse, a listener that is not the current one is ignored without an error.
  if (current != nullptr && current->GetListener() == listener) sprite->DetachKeyListener(current);
  return nullptr;
}

}  // namespace sprite_members
}  // namespace Calmeth
