/*
 * Hosts a basic form inside a sprite. Pointer events and calls by path look for a form item first
 * and turn to the base sprite when there is none, while some setters serve both. PrepareFrame
 * collects the items' draw entries in drawList_, which Render and RenderToImageList only read, so
 * it has to run before them. Timer, pointer and draw-list work runs within a FormPass, which holds
 * the sprite and puts off deleting replaced forms until the outermost pass ends. The framed
 * variant appends an overlay image after the items' entries.
 */
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_image_set.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sub_form.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/string/s_string.h"

namespace MovenaGL {

namespace {

// The item of `form` under the sprite's point (x, y), and that point in the item's own space.
MGLBasicForm::Item *FormItemAt(MGLBasicForm *form, double x, double y, float local[2]) {
  // Cleared first, so the caller has a defined point even when there is no form.
  local[0] = local[1] = 0;
  if (form == nullptr) return nullptr;
  const float point[2] = {static_cast<float>(x), static_cast<float>(y)};
  return form->FindItemAt(local, point);
}

BSLObject *CreatePlainFormedSprite() { return new MGLSpriteFormed(); }
BSLObject *CreateFormFramedSprite() { return new MGLSpriteFormFramed(); }

const MGLClassRegistration kFormedSpriteRegistration(MGLSpriteFormed::kClassRecord);
const MGLClassRegistration kFormFramedSpriteRegistration(MGLSpriteFormFramed::kClassRecord);

// The source image an entry draws from (an atlas shared by its references).
MGLImageObject *FormedReferenceSource(MGLImageObject *image) {
  if (image == nullptr) return nullptr;
  MGLRect rect{};
  // The rectangle is required by the call but not used; callers only compare the returned source
  // to find entries that share it.
  return image->GetReferenceSource(&rect, -1);
}

// A form button of a path's item (button index 0 left, 1 right, 2 middle).
uint32_t FormedButtonOf(uint64_t flags) {
  // Bits 16 to 23 carry the index: flags of 0x20000 give 2, while an index of 3 or more is treated
  // as the left button.
  const uint32_t index = static_cast<uint32_t>((flags >> 16) & 0xFF);
  return index == 1 || index == 2 ? index : 0;
}

// The outermost item that holds the item: itself at the top level, else the sub-form item of
// the top form.
MGLBasicForm::Item *FormedOutermostItem(MGLBasicForm::Item *item) {
  // The bound ends the climb even if forms were nested in a circle, where following the owners
  // would never stop.
  for (uint32_t depth = 0; depth < 4096; ++depth) {
    MGLBasicForm *form = item->form;
    MGLBasicForm::SubForm *owner = form != nullptr ? form->GetOwnerItem() : nullptr;
    if (owner == nullptr) return item;
    item = owner;
  }
  return item;
}

int32_t FormedRoundEdge(double value) {
  // Only NaN differs from itself; it becomes 0. Other values are clamped before the cast, since
  // converting a double outside the int32_t range is undefined. Halves round away from zero, so
  // -2.5 gives -3.
  if (!(value == value)) return 0;
  return static_cast<int32_t>(std::clamp(std::round(value), -2147483648.0, 2147483647.0));
}

// Holds the sprite's lock for an id-based operation.
class FormedIdLock {
 public:
  // The line passed in is the caller's, so LockAt receives the place of the operation and not of
  // this helper. The destructor unlocks on every return path of the operation.
  FormedIdLock(MGLSprite *sprite, int32_t line) : sprite_(sprite) {
    sprite_->LockAt(MGLSpriteFormed::kLockSource, line, -1);
  }
  ~FormedIdLock() { sprite_->Unlock(); }
  FormedIdLock(const FormedIdLock &) = delete;
  FormedIdLock &operator=(const FormedIdLock &) = delete;

