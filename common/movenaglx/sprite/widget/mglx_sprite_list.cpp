/*
 * Stacks items of differing heights and scrolls them through a fixed view. Drawing, hit tests,
 * presence and scroll limits look positions up in one table of running height totals, so that
 * table has to be rebuilt after items or heights change and before presence is recomputed. Drags
 * and the wheel move the vertical position and then push it to the attached bars; a bar that moves
 * sends its position the other way. An item is owned through one of two tables, the listed items
 * or the removed ones waiting for the destructor. Press, release, click and draw calls reach the
 * items with the list's own lock scope closed.
 */
#include "common/movenaglx/sprite/widget/mglx_sprite_list.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_track_bar.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "common/movenaglx/sprite/widget/mglx_widget_support.h"
#include "system/platform/system_start.h"

namespace MovenaGL {

namespace {

// The class has two bases, so the cast fixes that the pointer turns into a BSLObject through the
// sprite base.
BSLObject *CreateMenuListSprite() { return static_cast<MGLSprite *>(new MGLSpriteMenuList()); }

const MGLClassRegistration kMenuListRegistration(MGLSpriteMenuList::kClassRecord);

// Bit in the mouse flags that makes OnMouseMove pass over the mouse listener; the child under the
// pointer is still told.
constexpr uint64_t kListSkipListener = 0x10000000;

uint64_t ListNow() { return SSystem::GetSystemTickCount(); }

}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSpriteBasicList, "MovenaGL::MGLSpriteBasicList", MGLSprite, MGLSpriteScrollListener)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteMenuList, "MovenaGL::MGLSpriteMenuList", CreateMenuListSprite,
                              MGLSpriteBasicList)

// A copy has the flags and margin, no items, no scroll and its own buffer of the view's size.
MGLSpriteBasicList::MGLSpriteBasicList(const MGLSpriteBasicList &source)
    : MGLSprite(source), MGLSpriteScrollListener(), listFlags_(source.listFlags_), margin_(source.margin_) {
  const bool buffered = const_cast<MGLSpriteBasicList &>(source).GetBuffer() != nullptr;
  if (source.viewWidth_ != 0 && source.viewHeight_ != 0) {
    SetViewSize(source.viewWidth_, source.viewHeight_, buffered);
  }
}

// Unlinks the list first, then tells the items, and deletes them last. The items go through the
// pending table so that the deletion can be put off until the window's procedures have been waited
// for.
MGLSpriteBasicList::~MGLSpriteBasicList() {
  // The window is looked up while the list is still in its tree.
  SSystem::SSmartReference<MGLSprite> window;
  const MGLWidgetWindowHooks hooks = mglxGetWidgetWindowHooks();
  if (hooks.findWindowSprite != nullptr) window = hooks.findWindowSprite(this);
  DetachWidgetFromParent(this);
  bool moved = false;
  {
    WidgetLockScope hold(this, kLockSource, __LINE__);
    for (MGLSpriteListItem *item : items_) {
      if (item == nullptr) continue;
      // OnRemoved comes while the item still exists and the list's members are intact; the
      // deletion follows further down.
      item->OnRemoved(this);
      pending_.push_back(item);
      moved = true;
    }
    items_.clear();
    ends_.clear();
    PostUpdate(nullptr);
  }
  auto wait = hooks.waitWindowProcedures;
  // The wait happens only if the flag asks for it, items were listed until now, and both a window
  // and the hook exist. In the other cases the items are deleted further down without a wait.
  if (moved && (listFlags_ & listWaitWindowOnDelete) != 0 && window.Get() != nullptr && wait != nullptr) {
    MGLSprite *windowSprite = window.Get();
    const int32_t holds = windowSprite->ReleaseAllLocks();
    // Waiting while another hold of this thread remains would wait on ourselves.
    if (windowSprite->GetLockCount() == 0) wait(windowSprite);
    // Puts back as many holds as were released, so the code that destroys the list finds its lock
    // depth on the window unchanged.
    windowSprite->RestoreLocks(holds);
    WidgetLockScope hold(this, kLockSource, __LINE__);
    for (MGLSpriteListItem *item : pending_) delete item;
    pending_.clear();
  }
  trackBar_ = nullptr;
  scrollBar_ = nullptr;
  // Deletes what is still pending: everything when there was no wait, nothing after one, since
  // that branch has emptied the table.
  for (MGLSpriteListItem *item : pending_) delete item;
  pending_.clear();
}

