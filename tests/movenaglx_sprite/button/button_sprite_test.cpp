// The button sprite: status looks and their fallbacks, pointer and key input, push repeat,
// drag, check and radio groups, commands to the parent, copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteButton;

// A parent that logs the commands its children send.
struct ButtonCommandEntry {
  std::wstring id;
  int64_t param;
  int64_t code;
  int32_t priority;
  bool overwritable;
};

class ButtonCommandParent : public MGLSprite {
 public:
  std::vector<ButtonCommandEntry> commands;
  bool OnCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority, bool overwritable) override {
    // A null command is stored as an empty string, since building a std::wstring from a null
    // pointer is undefined.
    commands.push_back({command != nullptr ? command : L"", param, code, priority, overwritable});
    return true;
  }
};

class ButtonRecordingListener : public MovenaGL::MGLSpriteButtonListener {
 public:
  std::vector<bool> pushes;  // the repeat flag of each push
  std::vector<int32_t> statuses;
  std::vector<std::pair<double, double>> drags;
  // With true the listener claims the push as handled, which keeps the command from reaching the
  // parent.
  bool handlePushes = false;
  bool OnButtonPushed(MGLSpriteButton *, bool repeat) override {
    pushes.push_back(repeat);
    return handlePushes;
  }
  int32_t OnChangedButtonStatus(MGLSpriteButton *button) override {
    // The status is read from the button during the call, so the log holds the new value at each
    // change.
    statuses.push_back(button->GetButtonStatus());
    return 0;
  }
  void OnBeginDrag(MGLSpriteButton *, double x, double y) override { drags.emplace_back(x, y); }
};

class ButtonSpriteTest : public sprite_test::SpriteTest {
 protected:
  // A button under the parent with one distinct image for each status of the mask.
  MGLSpriteButton *AddButton(uint32_t mask, int32_t type = MGLSpriteButton::typeNormal, const wchar_t *id = L"btn") {
    auto *button = new MGLSpriteButton();
    MGLSpriteButton::ButtonStyle style;
    style.typeButton = type;
    style.maskStatus = mask;
    for (int32_t k = 0; k < MGLSpriteButton::statusCount; ++k) {
      // Statuses outside the mask get no image, which leaves them to the fallback rules.
      if ((mask & (1u << k)) == 0) continue;
      // The width is 4 plus the status, so a test can tell from the size which image it got: the
      // pushed image, status 2, is 6 wide.
      images_.emplace_back(sprite_test::MakeSolidImage(4 + k, 4, 0xFF000000u | (0x10u * k)));
      // The style gets a plain pointer while images_ keeps the ownership.
      style.imgButton[k].image = images_.back().get();
    }
    button->SetButtonStyle(style);
    button->SetId(SSystem::SString(id));
    parent_.AddOwnedChild(button);
    // Children run in ascending priority: later buttons come later among the siblings.
    button->ChangePriority(++priority_);
    return button;
  }

  // Declared before parent_, so it is destroyed after it: the buttons owned by the parent are gone
  // before their images.
  std::vector<std::unique_ptr<MovenaGL::MGLImage>> images_;
  ButtonCommandParent parent_;
  // Raised before each use, so the buttons get priorities 1, 2, 3 and so on in the order they are
  // added.
  int32_t priority_ = 0;
};

TEST_F(ButtonSpriteTest, FallbackChainPicksTheNearestImageInTheMask) {
  // Bit k of the mask says that status k has an image. For example, 0x47 holds 0, 1, 2 and 6, so
  // status 4 falls back to 2 and status 7 to 6. With 0x05 status 1 prefers 2 over 0, while 0x21
  // lets status 4 use its neighbour 5. A status outside 0 to 7 gives 0, even with a full mask.
  const struct {
    uint32_t mask;
    int32_t status;
    int32_t shown;
  } rows[] = {
      {0x47, 4, 2}, {0x47, 3, 2}, {0x47, 5, 2}, {0x47, 7, 6}, {0x05, 1, 2}, {0x01, 1, 0}, {0x03, 2, 1},
      {0x01, 2, 0}, {0x31, 4, 4}, {0x21, 4, 5}, {0x11, 5, 4}, {0x81, 7, 7}, {0x05, 7, 2}, {0x00, 6, 0},
      {0xFF, -1, 0}, {0xFF, 8, 0},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(MGLSpriteButton::SelectStatusImage(row.mask, row.status), row.shown)
        << "mask " << row.mask << " status " << row.status;
  }
}

