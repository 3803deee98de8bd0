// The mouse scroller on the fake clock: the click threshold, drags that move and clamp the
// target, velocities from drag steps and the wheel, decay by the decay base over time, the
// press-first path around children, scroll bars, and the window's hover refresh after a glide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/widget/mglx_sprite_mouse_scroller.h"
#include "common/movenaglx/sprite/widget/mglx_widget_window_hooks.h"
#include "sprite/sprite_test_support.h"
#include "tests/system/fake_clock.h"

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteMouseScroller;

// Logs each call and gives fixed answers that differ between methods: true from AfterButtonDown
// and OnMouseMove, false from the other handlers. Where the scroller's own answer is the opposite,
// a test can tell whether the listener was asked.
class ScrollerListenerDouble : public MovenaGL::MGLSpriteMouseScrollerListener {
 public:
  std::vector<std::string> log;
  bool AfterButtonDown(MGLSprite *, uint64_t, double, double) override {
    log.push_back("after-down");
    return true;
  }
  bool AfterButtonUp(MGLSprite *, uint64_t, double, double) override {
    log.push_back("after-up");
    return false;
  }
  bool OnButtonDown(MGLSprite *, uint64_t, double, double) override {
    log.push_back("down");
    return false;
  }
  bool OnButtonUp(MGLSprite *, uint64_t, double, double) override {
    log.push_back("up");
    return false;
  }
  void OnScrolled(MGLSprite *) override { log.push_back("scrolled"); }
  bool OnMouseMove(MGLSprite *, uint64_t, double, double) override {
    log.push_back("move");
    return true;
  }
  bool OnMouseWheel(MGLSprite *, int32_t, uint64_t, double, double) override {
    log.push_back("wheel");
    return false;
  }
};

class ScrollPosRecorder : public MGLSprite {
 public:
  std::vector<std::pair<int32_t, int32_t>> positions;
  // Records without calling the base, so what is kept is exactly what the scroller sent, as
  // position and direction.
  void SetScrollPos(int32_t position, int32_t direction) override { positions.emplace_back(position, direction); }
};

// A child that reports every point of its image as a hit.
class HitChildDouble : public MGLSprite {
 public:
  bool HitTestChildAt(double, double) override { return true; }
};

// Puts a scroller and a logging listener on one sprite that parent_ owns. The tests call the
// scroller's handlers directly and read the outcome from the sprite's position.
class MouseScroller : public sprite_test::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    sprite_ = new MGLSprite();
    parent_.AddOwnedChild(sprite_);
    scroller_ = std::make_unique<MGLSpriteMouseScroller>();
    scroller_->AttachTo(sprite_);
    scroller_->SetListener(&listener_);
  }
  void TearDown() override {
    // The sprites go first, while the scroller attached to them still exists; the reverse order
    // would leave them with a dead scroller.
    parent_.RemoveAllChildren();
    scroller_.reset();
  }
  // Points into the sprite, so a later read through it sees the new position; a test that needs
  // the old value has to copy it.
  const double *Position() { return sprite_->GetParameter().vDst; }

  ruxal_test::FakeClock clock_;
  ScrollerListenerDouble listener_;
  MGLSprite parent_;
  MGLSprite *sprite_ = nullptr;
  std::unique_ptr<MGLSpriteMouseScroller> scroller_;
};

TEST_F(MouseScroller, PressWithinTheThresholdIsDeliveredAsAClick) {
  // The threshold includes 16 itself: a travel of 16.0 is still a click, 16.1 is a drag.
  struct {
    double travel;
    bool click;
  } const rows[] = {{16.0, true}, {16.1, false}, {3.0, true}};
  for (const auto &row : rows) {
    listener_.log.clear();
    EXPECT_TRUE(scroller_->AfterButtonDown(sprite_, 0, 0, 0));
    EXPECT_TRUE(scroller_->IsDragging());
    // False although the listener would answer true, so a move during a drag is not forwarded.
    EXPECT_FALSE(scroller_->OnMouseMove(sprite_, 0, row.travel, 0));
    // The press is held back until here: the listener hears of it at the release, once it is known
    // that the pointer stayed within the threshold.
    scroller_->OnButtonUp(sprite_, 0, row.travel, 0);
    EXPECT_FALSE(scroller_->IsDragging());
    const bool clicked = std::find(listener_.log.begin(), listener_.log.end(), "after-down") != listener_.log.end();
    EXPECT_EQ(clicked, row.click) << row.travel;
  }
}

