// Curves, activation and frame animation of a script sprite, advanced by the native sprite's
// ticks.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "bindings/lindrel/objects/sprite/legacy_action.h"
#include "bindings/lindrel/objects/sprite/legacy_animation_flags.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_blend_effect.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "sprite/sprite_method_fixture.h"

namespace {

// Script methods go in through Call, time passes through the native sprite's OnTimer, and results
// are read back from the native parameters, the draw state or a blend effect. Most tests follow
// one order: set a curve, an envelope or an image, begin the activation or animation, tick, then
// check. OnTimer takes the length of a tick, so successive calls add up. The animation flags are
// shared by all sprites and outlive a test, so the destructor sets them back to 7. The Bezier
// chain test needs no sprite and calls the chain functions directly.
class SpriteActivationTest : public spritetest::SpriteMethodFixture {
 protected:
  ~SpriteActivationTest() override { BVSSpriteObjects::LegacyAnimationFlags.store(7); }

  // An Array of Points with Real x and y.
  BVSArray *Points(std::initializer_list<std::pair<double, double>> points) {
    auto *array = Keep(new BVSArray());
    for (const auto &point : points) {
      auto *structure = new BVSStructure(L"Point");
      structure->SetMemberReal(L"x", point.first);
      structure->SetMemberReal(L"y", point.second);
      array->Elements().Add(structure);
    }
    return array;
  }
  // An Array that takes the values.
  BVSArray *Values(std::initializer_list<BVSObject *> values) {
    auto *array = Keep(new BVSArray());
    for (BVSObject *value : values) array->Elements().Add(value);
    return array;
  }
  // Reads the position the native sprite holds, so a check fails if a curve's value never gets
  // past the script object.
  double X(BVSSprite &sprite) { return sprite.GetNative()->GetParameter().vDst[0]; }
};

TEST_F(SpriteActivationTest, PositionCurvesNeedOneOrThreeNPlusOnePoints) {
  auto sprite = NewSprite();
  // Neighbouring cubic pieces share their joint, so n pieces take 3n + 1 points: 4, 7, 10 and so
  // on. Two and three points fit no n.
  EXPECT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{0, 0}, {1, 1}})}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{0, 0}, {1, 1}, {2, 2}})}).Error(), "code 3");
  // One element is a valid count, so this refusal comes from the element's type and carries its
  // own message.
  BVSArray *strings = Values({new BVSString(L"a")});
  EXPECT_EQ(Call(*sprite, L"SetBezierCurve", {strings}).Error(), "Position curve needs Point/Vector control points");
  BVSArray *badAngles = Values({new BVSString(L"a")});
  // The position curve is valid here, which leaves the second argument as the only cause of the
  // error.
  EXPECT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{0, 0}}), badAngles}).Error(), "Bezier control point is not numeric");
  ASSERT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{40, 5}})}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(1000)}).Integer(), 0);
  sprite->GetNative()->OnTimer(500);
  EXPECT_DOUBLE_EQ(X(*sprite), 40.0) << "one point: a constant curve";
}

TEST_F(SpriteActivationTest, ZeroDurationAppliesTheEndAtOnceAndModesAreChecked) {
  auto sprite = NewSprite();
  ASSERT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{0, 0}, {10, 0}, {20, 0}, {30, 0}})}).Integer(), 0);
  // Modes 0, 1 and 2 are the ones used in these tests; 3 is the first value past them. Neither
  // refusal harms the curve: the next activation runs on it without setting it again.
  EXPECT_EQ(Call(*sprite, L"BeginActivation", {Int(1000), Int(3)}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"BeginActivation", {Int(-1)}).Error(), "code 3");
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(0)}).Integer(), 0);
  // No tick has come yet: BeginActivation itself puts x on the last point and leaves nothing
  // running.
  EXPECT_DOUBLE_EQ(X(*sprite), 30.0);
  EXPECT_EQ(Call(*sprite, L"IsActivation").Integer(), 0);
  // The curve outlives a finished activation, so the same points run a second time.
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(100)}).Integer(), 0);
  // The script's true is -1, not 1.
  EXPECT_EQ(Call(*sprite, L"IsActivation").Integer(), -1);
  EXPECT_DOUBLE_EQ(X(*sprite), 0.0) << "an activation starts at the curve's start";
  // A tick as long as the whole duration both lands on the last point and ends the activation.
  sprite->GetNative()->OnTimer(100);
  EXPECT_DOUBLE_EQ(X(*sprite), 30.0);
  EXPECT_EQ(Call(*sprite, L"IsActivation").Integer(), 0);
}

