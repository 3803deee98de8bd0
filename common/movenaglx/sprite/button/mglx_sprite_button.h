// The button sprite: a push button, a check box or a radio button. Eight statuses (normal,
// focus, pushed, pushed and focus, active, active and pushed, disabled, pushed and disabled)
// each have an image, a text style and a back colour from the button's style; a status
// without its own image falls back along a fixed chain. The text is rendered once per status
// into a text image drawn over the status image. Pointer and key input move the button
// between statuses and push it; pushes repeat while held when asked to, and a press that
// moves far enough starts a drag instead.
//
// The object stream keeps only the base sprite's state of a button.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/audio/mgl_audio_player_interface.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/text/mglx_text_style.h"
#include "common/movenaglx/sprite/widget/mglx_skin_image_slot.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

class MGLSkinManager;
class MGLSpriteButton;

// What a button tells the one listener it holds.
class MGLSpriteButtonListener : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteButtonListener)

 public:
  MGLSpriteButtonListener() = default;
  ~MGLSpriteButtonListener() override = default;

  // True when the push is handled: the button then sends its parent no command.
  virtual bool OnButtonPushed(MGLSpriteButton *button, bool repeat);
  // After every status change; the answer is ignored.
  virtual int32_t OnChangedButtonStatus(MGLSpriteButton *button);
  // A press moved past the drag threshold; x, y is where the press was.
  virtual void OnBeginDrag(MGLSpriteButton *button, double x, double y);
};

