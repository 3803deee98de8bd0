// Parameter setters and their posts, centre regulation, the per-tick pass, timers and the
// actions with their curves, and the camera action.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "common/movenagl/render/context/mgl_drawing_cut.h"
#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteAction;

class SpriteTick : public sprite_test::SpriteTest {};

// A parent that counts the updates its children post.
class PostCountingSprite : public MGLSprite {
 public:
  int posts = 0;
  void PostUpdate(const MovenaGL::MGLSpriteRect *rect) override {
    // Counts first, then lets the base class handle the post as usual. The counter never resets
    // itself, so tests zero it after their setup.
    ++posts;
    MGLSprite::PostUpdate(rect);
  }
};

// An action that records the progress it is given.
class ProgressLog : public MGLSprite::Action {
 public:
  std::vector<double> *log;
  explicit ProgressLog(std::vector<double> *into) : log(into) {}
  void ApplyProgress(MGLSprite::Parameter *record, double x) override {
    log->push_back(x);
    // Makes progress readable as a position: progress 0.1 puts the sprite at x = 100. The value is
    // written whatever the action's masks say, and the other fields are left alone.
    record->vDst[0] = 1000 * x;
  }
};

// A sprite that logs each post it receives: true for the whole sprite, false for a rectangle.
class PostLog : public MGLSprite {
 public:
  std::vector<bool> whole;
  void PostUpdate(const MovenaGL::MGLSpriteRect *rect) override {
    // A null rectangle is how a post says that the whole area needs redrawing.
    whole.push_back(rect == nullptr);
    MGLSprite::PostUpdate(rect);
  }
};

// An action that only sets the second filter word.
class SecondFilterAction : public MGLSprite::Action {
 public:
  void ApplyProgress(MGLSprite::Parameter *record, double) override { record->paramFilter2 = 5; }
};

TEST_F(SpriteTick, ActionPassesPostWhatTheyChange) {
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(10, 10, 0xFFFFFFFF));
  PostLog parent;
  // The parent takes ownership of both children through AddOwnedChild, so the raw pointers stay
  // valid until the parent goes at the end of the test.
  auto *bare = new PostLog();    // no image: its rectangle cannot be measured
  auto *shown = new PostLog();   // an image: posts name rectangles
  parent.AddOwnedChild(bare);
  parent.AddOwnedChild(shown);
  shown->AttachImage(image.get(), nullptr);
  std::vector<double> log;
  auto *move = new ProgressLog(&log);
  move->duration = 1000;
  bare->AddAction(move);
  // Attaching and adding the action may already have posted; clearing here leaves just what the
  // tick itself posts.
  parent.whole.clear();
  bare->OnTimer(100);
  EXPECT_EQ(parent.whole, std::vector<bool>{true});  // unmeasured: the parent's whole area
  // A move changes what lies under the sprite, so the post goes to the parent and not to the
  // sprite.
  EXPECT_TRUE(bare->whole.empty());

  // A change of the second filter word redraws the sprite itself, whole.
  auto *filter = new SecondFilterAction();
  filter->duration = 1000;
  // Cleared before AddAction rather than after, because adding the action is what posts: no tick
  // runs before the check.
  shown->whole.clear();
  shown->AddAction(filter);
  ASSERT_FALSE(shown->whole.empty());
  EXPECT_TRUE(shown->whole.front());
  // Empties the action list, so that the two flushes below really have nothing to complete.
  shown->RemoveAllActions();

  // Flushing posts where the sprite was and where it is; with nothing to flush, nothing.
  parent.whole.clear();
  shown->FlushAction();
  shown->FlushActionsOfType(0);
  EXPECT_TRUE(parent.whole.empty());
  auto *slide = new MGLSpriteAction();
  slide->duration = 1000;
  slide->SetMoveTo(shown, 50, 0, 1, 1);
  shown->AddAction(slide);
  parent.whole.clear();
  shown->FlushAction();
  // Two rectangles reach the parent, one for the place left and one for the place taken. Neither
  // is null, since this sprite has an image to measure.
  EXPECT_EQ(parent.whole, (std::vector<bool>{false, false}));
  auto *again = new MGLSpriteAction();
  again->duration = 1000;
  again->SetMoveTo(shown, 0, 0, 1, 1);
  shown->AddAction(again);
  parent.whole.clear();
  // The default action type is 0, so flushing by that type must find this move and post just as
  // FlushAction did.
  shown->FlushActionsOfType(0);
  EXPECT_EQ(parent.whole, (std::vector<bool>{false, false}));
}

