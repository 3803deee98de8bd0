/*
 * Gives form items their geometry, hit tests, drawing and pointer reactions. One transform, built
 * from position, origin, zoom and rotation, serves both drawing and its inverse in the hit test,
 * so the two agree. Pointer events reach the item's listener through the base handlers, which
 * Button extends with its own state before choosing a picture. State changes end in SelectIndex
 * and SetImage, which mark the form chain dirty when the image really changes, while gauges mark
 * it on each new value or range.
 */
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"

#include <cmath>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::Item, "MovenaGL::MGLBasicForm::Item", SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::Image, "MovenaGL::MGLBasicForm::Image", MGLBasicForm::Item)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::ImageSelector, "MovenaGL::MGLBasicForm::ImageSelector",
                            MGLBasicForm::Image)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::Button, "MovenaGL::MGLBasicForm::Button", MGLBasicForm::ImageSelector)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::GaugeBar, "MovenaGL::MGLBasicForm::GaugeBar", MGLBasicForm::Image)

void mglFormImageSize(MGLImageObject *image, int32_t size[2]) {
  // Every failure leaves 0 by 0, a size that no point can hit.
  size[0] = size[1] = 0;
  if (image == nullptr) return;
  MGLImageBufferInfo info{};
  if (image->GetImageInfo(&info) != 0) return;
  size[0] = static_cast<int32_t>(info.width);
  size[1] = static_cast<int32_t>(info.height);
}

// Listener defaults: nothing observed, nothing taken.

bool MGLBasicForm::ItemListener::OnItemCommand(Item *, uint32_t, const wchar_t *) { return false; }
void MGLBasicForm::ItemListener::OnItemMouseMove(Item *, const float[2]) {}
void MGLBasicForm::ItemListener::OnItemMouseLeave(Item *) {}
bool MGLBasicForm::ItemListener::OnItemMouseWheel(Item *, const float[2], float) { return false; }
bool MGLBasicForm::ItemListener::OnItemButtonDown(Item *, const float[2], uint32_t) { return false; }
bool MGLBasicForm::ItemListener::OnItemButtonUp(Item *, const float[2], uint32_t) { return false; }

// Item base.

MGLAffine MGLBasicForm::Item::GetTransform() const {
  const double radians = static_cast<double>(rotation) * 3.14159265358979323846 / 180.0;
  const float angle = static_cast<float>(radians);
  const float c = std::cos(angle), s = std::sin(angle);
  MGLAffine a{c * zoom[0], s * zoom[0], -s * zoom[1], c * zoom[1], 0, 0};
  // Picks the translation that puts origin exactly on position. With zoom 2, no rotation, origin x
  // 10 and position x 100, a13 is 80, and local x 10 maps to 2 * 10 + 80 = 100.
  a.a13 = position[0] - (a.a11 * origin[0] + a.a12 * origin[1]);
  a.a23 = position[1] - (a.a21 * origin[0] + a.a22 * origin[1]);
  return a;
}

void MGLBasicForm::Item::MapToLocal(float local[2], const float point[2]) const {
  const MGLAffine a = GetTransform();
  const double det = double{a.a11} * a.a22 - double{a.a12} * a.a21;
  // A zoom of 0 has no inverse; using the tiny determinant itself as the factor avoids the
  // division and keeps the result finite.
  const double k = std::fabs(det) > 1e-8 ? 1.0 / det : det;
  const double dx = double{point[0]} - a.a13, dy = double{point[1]} - a.a23;
  local[0] = static_cast<float>((a.a22 * dx - a.a12 * dy) * k);
  local[1] = static_cast<float>((-a.a21 * dx + a.a11 * dy) * k);
}

// param keeps a pointer to storage, so storage must live until the parameters have been used.
void MGLBasicForm::Item::MakeDrawParam(MGLPaintParam *param, MGLAffine *storage) const {
  *param = MGLPaintParam{};
  // Modes other than 1 and 2 take entry 0, so an odd value is not used as an index.
  param->nFlags = kBlendFlags[(blendMode == 1 || blendMode == 2) ? blendMode : 0];
  if (blendMode == 1 || blendMode == 2) param->rgbColorParam = static_cast<uint32_t>(blendParameter);
  param->nTransparency = transparency;
  *storage = GetTransform();
  param->pAffine = storage;
}

void MGLBasicForm::Item::SetDirty() {
  if (form != nullptr) form->SetDirtyChain();
}

