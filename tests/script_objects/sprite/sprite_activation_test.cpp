// Curves, activation and frame animation of a script sprite, advanced by the native sprite's
// ticks.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "script/runtime/containers/bvs_array.h"
#include "script/runtime/sprite/legacy_action.h"
#include "script/runtime/sprite/legacy_animation_flags.h"
#include "script/runtime/sprite/legacy_sprite_draw_state.h"
#include "sprite/sprite_method_fixture.h"

namespace {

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
  double X(BVSSprite &sprite) { return sprite.GetNative()->GetParameter().vDst[0]; }
};

TEST_F(SpriteActivationTest, PositionCurvesNeedOneOrThreeNPlusOnePoints) {
  auto sprite = NewSprite();
  EXPECT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{0, 0}, {1, 1}})}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{0, 0}, {1, 1}, {2, 2}})}).Error(), "code 3");
  BVSArray *strings = Values({new BVSString(L"a")});
  EXPECT_EQ(Call(*sprite, L"SetBezierCurve", {strings}).Error(), "Position curve needs Point/Vector control points");
  BVSArray *badAngles = Values({new BVSString(L"a")});
  EXPECT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{0, 0}}), badAngles}).Error(), "Bezier control point is not numeric");
  ASSERT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{40, 5}})}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(1000)}).Integer(), 0);
  sprite->GetNative()->OnTimer(500);
  EXPECT_DOUBLE_EQ(X(*sprite), 40.0) << "one point: a constant curve";
}

TEST_F(SpriteActivationTest, ZeroDurationAppliesTheEndAtOnceAndModesAreChecked) {
  auto sprite = NewSprite();
  ASSERT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{0, 0}, {10, 0}, {20, 0}, {30, 0}})}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"BeginActivation", {Int(1000), Int(3)}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"BeginActivation", {Int(-1)}).Error(), "code 3");
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(0)}).Integer(), 0);
  EXPECT_DOUBLE_EQ(X(*sprite), 30.0);
  EXPECT_EQ(Call(*sprite, L"IsActivation").Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(100)}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"IsActivation").Integer(), -1);
  EXPECT_DOUBLE_EQ(X(*sprite), 0.0) << "an activation starts at the curve's start";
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
  EXPECT_EQ(Call(*sprite, L"BeginActivation", {Values({new BVSInteger(100), new BVSInteger(-1)})}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"BeginActivation", {Values({new BVSInteger(100), new BVSReal(2.0)})}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"BeginActivation", {Values({new BVSInteger(0x7FFFFFFF), new BVSInteger(1)})}).Error(), "code 3");
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Values({new BVSInteger(100), new BVSInteger(200)})}).Integer(), 0);
  const struct {
    uint32_t step;
    double x;
  } rows[] = {{50, 15.0}, {50, 30.0}, {100, 60.0}, {100, 90.0}};
  for (const auto &row : rows) {
    sprite->GetNative()->OnTimer(row.step);
    EXPECT_NEAR(X(*sprite), row.x, 1e-3) << row.step;
  }
}

TEST_F(SpriteActivationTest, ActionsJumpToTheirEndWhileTheFlagIsOff) {
  auto sprite = NewSprite();
  EXPECT_EQ(Call(*sprite, L"ModifyAnimationFlags").Integer(), 7);
  EXPECT_EQ(Call(*sprite, L"ModifyAnimationFlags", {Int(0), Int(2)}).Integer(), 5);
  ASSERT_EQ(Call(*sprite, L"SetBezierCurve", {Points({{0, 0}, {10, 0}, {20, 0}, {30, 0}})}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(1000)}).Integer(), 0);
  sprite->GetNative()->OnTimer(1);
  EXPECT_DOUBLE_EQ(X(*sprite), 30.0);
  EXPECT_EQ(Call(*sprite, L"IsActivation").Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"ModifyAnimationFlags", {Int(2)}).Integer(), 7);
}

