/*
 * Implements the engine's window on top of an SDL window with a GL context. Calls from other
 * threads reach SDL through WindowMainRetry or RunWindowTask, whose bodies look up the
 * SDLWindowState afresh because the window may have closed meanwhile. Opening creates the pair,
 * registers its lease, stores the state and only then attaches the view producer; closing undoes
 * this, or retires the state if it is in use. Three sizes matter throughout: viewSize_ is the
 * picture's size, displaySize_ the drawable's pixels, and windowSize_ with windowPosition_ the
 * area the layout gives the picture.
 */
#include "platform/sdl/window/mgl_generic_window.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_timer.h>

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/sdl/window/sdl_main_thread_tasks.h"
#include "platform/sdl/window/sdl_window_state.h"
#include "system/environment/s_environment_interface.h"
#include "system/platform/trace.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLGenericWindow, "MovenaGL::MGLGenericWindow", MGLAbstractWindow)

namespace {

using kestrin::platform::sdl::RunWindowTask;
using kestrin::platform::sdl::SDLWindowState;
using kestrin::platform::sdl::WindowMainRetry;

// Releases the window lock a main-thread body took with a zero time-out.
class GenericWindowLockHold {
 public:
  // Adopts a lock that is already held and never takes one itself. Null means there is nothing to
  // release, which CloseBody uses when its attempt to lock failed. Copying is disabled because two
  // holds would unlock twice.
  explicit GenericWindowLockHold(MGLAbstractWindow *window) : window_(window) {}
  ~GenericWindowLockHold() {
    if (window_ != nullptr) window_->Unlock();
  }
  GenericWindowLockHold(const GenericWindowLockHold &) = delete;
  GenericWindowLockHold &operator=(const GenericWindowLockHold &) = delete;

 private:
  MGLAbstractWindow *window_;
};

// The caption as UTF-8 for SDL ("" for none).
std::string GenericWindowCaptionUtf8(const SSystem::SString &caption) {
  SSystem::SByteArray bytes;
  const char *text = caption.GetUTF8(bytes);
  return text != nullptr ? std::string(text) : std::string();
}

// For pairs that have no GlWindowOwner yet. After RegisterGlWindow succeeds the owner destroys
// both handles, so calling this then would destroy them twice. A null context is accepted and only
// the window is destroyed.
void DestroyUnregisteredPair(SDL_Window *window, SDL_GLContext context) {
  if (context != nullptr) {
    if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DestroyContext(context);
  }
  SDL_DestroyWindow(window);
}

}  // namespace

MGLGenericWindow::MGLGenericWindow(MGLWindowViewProducer *producer, SSystem::SEnvironmentInterface *environment)
    : environment_(environment != nullptr ? environment : SSystem::CurrentEnvironment.load()),
      framework_(this, producer),
      windowLock_(SSystem::SystemLock) {}

MGLGenericWindow::~MGLGenericWindow() {
  // CloseWindowSimply catches standard exceptions and reports them as an error, so a failed close
  // does not throw one out of the destructor.
  if (open_) CloseWindowSimply();
  children_.clear();
  parent_.Attach(nullptr);
  // Nothing may reach this window through the SDL side once it is gone, even when a failed
  // close left its state behind.
  if (SDL_IsMainThread()) kestrin::platform::sdl::WindowStates().erase(this);
}

std::shared_ptr<SDLWindowState> MGLGenericWindow::FindState() { return kestrin::platform::sdl::FindWindowState(this); }

// Stores the caption as UTF-16 whatever the width of wchar_t. A null caption becomes a null
// string, which differs from an empty one here but gives SDL the same empty title.
void MGLGenericWindow::StoreCaption(const wchar_t *caption) {
  if (caption == nullptr) {
    caption_.SetNull();
    return;
  }
  std::u16string units;
  for (const wchar_t *c = caption; *c != 0; ++c) {
    const uint32_t code = static_cast<uint32_t>(*c);
    // Code points above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
    // 0xD83D and 0xDE00. Values past 0x10FFFF become the replacement character 0xFFFD. Where
    // wchar_t has 16 bits, units pass through unchanged, existing surrogates included.
    if (code > 0xFFFF && code <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code > 0xFFFF ? 0xFFFD : code));
    }
  }
  caption_.AssignUTF16(units.c_str(), static_cast<int64_t>(units.size()));
}

