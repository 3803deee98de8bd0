// Form items: images with animation and hit tests, selectors, buttons and gauges.
#include <gtest/gtest.h>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "tests/movenaglx_sprite/form/form_test_support.h"

namespace form_test {
namespace {

using MovenaGL::MGLDrawImageParamList;

// Drives images, selectors, buttons and gauges directly and judges them by the draw list they
// fill, the image they select, the answers they return, and what a recording host or logging
// listener received. Items handed to a form through AddItem are never deleted by the tests, while
// items used without a form are deleted by their test or live on the stack. Several tests walk a
// table and add the row's key value or label to the failure message, so a new case usually needs
// only a new row.
class FormItemTest : public FormTest {};

TEST_F(FormItemTest, TransparencyLimitsDrawingAndHits) {
  struct TransparencyCase {
    int32_t transparency;
    bool drawn;
  };
  // 255 is the last value that still draws and takes hits, and 256 the first that does neither.
  // Both 256 and 1000 would also catch a value cut to one byte, since they would become 0 and 232
  // and draw again.
  const TransparencyCase cases[] = {{0, true}, {255, true}, {256, false}, {1000, false}};
  for (const TransparencyCase &c : cases) {
    MGLBasicForm form;
    MGLBasicForm::Image *item = PlacedImage(Solid(10, 10), 0, 0);
    item->transparency = c.transparency;
    form.AddItem(item, L"i");
    MGLDrawImageParamList list;
    form.DrawItems(&list);
    EXPECT_EQ(list.GetCount(), c.drawn ? 1u : 0u) << c.transparency;
    // The middle of the 10 by 10 image, so a miss can come only from the transparency and not from
    // the geometry.
    const float point[2] = {5, 5};
    EXPECT_EQ(item->IsHitAt(point), c.drawn) << c.transparency;
  }
}

TEST_F(FormItemTest, DrawEntryCarriesBlendModeAndTransformation) {
  struct BlendCase {
    int32_t mode;
    uint32_t flags;
    uint32_t parameter;
  };
  // Modes 1 and 2 add 0x800000 and 0x820000 to the base flags 0x110 and pass the parameter on.
  // Modes 0 and 3 keep the base flags and must report parameter 0, although the item's
  // blendParameter is 77 in every row.
  const BlendCase cases[] = {{0, 0x110, 0}, {1, 0x800110, 77}, {2, 0x820110, 77}, {3, 0x110, 0}};
  for (const BlendCase &c : cases) {
    MGLBasicForm::Image *item = PlacedImage(Solid(10, 10), 30, 40);
    item->blendMode = c.mode;
    item->blendParameter = 77;
    // Only the horizontal zoom changes. It must reach a11 without scaling the position, so a13
    // stays 30 and does not become 60.
    item->zoom[0] = 2;
    MGLDrawImageParamList list;
    item->Draw(&list);
    ASSERT_EQ(list.GetCount(), 1u);
    const MovenaGL::MGLPaintParam &entry = list.GetEntries()[0];
    EXPECT_EQ(entry.nFlags, c.flags) << c.mode;
    EXPECT_EQ(entry.rgbColorParam, c.parameter) << c.mode;
    ASSERT_NE(entry.pAffine, nullptr);
    EXPECT_FLOAT_EQ(entry.pAffine->a11, 2);
    EXPECT_FLOAT_EQ(entry.pAffine->a13, 30);
    EXPECT_FLOAT_EQ(entry.pAffine->a23, 40);
    delete item;
  }
}

TEST_F(FormItemTest, AnimatedImageShowsTheFrameOfItsTime) {
  MovenaGL::MGLImage animation;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 8;
  info.height = 8;
  // Three frames share 300 ms, so the middle one covers 150 ms. The time checks below rest on
  // these numbers.
  ASSERT_EQ(animation.CreateBuffer(&info, 0, 3, 300), 0);
  ASSERT_EQ(animation.GetFrameCount(), 3u);
  ASSERT_EQ(animation.GetTotalTime(), 300u);

  MGLBasicForm form;
  auto *item = new MGLBasicForm::Image();
  item->SetImage(&animation);
  form.AddItem(item, L"anim");
  EXPECT_TRUE(item->Update(200));
  EXPECT_TRUE(item->Update(250));  // every pass of an animated image answers true
  // The two updates add up to 450 ms, which wraps at the total of 300 and leaves 150.
  EXPECT_EQ(item->GetTime(), 150u);
  const int64_t frame = animation.FrameFromMilliSec(150);
  ASSERT_EQ(frame, 1);
  MGLDrawImageParamList list;
  item->Draw(&list);
  ASSERT_EQ(list.GetCount(), 1u);
  MovenaGL::MGLImageObject *drawn = list.GetImages()[0];
  // The list receives a separate image for the current frame, not the animation itself.
  EXPECT_NE(drawn, &animation);
  EXPECT_EQ(drawn, item->CurrentFrameImage());  // made once, kept in the frame list
  // Without an image there is nothing left to animate, so Update answers false even for a step
  // above zero.
  item->SetImage(nullptr);
  form.RemoveTimerListener(nullptr);
  EXPECT_FALSE(item->Update(10));
}

TEST_F(FormItemTest, PixelHitNeedsAnOpaquePixelOfA32BitImage) {
  MovenaGL::MGLImage *withAlpha = Solid(4, 4, 0xFFFFFFFF);
  // Only pixel (1, 1) loses its alpha, so any difference between the hit results comes from that
  // one pixel.
  sprite_test::SetPixelAlpha(withAlpha, 1, 1, 0);
  MGLBasicForm::Image *item = PlacedImage(withAlpha, 0, 0);
  item->pixelHit = true;
  // The clear point tells rounding from truncation: (0.8, 1.2) rounds to the transparent pixel (1,
  // 1), but truncated it would read the opaque pixel (0, 1). The off point has x = 4, one past the
  // last column 3.
  const float opaque[2] = {2.2f, 2.2f}, clear[2] = {0.8f, 1.2f}, off[2] = {4, 0};
  EXPECT_TRUE(item->IsHitAt(opaque));
  EXPECT_FALSE(item->IsHitAt(clear));  // rounds to (1, 1)
  EXPECT_FALSE(item->IsHitAt(off));
  // With the pixel test off the rectangle alone decides, so the transparent pixel counts as a hit.
  item->pixelHit = false;
  EXPECT_TRUE(item->IsHitAt(clear));
  delete item;

  // A 24-bit image carries no alpha to test, so with pixelHit set even the point that hit the
  // 32-bit image misses.
  MovenaGL::MGLImage rgb;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatRGB;
  info.depth = 24;
  info.width = info.height = 4;
  ASSERT_EQ(rgb.CreateBuffer(&info, 0, 1, 0), 0);
  MGLBasicForm::Image *flat = PlacedImage(&rgb, 0, 0);
  flat->pixelHit = true;
  EXPECT_FALSE(flat->IsHitAt(opaque));
  delete flat;
}

// SelectImage tries the requested name, then the fallback names, then the default index. Its
// answer tells whether the requested name itself was found, so a successful fallback still returns
// false.
TEST_F(FormItemTest, SelectorFallsBackByName) {
  MovenaGL::MGLImage *normal = Solid(2, 2), *pushed = Solid(2, 2);
  MGLBasicForm::ImageSelector selector;
  const wchar_t *const fallback[] = {L"normal"};
  EXPECT_FALSE(selector.SelectImage(L"normal", 0, fallback, 1));  // no set
  // "normal" stands second on purpose: a fallback by name gives index 1, while the default index 0
  // would give the pushed image.
  selector.SetImageSet(Set({{L"pushed", pushed}, {L"normal", normal}}));
  EXPECT_FALSE(selector.SelectImage(L"focus", 0, fallback, 1));
  EXPECT_EQ(selector.GetImage(), normal);
  EXPECT_EQ(selector.GetSelectedIndex(), 1u);
  EXPECT_TRUE(selector.SelectImage(L"pushed", 1, fallback, 1));
  EXPECT_EQ(selector.GetImage(), pushed);
  // With no fallback names and index 5 in a set of two, the selection is cleared and does not keep
  // the earlier pushed image.
  EXPECT_FALSE(selector.SelectImage(L"none", 5, nullptr, 0));  // default index past the set
  EXPECT_EQ(selector.GetImage(), nullptr);
}

TEST_F(FormItemTest, ButtonStatesPickTheirImages) {
  MovenaGL::MGLImage *normal = Solid(2, 2), *focus = Solid(2, 2), *pushed = Solid(2, 2), *disable = Solid(2, 2);
  struct StateCase {
    int32_t state;
    MovenaGL::MGLImageObject *expected;
  };
  // A set without "pushing", "pushed_focus" and "pushed_disable".
  const StateCase cases[] = {{0, normal}, {1, focus}, {2, pushed}, {3, pushed}, {4, focus}, {5, disable}, {6, disable}};
  MGLBasicForm::Button button;
  button.ApplyState(3);  // no set: ignored
  EXPECT_EQ(button.GetImage(), nullptr);
  button.SetImageSet(Set({{L"normal", normal}, {L"focus", focus}, {L"pushed", pushed}, {L"disable", disable}}));
  // States 3, 4 and 6 have no image of their own in this set and settle for pushed, focus and
  // disable. One button runs through all the states, so each result must depend on the state just
  // applied and not on the one before.
  for (const StateCase &c : cases) {
    button.ApplyState(c.state);
    EXPECT_EQ(button.GetImage(), c.expected) << c.state;
  }
  // A named candidate without image does not count; "normal" counts even without one.
  MGLBasicForm::Button sparse;
  sparse.SetImageSet(Set({{L"focus", nullptr}, {L"normal", nullptr}, {L"other", normal}}));
  // Entry 0 has the wanted name but no image and is passed over. Entry 1 is then taken although it
  // is empty too, and entry 2 is not chosen even though it has an image.
  sparse.ApplyState(1);
  EXPECT_EQ(sparse.GetSelectedIndex(), 1u);
  MGLBasicForm::Button nameless;
  nameless.SetImageSet(Set({{L"other", pushed}}));
  nameless.ApplyState(2);
  EXPECT_EQ(nameless.GetImage(), pushed);  // no "normal": the first entry
}

TEST_F(FormItemTest, CheckButtonTogglesAndPostsOnEachPress) {
  MGLBasicForm form;
  RecordingHost host;
  form.SetHostSprite(&host);
  auto *check = new MGLBasicForm::Button();
  check->toggle = true;
  check->SetImageSet(Set({{L"normal", Solid(8, 8)}}));
  form.AddItem(check, L"sound");
  const float point[2] = {1, 1};
  // The first press and release turn the check on and the second turn it off, so checked ends
  // false while clickCount has reached 2.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(check->OnButtonDown(point, 0));
    EXPECT_TRUE(check->OnButtonUp(point, 0));
  }
  EXPECT_FALSE(check->checked);
  EXPECT_EQ(check->clickCount, 2u);
  EXPECT_EQ(host.posted, (std::vector<PostedCommand>{{L"sound", 1, 0, 0, false}, {L"sound", 1, 0, 0, false}}));