MGLObject *MGLSpriteBasicList::Duplicate() { return new MGLSpriteBasicList(*this); }

// Takes ownership of the item. The offsets are rebuilt before the presence is updated, because the
// presence is worked out from them. Both steps run inside this lock scope and RebuildEndOffsets
// opens another, so the lock has to allow nested holds.
void MGLSpriteBasicList::AppendItem(MGLSpriteListItem *item) {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  items_.push_back(item);
  RebuildEndOffsets();
  UpdatePresence();
}

// Takes the item out of the list but keeps the object alive in the pending table until the
// destructor, so a pointer to it that is still in use during a callback does not dangle.
bool MGLSpriteBasicList::RemoveItem(int64_t index) {
  MGLSpriteListItem *item = nullptr;
  {
    WidgetLockScope hold(this, kLockSource, __LINE__);
    if (!ValidIndex(index)) return false;
    item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    // The press and the last click are remembered by pointer, so they are dropped only if they
    // name this very item.
    if (pressed_ == item) pressed_ = nullptr;
    if (lastClicked_ == item) lastClicked_ = nullptr;
    // Later items move down by one, so a stored index at or behind the removed one would name
    // another item. With index 3 removed, a hover on 5 is forgotten and a hover on 2 stays.
    if (hoverIndex_ >= index) hoverIndex_ = -1;
    if (cursorIndex_ >= index) cursorIndex_ = -1;
    RebuildEndOffsets();
    UpdatePresence();
  }
  if (item != nullptr) pending_.push_back(item);
  PostUpdate(nullptr);
  return true;
}

// Gives null for an index outside the list. That includes -1, which becomes a huge number in the
// unsigned comparison, so the result of ItemIndexAt can be passed in unchecked.
MGLSpriteListItem *MGLSpriteBasicList::GetItemAt(int64_t index) const {
  return ValidIndex(index) ? items_[static_cast<size_t>(index)] : nullptr;
}

// Compares pointers without following them, so it can be asked about an item that may have left
// the list. A null pointer is never listed, although the table may hold null entries.
bool MGLSpriteBasicList::IsListedItem(MGLSpriteListItem *item) const {
  return item != nullptr && std::find(items_.begin(), items_.end(), item) != items_.end();
}

// The old buffer goes first, whatever the outcome. On failure the size becomes 0 by 0 and not the
// former size, so a caller that wants the old view back has to set it again.
int32_t MGLSpriteBasicList::SetViewSize(int32_t width, int32_t height, bool buffered) {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  if (GetBuffer() != nullptr) ReleaseBuffer();
  if (width < 0 || height < 0) {
    viewWidth_ = viewHeight_ = 0;
    return 1;
  }
  if (buffered) {
    if (!WidgetImageSizeFits(width, height) || CreateBuffer(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0, 32, 0, false, false, 1) != 0) {
      ReleaseBuffer();
      viewWidth_ = viewHeight_ = 0;
      return 1;
    }
  }
  viewWidth_ = width;
  viewHeight_ = height;
  return 0;
}

// Each entry is the offset just behind its item: heights 20, 30 and 50 give 20, 50 and 100. The
// last entry is thus the height of the whole content.
void MGLSpriteBasicList::RebuildEndOffsets() {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  ends_.clear();
  uint64_t sum = 0;
  for (MGLSpriteListItem *item : items_) {
    if (item != nullptr) {
      const int32_t height = item->GetHeight();
      if (height > 0) sum += static_cast<uint64_t>(height);
    }
    // A null item or one without a positive height repeats the previous total. It still gets an
    // entry, which keeps this table index for index in step with the items.
    ends_.push_back(sum);
  }
}

// Finds the first item whose end lies beyond the offset. With ends 20, 50 and 100, offset 19 gives
// 0 and offset 20 gives 1, as an end belongs to the next item. Offsets outside the content are
// clamped to the first or last index, and an empty list gives 0, so the result alone does not
// prove that an item is there.
int64_t MGLSpriteBasicList::IndexAtOffset(int64_t offset) const {
  if (ends_.empty() || offset <= 0 || ends_.size() == 1) return 0;
  size_t lo = 0, hi = ends_.size() - 1;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (static_cast<uint64_t>(offset) < ends_[mid]) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return static_cast<int64_t>(lo);
}

