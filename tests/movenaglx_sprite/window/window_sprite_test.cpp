// The window sprite on the video driver rig: creation and the interfaces it installs, waking
// the SDL thread, frame-end events and the frame status, cursor auto-hide, finding the window
// sprite of a sprite, commands that bubble to the root, the direct layer and the procedure
// worker.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sub_form.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "common/movenaglx/sprite/widget/mglx_widget_window_hooks.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite_hooks.h"
#include "sprite/sprite_test_support.h"
#include "system/object/s_reference.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"
#include "tests/platform_sdl/window/window_rig.h"
#include "tests/system/fake_clock.h"

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLWindowSprite;

// Everything about windows and the SDL video driver comes from the rig's base class; the fixture
// adds only a way to count wake-ups.
class WindowSpriteTest : public windowrig::SdlWindowTest {
 protected:
  // Counts the user events waiting in the SDL queue.
  static int CountUserEvents() {
    // SDL_PEEKEVENT leaves the events in the queue, so counts add up from one call to the next
    // until a test flushes. The array caps the answer at 8, and only the exact type SDL_EVENT_USER
    // is counted.
    SDL_Event events[8];
    return SDL_PeepEvents(events, 8, SDL_PEEKEVENT, SDL_EVENT_USER, SDL_EVENT_USER);
  }
};

// Wraps a callable as a procedure. The bodies in these tests capture locals by reference, so a
// test has to see its procedure finished or cancelled before those locals go.
class WindowSpriteProcedure : public SSystem::SProcedure {
 public:
  explicit WindowSpriteProcedure(std::function<void()> body) : body_(std::move(body)) {}
  void Execute() override { body_(); }

 private:
  std::function<void()> body_;
};

// Records each command and then answers false, so a caller gets "unhandled" although the listener
// was reached.
class WindowSpriteCommandListener : public MovenaGL::MGLSpriteKeyListener {
 public:
  int calls = 0;
  MGLSprite *lastSprite = nullptr;
  bool OnCommand(MGLSprite *sprite, const wchar_t *, int64_t, int64_t, int32_t, bool) override {
    ++calls;
    lastSprite = sprite;
    return false;
  }
};

// Takes every wheel it is given and counts it, which tells a wheel that was delivered from one
// that was held back earlier.
class WindowSpriteWheelProbe : public MGLSprite {
 public:
  int wheels = 0;
  bool OnMouseWheel(double, double, int32_t, uint64_t) override {
    ++wheels;
    return true;
  }
};

TEST_F(WindowSpriteTest, CreationInstallsTheEightInterfacesOnce) {
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  EXPECT_EQ(sprite.GetPaintInterface(), nullptr) << "nothing is installed before the window exists";
  ASSERT_EQ(sprite.CreateDisplay(L"window sprite", 0, 320, 240, 32, 0), 0);
  // Creating a display on an open window answers 1 and leaves the first window in place; the size
  // read further down is still 320, not 640.
  EXPECT_EQ(sprite.CreateDisplay(L"again", 0, 640, 480, 32, 0), 1);
  EXPECT_EQ(sprite.GetPaintInterface(), &sprite.GetTreePaintInterface());
  // The cast selects the MGLPaintInterface base of the window sprite, so both sides are pointers
  // to the same base type.
  EXPECT_EQ(sprite.GetOverlayPaintInterface(), static_cast<MovenaGL::MGLPaintInterface *>(&sprite));
  EXPECT_EQ(sprite.GetTimerInterface(), &sprite.GetTreePaintInterface());
  EXPECT_EQ(sprite.GetViewMouseInterface(), &sprite.GetTreeMouseInterface());
  EXPECT_EQ(sprite.GetMouseInterface(), static_cast<MovenaGL::MGLMouseInterface *>(&sprite));
  // One tree object answers for keys, character input and commands, just as the tree's paint
  // object above serves both painting and the timer.
  EXPECT_EQ(sprite.GetKeyInterface(), &sprite.GetTreeKeyInterface());
  EXPECT_EQ(sprite.GetCharInputInterface(), &sprite.GetTreeKeyInterface());
  EXPECT_EQ(sprite.GetCommandInterface(), &sprite.GetTreeKeyInterface());
  MovenaGL::WindowSize size{};
  ASSERT_EQ(sprite.GetDisplaySize(&size), 0);
  EXPECT_EQ(size.width, 320) << "the second creation changed nothing";
  // Switching the sprite timer off clears the timer slot; switching it on must put the same tree
  // object back.
  sprite.EnableSpriteTimer(false);
  EXPECT_EQ(sprite.GetTimerInterface(), nullptr) << "the tree's timers stop";
  sprite.EnableSpriteTimer(true);
  EXPECT_EQ(sprite.GetTimerInterface(), &sprite.GetTreePaintInterface());
  EXPECT_EQ(sprite.CloseDisplay(), 0);
  EXPECT_FALSE(sprite.IsOpen());
}

