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

// An entry's operands are compared with the code once a binding: the same binding takes the
// recipe as it stands, a new one compares again and refuses code that changed under it, and
// takes it again once the code holds the operands again.
TEST(FrameEntryRecipes, EachBindingComparesTheOperandsOnce) {
  uint8_t code[8] = {9, 1, 2, 3, 4, 9, 9, 9};
  BVSLegacy::FrameEntryRecipes recipes;
  BVSLegacy::FrameEntryRecipe &made = recipes.Renew(1);
  made.code = code;
  made.operands.assign(code + 1, code + 5);
  EXPECT_EQ(recipes.Find(code, sizeof code, 1), &made);

  code[3] = 7;
  EXPECT_EQ(recipes.Find(code, sizeof code, 1), &made);  // the code bound does not change
  recipes.CodeBound();
  EXPECT_EQ(recipes.Find(code, sizeof code, 1), nullptr);
  EXPECT_EQ(recipes.Find(code, sizeof code, 1), nullptr);  // refused until the bytes match

  code[3] = 3;
  recipes.CodeBound();
  EXPECT_EQ(recipes.Find(code, sizeof code, 1), &made);
  // Operands that would run past the code bound now are refused.
  recipes.CodeBound();
  EXPECT_EQ(recipes.Find(code, 4, 1), nullptr);
}
