/*
 * Turns key reports into keyboard state and SDL events, and keeps the keyboard focus and the list
 * of attached keyboards. A report goes through SendKey, which sorts it into press, repeat or
 * release, updates the shared key and modifier state, then pushes an event with the focused
 * window's id. SDL_ResetKeyboard sends its releases down the same path, and SDL_SetKeyboardFocus
 * calls it when focus is dropped. Keycodes come from a built-in US layout, which is also searched
 * backwards to find a key's scancode. Text takes a separate path and needs a focused window with
 * text input active.
 */
#include <SDL3/SDL_keyboard.h>

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_timer.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sdl3/internal/sdl_sysvideo.h"
#include "sdl3/src/events/sdl_input_device_list.h"
#include "sdl3/src/events/sdl_input_private.h"

namespace {

constexpr Uint8 kSourceHardware = 1;
constexpr SDL_KeyboardID kGlobalKeyboard = 0;

struct Keyboard {
  SDL_Window *focus = nullptr;
  SDL_Keymod modstate = 0;
  bool keystate[SDL_SCANCODE_COUNT] = {};
  // Bit mask of the sources holding the key down; zero while the key is up.
  Uint8 keysource[SDL_SCANCODE_COUNT] = {};
  sdl3::InputDeviceList keyboards;
};

// Process-wide state is made on first use and never destroyed: after a failed stop the host may
// exit while an engine thread still uses it, and no static destructor may pull it away.
Keyboard &KeyboardState() {
  static auto *state = new Keyboard();
  return *state;
}

// SDL's default US layout for the scancodes that type a character.
constexpr char kDigits[] = "1234567890";
// Same order as kDigits, with 0 last because the scancodes run 1 to 9 and then 0: index 1 is '2'
// or '@'.
constexpr char kShiftedDigits[] = "!@#$%^&*()";
// SDL_SCANCODE_RETURN (40) .. SDL_SCANCODE_SLASH (56).
constexpr char kSymbols[] = {'\r', 0x1B, '\b', '\t', ' ', '-', '=', '[', ']', '\\', '#', ';', '\'', '`', ',', '.', '/'};
// Must match kSymbols index for index; the first five entries are the same with or without Shift.
constexpr char kShiftedSymbols[] = {'\r', 0x1B, '\b', '\t', ' ', '_', '+', '{', '}', '|', '~', ':', '"', '~', '<', '>', '?'};

SDL_Keycode DefaultKey(SDL_Scancode scancode, SDL_Keymod modstate) {
  const bool shift = (modstate & SDL_KMOD_SHIFT) != 0;
  if (scancode < SDL_SCANCODE_A || scancode >= SDL_SCANCODE_COUNT) return SDLK_UNKNOWN;
  if (scancode <= SDL_SCANCODE_Z) {
    // Shift and Caps Lock cancel out: with both on, SDL_SCANCODE_A gives 'a'.
    const bool upper = shift != ((modstate & SDL_KMOD_CAPS) != 0);
    return static_cast<SDL_Keycode>((upper ? 'A' : 'a') + (scancode - SDL_SCANCODE_A));
  }
  if (scancode <= SDL_SCANCODE_0) {
    const int i = scancode - SDL_SCANCODE_1;
    return static_cast<SDL_Keycode>(static_cast<unsigned char>(shift ? kShiftedDigits[i] : kDigits[i]));
  }
  if (scancode <= SDL_SCANCODE_SLASH) {
    const int i = scancode - SDL_SCANCODE_RETURN;
    return static_cast<SDL_Keycode>(static_cast<unsigned char>(shift ? kShiftedSymbols[i] : kSymbols[i]));
  }
  // Delete has a character code as its keycode, so it is picked out before the fallback, which
  // builds a keycode from the scancode itself.
  if (scancode == SDL_SCANCODE_DELETE) return SDLK_DELETE;
  return SDL_SCANCODE_TO_KEYCODE(static_cast<SDL_Keycode>(scancode));
}

SDL_Keymod ModifierOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_LCTRL: return SDL_KMOD_LCTRL;
    case SDLK_RCTRL: return SDL_KMOD_RCTRL;
    case SDLK_LSHIFT: return SDL_KMOD_LSHIFT;
    case SDLK_RSHIFT: return SDL_KMOD_RSHIFT;
    case SDLK_LALT: return SDL_KMOD_LALT;
    case SDLK_RALT: return SDL_KMOD_RALT;
    case SDLK_LGUI: return SDL_KMOD_LGUI;
    case SDLK_RGUI: return SDL_KMOD_RGUI;
    case SDLK_MODE: return SDL_KMOD_MODE;
    case SDLK_LEVEL5_SHIFT: return SDL_KMOD_LEVEL5;
    default: return SDL_KMOD_NONE;
  }
}

