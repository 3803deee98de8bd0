// Objects a handler ends inside the engine's own call on them: a timer that takes itself off
// its sprite or whose script lets go of it, and listeners whose handler detaches or replaces
// them, for every driver that calls them (the timer pass, mouse and key dispatch, commands, a
// button's push and status change).
// After the handler each object still writes to itself, as a binding's code does when the
// script returns; the sanitizer build reports a use after the end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "sprite/sprite_test_support.h"
#include "system/object/s_reference.h"

namespace {

using MovenaGL::MGLSprite;

// The handler runs once; the object then counts the call on itself and tells of its end.
struct EndWatch {
  std::function<void()> handler;
  int calls = 0;
  bool ended = false;
  void Run() {
    std::function<void()> once = std::move(handler);
    handler = nullptr;
    if (once) once();
  }
};

// What each ending object does on a call: the handler, then the count written on itself. The
// count lives in the object, so a write after its end is the sanitizer's to see.
class CountsOnItself {
 protected:
  explicit CountsOnItself(EndWatch *watch) : watch_(watch) {}
  ~CountsOnItself() { watch_->ended = true; }
  void Call() {
    watch_->Run();
    calls_ = calls_ + 1;
    watch_->calls = calls_;
  }

 private:
  EndWatch *watch_;
  int calls_ = 0;
};

class EndingTimer : public MovenaGL::MGLSpriteTimer, private CountsOnItself {
 public:
  explicit EndingTimer(EndWatch *watch) : CountsOnItself(watch) {}
  bool OnTimer(MGLSprite *, uint32_t) override {
    Call();
    return false;
  }
};

class EndingMouseListener : public MovenaGL::MGLSpriteMouseListener, private CountsOnItself {
 public:
  explicit EndingMouseListener(EndWatch *watch) : CountsOnItself(watch) {}
  bool OnButtonDown(MGLSprite *, uint64_t, double, double) override { return Call(), true; }
  bool OnMouseMove(MGLSprite *, uint64_t, double, double) override { return Call(), true; }
};

class EndingKeyListener : public MovenaGL::MGLSpriteKeyListener, private CountsOnItself {
 public:
  explicit EndingKeyListener(EndWatch *watch) : CountsOnItself(watch) {}
  bool OnKeyDown(MGLSprite *, uint32_t, uint64_t) override { return Call(), true; }
  bool OnCommand(MGLSprite *, const wchar_t *, int64_t, int64_t, int32_t, bool) override { return Call(), true; }
};

class EndingButtonListener : public MovenaGL::MGLSpriteButtonListener, private CountsOnItself {
 public:
  explicit EndingButtonListener(EndWatch *watch) : CountsOnItself(watch) {}
  bool OnButtonPushed(MovenaGL::MGLSpriteButton *, bool) override { return Call(), true; }
  int32_t OnChangedButtonStatus(MovenaGL::MGLSpriteButton *) override { return Call(), 0; }
};

class SpriteCallbackEnd : public sprite_test::SpriteTest {};

TEST_F(SpriteCallbackEnd, ATimerEndedByItsOwnHandlerEndsAfterItsCall) {
  const struct {
    const char *name;
    bool scriptOwned;  // owned by a script object (an owning box), else by the sprite
    std::function<void(MGLSprite &, EndingTimer *, std::unique_ptr<SSystem::SSyncReference> &)> end;
  } rows[] = {
      {"takes itself off its sprite", false,
       [](MGLSprite &s, EndingTimer *t, auto &) { EXPECT_TRUE(s.RemoveTimer(t)); }},
      {"its sprite drops every timer", false, [](MGLSprite &s, EndingTimer *, auto &) { s.RemoveAllTimers(); }},
      {"its script lets go of it", true, [](MGLSprite &s, EndingTimer *t, auto &owner) {
         EXPECT_TRUE(s.RemoveTimer(t));
         owner.reset();
       }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    MGLSprite sprite;
    EndWatch watch;
    auto *timer = new EndingTimer(&watch);
    std::unique_ptr<SSystem::SSyncReference> owner;
    if (row.scriptOwned) {
      owner = std::make_unique<SSystem::SSyncReference>(new MovenaGL::MGLOwningBox(timer));
      sprite.AddTimer(timer);
    } else {
      sprite.AddTimerObject(timer);
    }
    watch.handler = [&] {
      row.end(sprite, timer, owner);
      EXPECT_FALSE(watch.ended);
    };
    sprite.OnTimer(16);
    EXPECT_EQ(watch.calls, 1);
    EXPECT_TRUE(watch.ended);
    EXPECT_EQ(sprite.GetTimerCount(), 0u);
  }
}

TEST_F(SpriteCallbackEnd, AnOwnedListenerDetachedOrReplacedByItsHandlerEndsAfterItsCall) {
  const struct {
    const char *name;
    std::function<void(MGLSprite &, EndWatch *)> attach;
    std::function<void(MGLSprite &)> end;
    std::function<bool(MGLSprite &)> event;
  } rows[] = {
      {"mouse listener detached in a button press",
       [](MGLSprite &s, EndWatch *w) { s.AttachMouseListenerObject(new EndingMouseListener(w)); },
       [](MGLSprite &s) { s.DetachMouseListener(s.GetMouseListener()); },
       [](MGLSprite &s) { return s.OnButtonDown(1, 1, 0); }},
      {"mouse listener replaced in a move",
       [](MGLSprite &s, EndWatch *w) { s.AttachMouseListenerObject(new EndingMouseListener(w)); },
       [](MGLSprite &s) { s.AttachMouseListenerObject(new MovenaGL::MGLSpriteMouseListener); },
       [](MGLSprite &s) { return s.OnMouseMove(1, 1, 0); }},
      {"key listener detached in a key press",
       [](MGLSprite &s, EndWatch *w) { s.AttachKeyListenerObject(new EndingKeyListener(w)); },
       [](MGLSprite &s) { s.DetachKeyListener(s.GetKeyListener()); },
       [](MGLSprite &s) { return s.OnKeyDown(0x41, 0); }},
      {"key listener replaced by a plain one in a command",
       [](MGLSprite &s, EndWatch *w) { s.AttachKeyListenerObject(new EndingKeyListener(w)); },
       [](MGLSprite &s) { s.AttachKeyListener(nullptr); },
       [](MGLSprite &s) { return s.OnCommand(L"go", 0, 0, 0, false); }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    MGLSprite sprite;
    sprite.SetVisible(true);
    EndWatch watch;
    row.attach(sprite, &watch);
    watch.handler = [&] {
      row.end(sprite);
      EXPECT_FALSE(watch.ended);
    };
    EXPECT_TRUE(row.event(sprite));
    EXPECT_EQ(watch.calls, 1);
    EXPECT_TRUE(watch.ended);
  }
}

TEST_F(SpriteCallbackEnd, AButtonsOwnedListenerLetGoOfByItsHandlerEndsAfterItsCall) {
  const struct {
    const char *name;
    std::function<void(MovenaGL::MGLSpriteButton &)> end;
    std::function<void(MovenaGL::MGLSpriteButton &)> event;
  } rows[] = {
      {"let go of in a push", [](MovenaGL::MGLSpriteButton &b) { b.AttachButtonListener(nullptr); },
       [](MovenaGL::MGLSpriteButton &b) { b.OnButtonPushed(false); }},
      {"replaced in a status change",
       [](MovenaGL::MGLSpriteButton &b) { b.AttachOwnedButtonListener(new MovenaGL::MGLSpriteButtonListener); },
       [](MovenaGL::MGLSpriteButton &b) { b.SetButtonStatus(MovenaGL::MGLSpriteButton::statusFocus); }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    MovenaGL::MGLSpriteButton button;
    EndWatch watch;
    button.AttachOwnedButtonListener(new EndingButtonListener(&watch));
    watch.handler = [&] {
      row.end(button);
      EXPECT_FALSE(watch.ended);
    };
    row.event(button);
    EXPECT_EQ(watch.calls, 1);
    EXPECT_TRUE(watch.ended);
  }
}

// A listener the sprite does not own is only let go of, never ended, and an owned one still
// ends with its sprite.
TEST_F(SpriteCallbackEnd, ListenersEndWithTheirOwnerOnly) {
  EndWatch plain, owned;
  auto *kept = new EndingMouseListener(&plain);
  {
    MGLSprite sprite;
    sprite.AttachMouseListener(kept);
    sprite.AttachMouseListener(nullptr);
    EXPECT_FALSE(plain.ended);
    sprite.AttachKeyListenerObject(new EndingKeyListener(&owned));
  }
  EXPECT_TRUE(owned.ended);
  EXPECT_FALSE(plain.ended);
  delete kept;
}

}  // namespace
