// The scroll bar: track geometry from the skin and the length, the composed track images,
// thumb size and place, position from a point, pointer, wheel and keys, notifications to the
// listener and the parent, and a skinned bar against its golden picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"
#include "filter/filter_test_support.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "widget/widget_test_support.h"

namespace {

using MovenaGL::MGLSpriteScrollBar;
using MovenaGL::MGLSpriteScrollListener;

// A sprite that listens to a bar, as lists and text views do.
class ListeningSpriteDouble : public MovenaGL::MGLSprite, public MGLSpriteScrollListener {
  // Pairs with BSL_IMPLEMENT_RUNTIME_CLASS below, which names both bases, the sprite and the
  // listener.
  BSL_DECLARE_RUNTIME_CLASS(ListeningSpriteDouble)

 public:
  // The value OnScroll returns: true takes the notification, false lets the bar go on to send its
  // parent a command.
  bool answer = false;
  std::vector<int32_t> codes;
  std::vector<int32_t> positions;
  bool OnScroll(MovenaGL::MGLSprite *bar, int32_t code) override {
    codes.push_back(code);
    // The position is read during the call, so the recorded value also shows that the bar stores
    // its new position before it notifies.
    positions.push_back(bar->GetScrollPos(0));
    return answer;
  }
};

// Both bases are listed because the double is used as a sprite and as a listener.
BSL_IMPLEMENT_RUNTIME_CLASS(ListeningSpriteDouble, "widget_test::ListeningSpriteDouble", MovenaGL::MGLSprite,
                            MGLSpriteScrollListener)

class ScrollBar : public sprite_test::SpriteTest {
 protected:
  // A vertical bar on a 20 x trackHeight track, margins as given, thumb 20 x 10.
  MGLSpriteScrollBar::Skin MakeSkin(int32_t trackHeight, std::vector<int32_t> margins) {
    MGLSpriteScrollBar::Skin skin;
    skin_.Add(L"track", 20, trackHeight, 0xFF303030);
    skin_.Add(L"thumb", 20, 10, 0xFFE0E0E0);
    skin.Image(MGLSpriteScrollBar::partTrack, 0) = skin_.Slot(L"track");
    skin.Image(MGLSpriteScrollBar::partThumb, 0) = skin_.Slot(L"thumb");
    // Copies as many values as the vector holds, so callers must pass exactly four: left, top,
    // right, bottom.
    std::copy(margins.begin(), margins.end(), skin.trackMargins);
    return skin;
  }
  // Copies the four edges into a vector so that they can be compared in one step. Right and bottom
  // are inclusive.
  std::vector<int32_t> Track(const MGLSpriteScrollBar &bar) {
    return std::vector<int32_t>(bar.GetTrackRect(), bar.GetTrackRect() + 4);
  }

