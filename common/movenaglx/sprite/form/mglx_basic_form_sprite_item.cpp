/*
 * Drives one hosted sprite from a form item and carries its requests back up. Drawing, ticks and
 * pointer events go down from the item into the sprite, while updates, commands and capture
 * requests come back through a stub installed as the sprite's parent. For commands the stub climbs
 * from the item's form to the sub-form item owning it, and so on outwards, until a form has a host
 * sprite. The item owns both sprite and stub, and the stub keeps a plain pointer back to the item.
 */
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenaglx/sprite/core/mglx_draw_list_base.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sub_form.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::Sprite, "MovenaGL::MGLBasicForm::Sprite", MGLBasicForm::Item)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::Sprite::StubSprite, "MovenaGL::MGLBasicForm::Sprite::StubSprite", MGLSprite)

namespace {

// A chain of forms longer than this is taken for a cycle.
constexpr uint32_t kFormChainLongestWalk = 4096;

// Button 0 and any number above 2 give no flag bits.
uint64_t SpriteItemButtonFlags(uint32_t button) {
  if (button == 2) return 0x20000;
  if (button == 1) return 0x10000;
  return 0;
}

}  // namespace

// Stub sprite.

void MGLBasicForm::Sprite::StubSprite::PostUpdate(const MGLSpriteRect *rect) {
  MGLSprite::PostUpdate(rect);
  if (owner_ != nullptr) owner_->SetDirty();
}

// The innermost form that has a host sprite receives the command, by a direct OnCommand call whose
// result is returned. Without a host anywhere on the chain the stub's own base class handles it.
bool MGLBasicForm::Sprite::StubSprite::PostCommand(const wchar_t *command, int64_t param, int64_t code,
                                                   int32_t priority, bool overwritable) {
  MGLBasicForm *form = owner_ != nullptr ? owner_->form : nullptr;
  // The bound ends the walk when forms own each other in a ring; the command then falls through to
  // the base class.
  for (uint32_t depth = 0; form != nullptr && depth <= kFormChainLongestWalk; ++depth) {
    if (MGLSpriteFormed *host = form->GetHostSprite(); host != nullptr) {
      return host->OnCommand(command, param, code, priority, overwritable);
    }
    SubForm *owner = form->GetOwnerItem();
    form = owner != nullptr ? owner->form : nullptr;
  }
  return MGLSprite::PostCommand(command, param, code, priority, overwritable);
}

int32_t MGLBasicForm::Sprite::StubSprite::SetMouseCapture() {
  // The item's capture call runs first, but the caller gets the base sprite's result.
  if (owner_ != nullptr) owner_->SetCapture();
  return MGLSprite::SetMouseCapture();
}

int32_t MGLBasicForm::Sprite::StubSprite::ReleaseMouseCapture() {
  if (owner_ != nullptr) owner_->ReleaseCapture();
  return MGLSprite::ReleaseMouseCapture();
}

// The point is changed in place step by step, so it may be partly mapped when the walk ends in
// null. A sprite that is not a stub returns null with the point untouched.
MGLSprite *MGLBasicForm::Sprite::StubSprite::FindShowingSprite(MGLSprite *sprite, double *point) {
  auto *stub = sprite != nullptr ? BSLCast<StubSprite>(static_cast<BSLObject *>(static_cast<MGLObject *>(sprite)))
                                 : nullptr;
  const Item *item = stub != nullptr ? stub->owner_ : nullptr;
  for (uint32_t depth = 0; item != nullptr && depth <= kFormChainLongestWalk; ++depth) {
    if (point != nullptr) {
      // In single precision, as the form maps its own points.
      const MGLAffine a = item->GetTransform();
      // Both coordinates are copied out first, since point[0] is overwritten before the second row
      // needs the old x. With a pure shift of 10 and 5, the point (1, 1) becomes (11, 6).
      const float x = static_cast<float>(point[0]), y = static_cast<float>(point[1]);
      point[0] = a.a11 * x + a.a12 * y + a.a13;
      point[1] = a.a21 * x + a.a22 * y + a.a23;
    }
    const MGLBasicForm *form = item->form;
    if (form == nullptr) return nullptr;
    if (MGLSpriteFormed *host = form->GetHostSprite(); host != nullptr) return host;
    item = form->GetOwnerItem();
  }
  return nullptr;
}

