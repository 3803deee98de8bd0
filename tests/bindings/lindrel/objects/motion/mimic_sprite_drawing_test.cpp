// A mimic sprite's frames and ticks as the sprite tree drives them: the rendered character in
// the sprite's image, the diagnostics of the first and 31st frame, the advance rules and the
// timeline queue, and the stop after a failed draw.
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "mimic_sprite_fixture.h"
#include "motion/runtime/kestrin_motion.h"
#include "motion_test_seams.h"
#include "tests/system/log_capture.h"

namespace {

using motionrig::MimicSpriteTest;

class MimicSpriteDrawing : public MimicSpriteTest {
 protected:
  // Taken from slot 9 of the player's transform. The struct starts zeroed, so a query that writes
  // nothing reads as 0.
  double FrameTime(BVSMimicSprite &sprite) {
    return dev->GetService()->Call([&](KestrinMotionRuntime *runtime) {
      KestrinMotionTransform t{};
      kestrin_motion_get_player_transform(runtime, sprite.playerId, &t);
      return t.values[9];
    });
  }
  // Counts lines, not occurrences: a line that holds the text twice still adds one.
  static int Count(ruxal_test::LogCapture &log, const std::string &text) {
    int n = 0;
    for (const auto &line : log.Texts()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
};

// Reference hash, written apart from the sprite's.
uint32_t Fnv(const uint8_t *bytes, size_t n) {
  // FNV-1a: the byte is mixed in before the multiplication, and the product wraps at 32 bits. With
  // n = 0 the start value comes back unchanged.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

TEST_F(MimicSpriteDrawing, AFrameShowsEachLayerWhereItsRectanglePutsIt) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Call(sprite, L"SetScreenSize", {Int(640), Int(480)}).value, 0);
  ASSERT_EQ(Load(sprite), 0);
  sprite.GetNative()->PrepareFrame();
  ASSERT_FALSE(sprite.frameFailure);
  // 640 x 480 pixels of 4 bytes each make 1228800.
  EXPECT_EQ(sprite.pixels.size(), 1228800u);
  MovenaGL::MGLImageObject *image = sprite.GetImage();
  ASSERT_NE(image, nullptr);
  MovenaGL::MGLImageBufferInfo info{};
  const auto *rows = static_cast<const uint8_t *>(image->LockBuffer(&info, 1, nullptr));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(info.width, 640u);
  EXPECT_EQ(info.height, 480u);
  // Rows are found through pitchLine, since the buffer's row length need not equal width times 4.
  // The product is taken in 64 bits.
  auto at = [&](int x, int y) { return rows + int64_t(y) * info.pitchLine + x * 4; };
  // The character's origin sits at the centre (320, 240): the body fills it all, the second
  // layer spans x 270..369 and y 40..119.
  EXPECT_EQ(at(0, 0)[0], 10);
  EXPECT_EQ(at(639, 479)[2], 30);
  // (270, 40) and (369, 119) are the first and last pixels of the second layer. The two checks
  // after them step one pixel right and one down, where the body's colour must show again, so an
  // error of one pixel fails here.
  EXPECT_EQ(at(270, 40)[0], 200);
  EXPECT_EQ(at(369, 119)[1], 100);
  EXPECT_EQ(at(370, 119)[0], 10);
  EXPECT_EQ(at(270, 120)[0], 10);
  // The rows pointer is not to be used past this point; the buffer is given back before the next
  // frame is prepared.
  image->UnlockBuffer(1);
  // A new size makes a new image of that size.
  ASSERT_EQ(Call(sprite, L"SetScreenSize", {Int(64), Int(32)}).value, 0);
  sprite.GetNative()->PrepareFrame();
  ASSERT_EQ(sprite.GetImage()->GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 64u);
  EXPECT_EQ(info.height, 32u);
}

TEST_F(MimicSpriteDrawing, FrameDiagnosticsOnlyAtTheFirstAndThirtyFirstFrame) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Call(sprite, L"SetScreenSize", {Int(16), Int(8)}).value, 0);
  ASSERT_EQ(Load(sprite), 0);
  ruxal_test::LogCapture log;
  // 40 frames go well past the 31st, so a diagnostic written for each frame would show up in the
  // counts.
  for (int i = 0; i < 40; ++i) sprite.GetNative()->PrepareFrame();
  EXPECT_EQ(Count(log, "Mimic frame actor="), 2);
  // The spaces on both sides matter: without the last one, "count=1" would also match counts 10 to
  // 19.
  EXPECT_EQ(Count(log, " count=1 "), 1);
  EXPECT_EQ(Count(log, " count=31 "), 1);
  char hash[32];
  // The hash is taken from the pixels of the 40th frame, yet must match the lines of frames 1 and
  // 31. That holds because no tick runs in between, so the character stands still. The alpha
  // figure is 16 x 8 = 128 pixels.
  std::snprintf(hash, sizeof hash, "rgba_fnv32=%08x alpha=128 ", Fnv(sprite.pixels.data(), sprite.pixels.size()));
  EXPECT_EQ(Count(log, hash), 2) << "every pixel of the small target is opaque";
  EXPECT_EQ(Count(log, "Mimic transform first-draw"), 1);
  // The label counts the draws before it, so "draw-30" belongs to the frame logged as count=31.
  EXPECT_EQ(Count(log, "Mimic transform draw-30"), 1);
}

