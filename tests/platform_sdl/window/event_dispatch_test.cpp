// What the window's interfaces see of SDL events: key translation, scaling of pointer
// positions, wheel steps, text as UTF-16, focus and background commands, fingers, and the
// order kept by the queue of events the window could not take at once.
#include <string>
#include <thread>

#include "window_rig.h"

namespace {

using MovenaGL::MGLAbstractWindow;
using MovenaGL::MGLGenericWindow;
using windowrig::Knobs;
using windowrig::RecordingProducer;

// Every interface the window calls, each call written as one line.
class EventRecorder : public MovenaGL::MGLMouseInterface,
                      public MovenaGL::MGLKeyInterface,
                      public MovenaGL::MGLCharInputInterface,
                      public MovenaGL::MGLCommandInterface {
 public:
  // The prefix tells apart two recorders that receive the same pointer call; only the pointer
  // lines carry it.
  explicit EventRecorder(std::string prefix) : prefix_(std::move(prefix)) {}
  bool OnMouseMove(MGLAbstractWindow *, int32_t x, int32_t y, uint32_t f) override { return Note("move", x, y, f); }
  bool OnMouseLeave(MGLAbstractWindow *, uint32_t f) override { return Note("leave", 0, 0, f); }
  // The step goes into the name and the flags are dropped, so a wheel line reads "wheel 256 10,20
  // 0" whatever flags came with it.
  bool OnMouseWheel(MGLAbstractWindow *, int32_t d, int32_t x, int32_t y, uint32_t) override {
    return Note("wheel " + std::to_string(d), x, y, 0);
  }
  bool OnButtonDown(MGLAbstractWindow *, int32_t x, int32_t y, uint32_t f) override { return Note("down", x, y, f); }
  bool OnButtonUp(MGLAbstractWindow *, int32_t x, int32_t y, uint32_t f) override { return Note("up", x, y, f); }
  // Key, text and command calls report themselves handled whatever `handles` says; that switch is
  // for the pointer calls alone.
  bool OnKeyDown(MGLAbstractWindow *, uint32_t key, uint32_t) override {
    lines.push_back("keydown " + std::to_string(key));
    return true;
  }
  bool OnKeyUp(MGLAbstractWindow *, uint32_t key, uint32_t) override {
    lines.push_back("keyup " + std::to_string(key));
    return true;
  }
  void OnSetFocus(MGLAbstractWindow *) override { lines.push_back("setfocus"); }
  void OnKillFocus(MGLAbstractWindow *) override { lines.push_back("killfocus"); }
  // The unit is padded to four hex digits, so 'x' is written "char 0078"; even eight digits fit
  // the buffer.
  bool OnChar(MGLAbstractWindow *, uint32_t unit) override {
    char text[16];
    std::snprintf(text, sizeof text, "char %04X", unit);
    lines.push_back(text);
    return true;
  }
  bool OnCommand(MGLAbstractWindow *, const char16_t *command, uint64_t, uint64_t) override {
    std::string text;
    for (const char16_t *c = command; *c != 0; ++c) text.push_back(static_cast<char>(*c));
    lines.push_back(text);
    return true;
  }

  std::vector<std::string> lines;
  // What the pointer calls return. False tells the window that the event was not taken, and it
  // then offers it to the view interface.
  bool handles = true;

 private:
  bool Note(const std::string &what, int32_t x, int32_t y, uint32_t flags) {
    lines.push_back(prefix_ + what + " " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(flags));
    return handles;
  }
  std::string prefix_;
};

class EventDispatchTest : public windowrig::SdlWindowTest {
 protected:
  // Called by each test rather than from SetUp, so that a test can turn the knobs before the
  // window exists. One recorder serves the mouse, key, text and command interfaces, which puts
  // their calls into a single ordered list; the view recorder gets pointer calls only.
  void OpenWindow(int width = 320, int height = 200) {
    window_ = std::make_unique<MGLGenericWindow>(producer_);
    ASSERT_EQ(window_->CreateWindow(L"events", width, height, 0, nullptr), 0);
    window_->SetMouseInterface(&direct_);
    window_->SetViewMouseInterface(&view_);
    window_->SetKeyInterface(&direct_);
    window_->SetCharInputInterface(&direct_);
    window_->SetCommandInterface(&direct_);
  }
  void TearDown() override {
    // The window goes first, while the recorders it points to and the base fixture are still
    // there.
    window_.reset();
    windowrig::SdlWindowTest::TearDown();
  }
  SDL_Event Event(Uint32 type) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.window.windowID = WindowIdOf(*window_);  // every window-bound event keeps its id here
    return event;
  }
  void Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode key) {
    SDL_Event event = Event(type);
    event.key.scancode = scancode;
    event.key.key = key;
    // SDL carries the direction twice, in the type and in this flag; they are kept in agreement.
    event.key.down = type == SDL_EVENT_KEY_DOWN;
    kestrin::platform::sdl::DispatchWindowEvent(event);
  }
  void Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event = Event(type);
    event.tfinger.fingerID = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    // A finger event keeps its window id in another place than the other events do, so the id set
    // by Event() does not reach it. The positions are fractions of the window, from 0 to 1.
    event.tfinger.windowID = WindowIdOf(*window_);
    kestrin::platform::sdl::DispatchWindowEvent(event);
  }

  // Kept as a plain pointer after the window is given it, so that a test can still change the view
  // scale.
  RecordingProducer *producer_ = new RecordingProducer;
  EventRecorder direct_{"direct "};
  EventRecorder view_{"view "};
  std::unique_ptr<MGLGenericWindow> window_;
};

