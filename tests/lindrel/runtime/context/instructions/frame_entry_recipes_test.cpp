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
// takes it again once the code holds the operands again. A recipe peeked at first and then
// confirmed (a call in place's quick look before it binds) is taken or refused as Find takes it.
TEST(FrameEntryRecipes, EachBindingComparesTheOperandsOnce) {
  struct Way {
    const char *name;
    const BVSLegacy::FrameEntryRecipe *(*find)(const BVSLegacy::FrameEntryRecipes &, const uint8_t *, uint32_t);
  };
  const Way ways[] = {
      {"found", [](const BVSLegacy::FrameEntryRecipes &r, const uint8_t *code, uint32_t length) {
         return r.Find(code, length, 1);
       }},
      {"peeked, then confirmed", [](const BVSLegacy::FrameEntryRecipes &r, const uint8_t *code, uint32_t length) {
         return r.Confirm(r.Peek(code, 1), code, length, 1);
       }},
  };
  for (const Way &way : ways) {
    SCOPED_TRACE(way.name);
    uint8_t code[8] = {9, 1, 2, 3, 4, 9, 9, 9};
    BVSLegacy::FrameEntryRecipes recipes;
    BVSLegacy::FrameEntryRecipe &made = recipes.Renew(1);
    made.code = code;
    made.operands.assign(code + 1, code + 5);
    EXPECT_EQ(way.find(recipes, code, sizeof code), &made);

    code[3] = 7;
    EXPECT_EQ(way.find(recipes, code, sizeof code), &made);  // the code bound does not change
    recipes.CodeBound();
    EXPECT_EQ(way.find(recipes, code, sizeof code), nullptr);
    EXPECT_EQ(way.find(recipes, code, sizeof code), nullptr);  // refused until the bytes match

    code[3] = 3;
    recipes.CodeBound();
    EXPECT_EQ(way.find(recipes, code, sizeof code), &made);
    // Operands that would run past the code bound now are refused.
    recipes.CodeBound();
    EXPECT_EQ(way.find(recipes, code, 4), nullptr);
  }
  // Nothing peeked is nothing confirmed.
  const uint8_t other[2] = {0, 0};
  BVSLegacy::FrameEntryRecipes none;
  EXPECT_EQ(none.Confirm(none.Peek(other, 1), other, sizeof other, 1), nullptr);
}
