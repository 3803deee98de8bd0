// The game script's "Window": a Sprite whose native sprite is shown in a platform window (the
// bridge, window_bridge.h). Besides the Sprite and Resource members it opens and closes the
// display, keeps the command queue the game polls with "GetCommand", holds an input filter's
// link, takes screen snapshots and lets the script freeze or synchronise painting.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/bsl_sync_object.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "bindings/lindrel/objects/input/bvs_input_filter.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"

namespace BVSWindowObjects {
class WindowBridgeOwner;
}

namespace MovenaGL {
class MGLGenericWindow;
class MGLWindowViewProducer;
}  // namespace MovenaGL

class BVSWindow : public BVSSprite, public InputFilterWindow {
  BSL_DECLARE_RUNTIME_CLASS(BVSWindow)

 public:
  class WindowBridge;

  struct Command {
    std::wstring shortId;
    std::wstring fullId;
    int64_t notification = 0;
    int64_t parameter = 0;
    int32_t priority = 0;
  };

  static constexpr int32_t kFirstMember = 2048;
  static constexpr int32_t kLastMember = 2084;
  static constexpr int32_t kRefreshMember = 2084;
  static constexpr int32_t kMaxSide = 16384;
  // A snapshot is a small picture of the screen (save previews): one of more pixels than a
  // 4096 x 4096 display is refused like a side out of range, before anything is allocated.
  static constexpr int64_t kMaxSnapshotPixels = int64_t{4096} * 4096;

  static const char kInvalidDisplaySize[];  // "Invalid Window display dimensions"
  static const char kInvalidWindowSize[];   // "Invalid Window dimensions"
  static const char kUnmatchedUnfreeze[];   // "UnfreezePaint without matching FreezePaint"

  // A Window on the OpenGL window producer; tests give their own producer (owned by the window).
  BVSWindow();
  explicit BVSWindow(MovenaGL::MGLWindowViewProducer *producer);
  ~BVSWindow() override;
  BVSWindow(const BVSWindow &) = delete;
  BVSWindow &operator=(const BVSWindow &) = delete;

  // ---- process-wide ----
  // The Window whose display was created last, or null.
  static BVSWindow *GetMainWindow();
  // Redraws and presents the main Window now, waiting for it: its result, 0 without one. The
  // window stays alive meanwhile: closing its display on another thread waits for the redraw.
  static int32_t UpdateMainWindow();
  // How many redraws of the main window are under way on any thread (for tests).
  static size_t MainWindowRedrawsUnderWay();
  // The window frame's paint: false while the window is frozen (nothing painted or presented).
  static bool PaintHook(MovenaGL::MGLGenericWindow *window);
  // Once the game's main has returned, its windows paint no further frame: tearing the game down
  // only removes what it showed, and the host keeps the last frame the game itself made. A frame
  // being painted then is cut short and not presented.
  static void HoldAllPaint(bool hold);
  // The clock of every timed wait here (null restores the real one).
  static void SetClockForTesting(const BSLWaitClock *clock);
  static uint64_t NowNs();
  static void WaitUntil(std::condition_variable &signal, std::unique_lock<std::mutex> &lock, uint64_t deadlineNs);

  // ---- command queue (window_command_queue.cpp) ----
  void QueueCommand(const wchar_t *id, int64_t notification, int64_t parameter, int32_t priority, bool replace,
                    bool matchParameter);
  // From the window side: refused (false) while the queue is disabled, except "ID_APP_EXIT".
  bool PostCommand(const wchar_t *id, int64_t notification, int64_t parameter, int32_t priority, bool replace);
  // 0 a command copied, 1 closed, 2 the context stopped, 4 time-out (negative: no limit).
  int32_t WaitCommand(BVSContextServices *context, Command &out, int32_t timeoutMs, bool remove);
  void SetQueueEnabled(bool enabled);
  bool IsQueueEnabled();
  // Drops every entry whose priority is not above the threshold (the caller holds no lock).
  void FlushCommands(bool enabled, int32_t threshold);
  std::vector<Command> CopyQueue();

  // ---- display ----
  int32_t CloseDisplay();
  void OnDisplayCreated();
  bool IsClosed();
  // 0, 1 without a display, 3 for a size outside 1..16384, else the buffer's failure code.
  int32_t TakeSnapshot(int32_t width, int32_t height);
  // Before a save preview: a fresh snapshot unless frozen or one younger than 100 ms exists.
  void RefreshSavePreview();
  MovenaGL::MGLSprite::Buffer *GetSnapshot() const { return snapshot_.get(); }
  bool FreezePaint();
  bool UnfreezePaint();
  WindowBridge *GetBridge() const { return bridge_; }

  // ---- the filter's link (the bridge's proxies hold filterLock while they deliver) ----
  std::recursive_mutex &GetFilterLock();
  BVSInputFilter *GetInputFilter() const { return inputFilter_; }
  int32_t GetFilterMode() const { return filterMode_; }

  // InputFilterWindow.
  void AttachInputFilter(BVSInputFilter *filter, int32_t mode) override;
  void ForgetInputFilter(BVSInputFilter *filter) override;
  void QueueCommand(const wchar_t *command, int32_t priority, bool replace) override;
  bool MoveLogicalCursor(double x, double y) override;
  BVSObject *GetWindowObject() override { return this; }

  // Object operations.
  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  void Recycle(BVSContextServices *context) override;
  MovenaGL::MGLImageObject *GetImage() override;

 private:
  const char *CallWindowMember(BVSContextServices *context, int32_t index, ObjectList &arguments);
  void InsertCommand(Command command, bool replace, bool matchParameter);

  // Owned through its link: a Window let go of inside its own event leaves the bridge to the
  // event's end.
  WindowBridge *bridge_ = nullptr;
  BVSWindowObjects::WindowBridgeOwner *bridgeOwner_ = nullptr;
  std::unique_ptr<MovenaGL::MGLSprite::Buffer> snapshot_;
  uint64_t snapshotTime_ = 0;
  std::mutex queueMutex_;
  std::condition_variable queueSignal_;
  std::deque<Command> queue_;
  // Script threads waiting on the window (for a command or a frame) with its locks given up:
  // another thread may let go of the window meanwhile. Its end answers them as closed and waits
  // for the last to leave before anything of it goes.
  class WaitingCall;
  std::mutex waitsMutex_;
  std::condition_variable waitsEnded_;
  int32_t waits_ = 0;
  bool queueEnabled_ = true;
  bool closed_ = true;
  BVSInputFilter *inputFilter_ = nullptr;
  int32_t filterMode_ = 0;
};
