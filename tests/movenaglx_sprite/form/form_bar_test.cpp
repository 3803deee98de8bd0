// Track bars, stretch frames and item animations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_animation.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_stretch_frame.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_track_bar.h"
#include "tests/movenaglx_sprite/form/form_test_support.h"

namespace form_test {
namespace {

using MovenaGL::MGLDrawImageParamList;

// The default bar sets the numbers of these tests: the thumb travels 200 - 40 = 160 pixels for a
// range of 256. A value v puts it at 160 v / 256, so 128 lies at 80.
class FormBarTest : public FormTest {
 protected:
  // A bar 200 long and 20 across with a thumb 40 long (horizontal unless asked) in a form.
  MGLBasicForm::TrackBar *AddBar(MGLBasicForm *form, int32_t length = 200, uint32_t thumbLength = 40,
                                 bool vertical = false) {
    // The form takes the bar over in AddItem, so no test deletes it, and the returned pointer is
    // good for as long as the form lives.
    auto *bar = new MGLBasicForm::TrackBar();
    bar->hitTestable = true;
    bar->vertical = vertical;
    bar->width = vertical ? 20 : length;
    bar->height = vertical ? length : 20;
    // The thumb's length is the size of its image along the bar, so the solid picture sets the
    // travel.
    bar->SetImageSet(Set({{L"normal", vertical ? Solid(20, thumbLength) : Solid(thumbLength, 20)}}));
    const wchar_t *const fallback[] = {L"normal"};
    bar->SelectImage(L"normal", 0, fallback, 1);
    form->AddItem(bar, L"volume");
    return bar;
  }
};

// The bar's own position is added to the thumb's offset: 10 + 160 x 128 / 256 = 90. A range of 0
// puts the thumb at the start instead of dividing by it.
TEST_F(FormBarTest, ThumbIsDrawnAtItsValue) {
  MGLBasicForm form;
  MGLBasicForm::TrackBar *bar = AddBar(&form);
  bar->position[0] = 10;
  bar->SetValue(128);
  MGLDrawImageParamList list;
  bar->Draw(&list);
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_FLOAT_EQ(list.GetEntries()[0].pAffine->a13, 90);
  bar->SetRange(0);
  float offset[2];
  bar->GetThumbOffset(offset);
  EXPECT_EQ(offset[0], 0);
}

// A press beside the thumb centres the thumb on the pointer: (100 - 20) x 256 / 160 = 128. It
// changes the value and posts it but takes no capture; only a press on the thumb itself starts a
// drag.
TEST_F(FormBarTest, PressOnTheTrackJumpsThenDrags) {
  MGLBasicForm form;
  RecordingHost host;
  form.SetHostSprite(&host);
  MGLBasicForm::TrackBar *bar = AddBar(&form);
  const float at100[2] = {100, 10};
  EXPECT_TRUE(bar->OnButtonDown(at100, 0));
  EXPECT_EQ(bar->value, 128);
  EXPECT_FALSE(bar->dragging);
  EXPECT_EQ(host.posted, (std::vector<PostedCommand>{{L"volume", 128, 0, 0, true}}));
  // The thumb now lies under the pointer: the same press starts a drag and posts nothing.
  EXPECT_TRUE(bar->OnButtonDown(at100, 0));
  EXPECT_TRUE(bar->dragging);
  EXPECT_EQ(host.captures, 1);
  EXPECT_EQ(form.GetCaptureItem(), bar);
  EXPECT_EQ(host.posted.size(), 1u);

  struct DragCase {
    float x;
    int32_t value;
  };
  // Drag offset 20: the value follows x - 20 over the 160 pixels of travel.
  const DragCase cases[] = {{60, 64}, {500, 256}, {-300, 0}, {100, 128}};
  // All moves belong to one drag. The value stops at 0 and 256 when the pointer leaves the track,
  // and the grip offset of 20 is kept, so coming back from -300 to 100 gives 128 again.
  for (const DragCase &c : cases) {
    const float point[2] = {c.x, 10};
    bar->OnMouseMove(point);
    EXPECT_EQ(bar->value, c.value) << c.x;
  }
  // The release ends the drag and hands the capture back, both in the form and in the host.
  EXPECT_TRUE(bar->OnButtonUp(at100, 0));
  EXPECT_FALSE(bar->dragging);
  EXPECT_EQ(host.releases, 1);
  EXPECT_EQ(form.GetCaptureItem(), nullptr);
}

// A vertical bar measures, jumps and drags along y; x plays no part.
TEST_F(FormBarTest, VerticalBarsMoveAlongY) {
  MGLBasicForm form;
  // No host sprite is set here, so the presses and the drag also have to work when there is
  // nowhere to post a command.
  MGLBasicForm::TrackBar *bar = AddBar(&form, 200, 40, true);
  bar->SetValue(128);
  float offset[2];
  bar->GetThumbOffset(offset);
  EXPECT_EQ(offset[0], 0);
  EXPECT_FLOAT_EQ(offset[1], 80);
  // The thumb goes back to the start so that the press at y = 100 lands on the bare track and
  // jumps.
  bar->SetValue(0);
  const float at[2] = {10, 100};
  EXPECT_TRUE(bar->OnButtonDown(at, 0));
  EXPECT_EQ(bar->value, 128);
  EXPECT_FALSE(bar->dragging);
  EXPECT_TRUE(bar->OnButtonDown(at, 0));
  ASSERT_TRUE(bar->dragging);
  const float up[2] = {10, 60};
  // The grip lies 20 into the thumb, so y = 60 gives (60 - 20) x 256 / 160 = 64.
  bar->OnMouseMove(up);
  EXPECT_EQ(bar->value, 64);
}

// The state images follow the pointer and the disabled flag; a disabled bar takes no press;
// an unchanged value posts nothing, and a listener that takes the command keeps it from the form.
TEST_F(FormBarTest, StatesPressesAndCommands) {
  MGLBasicForm form;
  RecordingHost host;
  form.SetHostSprite(&host);
  MGLBasicForm::TrackBar *bar = AddBar(&form);
  // The three pictures look alike, and the checks tell them apart by address.
  MovenaGL::MGLImage *normal = Solid(40, 20), *focus = Solid(40, 20), *disable = Solid(40, 20);
  bar->SetImageSet(Set({{L"normal", normal}, {L"focus", focus}, {L"disable", disable}}));
  const float over[2] = {100, 10};
  bar->OnMouseMove(over);
  EXPECT_EQ(bar->GetImage(), focus);
  bar->OnMouseLeave();
  EXPECT_EQ(bar->GetImage(), normal);
  bar->SetDisabled(true);
  EXPECT_EQ(bar->GetImage(), disable);
  bar->OnMouseMove(over);
  EXPECT_EQ(bar->GetImage(), disable);
  // The refused press returns false and leaves the value at 0, although the point lies on the
  // track.
  EXPECT_FALSE(bar->OnButtonDown(over, 0));
  EXPECT_EQ(bar->value, 0);
  bar->SetDisabled(false);

  bar->ChangeValue(128);
  // The second call brings the same value, so the count stays at one command.
  bar->ChangeValue(128);
  EXPECT_EQ(host.posted.size(), 1u);
  LoggingItemListener listener;
  listener.takeCommands = true;
  bar->listener = &listener;
  bar->ChangeValue(64);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"command volume 64"}));
  EXPECT_EQ(host.posted.size(), 1u);
  // The listener is destroyed before the form, which was declared first, so the bar must let go of
  // it here.
  bar->listener = nullptr;

  // Hit anywhere on the track, but only when hit testable and not fully transparent.
  EXPECT_TRUE(bar->IsHitAt(over));
  // Transparency runs to 256, and at 256 the bar is invisible and lets the pointer through.
  bar->transparency = 256;
  EXPECT_FALSE(bar->IsHitAt(over));
  bar->transparency = 0;
  bar->hitTestable = false;
  EXPECT_FALSE(bar->IsHitAt(over));
}

