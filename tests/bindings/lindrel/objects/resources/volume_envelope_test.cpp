// The timed volume curve on a fake clock: the points it applies and when, the checks before a
// run, the instant form, and the end of a run whose volume call fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "bindings/lindrel/objects/resources/legacy_volume_envelope.h"
#include "tests/bindings/lindrel/objects/support/fake_sound_player.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/log_capture.h"
#include "tests/system/fake_clock.h"

namespace {

// Runs volume curves against a fake clock and records each applied point with its fake time. The
// curve calls the recorder's callback, which stores the point under a mutex and wakes the test;
// the test waits for that point before it moves the clock again, which keeps the recorded times
// exact. The later tests drive the same curves through a resource with a fake sound and read the
// volume and the pending state back from it.
struct AppliedPoint {
  uint64_t atMs;
  LegacyVolumePoint point;
};

// Collects the points a curve applies, with the fake time of each.
class EnvelopeRecorder {
 public:
  // The returned callback keeps a pointer to this recorder, so the recorder must outlive the run;
  // the tests declare it before the envelope, which is therefore destroyed first. A non-null
  // result makes the callback report a failed volume call, after the point has been recorded.
  LegacyVolumeEnvelope::Callback Callback(const char *result = nullptr) {
    return [this, result](const LegacyVolumePoint &point) {
      std::lock_guard<std::mutex> hold(mutex_);
      applied_.push_back({ruxal_test::FakeClock::NowMs(), point});
      changed_.notify_all();
      return result;
    };
  }
  // Waits (without touching the clock) until n points were applied.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The ten seconds are real time, not fake: a curve that stalls makes this return false instead
    // of hanging the test.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return applied_.size() >= n; });
  }
  // Returns a copy taken under the lock, so the caller can walk it while a run may still be adding
  // points.
  std::vector<AppliedPoint> Applied() {
    std::lock_guard<std::mutex> hold(mutex_);
    return applied_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<AppliedPoint> applied_;
};

// The clock moves first and the notice follows, so a run woken by it reads the new time.
void AdvanceEnvelopeClock(uint64_t ms) {
  ruxal_test::FakeClock::AdvanceMs(ms);
  LegacyVolumeEnvelope::NotifyClockAdvanced();
}

// One segment is four points: the curve starts at the first and ends at the fourth, with the two
// between shaping it. Here left rises from 0 to 1 while right falls from 1 to 0.
const std::vector<LegacyVolumePoint> kEnvelopeOneSegment = {{0.0f, 1.0f}, {0.2f, 0.8f}, {0.6f, 0.4f}, {1.0f, 0.0f}};

TEST(VolumeEnvelope, AppliesTheFirstPointAtOnceThenEvery66MsAndTheLastAtTheDeadline) {
  ruxal_test::FakeClock clock;
  EnvelopeRecorder recorder;
  LegacyVolumeEnvelope envelope;
  const uint64_t startMs = ruxal_test::FakeClock::NowMs();
  ASSERT_EQ(envelope.Start(kEnvelopeOneSegment, 1000, recorder.Callback()), nullptr);
  ASSERT_TRUE(recorder.WaitFor(1));
  size_t expected = 1;
  // The bound lets one step past the end through: t = 1056 is clamped to 1000, so the last advance
  // is 10 ms after 990.
  for (uint64_t t = 66; t < 1000 + 66; t += 66) {
    const uint64_t target = std::min<uint64_t>(t, 1000);
    // Advances by the distance to the target rather than by a fixed 66, which lets the shorter
    // last step land exactly on 1000.
    AdvanceEnvelopeClock(startMs + target - ruxal_test::FakeClock::NowMs());
    ASSERT_TRUE(recorder.WaitFor(++expected)) << target;
  }
  envelope.Stop();
  const std::vector<AppliedPoint> applied = recorder.Applied();
  ASSERT_EQ(applied.size(), 17u);  // 0, 66, ..., 990 and 1000
  for (size_t i = 0; i + 1 < applied.size(); ++i) EXPECT_EQ(applied[i].atMs - startMs, 66 * i) << i;
  EXPECT_EQ(applied.front().point.left, 0.0f);
  EXPECT_EQ(applied.front().point.right, 1.0f);
  EXPECT_EQ(applied.back().atMs - startMs, 1000u);
  EXPECT_EQ(applied.back().point.left, 1.0f);
  EXPECT_EQ(applied.back().point.right, 0.0f);
  EXPECT_FALSE(envelope.IsRunning());
  // The volume moves monotonically along this curve.
  for (size_t i = 1; i < applied.size(); ++i) EXPECT_GE(applied[i].point.left, applied[i - 1].point.left);
}

TEST(VolumeEnvelope, TwoSegmentsPassThroughTheirSharedPointAtHalfTime) {
  // Seven points make two segments that share index 3, so half time must give exactly {0.5, 0.25}.
  // The points around it lie above 1, yet the results at 0, 0.5 and 1 are the segment ends
  // themselves.
  const std::vector<LegacyVolumePoint> points = {{0, 0}, {1, 1}, {2, 2}, {0.5f, 0.25f}, {3, 3}, {4, 4}, {1, 1}};
  const LegacyVolumePoint half = LegacyVolumeEnvelope::Evaluate(points, 0.5);
  EXPECT_EQ(half.left, 0.5f);
  EXPECT_EQ(half.right, 0.25f);
  EXPECT_EQ(LegacyVolumeEnvelope::Evaluate(points, 1.0).left, 1.0f);
  EXPECT_EQ(LegacyVolumeEnvelope::Evaluate(points, 0.0).left, 0.0f);
}

TEST(VolumeEnvelope, AFailingVolumeEndsTheRunWithALogLine) {
  ruxal_test::FakeClock clock;
  LogCapture log;
  EnvelopeRecorder recorder;
  LegacyVolumeEnvelope envelope;
  // Start still returns null although the volume call fails; the failure shows up in GetError and
  // in the log.
  ASSERT_EQ(envelope.Start(kEnvelopeOneSegment, 1000, recorder.Callback(BVSContext::ResultCode(7))), nullptr);
  ASSERT_TRUE(recorder.WaitFor(1));
  envelope.Stop();
  EXPECT_EQ(recorder.Applied().size(), 1u);
  EXPECT_EQ(envelope.GetError(), BVSContext::ResultCode(7));
  bool logged = false;
  for (const std::string &line : log.lines) {
    logged = logged || line.find("Legacy volume envelope stopped: audio backend error 7") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

// Members are destroyed in reverse order, so the resource goes before the item whose raw pointer
// the tests attach to it.
struct EnvelopeResourceFixture {
  ContextDouble context;
  std::shared_ptr<scriptobjects_test::FakeSound> sound = std::make_shared<scriptobjects_test::FakeSound>();
  std::unique_ptr<MovenaGL::MGLAudioPlayer> item = scriptobjects_test::FakeSoundPlayer::NewHandle(sound);
  BVSResource resource;
};

TEST(ResourceEnvelope, RefusesBadCurvesAndSoundlessResourcesBeforeStarting) {
  EnvelopeResourceFixture f;
  // The curve is good here, so code 1 comes from the missing sound; once the sound is attached,
  // the bad curves give code 3.
  EXPECT_EQ(f.resource.SetVolumeEnvelope(kEnvelopeOneSegment, 1000), BVSContext::ResultCode(1));
  ASSERT_EQ(f.resource.AttachSkinResource(f.item.get(), nullptr), nullptr);
  const float inf = std::numeric_limits<float>::infinity();
  // The first three rows have 3, 5 and 6 points, which fit neither one segment (4) nor two (7).
  // The others have four points, so it is the negative, infinite or NaN value that gets them
  // refused.
  const std::vector<std::vector<LegacyVolumePoint>> bad = {
      {kEnvelopeOneSegment[0], kEnvelopeOneSegment[1], kEnvelopeOneSegment[2]},
      {kEnvelopeOneSegment[0], kEnvelopeOneSegment[1], kEnvelopeOneSegment[2], kEnvelopeOneSegment[3], kEnvelopeOneSegment[0]},
      {kEnvelopeOneSegment[0], kEnvelopeOneSegment[1], kEnvelopeOneSegment[2], kEnvelopeOneSegment[3], kEnvelopeOneSegment[0], kEnvelopeOneSegment[1]},
      {{0, 0}, {-0.5f, 0}, {0, 0}, {0, 0}},
      {{0, 0}, {0, inf}, {0, 0}, {0, 0}},
      {{0, 0}, {0, 0}, {std::nanf(""), 0}, {0, 0}},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(f.resource.SetVolumeEnvelope(bad[i], 1000), BVSContext::ResultCode(3)) << i;
  }
  EXPECT_FALSE(f.resource.IsPendingEnvelope());
}

TEST(ResourceEnvelope, DurationZeroJumpsToPointThreeWithoutAThread) {
  EnvelopeResourceFixture f;
  ASSERT_EQ(f.resource.AttachSkinResource(f.item.get(), nullptr), nullptr);
  ASSERT_EQ(f.resource.SetVolumeEnvelope(kEnvelopeOneSegment, 0), nullptr);
  EXPECT_FALSE(f.resource.IsPendingEnvelope());
  // Index 3 of the curve is {1, 0}, the place where a timed run would have ended.
  EXPECT_EQ(f.resource.GetVolumeLeft(), 1.0f);
  EXPECT_EQ(f.resource.GetVolumeRight(), 0.0f);
}

TEST(ResourceEnvelope, RunsUntilStoppedAndReportsPendingMeanwhile) {
  ruxal_test::FakeClock clock;
  EnvelopeResourceFixture f;
  ASSERT_EQ(f.resource.AttachSkinResource(f.item.get(), nullptr), nullptr);
  ASSERT_EQ(f.resource.SetVolumeEnvelope(kEnvelopeOneSegment, 1000), nullptr);
  EXPECT_TRUE(f.resource.IsPendingEnvelope());
  // Read without waiting or moving the clock, so the first point has to be applied by the time
  // SetVolumeEnvelope returns.
  EXPECT_EQ(f.resource.GetVolumeLeft(), 0.0f);
  f.resource.CancelVolumeEnvelope();
  EXPECT_FALSE(f.resource.IsPendingEnvelope());
  // A new curve after a stop starts from its own first point.
  ASSERT_EQ(f.resource.SetVolumeEnvelope({{0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}}, 1000), nullptr);
  EXPECT_EQ(f.resource.GetVolumeLeft(), 0.5f);
  // This curve is still running, and releasing the media has to end it without a cancel
  // beforehand.
  f.resource.ReleaseMedia();
  EXPECT_FALSE(f.resource.IsPendingEnvelope());
}

}  // namespace
