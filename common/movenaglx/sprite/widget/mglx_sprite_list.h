// A vertically scrolling list of variable-height items inside a fixed view. It keeps a table
// of item end offsets, finds the visible items by binary search, tells every item whether it
// is visible, near the view or far from it, highlights the item under the pointer, tells
// clicks and double clicks from drags, scrolls by dragging and by the wheel, and keeps an
// attached scroll bar in step. As a scroll listener it follows a scroll bar that names it.
//
// The menu list is the form the class registry creates by name.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_list_item.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_listener.h"
#include "common/movenaglx/sprite/widget/mglx_widget_window_hooks.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLSpriteBasicList : public MGLSprite, public MGLSpriteScrollListener {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteBasicList)

 public:
  enum ListFlags : uint32_t {
    listWheelScroll = 0x1,
    listDragScroll = 0x2,
    listWaitWindowOnDelete = 0x10,
  };
  static constexpr int32_t kDefaultMargin = 500;
  static constexpr uint32_t kClickDistance = 10;      // a drag this long is no click
  static constexpr uint64_t kClickMilliseconds = 499;
  static constexpr uint64_t kDoubleClickMilliseconds = 599;

  MGLSpriteBasicList() = default;
  MGLSpriteBasicList(const MGLSpriteBasicList &source);
  MGLSpriteBasicList &operator=(const MGLSpriteBasicList &) = delete;
  ~MGLSpriteBasicList() override;

  MGLObject *Duplicate() override;
  // The base state, then buffered, flags, view size, margin and both scroll positions; 1 on
  // a short write.
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  virtual void SetCursorItem(int64_t index, bool on);
  virtual void HighlightItem(int64_t index, bool exclusive);
  virtual int64_t GetHighlightedItem();
  virtual void SelectItem(int64_t index, bool select, bool exclusive);
  virtual bool IsItemSelected(int64_t index);
  virtual void SetItemDisabled(int64_t index, bool disabled);
  virtual bool IsItemDisabled(int64_t index);
  // Follows the bar's position; false, so the bar still tells its parent.
  virtual bool OnScrollBarMoved(MGLSprite *scrollBar, int32_t code);
  bool OnScroll(MGLSprite *scrollBar, int32_t code) override;

  void UpdateChildBuffers(int32_t view) override;
  void Render(MGLPaintContextInterface *context, int32_t view) override;
  bool GetRectangle(MGLSpriteRect *rect) override;
  bool IsHitSprite(double x, double y) override;
  int32_t GetScrollPos(int32_t direction) override;
  void SetScrollPos(int32_t position, int32_t direction) override;
  int32_t GetScrollRange(int32_t direction) override;
  void AttachScrollBar(MGLSprite *scrollBar) override;
  void DetachScrollBar(MGLSprite *scrollBar) override;
  // A basic-form track bar kept in step like a scroll bar sprite.
  void AttachTrackBar(MGLBasicForm::TrackBar *trackBar);
  void DetachTrackBar(MGLBasicForm::TrackBar *trackBar);
  bool OnMouseMove(double x, double y, uint64_t flags) override;
  void OnMouseLeave(uint64_t flags) override;
  bool OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) override;
  bool OnLButtonDown(double x, double y, uint64_t flags) override;
  bool OnLButtonUp(double x, double y, uint64_t flags) override;

  // Items (owned from here on): appended at the end; removed ones wait in the pending table
  // and are deleted with the list.
  void AppendItem(MGLSpriteListItem *item);
  // Removes and deletes the item at the index; false when there is none.
  bool RemoveItem(int64_t index);
  uint64_t GetItemCount() const { return items_.size(); }
  MGLSpriteListItem *GetItemAt(int64_t index) const;

  void SetListFlags(uint32_t flags) { listFlags_ = flags; }
  uint32_t GetListFlags() const { return listFlags_; }
  // Sizes the view; with buffered, the list draws through a buffer of that size. 0, or 1 for a
  // size below 0 or when the buffer cannot be made (the view is then unsized).
  int32_t SetViewSize(int32_t width, int32_t height, bool buffered);
  int32_t GetViewWidth() const { return viewWidth_; }
  int32_t GetViewHeight() const { return viewHeight_; }
  void SetMargin(int32_t margin) { margin_ = margin; }
  int32_t GetMargin() const { return margin_; }

  // The index at a list offset, the visible range, and the item under a point (-1: none).
  int64_t IndexAtOffset(int64_t offset) const;
  void GetVisibleRange(int64_t *first, int64_t *last) const;
  int64_t ItemIndexAt(double x, double y) const;
  // Recomputes the end offsets from the items' heights.
  void RebuildEndOffsets();
  const std::vector<uint64_t> &GetEndOffsets() const { return ends_; }

  static constexpr const char *kLockSource = "common/movenaglx/sprite/mglx_sprite_list";

 protected:
  bool ValidIndex(int64_t index) const { return static_cast<uint64_t>(index) < items_.size(); }
  void UpdatePresence();
  void ClampScroll();
  void SynchronizeScrollBars();
  bool IsListedItem(MGLSpriteListItem *item) const;

  uint32_t listFlags_ = 0;
  int32_t viewWidth_ = 0;
  int32_t viewHeight_ = 0;
  int32_t margin_ = kDefaultMargin;
  int32_t hScroll_ = 0;
  int32_t vScroll_ = 0;
  std::vector<MGLSpriteListItem *> items_;
  std::vector<uint64_t> ends_;
  std::vector<MGLSpriteListItem *> pending_;
  SSystem::SSmartReference<MGLSprite> scrollBar_;
  SSystem::SSmartReference<MGLBasicForm::TrackBar> trackBar_;
  uint8_t dragging_ = 0;
  uint64_t pressTime_ = 0;
  double dragDistance_ = 0;
  double lastPointer_[2] = {0, 0};
  uint64_t lastClickTime_ = 0;
  MGLSpriteListItem *lastClicked_ = nullptr;
  int64_t cursorIndex_ = -1;
  int64_t hoverIndex_ = -1;
  MGLSpriteListItem *pressed_ = nullptr;
};

class MGLSpriteMenuList : public MGLSpriteBasicList {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteMenuList)

 public:
  MGLSpriteMenuList() = default;
};

}  // namespace MovenaGL
