// The lease on an SDL window and its GL context: one owner per SDL window holds both handles,
// every user (the generic window's state, the motion runtime) holds it shared, and the pair is
// destroyed on the SDL main thread when the last lease goes. A registry maps each SDL window to
// its owner weakly, so a user that knows only the SDL window can obtain a lease.
#pragma once

#include <SDL3/SDL_video.h>

#include <memory>

namespace kestrin::platform::sdl {

class GlWindowOwner {
 public:
  GlWindowOwner(SDL_Window *window, SDL_GLContext context) : window(window), context(context) {}
  // Destroys the context and the window on the SDL main thread; elsewhere it reports the
  // release and leaves both in place.
  ~GlWindowOwner();
  GlWindowOwner(const GlWindowOwner &) = delete;
  GlWindowOwner &operator=(const GlWindowOwner &) = delete;

  SDL_Window *const window;
  const SDL_GLContext context;
  // Set when the generic window that made the pair has closed it.
  bool detached = false;
};

// Registers a new pair; throws std::runtime_error off the SDL main thread, for a null handle
// and for a window whose owner is still alive.
std::shared_ptr<GlWindowOwner> RegisterGlWindow(SDL_Window *window, SDL_GLContext context);

// A lease on the live owner of the window, or empty. Throws off the SDL main thread.
std::shared_ptr<GlWindowOwner> AcquireGlWindowLease(SDL_Window *window);

}  // namespace kestrin::platform::sdl
