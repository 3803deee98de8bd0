/*
 * Keeps the table from SDL window to GL window owner and destroys the pair when the last lease
 * goes. The table holds weak references, so it never keeps a window alive itself. The main-thread
 * checks stand in for a lock on the table.
 */
#include "platform/sdl/window/gl_window_lease.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_log.h>

#include <map>
#include <stdexcept>

namespace kestrin::platform::sdl {

namespace {

// Touched only on the SDL main thread.
std::map<SDL_Window *, std::weak_ptr<GlWindowOwner>> &LeaseRegistry() {
  // Allocated once and not freed, so an owner released during static destruction still finds a
  // valid map.
  static auto *registry = new std::map<SDL_Window *, std::weak_ptr<GlWindowOwner>>();
  return *registry;
}

}  // namespace

GlWindowOwner::~GlWindowOwner() {
  if (!SDL_IsMainThread()) {
    SDL_LogCritical(SDL_LOG_CATEGORY_APPLICATION, "GL window lease released outside the SDL main thread");
    return;
  }
  LeaseRegistry().erase(window);
  // The context must not be current while it is destroyed, and it goes before the window it was
  // made for.
  if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(nullptr, nullptr);
  if (!SDL_GL_DestroyContext(context)) {
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Destroy leased parent GL context: %s", SDL_GetError());
  }
  SDL_DestroyWindow(window);
}

std::shared_ptr<GlWindowOwner> RegisterGlWindow(SDL_Window *window, SDL_GLContext context) {
  if (!SDL_IsMainThread() || window == nullptr || context == nullptr) {
    throw std::runtime_error("Register GL window on the SDL main thread with valid handles");
  }
  auto &registry = LeaseRegistry();
  auto found = registry.find(window);
  if (found != registry.end() && !found->second.expired()) {
    // The checks throw before an owner exists, so both handles still belong to the caller then.
    throw std::runtime_error("SDL GL window is already registered");
  }
  auto owner = std::make_shared<GlWindowOwner>(window, context);
  registry[window] = owner;
  return owner;
}

std::shared_ptr<GlWindowOwner> AcquireGlWindowLease(SDL_Window *window) {
  if (!SDL_IsMainThread()) throw std::runtime_error("Acquire GL window lease on the SDL main thread");
  auto &registry = LeaseRegistry();
  auto found = registry.find(window);
  if (found == registry.end()) return {};
  if (auto owner = found->second.lock()) return owner;
  // An expired entry can remain because an owner released off the main thread returns before
  // erasing itself.
  registry.erase(found);
  return {};
}

}  // namespace kestrin::platform::sdl