  // A plain button checked from outside loses the mark on the next release.
  auto *plain = new MGLBasicForm::Button();
  form.AddItem(plain, L"plain");
  plain->checked = true;
  plain->OnButtonDown(point, 0);
  plain->OnButtonUp(point, 0);
  EXPECT_FALSE(plain->checked);
}

// Hover, pushing, checked and disabled pick the state; each event leads to the state's image.
TEST_F(FormItemTest, ButtonEventsMoveThroughTheStates) {
  const wchar_t *const names[] = {L"normal", L"focus", L"pushed", L"pushed_focus", L"pushing", L"disable",
                                  L"pushed_disable"};
  std::vector<std::pair<std::wstring, MovenaGL::MGLImageObject *>> entries;
  // Each name gets an image object of its own, so comparing pointers is enough to tell which state
  // is shown.
  for (const wchar_t *name : names) entries.emplace_back(name, Solid(2, 2));
  // An unknown name yields null, so a mistyped name in the table fails as soon as the button shows
  // any image.
  const auto imageOf = [&](const wchar_t *name) {
    for (const auto &entry : entries) {
      if (entry.first == name) return entry.second;
    }
    return static_cast<MovenaGL::MGLImageObject *>(nullptr);
  };
  enum Event { kMove, kLeave, kDown, kUp, kDisable, kEnable };
  struct Step {
    Event event;
    const wchar_t *shown;
  };
  // In the first row the release checks the button, so leaving shows "pushed" and not "normal";
  // while disabled, moves change nothing visible, and the second release unchecks it. In the
  // second row a move or an enable during a press keeps "pushing", but leaving ends it and shows
  // "normal".
  const struct {
    const char *name;
    bool toggle;
    std::vector<Step> steps;
  } rows[] = {
      {"check button", true,
       {{kMove, L"focus"}, {kDown, L"pushing"}, {kUp, L"pushed_focus"}, {kLeave, L"pushed"},
        {kDisable, L"pushed_disable"}, {kMove, L"pushed_disable"}, {kLeave, L"pushed_disable"},
        {kEnable, L"pushed"}, {kMove, L"pushed_focus"}, {kDown, L"pushing"}, {kUp, L"focus"}}},
      {"plain button", false,
       {{kMove, L"focus"}, {kDown, L"pushing"}, {kMove, L"pushing"}, {kUp, L"focus"}, {kLeave, L"normal"},
        {kDown, L"pushing"}, {kEnable, L"pushing"}, {kLeave, L"normal"}, {kDisable, L"disable"},
        {kEnable, L"normal"}}},
  };
  const float point[2] = {1, 1};
  // Form, host and button are made anew for each row, so no checked or hover state carries over.
  for (const auto &row : rows) {
    MGLBasicForm form;
    RecordingHost host;
    form.SetHostSprite(&host);
    auto *button = new MGLBasicForm::Button();
    button->toggle = row.toggle;
    MovenaGL::MGLBasicFormImageSet *set = Set(entries);
    button->SetImageSet(set);
    form.AddItem(button, L"b");
    for (size_t i = 0; i < row.steps.size(); ++i) {
      switch (row.steps[i].event) {
        case kMove: button->OnMouseMove(point); break;
        case kLeave: button->OnMouseLeave(); break;
        case kDown: button->OnButtonDown(point, 0); break;
        case kUp: button->OnButtonUp(point, 0); break;
        case kDisable: button->SetDisabled(true); break;
        case kEnable: button->SetDisabled(false); break;
      }
      EXPECT_EQ(button->GetImage(), imageOf(row.steps[i].shown)) << row.name << ", step " << i;
    }
  }
  // A listener that takes the command keeps it from the form.
  MGLBasicForm form;
  RecordingHost host;
  form.SetHostSprite(&host);
  LoggingItemListener listener;
  listener.takeCommands = true;
  auto *button = new MGLBasicForm::Button();
  button->listener = &listener;
  form.AddItem(button, L"go");
  // The command is raised by the press itself; no release is needed for the listener to see it.
  EXPECT_TRUE(button->OnButtonDown(point, 0));
  EXPECT_TRUE(host.posted.empty());
  // The listener is told of the raw press first and of the command second.
  EXPECT_EQ(listener.log, (std::vector<std::string>{"down go 0", "command go 1"}));
}

// While the button is disabled, OnButtonDown returns whatever the listener answers, first false
// and then true. Neither press counts as a click or posts a command.
TEST_F(FormItemTest, DisabledButtonPassesPressesToItsListenerOnly) {
  MGLBasicForm form;
  RecordingHost host;
  form.SetHostSprite(&host);
  LoggingItemListener listener;
  auto *button = new MGLBasicForm::Button();
  button->listener = &listener;
  form.AddItem(button, L"go");
  button->SetDisabled(true);
  const float point[2] = {1, 1};
  EXPECT_FALSE(button->OnButtonDown(point, 0));
  listener.answerDown = true;
  EXPECT_TRUE(button->OnButtonDown(point, 0));
  EXPECT_EQ(button->clickCount, 0u);
  EXPECT_TRUE(host.posted.empty());
  EXPECT_EQ(listener.log, (std::vector<std::string>{"down go 0", "down go 0"}));
  // Other buttons than the left one also go to the listener only.
  button->SetDisabled(false);
  listener.answerDown = false;
  EXPECT_FALSE(button->OnButtonDown(point, 1));
  EXPECT_TRUE(host.posted.empty());
}

// The visible length is the image length times value over maximum, rounded down. For 64 of 256 on
// 100 pixels that is 25; an inverse gauge shows the last 25, so both its source and its drawing
// position move by 75.
TEST_F(FormItemTest, GaugeDrawsThePartOfItsValue) {
  struct GaugeCase {
    const char *label;
    uint32_t width, height;
    uint32_t value, maximum;
    bool vertical, inverse;
    bool drawn;
    MovenaGL::MGLRect source;
    float offset[2];
  };
  // Value 0 adds no entry, a value above the maximum draws the whole image, and so does a maximum
  // of 0, which cannot be divided by. In "wide product" 1000 * 0x7FFFFFFF does not fit in 32 bits;
  // the exact quotient lies just below 1000 and gives 999.
  const GaugeCase cases[] = {
      {"quarter", 100, 10, 64, 256, false, false, true, {0, 0, 25, 10}, {0, 0}},
      {"inverse", 100, 10, 64, 256, false, true, true, {75, 0, 25, 10}, {75, 0}},
      {"vertical inverse", 10, 100, 64, 256, true, true, true, {0, 75, 10, 25}, {0, 75}},
      {"empty", 100, 10, 0, 256, false, false, false, {}, {0, 0}},
      {"full", 100, 10, 300, 256, false, true, true, {0, 0, 100, 10}, {0, 0}},
      {"no maximum", 100, 10, 5, 0, false, false, true, {0, 0, 100, 10}, {0, 0}},
      {"wide product", 1000, 2, 0x7FFFFFFF, 0x80000000u, false, false, true, {0, 0, 999, 2}, {0, 0}},
  };
  for (const GaugeCase &c : cases) {
    MGLBasicForm::GaugeBar gauge;
    gauge.SetImage(Solid(c.width, c.height));
    gauge.position[0] = 10;
    gauge.position[1] = 20;
    gauge.vertical = c.vertical;
    gauge.inverse = c.inverse;
    gauge.SetRange(c.maximum);
    gauge.SetValue(c.value);
    MGLDrawImageParamList list;
    gauge.Draw(&list);
    ASSERT_EQ(list.GetCount(), c.drawn ? 1u : 0u) << c.label;
    // An empty gauge leaves the list without entries, so there is no element 0 to read.
    if (!c.drawn) continue;
    const MovenaGL::MGLRect &r = list.GetSourceRects()[0];
    EXPECT_EQ(r.x, c.source.x) << c.label;
    EXPECT_EQ(r.y, c.source.y) << c.label;
    EXPECT_EQ(r.width, c.source.width) << c.label;
    EXPECT_EQ(r.height, c.source.height) << c.label;
    EXPECT_FLOAT_EQ(list.GetEntries()[0].pAffine->a13, 10 + c.offset[0]) << c.label;
    EXPECT_FLOAT_EQ(list.GetEntries()[0].pAffine->a23, 20 + c.offset[1]) << c.label;
  }
}

TEST_F(FormItemTest, RemovedImageReadsNull) {
  // Image and set are created directly because this test deletes them itself while the items still
  // refer to them.
  auto *image = sprite_test::MakeSolidImage(4, 4, 0xFFFFFFFF);
  MGLBasicForm::Image item;
  item.SetImage(image);
  auto *set = new MovenaGL::MGLBasicFormImageSet();
  set->AddEntry(L"a", image, L"normal");
  MGLBasicForm::Button button;
  button.SetImageSet(set);
  delete image;
  delete set;
  EXPECT_EQ(item.GetImage(), nullptr);
  EXPECT_EQ(button.GetImageSet(), nullptr);
  MGLDrawImageParamList list;
  // Drawing and changing state after the deletion must do nothing, not touch the freed objects.
  item.Draw(&list);
  button.Draw(&list);
  button.ApplyState(1);
  EXPECT_EQ(list.GetCount(), 0u);
}

}  // namespace
}  // namespace form_test