TEST_F(WindowSpriteTest, PostUpdateWakesTheSdlThreadOnlyOnceTheWindowExists) {
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  // Empties the queue so that the count of 0 below speaks for PostUpdate alone.
  SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
  sprite.PostUpdate(nullptr);
  EXPECT_EQ(CountUserEvents(), 0);
  ASSERT_EQ(sprite.CreateWindow(L"window sprite", 320, 240, 0, nullptr), 0);
  // Creating the window may queue events of its own; they are dropped here so that the next count
  // can only come from PostUpdate.
  SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
  sprite.PostUpdate(nullptr);
  EXPECT_EQ(CountUserEvents(), 1);
  // The first event is still in the queue, because counting does not remove it: a total of 2 means
  // that this call added exactly one.
  sprite.GetDirectRoot()->PostUpdate(nullptr);
  EXPECT_EQ(CountUserEvents(), 2) << "the direct root wakes the window as well";
}

TEST_F(WindowSpriteTest, FrameEndEventFiresOnceAndTheFrameStatusRuns) {
  ruxal_test::FakeClock clock(250000);  // each reading advances a quarter millisecond
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  SSystem::SSignalEvent frameEnd;
  sprite.AddFrameEndEvent(&frameEnd);
  // A null event must be accepted and must not disturb the one registered before it.
  sprite.AddFrameEndEvent(nullptr);
  double elapsed = -1;
  EXPECT_FALSE(sprite.GetFrameStatus(&elapsed));

  // The test plays the view framework's part: OnPrepareFrame opens the frame, OnFinishFrame closes
  // it, and GetFrameStatus answers true only in between.
  MovenaGL::MGLPaintInterface &paint = sprite.GetTreePaintInterface();
  paint.OnPrepareFrame(&sprite);
  ASSERT_TRUE(sprite.GetFrameStatus(&elapsed));
  EXPECT_GT(elapsed, 0.0);
  // With steps of 0.25 ms, a reading one step after the start is 0.25; a value cut to whole
  // milliseconds would equal its floor and fail here.
  EXPECT_NE(elapsed, std::floor(elapsed)) << "the elapsed time keeps its fraction";
  double later = 0;
  EXPECT_TRUE(sprite.GetFrameStatus(&later));
  EXPECT_GT(later, elapsed);
  // Wait(0) only polls: 0 means that the event is set, anything else that it is not.
  EXPECT_NE(frameEnd.Wait(0), 0) << "not set before the frame ends";
  paint.OnFinishFrame(&sprite);
  // The elapsed time is optional, so a caller that wants only the yes or no passes null.
  EXPECT_FALSE(sprite.GetFrameStatus(nullptr));
  EXPECT_EQ(frameEnd.Wait(0), 0);

  // Cleared by hand, so that the last poll could succeed only if the second frame signalled the
  // event again.
  frameEnd.ResetSignal();
  paint.OnPrepareFrame(&sprite);
  paint.OnFinishFrame(&sprite);
  EXPECT_NE(frameEnd.Wait(0), 0) << "a registration fires once";
}