// --- Opening and closing ---

MGLError MGLGenericWindow::CreateDisplay(const wchar_t *caption, int32_t level, uint32_t width, uint32_t height,
                                         int32_t value1, int32_t value2) {
  // Checked before any field is written, so a refused call leaves the settings of the open window
  // alone. The fields below must be set before creation, since UpdateLayout runs inside it and
  // reads isDisplay_.
  if (open_) return 1;
  isDisplay_ = true;
  cooperationLevel_ = level;
  fullScreen_ = level == 3 || level == 7;
  creationFlag_ = false;
  displayValues_[0] = value1;
  displayValues_[1] = value2;
  return CreateWindowSimply(caption, width, height);
}

MGLError MGLGenericWindow::CloseDisplay() { return CloseWindowSimply(); }

MGLError MGLGenericWindow::CreateWindow(const wchar_t *caption, uint32_t width, uint32_t height, uint32_t flags,
                                        MGLAbstractWindow *parent) {
  if (open_) return 1;
  isDisplay_ = false;
  fullScreen_ = false;
  creationFlag_ = (flags & 1) != 0;
  displayValues_[0] = displayValues_[1] = 0;
  if (CreateWindowSimply(caption, width, height) != 0) {
    open_ = false;
    return 1;
  }
  auto *parentWindow = parent != nullptr
                           ? static_cast<MGLGenericWindow *>(parent->DynamicCast(&MGLGenericWindow::kClassRecord))
                           : nullptr;
  // The parent is linked only after the window has opened, so a failed creation leaves no entry in
  // the parent's list. If the cast to this class gives null, the window still opens, without a
  // parent link.
  if (parentWindow != nullptr) {
    SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
    // Leaving the previous parent first keeps the window in one child list at a time when it is
    // reopened under another parent.
    if (auto *previous = static_cast<MGLGenericWindow *>(
            parent_.Get() ? parent_.Get()->DynamicCast(&MGLGenericWindow::kClassRecord) : nullptr)) {
      previous->RemoveChild(this);
    }
    parent_ = parentWindow;
    parentWindow->AddChild(this);
  }
  return 0;
}

MGLError MGLGenericWindow::CloseWindow() { return CloseWindowSimply(); }

void MGLGenericWindow::AddChild(MGLGenericWindow *child) {
  // Entries whose target has gone are dropped on each insertion, which keeps the list from growing
  // as children come and go.
  std::erase_if(children_, [](const std::unique_ptr<SSystem::SSyncReference> &r) { return r->GetTarget() == nullptr; });
  children_.push_back(std::make_unique<SSystem::SSyncReference>(child));
}

void MGLGenericWindow::RemoveChild(MGLGenericWindow *child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if ((*it)->GetTarget() == child) {
      children_.erase(it);
      return;
    }
  }
}

MGLError MGLGenericWindow::CreateWindowSimply(const wchar_t *caption, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || open_) return 1;
  // CreationBody takes no size or caption of its own and reads these members, so they are filled
  // in before it is scheduled. The layout rectangle gets the new size but keeps its offset and
  // mode, so a SetWindowLayout made before opening still applies.
  viewSize_ = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  viewSizeCopy_ = viewSize_;
  layoutRect_.width = viewSize_.width;
  layoutRect_.height = viewSize_.height;
  StoreCaption(caption);
  try {
    return WindowMainRetry([this](bool &retry, bool callerIsMain) { return CreationBody(retry, callerIsMain); },
                           windowLock_);
  } catch (const std::exception &e) {
    SSystem::Trace("SDL create window: %s\n", e.what());
    return 1;
  }
}