// With a 40 pixel thumb on a 40 pixel track the travel is 0, so no pointer position can be turned
// into a value. The drag still starts, but it leaves the value alone and must not divide by the
// travel.
TEST_F(FormBarTest, ThumbAsWideAsTheTrackNeverMoves) {
  MGLBasicForm form;
  MGLBasicForm::TrackBar *bar = AddBar(&form, 40, 40);
  bar->SetValue(100);
  const float inside[2] = {10, 5};
  bar->OnButtonDown(inside, 0);
  ASSERT_TRUE(bar->dragging);
  const float far[2] = {300, 5};
  bar->OnMouseMove(far);
  EXPECT_EQ(bar->value, 100);
}

// The bar gives up the capture itself when the pointer leaves or the bar is disabled, without
// waiting for the button to come up. Otherwise the form would go on sending events to an item that
// is no longer being dragged.
TEST_F(FormBarTest, LeaveDuringADragGivesUpTheCapture) {
  MGLBasicForm form;
  RecordingHost host;
  form.SetHostSprite(&host);
  MGLBasicForm::TrackBar *bar = AddBar(&form);
  const float onThumb[2] = {5, 5};
  bar->OnButtonDown(onThumb, 0);
  ASSERT_EQ(form.GetCaptureItem(), bar);
  bar->OnMouseLeave();
  EXPECT_FALSE(bar->dragging);
  EXPECT_EQ(form.GetCaptureItem(), nullptr);
  EXPECT_EQ(host.releases, 1);
  // Disabling during a drag does the same.
  bar->OnButtonDown(onThumb, 0);
  bar->SetDisabled(true);
  EXPECT_EQ(form.GetCaptureItem(), nullptr);
  EXPECT_EQ(host.releases, 2);
}

