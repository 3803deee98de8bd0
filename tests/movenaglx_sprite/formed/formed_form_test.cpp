// The formed sprite with a basic form of item doubles: ids that name form items before child
// sprites, the pointer taken by items first, the wheel in notches, the first item drawn last
// and hit first, and the timer's redraw of a changed form.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_image_set.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "sprite/sprite_test_support.h"
#include "system/object/s_reference.h"
#include "tests/movenaglx_sprite/form/form_test_support.h"

namespace {

using MovenaGL::MGLBasicForm;
using MovenaGL::MGLSpriteFormed;

// An item over the rectangle (x, y, width, height) that logs what reaches it.
class FormItemDouble : public MGLBasicForm::Item {
 public:
  // The log and the image are kept as bare pointers, so both must outlive the item.
  FormItemDouble(std::string tag, std::vector<std::string> *log, MovenaGL::MGLImageObject *image)
      : tag_(std::move(tag)), log_(log), image_(image) {}
  void Draw(MovenaGL::MGLDrawImageParamList *list) override {
    MovenaGL::MGLPaintParam param{};
    // Only x is filled in and the rest of the param stays zero, which is enough here because the
    // tests read the count and order of the images, not where they are painted.
    param.ptPaintX = x;
    list->AddImage(param, image_, nullptr);
  }
  bool Update(uint32_t) override { return changeOnUpdate; }
  // The query is logged before the answer, so misses show up as well. The ranges are half open:
  // with x = 0 and width 20, a point at 20 is already outside.
  bool IsHitAt(const float point[2]) override {
    log_->push_back(tag_ + ".hit?");
    return point[0] >= x && point[0] < x + width && point[1] >= y && point[1] < y + height;
  }
  void OnMouseMove(const float[2]) override { log_->push_back(tag_ + ".move"); }
  void OnMouseLeave() override { log_->push_back(tag_ + ".leave"); }
  bool OnMouseWheel(const float[2], float delta) override {
    // std::to_string writes six decimals, so a delta of 1 is logged as "wheel1.000000", the text
    // the wheel test looks for.
    log_->push_back(tag_ + ".wheel" + std::to_string(delta));
    return true;
  }
  bool OnButtonDown(const float[2], uint32_t button) override {
    log_->push_back(tag_ + ".down" + std::to_string(button));
    return true;
  }
  uint32_t GetValue() override { return value; }
  void SetValue(uint32_t newValue) override { value = newValue; }
  // Starts away from 0, so a stored 0 can be told from a value that was not written.
  uint32_t value = 7;
  bool changeOnUpdate = false;

 private:
  std::string tag_;
  std::vector<std::string> *log_;
  MovenaGL::MGLImageObject *image_;
};

class RecordingChildSprite : public MovenaGL::MGLSprite {
 public:
  std::vector<int32_t> scrollPositions;
  int moves = 0;
  void SetScrollPos(int32_t position, int32_t) override { scrollPositions.push_back(position); }
  bool OnMouseMove(double x, double y, uint64_t flags) override {
    ++moves;
    // The base class still handles the move after it is counted, so the double answers as a plain
    // sprite would.
    return MGLSprite::OnMouseMove(x, y, flags);
  }
};

class FormedWithForm : public sprite_test::SpriteTest {
 protected:
  // The first item covers 0 to 20 on both axes and the second 10 to 30, so they overlap from 10 to
  // 20. The child covers 0 to 100 and lies under both, which lets a test see whether an event
  // stops at the items or goes on to the children.
  void SetUp() override {
    SpriteTest::SetUp();
    imageA_.reset(sprite_test::MakeSolidImage(2, 2, 0xFFFF0000));
    imageB_.reset(sprite_test::MakeSolidImage(2, 2, 0xFF0000FF));
    auto *form = new MGLBasicForm();
    first_ = new FormItemDouble("first", &log_, imageA_.get());
    first_->x = 0;
    first_->y = 0;
    first_->width = first_->height = 20;
    second_ = new FormItemDouble("second", &log_, imageB_.get());
    second_->x = 10;
    second_->y = 10;
    second_->width = second_->height = 20;
    form->AddItem(first_, L"first");
    form->AddItem(second_, L"second");
    formed_.SetForm(form);
    child_ = new RecordingChildSprite();
    // The child has the same id as the first item, so one call by id shows whether it reaches the
    // item, the child or both.
    child_->SetId(SSystem::SString(L"first"));
    child_->SetClickableRect(0, 0, 100, 100);
    formed_.AddOwnedChild(child_);
  }