TEST_F(WindowSpriteTest, CursorHidesAfterTheDelayWithoutMovement) {
  ruxal_test::FakeClock clock;
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  ASSERT_EQ(sprite.CreateWindow(L"cursor", 320, 240, 0, nullptr), 0);
  sprite.SetAutoHideCursor(3000);
  ASSERT_EQ(sprite.ShowCursor(true), 0);
  // Gives the sprite a first pointer position and starts the delay at the clock's starting point,
  // called 0 ms in the sums below.
  sprite.OnMouseMove(&sprite, 10, 10, 0);
  clock.AdvanceMs(2000);
  sprite.OnMouseMove(&sprite, 10, 10, 0);  // the same point keeps the delay running
  clock.AdvanceMs(1000);
  // The clock stands at 2000 + 1000 = 3000 ms, exactly the delay. The cursor must stay, so the
  // comparison is strict, and the repeated move at 2000 ms must not have started the delay again.
  sprite.OnTimer(16);
  EXPECT_TRUE(sprite.IsShowCursor()) << "3 s is not past the delay";
  clock.AdvanceMs(1);
  sprite.OnTimer(16);
  EXPECT_FALSE(sprite.IsShowCursor()) << "hidden on the first tick past the delay";
  // One unit of change in x is enough to count as movement; this restarts the delay at 3001 ms.
  sprite.OnMouseMove(&sprite, 11, 10, 0);
  EXPECT_TRUE(sprite.IsShowCursor()) << "a movement shows it again";
  // Showing the cursor from a script starts the delay again, as a movement does.
  clock.AdvanceMs(2000);
  // Shown again at 5001 ms. The tick at 7001 ms comes 4000 ms after the last movement but only
  // 2000 ms after this call, so the cursor stays only if the call restarted the delay.
  ASSERT_EQ(sprite.ShowCursor(true), 0);
  clock.AdvanceMs(2000);
  sprite.OnTimer(16);
  EXPECT_TRUE(sprite.IsShowCursor()) << "2 s since it was shown";
  // Now 8002 ms, which is 3001 ms after the cursor was shown and so just past the delay.
  clock.AdvanceMs(1001);
  sprite.OnTimer(16);
  EXPECT_FALSE(sprite.IsShowCursor());
  sprite.SetAutoHideCursor(-1);
  ASSERT_EQ(sprite.ShowCursor(true), 0);
  clock.AdvanceMs(10000);
  sprite.OnTimer(16);
  EXPECT_TRUE(sprite.IsShowCursor()) << "-1 turns auto-hide off";
}

// One timer tick advances the direct root's sprites and then the main tree's.
TEST_F(WindowSpriteTest, TimerTicksReachBothRootsDirectFirst) {
  class Ticking : public MGLSprite {
   public:
    // The log is written before the base class gets the tick, so its entries stand in the order in
    // which the sprites were reached.
    Ticking(std::vector<std::string> *log, const char *name) : log_(log), name_(name) {}
    void OnTimer(uint32_t elapsed) override {
      log_->push_back(name_ + " " + std::to_string(elapsed));
      MGLSprite::OnTimer(elapsed);
    }

   private:
    std::vector<std::string> *log_;
    std::string name_;
  };
  // Declared before the window, so it outlives the window and the sprites that write to it.
  std::vector<std::string> log;
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  // The main tree's sprite is added first on purpose: "direct" at the head of the log then comes
  // from the window's own order, not from the order of adding.
  sprite.AddOwnedChild(new Ticking(&log, "tree"));
  sprite.GetDirectRoot()->AddOwnedChild(new Ticking(&log, "direct"));
  sprite.OnTimer(16);
  EXPECT_EQ(log, (std::vector<std::string>{"direct 16", "tree 16"}));
  sprite.GetDirectRoot()->RemoveAllChildren();
}

TEST_F(WindowSpriteTest, FindWindowSpriteWalksTheMainTreeOnly) {
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  auto *child = new MGLSprite();
  child->SetPosition(10, 20);
  auto *grandchild = new MGLSprite();
  grandchild->SetPosition(5, 5);
  child->AddOwnedChild(grandchild);
  sprite.AddOwnedChild(child);
  // The point is converted in place while the search climbs: (1, 1) plus (5, 5) is (6, 6) in the
  // child, plus (10, 20) is (16, 26) in the window.
  double point[2] = {1, 1};
  EXPECT_EQ(MGLWindowSprite::FindWindowSprite(grandchild, point), &sprite);
  EXPECT_DOUBLE_EQ(point[0], 16);
  EXPECT_DOUBLE_EQ(point[1], 26);
  // The search may start at the window sprite itself, and the point may be left out.
  EXPECT_EQ(MGLWindowSprite::FindWindowSprite(&sprite), &sprite);

  auto *overlay = new MGLSprite();
  sprite.GetDirectRoot()->AddOwnedChild(overlay);
  EXPECT_EQ(MGLWindowSprite::FindWindowSprite(overlay), nullptr) << "the direct root has no parent";
  EXPECT_EQ(MGLWindowSprite::FindWindowSprite(nullptr), nullptr);
  // A sprite without a parent ends the climb at once, with no window sprite found.
  MGLSprite loose;
  EXPECT_EQ(MGLWindowSprite::FindWindowSprite(&loose), nullptr);
}