TEST_F(SpriteActivationTest, SegmentDurationsTimeEachPiece) {
  auto sprite = NewSprite();
  ASSERT_EQ(Call(*sprite, L"SetBezierCurve",
                 {Points({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {50, 0}, {70, 0}, {90, 0}})})
                .Integer(),
            0);
  // Every entry has to be a non-negative Integer: -1 is refused, and so is the Real 2.0 although
  // it is a whole number.
  EXPECT_EQ(Call(*sprite, L"BeginActivation", {Values({new BVSInteger(100), new BVSInteger(-1)})}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"BeginActivation", {Values({new BVSInteger(100), new BVSReal(2.0)})}).Error(), "code 3");
  // Each duration fits a signed 32-bit count, but their sum, 2147483648, does not.
  EXPECT_EQ(Call(*sprite, L"BeginActivation", {Values({new BVSInteger(0x7FFFFFFF), new BVSInteger(1)})}).Error(), "code 3");
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Values({new BVSInteger(100), new BVSInteger(200)})}).Integer(), 0);
  // The steps add up to 50, 100, 200 and 300 ms. Seven points make two pieces, 0 to 30 and 30 to
  // 90: 50 ms is half of the first (15), 100 ms the joint (30), 200 ms half of the second (30 + 60
  // / 2 = 60), 300 ms the end.
  const struct {
    uint32_t step;
    double x;
  } rows[] = {{50, 15.0}, {50, 30.0}, {100, 60.0}, {100, 90.0}};
  for (const auto &row : rows) {
    sprite->GetNative()->OnTimer(row.step);
    EXPECT_NEAR(X(*sprite), row.x, 1e-3) << row.step;
  }
}

// Progress read off a linear curve: four points 0, 10, 20, 30, then two more pieces to 90, so
// x = 60 p on the first half and 30 + 120 (p - 0.5) on the second.
TEST_F(SpriteActivationTest, ModesAndSegmentsTurnTimeIntoProgress) {
  // Mode 2 rises for one duration and falls for the next, so 1600 ms gives 1 - 0.6 = 0.4 and x =
  // 24. Mode 1 starts over, so 1250 ms counts as 250 and x = 15. Segments share progress equally
  // whatever their length: 200 ms is the whole first piece and a third of the second, 2/3 in all,
  // so x = 50.
  const struct Row {
    const char *name;
    int32_t mode;
    std::vector<int64_t> segments;  // empty: the duration below
    int32_t duration;
    uint32_t at;
    double x;
  } rows[] = {
      {"back and forth, 1500 of 1000 ms: 0.5 falling", 2, {}, 1000, 1500, 30.0},
      {"back and forth, 1600 of 1000 ms", 2, {}, 1000, 1600, 60 * 0.4},
      {"repeat, 1250 of 1000 ms", 1, {}, 1000, 1250, 60 * 0.25},
      {"segments 100 + 300 at 200 ms: (1 + 100/300) / 2", 0, {100, 300}, 0, 200, 30 + 120 * (2.0 / 3 - 0.5)},
      {"segments 100 + 300 at 50 ms", 0, {100, 300}, 0, 50, 60 * 0.25},
  };
  for (const Row &row : rows) {
    // A new sprite for each row keeps elapsed time and mode from carrying over.
    auto sprite = NewSprite();
    ASSERT_EQ(Call(*sprite, L"SetBezierCurve",
                   {Points({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {50, 0}, {70, 0}, {90, 0}})})
                  .Integer(),
              0);
    // BeginActivation takes either one duration or an Array of segment durations in the same
    // argument.
    BVSObject *timing = Int(row.duration);
    if (!row.segments.empty()) {
      auto *array = Keep(new BVSArray());
      for (int64_t d : row.segments) array->Elements().Add(new BVSInteger(d));
      timing = array;
    }
    ASSERT_EQ(Call(*sprite, L"BeginActivation", {timing, Int(row.mode)}).Integer(), 0) << row.name;
    // Two ticks, so the first crossing of the duration is not the one checked.
    sprite->GetNative()->OnTimer(row.at / 2);
    // The remainder, not a second half, so the two ticks add up to the row's time even if it is
    // odd.
    sprite->GetNative()->OnTimer(row.at - row.at / 2);
    EXPECT_NEAR(X(*sprite), row.x, 1e-6) << row.name;
  }
}