TEST_F(SpriteTick, SettersPostOnlyRealChanges) {
  PostCountingSprite parent;
  auto *child = new MGLSprite();
  parent.AddOwnedChild(child);
  child->SetPosition(3, 4);
  // The first SetPosition was a real change and has posted; the count starts again for the repeat.
  parent.posts = 0;
  child->SetPosition(3, 4);
  EXPECT_EQ(parent.posts, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares unequal even to itself, so both calls count as changes and post the old and new
  // areas: 0, then 2, then 4.
  child->SetPosition(nan, 4);
  EXPECT_EQ(parent.posts, 2);
  child->SetPosition(nan, 4);
  EXPECT_EQ(parent.posts, 4);
  // Hiding posts once, for the area the sprite leaves. There is no new area to show.
  child->SetVisible(false);
  EXPECT_EQ(parent.posts, 5);
  child->SetPosition(1, 1);  // invisible: nothing posted
  EXPECT_EQ(parent.posts, 5);
  child->SetVisible(true);
  EXPECT_EQ(parent.posts, 6);
  child->SetTransparency(9);
  EXPECT_EQ(parent.posts, 7);
  // A bit given in both arguments ends up clear, so clearing takes precedence over setting.
  child->ModifyDrawFlags(0x4, 0x4);
  EXPECT_EQ(child->GetParameter().nFlags & 0x4, 0u);
  parent.posts = 0;
  child->ModifyDrawFlags(0x4, 0);
  EXPECT_EQ(child->GetParameter().nFlags & 0x4, 0x4u);
  EXPECT_EQ(parent.posts, 2);
  child->ModifyDrawFlags(0x4, 0);  // no change: nothing posted
  child->ModifySpriteFlags(0, 0);
  EXPECT_EQ(parent.posts, 2);
  // Sprite flags follow the same rule as draw flags: a real change adds two posts, from 2 to 4.
  child->ModifySpriteFlags(MGLSprite::flagZScale, 0);
  EXPECT_EQ(child->GetParameter().nSpriteFlags & MGLSprite::flagZScale, MGLSprite::flagZScale);
  EXPECT_EQ(parent.posts, 4);

  // A whole record is always applied and posted; its points are copied into the sprite.
  float points[4] = {1, 2, 3, 4};
  MGLSprite::Parameter record = child->GetParameter();
  record.pVertices = points;
  record.countVertex = 2;
  parent.posts = 0;
  child->SetParameter(record);
  // The same record a second time still posts. Unlike the single setters, SetParameter makes no
  // comparison, so two calls give 2 + 2 posts.
  child->SetParameter(record);
  EXPECT_EQ(parent.posts, 4);
  // Changes the caller's array after the call. The last y must still read 4 in the sprite, which
  // would fail if the sprite had kept the pointer.
  points[3] = 40;
  const MGLSprite::Parameter &stored = child->GetParameter();
  EXPECT_NE(stored.pVertices, points);
  ASSERT_EQ(stored.countVertex, 2u);
  EXPECT_FLOAT_EQ(stored.pVertices[3], 4) << "the sprite keeps its own copy";
}

TEST_F(SpriteTick, RegulateCenterKeepsTheScreenPlace) {
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(100, 50, 0xFFFFFFFF));
  struct Row {
    uint32_t flags;
    double cx, cy;
  };
  // For a 100 by 50 image the right and bottom edges are the last pixels, 99 and 49, while the
  // middle is half the size, 50 and 25.
  const Row rows[] = {{MGLSprite::regRight | MGLSprite::regBottom, 99, 49},
                      {MGLSprite::regCenter | MGLSprite::regVCenter, 50, 25},
                      {MGLSprite::regLeft | MGLSprite::regTop, 0, 0}};
  for (const Row &row : rows) {
    // A fresh sprite for each row, so that a centre set by one row cannot affect the next.
    MGLSprite sprite;
    sprite.AttachImage(image.get(), nullptr);
    sprite.SetPosition(40, 30);
    // Uneven zoom and a rotation make the compensation matter: moving the centre without also
    // correcting the position would shift the picture.
    sprite.SetZoom(2, 0.5);
    sprite.SetRotation(30);
    // The point measured is the one about to become the centre. LocalToGlobal overwrites its
    // argument, so the local point is set up again for the second measurement.
    double before[2] = {row.cx, row.cy};
    sprite.LocalToGlobal(before);
    ASSERT_TRUE(sprite.RegulateCenter(row.flags, 0, 0));
    EXPECT_DOUBLE_EQ(sprite.GetParameter().vCenter[0], row.cx);
    EXPECT_DOUBLE_EQ(sprite.GetParameter().vCenter[1], row.cy);
    double after[2] = {row.cx, row.cy};
    sprite.LocalToGlobal(after);
    EXPECT_NEAR(after[0], before[0], 1e-3) << row.flags;
    EXPECT_NEAR(after[1], before[1], 1e-3) << row.flags;
  }
}

