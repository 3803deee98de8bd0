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

constexpr SDL_WindowFlags kFrameInvisibleFlags = SDL_WINDOW_OCCLUDED | SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED;

bool FrameWindowVisible(SDL_Window *window) { return (SDL_GetWindowFlags(window) & kFrameInvisibleFlags) == 0; }

}  // namespace

void MGLGenericWindow::RenderFrame() {
  std::shared_ptr<SDLWindowState> state = FindState();
  if (!state || !open_) return;
  if (!TryLockWindow()) return;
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
  Unlock();
}

bool MGLGenericWindow::HandleFrameSteps(const std::shared_ptr<SDLWindowState> &state) {
  auto usable = [&] { return FindState() == state && !state->suspended && !state->closing && open_; };
  if (!usable()) return false;
  const uint64_t now = SDL_GetTicksNS();
  if (now < state->nextPresent) return false;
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
  TickWindow();
  auto paintable = [&] { return FindState() == state && open_ && !state->closing && FrameWindowVisible(state->window); };
  if (!paintable()) return false;
  const uint64_t unlockedBefore = framework_.GetUnlockedReplayNs();
  if (kestrin::platform::sdl::WindowPaintHook hook = kestrin::platform::sdl::GetWindowPaintHook()) {
    if (!hook(this)) return false;
  } else {
    PaintWindow();
  }
  // A tick and paint that kept another thread waiting for the tree's lock leave it twice the
  // time they held it before the next: a script building the tree meanwhile goes on at two
  // thirds of its speed at worst, instead of one step per whole paint. The frame's replay ran
  // with the lock released and is not charged.
  if (paintContended_) {
    const uint64_t spent = SDL_GetTicksNS() - now;
    const uint64_t unlocked = framework_.GetUnlockedReplayNs() - unlockedBefore;
    const uint64_t held = spent > unlocked ? spent - unlocked : 0;
    state->nextPresent = std::max(state->nextPresent, SDL_GetTicksNS() + 2 * held);
  }
  if (!paintable()) return false;
  if (!SDL_GL_SwapWindow(state->window)) {
    SSystem::Trace("SDL frame present: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void MGLGenericWindow::TickWindow() {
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
        if (!TryLockWindow()) return 1;
        const MGLError result = kestrin::platform::sdl::RunRenderRequest(*state, procedure);
        completion->set_value(result);
        Unlock();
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
  MGLError result;
  if (!SDL_IsMainThread()) {
    kestrin::platform::sdl::CallerLockRelease release(windowLock_);
    framePainted_.ResetSignal();
    result = PostUpdate();
    if (result == 0) result = framePainted_.Wait(100);
  } else {
    framePainted_.ResetSignal();
    RenderFrame();
    result = framePainted_.Wait(0);
  }
  if (frameTimer != nullptr) frameTimer->Pace(static_cast<uint32_t>(SDL_GetTicks() - start), 0);
  return result;
}

bool MGLGenericWindow::DrawSDLSnapshot(bool (*callback)(SDL_Window *, void *), void *user) {
  if (callback == nullptr) return false;
  const MGLError result = kestrin::platform::sdl::WindowMainRetry(
      [&](bool &retry, bool callerIsMain) -> MGLError {
        std::shared_ptr<SDLWindowState> state = FindState();
        if (!state || !open_ || state->suspended || state->closing) return 1;
        if (!TryLockWindow()) {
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
        Unlock();
        return answer;
      },
      windowLock_);
  return result == 0;
}

}  // namespace MovenaGL