// Runs on the SDL main thread and does the actual creation. Each failure after the window exists
// has to destroy what was made so far, and open_ turns true only once the state is stored, so a
// failure leaves no half-open window.
MGLError MGLGenericWindow::CreationBody(bool &retry, bool callerIsMain) {
  if (!TryLockWindow()) {
    // The lock is tried, not waited for. Another thread's call asks for a further attempt; a call
    // from the main thread itself fails at once with 1.
    retry = !callerIsMain;
    return 1;
  }
  GenericWindowLockHold hold(this);
  auto state = std::make_shared<SDLWindowState>();
  const std::string title = GenericWindowCaptionUtf8(caption_);
  SDL_Window *window = SDL_CreateWindow(title.c_str(), viewSize_.width, viewSize_.height, SDL_WINDOW_OPENGL);
  if (window == nullptr) {
    SSystem::Trace("SDL window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    SSystem::Trace("SDL GL context: %s\n", SDL_GetError());
    SDL_DestroyWindow(window);
    return 1;
  }
  int interval = -1;
  // The interval is read back because a driver may accept 0 and still keep waiting for the
  // display. If it reports 1, for example, creation fails, as it does when either call fails.
  bool immediate = SDL_GL_SetSwapInterval(0) && SDL_GL_GetSwapInterval(&interval);
  if (immediate && interval != 0) {
    SDL_SetError("GL driver retained blocking swap interval %d", interval);
    immediate = false;
  }
  if (!immediate) {
    // Traced before the pair is destroyed, since the SDL calls in the cleanup could replace the
    // error text.
    SSystem::Trace("SDL immediate presentation unavailable: %s\n", SDL_GetError());
    DestroyUnregisteredPair(window, context);
    return 1;
  }
  int pixelWidth = 0;
  int pixelHeight = 0;
  // The drawable is measured in pixels and need not match the requested size. Both sides must be
  // positive because displaySize_ later serves as a divisor, as in MoveCursorPosition.
  if (!SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight) || pixelWidth <= 0 || pixelHeight <= 0) {
    DestroyUnregisteredPair(window, context);
    return 1;
  }
  try {
    state->lease = kestrin::platform::sdl::RegisterGlWindow(window, context);
  } catch (const std::exception &e) {
    SSystem::Trace("SDL create window: %s\n", e.what());
    DestroyUnregisteredPair(window, context);
    return 1;
  }
  // From here on the lease held by the state owns the pair, so cleanup by hand is no longer
  // allowed.
  state->window = window;
  state->context = context;
  displaySize_ = {pixelWidth, pixelHeight};
  windowPosition_ = {0, 0};
  windowSize_ = {pixelWidth, pixelHeight};
  // The state is stored and open_ set before the producer is attached, so anything that calls back
  // into the window from AttachWindow finds it open. UpdateLayout comes last because it hands the
  // sizes to the attached producer.
  kestrin::platform::sdl::WindowStates()[this] = state;
  RegisterWindow(this);
  open_ = true;
  if (MGLWindowViewProducer *producer = framework_.GetProducer()) producer->AttachWindow(this);
  UpdateLayout();
  return 0;
}

MGLError MGLGenericWindow::CloseWindowSimply() {
  if (!open_) return 1;
  try {
    return WindowMainRetry([this](bool &retry, bool callerIsMain) { return CloseBody(retry, callerIsMain); },
                           windowLock_);
  } catch (const std::exception &e) {
    SSystem::Trace("SDL close window: %s\n", e.what());
    return 1;
  }
}

// Destroys nothing itself: it marks the shared owner as detached, so other lease holders can see
// that the window has closed. The context and window go when the last lease does, which may be
// well after this call.
void MGLGenericWindow::ReleaseGlObjects(const std::shared_ptr<SDLWindowState> &state) {
  if (!SDL_IsMainThread()) throw std::runtime_error("Unregister GL window on the SDL main thread");
  if (auto lease = kestrin::platform::sdl::AcquireGlWindowLease(state->window)) lease->detached = true;
}