// point is in the coordinates of the item's parent. local is written on a hit and left untouched
// on a miss.
MGLBasicForm::Item *MGLBasicForm::Item::HitTest(float local[2], const float point[2]) {
  if (!IsHitAt(point)) return nullptr;
  MapToLocal(local, point);
  return this;
}

void MGLBasicForm::Item::OnMouseMove(const float point[2]) {
  if (listener != nullptr) listener->OnItemMouseMove(this, point);
}

void MGLBasicForm::Item::OnMouseLeave() {
  if (listener != nullptr) listener->OnItemMouseLeave(this);
}

bool MGLBasicForm::Item::OnMouseWheel(const float point[2], float delta) {
  return listener != nullptr && listener->OnItemMouseWheel(this, point, delta);
}

bool MGLBasicForm::Item::OnButtonDown(const float point[2], uint32_t button) {
  return listener != nullptr && listener->OnItemButtonDown(this, point, button);
}

bool MGLBasicForm::Item::OnButtonUp(const float point[2], uint32_t button) {
  return listener != nullptr && listener->OnItemButtonUp(this, point, button);
}

// Image.

void MGLBasicForm::Image::SetImage(MGLImageObject *newImage) {
  // Setting the same image again must not restart its animation or mark the form dirty.
  if (newImage == image_.Get()) return;
  image_ = newImage;
  time_ = 0;
  // The cached frames were made from the previous image and would otherwise be drawn for the new
  // one.
  frames_.Clear();
  SetDirty();
}

MGLImageObject *MGLBasicForm::Image::CurrentFrameImage() {
  MGLImageObject *image = image_.Get();
  if (image == nullptr) return nullptr;
  const uint32_t count = image->GetFrameCount();
  if (count < 2) return image;
  const int64_t frame = image->FrameFromMilliSec(time_);
  // A frame number outside the image falls back to the image itself, as does a failed frame
  // reference below.
  if (frame < 0 || frame >= count) return image;
  const auto index = static_cast<uint32_t>(frame);
  MGLImageObject *frameImage = frames_.GetAt(index);
  if (frameImage == nullptr) {
    frameImage = image->NewReference(nullptr, frame, 0);
    if (frameImage == nullptr) return image;
    // Kept by frame number, so each later pass of the animation reuses the reference.
    frames_.SetAt(index, frameImage);
  }
  return frameImage;
}

void MGLBasicForm::Image::Draw(MGLDrawImageParamList *list) {
  // Transparency runs up to 256, which is fully invisible; 255 is the last value still drawn.
  if (list == nullptr || !visible || image_.Get() == nullptr || transparency > 255) return;
  MGLPaintParam param{};
  MGLAffine affine{};
  MakeDrawParam(&param, &affine);
  list->AddImage(param, CurrentFrameImage(), nullptr);
}

bool MGLBasicForm::Image::Update(uint32_t elapsed) {
  MGLImageObject *image = image_.Get();
  if (image == nullptr || image->GetFrameCount() < 2) return false;
  const uint64_t total = image->GetTotalTime();
  // Also guards the remainder below against division by zero.
  if (total == 0) return false;
  const int64_t before = image->FrameFromMilliSec(time_);
  // The time loops: at 280 of 300, an elapsed 50 gives 330 and wraps to 30. The 64-bit sum cannot
  // overflow first.
  time_ = static_cast<uint32_t>((uint64_t{time_} + elapsed) % total);
  // Redraws are asked for on a frame change, whereas the return value is true for any running
  // animation, even between frames.
  if (image->FrameFromMilliSec(time_) != before) SetDirty();
  return true;
}

bool MGLBasicForm::Image::IsHitAt(const float point[2]) {
  if (!visible || !hitTestable || image_.Get() == nullptr || transparency >= 256) return false;
  float local[2];
  MapToLocal(local, point);
  return IsHitLocal(local);
}

bool MGLBasicForm::Image::IsHitLocal(const float local[2]) {
  MGLImageObject *image = image_.Get();
  if (image == nullptr || !hitTestable) return false;
  int32_t size[2];
  mglFormImageSize(image, size);
  // The far edges are excluded: a width of 64 accepts local x from 0 to just under 64.
  if (local[0] < 0 || local[1] < 0 || local[0] >= size[0] || local[1] >= size[1]) return false;
  if (!pixelHit) return true;
  uint32_t pixel = 0;
  const auto px = static_cast<int32_t>(std::lround(local[0]));
  const auto py = static_cast<int32_t>(std::lround(local[1]));
  MGLImageBufferInfo info{};
  // The pixel test needs a 32-bit image; other depths count as a miss here.
  if (image->GetImageInfo(&info) != 0 || info.depth != 32) return false;
  if (MGLImage::GetPixel(image, &pixel, px, py) != 0) return false;
  // Tests the top bit: with alpha in the highest byte, 128 hits and 127 does not.
  return (pixel & 0x80000000u) != 0;
}

