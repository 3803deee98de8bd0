// The basic list, through an item double: visible ranges by binary search over the end
// offsets, presence states, wheel and drag scrolling with clamping, clicks and double clicks
// on the fake clock, hover and disabled items, the scroll bar in step both ways, the save
// stream, and the destructor's wait for the window's procedures.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_track_bar.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_list.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"
#include "sprite/sprite_test_support.h"
#include "tests/system/fake_clock.h"
#include "widget/widget_test_support.h"

namespace {

using MovenaGL::MGLSpriteBasicList;
using MovenaGL::MGLSpriteListItem;

// Calls land in one shared log in the order they arrive, so a test can compare a whole sequence.
// The state setters stay out of that log: hover, selection and presence changes are read from the
// public fields and do not disturb the comparisons.
class ListItemDouble : public MGLSpriteListItem {
 public:
  ListItemDouble(int32_t height, std::vector<std::string> *log, std::string name)
      : height_(height), log_(log), name_(std::move(name)) {}
  // Writes through the borrowed log pointer, so the log has to outlive the item, wherever the list
  // deletes it.
  ~ListItemDouble() override { log_->push_back(name_ + ".deleted"); }
  void OnRemoved(MGLSpriteBasicList *) override { log_->push_back(name_ + ".removed"); }
  bool IsHighlighted() override { return highlighted; }
  void SetHighlighted(bool on) override { highlighted = on; }
  bool IsSelected() override { return selected; }
  void SetSelected(bool on) override { selected = on; }
  bool IsDisabled() override { return disabled; }
  void SetDisabled(bool on) override { disabled = on; }
  void OnPress(MGLSpriteBasicList *) override { log_->push_back(name_ + ".press"); }
  void OnRelease(MGLSpriteBasicList *) override { log_->push_back(name_ + ".release"); }
  void OnClick(MGLSpriteBasicList *) override { log_->push_back(name_ + ".click"); }
  void OnDoubleClick(MGLSpriteBasicList *) override { log_->push_back(name_ + ".double"); }
  int32_t GetPresence(MGLSpriteBasicList *) override { return presence; }
  void SetPresence(MGLSpriteBasicList *, int32_t state) override {
    presence = state;
    // Counts repeated reports of an unchanged state too, which the stored value alone could not
    // show.
    ++presenceCalls;
  }
  int32_t GetHeight() override { return height_; }
  // Logs the top and height it was given and ignores the context, so a null context does no harm
  // here.
  void Render(MGLSpriteBasicList *, MovenaGL::MGLPaintContextInterface *, const int32_t rect[4]) override {
    log_->push_back(name_ + ".render@" + std::to_string(rect[1]) + "h" + std::to_string(rect[3]));
  }

  bool highlighted = false, selected = false, disabled = false;
  // Starts outside the -1, 0 and 1 that the presence test expects, so an item that was not told
  // its state stands out.
  int32_t presence = 99;
  int presenceCalls = 0;

 private:
  int32_t height_;
  std::vector<std::string> *log_;
  std::string name_;
};

class BasicList : public sprite_test::SpriteTest {
 protected:
  // A list of items of these heights in a view of the given height, under a parent.
  MGLSpriteBasicList *MakeList(const std::vector<int32_t> &heights, int32_t viewHeight, uint32_t flags = 0) {
    auto *list = new MGLSpriteBasicList();
    list->SetListFlags(flags);
    list->SetViewSize(100, viewHeight, false);
    for (size_t i = 0; i < heights.size(); ++i) {
      // The name restarts at i0 for each list while items_ keeps growing, so after a second
      // MakeList the index into items_ and the name no longer agree.
      auto *item = new ListItemDouble(heights[i], &log_, "i" + std::to_string(i));
      // A borrowed pointer for looking at the item; it dangles once the list has deleted its
      // items.
      items_.push_back(item);
      list->AppendItem(item);
    }
    // From here the parent owns the list, so the returned pointer is for use only and must not be
    // deleted by the test.
    parent_.AddOwnedChild(list);
    return list;
  }
  // Both ends of the range are inclusive: {2, 2} means one visible item.
  std::vector<int64_t> Visible(MGLSpriteBasicList *list) {
    int64_t first, last;
    list->GetVisibleRange(&first, &last);
    return {first, last};
  }

