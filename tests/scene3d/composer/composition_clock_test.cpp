/*
 * Drives a composition clock tick by tick and checks which callbacks it makes, in what order, and
 * what state it keeps. Each test sets the frame interval and play state, posts jumps where needed,
 * then calls Update with elapsed milliseconds, a Timing and a Recorder that logs each callback as
 * text. The digit after "apply" or "progress" is the mode passed by the clock: 0 for a normal
 * advance, 1 for progress in place, 2 for a posted jump. Unused time, the pause count and a
 * pending jump carry over between ticks, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene3d/composer/composition/s3d_composition_clock.h"

namespace {

using Clock = MovenaGL::S3DSceneComposer::CompositionClock;

// Records what a tick runs, as "apply 0 17", "progress 1 3", "changed", "update 16".
struct Recorder : Clock::Frames {
  void ApplyFrame(int32_t mode, double frame) override {
    calls.push_back("apply " + std::to_string(mode) + " " + Num(frame));
    // The hook runs after the call is logged, so a jump posted from it reaches the clock while
    // Update is still running.
    if (onApply) onApply(frame);
  }
  void ProgressFrame(int32_t mode, double frame) override {
    calls.push_back("progress " + std::to_string(mode) + " " + Num(frame));
  }
  void FrameChanged() override { calls.push_back("changed"); }
  void UpdateSpace(uint32_t ms) override { calls.push_back("update " + std::to_string(ms)); }
  static std::string Num(double v) {
    std::string s = std::to_string(v);
    // to_string gives six decimals: 100.000000 is cut to "100." and then to "100". The point ends
    // the search, so the zeros of 100 itself stay, and 99.5 keeps its fraction.
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
  int Count(const std::string &prefix) const {
    int n = 0;
    // rfind from position 0 matches only at the start of a call, so "apply" counts every mode and
    // "apply 0" just the normal advances.
    for (const std::string &c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  std::vector<std::string> calls;
  std::function<void(double)> onApply;
};

// The leading true says there is a descriptor; a default Timing{} has none. total is the last
// frame a clock can reach.
Clock::Timing Timing(int64_t total, uint32_t fps = 60, uint32_t scale = 1) { return {true, total, fps, scale}; }

TEST(CompositionClock, WholeIntervalsBecomeFramesAndABurstKeepsOneBack) {
  Clock clock;
  clock.SetFrameInterval(16);  // 60 fps
  clock.Play();
  // The rows share one clock, so their order matters. 15 is short of an interval. 15 + 17 = 32
  // holds two: one runs and 16 stays, which the next row spends with no new time. 160 is ten
  // intervals, of which nine run, reaching frame 2 + 9 = 11. Then 16 + 3 = 19 runs one and leaves
  // 3.
  const struct {
    uint32_t elapsed;
    int frames;
    int64_t remainder;
    double frame;
  } rows[] = {{15, 0, 15, 0}, {17, 1, 16, 1}, {0, 1, 0, 2}, {160, 9, 16, 11}, {3, 1, 3, 12}};
  for (const auto &row : rows) {
    Recorder frames;
    clock.Update(row.elapsed, Timing(1000), frames);
    EXPECT_EQ(frames.Count("apply 0"), row.frames) << row.elapsed;
    EXPECT_EQ(frames.Count("update 16"), row.frames) << row.elapsed;
    EXPECT_EQ(clock.GetElapsedRemainder(), row.remainder) << row.elapsed;
    EXPECT_EQ(clock.GetCurrentFrame(), row.frame) << row.elapsed;
  }
}

TEST(CompositionClock, TheLastFrameStopsPlaybackInStepModeAtOnceOtherwiseOneIntervalLater) {
  const struct {
    bool stepMode;
    double after1;
    bool playing1;
  } rows[] = {{true, 100, false}, {false, 100, true}};
  for (const auto &row : rows) {
    Clock clock;
    clock.SetFrameInterval(16);
    clock.SetStepMode(row.stepMode);
    clock.Play();
    // 99.5 + 1 would pass the total of 100, so the frame is held at 100 in both modes; they differ
    // in when playback stops.
    clock.SetCurrentFrame(99.5);
    Recorder frames;
    clock.Update(16, Timing(100), frames);
    EXPECT_EQ(clock.GetCurrentFrame(), row.after1) << row.stepMode;
    EXPECT_EQ(clock.IsPlaying(), row.playing1) << row.stepMode;
    EXPECT_EQ(frames.calls, (std::vector<std::string>{"apply 0 100", "changed", "update 16"})) << row.stepMode;
    // At the end nothing is applied again; a clock still playing stops now.
    frames.calls.clear();
    clock.Update(16, Timing(100), frames);
    EXPECT_FALSE(clock.IsPlaying()) << row.stepMode;
    EXPECT_EQ(clock.GetCurrentFrame(), 100);
    EXPECT_EQ(frames.Count("apply"), 0) << row.stepMode;
    EXPECT_FALSE(clock.IsFinished());
  }
}

TEST(CompositionClock, APostedFrameIsAJumpAndAJumpPostedMeanwhileFollows) {
  Clock clock;
  clock.SetFrameInterval(16);
  clock.Play();
  clock.Pause();
  clock.PostTimelineFrame(30);  // while playing it also resumes
  EXPECT_FALSE(clock.IsPaused());
  Recorder frames;
  // The frame's script posts another jump, which runs in the same tick.
  frames.onApply = [&](double frame) {
    if (frame == 30) clock.PostTimelineFrame(5);
  };
  // Both jumps are applied in this one tick, yet "changed" and "update" come once, after the last
  // of them. No normal advance follows, so the frame stays at 5.
  clock.Update(16, Timing(100), frames);
  EXPECT_EQ(frames.calls, (std::vector<std::string>{"apply 2 30", "apply 2 5", "changed", "update 16"}));
  EXPECT_FALSE(clock.IsSeekPending());
  EXPECT_EQ(clock.GetCurrentFrame(), 5);

  // Past the end a jump is clamped and stops playback.
  frames.calls.clear();
  frames.onApply = nullptr;
  clock.PostTimelineFrame(500);
  clock.Update(16, Timing(100), frames);
  EXPECT_EQ(frames.calls.front(), "apply 2 100");
  EXPECT_FALSE(clock.IsPlaying());
}

TEST(CompositionClock, AScriptThatJumpsOnEveryFrameDoesNotHoldTheTickForever) {
  Clock clock;
  clock.SetFrameInterval(16);
  clock.Play();
  clock.PostTimelineFrame(30);
  Recorder frames;
  int applied = 0;
  frames.onApply = [&](double frame) {
    // The bound of 100000 lets a clock without a limit of its own fail the check below instead of
    // hanging the test. Switching between 30 and 40 makes each jump a real change of frame.
    if (++applied < 100000) clock.PostTimelineFrame(frame == 30 ? 40 : 30);
  };
  clock.Update(16, Timing(100), frames);
  EXPECT_LT(applied, 1000);
  EXPECT_TRUE(clock.IsSeekPending()) << "the jump left over runs in the next tick";
  EXPECT_EQ(frames.Count("changed"), 1);
}

TEST(CompositionClock, PausesCountAndOnlyTheLastRestartResumes) {
  Clock clock;
  clock.Play();
  clock.Pause();
  clock.Pause();
  clock.Restart();
  EXPECT_TRUE(clock.IsPaused());
  clock.Restart();
  EXPECT_FALSE(clock.IsPaused());
  EXPECT_TRUE(clock.IsPlaying());
  // Paused, the tree only progresses in place.
  clock.SetFrameInterval(16);
  clock.Pause();
  Recorder frames;
  clock.Update(16, Timing(100), frames);
  // There is no "changed" here, as the frame stays at 0, but the space still gets its time.
  EXPECT_EQ(frames.calls, (std::vector<std::string>{"progress 1 0", "update 16"}));
  // Finish also clears the pause made above, so the count starts from 0 for the checks that
  // follow.
  clock.Finish();
  EXPECT_TRUE(clock.IsFinished());
  EXPECT_FALSE(clock.IsPlaying());
  EXPECT_EQ(clock.GetPauseCount(), 0);
  // A posted frame lifts a pause only while playing.
  clock.Pause();
  clock.PostTimelineFrame(3);
  EXPECT_EQ(clock.GetPauseCount(), 1);
  clock.Play();
  clock.Pause();
  clock.PostTimelineFrame(3);
  EXPECT_FALSE(clock.IsPaused());
  EXPECT_EQ(clock.GetPauseCount(), 0);
}

TEST(CompositionClock, WithoutAnIntervalTimeScalesTheFrameAndARateOfZeroStillSeeks) {
  Clock clock;
  // An interval of 0 turns stepping off: the whole elapsed time goes into a single update, and the
  // frame moves by 0.5 s * 30 = 15.
  clock.SetFrameInterval(0);
  clock.Play();
  Recorder frames;
  clock.Update(500, Timing(100, 30, 1), frames);  // half a second at 30 fps
  EXPECT_EQ(frames.calls, (std::vector<std::string>{"apply 0 15", "changed", "update 500"}));

  frames.calls.clear();
  clock.Update(500, Timing(100, 0, 0), frames);  // no rate: nothing advances
  EXPECT_EQ(frames.calls, (std::vector<std::string>{"update 500"}));
  clock.PostTimelineFrame(40);
  clock.Update(500, Timing(100, 0, 0), frames);
  // Index 0 still holds the update of the tick before, so the jump is found at index 1.
  EXPECT_EQ(frames.calls[1], "apply 2 40");

  // Without a descriptor the tree progresses in place; driven from outside it is not updated.
  Clock bare;
  bare.Play();
  bare.SetExternallyDriven(true);
  Recorder none;
  // No interval was set, so this also shows the default of 16: 48 is three intervals, two run and
  // the last is kept back.
  bare.Update(48, Clock::Timing{}, none);
  EXPECT_EQ(none.calls, (std::vector<std::string>{"progress 1 0", "progress 1 0"}));
  EXPECT_EQ(bare.GetElapsedRemainder(), 16);

  // By elapsed time the same: without a descriptor nothing advances, not even a posted frame;
  // a stopped clock progresses in place; driven from outside, the tree is not updated.
  Clock loose;
  loose.SetFrameInterval(0);
  loose.Play();
  loose.PostTimelineFrame(5);
  Recorder plain;
  loose.Update(500, Clock::Timing{}, plain);
  EXPECT_EQ(plain.calls, (std::vector<std::string>{"update 500"}));
  EXPECT_TRUE(loose.IsPlaying() && loose.IsSeekPending());
  loose.Stop();
  loose.SetExternallyDriven(true);
  plain.calls.clear();
  // The descriptor is back, but after Stop the frame posted earlier is not applied: the clock
  // progresses in place at 0.
  loose.Update(500, Timing(100, 30, 1), plain);
  EXPECT_EQ(plain.calls, (std::vector<std::string>{"progress 1 0"}));
}

}  // namespace