 private:
  MGLSprite *sprite_;
};

}  // namespace

// Items of a form (and of its sub-forms) stay alive while a pass runs in them: a form replaced
// or cleared inside the pass only leaves the list the outermost pass ends. An item's command may
// also reach a script that lets go of the sprite itself, whose form ends with it: the sprite is
// held for the pass, whoever handed it the event, and ends only after the pass's last use.
class MGLSpriteFormed::FormPass {
 public:
  // Passes nest when an item's call leads back into the sprite. The count lets only the outermost
  // pass end the retired forms, since an inner one may still have their items on the stack above
  // it.
  explicit FormPass(MGLSpriteFormed *sprite) : hold_(sprite), sprite_(sprite) { ++sprite_->formPasses_; }
  ~FormPass() {
    if (--sprite_->formPasses_ == 0 && !sprite_->retiredForms_.empty()) sprite_->EndRetiredForms();
  }
  FormPass(const FormPass &) = delete;
  FormPass &operator=(const FormPass &) = delete;

 private:
  MGLObjectHold hold_;  // given back after the body above
  MGLSpriteFormed *sprite_;
};

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFormed, "MovenaGL::MGLSpriteFormed", CreatePlainFormedSprite, MGLSprite)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFormFramed, "MovenaGL::MGLSpriteFormFramed", CreateFormFramedSprite,
                              MGLSpriteFormed)

MGLSpriteFormed::MGLSpriteFormed(const MGLSpriteFormed &source) : MGLSprite(source) {
  // Only the skin manager is taken over from the source here. The form pointer must not be shared,
  // because each sprite deletes its own form when it ends.
  skinManager_ = source.skinManager_.Get();
}

MGLSpriteFormed::~MGLSpriteFormed() {
  if (MGLSprite *parent = GetParent()) {
    if (Lock(100) == 0) {
      parent->DetachChild(this);
      Unlock();
    }
  }
  // Emptied before the forms are deleted, since its entries name images that the forms' items
  // supplied.
  drawList_.Reset();
  // Forms replaced during a pass are still owned by the sprite, so those left on the list are
  // deleted here along with the current one.
  for (MGLBasicForm *retired : retiredForms_) delete retired;
  retiredForms_.clear();
  delete form_;
  form_ = nullptr;
  formSet_ = 0;
  formParser_ = nullptr;
  skinManager_ = nullptr;
}

// The sprite owns the form it is given and deletes it when it is replaced or the sprite ends. Null
// removes the current form, after which the sprite behaves as a plain one.
void MGLSpriteFormed::SetForm(MGLBasicForm *form) {
  FormedIdLock hold(this, __LINE__);
  // Setting the current form again must do nothing: going on would retire, and outside a pass
  // delete, the very form that stays set.
  if (form_ == form) return;
  MGLBasicForm *replaced = form_;
  // A form put back inside the pass that replaced it no longer ends with the pass.
  if (form != nullptr) {
    retiredForms_.erase(std::remove(retiredForms_.begin(), retiredForms_.end(), form), retiredForms_.end());
  }
  form_ = form;
  formSet_ = form != nullptr ? 1 : 0;
  if (form != nullptr) form->SetHostSprite(this);
  // Retired last, when form_ already names the new form, so whatever the retirement sets off finds
  // the new one in place.
  if (replaced != nullptr) RetireForm(replaced);
}

void MGLSpriteFormed::RetireForm(MGLBasicForm *form) {
  // The pointer a replaced form's item held is given back: nothing of that form would ever
  // release it. What the form's items still do in the running pass reaches no host.
  if (form->GetCaptureItem() != nullptr) {
    form->SetCaptureItem(nullptr);
    ReleaseMouseCapture();
  }
  form->SetHostSprite(nullptr);
  // Inside a pass an item of this form may still be running, so the form waits on the list.
  // Outside a pass nothing of it is on the stack and it is deleted at once.
  if (formPasses_ != 0) {
    retiredForms_.push_back(form);
  } else {
    delete form;
  }
}

