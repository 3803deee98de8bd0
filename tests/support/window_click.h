// A left press and release at a window point, handed to an open platform window as the SDL
// thread hands them over: what a player's click on the window does.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/window/mgl_generic_window.h"
#include "platform/sdl/window/sdl_window_state.h"

namespace testsupport {

inline void ClickWindow(MovenaGL::MGLGenericWindow *window, float x, float y) {
  auto state = kestrin::platform::sdl::FindWindowState(window);
  ASSERT_NE(state, nullptr) << "the window is not open";
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
  event.button.windowID = SDL_GetWindowID(state->window);
  event.button.button = SDL_BUTTON_LEFT;
  event.button.down = true;
  event.button.x = x;
  event.button.y = y;
  kestrin::platform::sdl::DispatchWindowEvent(event);
  event.type = SDL_EVENT_MOUSE_BUTTON_UP;
  event.button.down = false;
  kestrin::platform::sdl::DispatchWindowEvent(event);
}

}  // namespace testsupport
