// A skinned scroll bar: a track image stretched to the bar's length (the sprite's own image),
// a progress image filling the track up to the position and a thumb, in four visual states.
// It answers drags, presses on the track, the wheel and the arrow keys, and tells every user
// change first to its scroll listener and, when the listener does not take it, to its parent
// as a command with the bar's id.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/widget/mglx_skin_image_slot.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_listener.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLSpriteScrollBar : public MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteScrollBar)

 public:
  enum BarArrange : int32_t { arrangeVertical = 0, arrangeHorizontal = 1 };
  enum VisualState : uint32_t { stateNormal = 0, stateFocus = 1, stateTracking = 2, stateDisabled = 3, stateCount = 4 };
  enum SkinPart : uint32_t { partThumb = 0, partTrack = 1, partProgress = 2 };

  // The look of a bar, filled from a skin's "scroll_bar" style.
  struct Skin {
    int32_t arrange = arrangeVertical;
    uint8_t proportionalThumb = 0;
    uint8_t stretchableProgress = 0;
    int32_t trackMargins[4] = {0, 0, -1, -1};  // left, top, right, bottom
    int32_t thumbStretch[4] = {0, 0, 0, 0};    // x, y, width, height
    int32_t trackStretch[4] = {0, 0, 0, 0};
    int32_t progressStretch[4] = {0, 0, 0, 0};
    MGLSkinImageSlot images[12];  // part x 4 + state

    MGLSkinImageSlot &Image(uint32_t part, uint32_t state) { return images[(part * 4 + state) % 12]; }
    const MGLSkinImageSlot &Image(uint32_t part, uint32_t state) const { return images[(part * 4 + state) % 12]; }
  };

  MGLSpriteScrollBar();
  MGLSpriteScrollBar(const MGLSpriteScrollBar &source);
  MGLSpriteScrollBar &operator=(const MGLSpriteScrollBar &) = delete;
  ~MGLSpriteScrollBar() override;

  MGLObject *Duplicate() override;

  void ApplySkin(const Skin &skin);
  void SetBarLength(int32_t length);
  void SetScrollListener(MGLSpriteScrollListener *listener);
  // Composes the track images of the four states at the bar's length.
  void RebuildImages();
  // Attaches the track image of the requested state (after the fallback).
  void RefreshStateImage();
  // Recomputes the requested state from the hover, focus, tracking and enabled inputs.
  void UpdateVisualState(uint32_t hover);
  // The listener first; otherwise a command with the bar's id to the parent.
  void NotifyScroll(int32_t code, bool commandFlag);
  // Thumb origin and size in sprite coordinates.
  void GetThumbRect(int64_t *x, int64_t *y, int64_t *width, int64_t *height);
  // The position for a thumb origin at the point (not clamped).
  int32_t PositionFromPoint(double x, double y);

  int32_t GetScrollPos(int32_t direction) override;
  void SetScrollPos(int32_t position, int32_t direction) override;
  int32_t GetScrollRange(int32_t direction) override;
  void SetScrollRange(int32_t range, int32_t direction) override;
  int32_t GetScrollPageSize(int32_t direction) override;
  void SetScrollPageSize(int32_t size, int32_t direction) override;
  void SetEnable(bool enable) override;
  int32_t LoadXMLAttributes(const SSystem::SXMLDocument *element, SSystem::SXMLDocument *reply) override;

  void DrawSpriteImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image) override;
  bool GetRectangle(MGLSpriteRect *rect) override;
  bool IsHitSprite(double x, double y) override;
  bool HitTestChildAt(double x, double y) override;

  bool OnMouseMove(double x, double y, uint64_t flags) override;
  void OnMouseLeave(uint64_t flags) override;
  bool OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) override;
  bool OnLButtonDown(double x, double y, uint64_t flags) override;
  bool OnLButtonUp(double x, double y, uint64_t flags) override;
  void OnCaptureReleased() override;
  void OnSetFocus() override;
  void OnKillFocus() override;
  bool OnKeyDown(uint32_t key, uint64_t flags) override;

  const Skin &GetSkin() const { return skin_; }
  int32_t GetBarLength() const { return length_; }
  // left, top, right, bottom (inclusive).
  const int32_t *GetTrackRect() const { return track_; }
  int32_t GetThumbWidth() const { return thumbWidth_; }
  int32_t GetThumbHeight() const { return thumbHeight_; }
  uint32_t GetRequestedState() const { return requestedState_; }
  uint32_t GetShownState() const { return shownState_; }
  MGLImageObject *GetComposedTrack(uint32_t state) const { return state < stateCount ? composedTrack_[state] : nullptr; }
  MGLSpriteScrollListener *GetScrollListener() const { return listener_.Get(); }
  bool IsTracking() const { return tracking_ != 0; }

  static constexpr const char *kLockSource = "common/movenaglx/sprite/mglx_sprite_scroll_bar";

 private:
  bool IsVertical() const { return skin_.arrange != arrangeHorizontal; }
  int64_t TrackLength() const;
  // The state after falling back over the part's skin images.
  uint32_t FallbackState(uint32_t state, uint32_t part) const;
  void ReleaseComposed();
  void StartDrag(double offsetX, double offsetY);
  int32_t WheelStep() const;

  SSystem::SSmartReference<MGLSpriteScrollListener> listener_;
  MGLImageObject *composedTrack_[stateCount] = {};
  uint32_t composedTrackSet_[stateCount] = {};
  MGLImageObject *composedProgress_[stateCount] = {};
  uint32_t composedProgressSet_[stateCount] = {};
  uint32_t requestedState_ = 0;
  uint32_t shownState_ = 0;
  Skin skin_;
  int32_t length_ = 0;
  int32_t track_[4] = {0, 0, -1, -1};
  int32_t thumbWidth_ = 0;
  int32_t thumbHeight_ = 0;
  int32_t position_ = 0;
  int32_t range_ = 0;
  int32_t pageSize_ = 0;
  uint8_t focus_ = 0;
  uint8_t tracking_ = 0;
  double dragOffset_[2] = {0, 0};
};

}  // namespace MovenaGL