  std::vector<std::string> log_;
  std::unique_ptr<MovenaGL::MGLImage> imageA_, imageB_;
  FormItemDouble *first_ = nullptr;
  FormItemDouble *second_ = nullptr;
  RecordingChildSprite *child_ = nullptr;
  std::unique_ptr<MovenaGL::MGLBasicFormImageSet> buttonSet_;
  // Members end in reverse order, so the formed sprite and its items go before the log, the images
  // and the button set they point to. Keep it declared last.
  MGLSpriteFormed formed_;
};

TEST_F(FormedWithForm, IdsReachTheFormItemAndTheChild) {
  formed_.SetSpriteScrollPos(L"first", -5, 0);
  EXPECT_EQ(first_->value, 0u) << "the item gets the larger of the value and 0";
  EXPECT_EQ(child_->scrollPositions, std::vector<int32_t>{-5}) << "the child gets the value itself";
  EXPECT_EQ(formed_.GetSpriteScrollPos(L"\\first", 0), 0) << "a leading backslash is skipped";

  formed_.SetSpriteVisible(L"first", false);
  EXPECT_FALSE(first_->visible);
  EXPECT_FALSE(child_->IsVisible());
  // Only the item is shown again and the child stays hidden, so the true below cannot come from
  // the child.
  first_->visible = true;
  EXPECT_TRUE(formed_.IsSpriteVisible(L"first")) << "the form item answers";
  EXPECT_TRUE(formed_.GetForm()->IsDirty());

  formed_.SetSpriteTransparency(L"second", 99);
  EXPECT_EQ(formed_.GetSpriteTransparency(L"second"), 99);
  EXPECT_EQ(formed_.GetSpriteTransparency(L"nothing"), 0);

  MovenaGL::MGLSpriteRect rect{0, 0, -1, -1};
  ASSERT_TRUE(formed_.GetSpriteRectangle(L"second", &rect));
  // The item spans x from 10 to 30; the left edge is reported one lower, at 9, and the right edge
  // at 30.
  EXPECT_EQ(rect.left, 9);
  EXPECT_EQ(rect.right, 30);
}

TEST_F(FormedWithForm, SpriteItemWithoutSpriteTakesTheTextAndStops) {
  auto *item = new MGLBasicForm::Sprite();
  formed_.GetForm()->AddItem(item, L"label");
  auto *child = new MovenaGL::MGLSprite();
  child->SetId(SSystem::SString(L"label"));
  formed_.AddOwnedChild(child);
  formed_.SetSpriteText(L"label", SSystem::SString(L"hello"));
  // The item and the child share the id "label". The item has no sprite to hold the text and does
  // not pass it on, so the length read back is 0 and not the 5 of "hello".
  EXPECT_EQ(formed_.GetSpriteText(L"label").GetLength(), 0u);
}

TEST_F(FormedWithForm, CheckingAFormButtonShowsTheStateOfItsFlags) {
  static constexpr const wchar_t *kFrames[] = {L"normal",  L"focus",   L"pushed",        L"pushed_focus",
                                               L"pushing", L"disable", L"pushed_disable"};
  buttonSet_ = std::make_unique<MovenaGL::MGLBasicFormImageSet>();
  for (const wchar_t *frame : kFrames) buttonSet_->AddEntry(frame, imageA_.get(), frame);
  auto *button = new MGLBasicForm::Button();
  button->SetImageSet(buttonSet_.get());
  button->toggle = true;
  formed_.GetForm()->AddItem(button, L"check");
  // Frames are compared by their position in the set, so the table can name them instead of fixing
  // numbers.
  auto frameOf = [&](const wchar_t *name) { return static_cast<uint64_t>(buttonSet_->FindFrame(name)); };

  // The rows fix which flag wins: pushing beats hover and checked, and hover only picks the focus
  // variant of the normal or pushed look. In the last row disabled beats pushing and hover.
  const struct {
    bool disabled, pushing, hover, check;
    const wchar_t *shown;
  } kRows[] = {
      {false, false, false, true, L"pushed"},        {false, false, true, true, L"pushed_focus"},
      {false, false, true, false, L"focus"},         {false, false, false, false, L"normal"},
      {false, true, true, true, L"pushing"},         {true, false, false, false, L"disable"},
      {true, true, true, true, L"pushed_disable"},
  };
  for (const auto &row : kRows) {
    // These are plain fields, so writing them leaves the shown frame alone; the frame is worked
    // out again only in the CheckSpriteButton call below.
    button->disabled = row.disabled;
    button->pushing = row.pushing;
    button->hover = row.hover;
    // Starts on a frame other than the expected one: frame 1 if 0 is expected, otherwise 0. A call
    // that changed nothing would then fail the check.
    button->SelectIndex(frameOf(row.shown) == 0 ? 1 : 0);
    // The first two rows both check the button and the next two both uncheck it, so the look must
    // be refreshed even when the checked flag keeps its value.
    formed_.CheckSpriteButton(L"check", row.check);
    EXPECT_EQ(formed_.IsSpriteButtonChecked(L"check"), row.check);
    EXPECT_EQ(button->GetSelectedIndex(), frameOf(row.shown)) << static_cast<const void *>(row.shown);
  }

  // A button that is not checkable keeps its flag and its look.
  button->toggle = false;
  button->disabled = button->pushing = button->hover = false;
  button->checked = false;
  // With all flags false a refresh would select "normal", so a frame still at "focus" shows that
  // the call did not touch the look.
  button->SelectIndex(frameOf(L"focus"));
  formed_.CheckSpriteButton(L"check", true);
  EXPECT_FALSE(formed_.IsSpriteButtonChecked(L"check"));
  EXPECT_EQ(button->GetSelectedIndex(), frameOf(L"focus"));

  // An image name the selector knows is all setSpriteImage does; an unknown one without a
  // parser leaves the item as it is.
  formed_.SetSpriteImage(L"check", L"pushing");
  EXPECT_EQ(button->GetSelectedIndex(), frameOf(L"pushing"));
  formed_.SetSpriteImage(L"check", L"no_such_frame");
  EXPECT_EQ(button->GetSelectedIndex(), frameOf(L"pushing"));
}

TEST_F(FormedWithForm, ItemsTakeThePointerFirst) {
  // (5, 5) lies in the first item only, and inside the child too, so a move passed on would raise
  // the child's count.
  EXPECT_TRUE(formed_.OnMouseMove(5, 5, 0));
  EXPECT_EQ(child_->moves, 0) << "an item under the pointer swallows the move";
  EXPECT_NE(std::find(log_.begin(), log_.end(), "first.move"), log_.end());
  log_.clear();
  EXPECT_TRUE(formed_.OnMouseWheel(15, 15, 256, 0));
  EXPECT_NE(std::find(log_.begin(), log_.end(), "first.wheel1.000000"), log_.end())
      << "the first item takes the overlap; 256 is one notch";
  log_.clear();
  // (25, 25) is past the first item's edge at 20 and inside the second. The flags hold 2 shifted
  // left by 16 bits, and the item receives button 2.
  EXPECT_TRUE(formed_.OnButtonDown(25, 25, 0x20000));
  EXPECT_NE(std::find(log_.begin(), log_.end(), "second.down2"), log_.end());
  // The press left the second item under the pointer, so it is the one told when the pointer
  // leaves the whole sprite.
  formed_.OnMouseLeave(0);
  EXPECT_NE(std::find(log_.begin(), log_.end(), "second.leave"), log_.end());
  log_.clear();
  formed_.OnMouseMove(80, 80, 0);
  EXPECT_EQ(child_->moves, 1) << "away from the items the children get the move";
}

TEST_F(FormedWithForm, FirstItemDrawsLastAndHitsFirst) {
  formed_.PrepareFrame();
  ASSERT_EQ(formed_.GetDrawList().GetCount(), 2u);
  EXPECT_EQ(formed_.GetDrawList().GetImages()[1], imageA_.get()) << "the first item is drawn last";
  log_.clear();
  // The child covers (50, 50) and could answer the hit test there, so it is removed to leave the
  // answers to the items. child_ must not be used from here on.
  formed_.RemoveAllChildren();
  EXPECT_TRUE(formed_.IsHitSprite(15, 15));
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_[0], "first.hit?");
  // (15, 15) lies in the second item as well, yet its query is not in the log.
  EXPECT_EQ(log_.size(), 1u) << "the first hit ends the search";
  EXPECT_FALSE(formed_.IsHitSprite(50, 50));