// The gauge gets the bar's value as it is, not as a share of the range, and its maximum stays 256
// when the bar's range changes. The form owns the gauge; the bar is only linked to it.
TEST_F(FormBarTest, LinkedGaugeFollowsTheValueNotTheRange) {
  MGLBasicForm form;
  MGLBasicForm::TrackBar *bar = AddBar(&form);
  auto *gauge = new MGLBasicForm::GaugeBar();
  form.AddItem(gauge, L"level");
  bar->SetGauge(gauge);
  bar->SetValue(77);
  EXPECT_EQ(gauge->value, 77u);
  bar->SetRange(1000);
  EXPECT_EQ(gauge->maximum, 256u);
}

// Records the values a bar reports, and removes itself from the bar on the first one.
class SelfRemovingScrollListener : public MGLBasicForm::ScrollListener {
 public:
  explicit SelfRemovingScrollListener(MGLBasicForm::TrackBar *bar) : bar_(bar) {}
  // The removal changes the bar's list of observers while the bar is still going through it.
  void OnScroll(int32_t value) override {
    values.push_back(value);
    bar_->RemoveObserver(this);
  }
  std::vector<int32_t> values;

 private:
  MGLBasicForm::TrackBar *bar_;
};

// Both observers hear the value 10 although the first one leaves in the middle of that round, so a
// removal must not make the bar skip the next observer. By the value 20 neither is left.
TEST_F(FormBarTest, ObserversMayLeaveWhileTheyAreCalled) {
  MGLBasicForm form;
  MGLBasicForm::TrackBar *bar = AddBar(&form);
  SelfRemovingScrollListener first(bar), second(bar);
  bar->AddObserver(&first);
  bar->AddObserver(&second);
  bar->ChangeValue(10);
  bar->ChangeValue(10);  // unchanged: nobody is told
  bar->ChangeValue(20);
  EXPECT_EQ(first.values, (std::vector<int32_t>{10}));
  EXPECT_EQ(second.values, (std::vector<int32_t>{10}));
}

// Runs its action once, from whichever call of the bar comes first, as a script's handler that
// lets go of the page may.
class OnceListener : public MGLBasicForm::ItemListener {
 public:
  // The answer false leaves the command untaken, so the bar still offers it to its form. In the
  // tests below that form has left the sprite by then, and nothing may be posted.
  bool OnItemCommand(MGLBasicForm::Item *, uint32_t, const wchar_t *) override { return Run(false); }
  void OnItemMouseLeave(MGLBasicForm::Item *) override { Run(false); }
  bool OnItemMouseWheel(MGLBasicForm::Item *, const float[2], float) override { return Run(true); }
  bool OnItemButtonUp(MGLBasicForm::Item *, const float[2], uint32_t) override { return Run(true); }
  std::function<void()> action;

 private:
  bool Run(bool answer) {
    // The action is emptied before it runs, so an event that arrives from inside it finds nothing
    // to run. An empty action afterwards also shows that the listener was reached.
    if (action) std::exchange(action, nullptr)();
    return answer;
  }
};

// An empty form whose end sets *ended.
MGLBasicForm *ProbedForm(bool *ended) {
  // The form takes over the probe, so the flag is set when the form is destroyed and not merely
  // when it leaves the sprite.
  auto *form = new MGLBasicForm();
  form->AddTimerListener(new FormEndProbe(ended));
  return form;
}

