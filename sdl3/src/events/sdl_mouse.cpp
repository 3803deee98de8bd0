/*
 * Keeps one process-wide record of the pointer position, the window under the pointer, the known
 * devices and each device's buttons, and turns motion, button and wheel reports into queued
 * events. A report that names a window usually settles the focus first, then updates the record,
 * then pushes an event if that event type is enabled. Order matters because motion, button and
 * wheel events take their window id from the focus at that moment, not from the window passed in.
 * The query functions read the same record, so position and buttons stay current even when motion
 * and button events are disabled.
 */
#include <SDL3/SDL_mouse.h>

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_touch.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sdl3/internal/sdl_sysvideo.h"
#include "sdl3/src/events/sdl_input_device_list.h"
#include "sdl3/src/events/sdl_input_private.h"

namespace {

// The limit itself is too late: a press 499 ms after the previous one continues the series, one at
// 500 ms starts again at 1.
constexpr Uint64 kDoubleClickMs = 500;
// Tested on each axis separately, so a move of (30, 30) still counts as the same spot although it
// is about 42 away.
constexpr float kDoubleClickRadius = 32.0f;
// Buttons are numbered from 1: button 1 is bit 0 of the mask and clicks[0], button 32 is bit 31
// and clicks[31]. A larger value would need a wider flags type.
constexpr int kButtons = 32;

// History of one button on one device. Time and place are those of the latest press, not of the
// first in the series, so presses at 0, 400 and 800 ms count 1, 2, 3.
struct ClickState {
  Uint64 last_ms = 0;
  float x = 0, y = 0;
  Uint8 count = 0;
  bool seen = false;
};

// Held per device id, so that releasing a button on one mouse leaves the same button held on
// another. An entry appears with the first press, even for an id that was never added to the
// device list.
struct Source {
  SDL_MouseButtonFlags buttons = 0;
  ClickState clicks[kButtons];
};

struct Mouse {
  SDL_Window *focus = nullptr;
  float x = 0, y = 0;
  // Base from which the next motion's delta is measured. It is separate from x and y so that a
  // warp can move the base first and report no relative movement.
  float last_x = 0, last_y = 0;
  float xdelta = 0, ydelta = 0;  // for SDL_GetRelativeMouseState
  float wheel_x_accum = 0, wheel_y_accum = 0;
  // False makes the next motion go out even when its delta is zero; changing the focus and warping
  // both clear it.
  bool has_position = false;
  bool cursor_visible = true;
  std::map<SDL_MouseID, Source> sources;
  sdl3::InputDeviceList mice;
};

// Process-wide state is made on first use and never destroyed: after a failed stop the host may
// exit while an engine thread still uses it, and no static destructor may pull it away.
Mouse &MouseState() {
  static auto *state = new Mouse();
  return *state;
}

// Joins the buttons of the devices: button 1 held on one mouse (mask 1) and button 3 on another
// (mask 4) give 5.
SDL_MouseButtonFlags ButtonState(bool include_touch) {
  SDL_MouseButtonFlags state = 0;
  for (const auto &[id, source] : MouseState().sources)
    if (include_touch || id != SDL_TOUCH_MOUSEID) state |= source.buttons;
  return state;
}

// The right and bottom edges are outside: in a window 640 wide, x = 639.5 is inside and x = 640 is
// not. A window with the capture flag accepts any point.
bool PositionInWindow(SDL_Window *window, float x, float y) {
  if (!window) return false;
  if (window->flags & SDL_WINDOW_MOUSE_CAPTURE) return true;
  return !(x < 0.0f || y < 0.0f || x >= static_cast<float>(window->w) || y >= static_cast<float>(window->h));
}

// Works out both the position and the delta from whichever one is given. From a last position of
// (10, 10), a relative (5, 0) and an absolute (15, 10) both give position (15, 10) and delta (5,
// 0).
void PrivateSendMotion(Uint64 timestamp, SDL_Window *, SDL_MouseID mouseID, bool relative, float x, float y) {
  Mouse &m = MouseState();
  float xrel, yrel;
  if (relative) {
    xrel = x;
    yrel = y;
    x = m.last_x + xrel;
    y = m.last_y + yrel;
  } else {
    xrel = x - m.last_x;
    yrel = y - m.last_y;
  }
  if (m.has_position && xrel == 0.0f && yrel == 0.0f) return;  // nothing moved
  m.x = x;
  m.y = y;
  m.last_x = x;
  m.last_y = y;
  // Summed before the check for enabled events, so SDL_GetRelativeMouseState keeps working when
  // motion events are turned off.
  m.xdelta += xrel;
  m.ydelta += yrel;
  m.has_position = true;
  if (!SDL_EventEnabled(SDL_EVENT_MOUSE_MOTION)) return;
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_EVENT_MOUSE_MOTION;
  event.common.timestamp = timestamp;
  event.motion.windowID = m.focus ? m.focus->id : 0;
  event.motion.which = mouseID;
  event.motion.state = ButtonState(true);
  event.motion.x = m.x;
  event.motion.y = m.y;
  event.motion.xrel = xrel;
  event.motion.yrel = yrel;
  SDL_PushEvent(&event);
}

// SDL's focus rule for a pointer at (x, y) over `window`: outside, the window loses the focus
// (after one motion of the global mouse to the point) and the caller's event is dropped;
// inside, the window gains the focus.
bool UpdateFocus(SDL_Window *window, float x, float y, bool send_motion) {
  Mouse &m = MouseState();
  if (!PositionInWindow(window, x, y)) {
    // The last motion goes out before the focus is cleared, so that it still carries the id of the
    // window being left.
    if (window == m.focus) {
      if (send_motion) PrivateSendMotion(0, window, SDL_GLOBAL_MOUSE_ID, false, x, y);
      SDL_SetMouseFocus(nullptr);
    }
    return false;
  }
  if (window != m.focus) {
    // The focus changes before the motion is sent, so the motion carries the new window's id. The
    // change also clears has_position, so the motion gets through even if the pointer is at the
    // same point as before.
    SDL_SetMouseFocus(window);
    if (send_motion) PrivateSendMotion(0, window, SDL_GLOBAL_MOUSE_ID, false, x, y);
  }
  return true;
}

bool SendMouseDevice(SDL_EventType type, SDL_MouseID id) {
  if (!SDL_EventEnabled(type)) return false;
  SDL_Event event;
  SDL_zero(event);
  event.type = type;
  event.mdevice.which = id;
  return SDL_PushEvent(&event);
}

}  // namespace

