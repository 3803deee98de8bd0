// The basic form: item tables, draw and hit order, hover and capture, path look-up, command
// routing to the host and the timer-listener list.
#include <gtest/gtest.h>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sub_form.h"
#include "tests/movenaglx_sprite/form/form_test_support.h"

namespace form_test {
namespace {

using MovenaGL::MGLDrawImageParamList;

// Each test drives a basic form through direct calls and reads the effect from return values,
// counters or recording doubles. Items and timer listeners are made with new and handed to the
// form; the one listener a test deletes is the one its form gave up. Images and image sets stay
// with the fixture and outlast the form, a local of the test body. FindItemAt finds an item, maps
// the point into it and moves the hover state in one call, so the order of such calls matters.
// Commands and capture requests end in a RecordingHost, which only notes them.
class BasicFormTest : public FormTest {};

TEST_F(BasicFormTest, FirstItemIsDrawnLastAndHitFirst) {
  MGLBasicForm form;
  MovenaGL::MGLImage *imageA = Solid(40, 40), *imageB = Solid(40, 40), *imageC = Solid(40, 40);
  form.AddItem(PlacedImage(imageA, 0, 0), L"a");
  form.AddItem(PlacedImage(imageB, 20, 20), L"b");
  form.AddItem(PlacedImage(imageC, 100, 100), nullptr);

  MGLDrawImageParamList list;
  form.DrawItems(&list);
  // A wrong count has to stop the test, since the next lines index the list. The item added last
  // goes in first, so the one added first is painted over the others.
  ASSERT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(list.GetImages()[0], imageC);
  EXPECT_EQ(list.GetImages()[1], imageB);
  EXPECT_EQ(list.GetImages()[2], imageA);

  float local[2];
  const float onBoth[2] = {30, 30};
  // (30, 30) lies in a, which spans 0 to 40, and in b, which spans 20 to 60, so the name tells
  // which of the two wins.
  MGLBasicForm::Item *hit = form.FindItemAt(local, onBoth);
  ASSERT_NE(hit, nullptr);
  EXPECT_STREQ(hit->name, L"a");
  const float onB[2] = {50, 55};
  hit = form.FindItemAt(local, onB);
  ASSERT_NE(hit, nullptr);
  EXPECT_STREQ(hit->name, L"b");
  // The local point is the form point less the position of b: (50, 55) - (20, 20) = (30, 35).
  EXPECT_FLOAT_EQ(local[0], 30);
  EXPECT_FLOAT_EQ(local[1], 35);
  // x = 90 is past the right edges of a (40) and b (60) and short of c, which starts at 100.
  const float outside[2] = {90, 10};
  EXPECT_EQ(form.FindItemAt(local, outside), nullptr);
}

TEST_F(BasicFormTest, HitTestMapsThroughZoomRotationAndOrigin) {
  MGLBasicForm form;
  MGLBasicForm::Image *item = PlacedImage(Solid(20, 10), 100, 100);
  item->zoom[0] = item->zoom[1] = 2;
  item->rotation = 90;
  // The origin is the image point that lands on the position, here the centre of the 20 by 10
  // image; zoom and rotation work around it.
  item->origin[0] = 10;
  item->origin[1] = 5;
  form.AddItem(item, L"turned");
  // The local point (14, 9) maps to R(90) * 2 * ((14, 9) - (10, 5)) + (100, 100) = (92, 108).
  float local[2];
  const float point[2] = {92, 108};
  ASSERT_EQ(form.FindItemAt(local, point), item);
  // The way back undoes the steps in reverse: (92, 108) - (100, 100) = (-8, 8), turned back (8,
  // 8), halved (4, 4), plus the origin (14, 9). The tolerance allows for float rounding in the
  // rotation.
  EXPECT_NEAR(local[0], 14, 1e-4);
  EXPECT_NEAR(local[1], 9, 1e-4);
  // Unrotated, (120, 100) would lie on the image; turned it lies beside it.
  const float beside[2] = {120, 100};
  // (20, 0) from the position turns back to (0, -20), halves to (0, -10) and ends at local (10,
  // -5), above the top edge of the image.
  EXPECT_EQ(form.FindItemAt(local, beside), nullptr);
}

TEST_F(BasicFormTest, LeavingAnItemTellsItOnce) {
  MGLBasicForm form;
  LoggingItemListener listener;
  MGLBasicForm::Image *a = PlacedImage(Solid(10, 10), 0, 0);
  MGLBasicForm::Image *b = PlacedImage(Solid(10, 10), 20, 0);
  a->listener = b->listener = &listener;
  form.AddItem(a, L"a");
  form.AddItem(b, L"b");
  float local[2];
  const float onA[2] = {5, 5}, onB[2] = {25, 5}, onB2[2] = {26, 6}, nowhere[2] = {50, 50};
  form.FindItemAt(local, onA);
  form.FindItemAt(local, onB);
  form.FindItemAt(local, onB2);
  // The first call only sets the hover, the second leaves a, and the third stays inside b and logs
  // nothing.
  EXPECT_EQ(listener.log, (std::vector<std::string>{"leave a"}));
  EXPECT_EQ(form.GetHoverItem(), b);
  form.FindItemAt(local, nowhere);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"leave a", "leave b"}));
  EXPECT_EQ(form.GetHoverItem(), nullptr);
}