// The shown form is cleared or replaced from inside each kind of the bar's events, through the
// formed sprite: the bar and its form live to the event's end, then the form ends; what the
// replaced form does after that reaches the sprite no more, and every capture is given back.
TEST_F(FormBarTest, FormReplacedInsideABarEventEndsAfterIt) {
  enum Kind { down, drag, leave, wheel, up };
  const struct {
    const char *label;
    Kind kind;
  } kinds[] = {{"press on the track", down}, {"drag", drag}, {"leave", leave}, {"wheel", wheel}, {"release", up}};
  for (const auto &k : kinds) {
    for (const bool replaceWithAnother : {false, true}) {
      SCOPED_TRACE(std::string(k.label) + (replaceWithAnother ? ", another form" : ", no form"));
      RecordingHost host;
      // The last flag starts as true, so that it can pass only if the action has run and found the
      // form still alive.
      bool firstEnded = false, nextEnded = false, endedInsideTheCall = true;
      MGLBasicForm *first = ProbedForm(&firstEnded);
      MGLBasicForm::TrackBar *bar = AddBar(first);
      OnceListener listener;
      bar->listener = &listener;
      host.SetForm(first);
      MGLBasicForm *next = replaceWithAnother ? ProbedForm(&nextEnded) : nullptr;

      // A drag and a release need a press on the thumb first. The action is not set yet, so this
      // preparation cannot use it up.
      if (k.kind == drag || k.kind == up) {
        ASSERT_TRUE(host.OnButtonDown(5, 5, 0));  // on the thumb
      }
      // The pointer has to be over the bar before it can leave it.
      if (k.kind == leave) host.OnMouseMove(100, 10, 0);
      ASSERT_EQ(host.GetForm(), first);
      listener.action = [&] {
        // The swap happens while the bar's own method is still on the stack. Ending the old form
        // at once would destroy the bar that is running, so its end has to wait until the event
        // returns.
        host.SetForm(next);
        endedInsideTheCall = firstEnded;
      };
      switch (k.kind) {
        case down: host.OnButtonDown(100, 10, 0); break;
        // The grip lies 5 into the thumb, so this move changes the value to (100 - 5) x 256 / 160
        // = 152 and reaches the listener through the command.
        case drag: host.OnMouseMove(100, 10, 0); break;
        case leave: host.OnMouseLeave(0); break;
        case wheel: host.OnMouseWheel(100, 10, 256, 0); break;
        case up: host.OnButtonUp(100, 10, 0); break;
      }
      EXPECT_FALSE(listener.action) << "the listener was not reached";
      EXPECT_FALSE(endedInsideTheCall);
      EXPECT_TRUE(firstEnded);
      EXPECT_FALSE(nextEnded);
      EXPECT_EQ(host.GetForm(), next);
      EXPECT_TRUE(host.posted.empty());
      // The drag and release cases take a capture before the swap, and the form that leaves must
      // still give it back.
      EXPECT_EQ(host.releases, host.captures);
    }
  }
}

// Forms replaced more than once inside one event: every form that left ends after it, and one
// put back stays.
TEST_F(FormBarTest, FormsReplacedTwiceInsideOneEvent) {
  for (const bool putBack : {false, true}) {
    SCOPED_TRACE(putBack ? "the first put back" : "a third form");
    RecordingHost host;
    bool firstEnded = false, secondEnded = false, thirdEnded = false;
    MGLBasicForm *first = ProbedForm(&firstEnded);
    MGLBasicForm *second = ProbedForm(&secondEnded);
    // With putBack the first form is shown again within the same event, after it was already due
    // to end; that has to be called off.
    MGLBasicForm *third = putBack ? first : ProbedForm(&thirdEnded);
    MGLBasicForm::TrackBar *bar = AddBar(first);
    OnceListener listener;
    bar->listener = &listener;
    host.SetForm(first);
    listener.action = [&] {
      host.SetForm(second);
      host.SetForm(third);
    };
    host.OnButtonDown(100, 10, 0);
    EXPECT_EQ(host.GetForm(), third);
    EXPECT_TRUE(secondEnded);
    // The second form ends in both cases, the first only when it was not put back.
    EXPECT_EQ(firstEnded, !putBack);
    EXPECT_FALSE(thirdEnded);
    // The form kept (put back or new) takes the events from here on.
    if (putBack) {
      EXPECT_EQ(host.GetForm()->GetHostSprite(), &host);
      // The press at 100 had moved the bar to 128, so its thumb covers 80 to 120 and this press
      // hits the bare track. The target 10 - 20 lies before the start, so the value stops at 0 and
      // is posted through the restored host.
      host.OnButtonDown(10, 10, 0);
      EXPECT_EQ(bar->value, 0);
      ASSERT_FALSE(host.posted.empty());
      EXPECT_EQ(host.posted.back(), (PostedCommand{L"volume", 0, 0, 0, true}));
    }
  }
}