TEST_F(EventDispatchTest, KeyTranslation) {
  struct KeyRow {
    SDL_Scancode scancode;
    SDL_Keycode key;
    int32_t expected;
  };
  // An expected 0 means that the key has no virtual key. SDL builds the key codes of keys without
  // a character from the scancode and bit 30: F1 is scancode 0x3A, hence 0x4000003A. Letters come
  // out as capitals ('a' is 97, expected 65), and both Enter keys give 13.
  const KeyRow rows[] = {
      {SDL_SCANCODE_A, 'a', 65},         {SDL_SCANCODE_Z, 'z', 90},          {SDL_SCANCODE_1, '1', 49},
      {SDL_SCANCODE_F1, 0x4000003A, 112}, {SDL_SCANCODE_F12, 0x40000045, 123}, {SDL_SCANCODE_INSERT, 0x40000049, 45},
      {SDL_SCANCODE_KP_ENTER, 0x40000058, 13}, {SDL_SCANCODE_RETURN, 13, 13}, {SDL_SCANCODE_DELETE, 127, 46},
      {SDL_SCANCODE_LSHIFT, 0x400000E1, 16}, {SDL_SCANCODE_RCTRL, 0x400000E4, 17}, {SDL_SCANCODE_UP, 0x40000052, 38},
      {SDL_SCANCODE_F13, 0x40000068, 0},  {SDL_SCANCODE_COMMA, ',', 0},
  };
  for (const KeyRow &row : rows) {
    EXPECT_EQ(kestrin::platform::sdl::TranslateVirtualKey(row.scancode, row.key), row.expected)
        << "scancode " << row.scancode;
  }
  OpenWindow();
  // An untranslated key must not be remembered as held either, since losing the focus sends a
  // key-up for the held keys.
  Key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_F13, 0x40000068);
  EXPECT_TRUE(StateOf(*window_)->pressedKeys.empty()) << "F13 has no virtual key";
  EXPECT_TRUE(direct_.lines.empty());
}

TEST_F(EventDispatchTest, PointerPositionsScaleToDisplayPixels) {
  // Set before the window opens: 1280 points then make 2560 pixels, and the click at 100,50
  // arrives as 200,100.
  Knobs().pixelScale = 2;
  OpenWindow(1280, 720);
  EXPECT_EQ(window_->GetDisplayPixelSize().width, 2560);
  SDL_Event click = Event(SDL_EVENT_MOUSE_BUTTON_DOWN);
  click.button.which = 1;
  click.button.button = SDL_BUTTON_RIGHT;
  click.button.x = 100;
  click.button.y = 50;
  kestrin::platform::sdl::DispatchWindowEvent(click);
  // SDL also makes mouse events out of touches. The finger events already report those, so taking
  // both would count a touch twice.
  click.button.which = SDL_TOUCH_MOUSEID;
  kestrin::platform::sdl::DispatchWindowEvent(click);
  EXPECT_EQ(direct_.lines, (std::vector<std::string>{"direct down 200,100 65536"})) << "touch mice are ignored";
  // Unhandled by the window's interface, the view interface gets the view point.
  direct_.handles = false;
  // The view point is the pixel position divided by this scale: 200,100 becomes 50,25.
  producer_->viewScale = 4.0;
  click.button.which = 1;
  click.button.button = SDL_BUTTON_LEFT;
  kestrin::platform::sdl::DispatchWindowEvent(click);
  EXPECT_EQ(view_.lines, (std::vector<std::string>{"view down 50,25 0"}));
  EXPECT_TRUE(window_->IsPrimaryDown());
}