// Image selector.

void MGLBasicForm::ImageSelector::SelectIndex(uint64_t index) {
  MGLBasicFormImageSet *set = imageSet_.Get();
  selected_ = index;
  // An index past the end, or no set at all, clears the image.
  SetImage(set != nullptr ? set->GetImage(index) : nullptr);
}

// The result says whether frameName itself was found. A fallback or the default is still selected,
// but answers false.
bool MGLBasicForm::ImageSelector::SelectImage(const wchar_t *frameName, uint32_t defaultIndex,
                                              const wchar_t *const *fallbacks, uint32_t fallbackCount) {
  MGLBasicFormImageSet *set = imageSet_.Get();
  if (set == nullptr) return false;
  int64_t found = set->FindFrame(frameName);
  if (found >= 0) {
    SelectIndex(static_cast<uint64_t>(found));
    return true;
  }
  for (uint32_t i = 0; fallbacks != nullptr && i < fallbackCount; ++i) {
    found = set->FindFrame(fallbacks[i]);
    if (found >= 0) {
      SelectIndex(static_cast<uint64_t>(found));
      return false;
    }
  }
  SelectIndex(defaultIndex);
  return false;
}

// Button.

namespace {

// The frame names each button state tries, in order; "normal" closes every list.
const wchar_t *const kButtonState0[] = {L"normal", nullptr};
const wchar_t *const kButtonState1[] = {L"focus", L"normal", nullptr};
const wchar_t *const kButtonState2[] = {L"pushed", L"focus", L"normal", nullptr};
const wchar_t *const kButtonState3[] = {L"pushed_focus", L"pushed", L"focus", L"normal", nullptr};
const wchar_t *const kButtonState4[] = {L"pushing", L"focus", L"pushed", L"normal", nullptr};
const wchar_t *const kButtonState5[] = {L"disable", L"normal", nullptr};
const wchar_t *const kButtonState6[] = {L"pushed_disable", L"disable", L"pushed", L"normal", nullptr};
// Indexed by the state given to ApplyState: 0 idle, 1 hovered, 2 checked, 3 checked and hovered, 4
// pushing, 5 disabled, 6 disabled and checked.
const wchar_t *const *const kButtonStateNames[] = {kButtonState0, kButtonState1, kButtonState2, kButtonState3,
                                                   kButtonState4, kButtonState5, kButtonState6};

}  // namespace

void MGLBasicForm::Button::ApplyState(int32_t state) {
  MGLBasicFormImageSet *set = imageSet_.Get();
  if (set == nullptr) return;
  if (state < 0 || state > 6) state = 0;
  for (const wchar_t *const *name = kButtonStateNames[state]; *name != nullptr; ++name) {
    const int64_t found = set->FindFrame(*name);
    // A name whose image is null is passed over, so a button with pictures for "focus" and
    // "normal" alone shows "focus" in state 3.
    if (found >= 0 && set->GetImage(static_cast<uint64_t>(found)) != nullptr) {
      SelectIndex(static_cast<uint64_t>(found));
      return;
    }
  }
  // Reached when no listed name has an image; the selection still moves to "normal" if that entry
  // exists, else to entry 0.
  const int64_t normal = set->FindFrame(L"normal");
  SelectIndex(normal >= 0 ? static_cast<uint64_t>(normal) : 0);
}

void MGLBasicForm::Button::SetDisabled(bool disable) {
  disabled = disable;
  if (disable) {
    // Cleared so that enabling the button later does not bring back an old hover or press.
    hover = pushing = false;
    ApplyState(checked ? 6 : 5);
  } else if (pushing) {
    ApplyState(4);
  } else if (checked) {
    ApplyState(hover ? 3 : 2);
  } else {
    ApplyState(hover ? 1 : 0);
  }
}