TEST_F(WindowSpriteTest, FindWindowSpriteWalksOutOfABasicForm) {
  using MovenaGL::MGLBasicForm;
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  auto *formed = new MovenaGL::MGLSpriteFormed();
  formed->SetPosition(10, 20);
  sprite.AddOwnedChild(formed);
  // The window shows a form whose sub-form, scaled by 2 and turned by 90 degrees, holds an item
  // hosting the sprite.
  auto *outer = new MGLBasicForm();
  auto *panel = new MGLBasicForm::SubForm();
  panel->position[0] = 100;
  panel->position[1] = 50;
  // The pivot is (4, 0). It is taken off before scaling and turning, so the order of these steps
  // decides the result.
  panel->origin[0] = 4;
  panel->zoom[0] = panel->zoom[1] = 2;
  panel->rotation = 90;
  auto *inner = new MGLBasicForm();
  auto *item = new MGLBasicForm::Sprite();
  item->position[0] = 20;
  auto *hosted = new MGLSprite();
  hosted->SetPosition(3, 4);
  // From here the climb from the sprite has to cross from the tree into the form: through the
  // item's stub, the inner form, the panel and the outer form to the formed sprite.
  item->SetSprite(hosted);
  inner->AddItem(item, L"text");
  panel->SetInnerForm(inner);
  outer->AddItem(panel, L"panel");
  formed->SetForm(outer);

  // (1, 1) is (4, 5) on the stub, (24, 5) in the inner form; less the pivot, scaled and turned,
  // (-10, 40) from the panel's position; then the formed sprite's offset.
  double point[2] = {1, 1};
  EXPECT_EQ(MGLWindowSprite::FindWindowSprite(hosted, point), &sprite);
  // In numbers: (24, 5) less (4, 0) is (20, 5), doubled (40, 10), turned from (x, y) to (-y, x) it
  // is (-10, 40). Adding (100, 50) and (10, 20) gives (100, 110). The tolerance leaves room for
  // rounding in the rotation.
  EXPECT_NEAR(point[0], 100 - 10 + 10, 1e-3);
  EXPECT_NEAR(point[1], 50 + 40 + 20, 1e-3);
  EXPECT_EQ(MGLWindowSprite::FindWindowSprite(hosted), &sprite) << "without a point";

  // A form no sprite shows, an item in no form and a stub of no item belong to no window.
  formed->SetForm(nullptr);  // deletes the form
  MGLBasicForm unshown;
  auto *shownNowhere = new MGLBasicForm::Sprite();
  auto *orphan = new MGLSprite();
  shownNowhere->SetSprite(orphan);
  unshown.AddItem(shownNowhere, L"text");
  // The climb gets as far as the form and stops there, because no formed sprite shows it.
  EXPECT_EQ(MGLWindowSprite::FindWindowSprite(orphan), nullptr);
  MGLBasicForm::Sprite loose;
  auto *looseSprite = new MGLSprite();
  loose.SetSprite(looseSprite);
  EXPECT_EQ(MGLWindowSprite::FindWindowSprite(looseSprite), nullptr);
  // A stub whose item is null must end the search with null as well.
  MGLBasicForm::Sprite::StubSprite stub(nullptr);
  EXPECT_EQ(MGLWindowSprite::FindWindowSprite(&stub), nullptr);
}