// A blend effect that records the degrees it was given.
class RecordingBlendEffect : public BVSSpriteObjects::LegacySpriteBlendEffect {
 public:
  // Hands back the last degree written, which is what GetBlendDegree reports and where a fade to a
  // target begins.
  int32_t GetDegree() override { return degree; }
  void SetDegree(int32_t value) override {
    degree = value;
    ++calls;
  }
  // Outside the range of degrees, so a written 0 can be told from no write at all.
  int32_t degree = -1;
  // Counts writes, because a repeated write of the same degree would not show in the value.
  int calls = 0;
};

TEST_F(SpriteActivationTest, ABlendEffectTakesTheFadeAndTheTransparencyStays) {
  auto sprite = NewSprite();
  // Set before the effect is attached, so it lands in the sprite; 32 differs from the degrees
  // checked on the effect, so a fade leaking into the sprite would show.
  ASSERT_EQ(Call(*sprite, L"SetBlendDegree", {Int(32)}).Integer(), 0);
  auto *envelope = Keep(new BVSArray());
  // Four evenly spaced control points make the fade linear, with 1.0 standing for degree 256: 100
  // of 400 ms gives 0.25 * 256 = 64.
  for (double value : {0.0, 1.0 / 3, 2.0 / 3, 1.0}) {
    auto *real = new BVSReal();
    real->SetValue(value);
    envelope->Elements().Add(real);
  }
  ASSERT_EQ(Call(*sprite, L"SetBlendingEnvelope", {envelope}).Integer(), 0);
  auto effect = std::make_shared<RecordingBlendEffect>();
  sprite->SetBlendEffect(effect);
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(400)}).Integer(), 0);
  EXPECT_EQ(effect->degree, 0) << "the start is applied to the effect";
  sprite->GetNative()->OnTimer(100);
  EXPECT_EQ(effect->degree, 64);
  EXPECT_EQ(sprite->GetNative()->GetParameter().nTransparency, 32) << "the sprite's own transparency stays";
  EXPECT_EQ(Call(*sprite, L"GetBlendDegree").Integer(), 64) << "the effect owns the degree";
  sprite->GetNative()->OnTimer(300);
  EXPECT_EQ(effect->degree, 256);
  EXPECT_EQ(sprite->GetNative()->GetParameter().nTransparency, 32);

  // Without the effect the same fade reaches the sprite, and the effect's last degree is kept.
  sprite->SetBlendEffect(nullptr);
  EXPECT_EQ(sprite->PeekDrawState()->blendDegree, 256);
  const int calls = effect->calls;
  // The envelope is still set, so the fade runs again; a quarter of the way gives 64 once more,
  // this time in the sprite's transparency.
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(400)}).Integer(), 0);
  sprite->GetNative()->OnTimer(100);
  EXPECT_EQ(sprite->GetNative()->GetParameter().nTransparency, 64);
  EXPECT_EQ(effect->calls, calls);
}