TEST_F(EventDispatchTest, WheelStepsOf256) {
  OpenWindow();
  struct WheelRow {
    float amount;
    SDL_MouseWheelDirection direction;
    const char *expected;
  };
  // The step is the amount times 256, with the sign turned for a flipped wheel: 0.5 gives 128, and
  // a flipped 1.0 gives -256.
  const WheelRow rows[] = {{1.0f, SDL_MOUSEWHEEL_NORMAL, "direct wheel 256 10,20 0"},
                           {1.0f, SDL_MOUSEWHEEL_FLIPPED, "direct wheel -256 10,20 0"},
                           {0.5f, SDL_MOUSEWHEEL_NORMAL, "direct wheel 128 10,20 0"}};
  for (const WheelRow &row : rows) {
    direct_.lines.clear();
    SDL_Event wheel = Event(SDL_EVENT_MOUSE_WHEEL);
    wheel.wheel.which = 1;
    wheel.wheel.y = row.amount;
    wheel.wheel.direction = row.direction;
    // The pointer is in mouse_x and mouse_y; the event's own x and y are scroll amounts.
    wheel.wheel.mouse_x = 10;
    wheel.wheel.mouse_y = 20;
    kestrin::platform::sdl::DispatchWindowEvent(wheel);
    EXPECT_EQ(direct_.lines, (std::vector<std::string>{row.expected}));
  }
}

TEST_F(EventDispatchTest, TextBecomesUtf16Units) {
  OpenWindow();
  SDL_Event text = Event(SDL_EVENT_TEXT_INPUT);
  // The second character does not fit 16 bits and takes two calls: 0x1D11E - 0x10000 = 0xD11E,
  // whose upper bits 0x34 give D834 and lower ten bits 0x11E give DD1E.
  text.text.text = "\xC3\xA9\xF0\x9D\x84\x9E";  // U+00E9 U+1D11E
  kestrin::platform::sdl::DispatchWindowEvent(text);
  EXPECT_EQ(direct_.lines, (std::vector<std::string>{"char 00E9", "char D834", "char DD1E"}));
}

TEST_F(EventDispatchTest, FocusLossReleasesHeldKeysFirst) {
  OpenWindow();
  Key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_A, 'a');
  Key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_LSHIFT, 0x400000E1);
  direct_.lines.clear();
  kestrin::platform::sdl::DispatchWindowEvent(Event(SDL_EVENT_WINDOW_FOCUS_LOST));
  // The key-ups come before the focus is gone, so a listener is not left with a key stuck down.
  // They do not follow the order of pressing: A (65) went down before Shift (16).
  EXPECT_EQ(direct_.lines, (std::vector<std::string>{"keyup 16", "keyup 65", "killfocus", "ID_WINDOW_INACTIVE"}));
  EXPECT_FALSE(window_->IsWindowActive());
  direct_.lines.clear();
  kestrin::platform::sdl::DispatchWindowEvent(Event(SDL_EVENT_WINDOW_FOCUS_GAINED));
  EXPECT_EQ(direct_.lines, (std::vector<std::string>{"setfocus", "ID_WINDOW_ACTIVE"}));
}