TEST_F(WindowSpriteTest, InstalledHooksLeadWidgetsAndDevicesToTheirWindowSprite) {
  MovenaGL::mglxInstallWindowSpriteHooks();
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  auto *child = new MGLSprite();
  sprite.AddOwnedChild(child);
  // Kept in a local, so the checks below go through the hooks as they stood right after
  // installation.
  const MovenaGL::MGLWidgetWindowHooks widgets = MovenaGL::mglxGetWidgetWindowHooks();
  ASSERT_NE(widgets.findWindowSprite, nullptr);
  EXPECT_EQ(widgets.findWindowSprite(child), &sprite);
  MGLSprite loose;
  EXPECT_EQ(widgets.findWindowSprite(&loose), nullptr);
  ASSERT_NE(widgets.waitWindowProcedures, nullptr);
  widgets.waitWindowProcedures(&sprite);  // an empty queue returns at once

  const MovenaGL::MGLVirtualInputWindowHooks devices = MovenaGL::mglxGetVirtualInputWindowHooks();
  ASSERT_NE(devices.setTreeMouseListener, nullptr);
  WindowSpriteCommandListener listener;
  // Only the storing of the listener is tested, and nothing calls it, so one key listener can
  // stand in both the mouse and the key slot.
  devices.setTreeMouseListener(&sprite, &listener);
  devices.setTreeKeyListener(&sprite, &listener);
  EXPECT_EQ(sprite.GetTreeMouseInterface().GetListenerObject(), &listener);
  EXPECT_EQ(sprite.GetTreeKeyInterface().GetListenerObject(), &listener);
  // The listener is declared after the window and is destroyed before it, so both slots are
  // emptied while it still exists.
  devices.setTreeMouseListener(&sprite, nullptr);
  devices.setTreeKeyListener(&sprite, nullptr);
  EXPECT_EQ(sprite.GetTreeMouseInterface().GetListenerObject(), nullptr);
  // The hooks belong to the process, not to this window; empty ones are set so that later tests do
  // not inherit them.
  MovenaGL::mglxSetWidgetWindowHooks({});
  MovenaGL::mglxSetVirtualInputWindowHooks({});
}

TEST_F(WindowSpriteTest, BubbledCommandsGoToTheKeyListenerEvenUnhandled) {
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  auto *listener = new WindowSpriteCommandListener();
  sprite.GetTreeKeyInterface().SetListener(listener);
  // The listener's false comes back to the caller, yet the call counter shows that the command did
  // reach it.
  EXPECT_FALSE(sprite.PostCommand(L"go", 1, 2, 0, false));
  EXPECT_EQ(listener->calls, 1);
  EXPECT_EQ(listener->lastSprite, static_cast<MGLSprite *>(&sprite));
  // The direct root has no parent to bubble to, but its commands still arrive at the same
  // listener, which is given the direct root and not the window as the sprite.
  EXPECT_FALSE(sprite.GetDirectRoot()->PostCommand(L"go", 1, 2, 0, false));
  EXPECT_EQ(listener->calls, 2);
  EXPECT_EQ(listener->lastSprite, static_cast<MGLSprite *>(sprite.GetDirectRoot()));
  // Taken out before the delete, so the window does not keep a pointer to a deleted listener.
  sprite.GetTreeKeyInterface().SetListener(nullptr);
  delete listener;
}

TEST_F(WindowSpriteTest, DirectLayerKeepsWheelsFromSpritesThatRefuseThem) {
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(20, 20, 0xFFFFFFFF));
  auto *target = new WindowSpriteWheelProbe();
  target->AttachImage(image.get(), nullptr);
  // The opaque 20 x 20 image covers 100 to 120 on both axes: (110, 110) hits the sprite, (10, 10)
  // misses it.
  target->SetPosition(100, 100);
  sprite.GetDirectRoot()->AddOwnedChild(target);
  EXPECT_TRUE(sprite.OnMouseWheel(&sprite, 256, 110, 110, 0));
  EXPECT_FALSE(sprite.OnMouseWheel(&sprite, 256, 10, 10, 0)) << "nothing under the pointer";
  target->ModifyUIFlags(MGLSprite::uiNoWheelInput, 0);
  EXPECT_FALSE(sprite.OnMouseWheel(&sprite, 256, 110, 110, 0));
  // Still 1, from the first wheel: the refused one never got as far as the sprite's handler.
  EXPECT_EQ(target->wheels, 1);
  // The image is declared after the window and is destroyed first, so the sprite showing it has to
  // leave the tree before that.
  sprite.GetDirectRoot()->RemoveAllChildren();
}