// Both ends are inclusive, and an item that only touches the bottom edge counts. With ends 20, 50
// and 100, scroll 25 and view height 25, the offsets 25 and 50 give items 1 to 2.
void MGLSpriteBasicList::GetVisibleRange(int64_t *first, int64_t *last) const {
  *first = IndexAtOffset(vScroll_);
  *last = IndexAtOffset(int64_t{vScroll_} + viewHeight_);
}

// IndexAtOffset clamps, so the item found is checked against the point again. With ends 20, 50 and
// 100 and scroll 40, y 15 is offset 55 and gives item 2, which covers 10 to 59 in the view. At y
// 60 the search still answers 2, but the check turns it into -1. The x coordinate plays no part.
int64_t MGLSpriteBasicList::ItemIndexAt(double, double y) const {
  const int64_t yi = WidgetSaturatedTrunc(y);
  const int64_t i = IndexAtOffset(yi + vScroll_);
  const int64_t top = i > 0 && static_cast<size_t>(i - 1) < ends_.size() ? static_cast<int64_t>(ends_[i - 1]) : 0;
  const int64_t bottom = static_cast<size_t>(i) < ends_.size() ? static_cast<int64_t>(ends_[i]) : 0;
  return top - vScroll_ <= yi && yi < bottom - vScroll_ ? i : -1;
}

// Sorts the items into visible, near and far by index. It needs offsets that match the items, so
// it has to run after RebuildEndOffsets.
void MGLSpriteBasicList::UpdatePresence() {
  int64_t first, last;
  GetVisibleRange(&first, &last);
  // The margin widens the view on both sides. At scroll 600 with a margin of 500, items that end
  // at or above offset 100 are far.
  const int64_t nearFirst = IndexAtOffset(int64_t{vScroll_} - margin_);
  const int64_t nearLast = IndexAtOffset(int64_t{vScroll_} + viewHeight_ + margin_);
  for (size_t n = 0; n < items_.size(); ++n) {
    MGLSpriteListItem *item = items_[n];
    if (item == nullptr) continue;
    const auto i = static_cast<int64_t>(n);
    const int32_t state = first <= i && i <= last ? MGLSpriteListItem::presenceVisible
                          : (i < nearFirst || i > nearLast) ? MGLSpriteListItem::presenceFar
                                                             : MGLSpriteListItem::presenceNear;
    // Items hear about changes only, so one that loads or frees content on this call does not
    // repeat the work at every scroll step.
    if (item->GetPresence(this) != state) item->SetPresence(this, state);
  }
}

// Limits the scroll to the content height less the view height: 100 and 60 allow 0 to 40. The
// lower limit is applied last, so content shorter than the view ends at 0 and not at a negative
// position.
void MGLSpriteBasicList::ClampScroll() {
  const int64_t total = ends_.empty() ? 0 : static_cast<int64_t>(ends_.back());
  int64_t v = vScroll_;
  if (v + viewHeight_ > total) v = total - viewHeight_;
  if (v < 0) v = 0;
  vScroll_ = WidgetClamp32(v);
}

// Sends range and position to whichever bars are attached. The range is set before the position,
// so the bar gets the position with its new limits already in place.
void MGLSpriteBasicList::SynchronizeScrollBars() {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  const int64_t total = ends_.empty() ? 0 : static_cast<int64_t>(ends_.back());
  if (MGLSprite *bar = scrollBar_.Get()) {
    bar->SetScrollRange(WidgetClamp32(total - viewHeight_), 0);
    bar->SetScrollPos(vScroll_, 0);
  }
  // A track bar's range and value are unsigned: a content shorter than the view gives 0.
  if (MGLBasicForm::TrackBar *track = trackBar_.Get()) {
    track->SetRange(static_cast<uint32_t>(std::clamp<int64_t>(total - viewHeight_, 0, UINT32_MAX)));
    track->SetValue(static_cast<uint32_t>(std::max(vScroll_, 0)));
  }
}

void MGLSpriteBasicList::AttachTrackBar(MGLBasicForm::TrackBar *trackBar) {
  trackBar_ = trackBar;
  SynchronizeScrollBars();
}