void MGLBasicForm::Button::OnMouseMove(const float point[2]) {
  // A disabled button keeps its picture, yet its listener still hears about the move.
  if (!disabled) {
    hover = true;
    ApplyState(pushing ? 4 : checked ? 3 : 1);
  }
  Item::OnMouseMove(point);
}

void MGLBasicForm::Button::OnMouseLeave() {
  // Leaving also ends the press, so a pointer that comes back with the button held shows the hover
  // picture.
  hover = pushing = false;
  if (disabled) {
    ApplyState(checked ? 6 : 5);
  } else {
    ApplyState(checked ? 2 : 0);
  }
  Item::OnMouseLeave();
}

bool MGLBasicForm::Button::OnButtonDown(const float point[2], uint32_t button) {
  // The listener hears the raw event before any state changes. Its answer counts for other buttons
  // or a disabled item; an enabled press of button 0 is reported as taken regardless.
  const bool answer = Item::OnButtonDown(point, button);
  if (button != 0 || disabled) return answer;
  pushing = true;
  ++clickCount;
  // A toggle flips on the press, not the release, and before the command below, so the command's
  // receiver reads the new checked value.
  if (toggle) checked = !checked;
  ApplyState(4);
  const bool taken = listener != nullptr && listener->OnItemCommand(this, 1, nullptr);
  // The form gets the command when there is no listener or the listener declines it.
  if (!taken && form != nullptr) form->OnItemCommand(this, 1, nullptr);
  return true;
}

bool MGLBasicForm::Button::OnButtonUp(const float point[2], uint32_t button) {
  const bool answer = Item::OnButtonUp(point, button);
  if (button != 0 || disabled) return answer;
  pushing = false;
  // A toggle pressed from unchecked goes to state 4, then on release to 3 if hovered. The next
  // press clears checked, and its release ends in state 1.
  if (toggle && checked) {
    ApplyState(hover ? 3 : 2);
  } else {
    if (!toggle) checked = false;
    ApplyState(hover ? 1 : 0);
  }
  return true;
}

// Gauge bar.

void MGLBasicForm::GaugeBar::SetValue(uint32_t newValue) {
  // Stored without clamping; CoveredPart treats a value at or above the maximum as full.
  value = newValue;
  SetDirty();
}

void MGLBasicForm::GaugeBar::SetRange(uint32_t newMaximum) {
  maximum = newMaximum;
  SetDirty();
}

uint32_t MGLBasicForm::GaugeBar::CoveredPart(uint32_t extent) const {
  // A maximum of 0 means full, which also keeps the division below from dividing by zero.
  // Otherwise the part rounds down: value 30 of 100 over 64 pixels covers 19.
  if (maximum == 0 || value >= maximum) return extent;
  // In 64 bits: a value and an extent near the top of their ranges must not wrap.
  return static_cast<uint32_t>(uint64_t{value} * extent / maximum);
}

void MGLBasicForm::GaugeBar::Draw(MGLDrawImageParamList *list) {
  MGLImageObject *image = image_.Get();
  // A value of 0 draws nothing, even when the maximum is 0 and the gauge would count as full.
  if (list == nullptr || !visible || image == nullptr || transparency > 255 || value == 0) return;
  int32_t size[2];
  mglFormImageSize(image, size);
  MGLRect source{0, 0, size[0], size[1]};
  MGLPaintParam param{};
  MGLAffine affine{};
  // param points at affine, so the shift applied below still reaches the draw.
  MakeDrawParam(&param, &affine);
  if (maximum != 0 && value < maximum) {
    const auto extent = static_cast<uint32_t>(vertical ? source.height : source.width);
    const auto part = static_cast<int32_t>(CoveredPart(extent));
    // An inverse gauge fills from the far end: with 19 of 64 covered, it skips 45 and shows pixels
    // 45 to 63. The same skip is added to the destination, so those pixels stay where the full
    // image has them.
    const int32_t skip = inverse ? static_cast<int32_t>(extent) - part : 0;
    float offset[2] = {0, 0};
    if (vertical) {
      source.y = skip;
      source.height = part;
      offset[1] = static_cast<float>(skip);
    } else {
      source.x = skip;
      source.width = part;
      offset[0] = static_cast<float>(skip);
    }
    // The destination offset is local: it moves through the item's linear part.
    affine.a13 += affine.a11 * offset[0] + affine.a12 * offset[1];
    affine.a23 += affine.a21 * offset[0] + affine.a22 * offset[1];
  }
  list->AddImage(param, image, &source);
}

}  // namespace MovenaGL
