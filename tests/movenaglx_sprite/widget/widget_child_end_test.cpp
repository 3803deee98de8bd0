// A scroll bar or a list hands the pointer to its mouse listener and on to the child under it,
// as every sprite does, and either may let go of what the event runs on. The one let go of is
// owned the way a script owns a sprite (an owning box): it ends once the event is done with it
// (the sanitizer build reports a use after its end).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_list.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"
#include "sprite/sprite_test_support.h"
#include "system/object/s_reference.h"
#include "system/object/s_smart_reference.h"

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteButton;

class StatusListener : public MovenaGL::MGLSpriteButtonListener {
 public:
  std::function<void()> onStatus;
  int32_t OnChangedButtonStatus(MGLSpriteButton *) override {
    if (onStatus) onStatus();
    return 0;
  }
};

class MouseListener : public MovenaGL::MGLSpriteMouseListener {
 public:
  std::function<void()> onEvent;
  bool OnMouseMove(MGLSprite *, uint64_t, double, double) override { return Event(); }
  void OnMouseLeave(MGLSprite *, uint64_t) override { Event(); }
  bool OnMouseWheel(MGLSprite *, int32_t, uint64_t, double, double) override { return Event(); }

 private:
  bool Event() {
    if (onEvent) onEvent();
    return false;
  }
};

std::unique_ptr<MGLSprite> MakeScrollBar() { return std::make_unique<MovenaGL::MGLSpriteScrollBar>(); }

std::unique_ptr<MGLSprite> MakeList() {
  auto list = std::make_unique<MovenaGL::MGLSpriteBasicList>();
  list->SetViewSize(100, 100, false);
  return list;
}

class WidgetChildEnd : public sprite_test::SpriteTest {};

// The child is a button whose status listener lets go of it as the pointer reaches or leaves it:
// its own event goes on after that listener.

TEST_F(WidgetChildEnd, AButtonLettingItselfGoInItsStatusChangeEndsAfterTheWidgetsPointerCall) {
  const struct {
    const char *name;
    std::function<std::unique_ptr<MGLSprite>()> make;
    // The pointer calls before the one whose status change lets go, and that one.
    std::function<void(MGLSprite &)> before, call;
  } rows[] = {
      {"a scroll bar's move", MakeScrollBar, [](MGLSprite &) {}, [](MGLSprite &w) { w.OnMouseMove(5, 5, 0); }},
      {"a scroll bar's leave", MakeScrollBar, [](MGLSprite &w) { w.OnMouseMove(5, 5, 0); },
       [](MGLSprite &w) { w.OnMouseLeave(0); }},
      {"a list's move", MakeList, [](MGLSprite &) {}, [](MGLSprite &w) { w.OnMouseMove(5, 5, 0); }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<MGLSprite> widget = row.make();
    auto *button = new MGLSpriteButton();
    button->SetButtonSize(10, 10);
    SSystem::SSyncReference owner(new MovenaGL::MGLOwningBox(button));
    widget->AppendChild(button);
    StatusListener listener;
    button->AttachButtonListener(&listener);
    row.before(*widget);
    bool fired = false;
    SSystem::SSmartReference<MGLSprite> alive(button);  // clears when the button ends
    listener.onStatus = [&] {
      if (fired) return;
      fired = true;
      owner.Detach();
      EXPECT_NE(alive.Get(), nullptr);
    };
    row.call(*widget);
    EXPECT_TRUE(fired);
    EXPECT_EQ(alive.Get(), nullptr);
    EXPECT_EQ(widget->GetChildCount(), 0u);
  }
}

// The widget's own mouse listener lets go of the widget, whose event then goes on to its child.
TEST_F(WidgetChildEnd, AWidgetItsMouseListenerLetsGoOfEndsAfterTheEvent) {
  const struct {
    const char *name;
    std::unique_ptr<MGLSprite> (*make)();
    std::function<void(MGLSprite &)> call;
  } rows[] = {
      {"a scroll bar's move", MakeScrollBar, [](MGLSprite &w) { w.OnMouseMove(5, 5, 0); }},
      {"a scroll bar's leave", MakeScrollBar, [](MGLSprite &w) { w.OnMouseLeave(0); }},
      {"a scroll bar's wheel", MakeScrollBar, [](MGLSprite &w) { w.OnMouseWheel(5, 5, 256, 0); }},
      {"a list's move", MakeList, [](MGLSprite &w) { w.OnMouseMove(5, 5, 0); }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    MGLSprite *widget = row.make().release();
    auto owner = std::make_unique<SSystem::SSyncReference>(new MovenaGL::MGLOwningBox(widget));
    MGLSprite child;
    child.SetClickableRect(0, 0, 10, 10);
    widget->AppendChild(&child);
    MouseListener listener;
    widget->AttachMouseListener(&listener);
    SSystem::SSmartReference<MGLSprite> alive(widget);
    bool fired = false;
    listener.onEvent = [&] {
      if (fired) return;
      fired = true;
      owner.reset();
      EXPECT_NE(alive.Get(), nullptr);
    };
    row.call(*widget);
    EXPECT_TRUE(fired);
    EXPECT_EQ(alive.Get(), nullptr);
    EXPECT_EQ(child.GetParent(), nullptr);
  }
}

}  // namespace
