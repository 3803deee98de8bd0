// The generic window's side of the SDL thread's events: one event becomes calls of the
// window's mouse, key, character-input and command interfaces. An event the window cannot take
// at once (its lock is busy, or earlier events still wait) is queued and replayed in order by
// the window's next frame.
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_touch.h>

#include <cmath>
#include <cstring>

#include "platform/sdl/window/mgl_generic_window.h"
#include "platform/sdl/window/sdl_window_state.h"
#include "system/thread/s_thread.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

using kestrin::platform::sdl::SDLWindowState;

uint32_t EventKeyModifierFlags() {
  const SDL_Keymod mods = SDL_GetModState();
  uint32_t flags = 0;
  if (mods & SDL_KMOD_SHIFT) flags += 0x100000;
  if (mods & SDL_KMOD_CTRL) flags += 0x200000;
  if (mods & SDL_KMOD_ALT) flags += 0x400000;
  if (mods & SDL_KMOD_CAPS) flags += 0x10000;
  return flags;
}

// Decodes UTF-8 into code points; a malformed sequence gives U+FFFD for its first byte.
template <class Sink>
void ForEachEventCodePoint(const char *text, Sink &&sink) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != 0) {
    uint32_t code = *p;
    int extra = 0;
    if (code >= 0xF0 && code <= 0xF4) {
      code &= 0x07, extra = 3;
    } else if (code >= 0xE0 && code <= 0xEF) {
      code &= 0x0F, extra = 2;
    } else if (code >= 0xC2 && code <= 0xDF) {
      code &= 0x1F, extra = 1;
    } else if (code >= 0x80) {
      sink(0xFFFD);
      ++p;
      continue;
    }
    bool valid = true;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      code = (code << 6) | (p[i] & 0x3F);
    }
    if (!valid || (extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (extra == 3 && (code < 0x10000 || code > 0x10FFFF))) {
      sink(0xFFFD);
      ++p;
      continue;
    }
    sink(code);
    p += 1 + extra;
  }
}

}  // namespace

void MGLGenericWindow::SetPointerPosition(const WindowVector &position) {
  SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
  pointerPosition_ = position;
}

WindowVector MGLGenericWindow::GetPointerPosition() const {
  SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
  return pointerPosition_;
}

void MGLGenericWindow::PublishCurrentSecondary() {
  SSystem::SThread::SetLocalStorage(L"MGLSecondaryViewProducer::Current", framework_.GetCurrentProducer());
}

void MGLGenericWindow::HandleEvent(const SDL_Event &event) {
  FrameStep step(this);
  std::shared_ptr<SDLWindowState> state = FindState();
  if (!state) return;
  auto queue = [&] {
    kestrin::platform::sdl::PendingWindowEvent pending;
    pending.event = event;
    if (event.type == SDL_EVENT_TEXT_INPUT && event.text.text != nullptr) {
      pending.text = event.text.text;
      pending.hasText = true;
    }
    state->pendingEvents.push_back(std::move(pending));
  };
  if (!state->draining && !state->pendingEvents.empty()) {
    queue();
    return;
  }
  if (!step.Lock()) {
    queue();
    return;
  }
  switch (event.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
      SendCommand(u"ID_APP_EXIT");
      break;
    case SDL_EVENT_WILL_ENTER_BACKGROUND:
    case SDL_EVENT_DID_ENTER_BACKGROUND:
      if (!state->suspended) {
        state->suspended = true;
        SendCommand(u"ID_APP_SUSPEND");
      }
      break;
    case SDL_EVENT_DID_ENTER_FOREGROUND:
      if (state->suspended) {
        state->suspended = false;
        SendCommand(u"ID_APP_RESUME");
      }
      break;
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
      if (event.window.data1 >= 1 && event.window.data2 >= 1) OnDisplaySizeChanged(event.window.data1, event.window.data2);
      break;
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
      state->focused = true;
      if (MGLKeyInterface *key = GetKeyInterface()) key->OnSetFocus(this);
      SendCommand(u"ID_WINDOW_ACTIVE");
      break;
    case SDL_EVENT_WINDOW_FOCUS_LOST: {
      state->focused = false;
      const std::set<int32_t> pressed = std::move(state->pressedKeys);
      state->pressedKeys.clear();
      for (int32_t key : pressed) DispatchKeyUp(key);
      if (MGLKeyInterface *key = GetKeyInterface()) key->OnKillFocus(this);
      SendCommand(u"ID_WINDOW_INACTIVE");
      break;
    }
    case SDL_EVENT_KEY_DOWN: {
      const int32_t key = kestrin::platform::sdl::TranslateVirtualKey(event.key.scancode, event.key.key);
      if (key != 0) state->pressedKeys.insert(key);
      DispatchKeyDown(key);
      break;
    }
    case SDL_EVENT_KEY_UP: {
      const int32_t key = kestrin::platform::sdl::TranslateVirtualKey(event.key.scancode, event.key.key);
      state->pressedKeys.erase(key);
      DispatchKeyUp(key);
      break;
    }
    case SDL_EVENT_TEXT_INPUT:
      if (event.text.text != nullptr) {
        ForEachEventCodePoint(event.text.text, [this](uint32_t code) {
          auto send = [this](uint32_t unit) {
            Lock(-1);
            if (MGLCharInputInterface *input = GetCharInputInterface()) input->OnChar(this, unit);
            Unlock();
          };
          if (code < 0x10000) {
            send(code);
          } else {
            send(0xD800 + ((code - 0x10000) >> 10));
            send(0xDC00 + ((code - 0x10000) & 0x3FF));
          }
        });
      }
      break;
    case SDL_EVENT_MOUSE_MOTION:
      if (event.motion.which != SDL_TOUCH_MOUSEID) MouseEvent(event);
      break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
      if (event.button.which != SDL_TOUCH_MOUSEID) MouseEvent(event);
      break;
    case SDL_EVENT_MOUSE_WHEEL:
      if (event.wheel.which != SDL_TOUCH_MOUSEID) WheelEvent(event);
      break;
    case SDL_EVENT_FINGER_DOWN:
    case SDL_EVENT_FINGER_UP:
    case SDL_EVENT_FINGER_MOTION:
    case SDL_EVENT_FINGER_CANCELED:
      TouchEvent(*state, event);
      break;
    default:
      break;
  }
}

