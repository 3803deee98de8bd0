// The native half of a script Window: a window sprite whose mouse and key input passes through
// two proxies (the Window's input filter sees each event ahead of or behind the window's own
// listeners, and the last pointer is recorded for "CallMouseMove"), whose commands go to the
// Window's queue, and whose frame preparation can be held while the script changes its sprites
// ("SyncTimePaint" / "AsyncTimePaint").
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "bindings/lindrel/objects/window/bvs_window.h"

class BVSWindow::WindowBridge : public MovenaGL::MGLWindowSprite {
 public:
  class MouseProxy : public MovenaGL::MGLMouseInterface {
   public:
    explicit MouseProxy(WindowBridge *bridge) : bridge_(bridge) {}
    bool OnMouseMove(MovenaGL::MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;
    bool OnMouseLeave(MovenaGL::MGLAbstractWindow *window, uint32_t flags) override;
    bool OnMouseWheel(MovenaGL::MGLAbstractWindow *window, int32_t delta, int32_t x, int32_t y,
                      uint32_t flags) override;
    bool OnButtonDown(MovenaGL::MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;
    bool OnButtonUp(MovenaGL::MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;
    bool OnButtonDblClk(MovenaGL::MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;

   private:
    bool Button(MovenaGL::MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags, int kind);
    WindowBridge *bridge_;
  };

  class KeyProxy : public MovenaGL::MGLKeyInterface {
   public:
    explicit KeyProxy(WindowBridge *bridge) : bridge_(bridge) {}
    bool OnKeyDown(MovenaGL::MGLAbstractWindow *window, uint32_t key, uint32_t flags) override;
    bool OnKeyUp(MovenaGL::MGLAbstractWindow *window, uint32_t key, uint32_t flags) override;
    void OnSetFocus(MovenaGL::MGLAbstractWindow *window) override;
    void OnKillFocus(MovenaGL::MGLAbstractWindow *window) override;

   private:
    bool Key(MovenaGL::MGLAbstractWindow *window, uint32_t key, uint32_t flags, bool down);
    WindowBridge *bridge_;
  };

  class CommandListener : public MovenaGL::MGLSpriteKeyListener {
   public:
    explicit CommandListener(WindowBridge *bridge) : bridge_(bridge) {}
    bool OnCommand(MovenaGL::MGLSprite *sprite, const wchar_t *command, int64_t param, int64_t code,
                   int32_t priority, bool overwritable) override;

   private:
    WindowBridge *bridge_;
  };

  // A null producer is the OpenGL window producer (owned by the window either way).
  WindowBridge(BVSWindow *owner, MovenaGL::MGLWindowViewProducer *producer);
  ~WindowBridge() override;

  void PrepareFrame() override;
  bool PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                   bool overwritable) override;

  // Routes the window's view mouse and key input through the proxies (once per display).
  void InstallProxies();
  // The display closes: every paint wait ends and synchronous paint is off.
  void BeginClosing();
  void EndClosing();
  // 0 a frame started, 1 closing, 2 the context stopped, 4 time-out (negative: no limit).
  int32_t SyncTimePaint(BVSContextServices *context, int32_t timeoutMs);
  void AsyncTimePaint();
  void ReplayMouseMove();
  void SetSnapshotting(bool on) { snapshotting_.exchange(on); }
  uint64_t GetFrameCount();

  // The Window, or null once it has ended (the bridge may outlive it while a dispatch runs on
  // it). Read under the filter lock where the Window may end on another thread.
  BVSWindow *GetOwner() const { return owner_.load(); }
  // The Window ends: nothing here reaches it from now on.
  void ForgetOwner();
  // Held while the proxies deliver to the Window's filter and while the filter's link changes;
  // the bridge's, so that a proxy still holds it after the Window has ended inside the event.
  std::recursive_mutex &GetFilterLock() { return filterLock_; }
  MouseProxy &GetMouseProxy() { return mouseProxy_; }
  KeyProxy &GetKeyProxy() { return keyProxy_; }
  MovenaGL::MGLMouseInterface *GetSavedMouse() const { return savedMouse_; }

  // The thread's Window whose mouse handling is running, or null.
  static BVSWindow *CallbackWindow();

 private:
  friend class MouseProxy;
  friend class KeyProxy;
  void RecordPointer(int32_t x, int32_t y, uint32_t flags);

  std::recursive_mutex filterLock_;
  // Cleared under the filter lock when the Window ends.
  std::atomic<BVSWindow *> owner_;
  MouseProxy mouseProxy_;
  KeyProxy keyProxy_;
  CommandListener commandListener_;
  MovenaGL::MGLMouseInterface *savedMouse_ = nullptr;
  MovenaGL::MGLKeyInterface *savedKey_ = nullptr;
  std::mutex paintMutex_;
  std::condition_variable paintSignal_;
  bool syncPaint_ = false;
  bool closing_ = false;
  uint64_t frameCount_ = 0;
  int32_t lastX_ = 0, lastY_ = 0;
  uint32_t lastFlags_ = 0;
  bool lastValid_ = false;
  std::atomic<bool> snapshotting_{false};
};

// The freeze table's entry of a window: whether it is frozen; with forget, the entry goes
// whatever its count (the display closes) and the answer is false.
bool BVSWindowFrozenEntry(const MovenaGL::MGLGenericWindow *window, bool forget);