namespace sdl3 {

// Assigns over the existing object, so references to it stay valid. Focus, buttons and devices are
// forgotten without leave, button-up or removed events.
void InitMouse() { MouseState() = Mouse(); }

void QuitMouse() { MouseState() = Mouse(); }

// Call this while the window still exists: clearing the mouse focus sends it a leave event, and a
// focus pointer left behind would be read for the id of later events.
void OnWindowGone(SDL_Window *window) {
  if (SDL_GetKeyboardFocus() == window) SDL_SetKeyboardFocus(nullptr);
  if (MouseState().focus == window) SDL_SetMouseFocus(nullptr);
}

}  // namespace sdl3

extern "C" {

void SDL_AddMouse(SDL_MouseID mouseID, const char *name, bool send_event) {
  // Zero and the touch id can't enter the list, and an id the list turns down produces no event.
  if (mouseID == 0 || mouseID == SDL_TOUCH_MOUSEID || !MouseState().mice.Add(mouseID, name)) return;
  if (send_event) SendMouseDevice(SDL_EVENT_MOUSE_ADDED, mouseID);
}

void SDL_RemoveMouse(SDL_MouseID mouseID, bool send_event) {
  if (!MouseState().mice.Remove(mouseID)) return;
  // Buttons still held on this device vanish from the combined state here, with no button-up
  // events.
  MouseState().sources.erase(mouseID);
  if (send_event) SendMouseDevice(SDL_EVENT_MOUSE_REMOVED, mouseID);
}

bool SDL_HasMouse(void) { return !MouseState().mice.Empty(); }

SDL_MouseID *SDL_GetMice(int *count) {
  return MouseState().mice.CopyIds(count);
}

const char *SDL_GetMouseNameForID(SDL_MouseID instance_id) {
  if (const char *name = MouseState().mice.Name(instance_id)) return name;
  SDL_SetError("Mouse %u not found", instance_id);
  return nullptr;
}

SDL_Window *SDL_GetMouseFocus(void) { return MouseState().focus; }

void SDL_SetMouseFocus(SDL_Window *window) {
  Mouse &m = MouseState();
  if (m.focus == window) return;
  // Leave is sent while the record still names the old window, and enter only after it names the
  // new one, so SDL_GetMouseFocus agrees with the event being sent.
  if (m.focus) SDL_SendWindowEvent(m.focus, SDL_EVENT_WINDOW_MOUSE_LEAVE, 0, 0);
  m.focus = window;
  m.has_position = false;
  if (window) SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_MOUSE_ENTER, 0, 0);
  // The cursor would be redrawn here; this layer has nothing to draw.
}