  // The parent goes first: the items it deletes still log.
  ruxal_test::FakeClock clock_;
  std::vector<std::string> log_;
  std::vector<ListItemDouble *> items_;
  // Members are destroyed in reverse order of declaration, so this must stay below log_; above it,
  // the items would log into a destroyed vector.
  widget_test::CommandParent parent_;
};

TEST_F(BasicList, VisibleRangeFollowsTheEndOffsets) {
  MGLSpriteBasicList *list = MakeList({10, 20, 30}, 25);
  // Running sums of the heights: 10, 10 + 20, 30 + 30. An item covers the offsets from the
  // previous end up to, but not including, its own.
  EXPECT_EQ(list->GetEndOffsets(), (std::vector<uint64_t>{10, 30, 60}));
  // With a view of 25, offset 10 shows 10 to 35, so items 1 and 2. Offset 30 is the end of item 1,
  // which is therefore out, while 29 still shows its last row. Offsets outside the content give
  // the nearest item: 500 the last, -40 the first.
  struct {
    int32_t scroll;
    std::vector<int64_t> range;
  } const rows[] = {{0, {0, 1}}, {30, {2, 2}}, {10, {1, 2}}, {29, {1, 2}}, {500, {2, 2}}, {-40, {0, 0}}};
  for (const auto &row : rows) {
    // The position is kept as given, without clamping: -40 yields {0, 0}, where offset 0 yields
    // {0, 1}.
    list->SetScrollPos(row.scroll, 0);
    EXPECT_EQ(Visible(list), row.range) << row.scroll;
  }
  // The last row left the list at -40; the hit results below are worked for offset 0.
  list->SetScrollPos(0, 0);
  EXPECT_EQ(list->ItemIndexAt(5, 9.9), 0);
  // 10 is the end of item 0 and so already belongs to item 1.
  EXPECT_EQ(list->ItemIndexAt(5, 10), 1);
  EXPECT_EQ(list->ItemIndexAt(5, 60), -1) << "below the last item";
  // This range is the full content height, 10 + 20 + 30, with the view not subtracted. An attached
  // scroll bar or track bar gets content minus view instead.
  EXPECT_EQ(list->GetScrollRange(0), 60);
  EXPECT_EQ(list->GetScrollRange(1), 0);

  MGLSpriteBasicList *empty = MakeList({}, 25);
  // An empty list answers {0, 0} although there is no item 0, so a caller has to check the item
  // count before using the range.
  EXPECT_EQ(Visible(empty), (std::vector<int64_t>{0, 0}));
  EXPECT_EQ(empty->ItemIndexAt(5, 5), -1);
  EXPECT_EQ(empty->GetScrollRange(0), 0);
}

TEST_F(BasicList, PresenceIsToldOnlyOnChange) {
  MGLSpriteBasicList *list = MakeList({100, 100, 100, 100, 100, 100, 100, 100}, 100);
  // The margin widens the view at both ends for the near state: 1 is visible, 0 is within the
  // margin, -1 is beyond it.
  list->SetMargin(150);
  // The lower edge 300 + 100 = 400 is the first offset of item 4, which is why two items count as
  // visible although each is as high as the view.
  list->SetScrollPos(300, 0);  // visible 3-4, near 1-5 (offsets 150 and 550)
  std::vector<int32_t> states;
  for (auto *item : items_) states.push_back(item->presence);
  EXPECT_EQ(states, (std::vector<int32_t>{-1, 0, 0, 1, 1, 0, -1, -1}));
  const int before = items_[0]->presenceCalls;
  // At 310 the edges fall at 310 and 410 for the view, 160 and 560 with the margin: still items 3
  // to 4 and 1 to 5. The count, not the state, proves that nothing was reported again.
  list->SetScrollPos(310, 0);  // the same range
  EXPECT_EQ(items_[0]->presenceCalls, before);
}

TEST_F(BasicList, WheelStepsByTheFirstVisibleItemAndClamps) {
  // A delta of 256 moves by one height of the first visible item, and a positive delta moves up:
  // 100 - 40 = 60, and 128 gives 100 - 20 = 80. At the end, -1024 asks for 100 + 160 = 260 and is
  // held to 200 - 100 = 100; at the top, 20 - 80 = -60 is held to 0. A height of 0 would give no
  // movement, so 16 is used.
  struct {
    const char *name;
    std::vector<int32_t> heights;
    int32_t start, delta, scroll;
  } const rows[] = {
      {"one item of 40 up", {40, 40, 40, 40, 40}, 100, 256, 60},
      {"one item of 40 down", {40, 40, 40, 40, 40}, 40, -256, 80},
      {"height 0 steps 16", {0, 50, 50, 0}, 0, -256, 16},
      {"half a step", {40, 40, 40, 40, 40}, 100, 128, 80},
      {"clamped at the end", {40, 40, 40, 40, 40}, 100, -1024, 100},
      {"clamped at the top", {40, 40, 40, 40, 40}, 20, 512, 0},
  };
  for (const auto &row : rows) {
    // The rows with four heights get a view of 20, because their content of 100 would just fill a
    // view of 100 and leave no room for the step of 16.
    MGLSpriteBasicList *list = MakeList(row.heights, row.heights.size() == 4 ? 20 : 100, MGLSpriteBasicList::listWheelScroll);
    list->SetScrollPos(row.start, 0);
    // The wheel counts as handled even where clamping leaves the position unchanged, as in the row
    // that starts at 100 and ends there.
    EXPECT_TRUE(list->OnMouseWheel(5, 5, row.delta, 0)) << row.name;
    EXPECT_EQ(list->GetScrollPos(0), row.scroll) << row.name;
  }
  MGLSpriteBasicList *plain = MakeList({40, 40}, 10);
  EXPECT_FALSE(plain->OnMouseWheel(5, 5, 256, 0)) << "without the wheel flag the base answers";
}

TEST_F(BasicList, DraggingScrollsAndNeverClicks) {
  MGLSpriteBasicList *list = MakeList({30, 30, 30, 30}, 50, MGLSpriteBasicList::listDragScroll);
  // At offset 0 the point y = 40 lies in item 1, which covers 30 to 60.
  EXPECT_TRUE(list->OnLButtonDown(5, 40, 0));
  list->OnMouseMove(5, 34, 0);
  list->OnMouseMove(5, 28, 0);
  // The content follows the pointer: two moves of 6 up scroll 12 down, within the limit of 120 -
  // 50 = 70.
  EXPECT_EQ(list->GetScrollPos(0), 12);
  // The release at 28 with offset 12 is content offset 40, still item 1. The click is thus missing
  // because of the drag, not because the pointer ended on another item.
  EXPECT_TRUE(list->OnLButtonUp(5, 28, 0));
  EXPECT_EQ(log_, (std::vector<std::string>{"i1.press", "i1.release"}));
}

TEST_F(BasicList, ClicksAndDoubleClicksOnTheClock) {
  MGLSpriteBasicList *list = MakeList({30, 30}, 60);
  // Presses and releases on item 0, with the fake clock advanced for the hold and again for the
  // pause before the next click.
  auto click = [&](uint64_t holdMs, uint64_t gapMs) {
    list->OnLButtonDown(5, 10, 0);
    ruxal_test::FakeClock::AdvanceMs(holdMs);
    list->OnLButtonUp(5, 10, 0);
    ruxal_test::FakeClock::AdvanceMs(gapMs);
  };
  // The presses fall at 0, 500, 510 and 620 ms. The second makes a double click with the first and
  // uses up the pair, so the third, 10 ms later, starts afresh as a plain click.
  click(10, 490);
  click(10, 0);
  click(10, 100);
  click(600, 0);
  std::vector<std::string> clicks;
  for (const std::string &entry : log_) {
    // Presses and releases are logged as well and are dropped here. Two searches are needed
    // because a double click is logged as "double", without the word "click".
    if (entry.find("click") != std::string::npos || entry.find("double") != std::string::npos) clicks.push_back(entry);
  }
  EXPECT_EQ(clicks, (std::vector<std::string>{"i0.click", "i0.double", "i0.click"}))
      << "500 ms apart: double; a third right after: plain; held 600 ms: none";
}

TEST_F(BasicList, DisabledItemsTakeNoHoverAndNoClick) {
  MGLSpriteBasicList *list = MakeList({30, 30}, 60);
  list->SetItemDisabled(1, true);
  list->OnMouseMove(5, 10, 0);
  EXPECT_TRUE(items_[0]->highlighted);
  // y = 40 is over the disabled item 1. The highlight stays on item 0 instead of being cleared,
  // unlike the move to 70, which is past the content's end at 60.
  list->OnMouseMove(5, 40, 0);
  EXPECT_TRUE(items_[0]->highlighted) << "the disabled item did not take the hover";
  EXPECT_FALSE(items_[1]->highlighted);
  list->OnMouseMove(5, 70, 0);
  EXPECT_EQ(list->GetHighlightedItem(), -1) << "below the items every highlight goes";
  list->OnLButtonDown(5, 40, 0);
  list->OnLButtonUp(5, 40, 0);
  // Rules out clicks alone; a press or release entry for the disabled item would pass.
  for (const std::string &entry : log_) EXPECT_EQ(entry.find("click"), std::string::npos) << entry;

  // The third argument makes the selection exclusive: selecting item 1 this way clears item 0.
  list->SelectItem(0, true, true);
  EXPECT_TRUE(list->IsItemSelected(0));
  list->SelectItem(1, true, true);
  EXPECT_FALSE(list->IsItemSelected(0));
  // Index -1 is accepted as no item: selecting it changes nothing that can be asked for, and the
  // query answers false.
  list->SelectItem(-1, true, false);
  EXPECT_FALSE(list->IsItemSelected(-1));
}

TEST_F(BasicList, ScrollBarFollowsTheListAndTheListTheBar) {
  MGLSpriteBasicList *list = MakeList({40, 40, 40, 40, 40}, 100, MGLSpriteBasicList::listWheelScroll);
  auto *bar = new MovenaGL::MGLSpriteScrollBar();
  parent_.AddOwnedChild(bar);
  // The two directions are wired separately: attaching lets the list push its position to the bar,
  // and the listener lets the bar report its own moves to the list.
  list->AttachScrollBar(bar);
  bar->SetScrollListener(list);
  // Content minus view: 5 x 40 - 100.
  EXPECT_EQ(bar->GetScrollRange(0), 100);
  list->OnMouseWheel(5, 5, -256, 0);
  EXPECT_EQ(bar->GetScrollPos(0), 40);
  // The key moves the bar by one, from 40 to 41, and the list follows.
  bar->OnKeyDown(0x28, 0);
  EXPECT_EQ(list->GetScrollPos(0), 41) << "the bar's notification moves the list";
  list->DetachScrollBar(bar);
  // The list still has room, 41 + 40 = 81 of 100, so a bar that stays at 41 shows that detaching
  // cut the link.
  list->OnMouseWheel(5, 5, -256, 0);
  EXPECT_EQ(bar->GetScrollPos(0), 41);
}

TEST_F(BasicList, TrackBarFollowsTheList) {
  MGLSpriteBasicList *list = MakeList({40, 40, 40}, 100, MGLSpriteBasicList::listWheelScroll);
  MovenaGL::MGLBasicForm form;
  auto *track = new MovenaGL::MGLBasicForm::TrackBar();
  form.AddItem(track, L"track");
  list->AttachTrackBar(track);
  // 3 x 40 - 100 = 20, so the wheel step of 40 below is clamped and the track value ends at 20.
  EXPECT_EQ(track->GetRange(), 20u);
  list->OnMouseWheel(5, 5, -256, 0);
  EXPECT_EQ(track->GetValue(), 20u);
  MGLSpriteBasicList *shortList = MakeList({10}, 100);
  // 10 - 100 is -90, which is held to 0; as an unsigned value it would wrap to a huge range.
  shortList->AttachTrackBar(track);
  EXPECT_EQ(track->GetRange(), 0u) << "a content shorter than the view gives no range";
  // Both lists belong to parent_ and outlive the local form, so the track is detached from each
  // before the form goes out of scope.
  shortList->DetachTrackBar(track);
  list->DetachTrackBar(track);
}

TEST_F(BasicList, RenderAsksTheItemsFromTheFirstVisible) {
  MGLSpriteBasicList *list = MakeList({10, 20, 30}, 25);
  list->SetScrollPos(15, 0);
  log_.clear();
  sprite_test::RecordingPaintContext context;
  list->Render(&context, 0);
  // Offset 15 lies in item 1, which starts at 10, so its top is 10 - 15 = -5 and item 2 follows at
  // 30 - 15 = 15. An item cut by the view's edge still gets its full height, and item 0 is not
  // asked.
  EXPECT_EQ(log_, (std::vector<std::string>{"i1.render@-5h20", "i2.render@15h30"}));
}

TEST_F(BasicList, SaveStreamRestoresTheViewWithoutItems) {
  auto *list = new MovenaGL::MGLSpriteMenuList();  // the basic list is not created by name
  parent_.AddOwnedChild(list);
  list->SetListFlags(0x13);
  // Present only to show that items are not saved: the loaded list has a count of 0, and its owner
  // has to append them again.
  list->AppendItem(new ListItemDouble(10, &log_, "m0"));
  ASSERT_EQ(list->SetViewSize(64, 40, true), 0);
  list->SetMargin(7);
  list->SetScrollPos(9, 0);
  list->SetScrollPos(-2, 1);
  sprite_test::MemoryStream out;
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(list, &out.file), 0);
  const std::vector<uint8_t> bytes = out.Written();
  // Little-endian 32-bit fields; after the first come the flags 0x13, width 64, height 40, margin
  // 7, then the position for direction 1 (-2) before that for direction 0 (9). A change in this
  // order breaks streams already saved.
  const uint8_t tail[] = {1, 0, 0, 0, 0x13, 0, 0, 0, 64, 0, 0, 0, 40, 0, 0, 0, 7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 28, bytes.end()), std::vector<uint8_t>(tail, tail + 28));

  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, bytes);
  std::unique_ptr<MovenaGL::MGLObject> loaded(MovenaGL::MGLObject::ReadObject(&in));
  auto *back = BSLCast<MovenaGL::MGLSpriteMenuList>(static_cast<BSLObject *>(loaded.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetViewWidth(), 64);
  EXPECT_NE(back->GetBuffer(), nullptr);
  EXPECT_EQ(back->GetMargin(), 7);
  EXPECT_EQ(back->GetScrollPos(0), 9);
  EXPECT_EQ(back->GetScrollPos(1), -2);
  EXPECT_EQ(back->GetItemCount(), 0u);

  std::vector<uint8_t> huge = bytes;
  // The width takes the bytes from size - 20 to size - 17, so these two writes change its lowest
  // and highest byte.
  huge[huge.size() - 20] = 0xFF;  // view width 0x400000FF: no buffer can be made
  huge[huge.size() - 17] = 0x40;
  sprite_test::LoadStream(&in, huge);
  std::unique_ptr<MovenaGL::MGLObject> refused(MovenaGL::MGLObject::ReadObject(&in));
  auto *unsized = BSLCast<MGLSpriteBasicList>(static_cast<BSLObject *>(refused.get()));
  ASSERT_NE(unsized, nullptr);
  // The load still yields a list, but one without a view, so hit tests miss.
  EXPECT_EQ(unsized->GetViewWidth(), 0);
  EXPECT_FALSE(unsized->IsHitSprite(5, 5));

  // A buffer larger than saved buffers may create is not made either.
  MovenaGL::mglxSetSpriteBufferLoadLimit(64 * 40 * 4 - 1);
  // The limit is 10239 bytes, one less than the 64 x 40 x 4 = 10240 the saved buffer needs.
  sprite_test::LoadStream(&in, bytes);
  std::unique_ptr<MovenaGL::MGLObject> limited(MovenaGL::MGLObject::ReadObject(&in));
  // The limit lives outside the list, so it is put back right after the load, before an
  // expectation can fail or another test can run under it.
  MovenaGL::mglxSetSpriteBufferLoadLimit(uint64_t{64} << 20);
  // Either outcome is accepted: no object at all, or a list without a view.
  if (limited != nullptr) {
    EXPECT_EQ(BSLCast<MovenaGL::MGLSpriteMenuList>(static_cast<BSLObject *>(limited.get()))->GetViewWidth(), 0);
  }
}