TEST_F(MimicSpriteDrawing, WithPhysicsOffTheCharacterAdvancesOnlyAfterAChange) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Load(sprite), 0);
  sprite.GetNative()->OnTimer(100);  // the tick after the load
  ASSERT_EQ(Call(sprite, L"EnablePhysAnimation", {Int(0)}).value, 0);
  sprite.GetNative()->OnTimer(100);  // the one asked for by turning it off
  const double before = FrameTime(sprite);
  sprite.GetNative()->OnTimer(100);
  EXPECT_EQ(FrameTime(sprite), before) << "no change, no advance";
  ASSERT_EQ(Call(sprite, L"PlayTimeline", {Text(L"idle")}).value, 0);
  // Read again after PlayTimeline, because starting a timeline may itself move the frame time. The
  // comparison below then shows the effect of the tick alone.
  const double played = FrameTime(sprite);
  sprite.GetNative()->OnTimer(100);
  const double once = FrameTime(sprite);
  EXPECT_NE(once, played);
  sprite.GetNative()->OnTimer(100);
  EXPECT_EQ(FrameTime(sprite), once) << "exactly one tick";
}

TEST_F(MimicSpriteDrawing, PostedLabelsStartOnceTheCurrentTimelineEnds) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Load(sprite), 0);
  ASSERT_EQ(Call(sprite, L"PlayTimeline", {Text(L"wave")}).value, 0);
  ASSERT_EQ(Call(sprite, L"PostTimeline", {Text(L"idle")}).value, 0);
  ASSERT_EQ(Call(sprite, L"PostTimeline", {Text(L"wave")}).value, 0);
  sprite.GetNative()->OnTimer(100);  // 6 of its 20 frames
  EXPECT_EQ(sprite.currentTimeline, "wave");
  EXPECT_EQ(sprite.timelineQueue.size(), 2u);
  // 100 ms are 6 frames, so 300 ms add 18: frame 24 is past the 20 of "wave", and the first posted
  // label leaves the queue to become current.
  sprite.GetNative()->OnTimer(300);  // past its end
  EXPECT_EQ(sprite.currentTimeline, "idle");
  ASSERT_EQ(sprite.timelineQueue.size(), 1u);
  EXPECT_EQ(sprite.timelineQueue.front(), "wave");
  // Another 300 ms would again have been enough to end "wave"; "idle" loops, so the second label
  // is not taken.
  sprite.GetNative()->OnTimer(300);
  EXPECT_EQ(sprite.currentTimeline, "idle") << "a looping timeline keeps the queue waiting";
}