TEST_F(SpriteActivationTest, AGradedAlphaMaskTakesTheFadeAndTheTransparencyStays) {
  auto sprite = NewSprite();
  auto mask = NewSprite();
  ASSERT_EQ(Call(*mask, L"CreateSprite", {Int(2), Int(8), Int(4)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"SetAlphaImage", {mask.get(), Int(200)}).Integer(), 0);
  // An Integer instead of an Array names the degree to fade to.
  ASSERT_EQ(Call(*sprite, L"SetBlendingEnvelope", {Int(128)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(500)}).Integer(), 0);
  sprite->GetNative()->OnTimer(500);
  EXPECT_EQ(sprite->PeekDrawState()->alphaFilter->GetBlendDegree(), 128);
  EXPECT_EQ(sprite->GetNative()->GetParameter().nTransparency, 0);
}

// A fade to a degree starts where the effect or the graded mask stands, not at 0: from 200 to
// 128 over 1 s passes 164 halfway.
TEST_F(SpriteActivationTest, AFadeToADegreeStartsFromTheCurrentDegreeOfTheEffectOrTheMask) {
  {
    auto sprite = NewSprite();
    auto effect = std::make_shared<RecordingBlendEffect>();
    effect->degree = 200;
    sprite->SetBlendEffect(effect);
    ASSERT_EQ(Call(*sprite, L"SetBlendingEnvelope", {Int(128)}).Integer(), 0);
    ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(1000)}).Integer(), 0);
    EXPECT_EQ(effect->degree, 200) << "the start";
    sprite->GetNative()->OnTimer(500);
    EXPECT_NEAR(effect->degree, 164, 1) << "halfway";
    sprite->GetNative()->OnTimer(500);
    EXPECT_EQ(effect->degree, 128) << "the end";
  }
  {
    auto sprite = NewSprite();
    auto mask = NewSprite();
    ASSERT_EQ(Call(*mask, L"CreateSprite", {Int(2), Int(8), Int(4)}).Integer(), 0);
    ASSERT_EQ(Call(*sprite, L"SetAlphaImage", {mask.get(), Int(200)}).Integer(), 0);
    // The filter is reachable only after SetAlphaImage, so the starting degree has to be set after
    // that call.
    sprite->PeekDrawState()->alphaFilter->SetBlendDegree(200);
    ASSERT_EQ(Call(*sprite, L"SetBlendingEnvelope", {Int(128)}).Integer(), 0);
    ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(1000)}).Integer(), 0);
    // One millisecond of 1000 moves the degree by 0.072, from 200 to about 199.93, which the
    // tolerance of 1 still takes as the start. The next tick of 499 completes the 500 ms of the
    // halfway check.
    sprite->GetNative()->OnTimer(1);
    EXPECT_NEAR(sprite->PeekDrawState()->alphaFilter->GetBlendDegree(), 200, 1) << "the start";
    sprite->GetNative()->OnTimer(499);
    EXPECT_NEAR(sprite->PeekDrawState()->alphaFilter->GetBlendDegree(), 164, 1) << "halfway";
  }
}

TEST_F(SpriteActivationTest, ActionsJumpToTheirEndWhileTheFlagIsOff) {
  auto sprite = NewSprite();
  // Without arguments the call only reports the flags.
  EXPECT_EQ(Call(*sprite, L"ModifyAnimationFlags").Integer(), 7);
  // The second argument names the bits to clear: 7 without 2 is 5.
  EXPECT_EQ(Call(*sprite, L"ModifyAnimationFlags", {Int(0), Int(2)}).Integer(), 5);
  ASSERT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{0, 0}, {10, 0}, {20, 0}, {30, 0}})}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(1000)}).Integer(), 0);
  // Run normally, 1 of 1000 ms would put x at 0.03; with the flag off it is already 30 and the
  // activation is over.
  sprite->GetNative()->OnTimer(1);
  EXPECT_DOUBLE_EQ(X(*sprite), 30.0);
  EXPECT_EQ(Call(*sprite, L"IsActivation").Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"ModifyAnimationFlags", {Int(2)}).Integer(), 7);
}