  MovenaGL::MGLSpriteRect rect{0, 0, -1, -1};
  ASSERT_TRUE(formed_.GetRectangle(&rect));
  // The items start at x = 0, so this left edge does not come from their bounds.
  EXPECT_EQ(rect.left, -4096);
}

TEST_F(FormedWithForm, TimerTurnsAChangedFormIntoAWholeRedraw) {
  MovenaGL::MGLSprite parent;
  auto *formed = new MGLSpriteFormed();
  auto *form = new MGLBasicForm();
  auto *item = new FormItemDouble("tick", &log_, imageA_.get());
  item->changeOnUpdate = true;
  form->AddItem(item, L"tick");
  formed->SetForm(form);
  parent.AddOwnedChild(formed);
  // The tick updates the items; the one that reports a change makes the form dirty, and the sprite
  // turns that flag into its own buffer state and clears it.
  formed->OnTimer(16);
  EXPECT_FALSE(form->IsDirty()) << "the flag is taken";
  EXPECT_EQ(formed->GetBufferUpdateState(), 2);
}

// What a form-clearing sprite saw; outlives the sprite, which ends with the form.
struct ClearingNotes {
  bool formEnded = false;
  bool cleared = false;
  // A copy of formEnded taken right after SetForm(nullptr) returned; false means the form was
  // still held at that moment.
  bool endedWhenCleared = false;
};

