/*
 * Turns a resource name and a form id into a live form that is drawn, animated and given pointer
 * input. Both names arrive through SetStringValue, and LoadForm resolves them against the
 * composer's assets and builds a fresh form, replacing the previous one. PrepareFrame advances the
 * form, DrawContent paints its items, and the pointer handlers first ask TakesInput and then pass
 * the event to one item. All of them share form_, which is null until both names resolve, so each
 * user of it checks for that first.
 */
#include "scene3d/items/canvas/s3d_canvas_form_controller.h"

#include <algorithm>
#include <cstdint>

#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The cast selects the BSLObject that belongs to Controller before the pointer is widened to the
// return type.
BSLObject *CreateFormController() { return static_cast<C::Controller *>(new S3DCanvasBasicFormController); }

constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
// Marks the four geometry parameters, which are read from the form and cannot be set through
// SetIntegerValue.
constexpr uint32_t kReadOnly = C::attrConstant | C::attrReadOnlyParam | kC1;

// Null counts as empty text, matching how SetStringValue stores it.
bool SameText(const SSystem::SString &a, const wchar_t *b) { return a.Compare(b != nullptr ? b : L"") == 0; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCanvasBasicFormController, "MovenaGL::S3DCanvasBasicFormController",
                              CreateFormController, S3DCanvasBasicController)

S3DCanvasBasicFormController::S3DCanvasBasicFormController() : S3DCanvasBasicController(L"canvas_form") {
  // PrepareFrame depends on these updates to advance the item animations.
  flags_ |= kFlagFrameUpdates;
  // The append order has to follow FormIndex, because the getters and setters pick a parameter by
  // those numbers: form_rsrc is 6, form_id 7, and so on up to cmd_ref_pos at 12. The kC1 bit puts
  // them in category 1, which GetParameterCategoryName labels.
  AppendParameter({L"form_rsrc", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrDynamicValidation | kC1,
                   L"リソース", nullptr, 0, 0});
  AppendParameter({L"form_id", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrDynamicValidation | kC1,
                   L"フォーム", nullptr, 0, 0});
  AppendParameter({L"form_x", C::typeInteger, kReadOnly, L"ｘ座標", nullptr, 0, 0});
  AppendParameter({L"form_y", C::typeInteger, kReadOnly, L"ｙ座標", nullptr, 0, 0});
  AppendParameter({L"form_width", C::typeInteger, kReadOnly, L"フォーム幅", nullptr, 0, 0});
  AppendParameter({L"form_height", C::typeInteger, kReadOnly, L"フォーム高", nullptr, 0, 0});
  AppendParameter({L"cmd_ref_pos", C::typeBoolean, C::attrConstant | C::attrEditorCommand | kC1, L"デフォルト座標に移動",
                   nullptr, 0, 0});
}

S3DCanvasBasicFormController::~S3DCanvasBasicFormController() { ReleaseForm(); }

// Only form_ is deleted; formResource_ belongs to the composer and is merely forgotten. Calling
// this with no form is harmless, since deleting null does nothing.
void S3DCanvasBasicFormController::ReleaseForm() {
  formResource_ = nullptr;
  delete form_;
  form_ = nullptr;
  hasForm_ = false;
}

void S3DCanvasBasicFormController::LoadForm() {
  // Releasing first means that every early return below leaves the controller without a form
  // rather than with one from the old names.
  ReleaseForm();
  C::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  if (resourceName_.GetLength() == 0 || composer == nullptr) return;
  C::ResourceContainer *container = composer->GetResourceAssets().FindResource(resourceName_.GetWideCharArray());
  formResource_ = container != nullptr ? BSLCast<MGLBasicFormParser>(container->GetObject()) : nullptr;
  // With a resource but no form id, formResource_ stays set on purpose of the id selector:
  // ListValueChoices needs it to list the forms to choose from.
  if (formResource_ == nullptr || formId_.GetLength() == 0) return;
  form_ = new MGLBasicForm;
  hasForm_ = true;
  formResource_->BuildForm(form_, formId_.GetWideCharArray(), &composer->GetResourceAssets().textureLibrary);
}