// Has two ways out. The orderly one runs the waiting render requests, detaches the producer and
// returns 0. The other retires the state and returns 1, although open_ is false afterwards in that
// case too.
MGLError MGLGenericWindow::CloseBody(bool &retry, bool callerIsMain) {
  std::shared_ptr<SDLWindowState> state = FindState();
  // Without a state there is no SDL window left to close, so clearing the flag is enough and
  // counts as success.
  if (!state) {
    open_ = false;
    return 0;
  }
  const bool locked = TryLockWindow();
  // Declared after state, so it is destroyed first: the window lock is released before the local
  // reference, possibly the last one to the GL pair, goes away.
  GenericWindowLockHold hold(locked ? this : nullptr);
  const bool busy = !locked || state->busy;
  // A caller on another thread can try again once the lock or the running request is finished. A
  // caller on the main thread cannot wait for work that may be below it on the same stack, so it
  // goes on to retire the window.
  if (busy && !callerIsMain) {
    retry = true;
    return 1;
  }
  if (!busy && SDL_GL_MakeCurrent(state->window, state->context)) {
    state->closing = true;
    // Requests already queued are still carried out, with the context current. One of them may
    // close this window itself, so the state is looked up again before going on.
    kestrin::platform::sdl::RunRenderRequests(*state);
    if (!FindState()) return 1;
    if (auto *parent = static_cast<MGLGenericWindow *>(
            parent_.Get() ? parent_.Get()->DynamicCast(&MGLGenericWindow::kClassRecord) : nullptr)) {
      SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
      parent->RemoveChild(this);
    }
    parent_.Attach(nullptr);
    UnregisterWindow(this);
    // Detached while the window's context is still current and its handles are alive, so the
    // producer can still release GL objects in it.
    if (MGLWindowViewProducer *producer = framework_.GetProducer()) producer->DetachWindow(this);
    open_ = false;
    SDL_StopTextInput(state->window);
    SDL_HideWindow(state->window);
    ReleaseGlObjects(state);
    kestrin::platform::sdl::WindowStates().erase(this);
    return 0;
  }
  // Retire: the state stays parked until the request running on it has returned.
  SSystem::Trace("SDL close: retiring unavailable window (busy=%d); SDK detach callback was not completed\n",
                 busy ? 1 : 0);
  state->closing = true;
  while (!state->renderingRequests.empty()) {
    // Each request is moved out and popped before it is dropped, so the queue is already
    // consistent if dropping it runs other code.
    kestrin::platform::sdl::RenderingRequest request = std::move(state->renderingRequests.front());
    state->renderingRequests.pop_front();
    if (!request.completion) SSystem::Trace("SDL close: canceled pending asynchronous rendering request\n");
    kestrin::platform::sdl::DropRenderingRequest(request);
  }
  state->pendingEvents.clear();
  UnregisterWindow(this);
  open_ = false;
  SDL_StopTextInput(state->window);
  SDL_HideWindow(state->window);
  ReleaseGlObjects(state);
  // The retired list takes a reference before the window table loses its own. The state, and with
  // it the lease, therefore outlives this window object while a request is still using it.
  kestrin::platform::sdl::RetiredWindows().emplace_back(state.get(), state);
  kestrin::platform::sdl::WindowStates().erase(this);
  return 1;
}

// --- Sizes, layout and coordinates ---

MGLError MGLGenericWindow::ChangeDisplaySize(int32_t width, int32_t height, int32_t value1, int32_t value2) {
  if (width == 0 || height == 0 || !open_) return 1;
  try {
    return WindowMainRetry(
        [&](bool &retry, bool callerIsMain) {
          if (!FindState()) return 1;
          if (!TryLockWindow()) {
            retry = !callerIsMain;
            return 1;
          }
          GenericWindowLockHold hold(this);
          if (framework_.GetProducer() == nullptr) return 0;
          viewSize_ = {width, height};
          viewSizeCopy_ = viewSize_;
          layoutRect_.width = width;
          layoutRect_.height = height;
          displayValues_[0] = value1;
          displayValues_[1] = value2;
          UpdateLayout();
          PostUpdate();
          return 0;
        },
        windowLock_);
  } catch (const std::exception &e) {
    SSystem::Trace("SDL display size: %s\n", e.what());
    return 1;
  }
}

MGLError MGLGenericWindow::GetDisplaySize(WindowSize *size) {
  if (!open_) return 1;
  if (size != nullptr) *size = viewSize_;
  return 0;
}