TEST_F(BasicFormTest, CaptureItemTakesEveryPointMappedIntoIt) {
  MGLBasicForm form;
  RecordingHost host;
  form.SetHostSprite(&host);
  MGLBasicForm::Image *a = PlacedImage(Solid(10, 10), 10, 10);
  MGLBasicForm::Image *b = PlacedImage(Solid(10, 10), 500, 500);
  form.AddItem(a, L"a");
  form.AddItem(b, L"b");
  a->SetCapture();
  EXPECT_EQ(host.captures, 1);
  float local[2];
  const float onB[2] = {505, 505};
  EXPECT_EQ(form.FindItemAt(local, onB), a);
  // Capture bypasses the hit test: local x is 505 - 10 = 495, far outside the image 10 wide, and a
  // is still the answer.
  EXPECT_FLOAT_EQ(local[0], 495);
  a->ReleaseCapture();
  EXPECT_EQ(host.releases, 1);
  EXPECT_EQ(form.FindItemAt(local, onB), b);
}

TEST_F(BasicFormTest, PathsReachThroughSubForms) {
  MGLBasicForm form;
  auto *panel = new MGLBasicForm::SubForm();
  auto *inner = new MGLBasicForm();
  auto *ok = new MGLBasicForm::Button();
  inner->AddItem(ok, L"ok");
  // The name "ok" is used in the inner form and in the outer one, so only the path tells the two
  // buttons apart.
  panel->SetInnerForm(inner);
  auto *button = new MGLBasicForm::Button();
  form.AddItem(button, L"ok");
  form.AddItem(panel, L"panel");
  // A second item of one name: both stay in the draw order, one of them is found.
  auto *twin = new MGLBasicForm::Image();
  form.AddItem(twin, L"ok");
  EXPECT_EQ(form.GetItemCount(), 3u);

  struct PathCase {
    const wchar_t *path;
    MGLBasicForm::Item *expected;
  };
  // A leading backslash changes nothing and a name must match whole, so "pan" misses "panel". A
  // step below an item that is no sub form, as in "ok\panel", gives null, and so do an empty path,
  // a lone backslash and a null pointer.
  const PathCase cases[] = {
      {L"\\panel\\ok", ok}, {L"panel\\ok", ok}, {L"panel", panel},   {L"\\panel", panel}, {L"ok\\panel", nullptr},
      {L"panel\\no", nullptr}, {L"", nullptr}, {L"\\", nullptr},  {L"pan", nullptr},     {nullptr, nullptr},
  };
  for (const PathCase &c : cases) {
    EXPECT_EQ(form.FindItem(c.path), c.expected) << (c.path != nullptr ? std::wstring(c.path).size() : 0);
  }
  MGLBasicForm::Item *found = form.FindItem(L"ok");
  // Either item is accepted, so callers must not count on which of two equal names is found.
  EXPECT_TRUE(found == button || found == twin);
}