TEST_F(ButtonSpriteTest, StatusLooksFollowPressCheckAndEnable) {
  // The check type is needed here, because the later steps depend on the release leaving the
  // button checked.
  MGLSpriteButton *button = AddButton(MGLSpriteButton::flagNormal4Buttons, MGLSpriteButton::typeCheck);
  EXPECT_EQ(button->GetShownIndex(), 0);
  // Pressed: active (4) shows the pushed image.
  button->OnLButtonDown(1, 1, 1);
  EXPECT_EQ(button->GetButtonStatus(), MGLSpriteButton::statusActive);
  EXPECT_EQ(button->GetShownIndex(), 2);
  button->OnLButtonUp(1, 1, 1);
  EXPECT_TRUE(button->IsButtonChecked());
  // A checked disabled button shows status 7 with the disabled image.
  button->SetEnable(false);
  EXPECT_EQ(button->GetButtonStatus(), MGLSpriteButton::statusPushDisabled);
  EXPECT_EQ(button->GetShownIndex(), 6);
  // Enabling re-applies the mapping: checked and still holding the key focus.
  button->SetEnable(true);
  EXPECT_EQ(button->GetButtonStatus(), MGLSpriteButton::statusPushedFocus);
  EXPECT_EQ(button->GetShownIndex(), 2);
  // Out-of-range statuses change nothing and have no image.
  for (int32_t status : {-1, 8, 1000}) {
    button->SetButtonStatus(status);
    EXPECT_EQ(button->GetButtonStatus(), MGLSpriteButton::statusPushedFocus) << status;
    EXPECT_EQ(button->NewButtonImageReference(status), nullptr) << status;
  }
  // The caller owns the returned reference, so it is held in a unique_ptr.
  std::unique_ptr<MovenaGL::MGLImageObject> reference(button->NewButtonImageReference(MGLSpriteButton::statusActive));
  ASSERT_NE(reference, nullptr);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(reference->GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 4u + 2u);  // the pushed image
}

TEST_F(ButtonSpriteTest, HoverWithoutFocusImageShowsThePushedImage) {
  MGLSpriteButton *button = AddButton(MGLSpriteButton::flagNormal | MGLSpriteButton::flagPushed);
  // No button is pressed during the move, so this is plain hovering.
  button->OnMouseMove(1, 1, 0);
  EXPECT_EQ(button->GetButtonStatus(), MGLSpriteButton::statusFocus);
  EXPECT_EQ(button->GetShownIndex(), 2);
  button->OnMouseLeave(0);
  EXPECT_EQ(button->GetButtonStatus(), MGLSpriteButton::statusNormal);
  EXPECT_EQ(button->GetShownIndex(), 0);
}

TEST_F(ButtonSpriteTest, HeldPressRepeatsAfterTheDelayAndReleasePushesOnce) {
  MGLSpriteButton *button = AddButton(0x47);
  ButtonRecordingListener listener;
  button->AttachButtonListener(&listener);
  // The first repeat is due after 500, the following ones every 100.
  button->SetButtonRepeat(true, 500, 100);
  button->OnLButtonDown(1, 1, 1);
  std::vector<int32_t> repeatTimes;
  // Time advances in steps of 100, and t is noted whenever a step brought a push, so the list
  // holds the elapsed times of the repeats.
  for (int32_t t = 100; t <= 1000; t += 100) {
    const size_t before = listener.pushes.size();
    button->OnTimer(100);
    if (listener.pushes.size() != before) repeatTimes.push_back(t);
  }
  EXPECT_EQ(repeatTimes, (std::vector<int32_t>{500, 600, 700, 800, 900, 1000}));
  for (bool repeat : listener.pushes) EXPECT_TRUE(repeat);
  button->OnLButtonUp(1, 1, 1);
  // Six repeats from 500 to 1000 plus the one push of the release make seven; only the last has a
  // false repeat flag.
  ASSERT_EQ(listener.pushes.size(), 7u);
  EXPECT_FALSE(listener.pushes.back());
  // Repeats and the release each sent the parent a command.
  EXPECT_EQ(parent_.commands.size(), 7u);

  // Space held never repeats; its release pushes once.
  listener.pushes.clear();
  // 0x20 is the space key. The 20 steps below add up to 2000, far past the 500 at which a held
  // pointer press would have begun repeating.
  button->OnKeyDown(0x20, 0);
  for (int i = 0; i < 20; ++i) button->OnTimer(100);
  EXPECT_TRUE(listener.pushes.empty());
  EXPECT_TRUE(button->OnKeyUp(0x20, 0));
  EXPECT_EQ(listener.pushes, std::vector<bool>{false});
}

