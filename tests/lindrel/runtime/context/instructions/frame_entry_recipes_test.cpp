// Remembered function entries: any two entries are kept together, whichever slots their
// positions map to (a method and the loop that calls it must not read each other out on every
// call).
#include <gtest/gtest.h>

#include <cstdint>

#include "lindrel/runtime/context/instructions/frame_entry_recipes.h"

TEST(FrameEntryRecipes, AnyTwoEntriesAreKeptTogether) {
  const uint8_t code[1] = {0};
  BVSLegacy::FrameEntryRecipes recipes;
  // 300 positions over more than the slots there are, every pair of them.
  for (uint32_t p = 0; p < 300; ++p) {
    for (uint32_t q = p + 1; q < 300; ++q) {
      recipes.Forget();
      const uint32_t first = 17 + p * 37, second = 17 + q * 37;
      recipes.Renew(first).code = code;
      recipes.Renew(second).code = code;
      ASSERT_NE(recipes.Peek(code, first), nullptr) << first << " beside " << second;
      ASSERT_NE(recipes.Peek(code, second), nullptr) << second << " beside " << first;
      EXPECT_EQ(recipes.Peek(code, first)->position, first);
      EXPECT_EQ(recipes.Peek(code, second)->position, second);
    }
  }
}