MGLError MGLGenericWindow::EnableZBuffer(bool enable) {
  MGLWindowViewProducer *producer = framework_.GetProducer();
  return producer ? producer->EnableZBuffer(enable) : 1;
}

MGLError MGLGenericWindow::SetStereoDisplayMode(const wchar_t *mode, uint64_t flags) {
  MGLWindowViewProducer *producer = framework_.GetProducer();
  // The producer's stereo flags are the low bits; the rest of the value is the caller's.
  return producer ? producer->SetStereoDisplayMode(this, mode, static_cast<uint32_t>(flags)) : 1;
}

bool MGLGenericWindow::IsSupportedStereoDisplayMode(const wchar_t *mode) {
  MGLWindowViewProducer *producer = framework_.GetProducer();
  return producer ? producer->IsSupportedStereoDisplayMode(this, mode) : false;
}

MGLError MGLGenericWindow::InitWindowPosition(int32_t x, int32_t y, const WindowSize *size) {
  windowPosition_ = {x, y};
  if (size != nullptr) windowSize_ = *size;
  return 0;
}

MGLError MGLGenericWindow::GetNormalWindowPosition(WindowPoint *position, WindowSize *size) {
  if (!open_) return 1;
  if (position != nullptr) *position = windowPosition_;
  if (size != nullptr) *size = windowSize_;
  return 0;
}

// The render rectangle is the whole drawable starting at 0, 0, while the display rectangle is the
// view rectangle the producer reports. Either pointer may be null.
MGLError MGLGenericWindow::GetInternalDisplayPosition(WindowRect *render, WindowRect *display) {
  MGLWindowViewProducer *producer = framework_.GetProducer();
  if (!open_ || producer == nullptr) return 1;
  if (display != nullptr) producer->GetViewRectangle(&display->x);
  if (render != nullptr) *render = {0, 0, displaySize_.width, displaySize_.height};
  return 0;
}

MGLError MGLGenericWindow::SetExteriorBackgroundFrame(uint32_t flags, uint32_t colour, SSystem::SObject *const *images) {
  Lock(-1);
  framework_.SetExteriorBackgroundFrame(flags, colour, images);
  Unlock();
  if (open_) PostUpdate();
  return 1;
}

// On a closed window the values are only stored. Creation then replaces the width and height,
// keeps the mode and offset, and applies them through its own UpdateLayout.
MGLError MGLGenericWindow::SetWindowLayout(int32_t mode, int32_t x, int32_t y) {
  Lock(-1);
  layoutMode_ = mode;
  layoutRect_.x = x;
  layoutRect_.y = y;
  layoutRect_.width = viewSize_.width;
  layoutRect_.height = viewSize_.height;
  if (open_) {
    UpdateLayout();
    PostUpdate();
  }
  Unlock();
  return 0;
}