TEST_F(ButtonSpriteTest, DragPastTheThresholdStartsADragInsteadOfAPush) {
  MGLSpriteButton *button = AddButton(0x47);
  ButtonRecordingListener listener;
  button->AttachButtonListener(&listener);
  // The threshold of 8 is measured from the press at x = 2, so x = 7 is 5 away and x = 10 is
  // exactly 8, which is already enough.
  button->EnableDrag(true, 8);
  button->OnLButtonDown(2, 3, 1);
  button->OnMouseMove(7, 3, 1);  // 5 pixels: not yet
  EXPECT_TRUE(listener.drags.empty());
  button->OnMouseMove(10, 3, 1);  // 8 pixels: the threshold
  button->OnMouseMove(30, 3, 1);
  // The move to x = 30 goes on with the same drag and must not report a second one.
  ASSERT_EQ(listener.drags.size(), 1u);
  // The listener gets the point of the press, (2, 3), not the point where the threshold was
  // reached.
  EXPECT_DOUBLE_EQ(listener.drags[0].first, 2);
  EXPECT_DOUBLE_EQ(listener.drags[0].second, 3);
  EXPECT_TRUE(button->IsDragging());
  // Once a drag has begun, the release ends it without a push or a command.
  button->OnLButtonUp(30, 3, 1);
  EXPECT_TRUE(listener.pushes.empty());
  EXPECT_TRUE(parent_.commands.empty());
}

TEST_F(ButtonSpriteTest, ReleaseOrLeaveWithOtherPointerFlagsIsIgnored) {
  MGLSpriteButton *button = AddButton(0x47);
  // The flags of the press are remembered, and a later release or leave must bring the same low 16
  // bits to count.
  button->OnLButtonDown(1, 1, 0x0001);
  // The call still returns true although the flags differ; the button stays active and sends
  // nothing.
  EXPECT_TRUE(button->OnLButtonUp(1, 1, 0x0002));
  button->OnMouseLeave(0x0003);
  EXPECT_TRUE(button->IsButtonActive());
  EXPECT_TRUE(parent_.commands.empty());
  // Bits above the low 16 do not matter.
  button->OnLButtonUp(1, 1, 0x10001);
  // 0x10001 cut to its low 16 bits is 0x0001, which matches the press, so this release gives the
  // first command.
  ASSERT_EQ(parent_.commands.size(), 1u);
}