// Returns true only when an event was queued. The key state may have changed even when it returns
// false.
bool SendKey(Uint64 timestamp, Uint8 source, SDL_KeyboardID keyboardID, int rawcode, SDL_Scancode scancode, bool down) {
  Keyboard &kb = KeyboardState();
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_SCANCODE_COUNT) return false;
  bool repeat = false;
  if (down) {
    if (kb.keystate[scancode]) {
      if (!(kb.keysource[scancode] & source)) {
        kb.keysource[scancode] |= source;  // the same key held from a second source
        return false;
      }
      repeat = true;
    }
    kb.keysource[scancode] |= source;
  } else {
    if (!kb.keystate[scancode]) return false;  // a release of a key that is not down
    // One release ends the hold for all sources, whichever of them sent it.
    kb.keysource[scancode] = 0;
  }
  kb.keystate[scancode] = down;
  // The final true makes the lookup ignore modifiers, so Shift+A reports 'a' and the Shift shows
  // only in event.key.mod.
  const SDL_Keycode key = SDL_GetKeyFromScancode(scancode, kb.modstate, true);

  // Repeats must not reach the toggles below, or holding Caps Lock would flip it on each repeat.
  if (!repeat) {
    const SDL_Keymod modifier = ModifierOf(key);
    if (down) {
      switch (key) {
        case SDLK_NUMLOCKCLEAR: kb.modstate ^= SDL_KMOD_NUM; break;
        case SDLK_CAPSLOCK: kb.modstate ^= SDL_KMOD_CAPS; break;
        case SDLK_SCROLLLOCK: kb.modstate ^= SDL_KMOD_SCROLL; break;
        default: kb.modstate |= modifier; break;
      }
    } else {
      // ModifierOf gives SDL_KMOD_NONE for the three lock keys, so their release clears nothing
      // and the toggle made by the press stays.
      kb.modstate &= static_cast<SDL_Keymod>(~modifier);
    }
  }

  const SDL_EventType type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
  // Checked after the state is updated, so SDL_GetKeyboardState and SDL_GetModState stay right
  // while key events are disabled.
  if (!SDL_EventEnabled(type)) return false;
  SDL_Event event;
  SDL_zero(event);
  event.type = type;
  event.common.timestamp = timestamp;
  event.key.scancode = scancode;
  event.key.key = key;
  // Read after the update above: pressing left Shift already reports SDL_KMOD_LSHIFT, and its
  // release no longer does.
  event.key.mod = kb.modstate;
  event.key.raw = static_cast<Uint16>(rawcode);
  event.key.down = down;
  event.key.repeat = repeat;
  event.key.windowID = kb.focus ? kb.focus->id : 0;
  event.key.which = keyboardID;
  return SDL_PushEvent(&event);
}

// The timestamp stays zero here, and SDL_PushEvent fills in the current time.
bool SendKeyboardDevice(SDL_EventType type, SDL_KeyboardID id) {
  if (!SDL_EventEnabled(type)) return false;
  SDL_Event event;
  SDL_zero(event);
  event.type = type;
  event.kdevice.which = id;
  return SDL_PushEvent(&event);
}

}  // namespace

namespace sdl3 {

// Assigns into the existing object, so the array address given out by SDL_GetKeyboardState does
// not change across a stop and start.
void InitKeyboard() { KeyboardState() = Keyboard(); }

void QuitKeyboard() { KeyboardState() = Keyboard(); }

}  // namespace sdl3