// Derives the picture's place in the drawable from the layout and reports the sizes to the
// producer. It reads layoutRect_ but never writes it, so repeated size changes start from the same
// base and rounding does not add up. Callers such as CreationBody already hold the window lock, so
// that lock has to be re-entrant.
void MGLGenericWindow::UpdateLayout() {
  Lock(-1);
  // Computed in 64 bits; a zero side of the layout leaves the size as it is.
  const int64_t dw = displaySize_.width;
  const int64_t dh = displaySize_.height;
  if (isDisplay_) {
    windowPosition_ = {0, 0};
    windowSize_ = displaySize_;
  } else {
    int64_t x = layoutRect_.x;
    int64_t y = layoutRect_.y;
    const int64_t w = layoutRect_.width;
    const int64_t h = layoutRect_.height;
    int64_t width = w;
    int64_t height = h;
    // The low four bits choose the edge: 4 top, 5 bottom, 2 left, 3 right. The bits 0x30 place the
    // picture along it: 0x10 centres, 0x20 moves it to the far end, 0x30 stretches it to the full
    // side in proportion. Mode 0 uses the rectangle unchanged and leaves viewSize_ alone.
    if (layoutMode_ != 0) {
      const int32_t kind = layoutMode_ & 0xF;
      const int32_t alignment = layoutMode_ & 0x30;
      // Mode 0x35 with a 640x100 layout in a 1280x720 drawable: the height becomes 100 * 1280 /
      // 640 = 200, the width 1280, and y = 720 - 200 = 520. The edge is applied after the stretch
      // because it needs the final height.
      if (kind == 4 || kind == 5) {
        if (alignment == 0x30) {
          if (w != 0) {
            height = h * dw / w;
            width = dw;
          }
        } else if (alignment == 0x20) {
          x = x + dw - w;
        } else if (alignment == 0x10) {
          x = x + (dw - w) / 2;
        }
        if (kind == 5) y = dh - height;
      } else if (kind == 2 || kind == 3) {
        // Mode 0x23 with a 300x400 layout at 0, 0 in a 1280x720 drawable: y = 720 - 400 = 320 and
        // x = 1280 - 300 = 980.
        if (alignment == 0x30) {
          if (h != 0) {
            width = w * dh / h;
            height = dh;
          }
        } else if (alignment == 0x20) {
          y = y + dh - h;
        } else if (alignment == 0x10) {
          y = y + (dh - h) / 2;
        }
        if (kind == 3) x = dw - width;
      }
      viewSize_ = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
      viewSizeCopy_ = viewSize_;
    }
    windowPosition_ = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    windowSize_ = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  }
  if (MGLWindowViewProducer *producer = framework_.GetProducer()) {
    // A display maps its own picture size onto the drawable, for example 1280x720 onto 1920x1080.
    // An ordinary window gives the drawable's size as both source and target, so its pixels map
    // one to one.
    if (isDisplay_) {
      producer->SetViewSourceSize(this, viewSize_.width, viewSize_.height);
    } else {
      producer->SetViewSourceSize(this, displaySize_.width, displaySize_.height);
    }
    producer->SetViewTargetSize(this, displaySize_.width, displaySize_.height);
  }
  Unlock();
}

// The hold comes before the lock because a command handler may give up its reference to the
// window, and Unlock still has to run on a live object.
void MGLGenericWindow::OnDisplaySizeChanged(int32_t width, int32_t height) {
  MGLObjectHold hold(GetHoldTarget());
  Lock(-1);
  displaySize_ = {width, height};
  UpdateLayout();
  if (GetCommandInterface() != nullptr) {
    // The height is in the upper 32 bits and the width in the lower: 1280x720 gives
    // 0x000002D000000500. Going through uint32_t keeps a sign extension of the width out of the
    // height's half.
    SendCommand(u"ID_WINDOW_SIZE_CHANGED",
                (static_cast<uint64_t>(static_cast<uint32_t>(height)) << 32) | static_cast<uint32_t>(width));
  }
  Unlock();
}

// The handler runs with the window lock held, so other threads that need the lock wait until it
// returns.
void MGLGenericWindow::SendCommand(const char16_t *command, uint64_t parameter) {
  MGLObjectHold hold(GetHoldTarget());
  Lock(-1);
  if (MGLCommandInterface *target = GetCommandInterface()) target->OnCommand(this, command, parameter, 0);
  Unlock();
}

// Maps a point of the picture to drawable pixels: the producer's mapping first, then the window
// offset. ClientPositionFromScreen undoes the steps in reverse order. Both leave the point
// untouched when the window is closed or has no producer.
void MGLGenericWindow::ScreenPositionFromClient(WindowVector *point) {
  MGLWindowViewProducer *producer = framework_.GetProducer();
  if (point == nullptr || producer == nullptr || !open_) return;
  double mapped[2] = {point->x, point->y};
  producer->ViewToWindowPoint(mapped);
  point->x = mapped[0] + windowPosition_.x;
  point->y = mapped[1] + windowPosition_.y;
}

void MGLGenericWindow::ClientPositionFromScreen(WindowVector *point) {
  MGLWindowViewProducer *producer = framework_.GetProducer();
  if (point == nullptr || producer == nullptr || !open_) return;
  double mapped[2] = {point->x - windowPosition_.x, point->y - windowPosition_.y};
  producer->WindowToViewPoint(mapped);
  point->x = mapped[0];
  point->y = mapped[1];
}