// A hosted sprite that clears the form showing it from inside one of its calls, as a hosted
// message whose command reaches a script may; it notes whether its form had ended by then.
class FormClearingSprite : public MovenaGL::MGLSprite {
 public:
  enum Pass { tick, hit, draw, press };
  FormClearingSprite(MGLSpriteFormed *host, Pass pass, ClearingNotes *notes)
      : host_(host), pass_(pass), notes_(notes) {}
  void OnTimer(uint32_t elapsed) override {
    // The form is cleared before the base call, so the rest of this method runs in a sprite whose
    // form has already been dropped by its host.
    ClearIn(tick);
    MGLSprite::OnTimer(elapsed);
  }
  bool IsHitSprite(double, double) override {
    ClearIn(hit);
    // Always a hit, so that a press at any point reaches this sprite through its item.
    return true;
  }
  void PrepareFrame() override {
    ClearIn(draw);
    MGLSprite::PrepareFrame();
  }
  bool OnButtonDown(double, double, uint64_t) override {
    ClearIn(press);
    return true;
  }

 private:
  void ClearIn(Pass pass) {
    if (pass != pass_ || notes_->cleared) return;
    // Set before SetForm, so a call that comes back in here during the clearing returns at the
    // guard above.
    notes_->cleared = true;
    host_->SetForm(nullptr);
    // Reads a member after the form was dropped. This sprite ends with that form, so the line
    // holds only because the end is put off until the running pass is over.
    notes_->endedWhenCleared = notes_->formEnded;
  }
  MGLSpriteFormed *host_;
  Pass pass_;
  ClearingNotes *notes_;
};