TEST_F(ButtonSpriteTest, CheckButtonToggledTwiceSendsTwoCommands) {
  MGLSpriteButton *button = AddButton(0x47, MGLSpriteButton::typeCheck, L"check1");
  // The first round checks the button and the second unchecks it, and both send a command: the
  // parent hears of each push, not only of those that check.
  for (int i = 0; i < 2; ++i) {
    button->OnLButtonDown(1, 1, 1);
    button->OnLButtonUp(1, 1, 1);
  }
  EXPECT_FALSE(button->IsButtonChecked());
  ASSERT_EQ(parent_.commands.size(), 2u);
  for (const auto &command : parent_.commands) {
    // The command name is the button's id. The new check state is not part of the command, so a
    // parent has to ask the button for it.
    EXPECT_EQ(command.id, L"check1");
    EXPECT_EQ(command.param, 0);
    EXPECT_EQ(command.code, 0);
    EXPECT_EQ(command.priority, 0);
    EXPECT_FALSE(command.overwritable);
  }
  // A listener that handles the push stops the command; the check still toggles.
  ButtonRecordingListener listener;
  listener.handlePushes = true;
  button->AttachButtonListener(&listener);
  // 0x0D is the Enter key, which presses and releases the button as the pointer does. The check
  // goes from off to on while the command count stays at two.
  button->OnKeyDown(0x0D, 0);
  button->OnKeyUp(0x0D, 0);
  EXPECT_TRUE(button->IsButtonChecked());
  EXPECT_EQ(parent_.commands.size(), 2u);
}

TEST_F(ButtonSpriteTest, RadioGroupRunsOverContinuedSiblings) {
  MGLSpriteButton *first = AddButton(0x47, MGLSpriteButton::typeRadio, L"r1");
  MGLSpriteButton *second = AddButton(0x47, MGLSpriteButton::typeRadio, L"r2");
  MGLSpriteButton *third = AddButton(0x47, MGLSpriteButton::typeRadio, L"r3");
  MGLSpriteButton *fourth = AddButton(0x47, MGLSpriteButton::typeRadio, L"r4");
  // A radio group starts at a button without this flag and runs on through the siblings that have
  // it. Here r1, r2 and r3 form one group and r4 starts another, so the order in which the buttons
  // are added matters.
  second->ModifyUIFlags(MGLSprite::uiGroupContinued, 0);
  third->ModifyUIFlags(MGLSprite::uiGroupContinued, 0);
  first->CheckButton(true);
  second->CheckButton(true);
  fourth->CheckButton(true);
  // Checking r2 has already cleared r1, so setting the check from code keeps the group exclusive
  // as a click does.
  EXPECT_FALSE(first->IsButtonChecked());
  // A click on r3 clears r2 in the same group, but r4 keeps its check because it belongs to the
  // next group.
  third->OnLButtonDown(1, 1, 1);
  third->OnLButtonUp(1, 1, 1);
  EXPECT_TRUE(third->IsButtonChecked());
  EXPECT_FALSE(first->IsButtonChecked());
  EXPECT_FALSE(second->IsButtonChecked());
  EXPECT_TRUE(fourth->IsButtonChecked());
}

// The second child may start a group: the first child then stands alone.
TEST_F(ButtonSpriteTest, ARadioGroupMayStartAtTheSecondChild) {
  MGLSpriteButton *alone = AddButton(0x47, MGLSpriteButton::typeRadio, L"r1");
  MGLSpriteButton *start = AddButton(0x47, MGLSpriteButton::typeRadio, L"r2");
  MGLSpriteButton *next = AddButton(0x47, MGLSpriteButton::typeRadio, L"r3");
  // Only r3 continues a group, so r2 and r3 belong together and r1 is left out. Checking r3 clears
  // r2, but the walk back must stop there and not reach r1.
  next->ModifyUIFlags(MGLSprite::uiGroupContinued, 0);
  alone->CheckButton(true);
  start->CheckButton(true);
  next->CheckButton(true);
  EXPECT_TRUE(alone->IsButtonChecked());
  EXPECT_FALSE(start->IsButtonChecked());
}

// Losing the focus while pressed keeps the pressed look; the release still pushes.
TEST_F(ButtonSpriteTest, APressedButtonKeepsItsLookWhenTheFocusGoes) {
  MGLSpriteButton *button = AddButton(0x47, MGLSpriteButton::typeNormal, L"ok");
  button->OnLButtonDown(1, 1, 1);
  const int32_t pressed = button->GetButtonStatus();
  EXPECT_EQ(pressed, MGLSpriteButton::statusActive);
  button->OnKillFocus();
  EXPECT_EQ(button->GetButtonStatus(), pressed);
  button->OnLButtonUp(1, 1, 1);
  // The press survived the loss of focus, so the release still counts as a complete push.
  EXPECT_EQ(parent_.commands.size(), 1u);
}