// Queues an otherwise empty user event; the rectangle is ignored. A result of 1 means that the
// window is closed, or that SDL did not queue the event, for instance because the queue is full.
MGLError MGLGenericWindow::PostUpdate(const WindowRect *) {
  if (!open_) return 1;
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_EVENT_USER;
  event.common.timestamp = SDL_GetTicksNS();
  return SDL_PushEvent(&event) ? 0 : 1;
}

// --- Operations that run as tasks ---

void MGLGenericWindow::SetOptionalFlags(uint64_t flags) {
  // The bits in 0xF0000 are one-time commands and are not remembered, but the task captures the
  // full value and still acts on them.
  optionalFlags_ = flags & ~static_cast<uint64_t>(0xF0000);
  RunWindowTask(windowLock_, [this, flags] {
    std::shared_ptr<SDLWindowState> state = FindState();
    if (!state) return;
    SDL_Window *window = state->window;
    bool ok = true;
    // Each SDL call stands before "&& ok", so the later ones still run after an earlier one has
    // failed.
    if (flags & 0x20000) ok = SDL_MinimizeWindow(window) && ok;
    if (flags & 0x40000) ok = SDL_MaximizeWindow(window) && ok;
    if (flags & 0x80000) ok = SDL_RestoreWindow(window) && ok;
    // 0x8 is a lasting setting and 0x10000 a one-time request. With neither set, text input is
    // stopped, so each call has to repeat 0x8 to keep it on.
    if (flags & (0x10000 | 0x8)) {
      ok = SDL_StartTextInput(window) && ok;
    } else {
      ok = SDL_StopTextInput(window) && ok;
    }
    if (flags & 0x4000) {
      ok = SDL_HideWindow(window) && ok;
    } else {
      ok = SDL_ShowWindow(window) && ok;
    }
    if (!ok) SSystem::Trace("SDL optional window flags: %s\n", SDL_GetError());
  });
}

MGLError MGLGenericWindow::ChangeCooperationLevel(int32_t level) {
  return RunWindowTask(windowLock_, [this, level]() -> MGLError {
    if (!FindState()) return 1;
    cooperationLevel_ = level;
    fullScreen_ = level == 3 || level == 7;
    return 0;
  });
}

bool MGLGenericWindow::IsWindowActive() {
  return RunWindowTask(windowLock_, [this] {
    std::shared_ptr<SDLWindowState> state = FindState();
    return state && state->focused && !state->suspended;
  });
}

MGLError MGLGenericWindow::SetWindowCaption(const wchar_t *caption) {
  StoreCaption(caption);
  return RunWindowTask(windowLock_, [this]() -> MGLError {
    std::shared_ptr<SDLWindowState> state = FindState();
    if (!state) return 1;
    return SDL_SetWindowTitle(state->window, GenericWindowCaptionUtf8(caption_).c_str()) ? 0 : 1;
  });
}

// SDL's cursor visibility belongs to the whole program, so no window state is looked up and the
// call works on a closed window too.
MGLError MGLGenericWindow::ShowCursor(bool show) {
  return RunWindowTask(windowLock_, [show]() -> MGLError {
    if (show) {
      SDL_ShowCursor();
    } else {
      SDL_HideCursor();
    }
    return 0;
  });
}

bool MGLGenericWindow::IsShowCursor() {
  return RunWindowTask(windowLock_, [] { return SDL_CursorVisible(); });
}

