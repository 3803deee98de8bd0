// The platform window: one SDL window with one GL context, drawn by the window's view producer
// and fed with the SDL thread's events. Any thread may call it; everything that touches SDL
// runs on the SDL main thread (inline there, as a task from elsewhere), and the SDL-side state
// of an open window lives in its SDLWindowState, which only that thread touches.
#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_video.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "common/movenagl/window/mgl_window_view_framework.h"
#include "system/object/s_reference.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/s_signal_event.h"

namespace SSystem {
class SEnvironmentInterface;
}

namespace kestrin::platform::sdl {
struct SDLWindowState;
}

namespace MovenaGL {

// Consulted by the window tick: answers 0 when it wants another update.
class MGLWindowIdleCallback {
 public:
  virtual ~MGLWindowIdleCallback() = default;
  virtual int32_t OnIdle(int32_t value) = 0;
};

class MGLGenericWindow : public MGLAbstractWindow {
  BSL_DECLARE_RUNTIME_CLASS(MGLGenericWindow)

 public:
  // Both may be null; the window's view framework owns the producer.
  explicit MGLGenericWindow(MGLWindowViewProducer *producer = nullptr,
                            SSystem::SEnvironmentInterface *environment = nullptr);
  ~MGLGenericWindow() override;

  MGLError CreateDisplay(const wchar_t *caption, int32_t level, uint32_t width, uint32_t height, int32_t value1,
                         int32_t value2) override;
  MGLError CloseDisplay() override;
  uint64_t GetOptionalFlags() override { return optionalFlags_; }
  void SetOptionalFlags(uint64_t flags) override;
  MGLError ChangeCooperationLevel(int32_t level) override;
  int32_t GetCooperationLevel() override { return cooperationLevel_; }
  MGLError ChangeDisplaySize(int32_t width, int32_t height, int32_t value1, int32_t value2) override;
  MGLError GetDisplaySize(WindowSize *size) override;
  MGLError EnableChangePhysicalMode(bool enable) override { return enable ? -1 : 0; }
  MGLError EnableZBuffer(bool enable) override;
  MGLError SetStereoDisplayMode(const wchar_t *mode, uint64_t flags) override;
  bool IsSupportedStereoDisplayMode(const wchar_t *mode) override;
  MGLError InitWindowPosition(int32_t x, int32_t y, const WindowSize *size) override;
  MGLError GetNormalWindowPosition(WindowPoint *position, WindowSize *size) override;
  MGLError GetInternalDisplayPosition(WindowRect *render, WindowRect *display) override;
  MGLError SetExteriorBackgroundFrame(uint32_t flags, uint32_t colour, SSystem::SObject *const *images) override;
  MGLError CreateWindow(const wchar_t *caption, uint32_t width, uint32_t height, uint32_t flags,
                        MGLAbstractWindow *parent) override;
  MGLError CloseWindow() override;
  MGLError SetWindowLayout(int32_t mode, int32_t x, int32_t y) override;
  void ScreenPositionFromClient(WindowVector *point) override;
  void ClientPositionFromScreen(WindowVector *point) override;
  MGLError PostUpdate(const WindowRect *region = nullptr) override;
  MGLError UpdateWindow(FramePacer *frameTimer) override;
  MGLError ProcessUserInput(uint64_t) override { return open_ ? 0 : 1; }
  MGLError PostRenderingThread(SSystem::SProcedure *procedure, int32_t mode) override;
  MGLError RunOnRenderingThread(SSystem::SProcedure *procedure) override { return PostRenderingThread(procedure, 0); }
  bool IsWindowActive() override;
  MGLError SetWindowCaption(const wchar_t *caption) override;
  MGLError ShowCursor(bool show) override;
  bool IsShowCursor() override;
  MGLError SetCursor(void *) override { return -1; }
  MGLError MoveCursorPosition(int32_t x, int32_t y, uint32_t flag) override;
  MGLError GetCursorPosition(WindowPoint *position, int32_t pointer) override;
  uint32_t GetMonitorFrequency() override;
  MGLError AttachMenu(void *) override { return -1; }
  int32_t CaptureMouse(int32_t value) override;
  int32_t ReleaseMouse(int32_t value) override;
  void *GetRenderContext(int32_t value) override;
  void ReleaseRenderContext(void *context) override;
  S3DRenderDevice *GetRenderDevice() override;
  MGLWindowViewProducer *GetWindowProducer() const { return framework_.GetProducer(); }

  MGLError CreateWindowSimply(const wchar_t *caption, uint32_t width, uint32_t height);
  MGLError CloseWindowSimply();
  // Renders a frame for a caller that reads the pixels itself: the callback runs with the GL
  // context current and the frame in the back buffer; true when drawn and the callback agreed.
  bool DrawSDLSnapshot(bool (*callback)(SDL_Window *, void *), void *user);

  // The SDL thread's side (SDL main thread only).
  void HandleEvent(const SDL_Event &event);
  void RenderFrame();
  void PaintWindow();
  void TickWindow();
  void UpdateLayout();
  void OnDisplaySizeChanged(int32_t width, int32_t height);
  void SendCommand(const char16_t *command, uint64_t parameter = 0);
  void DispatchKeyDown(int32_t virtualKey);
  void DispatchKeyUp(int32_t virtualKey);
  void OnPointerDown(int32_t id, double x, double y);
  void OnPointerUp(int32_t id, double x, double y);
  void OnPointerMove(int32_t id, double x, double y);