// Sprite item.

MGLBasicForm::Sprite::~Sprite() {
  // Detaching comes before the deletes, so the stub is never left with a deleted child.
  if (sprite_ != nullptr && stub_ != nullptr) stub_->DetachChild(sprite_);
  delete sprite_;
  delete stub_;
}

void MGLBasicForm::Sprite::SetSprite(MGLSprite *sprite) {
  // The stub is made on the first call, even for a null sprite, and is kept when sprites are
  // exchanged.
  if (stub_ == nullptr) stub_ = new StubSprite(this);
  if (sprite_ != nullptr) {
    stub_->DetachChild(sprite_);
    delete sprite_;
  }
  sprite_ = sprite;
  if (sprite_ != nullptr) stub_->AddChild(sprite_);
}

void MGLBasicForm::Sprite::Draw(MGLDrawImageParamList *list) {
  if (list == nullptr || !visible || transparency > 255 || sprite_ == nullptr) return;
  // Transparency is at most 255 here, so the clamp only lifts negative values to 0.
  MGLDrawListBaseScope base(list, GetTransform(), static_cast<uint32_t>(std::clamp(transparency, 0, 256)));
  sprite_->PrepareFrame();
  sprite_->UpdateBufferImage(-1);
  sprite_->DrawToImageList(list, nullptr, -1);
  sprite_->UpdateContent(-1);
}

bool MGLBasicForm::Sprite::Update(uint32_t elapsed) {
  if (sprite_ == nullptr) return false;
  sprite_->OnTimer(elapsed);
  // Asked after the tick, so a change made by this very tick is reported at once.
  return sprite_->GetBufferUpdateState() != 0;
}

bool MGLBasicForm::Sprite::IsHitAt(const float point[2]) {
  if (sprite_ == nullptr) return false;
  float local[2];
  // The point arrives in form coordinates here, whereas the pointer handlers below pass theirs to
  // the sprite unmapped.
  MapToLocal(local, point);
  return sprite_->IsHitSprite(local[0], local[1]);
}

void MGLBasicForm::Sprite::OnMouseMove(const float point[2]) {
  if (sprite_ != nullptr) sprite_->OnMouseMove(point[0], point[1], 0);
  Item::OnMouseMove(point);
}

void MGLBasicForm::Sprite::OnMouseLeave() {
  if (sprite_ != nullptr) sprite_->OnMouseLeave(0);
  Item::OnMouseLeave();
}

bool MGLBasicForm::Sprite::OnMouseWheel(const float point[2], float delta) {
  bool result = false;
  if (sprite_ != nullptr) {
    // One unit of delta is 256 steps: 0.5 gives 128 and -1.5 gives -384. The clamp to two billion
    // keeps the rounded value within int32_t.
    const double steps = std::clamp(static_cast<double>(delta) * 256.0, -2.0e9, 2.0e9);
    result = sprite_->OnMouseWheel(point[0], point[1], static_cast<int32_t>(std::lround(steps)), 0);
  }
  // The base call stands first so that it runs even when the sprite has already handled the event;
  // the button handlers do the same.
  return Item::OnMouseWheel(point, delta) || result;
}

bool MGLBasicForm::Sprite::OnButtonDown(const float point[2], uint32_t button) {
  bool result = false;
  if (sprite_ != nullptr) result = sprite_->OnButtonDown(point[0], point[1], SpriteItemButtonFlags(button));
  return Item::OnButtonDown(point, button) || result;
}

bool MGLBasicForm::Sprite::OnButtonUp(const float point[2], uint32_t button) {
  bool result = false;
  if (sprite_ != nullptr) result = sprite_->OnButtonUp(point[0], point[1], SpriteItemButtonFlags(button));
  return Item::OnButtonUp(point, button) || result;
}

}  // namespace MovenaGL