void SDL_SendMouseMotion(Uint64 timestamp, SDL_Window *window, SDL_MouseID mouseID, bool relative, float x, float y) {
  // Relative motion skips the focus test, so it can carry the position past the window's edge
  // without changing the focus.
  if (window && !relative) {
    // When a real mouse enters a window, UpdateFocus already sends the motion under the global
    // mouse id, and the call below then finds a zero delta and sends nothing more. Touch
    // suppresses that extra motion so that its own goes out under the touch id.
    const bool real_mouse = mouseID != SDL_TOUCH_MOUSEID;
    if (!UpdateFocus(window, x, y, real_mouse)) return;
  }
  PrivateSendMotion(timestamp, window, mouseID, relative, x, y);
}

void SDL_SendMouseButton(Uint64 timestamp, SDL_Window *window, SDL_MouseID mouseID, Uint8 button, bool down) {
  Mouse &m = MouseState();
  if (button == 0 || button > kButtons) return;
  auto found = m.sources.find(mouseID);
  // A release of a button this device doesn't hold is dropped before the lookup below, which would
  // otherwise create an entry for it.
  if (!down && (found == m.sources.end() || !(found->second.buttons & SDL_BUTTON_MASK(button)))) return;
  Source &source = m.sources[mouseID];
  // Changed in a copy and stored only after the focus step, so a motion sent by that step still
  // shows the buttons as they were before the press.
  SDL_MouseButtonFlags state = source.buttons;
  if (down)
    state |= SDL_BUTTON_MASK(button);
  else
    state &= ~SDL_BUTTON_MASK(button);
  if (window && down) UpdateFocus(window, m.x, m.y, true);  // a press takes the focus first
  if (state == source.buttons) return;                       // no change
  source.buttons = state;

  ClickState &click = source.clicks[button - 1];
  if (down) {
    const Uint64 now = SDL_GetTicks();
    // Presses at 1000, 1300 and 1900 ms on one spot count 1, 2, 1, because 1900 is past 1300 +
    // 500.
    if (!click.seen || now >= click.last_ms + kDoubleClickMs || std::fabs(m.x - click.x) > kDoubleClickRadius ||
        std::fabs(m.y - click.y) > kDoubleClickRadius)
      click.count = 0;
    click.seen = true;
    click.last_ms = now;
    click.x = m.x;
    click.y = m.y;
    // Stops at 255, since an 8-bit count would wrap to 0. Releases leave the count alone, so
    // button-up reports the same number as its button-down.
    if (click.count < 255) ++click.count;
  }

  const SDL_EventType type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
  if (SDL_EventEnabled(type)) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.common.timestamp = timestamp;
    event.button.windowID = m.focus ? m.focus->id : 0;
    event.button.which = mouseID;
    event.button.button = button;
    event.button.down = down;
    event.button.clicks = click.count ? click.count : 1;
    event.button.x = m.x;
    event.button.y = m.y;
    SDL_PushEvent(&event);
  }
  // Done after the button-up event so that the event still names the window, for example when a
  // captured drag ends outside it and the capture flag is already off.
  if (window && !down) UpdateFocus(window, m.x, m.y, true);  // a release may give the focus up
}