TEST_F(MouseScroller, DragMovesTheTargetWithinTheBoundsAndSetsTheVelocity) {
  scroller_->SetAxes(MGLSpriteMouseScroller::axisHorizontal | MGLSpriteMouseScroller::axisVertical);
  // The vertical bounds are given as 0 and -50 and act as the range -50 to 0.
  scroller_->SetBounds(-100, 0, 100, -50);  // either order
  scroller_->AfterButtonDown(sprite_, 0, 10, 10);
  ruxal_test::FakeClock::AdvanceMs(20);
  // 20 and -10 pixels in 0.02 s make 1000 and -500 pixels a second.
  scroller_->OnMouseMove(sprite_, 0, 30, 0);  // (+20, -10) in 20 ms
  EXPECT_DOUBLE_EQ(Position()[0], 20);
  EXPECT_DOUBLE_EQ(Position()[1], -10);
  EXPECT_DOUBLE_EQ(scroller_->GetVelocityX(), 1000);
  EXPECT_DOUBLE_EQ(scroller_->GetVelocityY(), -500);
  // With no time elapsed a velocity would need a division by zero, so the former one stays. The
  // position still moves: 20 + 470 = 490 is held to 100, and -10 - 500 = -510 to -50.
  scroller_->OnMouseMove(sprite_, 0, 500, -500);  // the same millisecond: velocity kept, position clamped
  EXPECT_DOUBLE_EQ(Position()[0], 100);
  EXPECT_DOUBLE_EQ(Position()[1], -50);
  EXPECT_DOUBLE_EQ(scroller_->GetVelocityX(), 1000);
  EXPECT_EQ(std::count(listener_.log.begin(), listener_.log.end(), "scrolled"), 2);
}

TEST_F(MouseScroller, DefaultBoundsPinTheTargetAtTheOrigin) {
  scroller_->SetAxes(MGLSpriteMouseScroller::axisHorizontal);
  // With the default bounds of 0 the first drag step pulls a sprite placed elsewhere to the
  // origin, so bounds have to be set before dragging one.
  sprite_->SetPosition(30, 40);
  scroller_->AfterButtonDown(sprite_, 0, 0, 0);
  scroller_->OnMouseMove(sprite_, 0, 5, 5);
  EXPECT_DOUBLE_EQ(Position()[0], 0);
  EXPECT_DOUBLE_EQ(Position()[1], 0) << "clamped on the axis that is off too";
}

TEST_F(MouseScroller, GlideDecaysByTheBaseOverTime) {
  scroller_->SetAxes(MGLSpriteMouseScroller::axisHorizontal);
  scroller_->SetBounds(-1000, 0, 1000, 0);
  // The step is the smaller of the clock's time and the elapsed argument. 500 ms against 1000
  // gives 100 x 0.1^0.5, about 31.6; 500 against 100 gives 100 x 0.1^0.1, about 79.4.
  struct {
    const char *name;
    double decay;
    uint64_t waitMs;
    uint32_t elapsed;
    double velocity;
  } const rows[] = {
      {"half a second keeps 0.1^0.5", 0.1, 500, 1000, 100 * std::pow(0.1, 0.5)},
      {"the elapsed value limits the step", 0.1, 500, 100, 100 * std::pow(0.1, 0.1)},
      {"decay 0 stops at once", 0, 10, 10, 0},
  };
  for (const auto &row : rows) {
    sprite_->SetPosition(0, 0);
    scroller_->SetDecayBase(row.decay);
    // Without this call the measured step would also count time that passed before the velocity
    // was set.
    scroller_->OnTimer(sprite_, 0);  // brings the step clock up to now
    scroller_->SetVelocity(100, 0);
    ruxal_test::FakeClock::AdvanceMs(row.waitMs);
    EXPECT_FALSE(scroller_->OnTimer(sprite_, row.elapsed)) << row.name;
    EXPECT_NEAR(scroller_->GetVelocityX(), row.velocity, 1e-9) << row.name;
    const double t = std::min<double>(row.waitMs, row.elapsed) / 1000.0;
    // The velocity decays first and the move uses the decayed value: about 31.6 x 0.5 = 15.8
    // pixels in the first row, not 50.
    EXPECT_NEAR(Position()[0], row.velocity * t, 1e-9) << row.name;
  }
}

TEST_F(MouseScroller, WheelSetsTheVelocityFromTheWheelVector) {
  // True is the scroller's own answer; the listener returns false for the wheel. By default the
  // delta goes one to one into the vertical velocity.
  EXPECT_TRUE(scroller_->OnMouseWheel(sprite_, -120, 0, 0, 0));
  EXPECT_DOUBLE_EQ(scroller_->GetVelocityX(), 0);
  EXPECT_DOUBLE_EQ(scroller_->GetVelocityY(), -120);
  // Without an axis a glide moves nothing.
  ruxal_test::FakeClock::AdvanceMs(100);
  scroller_->OnTimer(sprite_, 100);
  EXPECT_DOUBLE_EQ(Position()[1], 0);
}