// A posted label the character lacks fails the tick that would start it: the sprite stops,
// the label stays queued and the playing timeline stays current.
TEST_F(MimicSpriteDrawing, AQueuedLabelThatCannotStartStopsTheSprite) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Load(sprite), 0);
  ASSERT_EQ(Call(sprite, L"PlayTimeline", {Text(L"wave")}).value, 0);
  ASSERT_EQ(Call(sprite, L"PostTimeline", {Text(L"no such timeline")}).value, 0);
  ruxal_test::LogCapture log;
  // After 6 of the 20 frames the bad label has not been tried yet, so posting it is no failure in
  // itself.
  sprite.GetNative()->OnTimer(100);
  EXPECT_FALSE(sprite.frameFailure);
  // 400 ms add 24 frames to the 6 already played, which passes frame 20 and makes this tick try
  // the label.
  sprite.GetNative()->OnTimer(400);  // past the end of "wave"
  EXPECT_TRUE(sprite.frameFailure);
  EXPECT_EQ(Count(log, "MimicSprite frame progression failed"), 1);
  EXPECT_EQ(sprite.currentTimeline, "wave");
  ASSERT_EQ(sprite.timelineQueue.size(), 1u);
  EXPECT_EQ(sprite.timelineQueue.front(), "no such timeline");
  sprite.GetNative()->OnTimer(100);
  EXPECT_EQ(Count(log, "MimicSprite frame progression failed"), 1) << "stopped: not tried again";
}

TEST_F(MimicSpriteDrawing, TickDiagnosticsOnlyAtTheFirstAndThirtyFirstTick) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Load(sprite), 0);
  ruxal_test::LogCapture log;
  for (int i = 0; i < 40; ++i) sprite.GetNative()->OnTimer(16);
  EXPECT_EQ(Count(log, "Mimic transform first-advance"), 1);
  EXPECT_EQ(Count(log, "Mimic transform advance-30"), 1);
  // 40 ticks were run, but the counter stops at 31, once the last diagnostic is out. It is no
  // total of the ticks.
  EXPECT_EQ(sprite.advanceCount, 31u);
}

TEST_F(MimicSpriteDrawing, AFailedDrawStopsUntilTheScriptChangesSomething) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Call(sprite, L"SetScreenSize", {Int(8), Int(8)}).value, 0);
  ASSERT_EQ(Load(sprite), 0);
  // With no renderer installed the draw fails. The second frame and the tick after it must add no
  // log line, as the failure flag already holds the sprite back.
  motion::InstallLayerRenderer(nullptr);
  ruxal_test::LogCapture log;
  sprite.GetNative()->PrepareFrame();
  sprite.GetNative()->PrepareFrame();
  sprite.GetNative()->OnTimer(16);
  EXPECT_EQ(Count(log, "MimicSprite draw: motion player has no renderable content"), 1);
  EXPECT_TRUE(sprite.frameFailure);
  // The renderer has to be back before the next frame, or that frame would fail and set the flag
  // again.
  motion::InstallLayerRenderer(motion_test::MakeFlatLayerRenderer());
  // The script call itself clears the flag, before anything is drawn; the scale of 1.0 matters
  // less than the call.
  ASSERT_EQ(Call(sprite, L"SetScale", {Real(1.0)}).value, 0);
  EXPECT_FALSE(sprite.frameFailure);
  sprite.GetNative()->PrepareFrame();
  EXPECT_FALSE(sprite.frameFailure);
  EXPECT_NE(sprite.GetImage(), nullptr);
}

TEST_F(MimicSpriteDrawing, ASpriteWithoutAPlayerNeitherRendersNorAdvances) {
  BVSMimicSprite sprite;
  ruxal_test::LogCapture log;
  sprite.GetNative()->OnTimer(16);
  sprite.GetNative()->PrepareFrame();
  EXPECT_TRUE(sprite.pixels.empty());
  // The short prefix matches both the "Mimic ..." diagnostics and the "MimicSprite ..." errors, so
  // neither kind may appear for a sprite that never loaded.
  EXPECT_EQ(Count(log, "Mimic"), 0);
}

}  // namespace