TEST_F(SpriteTick, ActionsWorkFromTheBaseCapturedByTheFirst) {
  std::vector<double> log;
  MGLSprite sprite;
  sprite.SetPosition(7, 8);
  auto *first = new ProgressLog(&log);
  first->duration = 1000;
  first->setMask = 0;
  sprite.AddAction(first);
  // Adding the first action captures the base: y is 8, as set before it.
  EXPECT_DOUBLE_EQ(sprite.GetBaseParameter().vDst[1], 8);
  sprite.SetPosition(7, 99);  // not the base: overwritten at the next tick
  auto *second = new ProgressLog(&log);
  second->duration = 1000;
  // A second action joins the existing base and does not capture a new one. If it did, the stray y
  // of 99 would become permanent.
  sprite.AddAction(second);
  EXPECT_DOUBLE_EQ(sprite.GetBaseParameter().vDst[1], 8);
  // The tick starts from the base and applies both actions. Each has run 100 of 1000 ms, so both
  // write x = 1000 * 0.1 = 100, and y returns to 8.
  sprite.OnTimer(100);
  EXPECT_DOUBLE_EQ(sprite.GetParameter().vDst[1], 8);
  EXPECT_EQ(sprite.GetActionCount(), 2u);
  sprite.RemoveAllActions();
  EXPECT_EQ(sprite.GetActionCount(), 0u);
  // Removing actions does not put the base back; the x of the last tick remains.
  EXPECT_DOUBLE_EQ(sprite.GetParameter().vDst[0], 100);  // where the actions left it
}

TEST_F(SpriteTick, InvisibleChildrenTickButMissFramePasses) {
  MGLSprite parent;
  auto *child = new sprite_test::WatchedSprite();
  child->SetVisible(false);
  parent.AddOwnedChild(child);
  // Both passes start at the visible parent. Timers must keep running while a child is hidden, but
  // there is no frame to prepare for it.
  parent.OnTimer(16);
  parent.PrepareFrame();
  EXPECT_EQ(child->ticks, 1);
  EXPECT_EQ(child->prepared, 0);
}

TEST_F(SpriteTick, FinishedTimersLeaveInTheSameTick) {
  MGLSprite sprite;
  int ownedCalls = 0, directCalls = 0;
  bool ownedGone = false, directGone = false;
  // Handed over with AddTimerObject, so the sprite deletes it when it finishes. The other timer
  // lives on the stack and is merely lent through AddTimer.
  auto *owned = new sprite_test::CountingTimer(&ownedCalls, 1, &ownedGone);
  sprite_test::CountingTimer direct(&directCalls, 2, &directGone);
  sprite.AddTimerObject(owned);
  sprite.AddTimer(&direct);
  // Adding a listed timer again has no effect. A second entry would bring the count to 3 and call
  // it twice per tick.
  sprite.AddTimer(&direct);
  EXPECT_EQ(sprite.GetTimerCount(), 2u);
  // The owned timer finishes on its first call and is deleted within this tick; the lent one has
  // made 1 of its 2 calls and stays.
  sprite.OnTimer(10);
  EXPECT_TRUE(ownedGone);
  EXPECT_EQ(sprite.GetTimerCount(), 1u);
  sprite.OnTimer(10);
  EXPECT_EQ(directCalls, 2);
  // Finishing takes a lent timer off the list but must not delete it, as deleting a stack object
  // would corrupt memory.
  EXPECT_FALSE(directGone);
  EXPECT_EQ(sprite.GetTimerCount(), 0u);
  // A plain timer runs for one tick.
  MovenaGL::MGLSpriteTimer once;
  sprite.AddTimer(&once);
  sprite.OnTimer(1);
  EXPECT_EQ(sprite.GetTimerCount(), 0u);
}