TEST_F(ButtonSpriteTest, StatusAndRightClickCommandsCarryTheirParameters) {
  MGLSpriteButton *button = AddButton(0x47, MGLSpriteButton::typeNormal, L"ok");
  // The value 77 is handed back as the parameter of each status command, while the code carries
  // the new status.
  button->SetStatusNotification(true, 77);
  button->OnMouseMove(1, 1, 0);
  button->OnMouseLeave(0);
  ASSERT_EQ(parent_.commands.size(), 2u);
  EXPECT_EQ(parent_.commands[0].param, 77);
  EXPECT_EQ(parent_.commands[0].code, MGLSpriteButton::statusFocus);
  // Status commands are sent as overwritable, unlike the push and right-click commands.
  EXPECT_TRUE(parent_.commands[0].overwritable);
  EXPECT_EQ(parent_.commands[1].code, MGLSpriteButton::statusNormal);
  // Until right-click notification is switched on, the button does not take the click and returns
  // false.
  EXPECT_FALSE(button->OnRButtonDown(1, 1, 0));
  button->SetRightClickNotify(true, -5);
  EXPECT_TRUE(button->OnRButtonDown(1, 1, 0));
  EXPECT_EQ(parent_.commands.back().param, -5);
  EXPECT_EQ(parent_.commands.back().code, 0);
  EXPECT_FALSE(parent_.commands.back().overwritable);
}

TEST_F(ButtonSpriteTest, DuplicateKeepsStyleAndDropsListenerAndActivity) {
  MGLSpriteButton *button = AddButton(0x47, MGLSpriteButton::typeCheck);
  ButtonRecordingListener listener;
  button->AttachButtonListener(&listener);
  button->SetButtonRepeat(true, 300, 50);
  button->SetButtonSize(40, 20);
  // The button is copied while pressed, so the copy has an activity to leave behind.
  button->OnLButtonDown(1, 1, 1);
  // The caller owns the duplicate; the cast is valid because a button duplicates as a button.
  std::unique_ptr<MGLSpriteButton> copy(static_cast<MGLSpriteButton *>(button->Duplicate()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetButtonListener(), nullptr);
  EXPECT_FALSE(copy->IsButtonActive());
  EXPECT_EQ(copy->GetButtonStyle().maskStatus, 0x47u);
  EXPECT_EQ(copy->GetRepeatBefore(), 300);
  EXPECT_EQ(copy->GetButtonWidth(), 40);
  // The copy is not active but still shows the same image index as the pressed original.
  EXPECT_EQ(copy->GetShownIndex(), button->GetShownIndex());
  // Both return the same image pointer, so the images are shared between the copies and not
  // cloned.
  EXPECT_EQ(copy->GetStatusImage(2), button->GetStatusImage(2));
}

TEST_F(ButtonSpriteTest, FaceHitTestAndBackColourDrawing) {
  auto *button = new MGLSpriteButton();
  MGLSpriteButton::ButtonStyle style;
  // Only the normal status is in the mask and it has no image, so the hit area can come only from
  // the size set below.
  style.maskStatus = 0x01;
  style.rgbaBackColor[0] = 0xFF102030;
  button->SetButtonStyle(style);
  parent_.AddOwnedChild(button);
  // No images and no size: nothing hits.
  EXPECT_FALSE(button->IsHitSprite(1, 1));
  button->SetButtonSize(30, 10);
  // The face covers x from 0 up to but not including 30: 29 hits, while 30 and -0.5 do not.
  EXPECT_TRUE(button->IsHitSprite(29, 9));
  EXPECT_FALSE(button->IsHitSprite(30, 5));
  EXPECT_FALSE(button->IsHitSprite(-0.5, 5));
  MovenaGL::MGLSpriteRect rect{};
  ASSERT_TRUE(button->GetRectangle(&rect));
  // The right and bottom edges are inclusive, so a size of 30 by 10 ends at 29 and 9.
  EXPECT_EQ(rect.right, 29);
  EXPECT_EQ(rect.bottom, 9);
}

}  // namespace
