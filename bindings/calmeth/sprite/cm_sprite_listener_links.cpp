#include "bindings/calmeth/sprite/cm_sprite_listener_links.h"

#include "bindings/calmeth/sprite/cm_sprite_key_listener_class.h"
#include "bindings/calmeth/sprite/cm_sprite_mouse_listener_class.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteMouseLink, "Calmeth::CMSpriteMouseLink", MovenaGL::MGLSpriteMouseListener)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteKeyLink, "Calmeth::CMSpriteKeyLink", MovenaGL::MGLSpriteKeyListener)

CMSpriteMouseLink::CMSpriteMouseLink(CMSpriteMouseListener *listener) : listener_(listener) {
  CMObject::AddRef(listener_);
  listener_->links.fetch_add(1, std::memory_order_relaxed);
}

CMSpriteMouseLink::~CMSpriteMouseLink() {
  listener_->links.fetch_sub(1, std::memory_order_relaxed);
  CMObject::ReleaseDirect(listener_);
}

MovenaGL::MGLSpriteMouseStateListener *CMSpriteMouseLink::Live() const {
  // Links change only under the sprite lock, which the dispatch holds: no script reference
  // can appear once none is left.
  if (listener_->GetReferenceCount() <= listener_->links.load(std::memory_order_relaxed)) return nullptr;
  return &listener_->GetState();
}

bool CMSpriteMouseLink::OnMouseMove(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) {
  auto *state = Live();
  return state != nullptr && state->OnMouseMove(sprite, flags, x, y);
}

void CMSpriteMouseLink::OnMouseLeave(MovenaGL::MGLSprite *sprite, uint64_t flags) {
  if (auto *state = Live()) state->OnMouseLeave(sprite, flags);
}

bool CMSpriteMouseLink::OnMouseWheel(MovenaGL::MGLSprite *sprite, int32_t delta, uint64_t flags, double x,
                                     double y) {
  auto *state = Live();
  return state != nullptr && state->OnMouseWheel(sprite, delta, flags, x, y);
}

bool CMSpriteMouseLink::OnButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) {
  auto *state = Live();
  return state != nullptr && state->OnButtonDown(sprite, flags, x, y);
}

bool CMSpriteMouseLink::OnButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) {
  auto *state = Live();
  return state != nullptr && state->OnButtonUp(sprite, flags, x, y);
}

bool CMSpriteMouseLink::OnButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) {
  auto *state = Live();
  return state != nullptr && state->OnButtonDblClk(sprite, flags, x, y);
}

bool CMSpriteMouseLink::AfterButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) {
  auto *state = Live();
  return state != nullptr && state->AfterButtonDown(sprite, flags, x, y);
}

bool CMSpriteMouseLink::AfterButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) {
  auto *state = Live();
  return state != nullptr && state->AfterButtonUp(sprite, flags, x, y);
}

bool CMSpriteMouseLink::AfterButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) {
  auto *state = Live();
  return state != nullptr && state->AfterButtonDblClk(sprite, flags, x, y);
}

CMSpriteKeyLink::CMSpriteKeyLink(CMSpriteKeyListener *listener) : listener_(listener) {
  CMObject::AddRef(listener_);
  listener_->links.fetch_add(1, std::memory_order_relaxed);
}

CMSpriteKeyLink::~CMSpriteKeyLink() {
  listener_->links.fetch_sub(1, std::memory_order_relaxed);
  CMObject::ReleaseDirect(listener_);
}

MovenaGL::MGLSpriteKeyListener *CMSpriteKeyLink::Live() const {
  if (listener_->GetReferenceCount() <= listener_->links.load(std::memory_order_relaxed)) return nullptr;
  return &listener_->GetHandlers();
}

bool CMSpriteKeyLink::OnKeyDown(MovenaGL::MGLSprite *sprite, uint32_t key, uint64_t flags) {
  auto *handlers = Live();
  return handlers != nullptr && handlers->OnKeyDown(sprite, key, flags);
}

bool CMSpriteKeyLink::OnKeyUp(MovenaGL::MGLSprite *sprite, uint32_t key, uint64_t flags) {
  auto *handlers = Live();
  return handlers != nullptr && handlers->OnKeyUp(sprite, key, flags);
}

bool CMSpriteKeyLink::OnChar(MovenaGL::MGLSprite *sprite, uint16_t character) {
  auto *handlers = Live();
  return handlers != nullptr && handlers->OnChar(sprite, character);
}

bool CMSpriteKeyLink::OnStartComposition(MovenaGL::MGLSprite *sprite, MovenaGL::MGLSpriteCompositionInfo *info) {
  auto *handlers = Live();
  return handlers != nullptr && handlers->OnStartComposition(sprite, info);
}

bool CMSpriteKeyLink::OnEndComposition(MovenaGL::MGLSprite *sprite) {
  auto *handlers = Live();
  return handlers != nullptr && handlers->OnEndComposition(sprite);
}

bool CMSpriteKeyLink::OnCompositionString(MovenaGL::MGLSprite *sprite,
                                          const MovenaGL::MGLSpriteCompositionString *composition) {
  auto *handlers = Live();
  return handlers != nullptr && handlers->OnCompositionString(sprite, composition);
}

bool CMSpriteKeyLink::OnCommand(MovenaGL::MGLSprite *sprite, const wchar_t *command, int64_t param, int64_t code,
                                int32_t priority, bool overwritable) {
  auto *handlers = Live();
  return handlers != nullptr && handlers->OnCommand(sprite, command, param, code, priority, overwritable);
}

}  // namespace Calmeth
