/*
 * Checks three independent SDL services: the error text kept per thread, the order in which hint
 * sources win, and the tick clock. The clock case swaps in a counter that moves only when a delay
 * is asked for, then puts the real source back.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "sdl3/internal/sdl_clock.h"

TEST(SdlError, TextIsPerThreadAndHelpersReturnFalse) {
  EXPECT_FALSE(SDL_SetError("code %d", 7));
  EXPECT_STREQ(SDL_GetError(), "code 7");
  std::string other;
  // The join makes `other` readable here without a race. The new thread has set no error of its
  // own, so it reads "" while this thread still holds "code 7".
  std::thread([&] { other = SDL_GetError(); }).join();
  EXPECT_EQ(other, "");
  EXPECT_FALSE(SDL_InvalidParamError("window"));
  EXPECT_STREQ(SDL_GetError(), "Parameter 'window' is invalid");
  EXPECT_FALSE(SDL_Unsupported());
  EXPECT_STREQ(SDL_GetError(), "That operation is not supported");
  EXPECT_FALSE(SDL_OutOfMemory());
  EXPECT_STREQ(SDL_GetError(), "Out of memory");
  EXPECT_TRUE(SDL_ClearError());
  EXPECT_STREQ(SDL_GetError(), "");
  // At 3000 characters the text shows that a long message comes back whole instead of being cut.
  std::string longText(3000, 'x');
  SDL_SetError("%s", longText.c_str());
  EXPECT_EQ(std::string(SDL_GetError()), longText);
}

TEST(SdlHints, PriorityAndEnvironment) {
  EXPECT_EQ(SDL_GetHint("RUXAL_TEST_HINT"), nullptr);
  EXPECT_TRUE(SDL_SetHintWithPriority("RUXAL_TEST_HINT", "a", SDL_HINT_OVERRIDE));
  EXPECT_FALSE(SDL_SetHint("RUXAL_TEST_HINT", "b"));  // lower priority loses
  EXPECT_STREQ(SDL_GetHint("RUXAL_TEST_HINT"), "a");
  EXPECT_TRUE(SDL_ResetHint("RUXAL_TEST_HINT"));
  EXPECT_EQ(SDL_GetHint("RUXAL_TEST_HINT"), nullptr);

  // The environment value beats a hint of normal priority but loses to SDL_HINT_OVERRIDE.
  setenv("RUXAL_TEST_ENV_HINT", "env", 1);
  EXPECT_FALSE(SDL_SetHint("RUXAL_TEST_ENV_HINT", "normal"));
  EXPECT_STREQ(SDL_GetHint("RUXAL_TEST_ENV_HINT"), "env");
  EXPECT_TRUE(SDL_SetHintWithPriority("RUXAL_TEST_ENV_HINT", "over", SDL_HINT_OVERRIDE));
  EXPECT_STREQ(SDL_GetHint("RUXAL_TEST_ENV_HINT"), "over");
  unsetenv("RUXAL_TEST_ENV_HINT");

  // The second argument answers only for an unset hint: a stored "0" gives false even with true as
  // the fallback.
  EXPECT_TRUE(SDL_GetHintBoolean("RUXAL_TEST_UNSET", true));
  SDL_SetHint("RUXAL_TEST_BOOL", "0");
  EXPECT_FALSE(SDL_GetHintBoolean("RUXAL_TEST_BOOL", true));
}

namespace {
Uint64 g_fake_ns = 0;
Uint64 FakeNow() { return g_fake_ns; }
// Moves the clock instead of sleeping, so a delay takes no real time and is exact.
void FakeDelay(Uint64 ns) { g_fake_ns += ns; }
const sdl3::ClockSource kFake = {FakeNow, FakeDelay};
}  // namespace

TEST(SdlTimer, FakeClockDrivesTicksAndDelays) {
  sdl3::SetClockSourceForTesting(&kFake);
  // 5,000,999 ns reads as 5 ms because the rest is cut off; after a delay of 50 ms, 55,000,999 ns
  // reads as 55.
  g_fake_ns = 5 * SDL_NS_PER_MS + 999;
  EXPECT_EQ(SDL_GetTicks(), 5u);
  SDL_Delay(50);
  EXPECT_EQ(SDL_GetTicks(), 55u);
  sdl3::SetClockSourceForTesting(nullptr);
  // Two readings may fall on the same tick, so equal values pass.
  Uint64 a = SDL_GetTicksNS();
  Uint64 b = SDL_GetTicksNS();
  EXPECT_LE(a, b);
}