// Saved view sizes, margin and scroll positions at the ends of their range: a view size below
// 0 is refused as the setter refuses it (no view), and measuring, hit tests, drawing, the wheel
// and dragging stay within their arithmetic for what is kept.
TEST_F(BasicList, DamagedSavedViewIsHeldToWhatTheSetterTakes) {
  auto *list = new MovenaGL::MGLSpriteMenuList();
  parent_.AddOwnedChild(list);
  list->SetListFlags(0x13);
  // Saved without a buffer, so a row may keep a width of 2^31 - 1, where a list saved with a
  // buffer loses its view at 0x400000FF.
  ASSERT_EQ(list->SetViewSize(64, 40, false), 0);
  sprite_test::MemoryStream out;
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(list, &out.file), 0);
  // Taken before the refused call below, so the stream holds the 64 x 40 view.
  const std::vector<uint8_t> good = out.Written();
  EXPECT_EQ(list->SetViewSize(-1, 40, false), 1) << "the setter refuses a negative size";
  // A refused size does not leave the former 64 in place: the list ends up with no view.
  EXPECT_EQ(list->GetViewWidth(), 0);
  const struct Row {
    const char *name;
    int32_t width, height, margin, h, v;
    int32_t keptWidth;
  } rows[] = {
      {"sizes -2^31", INT32_MIN, INT32_MIN, 0, 0, 0, 0},
      {"width -1", -1, 40, 0, 0, 0, 0},
      {"everything 2^31 - 1", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {"margin and scrolls -2^31", 64, 40, INT32_MIN, INT32_MIN, INT32_MIN, 64},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> bytes = good;
    const int32_t fields[5] = {row.width, row.height, row.margin, row.h, row.v};
    // The last 20 bytes are width, height, margin and the two scroll positions, in that order, so
    // one copy replaces them and leaves the flags before them alone.
    std::memcpy(bytes.data() + bytes.size() - 20, fields, sizeof(fields));
    SSystem::SByteBuffer in;
    sprite_test::LoadStream(&in, bytes);
    std::unique_ptr<MovenaGL::MGLObject> loaded(MovenaGL::MGLObject::ReadObject(&in));
    auto *back = BSLCast<MGLSpriteBasicList>(static_cast<BSLObject *>(loaded.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetViewWidth(), row.keptWidth);
    back->AppendItem(new ListItemDouble(10, &log_, "d0"));
    // The two heights add up to 2147483657, more than an int32_t holds; the end offsets are 64-bit
    // for such sums.
    back->AppendItem(new ListItemDouble(INT32_MAX, &log_, "d1"));
    MovenaGL::MGLSpriteRect rect{};
    // From here to the end of the loop no result is compared: the calls only have to get through
    // the extreme values.
    back->GetRectangle(&rect);
    back->IsHitSprite(5, 5);
    back->OnMouseWheel(5, 5, -120, 0);
    back->OnLButtonDown(5, 5, 0);
    // -1e12 does not fit an int32_t, and converting such a double is undefined in C++, so this
    // move exercises the drag's bounds.
    back->OnMouseMove(5, -1e12, 0);
    back->OnLButtonUp(5, 5, 0);
    back->SetScrollPos(INT32_MIN, 1);
    back->Render(nullptr, 0);
    back->OnMouseLeave(0);
  }
}

TEST_F(BasicList, MenuListIsCreatedByNameAndDuplicatesAsABasicList) {
  MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(L"MovenaGL::MGLSpriteMenuList");
  ASSERT_NE(factory, nullptr);
  std::unique_ptr<BSLObject> made(factory());
  auto *menu = BSLCast<MovenaGL::MGLSpriteMenuList>(made.get());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetMargin(), 500);
  menu->SetListFlags(3);
  std::unique_ptr<MovenaGL::MGLObject> copy(menu->Duplicate());
  // Duplicating a menu list gives the basic class, so the copy is cast to that and not back to the
  // menu list.
  EXPECT_EQ(std::string(copy->GetClassName()), "MovenaGL::MGLSpriteBasicList");
  EXPECT_EQ(BSLCast<MGLSpriteBasicList>(static_cast<BSLObject *>(copy.get()))->GetListFlags(), 3u);
}

