/*
 * Injects mouse, keyboard, text, window and application input into SDL on top of a fake video
 * driver, then compares the resulting state and events. An injected input changes SDL's state at
 * once, while its events wait in the queue until Drain takes them. The order of injections
 * therefore matters, since focus, held keys, modifiers and pointer position carry over from one to
 * the next. Each test gets a new window and an emptied queue.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdl3/internal/sdl_sysvideo.h"
#include "video_fake_driver.h"

namespace {

class SdlInput : public ::testing::Test {
 protected:
  void SetUp() override {
    fakevideo::Install();
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    window_ = SDL_CreateWindow("W", 640, 480, SDL_WINDOW_OPENGL);
    ASSERT_NE(window_, nullptr);
    // Throws away the events of start-up and window creation, so that a test counts only what it
    // caused itself.
    Drain();
  }
  void TearDown() override {
    // The window is left for SDL_Quit to destroy, which has to happen while the fake driver is
    // still installed.
    SDL_Quit();
    fakevideo::Uninstall();
  }
  // Polls until the queue is empty and returns the events in order. They are plain copies, so a
  // text pointer inside one still refers to memory held by SDL.
  static std::vector<SDL_Event> Drain() {
    std::vector<SDL_Event> events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) events.push_back(e);
    return events;
  }
  static std::vector<Uint32> Types(const std::vector<SDL_Event> &events) {
    std::vector<Uint32> types;
    for (const SDL_Event &e : events) types.push_back(e.type);
    return types;
  }
  SDL_Window *window_ = nullptr;
};

}  // namespace

TEST_F(SdlInput, MotionOutsideTheFocusedWindowDropsFocusAndTheEvent) {
  // The new window already has the mouse focus; without it the first motion would bring an enter
  // event too and the count of 1 would fail.
  ASSERT_EQ(SDL_GetMouseFocus(), window_);
  // False marks the coordinates as absolute positions in the window, not as a distance moved.
  SDL_SendMouseMotion(0, window_, 1, false, 100.0f, 50.0f);
  auto events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, SDL_EVENT_MOUSE_MOTION);
  EXPECT_EQ(events[0].motion.which, 1u);
  EXPECT_EQ(events[0].motion.windowID, SDL_GetWindowID(window_));
  EXPECT_FLOAT_EQ(events[0].motion.x, 100.0f);

  SDL_SendMouseMotion(0, window_, 1, false, 700.0f, 50.0f);  // beyond the 640 width
  events = Drain();
  EXPECT_EQ(SDL_GetMouseFocus(), nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_FOCUS, 0u);
  // Motion under another mouse ID is tolerated here; only the injected motion of mouse 1 must be
  // missing.
  for (const SDL_Event &e : events) {
    if (e.type == SDL_EVENT_MOUSE_MOTION) {
      EXPECT_NE(e.motion.which, 1u) << "mouse 1's motion must be dropped";
    }
  }
  EXPECT_EQ(Types(events).back(), static_cast<Uint32>(SDL_EVENT_WINDOW_MOUSE_LEAVE));

  // Coming back inside gives the focus back and delivers the motion.
  SDL_SendMouseMotion(0, window_, 1, false, 10.0f, 10.0f);
  events = Drain();
  EXPECT_EQ(SDL_GetMouseFocus(), window_);
  // Only the two ends are checked: the enter event must come first and the motion last, whatever
  // lies between.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().type, SDL_EVENT_WINDOW_MOUSE_ENTER);
  EXPECT_EQ(events.back().type, SDL_EVENT_MOUSE_MOTION);  // announced as the global mouse's
  EXPECT_FLOAT_EQ(events.back().motion.x, 10.0f);

  // Motion to where the pointer already is reports nothing.
  SDL_SendMouseMotion(0, window_, 1, false, 10.0f, 10.0f);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(SdlInput, ButtonsWheelAndMouseState) {
  // Sets the pointer position that the button and wheel events below report, as they are sent
  // without coordinates.
  SDL_SendMouseMotion(0, window_, 1, false, 20.0f, 30.0f);
  SDL_SendMouseButton(0, window_, 1, SDL_BUTTON_RIGHT, true);
  float x = 0, y = 0;
  // Read while the button is held, and before any poll: the state does not wait for the queue to
  // be drained.
  EXPECT_EQ(SDL_GetMouseState(&x, &y), SDL_BUTTON_RMASK);
  EXPECT_FLOAT_EQ(x, 20.0f);
  EXPECT_FLOAT_EQ(y, 30.0f);
  SDL_SendMouseButton(0, window_, 1, SDL_BUTTON_RIGHT, false);
  SDL_SendMouseButton(0, window_, 1, SDL_BUTTON_RIGHT, false);  // not down: dropped
  SDL_SendMouseWheel(0, window_, 1, 0.0f, 1.0f, SDL_MOUSEWHEEL_NORMAL);
  SDL_SendMouseWheel(0, window_, 1, 0.0f, 0.0f, SDL_MOUSEWHEEL_NORMAL);  // no turn: nothing
  auto events = Drain();
  // Six injections give four events, because the second release and the zero wheel turn leave no
  // trace.
  ASSERT_EQ(Types(events), (std::vector<Uint32>{SDL_EVENT_MOUSE_MOTION, SDL_EVENT_MOUSE_BUTTON_DOWN,
                                                SDL_EVENT_MOUSE_BUTTON_UP, SDL_EVENT_MOUSE_WHEEL}));
  EXPECT_EQ(events[1].button.button, SDL_BUTTON_RIGHT);
  EXPECT_EQ(events[1].button.clicks, 1);
  EXPECT_FLOAT_EQ(events[2].button.x, 20.0f);
  EXPECT_FLOAT_EQ(events[3].wheel.y, 1.0f);
  // One full turn of 1.0 also shows up as 1 in the whole-number field.
  EXPECT_EQ(events[3].wheel.integer_y, 1);
  EXPECT_FLOAT_EQ(events[3].wheel.mouse_x, 20.0f);
  EXPECT_EQ(SDL_GetMouseState(nullptr, nullptr), 0u);

  EXPECT_FALSE(SDL_CaptureMouse(true));
  EXPECT_STREQ(SDL_GetError(), "That operation is not supported");
  EXPECT_TRUE(SDL_CursorVisible());
  EXPECT_TRUE(SDL_HideCursor());
  EXPECT_FALSE(SDL_CursorVisible());
  EXPECT_TRUE(SDL_ShowCursor());
  EXPECT_TRUE(SDL_CursorVisible());

  // A warp is reported as ordinary motion, so code that moves the pointer gets an event back.
  SDL_WarpMouseInWindow(window_, 5.0f, 6.0f);
  events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, SDL_EVENT_MOUSE_MOTION);
  EXPECT_FLOAT_EQ(events[0].motion.y, 6.0f);
}

TEST_F(SdlInput, TextNeedsActiveTextInputAndAPrintableStart) {
  // The window has focus but text input has not been started, so nothing is queued.
  SDL_SendKeyboardText("dropped");
  EXPECT_TRUE(Drain().empty());
  ASSERT_TRUE(SDL_StartTextInput(window_));
  EXPECT_TRUE(SDL_TextInputActive(window_));
  // The leading tab makes the whole string count as control input, including the printable part
  // behind it. Together with the empty string this leaves one event from three sends.
  SDL_SendKeyboardText("\tcontrol");
  SDL_SendKeyboardText("");
  // Starts with byte 0xC3, above the ASCII range. Where char is signed that byte is negative, so a
  // signed test against the space character would wrongly drop the text.
  SDL_SendKeyboardText("\xC3\xA9t\xC3\xA9");
  auto events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, SDL_EVENT_TEXT_INPUT);
  EXPECT_STREQ(events[0].text.text, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(SDL_GetWindowFromEvent(&events[0]), window_);

  // Without keyboard focus there is no window to type into.
  SDL_SetKeyboardFocus(nullptr);
  SDL_SendKeyboardText("lost");
  ASSERT_TRUE(SDL_StopTextInput(window_));
  // Focus is back before the last send, so the stopped text input is the only thing left to block
  // it. The send before had the reverse case: input active, but no focus.
  SDL_SetKeyboardFocus(window_);
  SDL_SendKeyboardText("stopped");
  // Changing the focus queues window events of its own, so the loop rules out text events instead
  // of expecting an empty queue.
  for (const SDL_Event &e : Drain()) EXPECT_NE(e.type, SDL_EVENT_TEXT_INPUT);
}

TEST_F(SdlInput, ModifierStateFollowsShiftCtrlAltAndCapsLock) {
  // The rows run in order and each one builds on the state the previous row left, so moving or
  // removing one changes the expected values after it. Caps Lock flips on a press and ignores the
  // release, unlike the held modifiers.
  struct Step {
    SDL_Scancode scancode;
    bool down;
    SDL_Keymod expected;
  } steps[] = {
      {SDL_SCANCODE_LSHIFT, true, SDL_KMOD_LSHIFT},
      {SDL_SCANCODE_LCTRL, true, SDL_KMOD_LSHIFT | SDL_KMOD_LCTRL},
      {SDL_SCANCODE_RALT, true, SDL_KMOD_LSHIFT | SDL_KMOD_LCTRL | SDL_KMOD_RALT},
      {SDL_SCANCODE_LSHIFT, false, SDL_KMOD_LCTRL | SDL_KMOD_RALT},
      {SDL_SCANCODE_CAPSLOCK, true, SDL_KMOD_LCTRL | SDL_KMOD_RALT | SDL_KMOD_CAPS},
      {SDL_SCANCODE_CAPSLOCK, false, SDL_KMOD_LCTRL | SDL_KMOD_RALT | SDL_KMOD_CAPS},  // a lock stays on
      {SDL_SCANCODE_LCTRL, false, SDL_KMOD_RALT | SDL_KMOD_CAPS},
      {SDL_SCANCODE_RALT, false, SDL_KMOD_CAPS},
      {SDL_SCANCODE_CAPSLOCK, true, SDL_KMOD_NONE},  // pressed again: off
  };
  for (const Step &s : steps) {
    // The scancode is passed twice, once as the raw device code and once as SDL's own code.
    SDL_SendKeyboardKey(0, 1, s.scancode, s.scancode, s.down);
    EXPECT_EQ(SDL_GetModState(), s.expected) << "scancode " << s.scancode << (s.down ? " down" : " up");
  }
  EXPECT_TRUE(SDL_GetModState() == 0 && (SDL_KMOD_SHIFT & SDL_KMOD_LSHIFT) && (SDL_KMOD_CTRL & SDL_KMOD_RCTRL));
}

TEST_F(SdlInput, KeyEventsCarryTheUsKeymapAndReachTheFocus) {
  SDL_SendKeyboardKey(0, 1, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LSHIFT, true);
  SDL_SendKeyboardKey(0, 1, SDL_SCANCODE_A, SDL_SCANCODE_A, true);
  SDL_SendKeyboardKey(0, 1, SDL_SCANCODE_A, SDL_SCANCODE_A, true);   // held: a repeat
  SDL_SendKeyboardKey(0, 1, SDL_SCANCODE_2, SDL_SCANCODE_2, false);  // not down: dropped
  SDL_SendKeyboardKey(0, 1, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_KP_ENTER, true);
  auto events = Drain();
  // Five injections, four events: Shift, A, A repeated and keypad Enter. The release of 2 is gone,
  // so the indexes below skip it.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1].key.key, SDLK_A);  // key events ignore the modifiers
  EXPECT_EQ(events[1].key.mod, SDL_KMOD_LSHIFT);
  EXPECT_EQ(events[1].key.windowID, SDL_GetWindowID(window_));
  EXPECT_EQ(events[1].key.which, 1u);
  EXPECT_FALSE(events[1].key.repeat);
  EXPECT_TRUE(events[2].key.repeat);
  // A key without a character gets its scancode with bit 30 set: keypad Enter is scancode 88, or
  // 0x58, giving 0x40000058.
  EXPECT_EQ(events[3].key.key, 0x40000058u);
  EXPECT_TRUE(SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_A]);

  // Lookup with false as the last argument applies the modifiers, so A with Shift gives 'A',
  // whereas the key events above kept SDLK_A. F1 and left Ctrl have no character and use the bit
  // 30 form, from scancodes 0x3A and 0xE0.
  struct Row {
    SDL_Scancode scancode;
    SDL_Keymod mod;
    SDL_Keycode key;
  } rows[] = {{SDL_SCANCODE_A, SDL_KMOD_NONE, 'a'},       {SDL_SCANCODE_A, SDL_KMOD_LSHIFT, 'A'},
              {SDL_SCANCODE_A, SDL_KMOD_CAPS, 'A'},       {SDL_SCANCODE_1, SDL_KMOD_RSHIFT, '!'},
              {SDL_SCANCODE_0, SDL_KMOD_NONE, '0'},       {SDL_SCANCODE_RETURN, SDL_KMOD_NONE, '\r'},
              {SDL_SCANCODE_SLASH, SDL_KMOD_LSHIFT, '?'}, {SDL_SCANCODE_DELETE, SDL_KMOD_NONE, 0x7F},
              {SDL_SCANCODE_F1, SDL_KMOD_NONE, 0x4000003Au}, {SDL_SCANCODE_LCTRL, SDL_KMOD_NONE, 0x400000E0u}};
  for (const Row &r : rows)
    EXPECT_EQ(SDL_GetKeyFromScancode(r.scancode, r.mod, false), r.key) << "scancode " << r.scancode;
  // The reverse lookup also hands back the modifier needed to type the character.
  SDL_Keymod mod = 0;
  EXPECT_EQ(SDL_GetScancodeFromKey('?', &mod), SDL_SCANCODE_SLASH);
  EXPECT_EQ(mod, SDL_KMOD_LSHIFT);
}

TEST_F(SdlInput, LosingKeyboardFocusReleasesHeldKeys) {
  SDL_SendKeyboardKey(0, 1, SDL_SCANCODE_LCTRL, SDL_SCANCODE_LCTRL, true);
  SDL_SendKeyboardKey(0, 1, SDL_SCANCODE_Z, SDL_SCANCODE_Z, true);
  Drain();
  ASSERT_TRUE(SDL_SetKeyboardFocus(nullptr));
  auto events = Drain();
  // The key releases come before the focus loss, so a listener sees the keys go up before it
  // learns that the window lost focus. Ctrl was pressed first, but Z has the lower scancode (29
  // against 224) and goes first.
  ASSERT_EQ(Types(events), (std::vector<Uint32>{SDL_EVENT_KEY_UP, SDL_EVENT_KEY_UP, SDL_EVENT_WINDOW_FOCUS_LOST}));
  EXPECT_EQ(events[0].key.scancode, SDL_SCANCODE_Z);  // by increasing scancode
  EXPECT_EQ(events[1].key.scancode, SDL_SCANCODE_LCTRL);
  EXPECT_EQ(SDL_GetModState(), SDL_KMOD_NONE);
  // Points at no window. It must be refused by its address alone, because reading through it would
  // crash.
  SDL_Window *gone = reinterpret_cast<SDL_Window *>(16);
  EXPECT_FALSE(SDL_SetKeyboardFocus(gone));
  EXPECT_STREQ(SDL_GetError(), "Invalid window");
}

TEST_F(SdlInput, BackgroundThenForegroundMinimizesAndRestoresWithFocus) {
  static std::vector<Uint32> watched;  // outlives the windows' destruction at tear-down
  // SDL takes a plain function pointer, so the lambda can capture nothing and reaches the vector
  // through its static lifetime.
  SDL_AddEventWatch(
      [](void *, SDL_Event *e) {
        watched.push_back(e->type);
        return true;
      },
      nullptr);
  SDL_OnApplicationWillEnterBackground();
  SDL_OnApplicationDidEnterBackground();
  // Checked between the two halves: going to the background has to minimize the window and take
  // its focus before the return can restore both.
  EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED, 0u);
  EXPECT_EQ(SDL_GetKeyboardFocus(), nullptr);
  SDL_OnApplicationWillEnterForeground();
  SDL_OnApplicationDidEnterForeground();
  EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED, 0u);
  EXPECT_EQ(SDL_GetKeyboardFocus(), window_);

  EXPECT_EQ(Types(Drain()), (std::vector<Uint32>{SDL_EVENT_WINDOW_MINIMIZED, SDL_EVENT_WINDOW_FOCUS_LOST,
                                                 SDL_EVENT_WINDOW_FOCUS_GAINED, SDL_EVENT_WINDOW_RESTORED}));
  // The application events themselves went to the watchers only, in order.
  std::vector<Uint32> app;
  // The watcher also saw window events, so only the application range is kept. The comparison
  // works because the four background and foreground types have consecutive values.
  for (Uint32 t : watched)
    if (t >= SDL_EVENT_WILL_ENTER_BACKGROUND && t <= SDL_EVENT_DID_ENTER_FOREGROUND) app.push_back(t);
  EXPECT_EQ(app, (std::vector<Uint32>{SDL_EVENT_WILL_ENTER_BACKGROUND, SDL_EVENT_DID_ENTER_BACKGROUND,
                                      SDL_EVENT_WILL_ENTER_FOREGROUND, SDL_EVENT_DID_ENTER_FOREGROUND}));
}

TEST_F(SdlInput, CloseRequestOfTheLastWindowQuits) {
  // The fixture opened just this one window, so its close request is also the last one and brings
  // a quit event behind it.
  SDL_SendWindowEvent(window_, SDL_EVENT_WINDOW_CLOSE_REQUESTED, 0, 0);
  EXPECT_EQ(Types(Drain()), (std::vector<Uint32>{SDL_EVENT_WINDOW_CLOSE_REQUESTED, SDL_EVENT_QUIT}));
}