TEST_F(EventDispatchTest, BackgroundCommandsOncePerTransition) {
  OpenWindow();
  // The window was never in the background, so this must not produce a resume; the list at the end
  // starts with the suspend.
  kestrin::platform::sdl::DispatchWindowEvent(Event(SDL_EVENT_DID_ENTER_FOREGROUND));
  SDL_Event background;
  SDL_zero(background);
  background.type = SDL_EVENT_WILL_ENTER_BACKGROUND;  // broadcast: names no window
  kestrin::platform::sdl::DispatchWindowEvent(background);
  // The second of SDL's two background events finds the window already suspended and adds no
  // command.
  background.type = SDL_EVENT_DID_ENTER_BACKGROUND;
  kestrin::platform::sdl::DispatchWindowEvent(background);
  EXPECT_FALSE(window_->IsWindowActive());
  background.type = SDL_EVENT_DID_ENTER_FOREGROUND;
  kestrin::platform::sdl::DispatchWindowEvent(background);
  background.type = SDL_EVENT_QUIT;
  kestrin::platform::sdl::DispatchWindowEvent(background);
  EXPECT_EQ(direct_.lines, (std::vector<std::string>{"ID_APP_SUSPEND", "ID_APP_RESUME", "ID_APP_EXIT"}));
}

TEST_F(EventDispatchTest, FingersGetPointerIds) {
  OpenWindow(400, 200);
  Finger(SDL_EVENT_FINGER_DOWN, 11, 0.5f, 0.5f);
  Finger(SDL_EVENT_FINGER_DOWN, 12, 0.25f, 0.25f);
  // The ids are handed out from 1 in order of touching, and the first finger is the primary
  // pointer.
  EXPECT_EQ(window_->GetPrimaryPointer(), 1);
  EXPECT_EQ(window_->GetTouchCount(), 2);
  Finger(SDL_EVENT_FINGER_UP, 11, 0.5f, 0.5f);
  // Lifting the first finger leaves the primary id at 1 although finger 12 is still down; it does
  // not pass to that one.
  EXPECT_EQ(window_->GetPrimaryPointer(), 1);
  EXPECT_FALSE(window_->IsPrimaryDown());
  // The freed id 1 is not used again: this finger becomes 3.
  Finger(SDL_EVENT_FINGER_DOWN, 13, 0.0f, 0.0f);
  Finger(SDL_EVENT_FINGER_MOTION, 99, 0.0f, 0.0f);  // unknown finger: ignored
  // The flags are 16777216 plus the pointer id, so 16777217 is finger 11. Its position is 0.5 *
  // 400 = 200 and 0.5 * 200 = 100. Lifting a finger sends an up and then a leave.
  EXPECT_EQ(direct_.lines, (std::vector<std::string>{
                               "direct down 200,100 16777217", "direct down 100,50 16777218",
                               "direct up 200,100 16777217", "direct leave 0,0 16777217",
                               "direct down 0,0 16777219"}));
  // The view interface gets the leave even though the direct one handled it, unlike the downs and
  // the up.
  EXPECT_EQ(view_.lines, (std::vector<std::string>{"view leave 0,0 16777217"}));
}

TEST_F(EventDispatchTest, EventsWaitInOrderWhileTheLockIsHeld) {
  OpenWindow();
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  // The lock is held by another thread because this one dispatches the events. Dispatching must
  // not wait for the lock: `release` is set only later, so a wait would never end.
  std::thread holder([&] {
    window_->Lock(-1);
    held = true;
    while (!release) std::this_thread::yield();
    window_->Unlock();
  });
  while (!held) std::this_thread::yield();
  Key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_B, 'b');
  SDL_Event text = Event(SDL_EVENT_TEXT_INPUT);
  std::string transient = "x";
  text.text.text = transient.c_str();
  kestrin::platform::sdl::DispatchWindowEvent(text);
  transient = "y";  // the queued event keeps its own copy
  window_->RenderFrame();  // the frame cannot take the lock either
  EXPECT_TRUE(direct_.lines.empty());
  release = true;
  // After the join the lock is certainly free, so the next event waits only because of the queue.
  holder.join();
  Key(SDL_EVENT_KEY_UP, SDL_SCANCODE_B, 'b');  // the lock is free, but earlier events wait
  EXPECT_TRUE(direct_.lines.empty());
  EXPECT_EQ(StateOf(*window_)->pendingEvents.size(), 3u);
  window_->RenderFrame();
  // 0078 is 'x', the text at the time of the dispatch, not the 'y' written afterwards.
  EXPECT_EQ(direct_.lines, (std::vector<std::string>{"keydown 66", "char 0078", "keyup 66"}));
  EXPECT_TRUE(StateOf(*window_)->pendingEvents.empty());
}

}  // namespace
