/*
 * Keeps the table of open windows, hands events and frames to them, and runs or drops the
 * rendering requests queued on each. Loops that call into windows first copy the window pointers
 * and look each one up again before its call, because a handler may open or close windows. A
 * request leaves its queue before it is run or dropped, so a procedure that touches the queue
 * finds it consistent.
 */
#include "platform/sdl/window/sdl_window_state.h"

#include <SDL3/SDL_timer.h>

#include <atomic>

#include "sdl3/drivers/pdsdl.h"
#include "platform/sdl/window/mgl_generic_window.h"
#include "system/platform/trace.h"

namespace kestrin::platform::sdl {

namespace {

std::atomic<WindowPaintHook> g_paint_hook{nullptr};
std::atomic<FramePeriodSource> g_frame_period_source{nullptr};
std::atomic<GlGenerationSource> g_gl_generation_source{nullptr};

constexpr uint64_t kDefaultFramePeriodNs = 16666667;

// These events concern the whole application and name no window, so DispatchWindowEvent gives them
// to each open window.
bool IsBroadcastWindowEvent(Uint32 type) {
  return type == SDL_EVENT_QUIT || type == SDL_EVENT_WILL_ENTER_BACKGROUND ||
         type == SDL_EVENT_DID_ENTER_BACKGROUND || type == SDL_EVENT_DID_ENTER_FOREGROUND;
}

}  // namespace

SDLWindowState::~SDLWindowState() {
  // A waiting caller learns that its request will never run.
  for (RenderingRequest &request : renderingRequests) DropRenderingRequest(request);
}

void DropRenderingRequest(RenderingRequest &request) {
  if (request.completion) {
    try {
      // A promise that already has its value throws here. The catch matters because
      // ~SDLWindowState calls this function, and an exception leaving a destructor ends the
      // process.
      request.completion->set_value(1);
    } catch (const std::future_error &) {
      SSystem::Trace("SDL close: rendering request was already completed\n");
    }
    return;
  }
  SSystem::SProcedure *procedure = request.procedure;
  // Cleared before OnEnd, which may free the procedure; dropping the same request again then
  // returns at the null test.
  request.procedure = nullptr;
  if (procedure == nullptr) return;
  try {
    procedure->OnEnd();
  } catch (...) {
    SSystem::Trace("SDL rendering task threw an exception\n");
  }
}

WindowStateRegistry &WindowStates() {
  // Allocated once and never destroyed, so the states in it do not depend on the order of static
  // destruction at exit.
  static auto *registry = new WindowStateRegistry();
  return *registry;
}

RetiredWindowList &RetiredWindows() {
  static auto *retired = new RetiredWindowList();
  return *retired;
}

// The returned pointer shares ownership: a caller that keeps it keeps the state alive even if the
// window leaves the registry meanwhile.
std::shared_ptr<SDLWindowState> FindWindowState(MovenaGL::MGLGenericWindow *window) {
  auto &registry = WindowStates();
  auto found = registry.find(window);
  return found != registry.end() ? found->second : nullptr;
}

void SetWindowPaintHook(WindowPaintHook hook) { g_paint_hook.store(hook); }
WindowPaintHook GetWindowPaintHook() { return g_paint_hook.load(); }

void SetFramePeriodSource(FramePeriodSource source) { g_frame_period_source.store(source); }
uint64_t FramePeriodNs() {
  FramePeriodSource source = g_frame_period_source.load();
  return source != nullptr ? source() : kDefaultFramePeriodNs;
}

void SetGlGenerationSource(GlGenerationSource source) { g_gl_generation_source.store(source); }
uint64_t GlGeneration() {
  GlGenerationSource source = g_gl_generation_source.load();
  return source != nullptr ? source() : PDSDL_GetContextGeneration();
}

void DispatchWindowEvent(const SDL_Event &event) {
  SDL_Window *target = SDL_GetWindowFromEvent(&event);
  const bool broadcast = IsBroadcastWindowEvent(event.type);
  if (target == nullptr && !broadcast) return;
  std::vector<MovenaGL::MGLGenericWindow *> windows;
  for (auto &[window, state] : WindowStates()) {
    if (broadcast || state->window == target) windows.push_back(window);
  }
  for (MovenaGL::MGLGenericWindow *window : windows) {
    // An earlier window's handler may have closed this one; its pointer is then no longer in the
    // registry and must not be used.
    if (FindWindowState(window)) window->HandleEvent(event);
  }
}

void PurgeRetiredWindows() {
  auto &retired = RetiredWindows();
  // A busy state is still in use further up the call stack; it stays listed until a later purge
  // finds it idle.
  std::erase_if(retired, [](const auto &entry) { return !entry.second->busy; });
}

void RenderWindows() {
  PurgeRetiredWindows();
  std::vector<MovenaGL::MGLGenericWindow *> windows;
  for (auto &[window, state] : WindowStates()) windows.push_back(window);
  for (MovenaGL::MGLGenericWindow *window : windows) {
    if (FindWindowState(window)) window->RenderFrame();
  }
}

void CancelQueuedRenderingRequests() {
  for (auto &[window, state] : WindowStates()) {
    // The queue is tested again after each drop, so a request added by an OnEnd is dropped too.
    while (!state->renderingRequests.empty()) {
      RenderingRequest request = std::move(state->renderingRequests.front());
      state->renderingRequests.pop_front();
      DropRenderingRequest(request);
    }
  }
}

// Letters and function keys go by scancode, digits by keycode. Scancode 4 gives 65 ('A') and 29
// gives 90 ('Z'); 58 gives 112 (F1) and 69 gives 123 (F12). The letter test comes first, so a
// letter position keeps its code whatever character the layout puts there.
int32_t TranslateVirtualKey(SDL_Scancode scancode, SDL_Keycode key) {
  const int32_t s = static_cast<int32_t>(scancode);
  if (s >= 4 && s <= 29) return s + 61;
  if (key >= 48 && key <= 57) return static_cast<int32_t>(key);
  if (s >= 58 && s <= 69) return s + 54;
  switch (key) {
    case 8:
    case 9:
    case 27:
    case 32: return static_cast<int32_t>(key);
    case 13:
    case 0x40000058: return 13;
    case 127: return 46;
    case 0x40000049: return 45;
    case 0x4000004A: return 36;
    case 0x4000004B: return 33;
    case 0x4000004D: return 35;
    case 0x4000004E: return 34;
    case 0x4000004F: return 39;
    case 0x40000050: return 37;
    case 0x40000051: return 40;
    case 0x40000052: return 38;
    // Left and right modifiers share one virtual key.
    case 0x400000E0:
    case 0x400000E4: return 17;
    case 0x400000E1:
    case 0x400000E5: return 16;
    case 0x400000E2:
    case 0x400000E6: return 18;
    default: return 0;
  }
}

void RunRenderRequests(SDLWindowState &state) {
  while (!state.renderingRequests.empty()) {
    RenderingRequest request = std::move(state.renderingRequests.front());
    state.renderingRequests.pop_front();
    bool ran = false;
    const MovenaGL::MGLError result = RunRenderRequest(state, request.procedure, &ran);
    if (request.completion) {
      // A completion that was already answered throws on the second value; the first answer stands
      // and the loop goes on to the next request.
      try {
        request.completion->set_value(result);
      } catch (const std::future_error &) {
      }
    } else if (result != 0) {
      SSystem::Trace("SDL asynchronous rendering task failed\n");
      // The queue owns it: one that never ran is ended as a dropped one, so that it frees itself.
      if (!ran) DropRenderingRequest(request);
    }
  }
}

MovenaGL::MGLError RunRenderRequest(SDLWindowState &state, SSystem::SProcedure *procedure, bool *ran) {
  if (ran != nullptr) *ran = false;
  if (!SDL_GL_MakeCurrent(state.window, state.context)) return 1;
  // Set only once the context is current: a failure before this point leaves the procedure
  // untouched, and RunRenderRequests then has to end it.
  if (ran != nullptr) *ran = true;
  // The old value is put back rather than false, so a request run inside an already busy frame
  // does not mark the state idle, which would let PurgeRetiredWindows free it.
  const bool wasBusy = state.busy;
  state.busy = true;
  bool threw = false;
  try {
    procedure->OnBegin();
    try {
      procedure->Execute();
    } catch (...) {
      threw = true;
      // The failure is already recorded, so a second exception from the end step adds nothing and
      // is swallowed.
      try {
        procedure->OnEnd();
      } catch (...) {
      }
    }
    // If this OnEnd throws, the outer catch records the failure without calling OnEnd a second
    // time.
    if (!threw) procedure->OnEnd();
  } catch (...) {
    threw = true;
  }
  state.busy = wasBusy;
  if (threw) {
    SSystem::Trace("SDL rendering task threw an exception\n");
    return 1;
  }
  return 0;
}

}  // namespace kestrin::platform::sdl