// The tick, the hit test, the draw list and a press each run in the items of the form they
// found: a form cleared from inside one ends when that pass is done with it.
TEST_F(FormedWithForm, FormClearedByAHostedSpriteEndsAfterThePass) {
  const struct {
    const char *label;
    FormClearingSprite::Pass pass;
  } passes[] = {{"tick", FormClearingSprite::tick},
                {"hit test", FormClearingSprite::hit},
                {"draw list", FormClearingSprite::draw},
                {"press", FormClearingSprite::press}};
  for (const auto &p : passes) {
    SCOPED_TRACE(p.label);
    MovenaGL::MGLSprite parent;
    auto *host = new MGLSpriteFormed();
    parent.AddOwnedChild(host);
    ClearingNotes notes;
    auto *form = new MGLBasicForm();
    // The probe sits in the timer-listener list just to be told of the form's release, which sets
    // formEnded.
    form->AddTimerListener(new form_test::FormEndProbe(&notes.formEnded));
    auto *hosting = new MGLBasicForm::Sprite();
    hosting->SetSprite(new FormClearingSprite(host, p.pass, &notes));
    form->AddItem(hosting, L"hosted");
    host->SetForm(form);
    switch (p.pass) {
      case FormClearingSprite::tick: host->OnTimer(16); break;
      case FormClearingSprite::hit: EXPECT_TRUE(host->IsHitSprite(1, 1)); break;
      case FormClearingSprite::draw: host->PrepareFrame(); break;
      case FormClearingSprite::press: EXPECT_TRUE(host->OnButtonDown(1, 1, 0)); break;
    }
    // If the chosen call had not reached the hosted sprite, the form would not have been cleared
    // and the checks below would say nothing.
    ASSERT_TRUE(notes.cleared);
    EXPECT_FALSE(notes.endedWhenCleared);
    // Checked once the call has returned: the release was put off to the end of the pass, not
    // dropped.
    EXPECT_TRUE(notes.formEnded);
    EXPECT_EQ(host->GetForm(), nullptr);
  }
}

// A hosted sprite that lets go of the formed sprite showing it (owned the way a script owns a
// sprite) and leaves the press or the wheel untaken: the event goes on to the formed sprite's
// own listener and children, and the sprite ends only once the event is done with it.
class HostDroppingSprite : public MovenaGL::MGLSprite {
 public:
  std::function<void()> drop;
  bool IsHitSprite(double, double) override { return true; }
  bool OnButtonDown(double, double, uint64_t) override {
    drop();
    // No member is used after drop(), and false sends the event on to the formed sprite's own
    // handling.
    return false;
  }
  bool OnMouseWheel(double, double, int32_t, uint64_t) override {
    drop();
    return false;
  }
};

TEST_F(FormedWithForm, ASpriteLetGoInsideAnItemThatLeavesTheEventUntakenEndsAfterTheEvent) {
  const struct {
    const char *label;
    void (*call)(MGLSpriteFormed *host);
  } events[] = {{"press", [](MGLSpriteFormed *host) { EXPECT_FALSE(host->OnButtonDown(1, 1, 0)); }},
                {"wheel", [](MGLSpriteFormed *host) { EXPECT_FALSE(host->OnMouseWheel(1, 1, 256, 0)); }}};
  for (const auto &event : events) {
    SCOPED_TRACE(event.label);
    auto *host = new MGLSpriteFormed();
    // The box is the sprite's only owner, so resetting this reference inside the event lets go of
    // the host while its own method is still running.
    auto owner = std::make_unique<SSystem::SSyncReference>(new MovenaGL::MGLOwningBox(host));
    SSystem::SSmartReference<MovenaGL::MGLSprite> alive(host);  // clears when the sprite ends
    auto *hosted = new HostDroppingSprite();
    hosted->drop = [&] {
      owner.reset();
      // The owner is gone but the sprite must still exist here, because the event has yet to go on
      // to its children.
      EXPECT_NE(alive.Get(), nullptr);
    };
    auto *item = new MGLBasicForm::Sprite();
    item->SetSprite(hosted);
    auto *form = new MGLBasicForm();
    form->AddItem(item, L"hosted");
    host->SetForm(form);
    // A local child, appended and not handed over. Its rectangle contains (1, 1), so the untaken
    // event reaches it after the drop.
    MovenaGL::MGLSprite child;
    child.SetClickableRect(0, 0, 10, 10);
    host->AppendChild(&child);
    event.call(host);
    EXPECT_EQ(owner, nullptr);
    // The sprite has ended by the time the event call returns, so host must not be used after it.
    EXPECT_EQ(alive.Get(), nullptr);
    // The ending sprite let go of the child, which would otherwise keep a pointer to a parent that
    // no longer exists.
    EXPECT_EQ(child.GetParent(), nullptr);
  }
}

}  // namespace