TEST_F(SpriteActivationTest, BlendingEnvelopeFadesTheTransparencyToItsTarget) {
  auto sprite = NewSprite();
  // One past 256, the degree of a complete fade.
  EXPECT_EQ(Call(*sprite, L"SetBlendingEnvelope", {Int(257)}).Error(), "code 3");
  ASSERT_EQ(Call(*sprite, L"SetBlendingEnvelope", {Int(128)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(500)}).Integer(), 0);
  // With no effect or mask the fade starts at the sprite's own transparency, 0 here, so half of
  // the time gives 64.
  sprite->GetNative()->OnTimer(250);
  EXPECT_NEAR(sprite->GetNative()->GetParameter().nTransparency, 64, 1);
  sprite->GetNative()->OnTimer(250);
  EXPECT_EQ(sprite->GetNative()->GetParameter().nTransparency, 128);
  // Cancelling after the fade has run out still succeeds.
  ASSERT_EQ(Call(*sprite, L"CancelActivation").Integer(), 0);
  EXPECT_FALSE(sprite->PeekDrawState()->actionPending);
}

TEST_F(SpriteActivationTest, CameraCurvesMoveTheNativeCameraOnce) {
  auto sprite = NewSprite();
  auto vectors = [this](std::initializer_list<std::pair<double, double>> points) { return Points(points); };
  // The first curve moves the camera's position and the second its target. Two points are accepted
  // here, although SetBezierCurve refuses that count.
  ASSERT_EQ(Call(*sprite, L"SetCameraCurve", {vectors({{1, 2}, {3, 4}}), vectors({{5, 6}, {7, 8}})}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(100)}).Integer(), 0);
  ASSERT_NE(sprite->GetNative()->GetVirtualCamera(), nullptr);
  EXPECT_DOUBLE_EQ(sprite->GetNative()->GetVirtualCamera()->vCamera[0], 1.0) << "two points: the first until the end";
  sprite->GetNative()->OnTimer(100);
  EXPECT_DOUBLE_EQ(sprite->GetNative()->GetVirtualCamera()->vCamera[0], 3.0);
  EXPECT_DOUBLE_EQ(sprite->GetNative()->GetVirtualCamera()->vTarget[1], 8.0);
  // The camera itself stays on after its curves are used up.
  EXPECT_TRUE(sprite->PeekDrawState()->cameraEnabled);
  EXPECT_FALSE(sprite->PeekDrawState()->action.cameraCurvesEnabled) << "camera curves serve one activation";
}

TEST(SpriteBezierChains, SplittingKeepsTheValueAtTheCut) {
  const std::vector<double> chain = {0, 1, 2, 3, 5, 7, 9};
  std::vector<double> head, tail;
  // With two pieces, 0.75 is the middle of the second, where 3, 5, 7, 9 gives 6. The head is then
  // the first piece and half of the second, 7 values; the tail is the other half, 4 values. Both
  // hold the 6.
  ASSERT_TRUE(BVSSpriteObjects::SplitBezierChain(chain, 1, 0.75, &head, &tail));
  double value = 0;
  BVSSpriteObjects::EvaluateBezierChain(chain, 1, 0.75, &value);
  EXPECT_EQ(head.size(), 7u);
  EXPECT_EQ(tail.size(), 4u);
  EXPECT_DOUBLE_EQ(head.back(), value);
  EXPECT_DOUBLE_EQ(tail.front(), value);
  ASSERT_TRUE(BVSSpriteObjects::SplitBezierChain(chain, 1, 0.5, &head, &tail));
  EXPECT_EQ(head, (std::vector<double>{0, 1, 2, 3}));
  // A cut exactly on the joint leaves the tail with a piece of no length, 3, 3, 3, 3, before the
  // untouched second piece, so its count is still 3n + 1.
  EXPECT_EQ(tail, (std::vector<double>{3, 3, 3, 3, 5, 7, 9}));
  EXPECT_FALSE(BVSSpriteObjects::SplitBezierChain({1, 2, 3}, 1, 0.5, &head, &tail));
}

