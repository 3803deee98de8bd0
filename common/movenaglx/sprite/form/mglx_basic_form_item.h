// The form item base and the image family: a plain image, an image chosen by frame name from
// an image set, a button or check button whose state picks its image, and a gauge bar that
// draws its image partly, by value.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_list.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_image_set.h"

namespace MovenaGL {

// How a host or a script observes an item; every call is optional.
class MGLBasicForm::ItemListener {
 public:
  virtual ~ItemListener() = default;
  virtual bool OnItemCommand(Item *item, uint32_t value, const wchar_t *parameter);
  virtual void OnItemMouseMove(Item *item, const float point[2]);
  virtual void OnItemMouseLeave(Item *item);
  virtual bool OnItemMouseWheel(Item *item, const float point[2], float delta);
  virtual bool OnItemButtonDown(Item *item, const float point[2], uint32_t button);
  virtual bool OnItemButtonUp(Item *item, const float point[2], uint32_t button);
};

class MGLBasicForm::Item : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::Item)

 public:
  // Draw flags of the three blend modes.
  static constexpr uint32_t kBlendFlags[3] = {0x110, 0x800110, 0x820110};

  Item() = default;
  ~Item() override = default;
  Item(const Item &) = delete;
  Item &operator=(const Item &) = delete;

  virtual bool IsDisabled() { return disabled; }
  virtual void SetDisabled(bool disable) { disabled = disable; }
  virtual uint32_t GetValue() { return 0; }
  virtual void SetValue(uint32_t) {}
  virtual uint32_t GetRange() { return 0; }
  virtual void SetRange(uint32_t) {}
  virtual void Draw(MGLDrawImageParamList *list) = 0;
  virtual bool Update(uint32_t elapsed) = 0;
  virtual bool IsHitAt(const float point[2]) = 0;
  virtual Item *HitTest(float local[2], const float point[2]);
  virtual void OnMouseMove(const float point[2]);
  virtual void OnMouseLeave();
  virtual bool OnMouseWheel(const float point[2], float delta);
  virtual bool OnButtonDown(const float point[2], uint32_t button);
  virtual bool OnButtonUp(const float point[2], uint32_t button);

  void SetCapture();
  void ReleaseCapture();

  // The item's transformation (local to form) and the form point mapped into the item.
  MGLAffine GetTransform() const;
  void MapToLocal(float local[2], const float point[2]) const;
  // A draw entry with the item's flags, transparency and transformation; storage holds the
  // affine the entry points at.
  void MakeDrawParam(MGLPaintParam *param, MGLAffine *storage) const;
  // Dirty flags of the form chain (nothing without form).
  void SetDirty();

  MGLBasicForm *form = nullptr;
  ItemListener *listener = nullptr;
  const wchar_t *name = nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;
  float position[2] = {0, 0};
  float origin[2] = {0, 0};
  float zoom[2] = {1.0f, 1.0f};
  float rotation = 0;
  bool visible = true;
  bool disabled = false;
  int32_t transparency = 0;
  int32_t blendMode = 0;
  int32_t blendParameter = 0;
};

class MGLBasicForm::Image : public MGLBasicForm::Item {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::Image)

 public:
  Image() = default;
  ~Image() override = default;

  void Draw(MGLDrawImageParamList *list) override;
  bool Update(uint32_t elapsed) override;
  bool IsHitAt(const float point[2]) override;
  virtual bool IsHitLocal(const float local[2]);

  // Stores a new image: time back to 0, frame images released, dirty flags set.
  void SetImage(MGLImageObject *newImage);
  MGLImageObject *GetImage() const { return image_.Get(); }
  uint32_t GetTime() const { return time_; }
  // The image drawn now (a frame image of an animated one).
  MGLImageObject *CurrentFrameImage();

  bool hitTestable = false;
  bool pixelHit = false;

 protected:
  SSystem::SSmartReference<MGLImageObject> image_;
  MGLImageList frames_;
  uint32_t time_ = 0;
};

class MGLBasicForm::ImageSelector : public MGLBasicForm::Image {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::ImageSelector)

 public:
  ImageSelector() = default;
  ~ImageSelector() override = default;

  // Selects by frame name, then the fallback names, then the default index; true only when the
  // name itself was found.
  bool SelectImage(const wchar_t *frameName, uint32_t defaultIndex, const wchar_t *const *fallbacks,
                   uint32_t fallbackCount);
  void SelectIndex(uint64_t index);

  void SetImageSet(MGLBasicFormImageSet *set) { imageSet_ = set; }
  MGLBasicFormImageSet *GetImageSet() const { return imageSet_.Get(); }
  uint64_t GetSelectedIndex() const { return selected_; }

 protected:
  SSystem::SSmartReference<MGLBasicFormImageSet> imageSet_;
  uint64_t selected_ = 0;
};

class MGLBasicForm::Button : public MGLBasicForm::ImageSelector {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::Button)

 public:
  Button() = default;
  ~Button() override = default;

  void SetDisabled(bool disable) override;
  void OnMouseMove(const float point[2]) override;
  void OnMouseLeave() override;
  bool OnButtonDown(const float point[2], uint32_t button) override;
  bool OnButtonUp(const float point[2], uint32_t button) override;

  // Selects the image of a state 0 to 6 (normal, focus, pushed, pushed and focus, pushing,
  // disabled, pushed and disabled).
  void ApplyState(int32_t state);

  bool hover = false;
  bool pushing = false;
  bool checked = false;
  bool toggle = false;
  uint64_t clickCount = 0;
};

class MGLBasicForm::GaugeBar : public MGLBasicForm::Image {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::GaugeBar)

 public:
  GaugeBar() = default;
  ~GaugeBar() override = default;

  uint32_t GetValue() override { return value; }
  void SetValue(uint32_t newValue) override;
  uint32_t GetRange() override { return maximum; }
  void SetRange(uint32_t newMaximum) override;
  void Draw(MGLDrawImageParamList *list) override;

  // The drawn length along the axis for an extent; computed in 64 bits.
  uint32_t CoveredPart(uint32_t extent) const;

  bool vertical = false;
  bool inverse = false;
  uint32_t value = 0;
  uint32_t maximum = 256;
};

// Width and height of an image, 0 x 0 when it has none or its information cannot be read.
void mglFormImageSize(MGLImageObject *image, int32_t size[2]);

}  // namespace MovenaGL
