// A script sprite's native hands a key-up on to its focused child. The child may be owned the
// way a binding owns a sprite (through an owning box) and its key-up may reach a script that
// lets go of it: the native holds the child for the call, as it holds it for every other event.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "bindings/lindrel/objects/sprite/legacy_callback_sprite.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "system/object/s_reference.h"

namespace {

using CallbackNative = BVSSpriteObjects::LegacyCallbackSprite<MovenaGL::MGLSpriteFormed>;

// A push listener standing for a script's: it lets go of the button it hears.
class DroppingPushListener : public MovenaGL::MGLSpriteButtonListener {
 public:
  std::function<void()> drop;
  bool OnButtonPushed(MovenaGL::MGLSpriteButton *, bool) override {
    drop();
    return true;
  }
};

TEST(CallbackSpriteFocusHold, AFocusedButtonLetGoByItsPushOnKeyUpEndsAfterTheKeyUp) {
  DroppingPushListener listener;
  CallbackNative parent;
  auto *button = new MovenaGL::MGLSpriteButton();
  auto owner = std::make_unique<SSystem::SSyncReference>(new MovenaGL::MGLOwningBox(button));
  SSystem::SSmartReference<MovenaGL::MGLSprite> alive(button);  // clears when the button ends
  parent.AddChild(button);
  button->ModifyUIFlags(MovenaGL::MGLSprite::uiFocusable, 0);
  button->SetKeyFocus();
  ASSERT_EQ(parent.GetKeyFocus(), button);
  bool aliveInPush = false;
  listener.drop = [&] {
    owner.reset();
    aliveInPush = alive.Get() != nullptr;
  };
  button->AttachButtonListener(&listener);

  // Space down makes the button active through the base's focus path; space up pushes it.
  EXPECT_TRUE(parent.OnKeyDown(0x20, 0));
  EXPECT_TRUE(parent.OnKeyUp(0x20, 0));
  EXPECT_EQ(owner, nullptr);
  EXPECT_TRUE(aliveInPush) << "the button ended inside its own key-up";
  EXPECT_EQ(alive.Get(), nullptr) << "the button outlived the key-up that let it go";
  EXPECT_EQ(parent.GetChildCount(), 0u);
}

}  // namespace