void SDL_SendMouseWheel(Uint64 timestamp, SDL_Window *window, SDL_MouseID mouseID, float x, float y,
                        SDL_MouseWheelDirection direction) {
  Mouse &m = MouseState();
  // Takes the focus without testing the position, and does so even for a wheel report of zero.
  if (window) SDL_SetMouseFocus(window);
  if (x == 0.0f && y == 0.0f) return;
  if (!SDL_EventEnabled(SDL_EVENT_MOUSE_WHEEL)) return;
  // Whole steps for callers that count notches; the fraction carries over.
  m.wheel_x_accum += x;
  m.wheel_y_accum += y;
  // Three reports of 0.4 give whole steps 0, 0, 1 and leave about 0.2. The cast cuts towards zero,
  // so scrolling the other way behaves the same. The sums are shared by the devices and don't
  // advance while wheel events are disabled.
  const Sint32 ix = static_cast<Sint32>(m.wheel_x_accum);
  const Sint32 iy = static_cast<Sint32>(m.wheel_y_accum);
  m.wheel_x_accum -= static_cast<float>(ix);
  m.wheel_y_accum -= static_cast<float>(iy);
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_EVENT_MOUSE_WHEEL;
  event.common.timestamp = timestamp;
  event.wheel.windowID = m.focus ? m.focus->id : 0;
  event.wheel.which = mouseID;
  event.wheel.x = x;
  event.wheel.y = y;
  event.wheel.direction = direction;
  event.wheel.mouse_x = m.x;
  event.wheel.mouse_y = m.y;
  event.wheel.integer_x = ix;
  event.wheel.integer_y = iy;
  SDL_PushEvent(&event);
}

SDL_MouseButtonFlags SDL_GetMouseState(float *x, float *y) {
  if (x) *x = MouseState().x;
  if (y) *y = MouseState().y;
  return ButtonState(true);
}

SDL_MouseButtonFlags SDL_GetGlobalMouseState(float *x, float *y) {
  // No desktop here: the position is relative to the focused window, at its position.
  float fx = MouseState().x, fy = MouseState().y;
  // With the window at (100, 50) and the pointer at (10, 20) inside it, the result is (110, 70).
  if (MouseState().focus) {
    fx += static_cast<float>(MouseState().focus->x);
    fy += static_cast<float>(MouseState().focus->y);
  }
  if (x) *x = fx;
  if (y) *y = fy;
  return ButtonState(true);
}

SDL_MouseButtonFlags SDL_GetRelativeMouseState(float *x, float *y) {
  if (x) *x = MouseState().xdelta;
  if (y) *y = MouseState().ydelta;
  // Each call starts a new sum, even when the caller passed null for an axis: deltas of 3 and -1
  // read as 2, and an immediate second call reads 0.
  MouseState().xdelta = 0;
  MouseState().ydelta = 0;
  return ButtonState(true);
}

void SDL_WarpMouseInWindow(SDL_Window *window, float x, float y) {
  Mouse &m = MouseState();
  if (!window) window = m.focus;
  if (!window || !SDL_IsValidWindow(window)) return;
  if (window->flags & SDL_WINDOW_MINIMIZED) return;
  // With the base already at the target, the motion reports the new position with a delta of zero
  // and adds nothing to the relative sums. Clearing has_position keeps it from being dropped as no
  // movement. The focus doesn't change, so the event names the focused window.
  m.last_x = x;
  m.last_y = y;
  m.has_position = false;
  // No driver moves a real pointer here: the warp is reported as motion.
  PrivateSendMotion(0, window, SDL_GLOBAL_MOUSE_ID, false, x, y);
}

bool SDL_WarpMouseGlobal(float, float) { return SDL_Unsupported(); }

bool SDL_SetWindowRelativeMouseMode(SDL_Window *window, bool enabled) {
  if (!SDL_IsValidWindow(window)) return SDL_SetError("Invalid window");
  // Relative mode is never on, so turning it off succeeds.
  return enabled ? SDL_Unsupported() : true;
}

bool SDL_GetWindowRelativeMouseMode(SDL_Window *) { return false; }

bool SDL_CaptureMouse(bool) {
  // No driver can capture the pointer.
  return SDL_Unsupported();
}

bool SDL_ShowCursor(void) {
  // Only a flag for SDL_CursorVisible to report; nothing is drawn or hidden.
  MouseState().cursor_visible = true;
  return true;
}

bool SDL_HideCursor(void) {
  MouseState().cursor_visible = false;
  return true;
}

bool SDL_CursorVisible(void) { return MouseState().cursor_visible; }

}  // extern "C"