class MGLSpriteButton : public MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteButton)

 public:
  enum Status : int32_t {
    statusInvalid = -1,
    statusNormal = 0,
    statusFocus = 1,
    statusPushed = 2,
    statusPushedFocus = 3,
    statusActive = 4,
    statusPushedActive = 5,
    statusDisabled = 6,
    statusPushDisabled = 7,
    statusCount = 8,
  };
  enum StatusFlag : uint32_t {
    flagNormal = 0x01,
    flagFocus = 0x02,
    flagPushed = 0x04,
    flagPushedFocus = 0x08,
    flagActive = 0x10,
    flagPushedActive = 0x20,
    flagDisabled = 0x40,
    flagPushDisabled = 0x80,
    flagNormal4Buttons = 0x47,
    flagAllStatus = 0xFF,
  };
  enum ButtonType : int32_t { typeNormal = 0, typeCheck = 1, typeRadio = 2 };

  // An image with its optional clip, as the skin's image sources give it.
  using ImageEntry = MGLSkinImageSlot;
  using TextStyle = MGLSpriteTextStyle::TextStyle;

  // The script struct "ButtonSprite.ButtonStyle". Face pointers of the text styles point at
  // strings the holder keeps.
  struct ButtonStyle {
    int32_t typeButton = typeNormal;
    bool flagHitRect = false;
    uint32_t maskStatus = 0;
    ImageEntry imgMask;
    ImageEntry imgButton[statusCount];
    TextStyle textStyle[statusCount];
    uint32_t rgbaBackColor[statusCount] = {};
  };

  static constexpr const char *kButtonLockSource = "common/movenaglx/sprite/mglx_sprite_button";

  MGLSpriteButton();
  // The copy Duplicate makes: no listener, not active, the text images rendered anew.
  MGLSpriteButton(const MGLSpriteButton &source);
  MGLSpriteButton &operator=(const MGLSpriteButton &) = delete;
  ~MGLSpriteButton() override;

  // The status shown for a status under a mask: the status itself when its bit is in the
  // mask, else the fallback chain down to 0. A status outside 0 to 7 gives 0.
  static int32_t SelectStatusImage(uint32_t mask, int32_t status);

  // Reads a button style element (children "arrange", "mask" and one per status) into the
  // style; faces[k] keeps status k's face name. Changes only what the element gives.
  static void LoadButtonStyleXML(MGLSkinManager &skin, ButtonStyle &style, SSystem::SString faces[statusCount],
                                 const SSystem::SXMLDocument *element);

  // Object slots.
  MGLObject *Duplicate() override;

  // Sprite overrides.
  void OnTimer(uint32_t elapsed) override;
  void DrawSpriteImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image) override;
  bool GetRectangle(MGLSpriteRect *rect) override;
  bool IsHitSprite(double x, double y) override;
  SSystem::SString GetText() override;
  void SetText(const SSystem::SString &text) override;
  void SetTextFont(const wchar_t *fontName, int32_t size) override;
  void SetEnable(bool enable) override;
  bool IsButtonChecked() override;
  void CheckButton(bool check) override;
  int32_t LoadXMLAttributes(const SSystem::SXMLDocument *element, SSystem::SXMLDocument *reply) override;
  void OnSetFocus() override;
  void OnKillFocus() override;
  bool OnMouseMove(double x, double y, uint64_t flags) override;
  void OnMouseLeave(uint64_t flags) override;
  bool OnLButtonDown(double x, double y, uint64_t flags) override;
  bool OnLButtonUp(double x, double y, uint64_t flags) override;
  bool OnRButtonDown(double x, double y, uint64_t flags) override;
  bool OnRButtonUp(double x, double y, uint64_t flags) override;
  bool OnKeyDown(uint32_t key, uint64_t flags) override;
  bool OnKeyUp(uint32_t key, uint64_t flags) override;
  const wchar_t *GetElementName() override;

  // The button's own slots.
  virtual bool IsButtonActive();
  // The push: sound, check state, listener, command to the parent.
  virtual void OnButtonPushed(bool repeat);

  // Operations (the script class "ButtonSprite").
  void AttachSoundEffect(MGLAudioPlayerInterface *focusSound, MGLAudioPlayerInterface *pushSound);
  void AttachButtonListener(MGLSpriteButtonListener *listener);
  // Makes the listener the button's one listener through an owning holder (deleted with the
  // holder's last reference).
  void AttachOwnedButtonListener(MGLSpriteButtonListener *listener);
  void SetButtonStyle(const ButtonStyle &style);
  ButtonStyle GetButtonStyle();
  // images and the colour arrays hold eight entries each, or are null.
  void CreateSimpleButton(MGLImageObject *const *images, bool flagHitRect, MGLImageObject *maskImage, int32_t width,
                          int32_t height, const TextStyle &textStyle, const int32_t *textColors,
                          const uint32_t *backColors, uint32_t maskStatus, int32_t typeButton);
  void SetButtonSize(int32_t width, int32_t height);
  int32_t GetButtonStatus() const { return status_; }
  // A status outside 0 to 7 is ignored.
  void SetButtonStatus(int32_t status);
  // A new reference of the image shown for the status (owned by the caller), or null.
  MGLImageObject *NewButtonImageReference(int32_t status);
  void SetButtonRepeat(bool repeat, int32_t msecBefore, int32_t msecInterval);
  void SetRightClickNotify(bool notify, int64_t param);
  void SetStatusNotification(bool notify, int64_t param);
  void EnableDrag(bool enable, int32_t threshold = 8);
  // Renders the text of every status with an image slot into its text image.
  void RefreshButtonImages();

  // Field access for the skin, the host's text export and tests.
  int32_t GetShownIndex() const { return shown_; }
  MGLSpriteButtonListener *GetButtonListener() const { return listener_.Get(); }
  MGLImageObject *GetMaskImage() const { return mask_.Get(); }
  MGLImageObject *GetStatusImage(int32_t status) const;
  // The text image of a status (owned by the button), its offset, letters and vertical flag.
  MGLImage *GetTextImage(int32_t status) const;
  const int32_t *GetTextOffset(int32_t status) const;
  const std::vector<MGLLetterBox> *GetLetterList(int32_t status) const;
  bool IsTextVertical(int32_t status) const;
  int32_t GetButtonWidth() const { return width_; }
  int32_t GetButtonHeight() const { return height_; }
  bool IsPushRepeat() const { return pushRepeat_; }
  int32_t GetRepeatBefore() const { return repeatBefore_; }
  int32_t GetRepeatInterval() const { return repeatInterval_; }
  bool IsRightClickNotify() const { return rightClick_; }
  int64_t GetRightClickParam() const { return rightClickParam_; }
  bool IsStatusNotification() const { return statusCommand_; }
  int64_t GetStatusParam() const { return statusParam_; }
  bool IsDragEnabled() const { return dragEnabled_; }
  bool IsDragging() const { return dragging_; }
  int32_t GetDragThreshold() const { return dragThreshold_; }

 private:
  // The shown index for the current status; swaps the status image when it changed.
  void UpdateShownImage();
  // The face size, or the first status image size with both sides non-zero.
  bool GetButtonFaceSize(int32_t *width, int32_t *height);
  void ReleaseTextImages();
  void PointFaceNames();
  void SendCommandToParent(int64_t param, int64_t code, bool overwritable);
  void PlaySound(MGLAudioPlayerInterface *player);

  SSystem::SSmartReference<MGLImageObject> mask_;
  SSystem::SSmartReference<MGLImageObject> statusImages_[statusCount];
  SSystem::SSmartReference<MGLSpriteButtonListener> listener_;
  SSystem::SSmartReference<MGLAudioPlayerInterface> focusSound_;
  SSystem::SSmartReference<MGLAudioPlayerInterface> pushSound_;
  int32_t status_ = statusNormal;
  int32_t shown_ = -1;
  ButtonStyle style_;
  SSystem::SString faceNames_[statusCount];
  // The prohibited line-start texts a caller's style pointed at, copied: a record from a
  // script binding points into texts that end with the call.
  SSystem::SString prohibitions_[statusCount];
  bool ownsProhibition_[statusCount] = {};
  int32_t width_ = 0;
  int32_t height_ = 0;
  SSystem::SString text_;
  bool checked_ = false;
  bool active_ = false;
  bool focused_ = false;
  uint32_t lastFlags_ = 0;
  MGLImage *textImages_[statusCount] = {};
  int32_t textOffsets_[statusCount][2] = {};
  std::vector<MGLLetterBox> letterLists_[statusCount];
  bool vertical_[statusCount] = {};
  bool pushRepeat_ = false;
  int32_t repeatBefore_ = 500;
  int32_t repeatInterval_ = 100;
  int32_t repeatCount_ = 0;
  int32_t repeatTimer_ = -1;
  bool rightClick_ = false;
  bool statusCommand_ = false;
  int64_t rightClickParam_ = 0;
  int64_t statusParam_ = 0;
  bool dragEnabled_ = false;
  bool dragging_ = false;
  int32_t dragThreshold_ = 8;
  double pressX_ = 0;
  double pressY_ = 0;
};

}  // namespace MovenaGL
