// The event pump: host input records become SDL device input on the SDL thread.
#include <SDL3/SDL.h>

#include <cmath>
#include <deque>
#include <exception>
#include <utility>

#include "host/engine_session.h"
#include "sdl3/drivers/pdsdl.h"
#include "host/session_hooks.h"
#include "sdl3/internal/sdl_sysvideo.h"

namespace PDRuxalTez {

namespace {

constexpr SDL_MouseID kMouse = 1;
constexpr SDL_KeyboardID kKeyboard = 1;
constexpr std::uint64_t kPressHoldOffNs = 80 * SDL_NS_PER_MS;

bool Differs(float a, float b) { return std::isnan(a) || std::isnan(b) || a != b; }

void Handle(EngineSession *s, const InputEvent &e) {
  switch (e.type) {
    case kInputPointerMove: {
      const bool moved = Differs(e.x, s->last_pointer_x) || Differs(e.y, s->last_pointer_y);
      s->last_pointer_x = e.x;
      s->last_pointer_y = e.y;
      if (SDL_Window *w = PDSDL_GetInputWindow()) SDL_SendMouseMotion(0, w, kMouse, false, e.x, e.y);
      // A press right after a move waits, so that the game sees the pointer arrive first. The
      // wait counts in nanoseconds from after the motion is stamped: whole milliseconds, or a
      // deadline taken before the stamp, let the press come up to a millisecond early.
      if (moved) s->press_holdoff_deadline = SDL_GetTicksNS() + kPressHoldOffNs;
      break;
    }
    case kInputMouseButton: {
      const auto button = static_cast<std::uint32_t>(e.code);
      if (button < 1 || button > 5) break;
      s->held_buttons[button] = e.down ? 1 : 0;
      if (SDL_Window *w = PDSDL_GetInputWindow()) {
        SDL_SendMouseButton(0, w, kMouse, static_cast<Uint8>(button), e.down);
      }
      break;
    }
    case kInputWheel:
      if (SDL_Window *w = PDSDL_GetInputWindow()) {
        SDL_SendMouseWheel(0, w, kMouse, e.x, e.y, SDL_MOUSEWHEEL_NORMAL);
      }
      break;
    case kInputKey: {
      const auto scancode = static_cast<std::uint32_t>(e.code);
      if (scancode < 1 || scancode > 511) break;
      s->held_keys[scancode] = e.down ? 1 : 0;
      PDSDL_GetInputWindow();  // for its focus side effects
      SDL_SendKeyboardKey(0, kKeyboard, static_cast<int>(scancode), static_cast<SDL_Scancode>(scancode), e.down);
      break;
    }
    case kInputText:
      if (e.text.empty()) break;
      PDSDL_GetInputWindow();
      SDL_SendKeyboardText(e.text.c_str());
      break;
    case kInputWindowCode:
      PDSDL_SendWindowCode(e.code);
      break;
    case kInputReleaseAll:
      for (Uint8 b = 1; b <= 5; ++b) {
        if (!s->held_buttons[b]) continue;
        s->held_buttons[b] = 0;
        if (SDL_Window *w = PDSDL_GetInputWindow()) SDL_SendMouseButton(0, w, kMouse, b, false);
      }
      for (int k = 1; k <= 511; ++k) {
        if (!s->held_keys[k]) continue;
        s->held_keys[k] = 0;
        SDL_SendKeyboardKey(0, kKeyboard, k, static_cast<SDL_Scancode>(k), false);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void PumpHostInput(void *user) {
  auto *s = static_cast<EngineSession *>(user);
  if (s == nullptr) return;
  try {
    std::deque<InputEvent> local;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      local.swap(s->input_queue);
      s->input_overflow_warned = false;
    }
    while (!local.empty()) {
      InputEvent &e = local.front();
      if (e.type == kInputMouseButton && e.down && SDL_GetTicksNS() < s->press_holdoff_deadline) {
        // Put this press and everything after it back in front of what arrived meanwhile.
        std::lock_guard<std::mutex> lock(s->mutex);
        while (!local.empty()) {
          s->input_queue.push_front(std::move(local.back()));
          local.pop_back();
        }
        return;
      }
      Handle(s, e);
      local.pop_front();
    }
  } catch (...) {
  }
}

}  // namespace PDRuxalTez