void MGLSpriteFormed::EndRetiredForms() {
  FormedIdLock hold(this, __LINE__);
  // Taken out first: an item's end (a hosted sprite's) may replace a form again.
  std::vector<MGLBasicForm *> ending;
  ending.swap(retiredForms_);
  // The loop walks a local list, so a form replaced during these deletions cannot change the
  // vector being iterated. No pass is open at this point, so such a form is deleted directly or by
  // the pass that replaced it.
  for (MGLBasicForm *form : ending) delete form;
}

void MGLSpriteFormed::SetFormParser(MGLBasicFormParser *parser) {
  if (formParser_.Get() != parser) formParser_ = parser;
}

MGLBasicFormParser *MGLSpriteFormed::GetFormParser() const { return formParser_.Get(); }

MGLObject *MGLSpriteFormed::Duplicate() { return new MGLSpriteFormed(*this); }

void MGLSpriteFormed::SetSkinManager(MGLSkinManager *skin) {
  if (skinManager_.Get() != skin) skinManager_ = skin;
}

MGLSkinManager *MGLSpriteFormed::GetSkinManager() const { return skinManager_.Get(); }

void MGLSpriteFormed::BuildFormDrawList(MGLDrawImageParamList *list) {
  FormPass pass(this);
  if (form_ != nullptr) form_->DrawItems(list);
}

void MGLSpriteFormed::OnTimer(uint32_t elapsed) {
  // A child's timer may let go of this sprite; the form still moves on after the children.
  MGLObjectHold hold(this);
  MGLSprite::OnTimer(elapsed);
  FormPass pass(this);
  // Read only after the children's timers, which may have set another form. The local pointer
  // stays valid even if UpdateItems replaces the form, because the open pass keeps the old one
  // alive.
  MGLBasicForm *form = form_;
  if (form == nullptr) return;
  form->UpdateItems(elapsed);
  // However many items became dirty in the tick, one update is posted for all of them.
  if (form->IsDirty()) {
    form->ClearDirty();
    PostUpdate(nullptr);
  }
}

// With a form set, the rectangle passed in is not used: the update covers the whole sprite or,
// when the sprite has no buffer, the whole parent.
void MGLSpriteFormed::PostUpdate(const MGLSpriteRect *rect) {
  if (form_ == nullptr) {
    MGLSprite::PostUpdate(rect);
    return;
  }
  // A value of 2 marks an update as already posted, so repeated calls do not climb to the parent
  // again.
  if (bufferUpdate_ == 2) return;
  FormedIdLock hold(this, __LINE__);
  bufferUpdate_ = 2;
  MGLSprite *parent = GetParent();
  if (parent == nullptr) return;
  // Without a buffer the items are drawn straight into the parent's picture and may reach past the
  // form's area, so no smaller rectangle is given. With one, the sprite's own rectangle is enough,
  // or null when it cannot be determined.
  if (GetBuffer() == nullptr) {
    parent->PostUpdate(nullptr);
  } else if (IsVisible()) {
    MGLSpriteRect own{0, 0, -1, -1};
    parent->PostUpdate(GetRectangle(&own) ? &own : nullptr);
  }
}

bool MGLSpriteFormed::GetRectangle(MGLSpriteRect *rect) {
  if (form_ == nullptr || GetBuffer() != nullptr) return MGLSprite::GetRectangle(rect);
  // Items that zoom or rotate may reach beyond the form's own area.
  const int64_t right = int64_t{form_->x} + form_->width - 1, bottom = int64_t{form_->y} + form_->height - 1;
  auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  MGLSpriteRect wide{clamp32(int64_t{form_->x} - 4096), clamp32(int64_t{form_->y} - 4096), clamp32(right + 4095),
                     clamp32(bottom + 4095)};
  // On failure the caller's rectangle is left untouched.
  if (!LocalToGlobalRect(&wide)) return false;
  *rect = wide;
  return true;
}