// Lets go only of the bar that is really attached, so a late detach of an old bar does not cut off
// its successor.
void MGLSpriteBasicList::DetachTrackBar(MGLBasicForm::TrackBar *trackBar) {
  if (trackBar_.Get() == trackBar) trackBar_ = nullptr;
}

// The cursor and the pointer share one highlight. Switching the cursor on moves the highlight to
// its item; switching it off gives the highlight back to the hovered item or, with no hover,
// clears it.
void MGLSpriteBasicList::SetCursorItem(int64_t index, bool on) {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  if (on) {
    HighlightItem(index, true);
    cursorIndex_ = index;
    return;
  }
  if (hoverIndex_ != -1) {
    HighlightItem(hoverIndex_, true);
  } else {
    HighlightItem(cursorIndex_, false);
  }
  cursorIndex_ = -1;
}

// With exclusive set, the item at the index is highlighted and the others are not, so index -1
// clears them all. Without it, the call only takes the highlight off that one item. An update is
// posted only if some state changed.
void MGLSpriteBasicList::HighlightItem(int64_t index, bool exclusive) {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  bool changed = false;
  if (exclusive) {
    for (size_t n = 0; n < items_.size(); ++n) {
      MGLSpriteListItem *item = items_[n];
      const bool want = static_cast<int64_t>(n) == index;
      if (item != nullptr && item->IsHighlighted() != want) {
        item->SetHighlighted(want);
        changed = true;
      }
    }
  } else if (MGLSpriteListItem *item = GetItemAt(index); item != nullptr && item->IsHighlighted()) {
    item->SetHighlighted(false);
    changed = true;
  }
  if (changed) PostUpdate(nullptr);
}

int64_t MGLSpriteBasicList::GetHighlightedItem() {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  for (size_t n = 0; n < items_.size(); ++n) {
    if (items_[n] != nullptr && items_[n]->IsHighlighted()) return static_cast<int64_t>(n);
  }
  return -1;
}

void MGLSpriteBasicList::SelectItem(int64_t index, bool select, bool exclusive) {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  bool changed = false;
  if (select && exclusive) {
    for (size_t n = 0; n < items_.size(); ++n) {
      MGLSpriteListItem *item = items_[n];
      const bool want = static_cast<int64_t>(n) == index;
      if (item != nullptr && item->IsSelected() != want) {
        item->SetSelected(want);
        changed = true;
      }
    }
  } else if (MGLSpriteListItem *item = GetItemAt(index); item != nullptr && item->IsSelected()) {
    item->SetSelected(false);
    changed = true;
  }
  if (changed) PostUpdate(nullptr);
}

bool MGLSpriteBasicList::IsItemSelected(int64_t index) {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  MGLSpriteListItem *item = GetItemAt(index);
  return item != nullptr && item->IsSelected();
}

void MGLSpriteBasicList::SetItemDisabled(int64_t index, bool disabled) {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  MGLSpriteListItem *item = GetItemAt(index);
  if (item == nullptr || item->IsDisabled() == disabled) return;
  item->SetDisabled(disabled);
  PostUpdate(nullptr);
}

bool MGLSpriteBasicList::IsItemDisabled(int64_t index) {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  MGLSpriteListItem *item = GetItemAt(index);
  return item != nullptr && item->IsDisabled();
}

// Takes the position from the bar and does not write it back, which keeps the two from answering
// each other. Presence is recomputed only when the range of visible indexes differs, as a move
// within the same items leaves it as it was.
bool MGLSpriteBasicList::OnScrollBarMoved(MGLSprite *scrollBar, int32_t code) {
  (void)code;
  if (scrollBar == nullptr) return false;
  WidgetLockScope hold(this, kLockSource, __LINE__);
  int64_t first, last;
  GetVisibleRange(&first, &last);
  vScroll_ = scrollBar->GetScrollPos(0);
  int64_t first2, last2;
  GetVisibleRange(&first2, &last2);
  if (first != first2 || last != last2) UpdatePresence();
  return false;
}

bool MGLSpriteBasicList::OnScroll(MGLSprite *scrollBar, int32_t code) { return OnScrollBarMoved(scrollBar, code); }

// An item can change its height without telling the list, so the offsets are taken afresh whenever
// the child buffers are updated.
void MGLSpriteBasicList::UpdateChildBuffers(int32_t view) {
  MGLSprite::UpdateChildBuffers(view);
  RebuildEndOffsets();
}

