// Callback records set from execution contexts directly: the image of the first setting binds
// the sprite's callbacks, and String.Calculate needs an image too.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "sprite/sprite_method_fixture.h"

namespace {

using SpriteCallbackStateTest = spritetest::SpriteMethodFixture;

TEST_F(SpriteCallbackStateTest, CallbacksNeedAnImageAndStayWithTheFirstOne) {
  auto sprite = NewSprite();
  EXPECT_EQ(Call(*sprite, L"SetTimerProcedure", {nullptr}).Error(),
            "Sprite callback requires an initialized execution image");
  // The refused call must leave nothing behind, so the slot at -8 is still null here.
  EXPECT_EQ(sprite->GetElementAt(-8), nullptr);
  BVSExecutionImage first, second;
  context.image = &first;
  // The argument is null again, yet with an image present the call succeeds and fills the slot at
  // -8. Clearing a callback is therefore enough to bind the sprite to this image.
  EXPECT_EQ(Call(*sprite, L"SetTimerProcedure", {nullptr}).Integer(), 0) << "null clears";
  EXPECT_NE(sprite->GetElementAt(-8), nullptr);
  EXPECT_EQ(Call(*sprite, L"SetMouseInterface", {Int(3)}).Error(), "Sprite callback interface type mismatch");
  EXPECT_EQ(Call(*sprite, L"SetKeyInterface").Error(), "関数の引数の数が一致しません。");
  context.image = &second;
  // The sprite is already bound to first, so even a null procedure is refused from another image.
  EXPECT_EQ(Call(*sprite, L"SetTimerProcedure", {nullptr}).Error(), "Sprite callback cannot cross execution images");
  // Both images are locals of this test, so the fixture's context must not keep pointing at one.
  context.image = nullptr;
}

TEST_F(SpriteCallbackStateTest, CalculateNeedsAnExecutionImage) {
  BVSString formula(L"1 + 2");
  int32_t index = -1;
  // A null result means the name was resolved and index was written; the assertion keeps the
  // initial -1 from being invoked.
  ASSERT_EQ(formula.ResolveMemberFunction(&context, &index, L"Calculate"), nullptr);
  ObjectList arguments;
  arguments.Add(&formula);
  EXPECT_STREQ(formula.InvokeMemberFunction(&context, index, arguments), "String.Calculate requires an execution image");
  arguments.Clear();
}

}  // namespace