  widget_test::SkinImagesDouble skin_;
};

TEST_F(ScrollBar, TrackRectangleFollowsMarginsAndLength) {
  struct {
    const char *name;
    int32_t arrange, trackHeight;
    std::vector<int32_t> margins;
    int32_t length;
    std::vector<int32_t> track;
    uint32_t composedHeight;
  } const rows[] = {
      {"default margins reach one past", 0, 100, {0, 0, -1, -1}, 0, {0, 0, 20, 100}, 100},
      {"length 300 with margins 8", 0, 100, {0, 8, 0, 8}, 300, {0, 8, 19, 291}, 300},
      {"margins that leave nothing", 0, 100, {15, 0, 15, 0}, 0, {0, 0, 19, 99}, 100},
      {"horizontal length", 1, 10, {2, 0, 2, 0}, 50, {2, 0, 47, 9}, 10},
  };
  // The far edges are size - 1 - margin: length 300 with margin 8 ends at 291, and a margin of -1
  // on a width of 20 ends at 20, one past the image. Margins of 15 on both sides would give left
  // 15 and right 4, so the full track, 0 to 19, is used instead. Length 0 keeps the track image's
  // own size.
  for (const auto &row : rows) {
    MGLSpriteScrollBar bar;
    MGLSpriteScrollBar::Skin skin = MakeSkin(row.trackHeight, row.margins);
    skin.arrange = row.arrange;
    bar.ApplySkin(skin);
    bar.SetBarLength(row.length);
    EXPECT_EQ(Track(bar), row.track) << row.name;
    const MovenaGL::MGLImageBufferInfo info = widget_test::InfoOf(bar.GetComposedTrack(0));
    EXPECT_EQ(info.height, row.composedHeight) << row.name;
    EXPECT_EQ(bar.GetImage() != nullptr, true) << row.name;
    EXPECT_EQ(bar.GetThumbHeight(), 10) << row.name;
  }
  // Without a skin the track is the empty rectangle, whose inclusive right and bottom edges are
  // -1, and there is no image.
  MGLSpriteScrollBar empty;
  EXPECT_EQ(Track(empty), (std::vector<int32_t>{0, 0, -1, -1}));
  EXPECT_EQ(empty.GetImage(), nullptr);
}

TEST_F(ScrollBar, StretchedTrackKeepsHeadAndTail) {
  // Rows 0-4 red, 5-14 green (stretched), 15-19 blue.
  skin_.Put(L"striped", widget_test::MakePatternImage(4, 20, [](uint32_t, uint32_t y, uint8_t *p) {
    // The bytes are in the order blue, green, red, alpha, so p[2] makes the red head and p[0] the
    // blue tail.
    p[0] = y >= 15 ? 255 : 0;
    p[1] = y >= 5 && y < 15 ? 255 : 0;
    p[2] = y < 5 ? 255 : 0;
    p[3] = 255;
  }));
  MGLSpriteScrollBar::Skin skin;
  skin.Image(MGLSpriteScrollBar::partTrack, 0) = skin_.Slot(L"striped");
  // The stretch values are x, y, width and height: ten rows starting at row 5. At length 60 the
  // head and the tail keep 5 rows each and the ten middle rows spread over 50, from row 5 to row
  // 54.
  const int32_t stretch[4] = {0, 5, 4, 10};
  std::copy(stretch, stretch + 4, skin.trackStretch);
  MGLSpriteScrollBar bar;
  bar.ApplySkin(skin);
  bar.SetBarLength(60);
  const std::vector<uint32_t> pixels = widget_test::ReadPixels(bar.GetComposedTrack(0));
  ASSERT_EQ(pixels.size(), 4u * 60u);
  EXPECT_EQ(pixels[4 * 4], 0xFFFF0000u);  // head row 4
  // The first, a middle and the last stretched row. The first and last matter most, because
  // filtering across the boundary would mix in red or blue there.
  for (uint32_t row : {5u, 30u, 54u}) {  // the middle, scaled (filtered within 1)
    EXPECT_LE(pixels[4 * row] >> 16 & 0xFF, 1u) << row;
    EXPECT_GE(pixels[4 * row] >> 8 & 0xFF, 254u) << row;
  }
  // Exact colours are expected again, since the tail is moved and not scaled.
  EXPECT_EQ(pixels[4 * 55], 0xFF0000FFu);  // tail at 60 - 5
  EXPECT_EQ(pixels[4 * 59], 0xFF0000FFu);
}

TEST_F(ScrollBar, ThumbFollowsPageAndPosition) {
  MGLSpriteScrollBar bar;
  bar.ApplySkin([&] {
    MGLSpriteScrollBar::Skin skin = MakeSkin(200, {0, 0, 0, 0});
    // Lets the thumb size follow page / range instead of staying at the height of its image.
    skin.proportionalThumb = 1;
    return skin;
  }());
  bar.SetScrollRange(100, 0);
  bar.SetScrollPageSize(25, 0);
  bar.SetScrollPos(75, 0);
  int64_t x, y, w, h;
  bar.GetThumbRect(&x, &y, &w, &h);
  // 200 x 25 / 100 gives 50. That leaves 150 pixels free, and position 75, the range less the
  // page, puts the thumb at their end.
  EXPECT_EQ(h, 50);
  EXPECT_EQ(y, 150);
  EXPECT_EQ(bar.PositionFromPoint(0, 150), 75);
  EXPECT_EQ(bar.PositionFromPoint(0, 60), 30);  // trunc(150 / 2 + 75 x 60) / 150
  // The result is (75 + 75 x 1000) / 150, cut to 500, which is far beyond the range. Callers that
  // store it have to go through SetScrollPos to get a valid position.
  EXPECT_EQ(bar.PositionFromPoint(0, 1000), 500) << "not clamped here";
  bar.SetScrollPageSize(100, 0);
  bar.GetThumbRect(&x, &y, &w, &h);
  EXPECT_EQ(h, 200);
  // With the page as large as the range the thumb fills the track, so no pixels are free to divide
  // by, and every position has to come out as 0.
  EXPECT_EQ(bar.PositionFromPoint(0, 150), 0);
  // A page too small for the thumb's own size keeps that size.
  bar.SetScrollRange(1000, 0);
  bar.SetScrollPageSize(25, 0);
  bar.GetThumbRect(&x, &y, &w, &h);
  // 200 x 25 / 1000 would give 5, less than the 10 rows of the thumb image.
  EXPECT_EQ(h, 10);
}

TEST_F(ScrollBar, AStretchableProgressMapsPointsOntoItsStretchedPart) {
  // Track 200 high, thumb 10: 190 free pixels; the progress grows only in rows 10 to 189, so
  // 20 of them do not move with the position and 170 remain.
  MGLSpriteScrollBar bar;
  MGLSpriteScrollBar::Skin skin = MakeSkin(200, {0, 0, 0, 0});
  skin_.Add(L"progress", 20, 200, 0xFF806040);
  skin.Image(MGLSpriteScrollBar::partProgress, 0) = skin_.Slot(L"progress");
  // Switches the mapping from the free pixels of the track to the part of the progress that grows.
  // The same skin is applied again below with the flag off to show the difference.
  skin.stretchableProgress = 1;
  // Row 10 and height 180, so 10 fixed rows remain at each end of the 200.
  const int32_t stretch[4] = {0, 10, 20, 180};
  std::copy(stretch, stretch + 4, skin.progressStretch);
  bar.ApplySkin(skin);
  bar.SetScrollRange(100, 0);
  bar.SetScrollPageSize(25, 0);
  struct {
    double y;
    int32_t position;
  } const rows[] = {
      {5, 0},      // before the stretched part
      {95, 38},    // trunc(170 / 2 + 75 x 85) / 170
      {180, 75},   // its end
      {1000, 75},  // past it: range less page, where a plain progress would go on
  };
  // Points are measured from row 10: y 95 is 85 rows in, and (85 + 75 x 85) / 170 is cut to 38.
  // Before and past the stretched part the result stops at 0 and 75.
  for (const auto &row : rows) EXPECT_EQ(bar.PositionFromPoint(0, row.y), row.position) << row.y;

  skin.stretchableProgress = 0;
  bar.ApplySkin(skin);
  EXPECT_EQ(bar.PositionFromPoint(0, 5), 2) << "trunc(190 / 2 + 75 x 5) / 190";
  // The plain mapping does not stop at the end: (95 + 75 x 1000) / 190 is cut to 395. The range
  // and page set before the second ApplySkin still count.
  EXPECT_EQ(bar.PositionFromPoint(0, 1000), 395);
}

TEST_F(ScrollBar, PositionIsClampedOnlyBySetScrollPos) {
  MGLSpriteScrollBar bar;
  bar.SetScrollRange(100, 0);
  struct {
    // The upper limit is the range itself: 107 becomes 100. No page is set in this test.
    int32_t set, stored;
  } const rows[] = {{-5, 0}, {107, 100}, {40, 40}};
  for (const auto &row : rows) {
    bar.SetScrollPos(row.set, 0);
    EXPECT_EQ(bar.GetScrollPos(0), row.stored) << row.set;
  }
  // Lowering the range does not move the position, so 40 stays above the new range of 10 until the
  // next SetScrollPos.
  bar.SetScrollRange(10, 0);
  EXPECT_EQ(bar.GetScrollPos(0), 40) << "a smaller range keeps the position";

  // The attributes take hexadecimal as well as decimal numbers, and pos is stored without
  // clamping: 300 remains although the range becomes 32.
  const std::string xml = "<bar pos=\"300\" range=\"0x20\"/>";
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(const_cast<char *>(xml.data()), xml.size());
  ASSERT_EQ(document.ReadDocument(&file, nullptr, 1), 0);
  EXPECT_EQ(bar.LoadXMLAttributes(document.FindElement(SSystem::SXMLDocument::xmlTag, L"bar"), nullptr), 0);
  EXPECT_EQ(bar.GetScrollPos(0), 300);
  EXPECT_EQ(bar.GetScrollRange(0), 32);
}

// Adds a parent that records commands, for tests that drive the bar through pointer, wheel and
// keys. The bar has a track of 200 and a thumb of 10, which leaves 190 free pixels, and its
// highest position from dragging is 100 - 25 = 75.
class ScrollBarInput : public ScrollBar {
 protected:
  void SetUp() override {
    // The base set-up runs first, before any sprite is created.
    ScrollBar::SetUp();
    bar_ = new MGLSpriteScrollBar();
    bar_->ApplySkin(MakeSkin(200, {0, 0, 0, 0}));
    bar_->SetId(SSystem::SString(L"bar"));
    bar_->SetScrollRange(100, 0);
    bar_->SetScrollPageSize(25, 0);
    // The bar is handed over to parent_, so tests use bar_ but must not delete it. parent_ belongs
    // to the derived fixture and is destroyed before skin_ in the base, so the bar goes before the
    // skin images.
    parent_.AddOwnedChild(bar_);
  }
  widget_test::CommandParent parent_;
  MGLSpriteScrollBar *bar_ = nullptr;
};

// A delta of 256 is one step. 120 is less than that and truncates to no movement, but the
// notification is still sent, with its code taken from the sign of the delta. The step grows with
// the range: 1 at range 100 and 1000 / 200 = 5 at range 1000.
TEST_F(ScrollBarInput, WheelStepsTruncateAndStillNotify) {
  struct {
    int32_t range, delta, position, code;
  } const rows[] = {
      {100, 120, 0, MGLSpriteScrollListener::scrollLineForward},
      {100, 256, 1, MGLSpriteScrollListener::scrollLineForward},
      {100, -256, 0, MGLSpriteScrollListener::scrollLineBack},
      {1000, 256, 5, MGLSpriteScrollListener::scrollLineForward},  // a step of 1000 / 200 pixels
  };
  // The same bar is used for all rows, so each expected position builds on the one before: 0, then
  // 1, back to 0, then 5. Reordering the rows changes the results.
  for (const auto &row : rows) {
    bar_->SetScrollRange(row.range, 0);
    parent_.commands.clear();
    EXPECT_TRUE(bar_->OnMouseWheel(5, 5, row.delta, 0)) << row.delta;
    EXPECT_EQ(bar_->GetScrollPos(0), row.position) << row.delta;
    ASSERT_EQ(parent_.commands.size(), 1u) << row.delta;
    EXPECT_EQ(parent_.commands[0].id, L"bar");
    EXPECT_EQ(parent_.commands[0].code, row.code);
    // The flag is set only while the thumb is dragged, so wheel commands arrive without it.
    EXPECT_FALSE(parent_.commands[0].flag);
  }
}

TEST_F(ScrollBarInput, DragNotifiesStartMovesAndEnd) {
  ListeningSpriteDouble listener;
  bar_->SetScrollListener(&listener);
  // The listener is the second base of the double, so its address can differ from that of the
  // sprite. The cast makes the comparison use the listener part.
  ASSERT_EQ(bar_->GetScrollListener(), static_cast<MGLSpriteScrollListener *>(&listener));
  EXPECT_TRUE(bar_->OnLButtonDown(5, 5, 0));  // on the thumb at the top
  EXPECT_TRUE(bar_->IsTracking());
  EXPECT_EQ(bar_->GetRequestedState(), MGLSpriteScrollBar::stateTracking);
  // The press was 5 rows below the top of the thumb and that distance is kept, so pointer row 195
  // puts the top of the thumb at 190.
  EXPECT_TRUE(bar_->OnMouseMove(5, 5 + 190, 0));  // the thumb origin at the end of the free 190 pixels
  EXPECT_TRUE(bar_->OnLButtonUp(5, 195, 0));
  EXPECT_FALSE(bar_->IsTracking());
  EXPECT_EQ(listener.codes, (std::vector<int32_t>{MGLSpriteScrollListener::scrollTrackStart,
                                                  MGLSpriteScrollListener::scrollDrag,
                                                  MGLSpriteScrollListener::scrollTrackEnd}));
  // Index 1 is the drag, between the start and the end of tracking. The exact quotient is 75.5 and
  // is cut to 75, the range less the page.
  EXPECT_EQ(listener.positions[1], 75) << "(95 + 75 x 190) / 190 = 75";
  ASSERT_EQ(parent_.commands.size(), 3u) << "a listener answering false lets the commands through";
  EXPECT_TRUE(parent_.commands[1].flag) << "only the drag carries the command flag";
  EXPECT_EQ(parent_.commands[1].param, 75);

  listener.answer = true;
  // Clears the three commands of the drag, so that an empty list can only mean that the listener
  // took the wheel notification.
  parent_.commands.clear();
  bar_->OnMouseWheel(5, 5, 256, 0);
  EXPECT_TRUE(parent_.commands.empty()) << "a listener answering true takes the notification";

  listener.answer = false;
  bar_->SetId(SSystem::SString(L""));
  bar_->OnMouseWheel(5, 5, 256, 0);
  EXPECT_TRUE(parent_.commands.empty()) << "a bar without an id sends its parent no command";
}

TEST_F(ScrollBarInput, PressOnTheTrackJumpsAndOtherPointersNeverScroll) {
  // Row 150 is outside the thumb, which is at rows 0 to 9. Half the thumb height is taken off the
  // pointer row, hence 145 in the sum, and 57.7 is cut to 57.
  EXPECT_TRUE(bar_->OnLButtonDown(5, 150, 0));
  EXPECT_FALSE(bar_->IsTracking());
  EXPECT_EQ(bar_->GetScrollPos(0), 57) << "thumb centre under the pointer: (95 + 75 x 145) / 190";
  ASSERT_EQ(parent_.commands.size(), 1u);
  EXPECT_EQ(parent_.commands[0].code, MGLSpriteScrollListener::scrollJump);

  parent_.commands.clear();
  // The last argument is the pointer, and only pointer 0 may scroll. Since the jump, (5, 5) lies
  // on the bare track, so a press that was not refused would show up as another jump command.
  EXPECT_FALSE(bar_->OnLButtonDown(5, 5, 1));
  EXPECT_FALSE(bar_->IsTracking());
  bar_->OnMouseMove(5, 5, 1);
  // A move by another pointer must not change the look of the bar either.
  EXPECT_EQ(bar_->GetRequestedState(), MGLSpriteScrollBar::stateNormal);
  EXPECT_TRUE(parent_.commands.empty());

  // Disabling stops the pointer but not the keys: the press is refused and the position stays,
  // while the down key still moves it by one.
  bar_->SetEnable(false);
  bar_->OnMouseMove(5, 5, 0);
  EXPECT_EQ(bar_->GetRequestedState(), MGLSpriteScrollBar::stateDisabled);
  EXPECT_FALSE(bar_->OnLButtonDown(5, 150, 0));
  // Read after the refused press, so the next comparison measures the key step alone.
  const int32_t before = bar_->GetScrollPos(0);
  EXPECT_TRUE(bar_->OnKeyDown(0x28, 0)) << "keys still scroll a disabled bar";
  EXPECT_EQ(bar_->GetScrollPos(0), before + 1);
  EXPECT_FALSE(bar_->OnKeyDown(0x27, 0)) << "right is not a key of a vertical bar";
}

TEST_F(ScrollBarInput, ZeroSizeThumbStartsADragInsteadOfAJump) {
  MGLSpriteScrollBar::Skin skin = MakeSkin(200, {0, 0, 0, 0});
  // Only the thumb image is taken out, so the track and its free length remain while the thumb has
  // no size of its own.
  skin.Image(MGLSpriteScrollBar::partThumb, 0).Reset();
  bar_->ApplySkin(skin);
  EXPECT_TRUE(bar_->OnLButtonDown(5, 100, 0));
  // A press on the bare track would normally jump. Without a thumb the same press begins tracking
  // and sends the start code, so the later moves do the scrolling.
  EXPECT_TRUE(bar_->IsTracking());
  ASSERT_EQ(parent_.commands.size(), 1u);
  EXPECT_EQ(parent_.commands[0].code, MGLSpriteScrollListener::scrollTrackStart);
}

TEST_F(ScrollBarInput, ListenerReferenceClearsWithTheListeningSprite) {
  // Created with new so that it can be destroyed while the bar still refers to it.
  auto *listener = new ListeningSpriteDouble();
  bar_->SetScrollListener(listener);
  delete listener;
  // The bar must forget the listener as soon as the sprite is deleted; otherwise the wheel call
  // below would use a dangling pointer. With no listener left, the notification goes straight to
  // the parent.
  EXPECT_EQ(bar_->GetScrollListener(), nullptr);
  bar_->OnMouseWheel(5, 5, 256, 0);
  EXPECT_EQ(parent_.commands.size(), 1u);
}

TEST_F(ScrollBar, SkinnedBarMatchesTheGolden) {
  MGLSpriteScrollBar::Skin skin;
  // The light edge around the darker inside lets the pixel checks tell the border of the track
  // from its scaled middle.
  skin_.Put(L"track", widget_test::MakePatternImage(12, 40, [](uint32_t x, uint32_t y, uint8_t *p) {
    const bool edge = x == 0 || x == 11 || y < 3 || y > 36;
    p[0] = p[1] = p[2] = edge ? 0x90 : 0x30;
    p[3] = 0xFF;
  }));
  skin_.Add(L"progress", 8, 20, 0xC02060E0);
  skin_.Add(L"thumb", 12, 6, 0xFFF0C040);
  skin.Image(MGLSpriteScrollBar::partTrack, 0) = skin_.Slot(L"track");
  skin.Image(MGLSpriteScrollBar::partProgress, 0) = skin_.Slot(L"progress");
  skin.Image(MGLSpriteScrollBar::partThumb, 0) = skin_.Slot(L"thumb");
  // The margins keep the thumb's travel and the progress inside the light edge. The stretched part
  // starts at row 3 and is 34 high, so three rows stay unscaled at each end of the 40.
  const int32_t margins[4] = {2, 3, 2, 3}, stretch[4] = {0, 3, 12, 34};
  std::copy(margins, margins + 4, skin.trackMargins);
  std::copy(stretch, stretch + 4, skin.trackStretch);
  skin.proportionalThumb = 1;
  MGLSpriteScrollBar bar;
  bar.ApplySkin(skin);
  bar.SetBarLength(64);
  bar.SetScrollRange(100, 0);
  bar.SetScrollPageSize(20, 0);
  bar.SetScrollPos(40, 0);
  // Every pixel checked below is offset by this position, 6 across and 2 down, so the first number
  // in each sum is the place in the target and the second the place in the bar.
  bar.SetPosition(6, 2);
  std::unique_ptr<MovenaGL::MGLImage> target = widget_test::PaintSprite(&bar, 24, 68, 0xFF000000);
  ASSERT_NE(target, nullptr);
  // Track (2, 3)-(9, 60): length 58; thumb max(6, 58 x 20 / 100) = 11 high at 3 + 47 x 40 / 80 = 26;
  // progress 8 source rows stretched to 29.
  const std::vector<uint32_t> pixels = widget_test::ReadPixels(target.get());
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 24 + x]; };
  // Rows 26 and 36 are the first and last of the 11 thumb rows: 47 x 40 / 80 is 23.5, cut to 23,
  // and the track starts at 3. Row 38 lies below the thumb and must show the track again.
  EXPECT_TRUE(widget_test::NearARGB(at(6 + 5, 2 + 26), 0xFFF0C040u)) << std::hex << at(6 + 5, 2 + 26);
  EXPECT_TRUE(widget_test::NearARGB(at(6 + 5, 2 + 36), 0xFFF0C040u)) << std::hex << at(6 + 5, 2 + 36);
  EXPECT_TRUE(widget_test::NearARGB(at(6 + 5, 2 + 38), 0xFF303030u)) << std::hex << at(6 + 5, 2 + 38);
  // The progress is partly transparent, so its blue is mixed with the track: 0xE0 at about three
  // quarters plus 0x30 at one quarter gives roughly 0xB4. The bare track would give only 0x30.
  EXPECT_GT(at(6 + 4, 2 + 20) & 0xFF, 0xA0u) << "progress over the track";
  EXPECT_TRUE(widget_test::NearARGB(at(6 + 0, 2 + 50), 0xFF909090u)) << "track edge";
  // Column 2 lies left of the bar, which starts at column 6, so the background must be untouched.
  EXPECT_EQ(at(2, 30), 0xFF000000u) << "outside the bar";
  widget_test::ExpectMatchesGolden(target.get(), "scroll_bar_24x68.png");
}

}  // namespace