TEST_F(MouseScroller, PressFirstLeavesPressesOnChildrenAlone) {
  scroller_->SetPressFirst(true);
  auto *child = new HitChildDouble();
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(10, 10, 0xFFFFFFFF));
  child->AttachImage(image.get(), nullptr);
  sprite_->AddOwnedChild(child);
  // (5, 5) lies on the child's 10 x 10 image, so the scroller declines and starts no drag; (50,
  // 50) is clear of it.
  EXPECT_FALSE(scroller_->OnButtonDown(sprite_, 0, 5, 5));
  EXPECT_FALSE(scroller_->IsDragging());
  EXPECT_TRUE(scroller_->OnButtonDown(sprite_, 0, 50, 50));
  EXPECT_TRUE(scroller_->IsDragging());
  // The false is the listener's answer to OnButtonDown, whereas a press that starts a drag gives
  // true.
  EXPECT_TRUE(scroller_->OnButtonDown(sprite_, 0x10000, 50, 50) == false) << "the right button is forwarded";
  // The image is a local and is gone before TearDown deletes the sprites, so the child that uses
  // it is removed here.
  sprite_->RemoveAllChildren();
}

// A sprite that records the press and leave the scroller passes on to it.
class PressRecorder : public MGLSprite {
 public:
  std::vector<std::pair<std::string, uint64_t>> calls;
  // Records the call and then lets the base handle it, so the sprite behaves as usual.
  bool OnButtonDown(double x, double y, uint64_t flags) override {
    calls.emplace_back("down", flags);
    return MGLSprite::OnButtonDown(x, y, flags);
  }
  void OnMouseLeave(uint64_t flags) override {
    calls.emplace_back("leave", flags);
    MGLSprite::OnMouseLeave(flags);
  }
};

TEST_F(MouseScroller, PressFirstHandsThePressOnAndTakesItBackOnceItTravels) {
  auto *sprite = new PressRecorder();
  parent_.AddOwnedChild(sprite);
  scroller_->SetPressFirst(true);
  // At 10 pixels the listener gets its "down" only at the release, just before "up". At 20 it gets
  // "up" without a "down", so a listener must not count on the two being paired.
  struct {
    double travel;
    std::vector<std::string> sprite, listener;
  } const rows[] = {
      {10, {"down"}, {"scrolled", "down", "up"}},  // a click: the listener gets the press and release
      {20, {"down", "leave"}, {"scrolled", "up"}},  // a drag: the children drop the press, no click
  };
  for (const auto &row : rows) {
    sprite->calls.clear();
    listener_.log.clear();
    EXPECT_TRUE(scroller_->OnButtonDown(sprite, 0, 50, 50));
    scroller_->OnMouseMove(sprite, 0, 50 + row.travel, 50);
    scroller_->OnButtonUp(sprite, 0, 50 + row.travel, 50);
    std::vector<std::string> seen;
    for (const auto &[name, flags] : sprite->calls) {
      seen.push_back(name);
      // The test passes flags of 0, so this bit was added by the scroller and marks the calls it
      // hands on.
      EXPECT_NE(flags & 0x10000000u, 0u) << name << " at " << row.travel;
    }
    EXPECT_EQ(seen, row.sprite) << row.travel;
    EXPECT_EQ(listener_.log, row.listener) << row.travel;
  }
}

TEST_F(MouseScroller, EventsOutsideADragGoToTheListener) {
  EXPECT_TRUE(scroller_->OnMouseMove(sprite_, 0, 5, 5)) << "the listener's answer";
  EXPECT_TRUE(scroller_->OnMouseWheel(sprite_, 256, 0, 0, 0)) << "the wheel is always taken";
  EXPECT_EQ(listener_.log, (std::vector<std::string>{"move", "wheel"}));
  // The pointer leaving ends a drag: later moves are the listener's again.
  EXPECT_TRUE(scroller_->AfterButtonDown(sprite_, 0, 0, 0));
  // Ends the drag without a release, so the next move is forwarded again.
  scroller_->OnMouseLeave(sprite_, 0);
  EXPECT_FALSE(scroller_->IsDragging());
  listener_.log.clear();
  scroller_->OnMouseMove(sprite_, 0, 9, 9);
  EXPECT_EQ(listener_.log, (std::vector<std::string>{"move"}));
}