  MGLWindowViewFramework &GetViewFramework() { return framework_; }
  SSystem::SSignalEvent &GetFramePaintedEvent() { return framePainted_; }
  MGLWindowIdleCallback *SetIdleCallback(MGLWindowIdleCallback *callback);
  bool IsOpen() const { return open_; }
  MGLAbstractWindow *GetParentWindow() const { return parent_.Get(); }
  size_t GetChildCount() const { return children_.size(); }
  WindowSize GetViewSize() const { return viewSize_; }
  WindowPoint GetWindowPosition() const { return windowPosition_; }
  WindowSize GetWindowSize() const { return windowSize_; }
  WindowSize GetDisplayPixelSize() const { return displaySize_; }
  int32_t GetPrimaryPointer() const { return primaryPointer_; }
  bool IsPrimaryDown() const { return primaryDown_; }
  WindowVector GetPointerPosition() const;
  // Where the primary pointer is, in display pixels (also fed by the script window's pointer
  // record).
  void SetPointerPosition(const WindowVector &position);
  int32_t GetTouchCount() const { return touchCount_; }

 private:
  friend struct WindowBodies;

  // One step of the SDL thread on the window (a frame, an event, a snapshot, a rendering
  // request run inline): the window held from above for the whole step and its lock tried with
  // a zero time-out. A callback the step reaches may let go of the window; it then ends only
  // here, after the step is done with it, once the lock is given back.
  class FrameStep {
   public:
    explicit FrameStep(MGLGenericWindow *window) : hold_(window->GetHoldTarget()), window_(window) {}
    ~FrameStep() {
      if (locked_) window_->Unlock();
    }
    FrameStep(const FrameStep &) = delete;
    FrameStep &operator=(const FrameStep &) = delete;
    // Tries the lock once; true when the step may run.
    bool Lock() { return locked_ = locked_ || window_->TryLockWindow(); }

   private:
    MGLObjectHold hold_;
    MGLGenericWindow *window_;
    bool locked_ = false;
  };

  bool TryLockWindow() { return Lock(0) == 0; }
  void StoreCaption(const wchar_t *caption);
  std::shared_ptr<kestrin::platform::sdl::SDLWindowState> FindState();
  MGLError CreationBody(bool &retry, bool callerIsMain);
  MGLError CloseBody(bool &retry, bool callerIsMain);
  MGLError ChangeDisplaySizeBody(bool &retry, bool callerIsMain, int32_t width, int32_t height);
  void ReleaseGlObjects(const std::shared_ptr<kestrin::platform::sdl::SDLWindowState> &state);
  void AddChild(MGLGenericWindow *child);
  void RemoveChild(MGLGenericWindow *child);
  void MouseEvent(const SDL_Event &event);
  void WheelEvent(const SDL_Event &event);
  void TouchEvent(kestrin::platform::sdl::SDLWindowState &state, const SDL_Event &event);
  void PublishCurrentSecondary();
  bool HandleFrameSteps(const std::shared_ptr<kestrin::platform::sdl::SDLWindowState> &state);
  // Whether the frame due now waits for a thread still using the lock after a contended frame.
  bool YieldsToLockHolder(kestrin::platform::sdl::SDLWindowState &state, uint64_t now);

  SSystem::SEnvironmentInterface *environment_;
  MGLWindowViewFramework framework_;
  SSystem::SCriticalSection windowSection_;
  MGLWindowIdleCallback *idleCallback_ = nullptr;
  SSystem::SSharableMutex *windowLock_;
  std::atomic<bool> open_{false};  // read by any thread
  bool isDisplay_ = false;
  bool fullScreen_ = false;
  bool creationFlag_ = false;
  SSystem::SString caption_;
  int32_t cooperationLevel_ = 0;
  std::atomic<uint64_t> optionalFlags_{0};
  WindowSize viewSize_{};
  WindowSize viewSizeCopy_{};
  int32_t displayValues_[2] = {};
  int32_t layoutMode_ = 0;
  WindowRect layoutRect_{};
  WindowPoint windowPosition_{};
  WindowSize windowSize_{};
  WindowSize displaySize_{};
  int32_t touchCount_ = 0;
  // The primary pointer, written on the SDL thread under the reference lock (GetCursorPosition
  // reads it under that lock from any thread).
  std::atomic<int32_t> primaryPointer_{0};
  std::atomic<bool> primaryDown_{false};
  WindowVector pointerPosition_{};
  SSystem::SSmartReference<MGLAbstractWindow> parent_;
  std::vector<std::unique_ptr<SSystem::SSyncReference>> children_;
  SSystem::SSignalEvent framePainted_;
  // Whether the last tick or paint kept another thread waiting for the lock (SDL thread only).
  bool paintContended_ = false;
};

// The two classes the engine names its windows by; neither adds anything.
class MGLOpenGLWindow : public MGLGenericWindow {
 public:
  using MGLGenericWindow::MGLGenericWindow;
};

class MGLWindow : public MGLOpenGLWindow {
 public:
  using MGLOpenGLWindow::MGLOpenGLWindow;
};

}  // namespace MovenaGL