bool MGLSpriteFormed::IsHitSprite(double x, double y) {
  // The base test comes first; the items are asked only when it misses, which lets items outside
  // the sprite's own area still be hit.
  if (MGLSprite::IsHitSprite(x, y)) return true;
  FormPass pass(this);
  MGLBasicForm *form = form_;
  if (form == nullptr) return false;
  const float point[2] = {static_cast<float>(x), static_cast<float>(y)};
  // The form's lock is held for the whole walk. The first hit is enough, since only whether
  // something is hit matters here and not which item.
  SSystem::SCriticalSection::ScopedLock hold(form->GetLock());
  for (uint64_t i = 0; i < form->GetItemCount(); ++i) {
    MGLBasicForm::Item *item = form->GetItemAt(i);
    if (item != nullptr && item->IsHitAt(point)) return true;
  }
  return false;
}

// The events run in the form they found: a form the item's call replaced lives to the pass's
// end. The pass holds the sprite through the children's part too, which an item that did not
// take the event hands on to after a script of its may have let go of the sprite.
bool MGLSpriteFormed::OnMouseMove(double x, double y, uint64_t flags) {
  FormPass pass(this);
  float local[2];
  // An item under the pointer takes the move, and the base class sees it only when there is none.
  // The item receives the point in its own space, not the sprite's.
  if (MGLBasicForm::Item *item = FormItemAt(form_, x, y, local)) {
    item->OnMouseMove(local);
    PostUpdate(nullptr);
    return true;
  }
  return MGLSprite::OnMouseMove(x, y, flags);
}

void MGLSpriteFormed::OnMouseLeave(uint64_t flags) {
  FormPass pass(this);
  if (MGLBasicForm *form = form_) {
    // The local pointer makes sure the hover item is cleared on the form that held it, even if the
    // item's handler sets another form. The base class is told of the leave in either case.
    if (MGLBasicForm::Item *hover = form->GetHoverItem()) hover->OnMouseLeave();
    form->ClearHoverItem();
  }
  MGLSprite::OnMouseLeave(flags);
}

bool MGLSpriteFormed::OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) {
  FormPass pass(this);
  float local[2];
  MGLBasicForm::Item *item = FormItemAt(form_, x, y, local);
  // Wheel deltas are passed to items in units of 256: 512 becomes 2.0 and -128 becomes -0.5. An
  // item that returns false lets the base class have the event.
  if (item != nullptr && item->OnMouseWheel(local, static_cast<float>(delta) / 256.0f)) return true;
  return MGLSprite::OnMouseWheel(x, y, delta, flags);
}

bool MGLSpriteFormed::OnButtonDown(double x, double y, uint64_t flags) {
  FormPass pass(this);
  float local[2];
  MGLBasicForm::Item *item = FormItemAt(form_, x, y, local);
  // The item comes first; the base class gets the press only when no item is hit or the item
  // declines it.
  if (item != nullptr && item->OnButtonDown(local, FormedButtonOf(flags))) return true;
  return MGLSprite::OnButtonDown(x, y, flags);
}

bool MGLSpriteFormed::OnButtonUp(double x, double y, uint64_t flags) {
  FormPass pass(this);
  float local[2];
  MGLBasicForm::Item *item = FormItemAt(form_, x, y, local);
  if (item != nullptr && item->OnButtonUp(local, FormedButtonOf(flags))) return true;
  return MGLSprite::OnButtonUp(x, y, flags);
}

// The form item of an id, or null.
#define MGLX_FORMED_ITEM(path) (form_ != nullptr ? form_->FindItem(path) : nullptr)

bool MGLSpriteFormed::IsSpriteVisible(const wchar_t *path) {
  FormedIdLock hold(this, __LINE__);
  if (MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path)) return item->visible;
  return MGLSprite::IsSpriteVisible(path);
}

void MGLSpriteFormed::SetSpriteVisible(const wchar_t *path, bool visible) {
  FormedIdLock hold(this, __LINE__);
  if (MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path)) {
    item->visible = visible;
    // The field is written directly, so the item has to be marked dirty by hand.
    item->SetDirty();
  }
  // Unlike the getter, which stops at the item, the setter goes on to the base class, so an item
  // and a base-class sprite under the same path both take the change.
  MGLSprite::SetSpriteVisible(path, visible);
}