// The direct root's listener hears moves and leaves unless the event keeps it out (bit 28);
// a leave also reaches the sprite the pointer was over.
TEST_F(WindowSpriteTest, DirectLayerListenerHearsWhatTheEventDoesNotKeepFromIt) {
  class Listener : public MovenaGL::MGLSpriteMouseListener {
   public:
    std::vector<std::string> seen;
    bool OnMouseMove(MGLSprite *, uint64_t, double, double) override {
      seen.push_back("move");
      return true;
    }
    void OnMouseLeave(MGLSprite *, uint64_t) override { seen.push_back("leave"); }
  };
  class Hover : public MGLSprite {
   public:
    int leaves = 0;
    // Declines the move, yet the sprite must still be remembered as the one under the pointer, or
    // the later leave would not find it.
    bool OnMouseMove(double, double, uint64_t) override { return false; }
    void OnMouseLeave(uint64_t flags) override {
      ++leaves;
      MGLSprite::OnMouseLeave(flags);
    }
  };
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  Listener listener;
  sprite.GetDirectRoot()->AttachMouseListener(&listener);
  EXPECT_TRUE(sprite.OnMouseMove(&sprite, 5, 5, 0));
  // With the listener kept out there is no sprite to take the move, so the answer turns false.
  EXPECT_FALSE(sprite.OnMouseMove(&sprite, 6, 6, MGLSprite::kMouseNoListener));
  sprite.OnMouseLeave(&sprite, MGLSprite::kMouseNoListener);
  sprite.OnMouseLeave(&sprite, 0);
  // Two moves and two leaves were sent; only the one of each without the flag may show up.
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"move", "leave"}));
  // The listener is destroyed before the window, which was declared first, so it is detached here.
  sprite.GetDirectRoot()->DetachMouseListener(&listener);

  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(20, 20, 0xFFFFFFFF));
  auto *hover = new Hover();
  hover->AttachImage(image.get(), nullptr);
  hover->SetPosition(100, 100);
  sprite.GetDirectRoot()->AddOwnedChild(hover);
  sprite.OnMouseMove(&sprite, 110, 110, 0);
  sprite.OnMouseLeave(&sprite, 0);
  EXPECT_EQ(hover->leaves, 1);
  sprite.GetDirectRoot()->RemoveAllChildren();
}

// A sprite owned from above (as a script object owns its sprite through the binding's box)
// whose own pointer handler lets go of it: the window's top layer holds the child for the
// call, as every lower level of the dispatch does, so the sprite ends only after the call.
TEST_F(WindowSpriteTest, TopLayerHoldsTheChildAPointerHandlerLetsGoOf) {
  // Static because a local class cannot use the automatic variables of the function around it;
  // each row has to reset it.
  static bool destroyed = false;
  class LettingGo : public MGLSprite {
   public:
    SSystem::SSyncReference *owner = nullptr;
    bool *aliveAfterLettingGo = nullptr;  // outside the sprite: read once the sprite went
    int on = 0;                           // the handler that lets go: 0 move, 1 wheel, 2 leave
    ~LettingGo() override { destroyed = true; }
    bool OnMouseMove(double, double, uint64_t) override { return on == 0 && LetGo(); }
    bool OnMouseWheel(double, double, int32_t, uint64_t) override { return on == 1 && LetGo(); }
    void OnMouseLeave(uint64_t) override {
      if (on == 2) LetGo();
    }

   private:
    // Detaching the sprite sends it a leave of its own: the first handler lets go.
    bool LetGo() {
      // A null owner means that the sprite has already let go, so a nested call does nothing more.
      if (owner == nullptr) return true;
      SSystem::SSyncReference *last = owner;
      // Cleared before DetachChild, which sends a leave: in the leave row that leave comes
      // straight back into this function and must find nothing to release.
      owner = nullptr;
      // Copied to the stack because Detach may destroy the sprite, after which no member may be
      // read.
      bool *alive = aliveAfterLettingGo;
      GetParent()->DetachChild(this);
      // Gives up the owner's reference. Only the hold taken by the window's dispatch can keep the
      // sprite alive until the handler returns.
      last->Detach();
      *alive = !destroyed;
      return true;
    }
  };
  const struct {
    const char *name;
    int on;
    void (*event)(MGLWindowSprite &window);
  } rows[] = {
      {"move", 0, [](MGLWindowSprite &window) { window.OnMouseMove(&window, 110, 110, 0); }},
      {"wheel", 1, [](MGLWindowSprite &window) { window.OnMouseWheel(&window, 256, 110, 110, 0); }},
      {"leave", 2,
       [](MGLWindowSprite &window) {
         // A leave goes to the sprite the pointer was over, so a move has to put it there first.
         // In this row the move handler answers false and does not let go.
         window.OnMouseMove(&window, 110, 110, 0);
         window.OnMouseLeave(&window, 0);
       }},
  };
  MGLWindowSprite window(new windowrig::RecordingProducer);
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(20, 20, 0xFFFFFFFF));
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    destroyed = false;
    bool alive = false;
    auto *sprite = new LettingGo();
    sprite->AttachImage(image.get(), nullptr);
    sprite->SetPosition(100, 100);
    SSystem::SSyncReference owner(new MovenaGL::MGLOwningBox(sprite));
    sprite->owner = &owner;
    sprite->aliveAfterLettingGo = &alive;
    sprite->on = row.on;
    // AddChild rather than AddOwnedChild: the sprite belongs to the box in the reference above,
    // not to the tree.
    window.GetDirectRoot()->AddChild(sprite);
    row.event(window);
    EXPECT_TRUE(alive) << "the sprite ended inside its own handler";
    // The other half of the rule: the window's hold must end with the event, or the sprite would
    // leak.
    EXPECT_TRUE(destroyed) << "the sprite outlived the event";
    EXPECT_EQ(window.GetDirectRoot()->GetChildCount(), 0u);
  }
}