TEST_F(BasicFormTest, InnerButtonPressReachesTheTopHost) {
  MGLBasicForm form;
  RecordingHost host;
  form.SetHostSprite(&host);
  auto *panel = new MGLBasicForm::SubForm();
  auto *inner = new MGLBasicForm();
  auto *ok = new MGLBasicForm::Button();
  ok->SetImageSet(Set({{L"normal", Solid(10, 10)}}));
  inner->AddItem(ok, L"ok");
  panel->SetInnerForm(inner);
  form.AddItem(panel, L"panel");

  const float point[2] = {1, 1};
  // The press goes straight to the inner button with a point of its own, so no hit test in the
  // outer form takes part.
  EXPECT_TRUE(ok->OnButtonDown(point, 0));
  // The name posted is the bare "ok" without the "panel" step, and the value 1 arrives as param,
  // not as code.
  EXPECT_EQ(host.posted, (std::vector<PostedCommand>{{L"ok", 1, 0, 0, false}}));

  // A listener on the owner item that takes the command stops it there.
  LoggingItemListener listener;
  listener.takeCommands = true;
  panel->listener = &listener;
  ok->OnButtonDown(point, 0);
  EXPECT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"command ok 1"}));

  // An unnamed sender, or a form without host, posts nothing.
  MGLBasicForm lonely;
  // This form still has its host, so only the missing name can stop the command.
  auto *unnamed = new MGLBasicForm::Button();
  form.AddItem(unnamed, nullptr);
  EXPECT_FALSE(form.OnItemCommand(unnamed, 1, nullptr));
  auto *hostless = new MGLBasicForm::Button();
  lonely.AddItem(hostless, L"x");
  EXPECT_FALSE(lonely.OnItemCommand(hostless, 1, nullptr));
}

TEST_F(BasicFormTest, CommandParameterTextGivesCodePriorityAndOverwritable) {
  struct ParameterCase {
    const wchar_t *text;
    int64_t code;
    int32_t priority;
    bool overwritable;
  };
  const ParameterCase cases[] = {
      {nullptr, 0, 0, false},
      {L"code=\"5\" overwitable=\"true\"", 5, 0, true},
      {L"overwitable=\"TRUE\"", 0, 0, false},
      {L"priority=\"-3\" code=\"x\"", 0, -3, false},
      {L"overwritable=\"true\"", 0, 0, false},  // the attribute's own spelling counts
      {L"code=\"7", 7, 0, false},              // cut short: the forgiving reader keeps the value
      {L"", 0, 0, false},
  };
  for (const ParameterCase &c : cases) {
    const MGLBasicForm::CommandParameter read = MGLBasicForm::ReadCommandParameter(c.text);
    // A std::wstring cannot be built from a null pointer, so the null row gets a label of its own.
    const std::wstring label = c.text != nullptr ? c.text : L"(null)";
    EXPECT_EQ(read.code, c.code) << std::string(label.begin(), label.end());
    EXPECT_EQ(read.priority, c.priority) << std::string(label.begin(), label.end());
    EXPECT_EQ(read.overwritable, c.overwritable) << std::string(label.begin(), label.end());
  }

  MGLBasicForm form;
  RecordingHost host;
  form.SetHostSprite(&host);
  auto *item = new MGLBasicForm::Image();
  form.AddItem(item, L"volume");
  // The value 40 travels as param while the 5 from the text becomes code; both are int64_t, so
  // swapping them would still compile.
  EXPECT_TRUE(form.OnItemCommand(item, 40, L"code=\"5\" overwitable=\"true\""));
  EXPECT_EQ(host.posted, (std::vector<PostedCommand>{{L"volume", 40, 5, 0, true}}));
}

// A listener that answers a fixed code and counts what it was asked.
class CodedTimerListener : public MGLBasicForm::TimerListener {
 public:
  CodedTimerListener(int32_t code, int *deleted) : code_(code), deleted_(deleted) {}
  ~CodedTimerListener() override { ++*deleted_; }
  int32_t OnTimer(MGLBasicForm *, uint32_t) override {
    ++ticks;
    return code_;
  }
  // Code 2 leaves the listener to the test when the form ends; for the other codes the answer 1
  // lets the form delete it.
  int32_t OnFormReleased(MGLBasicForm *) override { return code_ == 2 ? 2 : 1; }
  int32_t Stop(MGLBasicForm *) override {
    ++stops;
    return code_;
  }
  int ticks = 0, stops = 0;

 private:
  int32_t code_;
  int *deleted_;
};