// Pieces are placed one after another by their own size, and only a centre piece fills the gap:
// 100 - 16 - 16 = 68 pixels from a picture 8 wide is a scale of 8.5, with the right corner at 84.
// Without a centre piece the right corner follows straight after the left one, at 16.
TEST_F(FormBarTest, StretchFramePlacesAndScalesItsPieces) {
  MovenaGL::MGLImage *corner = Solid(16, 16), *top = Solid(8, 16), *back = Solid(10, 10);
  struct FramePieces {
    const char *label;
    std::vector<std::pair<std::wstring, MovenaGL::MGLImageObject *>> pieces;
    int32_t width, height;
    // Expected entries: x, y, x scale, y scale.
    std::vector<std::array<float, 4>> entries;
  };
  const FramePieces cases[] = {
      {"corners",
       {{L"upper_left", corner}, {L"upper_right", corner}, {L"under_left", corner}, {L"under_right", corner}},
       100,
       60,
       {{0, 0, 1, 1}, {16, 0, 1, 1}, {0, 16, 1, 1}, {16, 16, 1, 1}}},
      {"stretched top",
       {{L"upper_left", corner}, {L"upper_center", top}, {L"upper_right", corner}},
       100,
       16,
       {{0, 0, 1, 1}, {16, 0, 8.5f, 1}, {84, 0, 1, 1}}},
      {"background",
       {{L"back_frame", back}, {L"upper_left", corner}},
       100,
       60,
       {{2, 3, 9.4f, 5.5f}, {0, 0, 1, 1}}},
  };
  for (const FramePieces &c : cases) {
    MGLBasicForm::StretchFrame frame;
    frame.SetImageSet(Set(c.pieces));
    frame.frameWidth = c.width;
    frame.frameHeight = c.height;
    // The margins are left, top, right and bottom, and they inset the background only: (100 - 2 -
    // 4) / 10 = 9.4 across and (60 - 3 - 2) / 10 = 5.5 down. The background is the first entry, so
    // it lies under the frame.
    frame.backMargins[0] = 2;
    frame.backMargins[1] = 3;
    frame.backMargins[2] = 4;
    frame.backMargins[3] = 2;
    MGLDrawImageParamList list;
    frame.Draw(&list);
    ASSERT_EQ(list.GetCount(), c.entries.size()) << c.label;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const MovenaGL::MGLAffine &a = *list.GetEntries()[i].pAffine;
      EXPECT_FLOAT_EQ(a.a13, c.entries[i][0]) << c.label << " " << i;
      EXPECT_FLOAT_EQ(a.a23, c.entries[i][1]) << c.label << " " << i;
      EXPECT_FLOAT_EQ(a.a11, c.entries[i][2]) << c.label << " " << i;
      EXPECT_FLOAT_EQ(a.a22, c.entries[i][3]) << c.label << " " << i;
    }
    const float point[2] = {1, 1};
    // The point lies within the frame, but a frame is decoration and never takes the pointer.
    EXPECT_FALSE(frame.IsHitAt(point));
  }
}

// Animations.

class FormAnimationTest : public FormTest {};

// The two factors act as the speeds at the start and the end, with 1 for uniform motion. The curve
// has the inner control values b / 3 and 1 - c / 3, so factors 0 and 2 at half time give 3/8 x 1/3
// + 1/8 = 1/4 of the way, or 25.
TEST_F(FormAnimationTest, PositionFollowsTheBezierOfItsFactors) {
  struct CurveCase {
    float b, c;
    float at200;
  };
  const CurveCase cases[] = {{1, 1, 50}, {0, 2, 25}};
  for (const CurveCase &c : cases) {
    MGLBasicForm form;
    auto *item = new MGLBasicForm::Image();
    form.AddItem(item, L"moving");
    const float target[2] = {100, 0};
    // A null argument leaves that property of the item alone; here only the position is animated.
    MGLBasicForm::AnimateItem(&form, item, 400, target, nullptr, nullptr, c.b, c.c, nullptr);
    EXPECT_TRUE(form.UpdateItems(200));
    EXPECT_NEAR(item->position[0], c.at200, 1e-3) << c.b << " " << c.c;
    EXPECT_TRUE(form.UpdateItems(200));  // the pass that ends it still reports a change
    EXPECT_FLOAT_EQ(item->position[0], 100);
    // A finished animation takes itself off the form, so the next update has nothing to change and
    // returns false.
    EXPECT_EQ(MGLBasicForm::FindItemAnimation(&form, item), nullptr);
    EXPECT_FALSE(form.UpdateItems(10));
  }
}