TEST_F(SpriteTick, ProgressByActionType) {
  struct Row {
    const char *name;
    uint32_t type;
    uint32_t startElapsed;
    bool delayFlag;
    uint32_t delay;
    std::vector<uint32_t> ticks;
    std::vector<double> progress;
    bool finished;
  };
  // With a duration of 1000, a loop at 900 + 250 = 1150 wraps to 150, giving 0.15, while a turn
  // runs back from the end to 2000 - 1150 = 850, giving 0.85. A single run stops at 1.0 although
  // 1200 ms have passed. A counted delay is taken off the time: 250 - 100 = 150.
  const Row rows[] = {
      {"once", 0, 0, false, 0, {400, 400, 400}, {0.4, 0.8, 1.0}, true},
      {"loop", 1, 900, false, 0, {250}, {0.15}, false},
      {"turn", 2, 900, false, 0, {250}, {0.85}, false},
      {"delay counted", 0, 0, true, 100, {250}, {0.15}, false},
      {"delay waited", 0, 0, true, 300, {300, 100}, {0.1}, false},
      {"delay ignored without flag", 0, 0, false, 300, {100}, {0.1}, false},
  };
  for (const Row &row : rows) {
    std::vector<double> log;
    ProgressLog action(&log);
    action.type = row.type;
    action.duration = 1000;
    action.elapsed = row.startElapsed;
    action.delayFlag = row.delayFlag;
    action.delay = row.delay;
    MGLSprite::Parameter record;
    bool finished = false;
    // Keeps just the last result, so a row states whether the action is finished after its final
    // tick.
    for (uint32_t tick : row.ticks) finished = action.Advance(&record, tick);
    EXPECT_EQ(finished, row.finished) << row.name;
    // The number of entries matters too: in the "delay waited" row the first 300 ms are used up by
    // the delay, so two ticks log a single progress value. The assertion also guards the indexing
    // below.
    ASSERT_EQ(log.size(), row.progress.size()) << row.name;
    for (size_t i = 0; i < log.size(); ++i) EXPECT_NEAR(log[i], row.progress[i], 1e-12) << row.name;
  }
  // A turn of the longest duration does not divide by zero.
  std::vector<double> log;
  ProgressLog longest(&log);
  longest.type = 2;
  // A turn's full period is twice its duration. Doubling 0x80000000 in 32 bits gives 0, which
  // would then be the divisor.
  longest.duration = 0x80000000u;
  MGLSprite::Parameter record;
  EXPECT_FALSE(longest.Advance(&record, 5));
}

