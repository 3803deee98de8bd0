/*
 * Checks the mouth control's easing and the selector that moves one tween per option towards its
 * on or off value. Selector builds the tweens, hands raw pointers to the control and selects
 * option 0 at once, so each test starts settled. Tests then issue selections, advance the tweens
 * or the control by hand, and compare values, queued commands and phase.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "motion/controllers/mimic_mouth_control.h"
#include "motion/controllers/mimic_selector_control.h"
#include "motion/controllers/mimic_tween.h"
#include "motion/player/rxb_prop_accessor.h"
#include "psb_json.h"
#include "rxs2/core/rxs_error.h"

namespace {

// A zero delta reads the current value without advancing time.
float TweenValue(motion::MimicTween &t) {
  float v = 0;
  t.Update(0, &v);
  return v;
}

TEST(MimicMouthControl, EasesItsValueAndReportsItsFrame) {
  motion::MimicMouthControl mouth;
  rxbPropAccessor entry(motion_test::PsbVariantFromJson(R"({"beginFrame": 7})"));
  mouth.ReadParam(entry);
  // The command goes to 4 over 2 units with ease 2: halfway, 0.5 squared is 0.25, so the value is
  // 4 * 0.25 = 1.
  mouth.Set(false, 4, 2, 2);
  float frame = -1, value = -1;
  const float want[] = {0, 1, 4, 4};  // the command is taken without moving; then eased
  for (float w : want) {
    mouth.Update(1, &frame, &value);
    EXPECT_EQ(value, w);
    EXPECT_EQ(frame, 7.0f) << "commands never change the frame";
  }
  // With a duration of 0, even an update of 0 reaches the goal.
  mouth.Set(false, -1, 0, 1);
  mouth.Update(0, &frame, &value);
  EXPECT_EQ(value, -1);

  rxbPropAccessor missing(motion_test::PsbVariantFromJson(R"({})"));
  mouth.ReadParam(missing);
  EXPECT_EQ(mouth.beginFrame, 0);
  EXPECT_THROW(rxbPropAccessor(motion_test::PsbVariantFromJson("3")), RXS::eRXSVariantError);
}

// The control holds raw pointers into tweens. Members are destroyed in reverse order, so declaring
// sel last makes it go before the tweens it points to.
struct Selector {
  explicit Selector(size_t n, float off = 0, float on = 1) {
    for (size_t i = 0; i < n; ++i) {
      tweens.push_back(std::make_unique<motion::MimicTween>(1));
      sel.options.push_back({tweens.back().get(), off, on});
    }
    sel.Select(0, 0, 0);
  }
  std::vector<std::unique_ptr<motion::MimicTween>> tweens;
  motion::MimicSelectorControl sel;
};

TEST(MimicSelectorControl, SelectingDrivesOptionTweensAndShortensPartSwings) {
  Selector s(3);
  EXPECT_EQ(TweenValue(*s.tweens[0]), 1.0f);
  EXPECT_EQ(TweenValue(*s.tweens[1]), 0.0f);

  s.sel.Select(0, 10, 1);
  for (auto &t : s.tweens) EXPECT_TRUE(t->commands().empty() && t->phase == 0) << "nothing to move";

  s.sel.Select(1, 10, 1);
  // Five units of a duration of 10, at ease 1, bring both tweens to 0.5.
  for (int i = 0; i < 5; ++i) s.tweens[1]->Update(1, nullptr), s.tweens[0]->Update(1, nullptr);
  EXPECT_EQ(TweenValue(*s.tweens[1]), 0.5f);
  s.sel.Select(0, 10, 1);  // halfway back: half the duration
  ASSERT_EQ(s.tweens[0]->commands().size(), 1u);
  EXPECT_EQ(s.tweens[0]->commands().front().duration, 5.0f);
  EXPECT_EQ(s.tweens[1]->commands().front().duration, 5.0f);
  EXPECT_TRUE(s.tweens[2]->commands().empty());

  // A tween that has just set off from its goal (still reading the goal) is stopped there.
  Selector quick(2);
  quick.sel.Select(1, 10, 1);
  quick.sel.Select(0, 10, 1);  // option 1's tween is taken up at 0, where its goal now is
  for (int i = 0; i < 5; ++i) quick.tweens[1]->Update(1, nullptr);
  EXPECT_EQ(TweenValue(*quick.tweens[1]), 0.0f);

  // Equal ends leave nothing to scale by: the option goes there at once.
  Selector flat(2, 3, 3);
  // Moving the tween to 9 first shows that the later 3 comes from Select and not from the set-up.
  flat.tweens[1]->Set(std::array<float, 1>{9}.data(), false, 0, 0);
  flat.sel.Select(0, 10, 1);
  EXPECT_EQ(TweenValue(*flat.tweens[1]), 3.0f);
  EXPECT_TRUE(flat.tweens[1]->commands().empty());
}

TEST(MimicSelectorControl, QueuedSelectionsAndFinish) {
  Selector s(2);
  // This option has index 2; selecting it below takes Select and Finish past a null tween.
  s.sel.options.push_back({nullptr, 0, 1});  // an option without a transition
  s.sel.Set(false, 1.9f, 4, 1);
  float out = -1;
  s.sel.Update(1, &out);
  EXPECT_EQ(out, 1.0f) << "an option index is truncated";
  EXPECT_EQ(s.sel.phase, 1);
  for (int i = 0; i < 4; ++i) s.sel.Update(1, &out);
  EXPECT_EQ(s.sel.phase, 0);

  s.sel.Set(false, 2, 4, 1);
  s.sel.Update(1, &out);
  s.sel.Finish();
  EXPECT_EQ(s.sel.phase, 0);
  EXPECT_EQ(TweenValue(*s.tweens[1]), 0.0f) << "finish puts every option at its goal";
  EXPECT_TRUE(s.tweens[1]->commands().empty());

  // The first argument replaces the queue when false and adds to it when true, so Finish meets two
  // selections and ends on the later.
  s.sel.Set(false, 1, 4, 1);
  s.sel.Set(true, 0, 4, 1);
  s.sel.Finish();
  EXPECT_EQ(s.sel.selected, 0) << "the newest queued selection";
  EXPECT_EQ(TweenValue(*s.tweens[0]), 1.0f);

  // Fractions are cut towards zero, values beyond int32 stop at its limits and NaN gives 0. The
  // index is not checked against the options: 3 is kept though only 0 to 2 exist.
  const struct {
    float option;
    int32_t selected;
  } rows[] = {{3.9f, 3}, {-3.9f, -3}, {1e10f, 2147483647}, {-1e10f, -2147483647 - 1}, {NAN, 0}};
  for (const auto &r : rows) {
    // A duration of 0 takes effect inside Set, so no Update is needed before the check.
    s.sel.Set(false, r.option, 0, 0);
    EXPECT_EQ(s.sel.selected, r.selected) << r.option;
  }
}

}  // namespace