int32_t MGLSpriteFormed::GetSpriteTransparency(const wchar_t *path) {
  FormedIdLock hold(this, __LINE__);
  if (MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path)) return item->transparency;
  return MGLSprite::GetSpriteTransparency(path);
}

void MGLSpriteFormed::SetSpriteTransparency(const wchar_t *path, int32_t transparency) {
  FormedIdLock hold(this, __LINE__);
  if (MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path)) {
    // Stored without limits; the track bar, for one, neither draws nor accepts hits above 255.
    item->transparency = transparency;
    item->SetDirty();
  }
  MGLSprite::SetSpriteTransparency(path, transparency);
}

bool MGLSpriteFormed::GetSpriteRectangle(const wchar_t *path, MGLSpriteRect *rect) {
  FormedIdLock hold(this, __LINE__);
  MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path);
  if (item == nullptr) return MGLSprite::GetSpriteRectangle(path, rect);
  // A null rectangle turns the call into a test of whether the item exists.
  if (rect == nullptr) return true;
  // The item's corners through the outermost item's transformation, bounded, widened by one
  // pixel and rounded.
  const MGLAffine a = FormedOutermostItem(item)->GetTransform();
  // The far edge is inclusive, and the sum is made in 64 bits to avoid overflow.
  const double xs[2] = {static_cast<double>(item->x), static_cast<double>(int64_t{item->x} + item->width - 1)};
  const double ys[2] = {static_cast<double>(item->y), static_cast<double>(int64_t{item->y} + item->height - 1)};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // Bit 0 of i picks the x edge and bit 1 the y edge, so i = 2 is the left bottom corner. The
  // first corner sets all bounds, because the initial zeros would otherwise pull the box to the
  // origin. With an identity transformation, an item at (10, 20) sized 30 by 40 spans 10 to 39 and
  // 20 to 59, and the result is 9, 19, 40, 60.
  for (int i = 0; i < 4; ++i) {
    const double px = xs[i & 1], py = ys[i >> 1];
    const double mx = a.a11 * px + a.a12 * py + a.a13, my = a.a21 * px + a.a22 * py + a.a23;
    minX = i == 0 ? mx : std::min(minX, mx);
    maxX = i == 0 ? mx : std::max(maxX, mx);
    minY = i == 0 ? my : std::min(minY, my);
    maxY = i == 0 ? my : std::max(maxY, my);
  }
  *rect = MGLSpriteRect{FormedRoundEdge(minX - 1), FormedRoundEdge(minY - 1), FormedRoundEdge(maxX + 1),
                        FormedRoundEdge(maxY + 1)};
  return true;
}

SSystem::SString MGLSpriteFormed::GetSpriteText(const wchar_t *path) {
  FormedIdLock hold(this, __LINE__);
  // Only items that host a sprite carry text; another kind of item under this path leaves the
  // question to the base class.
  if (auto *item = BSLCast<MGLBasicForm::Sprite>(MGLX_FORMED_ITEM(path))) {
    MGLSprite *hosted = item->GetSprite();
    return hosted != nullptr ? hosted->GetText() : SSystem::SString(L"");
  }
  return MGLSprite::GetSpriteText(path);
}

void MGLSpriteFormed::SetSpriteText(const wchar_t *path, const SSystem::SString &text) {
  FormedIdLock hold(this, __LINE__);
  if (auto *item = BSLCast<MGLBasicForm::Sprite>(MGLX_FORMED_ITEM(path))) {
    if (MGLSprite *hosted = item->GetSprite()) hosted->SetText(text);
    // The call ends here even when the item hosts no sprite at the moment; the text is then not
    // kept anywhere.
    return;
  }
  MGLSprite::SetSpriteText(path, text);
}