void MGLGenericWindow::DispatchKeyDown(int32_t virtualKey) {
  // The dispatch may reach a script that lets go of the window: it ends after the dispatch.
  MGLObjectHold hold(GetHoldTarget());
  Lock(-1);
  MGLKeyInterface *key = GetKeyInterface();
  if (virtualKey != 0 && key != nullptr) key->OnKeyDown(this, static_cast<uint32_t>(virtualKey), EventKeyModifierFlags());
  Unlock();
}

void MGLGenericWindow::DispatchKeyUp(int32_t virtualKey) {
  MGLObjectHold hold(GetHoldTarget());
  Lock(-1);
  MGLKeyInterface *key = GetKeyInterface();
  if (virtualKey != 0 && key != nullptr) key->OnKeyUp(this, static_cast<uint32_t>(virtualKey), EventKeyModifierFlags());
  Unlock();
}

namespace {

// Display pixels per SDL window coordinate on each axis (1 for a zero side).
void GenericWindowScale(SDL_Window *window, const WindowSize &display, double *sx, double *sy) {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window, &w, &h);
  *sx = w != 0 ? static_cast<double>(display.width) / w : 1.0;
  *sy = h != 0 ? static_cast<double>(display.height) / h : 1.0;
}

}  // namespace

void MGLGenericWindow::MouseEvent(const SDL_Event &event) {
  std::shared_ptr<SDLWindowState> state = FindState();
  if (!state) return;
  double sx = 1.0;
  double sy = 1.0;
  GenericWindowScale(state->window, displaySize_, &sx, &sy);
  const bool motion = event.type == SDL_EVENT_MOUSE_MOTION;
  const double ex = motion ? event.motion.x : event.button.x;
  const double ey = motion ? event.motion.y : event.button.y;
  WindowVector p{ex * sx, ey * sy};
  primaryPointer_ = 0;
  SetPointerPosition(p);
  uint32_t flags = 0;
  if (!motion) {
    if (event.button.button == SDL_BUTTON_LEFT) primaryDown_ = event.type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    if (event.button.button == SDL_BUTTON_RIGHT) flags = 0x10000;
    if (event.button.button == SDL_BUTTON_MIDDLE) flags = 0x20000;
  }
  auto call = [&](MGLMouseInterface *mouse, int32_t x, int32_t y) {
    if (mouse == nullptr) return false;
    if (motion) return mouse->OnMouseMove(this, x, y, flags);
    if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN) return mouse->OnButtonDown(this, x, y, flags);
    return mouse->OnButtonUp(this, x, y, flags);
  };
  Lock(-1);
  if (!call(GetMouseInterface(), static_cast<int32_t>(p.x - windowPosition_.x),
            static_cast<int32_t>(p.y - windowPosition_.y))) {
    WindowVector view = p;
    ClientPositionFromScreen(&view);
    call(GetViewMouseInterface(), static_cast<int32_t>(view.x), static_cast<int32_t>(view.y));
  }
  Unlock();
}

