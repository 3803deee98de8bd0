/*
 * Drives eye blinking with chosen time steps and checks the random draws, the blink cycle and the
 * blended output. Settings are built as JSON text and loaded through ReadParam, which also draws
 * the first blink interval; each Step then advances the eye and returns its frame value. Expected
 * random values come from std::mt19937 seeded alike, so both sides must draw in the same order.
 * The fake clock is a global that has to be installed and set before the generator's first use.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <random>
#include <string>

#include "motion/controllers/mimic_blink_mt19937.h"
#include "motion/controllers/mimic_eye_control.h"
#include "motion/player/rxb_prop_accessor.h"
#include "psb_json.h"

namespace {

int64_t g_fakeNs = 0;
int64_t FakeNow() { return g_fakeNs; }

// Joins two draws into a 52-bit fraction: the first gives the low 32 bits, the second the high 20,
// and the divisor is 2^52, so the result stays below 1. Separate statements fix the order of the
// draws.
double Mt19937Double(std::mt19937 &g) {
  const uint64_t y1 = g();
  const uint64_t y2 = g();
  return double((y2 & 0xFFFFFu) * 4294967296.0 + double(y1)) / 4503599627370496.0;
}

// The count is pasted in unquoted, so a caller can pass a quoted string to get a non-numeric
// setting.
std::string EyeJson(int begin, int end, const std::string &count, float intervalMin, float intervalMax,
                    bool enabled = true) {
  return "{\"beginFrame\": " + std::to_string(begin) + ", \"endFrame\": " + std::to_string(end) +
         ", \"edge\": [[-100, 100]], \"node\": [], \"blinkFrameCount\": " + count +
         ", \"blinkIntervalMin\": " + std::to_string(intervalMin) +
         ", \"blinkIntervalMax\": " + std::to_string(intervalMax) + ", \"blinkEnabled\": " + (enabled ? "1" : "0") +
         "}";
}

void Read(motion::MimicEyeControl &eye, const std::string &json) {
  rxbPropAccessor entry(motion_test::PsbVariantFromJson(json));
  eye.ReadParam(entry);
}

float Step(motion::MimicEyeControl &eye, float dt) {
  float out = 0;
  eye.Update(dt, &out);
  return out;
}

// Needs a process of its own: the generator is seeded at its first use.
TEST(MimicBlinkMt19937, SeededFromTheClockInMillisecondsAndSharedByEveryEye) {
  const uint64_t ms = 5000000123ull;  // beyond 32 bits: the seed keeps the low ones
  motion::SetBlinkClockForTesting(FakeNow);
  // The extra 999999 ns must be cut off, not rounded up. The seed is then 5000000123 - 2^32 =
  // 705032827.
  g_fakeNs = int64_t(ms * 1000000ull + 999999ull);
  motion::MimicEyeControl a, b;
  Read(a, EyeJson(0, 10, "10", 0, 100));
  Read(b, EyeJson(0, 10, "10", 20, 40));
  motion::SetBlinkClockForTesting(nullptr);

  std::mt19937 oracle{uint32_t(ms)};
  const float ra = float(Mt19937Double(oracle));
  const float rb = float(Mt19937Double(oracle));
  EXPECT_EQ(a.blinkTimer, 100.0f * ra);
  EXPECT_EQ(b.blinkTimer, 20.0f * rb + 20.0f) << "the second eye takes the next draws";
}

// The seed is the time since boot, not since the program started: otherwise every run of
// the program would blink the same way.
TEST(MimicBlinkMt19937, SeedIsTheSystemMonotonicClockInMilliseconds) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t before = uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
  const uint32_t seed = motion::BlinkClockSeed();
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t after = uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
  bool seen = false;
  // The clock may tick between the readings, so each millisecond from before to after is accepted,
  // cut to 32 bits like the seed.
  for (uint64_t ms = before; ms <= after; ++ms) seen = seen || seed == uint32_t(ms);
  EXPECT_TRUE(seen) << "seed " << seed << ", clock from " << before << " to " << after << " ms";
}

TEST(MimicBlinkMt19937, DrawsAreTheStandardTwister) {
  for (uint32_t seed : {0u, 5489u, 0xFFFFFFFFu}) {
    motion::MimicBlinkMt19937 g(seed);
    std::mt19937 oracle(seed);
    // 1300 draws refill the twister's 624-word state more than twice.
    for (int i = 0; i < 1300; ++i) ASSERT_EQ(g.NextUInt32(), oracle()) << "seed " << seed << " draw " << i;
    for (int i = 0; i < 700; ++i) {
      const double d = g.NextDouble();
      ASSERT_EQ(d, Mt19937Double(oracle)) << i;
      ASSERT_TRUE(d >= 0.0 && d < 1.0);
    }
  }
}

TEST(MimicEyeControl, BlinkClosesHoldsAndOpens) {
  motion::MimicEyeControl eye;
  Read(eye, EyeJson(0, 10, "10", 3, 3));
  EXPECT_EQ(eye.blinkTimer, 3.0f) << "equal interval ends give a fixed interval";
  // Waiting 3; closing 4 updates; closed 2 time units; opening 4 updates; waiting again.
  const float want[] = {0, 0, 0, 2.5, 5, 7.5, 10, 10, 10, 7.5, 5, 2.5, 0, 0, 0, 0, 2.5};
  // The state is read after the update, so the update that ends a phase already shows the next
  // one: update 3 outputs 0 with state 10, and update 7 reaches 10 with state 11.
  const int states[] = {0, 0, 10, 10, 10, 10, 11, 11, 12, 12, 12, 12, 0, 0, 0, 10, 10};
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(Step(eye, 1), want[i]) << "update " << i + 1;
    EXPECT_EQ(eye.blinkState, states[i]) << "update " << i + 1;
  }
}

TEST(MimicEyeControl, BlinkBlendsOnlyInsideTheFrameRange) {
  motion::MimicEyeControl eye;
  Read(eye, EyeJson(0, 10, "10", 1, 1));
  eye.Set(false, 4, 0, 1);
  // Uses up the interval of 1, so the next step of 2 covers two of the four closing units and the
  // blink stands at 5 of 10.
  Step(eye, 1);
  // Half closed from 4: 4 + (5 * 6) / 10.
  EXPECT_EQ(Step(eye, 2), 7.0f);
  eye.Set(false, 20, 0, 1);
  EXPECT_EQ(Step(eye, 1), 20.0f) << "a value outside the range is left alone";

  motion::MimicEyeControl reversed;
  Read(reversed, EyeJson(10, 0, "10", 1, 1));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Step(reversed, 1), 10.0f) << i;

  motion::MimicEyeControl off;
  Read(off, EyeJson(0, 10, "10", 1, 1, false));
  // Twelve updates would span the wait of 1 and a whole blink of 10.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Step(off, 1), 0.0f) << i;
}

TEST(MimicEyeControl, MalformedBlinkSettingsGiveFiniteOutputs) {
  const struct {
    const char *name;
    std::string json;
    float value;
  } rows[] = {
      {"equal frames", EyeJson(5, 5, "10", 1, 1), 5},
      {"no frame count", EyeJson(0, 10, "0", 1, 1), 0},
      {"negative frame count", EyeJson(0, 10, "-4", 1, 1), 0},
      {"NaN frame count", EyeJson(0, 10, "\"NaN\"", 1, 1), 0},
      {"extreme frames", EyeJson(-2147483647 - 1, 2147483647, "10", 1, 1), 0},
  };
  for (const auto &r : rows) {
    motion::MimicEyeControl eye;
    Read(eye, r.json);
    for (int i = 0; i < 20; ++i) {
      const float v = Step(eye, 1);
      ASSERT_TRUE(std::isfinite(v)) << r.name << " update " << i;
      // With extreme frames the range exceeds 32 bits, so only finiteness is checked. The
      // std::string makes this compare text, not pointers.
      if (r.name != std::string("extreme frames")) {
        EXPECT_EQ(v, r.value) << r.name << " update " << i;
      }
    }
  }
}

}  // namespace