TEST_F(SpriteTick, CurvesAndRounding) {
  MGLSprite sprite;
  MGLSpriteAction move;
  move.SetMoveTo(&sprite, 100, 0, 0, 0);
  MGLSprite::Parameter record;
  move.ApplyProgress(&record, 0.5);
  EXPECT_DOUBLE_EQ(record.vDst[0], 50);
  // The move eases in and out. At a quarter of the time it has covered 3 * 0.75 * 0.0625 +
  // 0.015625 = 0.15625 of the way, so x is 15.625 and not 25.
  move.ApplyProgress(&record, 0.25);
  EXPECT_DOUBLE_EQ(record.vDst[0], 15.625);

  MGLSpriteAction values;
  // Four equal points make a constant curve, so the result shows how the value is stored and not
  // how it is interpolated.
  const double position[] = {0.1, 0, 0, 0.1, 0, 0, 0.1, 0, 0, 0.1, 0, 0};
  values.SetBezierCurve(position, 4, false);
  const double angle[] = {0.1, 0.1, 0.1, 0.1};
  values.SetAngleCurve(angle, 4, false);
  values.ApplyProgress(&record, 1.0);
  // The position passes through single precision, and this is the float nearest to 0.1. The angle
  // below keeps the full double.
  EXPECT_EQ(record.vDst[0], 0.10000000149011612);
  EXPECT_EQ(record.zAngle, 0.1);

  struct Row {
    double value;
    int32_t expected;
  };
  // Halves round away from zero. Truncating would turn 127.5 into 127, and adding a half before
  // taking the floor would turn -0.5 into 0.
  for (const Row &row : {Row{127.5, 128}, Row{-0.5, -1}, Row{2.4, 2}}) {
    MGLSpriteAction fade;
    const double curve[] = {row.value, row.value, row.value, row.value};
    fade.SetTransparencyCurve(curve, 4, false);
    fade.ApplyProgress(&record, 0.5);
    EXPECT_EQ(record.nTransparency, row.expected) << row.value;
  }
  // Two segments: 0.5 ends the first, 0.51 is early in the second.
  MovenaGL::MGLSpriteCurve curve;
  curve.dimension = 1;
  // Neighbouring segments share an end point, so two cubic segments need 3 * 2 + 1 = 7 points.
  curve.points = {0, 0, 0, 10, 20, 20, 20};
  double at = 0;
  curve.Evaluate(0.5, &at);
  EXPECT_DOUBLE_EQ(at, 10);
  // 0.51 * 2 = 1.02, which is 0.02 into the second segment: 20 - 10 * 0.98^3 is about 10.59.
  curve.Evaluate(0.51, &at);
  EXPECT_GT(at, 10);
  EXPECT_LT(at, 11);
}

// Filter parameters are often colours: a target above 0x7FFFFFFF (or -1 given as unsigned) ends
// the run with exactly its 32 bits, not a clamped value.
TEST_F(SpriteTick, FilterTargetsKeepAllTheirBits) {
  struct Row {
    uint32_t start, target, expected;
  };
  // The rows cross the sign bit in both directions, start beyond it, and include a plain small
  // value as a control. Going through a signed 32-bit clamp would end the first at 0x7FFFFFFF.
  for (const Row &row : {Row{0, 0xFF000000u, 0xFF000000u}, Row{0, 0xFFFFFFFFu, 0xFFFFFFFFu},
                         Row{0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}, Row{0xFFFFFFFFu, 0, 0}, Row{5, 9, 9}}) {
    MGLSprite sprite;
    sprite.SetFilterParameter(row.start);
    sprite.SetFilter2Parameter(row.start);
    MGLSpriteAction action;
    action.SetFilterTo(&sprite, row.target);
    action.SetFilter2To(&sprite, row.target);
    MGLSprite::Parameter record;
    action.ApplyProgress(&record, 1.0);
    // The cast compares bit patterns, so a field holding -1 equals 0xFFFFFFFF.
    EXPECT_EQ(static_cast<uint32_t>(record.paramFilter), row.expected) << std::hex << row.start << " to " << row.target;
    EXPECT_EQ(static_cast<uint32_t>(record.paramFilter2), row.expected) << std::hex << row.start << " to " << row.target;
  }
  // Added: the rounded offset wraps into the field as the setters' values do.
  MGLSpriteAction offset;
  // 3e9 is above the signed 32-bit maximum of 2147483647 but fits in unsigned. As a signed value
  // its bits read -1294967296.
  const double curve[] = {3e9, 3e9, 3e9, 3e9};
  offset.SetFilterCurve(curve, 4, true);
  MGLSprite::Parameter record;
  // Starting from zero makes the sum equal to the offset alone.
  record.paramFilter = 0;
  offset.ApplyProgress(&record, 0.5);
  EXPECT_EQ(static_cast<uint32_t>(record.paramFilter), 3000000000u);
}