void MGLGenericWindow::WheelEvent(const SDL_Event &event) {
  std::shared_ptr<SDLWindowState> state = FindState();
  if (!state) return;
  double sx = 1.0;
  double sy = 1.0;
  GenericWindowScale(state->window, displaySize_, &sx, &sy);
  WindowVector p{event.wheel.mouse_x * sx, event.wheel.mouse_y * sy};
  double amount = event.wheel.y;
  if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
  const int32_t delta = static_cast<int32_t>(std::lround(amount * 256.0));
  Lock(-1);
  MGLMouseInterface *direct = GetMouseInterface();
  if (direct == nullptr || !direct->OnMouseWheel(this, delta, static_cast<int32_t>(p.x - windowPosition_.x),
                                                 static_cast<int32_t>(p.y - windowPosition_.y), 0)) {
    if (MGLMouseInterface *mouse = GetViewMouseInterface()) {
      WindowVector view = p;
      ClientPositionFromScreen(&view);
      mouse->OnMouseWheel(this, delta, static_cast<int32_t>(view.x), static_cast<int32_t>(view.y), 0);
    }
  }
  Unlock();
}

void MGLGenericWindow::TouchEvent(SDLWindowState &state, const SDL_Event &event) {
  const SDL_FingerID finger = event.tfinger.fingerID;
  if (event.type == SDL_EVENT_FINGER_DOWN) {
    int32_t id = 1;
    for (const auto &[other, otherId] : state.fingers) {
      if (other != finger && otherId + 1 > id) id = otherId + 1;
    }
    state.fingers[finger] = id;
  }
  auto found = state.fingers.find(finger);
  if (found == state.fingers.end()) return;
  const int32_t id = found->second;
  const float px = event.tfinger.x * static_cast<float>(displaySize_.width);
  const float py = event.tfinger.y * static_cast<float>(displaySize_.height);
  if (id == primaryPointer_ || state.fingers.size() == 1) SetPointerPosition({px, py});
  if (event.type == SDL_EVENT_FINGER_DOWN) {
    OnPointerDown(id, px, py);
  } else if (event.type == SDL_EVENT_FINGER_MOTION) {
    OnPointerMove(id, px, py);
  } else {
    OnPointerUp(id, px, py);
    state.fingers.erase(finger);
  }
}

void MGLGenericWindow::OnPointerDown(int32_t id, double x, double y) {
  MGLObjectHold hold(GetHoldTarget());
  PublishCurrentSecondary();
  Lock(-1);
  if (touchCount_ == 0) {
    primaryPointer_ = id;
    primaryDown_ = true;
  }
  ++touchCount_;
  const uint32_t flags = static_cast<uint32_t>(id & 0xFFFF) + 0x1000000;
  MGLMouseInterface *direct = GetMouseInterface();
  if (direct == nullptr || !direct->OnButtonDown(this, static_cast<int32_t>(x - windowPosition_.x),
                                                 static_cast<int32_t>(y - windowPosition_.y), flags)) {
    if (MGLMouseInterface *mouse = GetViewMouseInterface()) {
      WindowVector view{x, y};
      ClientPositionFromScreen(&view);
      mouse->OnButtonDown(this, static_cast<int32_t>(view.x), static_cast<int32_t>(view.y), flags);
    }
  }
  Unlock();
}

void MGLGenericWindow::OnPointerUp(int32_t id, double x, double y) {
  MGLObjectHold hold(GetHoldTarget());
  PublishCurrentSecondary();
  Lock(-1);
  const uint32_t flags = static_cast<uint32_t>(id & 0xFFFF) + 0x1000000;
  MGLMouseInterface *direct = GetMouseInterface();
  MGLMouseInterface *mouse = GetViewMouseInterface();
  if (direct == nullptr || !direct->OnButtonUp(this, static_cast<int32_t>(x - windowPosition_.x),
                                               static_cast<int32_t>(y - windowPosition_.y), flags)) {
    if (mouse != nullptr) {
      WindowVector view{x, y};
      ClientPositionFromScreen(&view);
      mouse->OnButtonUp(this, static_cast<int32_t>(view.x), static_cast<int32_t>(view.y), flags);
    }
  }
  if (direct != nullptr) direct->OnMouseLeave(this, flags);
  if (mouse != nullptr) mouse->OnMouseLeave(this, flags);
  if (id == primaryPointer_) primaryDown_ = false;
  if (touchCount_ > 0) --touchCount_;
  Unlock();
}

void MGLGenericWindow::OnPointerMove(int32_t id, double x, double y) {
  MGLObjectHold hold(GetHoldTarget());
  PublishCurrentSecondary();
  Lock(-1);
  const uint32_t flags = static_cast<uint32_t>(id & 0xFFFF) + 0x1000000;
  MGLMouseInterface *direct = GetMouseInterface();
  if (direct == nullptr || !direct->OnMouseMove(this, static_cast<int32_t>(x - windowPosition_.x),
                                                static_cast<int32_t>(y - windowPosition_.y), flags)) {
    if (MGLMouseInterface *mouse = GetViewMouseInterface()) {
      WindowVector view{x, y};
      ClientPositionFromScreen(&view);
      mouse->OnMouseMove(this, static_cast<int32_t>(view.x), static_cast<int32_t>(view.y), flags);
    }
  }
  Unlock();
}

}  // namespace MovenaGL