TEST_F(SpriteActivationTest, FrameAnimationChecksItsRangeAndStops) {
  auto sprite = NewSprite();
  auto source = NewSprite();
  EXPECT_EQ(Call(*sprite, L"BeginAnimation").Integer(), 1) << "no animator";
  ASSERT_EQ(Call(*source, L"CreateSprite", {Int(1), Int(4), Int(4)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"AttachImage", {source.get()}).Integer(), 0);
  // BeginAnimation reports refusals as its Integer result, unlike the curve calls above, whose
  // refusals arrive as errors.
  EXPECT_EQ(Call(*sprite, L"BeginAnimation", {Int(1), Int(0), Int(100), Int(1), Int(0)}).Integer(), 3)
      << "loop start at the end";
  EXPECT_EQ(Call(*sprite, L"BeginAnimation", {Int(1), Int(-2)}).Integer(), 3);
  ASSERT_EQ(Call(*sprite, L"BeginAnimation", {Int(1), Int(0), Int(100)}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"IsDuringAnimation").Integer(), -1);
  // One loop lasts 100 ms, so 150 ms is past its end.
  sprite->GetNative()->OnTimer(150);
  EXPECT_EQ(Call(*sprite, L"IsDuringAnimation").Integer(), 0) << "one loop done";
  ASSERT_EQ(Call(*sprite, L"BeginAnimation", {Int(-5), Int(0), Int(100)}).Integer(), 0);
  sprite->GetNative()->OnTimer(1000);
  EXPECT_EQ(Call(*sprite, L"IsDuringAnimation").Integer(), -1) << "a negative count runs endlessly";
  // An endless animation has to be ended by the script; ticks alone do not finish it.
  ASSERT_EQ(Call(*sprite, L"EndAnimation").Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"IsDuringAnimation").Integer(), 0);
}

// With image animation switched off a finite animation stops where it is; an endless one only
// waits, and runs on once the flag is back.
TEST_F(SpriteActivationTest, FrameAnimationStopsOrWaitsWhileItsFlagIsOff) {
  auto sprite = NewSprite();
  auto source = NewSprite();
  ASSERT_EQ(Call(*source, L"CreateSprite", {Int(1), Int(4), Int(4)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"AttachImage", {source.get()}).Integer(), 0);
  const struct Row {
    int64_t loops;
    int64_t duringWhileOff;
  } rows[] = {{3, 0}, {-1, -1}};
  for (const Row &row : rows) {
    ASSERT_EQ(Call(*sprite, L"BeginAnimation", {Int(row.loops), Int(0), Int(100)}).Integer(), 0);
    // Clears bit 1 only: 7 becomes 6.
    EXPECT_EQ(Call(*sprite, L"ModifyAnimationFlags", {Int(0), Int(1)}).Integer(), 6);
    // Shorter than one loop, so a finite animation found stopped was stopped by the flag and did
    // not run out.
    sprite->GetNative()->OnTimer(50);
    EXPECT_EQ(Call(*sprite, L"IsDuringAnimation").Integer(), row.duringWhileOff) << row.loops;
    EXPECT_EQ(Call(*sprite, L"ModifyAnimationFlags", {Int(1), Int(1)}).Integer(), 7);
    // Three loops would take 300 ms in all. The finite animation stays stopped although the flag
    // is back, while the endless one is still running after 1000 ms more.
    sprite->GetNative()->OnTimer(1000);
    EXPECT_EQ(Call(*sprite, L"IsDuringAnimation").Integer(), row.duringWhileOff) << row.loops;
  }
}

}  // namespace