TEST_F(SpriteTick, AddedOffsetsAndPartialMasks) {
  MGLSprite::Parameter record;
  record.vDst[0] = 5;
  record.vDst[1] = 6;
  MGLSpriteAction action;
  const double curve[] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
  action.SetBezierCurve(curve, 4, false);
  // The masks are written after the curve is set, so these values are the ones in force when
  // progress is applied.
  action.setMask = 0x6;
  action.addMask = 0x1;
  action.ApplyProgress(&record, 0.5);
  // The curve is constant at (1, 2, 3), so x becomes 5 + 1 = 6. Had the set mask applied to y, it
  // would have become 2.
  EXPECT_DOUBLE_EQ(record.vDst[0], 6);  // added
  EXPECT_DOUBLE_EQ(record.vDst[1], 6);  // the add mask wins for the group: y stays
}

TEST_F(SpriteTick, CameraActionRunsOnceAndStaysListed) {
  MGLSprite sprite;
  const double origin[3] = {0, 0, 0}, target[3] = {0, 0, 512};
  sprite.SetVirtualCamera(origin, target);
  auto *camera = new MovenaGL::MGLSpriteCameraAction();
  camera->duration = 500;
  // Four points of three coordinates, with x running 0, 0, 100, 100 and the other two staying 0.
  camera->cameraCurve.points = {0, 0, 0, 0, 0, 0, 100, 0, 0, 100, 0, 0};
  sprite.AddTimerObject(camera);
  sprite.OnTimer(300);
  // 300 of 500 ms is progress 0.6. The third point contributes 3 * 0.36 * 0.4 and the last 0.216,
  // which puts the camera at x = 64.8.
  EXPECT_NEAR(sprite.GetVirtualCamera()->vCamera[0], 100 * (3 * 0.36 * 0.4 + 0.216), 1e-9);
  // The total of 600 ms passes the duration, so the camera stops at the curve's end instead of
  // overshooting.
  sprite.OnTimer(300);
  EXPECT_DOUBLE_EQ(sprite.GetVirtualCamera()->vCamera[0], 100);
  EXPECT_EQ(sprite.GetTimerCount(), 1u);
  // A zero duration marks the finished run. The sprite owns the action, and reading it here is
  // valid because it is still listed.
  EXPECT_EQ(camera->duration, 0u);
  // A further tick must leave the camera where it is, even though the finished action is still
  // called from the list.
  sprite.OnTimer(300);
  EXPECT_DOUBLE_EQ(sprite.GetVirtualCamera()->vCamera[0], 100);
}

TEST_F(SpriteTick, FlushActionsOfTypeCompletesOnlyThatType) {
  MGLSprite sprite;
  auto *once = new MGLSpriteAction();
  once->duration = 1000;
  once->SetMoveTo(&sprite, 100, 0, 1, 1);
  auto *loop = new MGLSpriteAction();
  loop->type = MGLSprite::Action::actionLoop;
  loop->duration = 1000;
  const double angle[] = {0, 0, 90, 90};
  loop->SetAngleCurve(angle, 4, false);
  sprite.AddAction(once);
  sprite.AddAction(loop);
  // Completes the move at x = 100 and takes it off the list, while the loop stays and keeps the
  // captured base in use.
  sprite.FlushActionsOfType(0);
  EXPECT_EQ(sprite.GetActionCount(), 1u);
  EXPECT_DOUBLE_EQ(sprite.GetParameter().vDst[0], 100);
  // The tick rebuilds the parameters from the base, where x is 0. The completed move no longer
  // contributes, so its 100 is lost while the loop runs on.
  sprite.OnTimer(500);
  EXPECT_DOUBLE_EQ(sprite.GetParameter().vDst[0], 0);  // the base alone again
  // Flushing without a type also completes a loop, which would never finish by itself: it is
  // applied at progress 1, giving an angle of 90.
  sprite.FlushAction();
  EXPECT_EQ(sprite.GetActionCount(), 0u);
  EXPECT_DOUBLE_EQ(sprite.GetParameter().zAngle, 90);
}

}  // namespace