void MGLSpriteBasicList::Render(MGLPaintContextInterface *context, int32_t view) {
  MGLSprite::Render(context, view);
  int64_t index;
  {
    WidgetLockScope hold(this, kLockSource, __LINE__);
    index = IndexAtOffset(vScroll_);
  }
  // The lock is taken anew for each item and let go before the item draws. The table may therefore
  // change between two rounds, which is why index, item and offsets are checked and read again
  // every time.
  for (;; ++index) {
    MGLSpriteListItem *item;
    int32_t rect[4];
    {
      WidgetLockScope hold(this, kLockSource, __LINE__);
      if (!ValidIndex(index) || static_cast<size_t>(index) >= ends_.size()) break;
      item = items_[static_cast<size_t>(index)];
      const int64_t top = index > 0 ? static_cast<int64_t>(ends_[index - 1]) : 0;
      rect[0] = WidgetClamp32(-int64_t{hScroll_});
      rect[1] = WidgetClamp32(top - vScroll_);
      // The width grows by what is scrolled off at the left, so the right edge stays at the view's
      // edge: view width 200 and scroll 10 give x -10 and width 210.
      rect[2] = WidgetClamp32(int64_t{viewWidth_} + std::max(hScroll_, 0));
      rect[3] = WidgetClamp32(static_cast<int64_t>(ends_[index]) - top);
    }
    if (item != nullptr) item->Render(this, context, rect);
  }
}

// Joins the base sprite's rectangle with the view. Corners are inclusive, so a 200 by 100 view
// reaches from 0, 0 to 199, 99. If the view is unsized or cannot be converted to global
// coordinates, the base rectangle alone decides.
bool MGLSpriteBasicList::GetRectangle(MGLSpriteRect *rect) {
  MGLSpriteRect base{0, 0, -1, -1};
  const bool hasBase = MGLSprite::GetRectangle(&base);
  if (viewWidth_ == 0 || viewHeight_ == 0) {
    if (hasBase) *rect = base;
    return hasBase;
  }
  MGLSpriteRect view{0, 0, viewWidth_ - 1, viewHeight_ - 1};
  if (!LocalToGlobalRect(&view)) {
    if (hasBase) *rect = base;
    return hasBase;
  }
  if (hasBase) {
    view.left = std::min(view.left, base.left);
    view.top = std::min(view.top, base.top);
    view.right = std::max(view.right, base.right);
    view.bottom = std::max(view.bottom, base.bottom);
  }
  *rect = view;
  return true;
}

bool MGLSpriteBasicList::IsHitSprite(double x, double y) {
  if (viewWidth_ != 0 && viewHeight_ != 0 && x >= 0 && x < viewWidth_ && y >= 0 && y < viewHeight_) return true;
  return MGLSprite::IsHitSprite(x, y);
}

int32_t MGLSpriteBasicList::GetScrollPos(int32_t direction) { return direction == scrollHorz ? hScroll_ : vScroll_; }

// The position is stored as given, so the caller keeps it within the content; dragging and the
// wheel clamp it, this setter does not.
void MGLSpriteBasicList::SetScrollPos(int32_t position, int32_t direction) {
  {
    WidgetLockScope hold(this, kLockSource, __LINE__);
    if (direction == scrollHorz) {
      hScroll_ = position;
    } else {
      int64_t first, last;
      GetVisibleRange(&first, &last);
      vScroll_ = position;
      int64_t first2, last2;
      GetVisibleRange(&first2, &last2);
      if (first != first2 || last != last2) UpdatePresence();
    }
  }
  PostUpdate(nullptr);
}

int32_t MGLSpriteBasicList::GetScrollRange(int32_t direction) {
  if (direction == scrollHorz) return 0;
  WidgetLockScope hold(this, kLockSource, __LINE__);
  return ends_.empty() ? 0 : WidgetClamp32(static_cast<int64_t>(ends_.back()));
}

void MGLSpriteBasicList::AttachScrollBar(MGLSprite *scrollBar) {
  scrollBar_ = scrollBar;
  SynchronizeScrollBars();
}

void MGLSpriteBasicList::DetachScrollBar(MGLSprite *scrollBar) {
  if (scrollBar_.Get() == scrollBar) scrollBar_ = nullptr;
}

