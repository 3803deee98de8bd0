/*
 * Drives FrameTiming with hand-made nanosecond timestamps, so each expected statistic can be
 * worked out by hand and no real clock is involved. Each timing test records frames in time order,
 * then has Fill copy the totals into the C record. The last test goes through the C interface
 * instead, checking null handles, the frame rate limit and a session that has no frame yet.
 */
#include <cstring>

#include "host/engine_session.h"
#include "host/frame_interval.h"
#include "host/frame_timing.h"
#include "host_test_support.h"

using PDRuxalTez::FrameTiming;

namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(FrameTiming, PercentilesOfThreeIntervals) {
  FrameTiming t(0);
  std::int64_t now = 1000 * kMs;
  t.RecordFrame(now, 1.0, 0, false, false);
  for (int ms : {10, 20, 30}) {
    now += ms * kMs;
    t.RecordFrame(now, 2.0, 0, false, false);
  }
  pdruxal_frame_timing_stats s{};
  t.Fill(&s);
  EXPECT_EQ(s.interval_count, 3u);
  // The first frame has a readback but no interval, hence four against three; the mean is (1 + 2 +
  // 2 + 2) / 4 = 1.75.
  EXPECT_EQ(s.readback_count, 4u);
  EXPECT_DOUBLE_EQ(s.interval_mean_ms, 20.0);
  // Percentiles come from buckets 0.25 ms wide and give the bucket's upper edge: 20 ms falls in
  // bucket 80, which ends at 20.25. Mean and maximum stay exact.
  EXPECT_DOUBLE_EQ(s.interval_p50_ms, 20.25);
  EXPECT_DOUBLE_EQ(s.interval_p95_ms, 30.25);
  EXPECT_DOUBLE_EQ(s.interval_p99_ms, 30.25);
  EXPECT_DOUBLE_EQ(s.interval_max_ms, 30.0);
  // The longest interval ends at 1000 + 10 + 20 + 30 = 1060 ms.
  EXPECT_DOUBLE_EQ(s.interval_max_at_s, 1.06);
  EXPECT_DOUBLE_EQ(s.readback_mean_ms, 1.75);
  EXPECT_DOUBLE_EQ(s.readback_max_ms, 2.0);
}

TEST(FrameTiming, OverCountsLastBucketRestartAndPause) {
  FrameTiming t(0);
  std::int64_t now = 0;
  t.RecordFrame(now, 0, 0, false, false);
  now += 100 * kMs;  // exactly 100: over 50, not over 100
  EXPECT_EQ(*t.RecordFrame(now, 0, 0, false, false), 100.0);
  now += 1500 * kMs;  // lands in the last bucket
  t.RecordFrame(now, 0, 0, false, false);
  now += 250 * kMs;  // exactly 250: over 100, not over 250
  t.RecordFrame(now, 0, 0, false, false);
  now += 50 * kMs;  // exactly 50: over nothing
  t.RecordFrame(now, 0, 0, false, false);
  now += 5000 * kMs;
  EXPECT_FALSE(t.RecordFrame(now, 0, 0, true, false).has_value()) << "restart starts a new interval";
  now += 20 * kMs;
  EXPECT_FALSE(t.RecordFrame(now, 0, 0, false, true).has_value()) << "no interval while paused";
  pdruxal_frame_timing_stats s{};
  t.Fill(&s);
  EXPECT_EQ(s.interval_count, 4u);
  EXPECT_EQ(s.intervals_over_50ms, 3u);
  EXPECT_EQ(s.intervals_over_100ms, 2u);
  EXPECT_EQ(s.intervals_over_250ms, 1u);
  // The last bucket, 4000, takes everything from 1000 ms up, so the 1500 ms interval reports that
  // bucket's edge, 4001 * 0.25.
  EXPECT_DOUBLE_EQ(s.interval_p99_ms, 1000.25);
  EXPECT_EQ(FrameTiming::BucketOf(100.0), 400);
  EXPECT_EQ(FrameTiming::BucketOf(1e9), 4000);
}

TEST(FrameTiming, CpuSamplesNeedAnEarlierFrame) {
  FrameTiming t(0);
  // The third argument is a running CPU total, so this 5 ms is only the base for the next
  // difference, 25 - 5 = 20.
  t.RecordFrame(0, 0, 5 * kMs, false, false);
  t.RecordFrame(16 * kMs, 0, 25 * kMs, false, false);   // 20 ms of CPU
  t.RecordFrame(32 * kMs, 0, 65 * kMs, false, false);   // 40 ms of CPU
  pdruxal_frame_timing_stats s{};
  t.Fill(&s);
  EXPECT_EQ(s.cpu_count, 2u);
  EXPECT_EQ(s.cpu_over_16_7ms, 2u);
  EXPECT_EQ(s.cpu_over_33_4ms, 1u);
  EXPECT_DOUBLE_EQ(s.cpu_mean_ms, 30.0);
  EXPECT_DOUBLE_EQ(s.cpu_max_ms, 40.0);
  EXPECT_DOUBLE_EQ(s.cpu_p95_ms, 40.25);
}

TEST(FrameTiming, CApiNullHandlingAndFrameRateLimit) {
  pdruxal_frame_timing_stats s;
  // Filled with junk first, so the zeros below prove that the call wrote the record.
  std::memset(&s, 0xAB, sizeof s);
  pdruxal_frame_timing(nullptr, &s);
  const pdruxal_frame_timing_stats zero{};
  EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
  pdruxal_frame_timing(nullptr, nullptr);

  host_test::Roots roots;
  pdruxal_config c = roots.Config();
  pdruxal_session *h = pdruxal_create(&c, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  auto *session = PDRuxalTez::EngineSession::FromHandle(h);
  const struct {
    int in, limit;
  } rows[] = {{0, 60}, {-5, 60}, {1000, 240}, {30, 30}};
  for (const auto &row : rows) {
    pdruxal_set_frame_rate_limit(h, row.in);
    EXPECT_EQ(session->frame_rate_limit.load(), row.limit) << row.in;
    EXPECT_EQ(PDRuxalTez::FrameIntervalNs(), 1000000000LL / row.limit) << row.in;
  }
  // Preset to values the call must overwrite even though it returns no pixels.
  int w = -1, hh = -1, stride = -1;
  uint64_t seq = 99;
  EXPECT_EQ(pdruxal_frame(h, &w, &hh, &stride, &seq), nullptr);
  EXPECT_EQ(seq, 0u);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(stride, 0);
  pdruxal_destroy(h);
}

}  // namespace