namespace {

// Once drawing is cut (the game is over) a tick no longer walks the tree: no frame would show
// what it moves, and many sprites would hold their lock against the tear-down.
TEST_F(SpriteTick, ACutTickLeavesTheChildrenAlone) {
  MGLSprite parent;
  std::vector<sprite_test::WatchedSprite *> children;
  for (int i = 0; i < 3; ++i) {
    children.push_back(new sprite_test::WatchedSprite());
    parent.AddOwnedChild(children.back());
  }
  MovenaGL::mglCutDrawing(true);
  parent.OnTimer(16);
  // The cut reaches beyond this sprite tree, so it is lifted before anything is checked. Left on,
  // it would stop the ticks of the tests that follow.
  MovenaGL::mglCutDrawing(false);
  for (const sprite_test::WatchedSprite *child : children) EXPECT_EQ(child->ticks, 0);
  // Exactly one tick each shows that the children are reached again and that the skipped tick is
  // not made up for.
  parent.OnTimer(16);
  for (const sprite_test::WatchedSprite *child : children) EXPECT_EQ(child->ticks, 1);
}

}  // namespace

namespace {

TEST_F(SpriteTick, ListsImagesAndTheCameraRecord) {
  PostCountingSprite parent;
  auto *child = new MGLSprite();
  parent.AddOwnedChild(child);

  // Timers are listed once; filters as often as they are added.
  MovenaGL::MGLSpriteTimer timer;
  child->AddTimer(&timer);
  child->AddTimer(&timer);
  // The timer is on the stack, so the sprite must not take ownership just because it was offered
  // as an object to own.
  child->AddTimerObject(&timer);  // already present: the caller keeps it
  EXPECT_EQ(child->GetTimerCount(), 1u);
  MovenaGL::MGLSpriteFilter filter, stranger;
  child->AddFilter(&filter);
  child->AddFilter(&filter);
  EXPECT_EQ(child->GetFilterCount(), 2u);
  parent.posts = 0;
  // The filter was never added, so neither the list nor the picture changes.
  child->RemoveFilter(&stranger);
  EXPECT_EQ(parent.posts, 0) << "removing what is not listed posts nothing";
  EXPECT_EQ(child->GetFilterCount(), 2u);
  auto *drawer = new MovenaGL::MGLSpriteFilter();
  child->AddFilterObject(drawer);
  // The same object now has two roles, as a listed filter and as the drawer. Leaving the drawer
  // set after the removal would keep a pointer to an object the sprite no longer holds.
  child->SetDrawer(drawer);
  child->RemoveFilter(drawer);
  EXPECT_EQ(child->GetDrawer(), nullptr) << "a drawer removed as a filter goes with it";
  EXPECT_EQ(child->GetFilterCount(), 2u);
  // The filters and the timer are declared after the parent and so are destroyed before it.
  // Emptying both lists keeps the child from holding pointers to them.
  child->RemoveAllFilters();
  EXPECT_EQ(child->GetFilterCount(), 0u);
  child->RemoveAllTimers();

  // The image origin follows the image unless the sprite ignores it.
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(10, 10, 0xFFFFFFFF));
  image->SetImageOrigin(3, 4);
  child->AttachImage(image.get(), nullptr);
  EXPECT_EQ(child->GetImageOrigin()[0], 3);
  EXPECT_EQ(child->GetImageOrigin()[1], 4);
  child->SetIgnoreImageOrigin(true);
  // The image is attached again after the setting changes, so the origin is taken anew under the
  // new rule.
  child->AttachImage(image.get(), nullptr);
  EXPECT_EQ(child->GetImageOrigin()[0], 0);
  EXPECT_EQ(child->GetImageOrigin()[1], 0);
  // The image is destroyed before the sprites, so it is detached while it still exists.
  child->AttachImage(nullptr, nullptr);

  // The first camera setter makes the record with every default.
  const float screen[3] = {1, 2, 3};
  // The record does not exist until a setter needs it, so code that reads the camera has to allow
  // for null.
  ASSERT_EQ(child->GetVirtualCamera(), nullptr);
  child->SetProjectionScreen(screen, 2, 0.5);
  const MGLSprite::Virtual3DParam *camera = child->GetVirtualCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->vScreen[2], 3.0f);
  EXPECT_EQ(camera->zScale, 2.0f);
  // Parallax, focus rate, screen delta and target were not given to the setter, so these are the
  // defaults.
  EXPECT_EQ(camera->xParallax, 10.0f);
  EXPECT_EQ(camera->zFocusRate, 1.0f);
  EXPECT_EQ(camera->xScreenDelta, 0.0f);
  EXPECT_EQ(camera->vTarget[2], 512.0);
  const double eye[3] = {1, 1, 1}, target[3] = {0, 0, 9};
  parent.posts = 0;
  child->SetVirtualCamera(eye, target);
  EXPECT_GT(parent.posts, 0) << "a new camera redraws the sprite";
  // Read through the pointer taken earlier: the second setter changes the existing record in place
  // and does not replace it.
  EXPECT_EQ(camera->vTarget[2], 9.0);
}

}  // namespace