TEST_F(WindowSpriteTest, QueuedProceduresCanBeCancelledAndWaitedFor) {
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  SSystem::SSignalEvent release;
  std::atomic<int> ran{0};
  // Keeps the worker busy until the test sets the event, so the second procedure is certain to be
  // still queued when it is cancelled.
  WindowSpriteProcedure blocker([&] {
    release.Wait(-1);
    ++ran;
  });
  // Adds 10 where the blocker adds 1, so the total tells who ran: 1 for the blocker alone, 11 for
  // both.
  WindowSpriteProcedure second([&] { ran += 10; });
  ASSERT_NE(sprite.PostWindowProcedure(&blocker, nullptr, false, false), nullptr);
  void *handle = sprite.PostWindowProcedure(&second, nullptr, false, false);
  // A wait of 0 ms does not block; it answers 4 while work is outstanding and 0 once there is
  // none.
  EXPECT_EQ(sprite.WaitWindowProcedures(0), 4) << "work is queued";
  EXPECT_TRUE(sprite.CancelWindowProcedure(handle));
  EXPECT_FALSE(sprite.CancelWindowProcedure(handle)) << "no longer queued";
  release.SetSignal();
  // Also needed for lifetime: the procedures are locals, so the worker must be finished with them
  // before the test returns.
  EXPECT_EQ(sprite.WaitWindowProcedures(-1), 0);
  EXPECT_EQ(ran.load(), 1) << "the cancelled procedure never ran";
}

TEST_F(WindowSpriteTest, CloseWindowFromAWindowProcedureReturns) {
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  ASSERT_EQ(sprite.CreateWindow(L"closing", 320, 240, 0, nullptr), 0);
  std::atomic<bool> closed{false};
  // Starts at -1 so that the 0 checked later can only have come from CloseWindow.
  std::atomic<int32_t> answer{-1};
  WindowSpriteProcedure closer([&] {
    // This runs on the window's own worker, so a close that waited for the running procedure would
    // wait for itself and never return. The answer is stored before the flag, so whoever sees the
    // flag also sees the answer.
    answer = sprite.CloseWindow();
    closed = true;
  });
  ASSERT_NE(sprite.PostWindowProcedure(&closer, nullptr, false, false), nullptr);
  PumpUntil([&] { return closed.load(); });
  EXPECT_EQ(answer.load(), 0);
  EXPECT_FALSE(sprite.IsOpen());

  // The queue serves again, and a window whose worker never started closes at once.
  std::atomic<bool> again{false};
  WindowSpriteProcedure next([&] { again = true; });
  ASSERT_NE(sprite.PostWindowProcedure(&next, nullptr, false, false), nullptr);
  PumpUntil([&] { return again.load(); });
  // `next` lives on this stack: it may go only once the worker is done with it.
  EXPECT_EQ(sprite.WaitWindowProcedures(-1), 0);
  // No procedure is ever posted to this window, so its close has no worker to wait for.
  MGLWindowSprite idle(new windowrig::RecordingProducer);
  ASSERT_EQ(idle.CreateWindow(L"idle", 320, 240, 0, nullptr), 0);
  EXPECT_EQ(idle.CloseWindow(), 0);
}