void MGLSpriteFormed::SetSpriteTextFont(const wchar_t *path, const wchar_t *fontName, int32_t size) {
  FormedIdLock hold(this, __LINE__);
  if (auto *item = BSLCast<MGLBasicForm::Sprite>(MGLX_FORMED_ITEM(path))) {
    if (MGLSprite *hosted = item->GetSprite()) hosted->SetTextFont(fontName, size);
    // As with the text, a sprite item ends the call whether or not it hosts a sprite.
    return;
  }
  MGLSprite::SetSpriteTextFont(path, fontName, size);
}

bool MGLSpriteFormed::IsSpriteEnabled(const wchar_t *path) {
  FormedIdLock hold(this, __LINE__);
  if (MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path)) return !item->IsDisabled();
  return MGLSprite::IsSpriteEnabled(path);
}

void MGLSpriteFormed::SetSpriteEnable(const wchar_t *path, bool enable) {
  FormedIdLock hold(this, __LINE__);
  if (MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path)) item->SetDisabled(!enable);
  MGLSprite::SetSpriteEnable(path, enable);
}

int32_t MGLSpriteFormed::GetSpriteScrollPos(const wchar_t *path, int32_t direction) {
  FormedIdLock hold(this, __LINE__);
  // An item has a single value, so the direction matters only to the base class.
  if (MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path)) return static_cast<int32_t>(item->GetValue());
  return MGLSprite::GetSpriteScrollPos(path, direction);
}

void MGLSpriteFormed::SetSpriteScrollPos(const wchar_t *path, int32_t position, int32_t direction) {
  FormedIdLock hold(this, __LINE__);
  // Negative positions become 0 before the cast, which would turn -1 into 4294967295. On a track
  // bar this moves the thumb and its gauge but tells no observers and sends no command, as
  // ChangeValue would.
  if (MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path)) item->SetValue(static_cast<uint32_t>(std::max(position, 0)));
  MGLSprite::SetSpriteScrollPos(path, position, direction);
}

int32_t MGLSpriteFormed::GetSpriteScrollRange(const wchar_t *path, int32_t direction) {
  FormedIdLock hold(this, __LINE__);
  if (MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path)) return static_cast<int32_t>(item->GetRange());
  return MGLSprite::GetSpriteScrollRange(path, direction);
}

void MGLSpriteFormed::SetSpriteScrollRange(const wchar_t *path, int32_t range, int32_t direction) {
  FormedIdLock hold(this, __LINE__);
  // Limited to 0 for the same reason as the position. A track bar with range 0 keeps its thumb at
  // the start of the track.
  if (MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path)) item->SetRange(static_cast<uint32_t>(std::max(range, 0)));
  MGLSprite::SetSpriteScrollRange(path, range, direction);
}

bool MGLSpriteFormed::IsSpriteButtonChecked(const wchar_t *path) {
  FormedIdLock hold(this, __LINE__);
  // An item that is not a button does not answer; the base class is asked instead.
  if (auto *button = BSLCast<MGLBasicForm::Button>(MGLX_FORMED_ITEM(path))) return button->checked;
  return MGLSprite::IsSpriteButtonChecked(path);
}

void MGLSpriteFormed::CheckSpriteButton(const wchar_t *path, bool check) {
  FormedIdLock hold(this, __LINE__);
  if (auto *button = BSLCast<MGLBasicForm::Button>(MGLX_FORMED_ITEM(path))) {
    // A button that does not toggle has no checked state to set, and the call ends without
    // reaching the base class.
    if (!button->toggle) return;
    button->checked = check;
    int32_t row;
    // The order gives the precedence: disabled wins over pushing, and pushing over checked and
    // hover. A disabled checked button gets row 6, a pushed one row 4 whether checked or not, a
    // checked one under the pointer row 3, and an idle unchecked one row 0.
    if (button->disabled) {
      row = 5 + (button->checked ? 1 : 0);
    } else if (button->pushing) {
      row = 4;
    } else if (button->checked) {
      row = button->hover ? 3 : 2;
    } else {
      row = button->hover ? 1 : 0;
    }
    button->ApplyState(row);
    return;
  }
  MGLSprite::CheckSpriteButton(path, check);
}

