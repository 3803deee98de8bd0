// The window sprite: at once the root sprite of a tree and the platform window that shows it.
// The window calls the tree's paint, timer, mouse, key, character and command interfaces
// (members of this object); the object also owns a second root, the direct root, drawn over the
// main tree in window pixels and hit-tested in window pixels through the window sprite's own
// paint and mouse interfaces. Procedures can be queued to run on a worker thread on the
// window's behalf, and frame-end events are signalled once when the next frame has been painted.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/window/mglx_sprite_window_key.h"
#include "common/movenaglx/sprite/window/mglx_sprite_window_mouse.h"
#include "common/movenaglx/sprite/window/mglx_sprite_window_paint.h"
#include "common/movenaglx/sprite/window/mglx_window_stopwatch.h"
#include "platform/sdl/window/mgl_generic_window.h"
#include "system/thread/s_event_signal_notifier.h"
#include "system/thread/s_procedure_queue.h"

namespace SSystem {
class SThread;
}

namespace MovenaGL {

class MGLWindowSprite : public MGLSprite,
                        public MGLWindow,
                        public MGLWindowMonitorInterface,
                        public MGLPaintInterface,
                        public MGLMouseInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLWindowSprite)

 public:
  // The second root, drawn over the main tree in window pixels.
  class DirectSprite : public MGLSprite {
    BSL_DECLARE_RUNTIME_CLASS(DirectSprite)

   public:
    explicit DirectSprite(MGLWindowSprite *window = nullptr) : window_(window) {}
    void PostUpdate(const MGLSpriteRect *rect) override;
    bool PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                     bool overwritable) override;
    MGLWindowSprite *GetWindow() const { return window_; }

   private:
    MGLWindowSprite *window_;
  };

  // A window sprite on the OpenGL window producer.
  MGLWindowSprite();
  // A window sprite on the given producer (owned by the window; may be null).
  explicit MGLWindowSprite(MGLWindowViewProducer *producer);
  ~MGLWindowSprite() override;
  MGLWindowSprite(const MGLWindowSprite &) = delete;
  MGLWindowSprite &operator=(const MGLWindowSprite &) = delete;

  using MGLMouseInterface::OnButtonDblClk;
  using MGLMouseInterface::OnButtonDown;
  using MGLMouseInterface::OnButtonUp;
  using MGLMouseInterface::OnMouseLeave;
  using MGLMouseInterface::OnMouseMove;
  using MGLMouseInterface::OnMouseWheel;
  using MGLSprite::OnButtonDblClk;
  using MGLSprite::OnButtonDown;
  using MGLSprite::OnButtonUp;
  using MGLSprite::OnMouseLeave;
  using MGLSprite::OnMouseMove;
  using MGLSprite::OnMouseWheel;

  // Sprite operations.
  void OnTimer(uint32_t elapsed) override;
  void PrepareFrame() override;
  void FinishFrame() override;
  void PostUpdate(const MGLSpriteRect *rect) override;
  bool GetFillBackColor(uint32_t *argb) override;
  int32_t SetFillBackColor(uint32_t argb, bool fill) override;
  int32_t SetMouseCapture() override;
  int32_t ReleaseMouseCapture() override;
  bool PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                   bool overwritable) override;
  const wchar_t *GetElementName() override { return L"WindowSprite"; }
  const wchar_t *GetSerialClassName() override { return L"RuxalTez4.WindowSprite"; }

  // The lock of both the sprite and the window: the process-wide system lock.
  int32_t Lock(int64_t timeoutMs) override;
  int32_t LockAt(const char *sourceFile, int32_t line, int64_t timeoutMs) override;
  int32_t Unlock() override;
  int32_t ReleaseAllLocks() override;
  int32_t RestoreLocks(int32_t count) override;
  int32_t GetLockCount() override;
  // The script's box links the sprite part.
  MGLObject *GetHoldTarget() override { return static_cast<MGLSprite *>(this); }

  // Monitor.
  void AddFrameEndEvent(SSystem::SSignalEvent *event) override;
  bool GetFrameStatus(double *elapsedMs) override;

  // Procedures run on the window's worker thread. The completion event may be null; an owned
  // procedure is deleted after it ran (or when cancelled).
  void *PostWindowProcedure(SSystem::SProcedure *procedure, SSystem::SSignalEvent *completion, bool owned,
                            bool sequencePoint);
  bool CancelWindowProcedure(void *handle);
  // Waits until the queue is empty: 0, or 4 on time-out (-1 waits without limit).
  int32_t WaitWindowProcedures(int32_t timeoutMs);

  // Window operations.
  MGLError CreateDisplay(const wchar_t *caption, int32_t mode, uint32_t width, uint32_t height, int32_t depth,
                         int32_t option) override;
  MGLError CloseDisplay() override;
  MGLError CreateWindow(const wchar_t *caption, uint32_t width, uint32_t height, uint32_t flags,
                        MGLAbstractWindow *parent) override;
  MGLError CloseWindow() override;
  MGLError ShowCursor(bool show) override;

  // Direct-layer paint interface.
  void OnPaint(MGLAbstractWindow *window, void *renderContext) override;
  void OnPrepareFrame(MGLAbstractWindow *window) override;
  void OnFinishFrame(MGLAbstractWindow *window) override;

  // Direct-layer mouse interface (window pixels).
  bool OnMouseMove(MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;
  bool OnMouseLeave(MGLAbstractWindow *window, uint32_t flags) override;
  bool OnMouseWheel(MGLAbstractWindow *window, int32_t delta, int32_t x, int32_t y, uint32_t flags) override;
  bool OnButtonDown(MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;
  bool OnButtonUp(MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;
  bool OnButtonDblClk(MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;

  // With on, the tree's timers run from the tree paint interface's clock; off stops them.
  void EnableSpriteTimer(bool on);
  // Hides the cursor after this many milliseconds without movement; -1 turns it off.
  void SetAutoHideCursor(int32_t ms) { autoHideMs_.store(ms, std::memory_order_relaxed); }
  int32_t GetAutoHideCursor() const { return autoHideMs_.load(std::memory_order_relaxed); }
  DirectSprite *GetDirectRoot() { return &direct_; }

  // Offers the pointer's current position to the tree again (after content scrolled under it).
  void UpdateMouseHover();

  // The window sprite that shows the sprite (the point, when given, mapped on the way into the
  // window sprite's coordinates), or null.
  static MGLWindowSprite *FindWindowSprite(MGLSprite *sprite, double *point = nullptr);

  MGLSpriteWindowPaintInterface &GetTreePaintInterface() { return treePaint_; }
  MGLSpriteWindowMouseInterface &GetTreeMouseInterface() { return treeMouse_; }
  MGLSpriteWindowKeyInterface &GetTreeKeyInterface() { return treeKey_; }

 private:
  void InstallInterfaces();
  void StopProcedureWorker();
  bool StartProcedureWorker();

  MGLSpriteWindowPaintInterface treePaint_;
  MGLSpriteWindowMouseInterface treeMouse_;
  MGLSpriteWindowKeyInterface treeKey_;
  DirectSprite direct_;
  MGLWindowStopwatch cursorIdle_;
  std::atomic<bool> frameInProgress_{false};
  MGLWindowStopwatch frameClock_;
  SSystem::SEventSignalNotifier frameEndEvents_;
  // The worker: started on the first posted procedure, guarded by workerSection_.
  SSystem::SCriticalSection workerSection_;
  std::atomic<bool> workerStarted_{false};
  std::atomic<SSystem::SThread *> workerThread_{nullptr};
  // A worker that was stopped from one of its own procedures (the window closed from within)
  // and may still be finishing it; guarded by workerSection_.
  SSystem::SThread *leavingWorker_ = nullptr;
  SSystem::SProcedureQueue procedures_;
  bool fillBackground_ = true;
  uint32_t fillColour_ = 0;
  int32_t lastPointer_[2] = {-1, -1};
  std::atomic<int32_t> autoHideMs_{-1};
};

}  // namespace MovenaGL
