// The SDL side of the platform windows, touched only on the SDL main thread: the per-window
// SDLWindowState, the registry of open windows, the retired states a close had to abandon
// while in use, the paint hook and the frame period.
#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_video.h>

#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/movenagl/window/mgl_error.h"
#include "platform/sdl/window/gl_window_lease.h"
#include "system/thread/s_procedure.h"

namespace MovenaGL {
class MGLGenericWindow;
}

namespace kestrin::platform::sdl {

// An event the window could not take at once; a text-input event keeps its own text.
struct PendingWindowEvent {
  SDL_Event event;
  std::string text;
  bool hasText = false;
};

// A procedure waiting for the window's next frame; a synchronous one carries its completion.
// An asynchronous one belongs to the queue and frees itself in OnEnd, whether it ran or was
// dropped: its end step is where a poster counts it out and lets go of the work it wraps.
struct RenderingRequest {
  SSystem::SProcedure *procedure = nullptr;
  std::shared_ptr<std::promise<MovenaGL::MGLError>> completion;
};

// A request that will never run: a synchronous caller is answered 1, an asynchronous
// procedure gets its end step (without begin or execution), which frees it.
void DropRenderingRequest(RenderingRequest &request);

struct SDLWindowState {
  ~SDLWindowState();

  std::shared_ptr<GlWindowOwner> lease;
  uint64_t nextPresent = 0;
  // After a frame that kept another thread waiting for the tree's lock: no frame before
  // yieldUntil while that thread goes on taking the lock (the lock's handoff count seen last,
  // and since when it stayed the same).
  uint64_t yieldUntil = 0;
  uint64_t yieldHandoffs = 0;
  uint64_t yieldQuietSince = 0;
  SDL_Window *window = nullptr;
  SDL_GLContext context = nullptr;
  bool focused = true;
  bool suspended = false;
  bool closing = false;
  bool busy = false;
  bool draining = false;
  std::map<SDL_FingerID, int32_t> fingers;
  std::set<int32_t> pressedKeys;
  std::deque<PendingWindowEvent> pendingEvents;
  std::deque<RenderingRequest> renderingRequests;
};

using WindowStateRegistry = std::map<MovenaGL::MGLGenericWindow *, std::shared_ptr<SDLWindowState>>;
using RetiredWindowList = std::vector<std::pair<SDLWindowState *, std::shared_ptr<SDLWindowState>>>;

WindowStateRegistry &WindowStates();
RetiredWindowList &RetiredWindows();

// The state of an open window, or empty.
std::shared_ptr<SDLWindowState> FindWindowState(MovenaGL::MGLGenericWindow *window);

// Replaces the window's own paint while installed; answering false skips the present.
using WindowPaintHook = bool (*)(MovenaGL::MGLGenericWindow *window);
void SetWindowPaintHook(WindowPaintHook hook);
WindowPaintHook GetWindowPaintHook();

// Where the frame period (ns) comes from; null restores 16,666,667 ns.
using FramePeriodSource = uint64_t (*)();
void SetFramePeriodSource(FramePeriodSource source);
uint64_t FramePeriodNs();

// Where the GL generation comes from (the video driver's context generation by default).
using GlGenerationSource = uint64_t (*)();
void SetGlGenerationSource(GlGenerationSource source);
uint64_t GlGeneration();

// The SDL thread's entries.
void DispatchWindowEvent(const SDL_Event &event);
void PurgeRetiredWindows();
void RenderWindows();
// Answers 1 to every synchronous rendering request still queued (the session is stopping and
// no frame will run them) and drops the asynchronous ones.
void CancelQueuedRenderingRequests();

// Runs the window's queued requests in order (frame step and clean close).
void RunRenderRequests(SDLWindowState &state);
// Runs one request with the window's context current; 0, or 1 when it failed or threw. `ran`
// (when given) tells whether the procedure's steps were called at all.
MovenaGL::MGLError RunRenderRequest(SDLWindowState &state, SSystem::SProcedure *procedure, bool *ran = nullptr);

// The Windows virtual key of an SDL key event, 0 for none.
int32_t TranslateVirtualKey(SDL_Scancode scancode, SDL_Keycode key);

}  // namespace kestrin::platform::sdl