// A procedure that closed its window is still running when that close returns; a close from
// another thread waits until the procedure has ended, so its owner may free it from then on.
// Nothing more can be posted from the procedure that closed the window.
TEST_F(WindowSpriteTest, ACloseFromOutsideWaitsForAProcedureThatClosedItsWindow) {
  MGLWindowSprite sprite(new windowrig::RecordingProducer);
  ASSERT_EQ(sprite.CreateWindow(L"closing", 320, 240, 0, nullptr), 0);
  SSystem::SSignalEvent outsideReturned;
  std::atomic<bool> closedWithin{false};
  std::atomic<bool> postRefused{false};
  std::atomic<bool> ended{false};
  // OnEnd marks the end of the procedure, later than the last statement of its body, and that is
  // the moment the outside close has to wait for.
  class Closer : public WindowSpriteProcedure {
   public:
    Closer(std::function<void()> body, std::atomic<bool> &ended) : WindowSpriteProcedure(std::move(body)), ended_(ended) {}
    void OnEnd() override { ended_ = true; }

   private:
    std::atomic<bool> &ended_;
  };
  WindowSpriteProcedure never([] {});
  Closer closer(
      [&] {
        EXPECT_EQ(sprite.CloseWindow(), 0);
        // Stored before closedWithin is set, so the result is ready once the test thread sees that
        // flag.
        postRefused = sprite.PostWindowProcedure(&never, nullptr, false, false) == nullptr;
        closedWithin = true;
        // A close from outside that returned at once signals here; one that waits leaves this
        // procedure to give up after its bound.
        outsideReturned.Wait(300);
      },
      ended);
  ASSERT_NE(sprite.PostWindowProcedure(&closer, nullptr, false, false), nullptr);
  // Goes on only when the inner close has returned; the procedure is then still running, held in
  // its wait of at most 300 ms.
  PumpUntil([&] { return closedWithin.load(); });
  sprite.CloseWindow();
  // Read before the signal below: once signalled, the procedure ends in any case and the flag
  // would prove nothing.
  const bool endedFirst = ended.load();
  // Releases the procedure early if the close did not wait for it, so that the failing case ends
  // cleanly too.
  outsideReturned.SetSignal();
  EXPECT_TRUE(endedFirst) << "the close returned while the procedure was still running";
  EXPECT_TRUE(postRefused.load());
  EXPECT_EQ(sprite.WaitWindowProcedures(-1), 0);
}

}  // namespace

namespace {

// A window whose primary pointer is down at one point.
class PointerDownWindowSprite : public MGLWindowSprite {
 public:
  using MGLWindowSprite::MGLWindowSprite;
  // Reports (10, 10) for every pointer index and returns 0, so the hover pass finds a pointer
  // without real input. A null position is accepted.
  MovenaGL::MGLError GetCursorPosition(MovenaGL::WindowPoint *position, int32_t) override {
    if (position != nullptr) *position = {10, 10};
    return 0;
  }
};

// A script's listener that fails (its error surfacing as an exception).
class FailingMouseListener : public MovenaGL::MGLSpriteMouseListener {
 public:
  bool OnMouseMove(MGLSprite *, uint64_t, double, double) override {
    throw std::runtime_error("mouse listener failed");
  }
};

}  // namespace

TEST_F(WindowSpriteTest, AHoverListenerThatThrowsLeavesTheSystemLockFree) {
  ASSERT_NE(SSystem::SystemLock, nullptr);
  PointerDownWindowSprite sprite(new windowrig::RecordingProducer);
  FailingMouseListener listener;
  sprite.AttachMouseListener(&listener);
  // The listener's exception has to pass through UpdateMouseHover to the caller, and any lock held
  // on the way must be released as the stack unwinds.
  EXPECT_THROW(sprite.UpdateMouseHover(), std::runtime_error);
  // The window outlives the listener, so the listener is detached although the pass failed.
  sprite.DetachMouseListener(&listener);
  bool taken = false;
  // Tried from a second thread, because success on the thread that ran the hover pass would not
  // show whether other threads are shut out. The join comes before the result is read, so a plain
  // bool is enough.
  std::thread([&] {
    // Bounded to 200 ms, so a lock left behind makes the test fail instead of hang.
    if (SSystem::SystemLock->Lock(200) == 0) {
      taken = true;
      SSystem::SystemLock->Unlock();
    }
  }).join();
  EXPECT_TRUE(taken) << "the hover pass left the system lock held for every other thread";
}