MGLError MGLGenericWindow::MoveCursorPosition(int32_t x, int32_t y, uint32_t flag) {
  if (flag != 0) return -1;
  return RunWindowTask(windowLock_, [this, x, y]() -> MGLError {
    std::shared_ptr<SDLWindowState> state = FindState();
    if (!state) return 1;
    // Unlike creation and closing, this does not ask for another attempt; a lock held elsewhere
    // makes the call fail with 1.
    if (!TryLockWindow()) return 1;
    GenericWindowLockHold hold(this);
    WindowVector point{static_cast<double>(x), static_cast<double>(y)};
    ScreenPositionFromClient(&point);
    if (displaySize_.width == 0 || displaySize_.height == 0) return 1;
    int sdlWidth = 0;
    int sdlHeight = 0;
    if (!SDL_GetWindowSize(state->window, &sdlWidth, &sdlHeight)) return 1;
    // SDL positions the mouse in window units while the point is in drawable pixels. With a 1280
    // unit wide window over 2560 pixels, x = 640 becomes 1280 * 640 / 2560 = 320.
    SDL_WarpMouseInWindow(state->window, static_cast<float>(sdlWidth * point.x / displaySize_.width),
                          static_cast<float>(sdlHeight * point.y / displaySize_.height));
    // The pointer state is updated at once, so GetCursorPosition reports the new place without
    // waiting for SDL's motion event.
    primaryPointer_ = 0;
    SetPointerPosition(point);
    return 0;
  });
}

// Answers only for the pointer being tracked; others give 1 and leave the output alone. For the
// tracked one the position is filled in even when the result is 1, which then means that it is not
// pressed. Halves round away from zero, so 10.5 becomes 11.
MGLError MGLGenericWindow::GetCursorPosition(WindowPoint *position, int32_t pointer) {
  SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
  if (pointer != primaryPointer_) return 1;
  WindowVector point = pointerPosition_;
  ClientPositionFromScreen(&point);
  if (position != nullptr) {
    position->x = static_cast<int32_t>(std::lround(static_cast<float>(point.x)));
    position->y = static_cast<int32_t>(std::lround(static_cast<float>(point.y)));
  }
  return primaryDown_ ? 0 : 1;
}

uint32_t MGLGenericWindow::GetMonitorFrequency() {
  return RunWindowTask(windowLock_, [this]() -> uint32_t {
    std::shared_ptr<SDLWindowState> state = FindState();
    if (!state) return 0;
    const SDL_DisplayID display = SDL_GetDisplayForWindow(state->window);
    if (display == 0) return 0;
    const SDL_DisplayMode *mode = SDL_GetCurrentDisplayMode(display);
    if (mode == nullptr || !(mode->refresh_rate > 0.0f)) return 0;
    // The fraction is cut off, so 59.94 Hz is reported as 59. A result of 0 means the rate is not
    // known.
    return static_cast<uint32_t>(mode->refresh_rate);
  });
}

int32_t MGLGenericWindow::CaptureMouse(int32_t) {
  return RunWindowTask(windowLock_, [] { return SDL_CaptureMouse(true) ? 0 : 1; });
}

int32_t MGLGenericWindow::ReleaseMouse(int32_t) {
  return RunWindowTask(windowLock_, [] { return SDL_CaptureMouse(false) ? 0 : 1; });
}

void *MGLGenericWindow::GetRenderContext(int32_t) {
  MGLWindowViewProducer *producer = framework_.GetProducer();
  return producer != nullptr && open_ ? producer->GetRenderContext(this, false) : nullptr;
}

void MGLGenericWindow::ReleaseRenderContext(void *context) {
  MGLWindowViewProducer *producer = framework_.GetProducer();
  if (producer == nullptr) return;
  producer->ReleaseRenderContext(this, context, false);
  // Releasing also presents the view, so each round of getting a context, drawing and releasing
  // ends with the picture handed on for display.
  producer->PresentView(this, 0, false);
}

S3DRenderDevice *MGLGenericWindow::GetRenderDevice() {
  MGLWindowViewProducer *producer = framework_.GetProducer();
  return producer ? producer->GetRenderDevice() : nullptr;
}

// The exchange happens under windowSection_, so concurrent callers each get the callback they
// actually replaced and can put it back later.
MGLWindowIdleCallback *MGLGenericWindow::SetIdleCallback(MGLWindowIdleCallback *callback) {
  SSystem::SCriticalSection::ScopedLock scoped(&windowSection_);
  MGLWindowIdleCallback *previous = idleCallback_;
  idleCallback_ = callback;
  return previous;
}

}  // namespace MovenaGL