// Also serves as the null check for the pointer handlers, which use form_ without testing it again
// once this returns true.
bool S3DCanvasBasicFormController::TakesInput() const {
  return visible_ && transparency_ < 0.999 && form_ != nullptr;
}

int32_t S3DCanvasBasicFormController::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexFormX: return form_ != nullptr ? form_->x : 0;
    case indexFormY: return form_ != nullptr ? form_->y : 0;
    case indexFormWidth: return form_ != nullptr ? form_->width : 0;
    case indexFormHeight: return form_ != nullptr ? form_->height : 0;
    default: return HasSequencer(index) ? Controller::GetIntegerValue(index) : 0;
  }
}

void S3DCanvasBasicFormController::SetIntegerValue(int64_t index, int32_t value) {
  // Writes to the form's geometry, indexes 8 to 11, are dropped without an error.
  if (index >= indexFormX && index <= indexFormHeight) return;
  if (HasSequencer(index)) Controller::SetIntegerValue(index, value);
}

bool S3DCanvasBasicFormController::GetBooleanValue(int64_t index) {
  return index == indexVisible ? visible_ : false;
}

void S3DCanvasBasicFormController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexVisible) {
    // The second branch is a command rather than a stored value: it copies the form's own
    // coordinates into the position whatever value is passed, and GetBooleanValue reports false
    // for it.
    visible_ = value;
  } else if (index == indexRefPosition && form_ != nullptr) {
    // No edit recorder exists here: the position is stored directly.
    position_[0] = form_->x;
    position_[1] = form_->y;
    position_[2] = 0;
  }
}

const wchar_t *S3DCanvasBasicFormController::GetStringValue(int64_t index) {
  switch (index) {
    // An empty name reads back as null, and SetStringValue takes null as empty, so a value read
    // here can be written back unchanged.
    case indexFormResource: return resourceName_.GetLength() != 0 ? resourceName_.GetWideCharArray() : nullptr;
    case indexFormId: return formId_.GetLength() != 0 ? formId_.GetWideCharArray() : nullptr;
    default: return HasSequencer(index) ? Controller::GetStringValue(index) : nullptr;
  }
}

void S3DCanvasBasicFormController::SetStringValue(int64_t index, const wchar_t *text) {
  SSystem::SString *target = index == indexFormResource ? &resourceName_ : index == indexFormId ? &formId_ : nullptr;
  if (target == nullptr) {
    if (HasSequencer(index)) Controller::SetStringValue(index, text);
    return;
  }
  // Setting the same text again must not reach LoadForm, which would throw away the live form and
  // build a new one.
  if (SameText(*target, text)) return;
  target->AssignWide(text != nullptr ? text : L"");
  // The two names may be set in either order. If the id comes first, LoadForm stops at the empty
  // resource name, and setting the resource afterwards builds the form with both.
  LoadForm();
}

bool S3DCanvasBasicFormController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexFormResource: {
      C::ItemSerializer *owner = GetOwner();
      S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
      if (composer != nullptr) {
        S3DSceneComposer::ListResourceIDsOfClass(composer->GetResourceAssets(), choices,
                                                 &MGLBasicFormParser::kClassRecord, true);
      }
      // True even without a composer: the parameter does offer choices, and the list is just left
      // as it was.
      return true;
    }
    case indexFormId:
      if (formResource_ != nullptr) formResource_->ListForms(choices);
      return true;
    default: return false;
  }
}

const wchar_t *S3DCanvasBasicFormController::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"フォーム設定";
    default: return nullptr;
  }
}

uint32_t S3DCanvasBasicFormController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = S3DCanvasBasicController::CollectSequenceFlags(frame, item, request);
  // SetStringValue ignores an unchanged name, so this is what retries a lookup that failed
  // earlier. It also rebuilds a form that is already loaded, so pointers from GetForm do not
  // survive a request with bit 0 set.
  if ((request & 1) != 0) LoadForm();
  return flags;
}