// Records the start of a possible click and takes the capture, so that the release can be judged
// by time and distance. OnPress comes last, when the state is complete and the lock scope has
// ended.
bool MGLSpriteBasicList::OnLButtonDown(double x, double y, uint64_t flags) {
  (void)flags;
  if ((GetUIFlags() & uiFocusable) != 0) SetKeyFocus();
  MGLSpriteListItem *pressed;
  {
    WidgetLockScope hold(this, kLockSource, __LINE__);
    dragging_ = 1;
    pressTime_ = ListNow();
    dragDistance_ = 0;
    lastPointer_[0] = x;
    lastPointer_[1] = y;
    pressed_ = GetItemAt(ItemIndexAt(x, y));
    pressed = pressed_;
  }
  SetMouseCapture();
  if (pressed != nullptr) pressed->OnPress(this);
  return true;
}

// The move goes on after the listener and the child under the pointer, either of which may
// reach a script that lets go of what the move runs on: both are held for it.
bool MGLSpriteBasicList::OnMouseMove(double x, double y, uint64_t flags) {
  MGLObjectHold hold(this);
  if (dragging_ != 0 && (listFlags_ & listDragScroll) != 0) {
    // The move is rounded to whole units. While that gives 0 the last pointer stays where it was,
    // so slow moves add up: 0.3 does nothing, and at 0.6 in total the list moves by 1.
    const double rounded = std::round(y - lastPointer_[1]);
    const int32_t dy = WidgetSaturatedTrunc(rounded);
    if (dy != 0) {
      {
        WidgetLockScope hold(this, kLockSource, __LINE__);
        int64_t first, last;
        GetVisibleRange(&first, &last);
        // The content follows the pointer, so dragging down by 5 lowers the scroll position by 5.
        vScroll_ = WidgetClamp32(int64_t{vScroll_} - dy);
        ClampScroll();
        int64_t first2, last2;
        GetVisibleRange(&first2, &last2);
        if (first != first2 || last != last2) UpdatePresence();
      }
      SynchronizeScrollBars();
      PostUpdate(nullptr);
      dragDistance_ += std::fabs(static_cast<double>(dy));
      lastPointer_[0] = x;
      lastPointer_[1] = y;
    }
  } else {
    const int64_t index = ItemIndexAt(x, y);
    // A disabled item does not take the highlight, which stays on the item hovered before. Index
    // -1 is not disabled, so moving to an empty place clears the highlight.
    if (index != hoverIndex_ && !IsItemDisabled(index)) {
      HighlightItem(index, true);
      hoverIndex_ = index;
    }
  }
  bool handled = false;
  if ((flags & kListSkipListener) == 0) {
    if (const KeptMouseListener listener = KeepMouseListener()) handled = listener->OnMouseMove(this, flags, x, y);
  }
  double local[2];
  MGLSprite *target = FindMouseTarget(x, y, local, flags);
  if (target != nullptr && target != this) {
    const bool answer =
        SpriteLists::CallChild(target, [&](MGLSprite *held) { return held->OnMouseMove(local[0], local[1], flags); });
    // The child is called even if the listener has handled the move; either answer is enough for
    // the result.
    handled = answer || handled;
  }
  return handled;
}

// Ends the press, then decides whether it was a click. It counts as one if less than 10 units were
// dragged and at most 499 ms have passed. The item is looked up again at the release point, so it
// can differ from the one pressed.
bool MGLSpriteBasicList::OnLButtonUp(double x, double y, uint64_t flags) {
  (void)flags;
  if (pressed_ != nullptr) {
    MGLSpriteListItem *pressed = pressed_;
    // Cleared before the callback, so that a nested call from OnRelease cannot release the same
    // press twice.
    pressed_ = nullptr;
    if (IsListedItem(pressed)) pressed->OnRelease(this);
  }
  if (dragging_ == 0) return true;
  ReleaseMouseCapture();
  dragging_ = 0;
  const uint64_t now = ListNow();
  if (dragDistance_ >= kClickDistance || now - pressTime_ > kClickMilliseconds) return true;
  MGLSpriteListItem *item;
  {
    WidgetLockScope hold(this, kLockSource, __LINE__);
    item = GetItemAt(ItemIndexAt(x, y));
  }
  if (item == nullptr || item->IsDisabled()) return true;
  if (item == lastClicked_ && now - lastClickTime_ <= kDoubleClickMilliseconds) {
    item->OnDoubleClick(this);
    // Forgetting the item makes a third quick click a plain click again and not a second double
    // click.
    lastClicked_ = nullptr;
  } else {
    item->OnClick(this);
    lastClicked_ = item;
    lastClickTime_ = now;
  }
  return true;
}