void MGLSpriteFormed::PrepareFrame() {
  MGLSprite::PrepareFrame();
  // Emptied even when the sprite will not be drawn, so that Render does not repeat the entries of
  // an earlier frame.
  drawList_.Reset();
  if (IsVisible() && GetParameter().nTransparency <= 255) BuildFormDrawList(&drawList_);
}

void MGLSpriteFormed::Render(MGLPaintContextInterface *context, int32_t view) {
  MGLSprite::Render(context, view);
  const uint32_t count = drawList_.GetCount();
  if (context == nullptr || count == 0) return;
  MGLImageObject *const *images = drawList_.GetImages();
  uint32_t start = 0;
  while (start < count) {
    // Only neighbouring entries are joined, because the list order decides which image covers
    // which. Entries from sources A, A, B, A make three calls of 2, 1 and 1 entries.
    MGLImageObject *source = FormedReferenceSource(images[start]);
    uint32_t end = start + 1;
    while (end < count && FormedReferenceSource(images[end]) == source) ++end;
    context->DrawImageList(end - start, drawList_.GetEntries() + start, images + start, drawList_.GetSourceRects() + start);
    start = end;
  }
}

void MGLSpriteFormed::RenderToImageList(MGLDrawImageParamList *list, int32_t view) {
  MGLSprite::RenderToImageList(list, view);
  if (list == nullptr) return;
  // Entries are copied one by one in drawing order, after those the base class added; grouping by
  // source is left to whoever draws the target list.
  for (uint32_t i = 0; i < drawList_.GetCount(); ++i) {
    list->AddImage(drawList_.GetEntries()[i], drawList_.GetImages()[i], &drawList_.GetSourceRects()[i]);
  }
}

void MGLSpriteFormed::SetSpriteImage(const wchar_t *path, const wchar_t *imageName) {
  FormedIdLock idHold(this, __LINE__);
  if (MGLBasicForm::Item *item = MGLX_FORMED_ITEM(path)) {
    // Only a name the selector knows selects: asking for another would fall back to its
    // first image, and a name that names nothing leaves the item as it is.
    auto *selector = BSLCast<MGLBasicForm::ImageSelector>(item);
    MGLBasicFormImageSet *set = selector != nullptr ? selector->GetImageSet() : nullptr;
    if (set != nullptr && set->FindFrame(imageName) >= 0 && selector->SelectImage(imageName, 0, nullptr, 0)) return;
    auto *image = BSLCast<MGLBasicForm::Image>(item);
    MGLBasicFormParser *parser = formParser_.Get();
    if (image != nullptr && parser != nullptr) {
      MGLImageObject *found = parser->FindImage(imageName, nullptr);
      // The image is not set again when the item already has it.
      if (found != image->GetImage()) image->SetImage(found);
    }
    // A path that names a form item never goes on to the child sprites below, even if nothing was
    // selected.
    return;
  }
  // Taken a second time on top of idHold, so it needs its own Unlock at the end of the function.
  LockAt(kLockSource, __LINE__, -1);
  MGLSkinManager *skin = GetSkinManager();
  // Without a skin manager the name could not be resolved, so the child is not even looked up.
  MGLSprite *child = skin != nullptr ? FindSprite(path) : nullptr;
  if (child != nullptr) {
    MGLSkinImageSlot slot;
    skin->ResolveImageSource(&slot, imageName);
    child->LockAt(kLockSource, __LINE__, -1);
    auto *animator = new MGLSpriteAnimator();
    // The animator must get the image and clip first, since the child is then attached to the
    // images the animator returns. The child's lock covers both the attachment and the change of
    // imager.
    animator->AttachImage(slot.image.Get(), slot.clip);
    child->AttachImage(animator->GetImage(), animator->GetLeftImage());
    child->SetImager(animator);
    child->Unlock();
  }
  Unlock();
}