extern "C" {

void SDL_AddKeyboard(SDL_KeyboardID keyboardID, const char *name, bool send_event) {
  // Id 0 is kept for the global keyboard and never listed. A duplicate id also ends here, so it
  // sends no second added event.
  if (keyboardID == 0 || !KeyboardState().keyboards.Add(keyboardID, name)) return;
  if (send_event) SendKeyboardDevice(SDL_EVENT_KEYBOARD_ADDED, keyboardID);
}

void SDL_RemoveKeyboard(SDL_KeyboardID keyboardID, bool send_event) {
  if (KeyboardState().keyboards.Remove(keyboardID) && send_event) {
    SendKeyboardDevice(SDL_EVENT_KEYBOARD_REMOVED, keyboardID);
  }
}

bool SDL_HasKeyboard(void) { return !KeyboardState().keyboards.Empty(); }

SDL_KeyboardID *SDL_GetKeyboards(int *count) {
  return KeyboardState().keyboards.CopyIds(count);
}

const char *SDL_GetKeyboardNameForID(SDL_KeyboardID instance_id) {
  if (const char *name = KeyboardState().keyboards.Name(instance_id)) return name;
  SDL_SetError("Keyboard %u not found", instance_id);
  return nullptr;
}

SDL_Window *SDL_GetKeyboardFocus(void) { return KeyboardState().focus; }

bool SDL_SetKeyboardFocus(SDL_Window *window) {
  Keyboard &kb = KeyboardState();
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (window && (!SDL_IsValidWindow(window) || window->is_destroying)) return SDL_SetError("Invalid window");
  // Must run while kb.focus is still the old window, so that the key-up events carry its id. A
  // move straight to another window skips this, and held keys stay down.
  if (kb.focus && !window) SDL_ResetKeyboard();  // no more key releases will arrive
  SDL_Window *old = kb.focus;
  if (old && old != window) {
    SDL_SendWindowEvent(old, SDL_EVENT_WINDOW_FOCUS_LOST, 0, 0);
    if (old->text_input_active && video && video->StopTextInput) video->StopTextInput(video, old);
  }
  kb.focus = window;
  if (window) {
    SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_FOCUS_GAINED, 0, 0);
    // Setting focus to the window that already has it does not start text input a second time.
    if (old != window && window->text_input_active && video && video->StartTextInput)
      video->StartTextInput(video, window, 0);
  }
  return true;
}

// The array is the live state, not a copy: it changes with later key reports, and the caller must
// not free it.
const bool *SDL_GetKeyboardState(int *numkeys) {
  if (numkeys) *numkeys = SDL_SCANCODE_COUNT;
  return KeyboardState().keystate;
}

// Releasing through SendKey also clears the modifiers of the held keys, while Caps, Num and Scroll
// Lock keep their setting.
void SDL_ResetKeyboard(void) {
  for (int s = SDL_SCANCODE_UNKNOWN; s < SDL_SCANCODE_COUNT; ++s) {
    if (KeyboardState().keystate[s])
      SendKey(0, kSourceHardware, kGlobalKeyboard, 0, static_cast<SDL_Scancode>(s), false);
  }
}

SDL_Keymod SDL_GetModState(void) { return KeyboardState().modstate; }

void SDL_SetModState(SDL_Keymod modstate) { KeyboardState().modstate = modstate; }

SDL_Keycode SDL_GetKeyFromScancode(SDL_Scancode scancode, SDL_Keymod modstate, bool key_event) {
  // Key events report the key of the unmodified layout.
  if (key_event) modstate = SDL_KMOD_NONE;
  return DefaultKey(scancode, modstate);
}

// Unshifted keys win: '#' is found in the first pass as scancode 50, not as Shift+3, while '!' is
// found only in the second, as the 1 key with SDL_KMOD_LSHIFT.
SDL_Scancode SDL_GetScancodeFromKey(SDL_Keycode key, SDL_Keymod *modstate) {
  if (modstate) *modstate = SDL_KMOD_NONE;
  if (key == SDLK_UNKNOWN) return SDL_SCANCODE_UNKNOWN;
  for (int s = SDL_SCANCODE_A; s < SDL_SCANCODE_COUNT; ++s)
    if (DefaultKey(static_cast<SDL_Scancode>(s), SDL_KMOD_NONE) == key) return static_cast<SDL_Scancode>(s);
  // Stops at the slash key because Shift makes no difference in DefaultKey beyond it.
  for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_SLASH; ++s) {
    if (DefaultKey(static_cast<SDL_Scancode>(s), SDL_KMOD_LSHIFT) == key) {
      if (modstate) *modstate = SDL_KMOD_LSHIFT;
      return static_cast<SDL_Scancode>(s);
    }
  }
  return SDL_SCANCODE_UNKNOWN;
}

bool SDL_SendKeyboardKey(Uint64 timestamp, SDL_KeyboardID keyboardID, int rawcode, SDL_Scancode scancode, bool down) {
  return SendKey(timestamp, kSourceHardware, keyboardID, rawcode, scancode, down);
}

void SDL_SendKeyboardText(const char *text) {
  SDL_Window *focus = KeyboardState().focus;
  if (!focus || !focus->text_input_active) return;
  if (!text || !*text) return;
  // Just the first byte is tested. Bytes from 0x80 up pass, so text may begin with a multibyte
  // UTF-8 character.
  const unsigned char first = static_cast<unsigned char>(*text);
  if (first < 0x20 || first == 0x7F) return;  // unprintable
  if (!SDL_EventEnabled(SDL_EVENT_TEXT_INPUT)) return;
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_EVENT_TEXT_INPUT;
  event.text.windowID = focus->id;
  event.text.text = text;  // the queue keeps its own copy
  SDL_PushEvent(&event);
}

}  // extern "C"