TEST_F(SpriteActivationTest, BlendingEnvelopeFadesTheTransparencyToItsTarget) {
  auto sprite = NewSprite();
  EXPECT_EQ(Call(*sprite, L"SetBlendingEnvelope", {Int(257)}).Error(), "code 3");
  ASSERT_EQ(Call(*sprite, L"SetBlendingEnvelope", {Int(128)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(500)}).Integer(), 0);
  sprite->GetNative()->OnTimer(250);
  EXPECT_NEAR(sprite->GetNative()->GetParameter().nTransparency, 64, 1);
  sprite->GetNative()->OnTimer(250);
  EXPECT_EQ(sprite->GetNative()->GetParameter().nTransparency, 128);
  ASSERT_EQ(Call(*sprite, L"CancelActivation").Integer(), 0);
  EXPECT_FALSE(sprite->PeekDrawState()->actionPending);
}

TEST_F(SpriteActivationTest, CameraCurvesMoveTheNativeCameraOnce) {
  auto sprite = NewSprite();
  auto vectors = [this](std::initializer_list<std::pair<double, double>> points) { return Points(points); };
  ASSERT_EQ(Call(*sprite, L"SetCameraCurve", {vectors({{1, 2}, {3, 4}}), vectors({{5, 6}, {7, 8}})}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(100)}).Integer(), 0);
  ASSERT_NE(sprite->GetNative()->GetVirtualCamera(), nullptr);
  EXPECT_DOUBLE_EQ(sprite->GetNative()->GetVirtualCamera()->vCamera[0], 1.0) << "two points: the first until the end";
  sprite->GetNative()->OnTimer(100);
  EXPECT_DOUBLE_EQ(sprite->GetNative()->GetVirtualCamera()->vCamera[0], 3.0);
  EXPECT_DOUBLE_EQ(sprite->GetNative()->GetVirtualCamera()->vTarget[1], 8.0);
  EXPECT_TRUE(sprite->PeekDrawState()->cameraEnabled);
  EXPECT_FALSE(sprite->PeekDrawState()->action.cameraCurvesEnabled) << "camera curves serve one activation";
}

TEST(SpriteBezierChains, SplittingKeepsTheValueAtTheCut) {
  const std::vector<double> chain = {0, 1, 2, 3, 5, 7, 9};
  std::vector<double> head, tail;
  ASSERT_TRUE(BVSSpriteObjects::SplitBezierChain(chain, 1, 0.75, &head, &tail));
  double value = 0;
  BVSSpriteObjects::EvaluateBezierChain(chain, 1, 0.75, &value);
  EXPECT_EQ(head.size(), 7u);
  EXPECT_EQ(tail.size(), 4u);
  EXPECT_DOUBLE_EQ(head.back(), value);
  EXPECT_DOUBLE_EQ(tail.front(), value);
  ASSERT_TRUE(BVSSpriteObjects::SplitBezierChain(chain, 1, 0.5, &head, &tail));
  EXPECT_EQ(head, (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(tail, (std::vector<double>{3, 3, 3, 3, 5, 7, 9}));
  EXPECT_FALSE(BVSSpriteObjects::SplitBezierChain({1, 2, 3}, 1, 0.5, &head, &tail));
}

TEST_F(SpriteActivationTest, FrameAnimationChecksItsRangeAndStops) {
  auto sprite = NewSprite();
  auto source = NewSprite();
  EXPECT_EQ(Call(*sprite, L"BeginAnimation").Integer(), 1) << "no animator";
  ASSERT_EQ(Call(*source, L"CreateSprite", {Int(1), Int(4), Int(4)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"AttachImage", {source.get()}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"BeginAnimation", {Int(1), Int(0), Int(100), Int(1), Int(0)}).Integer(), 3)
      << "loop start at the end";
  EXPECT_EQ(Call(*sprite, L"BeginAnimation", {Int(1), Int(-2)}).Integer(), 3);
  ASSERT_EQ(Call(*sprite, L"BeginAnimation", {Int(1), Int(0), Int(100)}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"IsDuringAnimation").Integer(), -1);
  sprite->GetNative()->OnTimer(150);
  EXPECT_EQ(Call(*sprite, L"IsDuringAnimation").Integer(), 0) << "one loop done";
  ASSERT_EQ(Call(*sprite, L"BeginAnimation", {Int(-5), Int(0), Int(100)}).Integer(), 0);
  sprite->GetNative()->OnTimer(1000);
  EXPECT_EQ(Call(*sprite, L"IsDuringAnimation").Integer(), -1) << "a negative count runs endlessly";
  ASSERT_EQ(Call(*sprite, L"EndAnimation").Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"IsDuringAnimation").Integer(), 0);
}

}  // namespace