void S3DCanvasBasicFormController::PrepareFrame(S3DScene *, S3DSceneComposer::ItemSerializer *, double elapsedMs) {
  // Cleared before the null check so that a controller without a form reports no change instead of
  // the last frame's answer.
  formChanged_ = false;
  if (form_ == nullptr) return;
  // Converting a negative, NaN or too large double to uint32_t is undefined, so the value is
  // bounded first: -5 and NaN fail the comparison and give 0, and 5000000000 gives 4294967295.
  const double ms = elapsedMs > 0 ? std::min(elapsedMs, 4294967295.0) : 0;
  formChanged_ = form_->UpdateItems(static_cast<uint32_t>(ms));
}

void S3DCanvasBasicFormController::DrawContent(MGLDrawImageParamList *list) {
  if (form_ == nullptr) return;
  // The lock is held for the whole walk, so the count and the item pointers are used under the
  // same lock. The index is tested before it is decremented: three items are drawn as 2, 1, 0, and
  // an empty form draws nothing without the unsigned index wrapping.
  SSystem::SCriticalSection::ScopedLock hold(form_->GetLock());
  // The first item lies on top.
  for (uint64_t i = form_->GetItemCount(); i-- > 0;) {
    if (MGLBasicForm::Item *item = form_->GetItemAt(i)) item->Draw(list);
  }
}

bool S3DCanvasBasicFormController::HitTest(double x, double y) {
  if (!TakesInput()) return false;
  const float point[2] = {static_cast<float>(x), static_cast<float>(y)};
  SSystem::SCriticalSection::ScopedLock hold(form_->GetLock());
  // Any item that is hit settles the answer, so the order of the walk does not affect the result,
  // unlike in DrawContent.
  for (uint64_t i = 0; i < form_->GetItemCount(); ++i) {
    MGLBasicForm::Item *item = form_->GetItemAt(i);
    if (item != nullptr && item->IsHitAt(point)) return true;
  }
  return false;
}

bool S3DCanvasBasicFormController::OnMouseMove(float x, float y) {
  if (!TakesInput()) return false;
  const float point[2] = {x, y};
  float local[2] = {0, 0};
  // The item is handed the coordinates in local, not the canvas point used for the search.
  MGLBasicForm::Item *item = form_->FindItemAt(local, point);
  if (item == nullptr) return false;
  item->OnMouseMove(local);
  // A move counts as taken whenever an item lies under the pointer; for the wheel and the buttons
  // the item itself decides.
  return true;
}

void S3DCanvasBasicFormController::OnMouseLeave() {
  if (!TakesInput()) return;
  // The item has to be told before ClearHoverItem, after which the form no longer names it.
  if (MGLBasicForm::Item *hover = form_->GetHoverItem()) hover->OnMouseLeave();
  form_->ClearHoverItem();
}

bool S3DCanvasBasicFormController::OnMouseWheel(float x, float y, float delta) {
  if (!TakesInput()) return false;
  const float point[2] = {x, y};
  float local[2] = {0, 0};
  MGLBasicForm::Item *item = form_->FindItemAt(local, point);
  return item != nullptr && item->OnMouseWheel(local, delta);
}

bool S3DCanvasBasicFormController::OnButtonDown(float x, float y, int32_t button) {
  if (!TakesInput()) return false;
  const float point[2] = {x, y};
  float local[2] = {0, 0};
  MGLBasicForm::Item *item = form_->FindItemAt(local, point);
  // Without an item under the pointer the event is reported as not taken.
  return item != nullptr && item->OnButtonDown(local, static_cast<uint32_t>(button));
}

bool S3DCanvasBasicFormController::OnButtonUp(float x, float y, int32_t button) {
  if (!TakesInput()) return false;
  const float point[2] = {x, y};
  float local[2] = {0, 0};
  MGLBasicForm::Item *item = form_->FindItemAt(local, point);
  return item != nullptr && item->OnButtonUp(local, static_cast<uint32_t>(button));
}

}  // namespace MovenaGL