// Holds the lock count seen inside the wait; -1 means the hook has not run. It is a global because
// the hook lambdas capture nothing.
int listWaitHolds = -1;
MovenaGL::MGLSprite *listWindowDouble = nullptr;

TEST_F(BasicList, DestructionWaitsForTheWindowWithEveryHoldReleased) {
  MovenaGL::MGLWidgetWindowHooks hooks;
  hooks.findWindowSprite = [](MovenaGL::MGLSprite *) { return listWindowDouble; };
  hooks.waitWindowProcedures = [](MovenaGL::MGLSprite *window) { listWaitHolds = window->GetLockCount(); };
  MovenaGL::mglxSetWidgetWindowHooks(hooks);
  listWindowDouble = &parent_;
  MGLSpriteBasicList *list = MakeList({10, 10}, 20, MGLSpriteBasicList::listWaitWindowOnDelete);
  // Two holds, so that giving up just one of them would leave 1 and be noticed.
  parent_.Lock(-1);
  parent_.Lock(-1);
  parent_.RemoveChild(list);  // owned: deleted
  // During the wait the lock is free. A window procedure that needs it on another thread could
  // otherwise not finish, and the wait would not end.
  EXPECT_EQ(listWaitHolds, 0);
  EXPECT_EQ(parent_.GetLockCount(), 2) << "the holds come back";
  parent_.Unlock();
  parent_.Unlock();
  // Both items are told of their removal before the first is deleted, so an item may still look at
  // its neighbours in OnRemoved.
  EXPECT_EQ(log_, (std::vector<std::string>{"i0.removed", "i1.removed", "i0.deleted", "i1.deleted"}));
  // The hooks outlast the test, so empty ones are set again for whatever runs next.
  MovenaGL::mglxSetWidgetWindowHooks(MovenaGL::MGLWidgetWindowHooks{});
}

}  // namespace