TEST_F(MouseScroller, TheGlideWaitsForTheReleaseAndStopsBelowHalfAPixel) {
  scroller_->SetAxes(MGLSpriteMouseScroller::axisHorizontal);
  scroller_->SetBounds(-1000, 0, 1000, 0);
  scroller_->AfterButtonDown(sprite_, 0, 0, 0);
  ruxal_test::FakeClock::AdvanceMs(10);
  // One pixel in 10 ms.
  scroller_->OnMouseMove(sprite_, 0, 1, 0);  // 100 pixels a second
  ruxal_test::FakeClock::AdvanceMs(500);
  EXPECT_FALSE(scroller_->OnTimer(sprite_, 500));
  EXPECT_DOUBLE_EQ(Position()[0], 1) << "no glide while the button is held";
  scroller_->OnButtonUp(sprite_, 0, 1, 0);
  ruxal_test::FakeClock::AdvanceMs(100);
  // The elapsed argument allows a full second, but only 100 ms have passed since the release.
  // Counting from the last move would make it 600 ms and a much lower velocity.
  scroller_->OnTimer(sprite_, 1000);
  EXPECT_NEAR(scroller_->GetVelocityX(), 100 * std::pow(0.1, 0.1), 1e-9) << "timed from the release";
  // A velocity that decays below half a pixel a second stops, and the target stays.
  scroller_->SetVelocity(4, 0);
  const double at = Position()[0];
  ruxal_test::FakeClock::AdvanceMs(1000);
  scroller_->OnTimer(sprite_, 1000);
  EXPECT_EQ(scroller_->GetVelocityX(), 0);
  EXPECT_DOUBLE_EQ(Position()[0], at);
}

TEST_F(MouseScroller, ScrollBarsGetTheRoundedScaledPosition) {
  auto *horizontal = new ScrollPosRecorder(), *vertical = new ScrollPosRecorder();
  parent_.AddOwnedChild(horizontal);
  parent_.AddOwnedChild(vertical);
  scroller_->SetScrollBars(horizontal, vertical);
  scroller_->SetScrollScales(0.5, -0.25);
  scroller_->SetAxes(3);
  // The bars get the distance from the lower bound, here -10, and not the raw position, so a
  // target at its lower bound reports 0.
  scroller_->SetBounds(-10, -10, 100, 100);
  scroller_->AfterButtonDown(sprite_, 0, 0, 0);
  // Halves round away from zero in both signs, which the two values are chosen to show.
  scroller_->OnMouseMove(sprite_, 0, 15, 12);  // (15 + 10) x 0.5 = 12.5 -> 13; (12 + 10) x -0.25 = -5.5 -> -6
  // Stops the test if nothing arrived, since the next line reads the first entry. One move gives
  // one report.
  ASSERT_EQ(horizontal->positions.size(), 1u);
  EXPECT_EQ(horizontal->positions[0], std::make_pair(13, 1));
  EXPECT_EQ(vertical->positions[0], std::make_pair(-6, 2));
}

// A global because the hook lambda captures nothing.
int scrollerHoverUpdates = 0;

TEST_F(MouseScroller, GlideRefreshesTheWindowHover) {
  MovenaGL::MGLWidgetWindowHooks hooks;
  // Lets the sprite's parent stand for the window, so the scroller finds one to refresh.
  hooks.findWindowSprite = [](MGLSprite *sprite) { return sprite->GetParent(); };
  hooks.updateMouseHover = [](MGLSprite *) { ++scrollerHoverUpdates; };
  MovenaGL::mglxSetWidgetWindowHooks(hooks);
  scroller_->SetAxes(MGLSpriteMouseScroller::axisVertical);
  scroller_->SetBounds(0, -500, 0, 500);
  scroller_->OnMouseWheel(sprite_, 256, 0, 0, 0);
  ruxal_test::FakeClock::AdvanceMs(100);
  scroller_->OnTimer(sprite_, 100);
  // The velocity 256 decays to 256 x 0.1^0.1, about 203, and moves the sprite some 20 pixels in
  // 0.1 s. The sprite slides under a resting pointer, so the hover has to be worked out again
  // without a mouse event.
  EXPECT_GT(Position()[1], 0);
  EXPECT_EQ(scrollerHoverUpdates, 1);
  // The hooks are shared beyond this scroller, so empty ones are set again before other tests run.
  MovenaGL::mglxSetWidgetWindowHooks(MovenaGL::MGLWidgetWindowHooks{});
}

}  // namespace