// The name comes from the mapper the object stream placed for this thread.
int32_t MGLSpriteFormed::SaveObject(SSystem::SFileInterface *stream) {
  // A nonzero result from the base class is passed on before anything of this class is written.
  if (const int32_t result = MGLSprite::SaveObject(stream)) return result;
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  MGLSkinManager *skin = GetSkinManager();
  const wchar_t *name = mapper != nullptr && skin != nullptr ? mapper->GetObjectName(skin) : nullptr;
  SSystem::SString text;
  // Without a mapper, a skin manager or a registered name the text stays empty and a count of 0 is
  // written, which LoadObject accepts as having no skin manager.
  if (name != nullptr) text = SSystem::SString(name);
  const uint32_t units = text.GetLength();
  if (!SpriteStream::WriteValue(stream, units)) return 1;
  // The name is stored as a count of UTF-16 units followed by two bytes for each, so a count of 5
  // is followed by 10 bytes.
  return SpriteStream::WriteBytes(stream, text.GetText(), uint64_t{units} * 2) ? 0 : 1;
}

int32_t MGLSpriteFormed::LoadObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::LoadObject(stream)) return result;
  uint32_t units = 0;
  // Once the base part has loaded, a missing or unreadable name is not an error: from here on each
  // early return reports success and leaves the skin manager as it was.
  if (!SpriteStream::ReadValue(stream, &units) || units == 0xFFFFFFFFu || units == 0) return 0;
  // The count comes from the stream, so it is checked against the stream before it sizes the
  // vector.
  if (!SpriteStream::CountFits(stream, units, 2)) return 0;
  std::vector<char16_t> text(units);
  if (!SpriteStream::ReadBytes(stream, text.data(), uint64_t{units} * 2)) return 0;
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper == nullptr) return 0;
  SSystem::SString name;
  // The mapper takes wide characters, whose size may differ from the stored 16-bit units, so the
  // name is converted first.
  name.AssignUTF16(text.data(), units);
  SSystem::SObject *found = mapper->FindObjectByName(name.GetWideCharArray());
  // The name may belong to an object of another class, which the cast turns into null and so
  // leaves unused.
  auto *skin = found != nullptr ? BSLCast<MGLSkinManager>(found) : nullptr;
  if (skin != nullptr) SetSkinManager(skin);
  return 0;
}

MGLSpriteFormFramed::~MGLSpriteFormFramed() {
  // Detached here already, because the base destructor's own detach would come only after the
  // overlay is deleted.
  if (MGLSprite *parent = GetParent()) {
    if (Lock(100) == 0) {
      parent->DetachChild(this);
      Unlock();
    }
  }
  Lock(-1);
  delete overlay_;
  overlay_ = nullptr;
  overlaySet_ = 0;
  Unlock();
}

void MGLSpriteFormFramed::SetOverlayImage(MGLImage *image, int32_t x, int32_t y) {
  Lock(-1);
  // The sprite owns the overlay and deletes the one it replaces. Passing the same image again only
  // moves it, and null removes it.
  if (overlay_ != image) delete overlay_;
  overlay_ = image;
  overlaySet_ = image != nullptr ? 1 : 0;
  overlayPosition_[0] = x;
  overlayPosition_[1] = y;
  Unlock();
}

void MGLSpriteFormFramed::PrepareFrame() {
  MGLSpriteFormed::PrepareFrame();
  if (overlay_ == nullptr) return;
  MGLPaintParam param{};
  param.ptPaintX = overlayPosition_[0];
  param.ptPaintY = overlayPosition_[1];
  // Added after the base class has rebuilt the list, so the overlay comes last and is drawn over
  // the form's items.
  drawList_.AddImage(param, overlay_, nullptr);
}

#undef MGLX_FORMED_ITEM

}  // namespace MovenaGL