// The factors shape only the motion. On the curve 0 and 2 the fade would stand at 64 after half
// the time, not at 128.
TEST_F(FormAnimationTest, FadeIsUniformWhateverTheFactors) {
  MGLBasicForm form;
  auto *item = new MGLBasicForm::Image();
  form.AddItem(item, L"fading");
  MGLBasicForm::AnimateItem(&form, item, 100, nullptr, 256u, nullptr, 0, 2, nullptr);
  form.UpdateItems(50);
  EXPECT_EQ(item->transparency, 128);
}

TEST_F(FormAnimationTest, KeyFramesPlayInTurn) {
  MGLBasicForm form;
  auto *item = new MGLBasicForm::Image();
  form.AddItem(item, L"hopping");
  const float first[2] = {100, 0}, second[2] = {100, 50};
  const float zoom[2] = {2, 2}, turn = 90;
  MGLBasicForm::AnimateItem(&form, item, 100, first, nullptr, nullptr, 1, 1, nullptr);
  form.UpdateItems(50);
  // The item is already being animated, so this call appends a key to the running animation
  // instead of adding a second listener.
  MGLBasicForm::AnimateItem(&form, item, 100, second, nullptr, zoom, 1, 1, &turn);
  EXPECT_EQ(form.GetTimerListenerCount(), 1u);
  // The first 50 finish the first key and the rest carries over into the second, so no time is
  // lost between keys.
  form.UpdateItems(100);  // 50 into the second key
  EXPECT_FLOAT_EQ(item->position[0], 100);
  EXPECT_NEAR(item->position[1], 25, 1e-3);
  EXPECT_NEAR(item->rotation, 45, 1e-3);
  // Only 50 are left in the last key; the excess is ignored and the item stops exactly on the
  // target.
  form.UpdateItems(250);
  EXPECT_FLOAT_EQ(item->position[1], 50);
  EXPECT_FLOAT_EQ(item->zoom[0], 2);
  EXPECT_EQ(form.GetTimerListenerCount(), 0u);
}

// Stopping does not freeze the item halfway: it takes the values of the last key at once, and the
// animation leaves the form.
TEST_F(FormAnimationTest, StoppingOrZeroDurationJumpsToTheLastKey) {
  MGLBasicForm form;
  auto *item = new MGLBasicForm::Image();
  form.AddItem(item, L"jumping");
  const float target[2] = {30, 40};
  MGLBasicForm::AnimateItem(&form, item, 1000, target, nullptr, nullptr, 1, 1, nullptr);
  form.UpdateItems(100);
  MGLBasicForm::StopItemAnimation(&form, item);
  EXPECT_FLOAT_EQ(item->position[0], 30);
  EXPECT_FLOAT_EQ(item->position[1], 40);
  EXPECT_EQ(form.GetTimerListenerCount(), 0u);

  const float back[2] = {0, 0};
  MGLBasicForm::AnimateItem(&form, item, 0, back, nullptr, nullptr, 1, 1, nullptr);
  // Even an update by 0 completes a key of duration 0, which therefore must not be used as a
  // divisor.
  form.UpdateItems(0);
  EXPECT_FLOAT_EQ(item->position[0], 0);
  EXPECT_EQ(form.GetTimerListenerCount(), 0u);
}

TEST_F(FormAnimationTest, DeletedItemEndsItsAnimationUntouched) {
  MGLBasicForm form;
  auto *item = new MGLBasicForm::Image();
  // This item never joins the form, so the test has to delete it itself.
  auto *gone = new MGLBasicForm::Image();
  form.AddItem(item, L"kept");
  const float target[2] = {10, 10};
  auto *animation = MGLBasicForm::AnimateItem(&form, gone, 100, target, nullptr, nullptr, 1, 1, nullptr);
  ASSERT_NE(animation, nullptr);
  form.AddTimerListener(new MGLBasicForm::ItemAnimation(item));  // an animation with no keys
  delete gone;
  // One pass ends both animations, the one whose item is gone and the one without keys, and
  // neither may touch the deleted item.
  EXPECT_TRUE(form.UpdateItems(10));
  EXPECT_EQ(form.GetTimerListenerCount(), 0u);
}

}  // namespace
}  // namespace form_test