namespace {

// Each setter applies a new value with the old area and the new posted (transparency posts the
// new area only) and posts nothing for the value the sprite already has.
TEST_F(SpriteTick, EachSetterPostsOnlyAChange) {
  PostCountingSprite parent;
  auto *child = new MGLSprite();
  parent.AddOwnedChild(child);
  // Order matters. A hidden sprite posts nothing on a change, so the rows that expect two posts
  // come before the hiding, and the showing comes last because it needs a hidden sprite.
  struct Row {
    const char *name;
    std::function<void()> change;
    std::function<bool()> applied;
    int posts;
  } rows[] = {
      {"position 3D", [&] { child->SetPosition3D(1, 2, 3); }, [&] { return child->GetParameter().vDst[2] == 3; }, 2},
      {"centre", [&] { child->SetCenterPosition(4, 5); }, [&] { return child->GetParameter().vCenter[1] == 5; }, 2},
      {"zoom", [&] { child->SetZoom(2, 3); }, [&] { return child->GetParameter().vZoom[1] == 3; }, 2},
      {"rotation", [&] { child->SetRotation(30); }, [&] { return child->GetParameter().zAngle == 30; }, 2},
      {"transparency", [&] { child->SetTransparency(7); }, [&] { return child->GetParameter().nTransparency == 7; }, 1},
      {"hidden", [&] { child->SetVisible(false); }, [&] { return !child->IsVisible(); }, 1},
      {"shown", [&] { child->SetVisible(true); }, [&] { return child->IsVisible(); }, 1},
  };
  for (const Row &row : rows) {
    parent.posts = 0;
    row.change();
    EXPECT_TRUE(row.applied()) << row.name;
    EXPECT_EQ(parent.posts, row.posts) << row.name;
    row.change();
    // The count is not reset between the two calls, so an unchanged total means that the repeat
    // posted nothing.
    EXPECT_EQ(parent.posts, row.posts) << row.name << ": the same value again posts nothing";
  }
}

// Attaching an image posts the area it covered and the one it covers; the image origin moves
// the centre that RegulateCenter picks; a left image is kept beside the image.
TEST_F(SpriteTick, AttachedImagesPostAndTheirOriginMovesTheCentre) {
  PostCountingSprite parent;
  auto *child = new MGLSprite();
  parent.AddOwnedChild(child);
  std::unique_ptr<MovenaGL::MGLImage> first(sprite_test::MakeSolidImage(10, 10, 0xFFFFFFFF));
  std::unique_ptr<MovenaGL::MGLImage> second(sprite_test::MakeSolidImage(20, 10, 0xFFFFFFFF));
  // The origin is set before the image is attached, because attaching is when the sprite takes it
  // over.
  second->SetImageOrigin(10, 5);
  child->AttachImage(first.get(), nullptr);
  parent.posts = 0;
  child->AttachImage(second.get(), first.get());
  // The second image is wider than the first, so the old and the new area differ and both have to
  // be redrawn.
  EXPECT_EQ(parent.posts, 2);
  EXPECT_EQ(child->GetImage(), second.get());
  EXPECT_EQ(child->GetLeftImage(), first.get());
  ASSERT_TRUE(child->RegulateCenter(MGLSprite::regLeft | MGLSprite::regTop, 0, 0));
  // The left and top edges are 0 measured from the image's corner. Measured from the origin at
  // (10, 5) they become 0 - 10 and 0 - 5.
  EXPECT_DOUBLE_EQ(child->GetParameter().vCenter[0], -10);
  EXPECT_DOUBLE_EQ(child->GetParameter().vCenter[1], -5);
  // Also lets go of both images before they are destroyed, which happens ahead of the parent and
  // its child.
  child->AttachImage(nullptr, nullptr);
  EXPECT_EQ(child->GetImageOrigin()[0], 0) << "no image, no origin";
}

}  // namespace
