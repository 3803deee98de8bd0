// The generic window's frame on the SDL thread: queued rendering requests, replayed events,
// and at most once per frame period the timer, the paint and the present. Also the rendering
// requests other threads post, UpdateWindow and the snapshot.
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <exception>
#include <future>

#include "common/movenagl/window/frame_pacer.h"
#include "platform/sdl/window/mgl_generic_window.h"
#include "platform/sdl/window/sdl_main_thread_tasks.h"
#include "platform/sdl/window/sdl_window_state.h"
#include "system/platform/trace.h"

namespace MovenaGL {

namespace {

using kestrin::platform::sdl::SDLWindowState;

// How long the lock must go untaken by others before a frame yielding to them starts anyway:
// several of the SDL thread's 1 ms turns, so that a script preempted for a moment on a busy
// machine still counts as using it, and short beside a frame.
constexpr uint64_t kYieldQuietNs = 8000000;

constexpr SDL_WindowFlags kFrameInvisibleFlags = SDL_WINDOW_OCCLUDED | SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED;

bool FrameWindowVisible(SDL_Window *window) { return (SDL_GetWindowFlags(window) & kFrameInvisibleFlags) == 0; }

}  // namespace

void MGLGenericWindow::RenderFrame() {
  FrameStep step(this);
  std::shared_ptr<SDLWindowState> state = FindState();
  if (!state || !open_) return;
  if (!step.Lock()) return;
  kestrin::platform::sdl::RunRenderRequests(*state);
  state->draining = true;
  while (!state->pendingEvents.empty() && FindState()) {
    kestrin::platform::sdl::PendingWindowEvent pending = std::move(state->pendingEvents.front());
    state->pendingEvents.pop_front();
    if (pending.hasText) pending.event.text.text = pending.text.c_str();
    HandleEvent(pending.event);
  }
  state->draining = false;
  HandleFrameSteps(state);
}

bool MGLGenericWindow::HandleFrameSteps(const std::shared_ptr<SDLWindowState> &state) {
  auto usable = [&] { return FindState() == state && !state->suspended && !state->closing && open_; };
  if (!usable()) return false;
  const uint64_t now = SDL_GetTicksNS();
  if (now < state->nextPresent || YieldsToLockHolder(*state, now)) return false;
  const uint64_t period = kestrin::platform::sdl::FramePeriodNs();
  const uint64_t previous = state->nextPresent;
  state->nextPresent = period + ((previous != 0 && now - previous < period) ? previous : now);
  const uint64_t generation = kestrin::platform::sdl::GlGeneration();
  if (!SDL_GL_MakeCurrent(state->window, state->context)) return false;
  if (kestrin::platform::sdl::GlGeneration() != generation) {
    if (MGLWindowViewProducer *producer = framework_.GetProducer()) {
      producer->DetachWindow(this);
      producer->AttachWindow(this);
    }
    UpdateLayout();
  }
  const uint64_t sleepsBefore = windowLock_ != nullptr ? windowLock_->GetSleepCount() : 0;
  TickWindow();
  auto paintable = [&] { return FindState() == state && open_ && !state->closing && FrameWindowVisible(state->window); };
  if (!paintable()) return false;
  if (kestrin::platform::sdl::WindowPaintHook hook = kestrin::platform::sdl::GetWindowPaintHook()) {
    if (!hook(this)) return false;
  } else {
    PaintWindow();
  }
  // A tick and paint that kept another thread waiting for the tree's lock (one slept for it
  // meanwhile, or waits now) leave it four times their time before the next, for as long as it
  // goes on using the lock: a script building the tree meanwhile keeps four fifths of the time
  // at worst, instead of one step per whole paint. The replay is charged too, though it ran with
  // the lock released: on a busy machine its GL work takes the cores the script would run on. A
  // thread that only touches the lock now and then never waited, and a frame of a few
  // milliseconds still comes every period.
  const bool keptWaiting = windowLock_ != nullptr && windowLock_->GetSleepCount() != sleepsBefore;
  if (paintContended_ || keptWaiting) {
    const uint64_t ended = SDL_GetTicksNS();
    state->yieldUntil = ended + 4 * (ended - now);
    state->yieldHandoffs = windowLock_ != nullptr ? windowLock_->GetHandoffCount() : 0;
    state->yieldQuietSince = ended;
  }
  if (!paintable()) return false;
  if (!SDL_GL_SwapWindow(state->window)) {
    SSystem::Trace("SDL frame present: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

bool MGLGenericWindow::YieldsToLockHolder(SDLWindowState &state, uint64_t now) {
  if (now >= state.yieldUntil || windowLock_ == nullptr) return false;
  // Called with the lock held: the count moved when another thread held it since the last look.
  const uint64_t handoffs = windowLock_->GetHandoffCount();
  if (handoffs != state.yieldHandoffs) {
    state.yieldHandoffs = handoffs;
    state.yieldQuietSince = now;
    return true;
  }
  // Nobody took the lock for a while (the script waits for this frame, or idles): nothing to
  // yield to any more.
  if (now - state.yieldQuietSince < kYieldQuietNs) return true;
  state.yieldUntil = 0;
  return false;
}

void MGLGenericWindow::TickWindow() {
  MGLObjectHold hold(GetHoldTarget());
  Lock(-1);
  if (MGLTimerInterface *timer = GetTimerInterface()) timer->OnTimer(this, 1);
  paintContended_ = windowLock_ != nullptr && windowLock_->HasWaiters();
  Unlock();
  int32_t answer = 1;
  {
    SSystem::SCriticalSection::ScopedLock scoped(&windowSection_);
    if (idleCallback_ != nullptr) answer = idleCallback_->OnIdle(0);
  }
  if (answer == 0) PostUpdate();
}

void MGLGenericWindow::PaintWindow() {
  // The dispatch may reach a script that lets go of the window: it ends after the dispatch.
  MGLObjectHold hold(GetHoldTarget());
  Lock(-1);
  MGLWindowViewProducer *producer = framework_.GetProducer();
  if ((optionalFlags_ & 0x4000) == 0 && producer != nullptr && producer->AttachGLCurrent(this) == 0) {
    if (open_) {
      const WindowRect rectangle{windowPosition_.x, windowPosition_.y, windowSize_.width, windowSize_.height};
      framework_.ProduceFrame(this, true, isDisplay_ ? nullptr : &rectangle);
    }
    MGLSecondaryViewProducer *presenting = framework_.GetExclusiveProducer();
    bool takenOver = false;
    if (presenting != nullptr && presenting->IsViewEnabled()) {
      takenOver = presenting->TakesOverView();
      presenting->EndFrame(this, 1);
    }
    if (!takenOver) producer->PresentView(this, 0, true);
    framework_.ClearFrameWord();
    for (MGLSecondaryViewProducer *secondary : framework_.GetSecondaryProducers()) {
      if (secondary != nullptr && secondary != presenting) secondary->EndFrame(this, 0);
    }
    framework_.SetCurrentProducer(nullptr);
    producer->DetachGLCurrent(this);
  }
  paintContended_ = paintContended_ || (windowLock_ != nullptr && windowLock_->HasWaiters());
  Unlock();
  framePainted_.SetSignal();
}

MGLError MGLGenericWindow::PostRenderingThread(SSystem::SProcedure *procedure, int32_t mode) {
  if (procedure == nullptr || !open_) return 1;
  if (mode < 0 || mode > 2) return -1;
  try {
    std::shared_ptr<std::promise<MGLError>> completion;
    std::future<MGLError> future;
    if (mode == 0) {
      completion = std::make_shared<std::promise<MGLError>>();
      future = completion->get_future();
    }
    const bool onMain = SDL_IsMainThread();
    auto enqueue = [&]() -> MGLError {
      std::shared_ptr<SDLWindowState> state = FindState();
      if (!state || state->closing) return 1;
      if (SDL_IsMainThread() && onMain && mode == 0) {
        FrameStep step(this);
        if (!step.Lock()) return 1;
        completion->set_value(kestrin::platform::sdl::RunRenderRequest(*state, procedure));
        return 0;
      }
      state->renderingRequests.push_back({procedure, completion});
      return 0;
    };
    if (onMain) {
      const MGLError queued = enqueue();
      if (queued == 0 && completion) return future.get();
      return queued;
    }
    kestrin::platform::sdl::CallerLockRelease release(windowLock_);
    std::packaged_task<MGLError()> task(enqueue);
    const MGLError queued = kestrin::platform::sdl::detail::PostAndWait<MGLError>(task);
    if (queued == 0 && completion) return future.get();
    return queued;
  } catch (const std::exception &e) {
    SSystem::Trace("SDL rendering task: %s\n", e.what());
    return 1;
  }
}

MGLError MGLGenericWindow::UpdateWindow(FramePacer *frameTimer) {
  if (!open_) return 1;
  const uint64_t start = SDL_GetTicks();
  const auto pace = [&] {
    if (frameTimer != nullptr) frameTimer->Pace(static_cast<uint32_t>(SDL_GetTicks() - start), 0);
  };
  if (!SDL_IsMainThread()) {
    // The pacer may sleep out the rest of the period: the caller's locks stay released until
    // then, so the frames and the other threads that need them go on meanwhile.
    kestrin::platform::sdl::CallerLockRelease release(windowLock_);
    framePainted_.ResetSignal();
    MGLError result = PostUpdate();
    if (result == 0) result = framePainted_.Wait(100);
    pace();
    return result;
  }
  framePainted_.ResetSignal();
  RenderFrame();
  const MGLError result = framePainted_.Wait(0);
  pace();
  return result;
}

bool MGLGenericWindow::DrawSDLSnapshot(bool (*callback)(SDL_Window *, void *), void *user) {
  if (callback == nullptr) return false;
  const MGLError result = kestrin::platform::sdl::WindowMainRetry(
      [&](bool &retry, bool callerIsMain) -> MGLError {
        FrameStep step(this);
        std::shared_ptr<SDLWindowState> state = FindState();
        if (!state || !open_ || state->suspended || state->closing) return 1;
        if (!step.Lock()) {
          retry = !callerIsMain;
          return 1;
        }
        MGLError answer = 1;
        MGLWindowViewProducer *producer = framework_.GetProducer();
        if ((optionalFlags_ & 0x4000) == 0 && SDL_GL_MakeCurrent(state->window, state->context) &&
            FrameWindowVisible(state->window) && producer != nullptr && producer->AttachGLCurrent(this) == 0) {
          if (open_) {
            const WindowRect rectangle{windowPosition_.x, windowPosition_.y, windowSize_.width, windowSize_.height};
            framework_.ProduceFrame(this, true, isDisplay_ ? nullptr : &rectangle);
          }
          const bool accepted = callback(state->window, user);
          producer->DetachGLCurrent(this);
          answer = accepted ? 0 : 1;
        }
        return answer;
      },
      windowLock_);
  return result == 0;
}

}  // namespace MovenaGL