// Undoes whatever the pointer had started: the highlight returns to the cursor item if there is
// one, a press is released without a click, and a drag gives up the capture.
void MGLSpriteBasicList::OnMouseLeave(uint64_t flags) {
  if (hoverIndex_ != -1) {
    if (cursorIndex_ != -1) {
      HighlightItem(cursorIndex_, true);
    } else {
      HighlightItem(hoverIndex_, false);
    }
    hoverIndex_ = -1;
  }
  if (pressed_ != nullptr) {
    MGLSpriteListItem *pressed = pressed_;
    pressed_ = nullptr;
    if (IsListedItem(pressed)) pressed->OnRelease(this);
  }
  if (dragging_ != 0) {
    ReleaseMouseCapture();
    dragging_ = 0;
  }
  MGLSprite::OnMouseLeave(flags);
}

bool MGLSpriteBasicList::OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) {
  if ((listFlags_ & listWheelScroll) == 0) return MGLSprite::OnMouseWheel(x, y, delta, flags);
  {
    WidgetLockScope hold(this, kLockSource, __LINE__);
    // One wheel unit of 256 scrolls by the height of the item at the top of the view. If that item
    // is 30 high, a delta of 128 moves the list up by 15. A missing or zero height falls back to a
    // step of 16.
    const int64_t first = IndexAtOffset(vScroll_);
    int64_t step = 0;
    if (static_cast<size_t>(first) < ends_.size()) {
      step = static_cast<int64_t>(ends_[first]) - (first > 0 ? static_cast<int64_t>(ends_[first - 1]) : 0);
    }
    if (step < 1) step = 16;
    vScroll_ = WidgetClamp32(int64_t{vScroll_} - int64_t{delta} * step / 256);
    ClampScroll();
    UpdatePresence();
  }
  SynchronizeScrollBars();
  PostUpdate(nullptr);
  return true;
}

int32_t MGLSpriteBasicList::SaveObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::SaveObject(stream)) return result;
  // Order and count have to match LoadObject, which reads the same seven numbers back in one
  // piece. Items and attached bars are not written.
  const int32_t fields[7] = {GetBuffer() != nullptr ? 1 : 0, static_cast<int32_t>(listFlags_), viewWidth_, viewHeight_,
                             margin_, hScroll_, vScroll_};
  return SpriteStream::WriteBytes(stream, fields, sizeof(fields)) ? 0 : 1;
}

int32_t MGLSpriteBasicList::LoadObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::LoadObject(stream)) return result;
  int32_t fields[7];
  // The numbers are read as a whole before one is used, so a short read leaves the list's own
  // fields as they were, though the base state is already loaded.
  if (!SpriteStream::ReadBytes(stream, fields, sizeof(fields))) return 1;
  listFlags_ = static_cast<uint32_t>(fields[1]);
  margin_ = fields[4];
  hScroll_ = fields[5];
  vScroll_ = fields[6];
  if (fields[2] != 0 && fields[3] != 0) {
    // A buffer asked for by a save stays within what saved buffers may create.
    const bool buffered = (fields[0] & 1) != 0;
    const uint64_t bytes = uint64_t{static_cast<uint32_t>(fields[2])} * static_cast<uint32_t>(fields[3]) * 4;
    // For a buffer over the limit the view becomes unsized, yet the load still succeeds and the
    // other fields are kept. A 1000 by 500 view counts as 2,000,000 bytes, at four bytes a pixel.
    if (buffered && bytes > mglxGetSpriteBufferLoadLimit()) {
      if (GetBuffer() != nullptr) ReleaseBuffer();
      viewWidth_ = viewHeight_ = 0;
      return 0;
    }
    // A size the setter refuses leaves the view unsized.
    SetViewSize(fields[2], fields[3], buffered);
  }
  return 0;
}

}  // namespace MovenaGL