// The counter is declared outside the inner block, so destructors run by the ending form can still
// write to it and the test can read it afterwards.
TEST_F(BasicFormTest, TimerListenersAreDisposedByTheirCode) {
  int deleted = 0;
  auto *keep = new CodedTimerListener(0, &deleted);
  auto *remove = new CodedTimerListener(1, &deleted);
  auto *detach = new CodedTimerListener(2, &deleted);
  {
    MGLBasicForm form;
    form.AddTimerListener(keep);
    form.AddTimerListener(remove);
    form.AddTimerListener(detach);
    EXPECT_TRUE(form.UpdateItems(10));
    EXPECT_TRUE(form.IsDirty());
    // One pass asks all three: code 0 stays listed, code 1 is deleted, and code 2 leaves the list
    // undeleted.
    EXPECT_EQ(form.GetTimerListenerCount(), 1u);
    EXPECT_EQ(form.GetTimerListenerAt(0), keep);
    EXPECT_EQ(deleted, 1);  // removed and deleted; the detached one lives on
    EXPECT_EQ(keep->ticks, 1);

    form.ClearDirty();
    EXPECT_TRUE(form.UpdateItems(10));  // a present listener changes the form
    form.RemoveTimerListener(detach);    // not in the list: nothing
    EXPECT_EQ(detach->stops, 0);

    form.ReleaseTimerListenerAt(5, 1);  // past the end: the list grows with empty entries
    // Index 5 needs six entries, so the list grows from 1 to 6; the next pass drops the empty
    // ones, even with no time elapsed.
    EXPECT_EQ(form.GetTimerListenerCount(), 6u);
    form.UpdateItems(0);
    EXPECT_EQ(form.GetTimerListenerCount(), 1u);
  }
  EXPECT_EQ(deleted, 2);  // the form deleted the kept one with itself
  delete detach;
}

// Removes another listener of its form on its first tick.
class RemovingTimerListener : public MGLBasicForm::TimerListener {
 public:
  int32_t OnTimer(MGLBasicForm *form, uint32_t) override {
    ++ticks;
    if (victim != nullptr) form->RemoveTimerListener(victim);
    // Cleared after the removal, so a later tick does not use a pointer to a listener that may be
    // gone.
    victim = nullptr;
    return 0;
  }
  int32_t OnFormReleased(MGLBasicForm *) override { return 1; }
  int32_t Stop(MGLBasicForm *) override { return 1; }
  MGLBasicForm::TimerListener *victim = nullptr;
  int ticks = 0;
};

// The removal hits index 0 while index 1 is running. If the list closed up at once, last would
// move from index 2 to 1, and a loop stepping on to 2 would miss it.
TEST_F(BasicFormTest, ListenerRemovedDuringAPassLeavesTheOthersTicked) {
  MGLBasicForm form;
  auto *first = new RemovingTimerListener();
  auto *remover = new RemovingTimerListener();
  auto *last = new RemovingTimerListener();
  form.AddTimerListener(first);
  form.AddTimerListener(remover);
  form.AddTimerListener(last);
  remover->victim = first;  // an entry before the one running
  form.UpdateItems(1);
  EXPECT_EQ(last->ticks, 1);
  EXPECT_EQ(form.GetTimerListenerCount(), 2u);
}

TEST_F(BasicFormTest, ItemChangesMarkEveryFormUpTheChain) {
  MGLBasicForm outer;
  auto *panel = new MGLBasicForm::SubForm();
  auto *inner = new MGLBasicForm();
  auto *image = new MGLBasicForm::Image();
  inner->AddItem(image, L"picture");
  panel->SetInnerForm(inner);
  outer.AddItem(panel, L"panel");
  EXPECT_TRUE(outer.IsDirty());  // new items are something to show
  // Adding items set both flags, so both are cleared first; otherwise the checks after SetImage
  // would pass without it.
  inner->ClearDirty();
  outer.ClearDirty();
  image->SetImage(Solid(4, 4));
  EXPECT_TRUE(inner->IsDirty());
  EXPECT_TRUE(outer.IsDirty());
  outer.ClearDirty();
  image->SetImage(image->GetImage());  // the same image changes nothing
  EXPECT_FALSE(outer.IsDirty());
}

}  // namespace
}  // namespace form_test
