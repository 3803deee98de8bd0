#include "bindings/lindrel/objects/window/window_bridge.h"

#include <atomic>

#include <limits>
#include <unordered_map>

#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/render/context/mgl_drawing_cut.h"
#include "common/movenagl/window/mgl_window_view_producer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "system/thread/system_locks.h"

namespace {

thread_local BVSWindow *g_callbackWindow = nullptr;

// Sets the thread's callback window for a scope and puts the previous one back.
class CallbackWindowScope {
 public:
  explicit CallbackWindowScope(BVSWindow *window) : previous_(g_callbackWindow) { g_callbackWindow = window; }
  ~CallbackWindowScope() { g_callbackWindow = previous_; }
  CallbackWindowScope(const CallbackWindowScope &) = delete;
  CallbackWindowScope &operator=(const CallbackWindowScope &) = delete;

 private:
  BVSWindow *previous_;
};

constexpr uint32_t kDistinctPointer = 0x01000000;
constexpr uint32_t kPointerMask = 0x0100FFFF;

// The filter's button codes (Windows virtual-key numbering) for the button index of the flags.
int32_t FilterButtonCode(uint32_t flags) {
  switch ((flags >> 16) & 0xFF) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 5;
    default: return 6;
  }
}

struct SystemLockScope {
  SystemLockScope() {
    if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Lock(-1);
  }
  ~SystemLockScope() {
    if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Unlock();
  }
};

}  // namespace

BVSWindow *BVSWindow::WindowBridge::CallbackWindow() { return g_callbackWindow; }

BVSWindow::WindowBridge::WindowBridge(BVSWindow *owner, MovenaGL::MGLWindowViewProducer *producer)
    : MovenaGL::MGLWindowSprite(producer != nullptr ? producer : new MovenaGL::MGLOpenGLWindowProducer()), owner_(owner), mouseProxy_(this), keyProxy_(this),
      commandListener_(this) {
  SetOptionalFlags(4);
  GetTreeKeyInterface().SetListener(&commandListener_);
}

BVSWindow::WindowBridge::~WindowBridge() { GetTreeKeyInterface().SetListener(nullptr); }

void BVSWindow::WindowBridge::ForgetOwner() {
  std::lock_guard<std::recursive_mutex> hold(filterLock_);
  // A Window ending inside its own mouse handling is this thread's callback window no longer.
  if (g_callbackWindow == owner_.load()) g_callbackWindow = nullptr;
  owner_ = nullptr;
}

bool BVSWindow::WindowBridge::PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                                          bool overwritable) {
  // The Window's end closes the display first: only the dispatch it ended in can still post.
  BVSWindow *owner = owner_.load();
  return owner != nullptr && owner->PostCommand(command, code, param, priority, overwritable);
}

bool BVSWindow::WindowBridge::CommandListener::OnCommand(MovenaGL::MGLSprite *, const wchar_t *command, int64_t param,
                                                         int64_t code, int32_t priority, bool overwritable) {
  return bridge_->PostCommand(command, param, code, priority, overwritable);
}

void BVSWindow::WindowBridge::InstallProxies() {
  Lock(-1);
  // The game's sprites hang in the main tree, which the window reaches through its view mouse
  // interface; the direct layer keeps its own.
  if (GetViewMouseInterface() != &mouseProxy_) {
    savedMouse_ = GetViewMouseInterface() != nullptr ? GetViewMouseInterface() : &GetTreeMouseInterface();
  } else if (savedMouse_ == nullptr) {
    savedMouse_ = &GetTreeMouseInterface();
  }
  if (GetKeyInterface() != &keyProxy_) {
    savedKey_ = GetKeyInterface() != nullptr ? GetKeyInterface() : &GetTreeKeyInterface();
  } else if (savedKey_ == nullptr) {
    savedKey_ = &GetTreeKeyInterface();
  }
  SetViewMouseInterface(&mouseProxy_);
  SetKeyInterface(&keyProxy_);
  Unlock();
}

void BVSWindow::WindowBridge::BeginClosing() {
  std::lock_guard<std::mutex> hold(paintMutex_);
  syncPaint_ = false;
  closing_ = true;
  paintSignal_.notify_all();
}

void BVSWindow::WindowBridge::EndClosing() {
  std::lock_guard<std::mutex> hold(paintMutex_);
  closing_ = false;
}

uint64_t BVSWindow::WindowBridge::GetFrameCount() {
  std::lock_guard<std::mutex> hold(paintMutex_);
  return frameCount_;
}

// --- Frames ---

void BVSWindow::WindowBridge::PrepareFrame() {
  if (!snapshotting_.load()) {
    std::unique_lock<std::mutex> hold(paintMutex_);
    ++frameCount_;
    paintSignal_.notify_all();
    if (syncPaint_ && !closing_) {
      // A script that holds or waits for the system lock must be able to run while the frame
      // waits for it; the frame takes its holds back afterwards.
      const int32_t holds = SSystem::SystemLock != nullptr ? SSystem::SystemLock->UnlockAll() : 0;
      const uint64_t deadline = BVSWindow::NowNs() + 100000000;
      while (syncPaint_ && !closing_ && BVSWindow::NowNs() < deadline) {
        BVSWindow::WaitUntil(paintSignal_, hold, deadline);
      }
      hold.unlock();
      if (holds > 0) SSystem::SystemLock->LockRestore(holds);
    }
  }
  MovenaGL::MGLWindowSprite::PrepareFrame();
}

int32_t BVSWindow::WindowBridge::SyncTimePaint(BVSContextServices *context, int32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(paintMutex_);
  if (closing_) return 1;
  syncPaint_ = true;
  const uint64_t frame = frameCount_;
  const uint64_t limit = timeoutMs < 0 ? std::numeric_limits<int32_t>::max() : static_cast<uint64_t>(timeoutMs);
  const uint64_t deadline = BVSWindow::NowNs() + limit * 1000000;
  for (;;) {
    if (frameCount_ != frame || closing_) return closing_ ? 1 : 0;
    if (context != nullptr && context->GetExecutionState() != BVSContextServices::kRunning) return 2;
    const uint64_t now = BVSWindow::NowNs();
    if (now >= deadline) return 4;
    BVSWindow::WaitUntil(paintSignal_, hold, std::min(deadline, now + 10000000));
  }
}

void BVSWindow::WindowBridge::AsyncTimePaint() {
  std::lock_guard<std::mutex> hold(paintMutex_);
  syncPaint_ = false;
  paintSignal_.notify_all();
}

// --- Pointer record ---

void BVSWindow::WindowBridge::RecordPointer(int32_t x, int32_t y, uint32_t flags) {
  if (lastValid_ && (lastFlags_ & flags & kDistinctPointer) != 0 && ((lastFlags_ ^ flags) & 0xFFFF) != 0) return;
  lastX_ = x;
  lastY_ = y;
  lastFlags_ = flags;
  lastValid_ = true;
  // The window keeps where its primary pointer is; with a display the point is first taken
  // into the view and placed by the window's normal position.
  SystemLockScope lock;
  if ((flags & 0xFFFF) != (static_cast<uint32_t>(GetPrimaryPointer()) & 0xFFFF)) return;
  double point[2] = {static_cast<double>(x), static_cast<double>(y)};
  MovenaGL::MGLWindowViewProducer *producer = GetViewFramework().GetProducer();
  if (producer != nullptr && IsOpen()) {
    producer->WindowToViewPoint(point);
    const MovenaGL::WindowPoint normal = GetWindowPosition();
    if (normal.x != std::numeric_limits<int32_t>::min()) point[0] += normal.x;
    if (normal.y != std::numeric_limits<int32_t>::min()) point[1] += normal.y;
  }
  SetPointerPosition({point[0], point[1]});
}

void BVSWindow::WindowBridge::ReplayMouseMove() {
  SystemLockScope lock;
  if (!lastValid_ || savedMouse_ == nullptr) return;
  CallbackWindowScope callback(owner_.load());
  savedMouse_->OnMouseMove(this, lastX_, lastY_, lastFlags_);
}

// --- Mouse proxy ---
// The listeners the proxies deliver to may let go of the Window: the dispatch holds the bridge,
// but the Window ends at once and clears its link, so after each delivery the proxies look at
// the Window again and leave it alone once it has gone. Its filter lock is the bridge's.

bool BVSWindow::WindowBridge::MouseProxy::OnMouseMove(MovenaGL::MGLAbstractWindow *window, int32_t x, int32_t y,
                                                      uint32_t flags) {
  bridge_->RecordPointer(x, y, flags);
  std::lock_guard<std::recursive_mutex> hold(bridge_->filterLock_);
  BVSWindow *owner = bridge_->owner_.load();
  if (owner == nullptr) return false;
  CallbackWindowScope callback(owner);
  BVSInputFilter *filter = owner->GetInputFilter();
  if (filter != nullptr && owner->GetFilterMode() == 0) filter->UpdateCursorPosition(x, y);
  MovenaGL::MGLMouseInterface *saved = bridge_->savedMouse_;
  const bool result = saved != nullptr && saved->OnMouseMove(window, x, y, flags);
  // The listeners may have closed or ended the filter, or ended the Window.
  owner = bridge_->owner_.load();
  filter = owner != nullptr ? owner->GetInputFilter() : nullptr;
  if (filter != nullptr && owner->GetFilterMode() == 1) filter->UpdateCursorPosition(x, y);
  return result;
}

bool BVSWindow::WindowBridge::MouseProxy::OnMouseLeave(MovenaGL::MGLAbstractWindow *window, uint32_t flags) {
  if (((bridge_->lastFlags_ ^ flags) & kPointerMask) == 0) bridge_->lastValid_ = false;
  BVSWindow *owner = bridge_->owner_.load();
  if (owner == nullptr) return false;
  CallbackWindowScope callback(owner);
  MovenaGL::MGLMouseInterface *saved = bridge_->savedMouse_;
  return saved != nullptr && saved->OnMouseLeave(window, flags);
}

bool BVSWindow::WindowBridge::MouseProxy::OnMouseWheel(MovenaGL::MGLAbstractWindow *window, int32_t delta, int32_t x,
                                                       int32_t y, uint32_t flags) {
  std::lock_guard<std::recursive_mutex> hold(bridge_->filterLock_);
  BVSWindow *owner = bridge_->owner_.load();
  if (owner == nullptr) return false;
  CallbackWindowScope callback(owner);
  BVSInputFilter *filter = owner->GetInputFilter();
  if (filter != nullptr && owner->GetFilterMode() == 0 && filter->OnMouseWheel(delta, x, y)) return true;
  MovenaGL::MGLMouseInterface *saved = bridge_->savedMouse_;
  const bool result = saved != nullptr && saved->OnMouseWheel(window, delta, x, y, flags);
  owner = bridge_->owner_.load();  // the listeners may have closed or ended the filter or the Window
  filter = owner != nullptr ? owner->GetInputFilter() : nullptr;
  if (filter == nullptr || result) return result;
  return owner->GetFilterMode() == 1 && filter->OnMouseWheel(delta, x, y);
}

// kind: 0 down, 1 up, 2 double click (offered to the filter as a press).
bool BVSWindow::WindowBridge::MouseProxy::Button(MovenaGL::MGLAbstractWindow *window, int32_t x, int32_t y,
                                                 uint32_t flags, int kind) {
  bridge_->RecordPointer(x, y, flags);
  bool result = false;
  {
    std::lock_guard<std::recursive_mutex> hold(bridge_->filterLock_);
    BVSWindow *owner = bridge_->owner_.load();
    if (owner == nullptr) return false;
    CallbackWindowScope callback(owner);
    BVSInputFilter *filter = owner->GetInputFilter();
    const int32_t code = FilterButtonCode(flags);
    const bool pushed = kind != 1;
    if (filter != nullptr && owner->GetFilterMode() == 0 && filter->OnMouseButton(code, pushed, x, y)) {
      result = true;
    } else {
      MovenaGL::MGLMouseInterface *saved = bridge_->savedMouse_;
      if (saved != nullptr) {
        result = kind == 0   ? saved->OnButtonDown(window, x, y, flags)
                 : kind == 1 ? saved->OnButtonUp(window, x, y, flags)
                             : saved->OnButtonDblClk(window, x, y, flags);
      }
      owner = bridge_->owner_.load();  // the listeners may have closed or ended the filter or the Window
      filter = owner != nullptr ? owner->GetInputFilter() : nullptr;
      if (filter != nullptr && !result) {
        result = owner->GetFilterMode() == 1 && filter->OnMouseButton(code, pushed, x, y);
      }
    }
  }
  if (kind == 1 && (flags & kDistinctPointer) != 0 && ((flags ^ bridge_->lastFlags_) & kPointerMask) == 0) {
    bridge_->lastValid_ = false;
  }
  return result;
}

bool BVSWindow::WindowBridge::MouseProxy::OnButtonDown(MovenaGL::MGLAbstractWindow *window, int32_t x, int32_t y,
                                                       uint32_t flags) {
  return Button(window, x, y, flags, 0);
}

bool BVSWindow::WindowBridge::MouseProxy::OnButtonUp(MovenaGL::MGLAbstractWindow *window, int32_t x, int32_t y,
                                                     uint32_t flags) {
  return Button(window, x, y, flags, 1);
}

bool BVSWindow::WindowBridge::MouseProxy::OnButtonDblClk(MovenaGL::MGLAbstractWindow *window, int32_t x, int32_t y,
                                                         uint32_t flags) {
  return Button(window, x, y, flags, 2);
}

// --- Key proxy ---

bool BVSWindow::WindowBridge::KeyProxy::Key(MovenaGL::MGLAbstractWindow *window, uint32_t key, uint32_t flags,
                                            bool down) {
  CallbackWindowScope callback(nullptr);
  std::lock_guard<std::recursive_mutex> hold(bridge_->filterLock_);
  BVSWindow *owner = bridge_->owner_.load();
  if (owner == nullptr) return false;
  BVSInputFilter *filter = owner->GetInputFilter();
  if (filter != nullptr && owner->GetFilterMode() == 0 && filter->OnKeyEvent(key, flags, down)) return true;
  MovenaGL::MGLKeyInterface *saved = bridge_->savedKey_;
  const bool result = saved != nullptr && (down ? saved->OnKeyDown(window, key, flags) : saved->OnKeyUp(window, key, flags));
  owner = bridge_->owner_.load();  // the listeners may have closed or ended the filter or the Window
  filter = owner != nullptr ? owner->GetInputFilter() : nullptr;
  if (filter == nullptr || result) return result;
  return owner->GetFilterMode() == 1 && filter->OnKeyEvent(key, flags, down);
}

bool BVSWindow::WindowBridge::KeyProxy::OnKeyDown(MovenaGL::MGLAbstractWindow *window, uint32_t key, uint32_t flags) {
  return Key(window, key, flags, true);
}

bool BVSWindow::WindowBridge::KeyProxy::OnKeyUp(MovenaGL::MGLAbstractWindow *window, uint32_t key, uint32_t flags) {
  return Key(window, key, flags, false);
}

void BVSWindow::WindowBridge::KeyProxy::OnSetFocus(MovenaGL::MGLAbstractWindow *window) {
  if (bridge_->savedKey_ != nullptr) bridge_->savedKey_->OnSetFocus(window);
}

void BVSWindow::WindowBridge::KeyProxy::OnKillFocus(MovenaGL::MGLAbstractWindow *window) {
  {
    std::lock_guard<std::recursive_mutex> hold(bridge_->filterLock_);
    BVSWindow *owner = bridge_->owner_.load();
    BVSInputFilter *filter = owner != nullptr ? owner->GetInputFilter() : nullptr;
    if (filter != nullptr) filter->ResetPushingState();
  }
  if (bridge_->savedKey_ != nullptr) bridge_->savedKey_->OnKillFocus(window);
}

// --- Freezing ---

namespace {

struct FrozenWindowTable {
  std::mutex mutex;
  std::unordered_map<const MovenaGL::MGLGenericWindow *, int32_t> counts;
};

FrozenWindowTable &FrozenWindows() {
  static auto *table = new FrozenWindowTable;
  return *table;
}

}  // namespace

bool BVSWindow::FreezePaint() {
  FrozenWindowTable &table = FrozenWindows();
  std::lock_guard<std::mutex> hold(table.mutex);
  ++table.counts[bridge_];
  return true;
}

bool BVSWindow::UnfreezePaint() {
  FrozenWindowTable &table = FrozenWindows();
  std::lock_guard<std::mutex> hold(table.mutex);
  const auto found = table.counts.find(bridge_);
  if (found == table.counts.end()) return false;
  if (--found->second <= 0) table.counts.erase(found);
  return true;
}

bool BVSWindowFrozenEntry(const MovenaGL::MGLGenericWindow *window, bool forget) {
  FrozenWindowTable &table = FrozenWindows();
  std::lock_guard<std::mutex> hold(table.mutex);
  if (forget) {
    table.counts.erase(window);
    return false;
  }
  return table.counts.count(window) != 0;
}

namespace {
std::atomic<bool> g_all_paint_held{false};
}  // namespace

void BVSWindow::HoldAllPaint(bool hold) {
  g_all_paint_held.store(hold, std::memory_order_relaxed);
  // A frame already being painted ends at its next sprite.
  MovenaGL::mglCutDrawing(hold);
}

bool BVSWindow::PaintHook(MovenaGL::MGLGenericWindow *window) {
  if (window == nullptr || g_all_paint_held.load(std::memory_order_relaxed)) return false;
  if (BVSWindowFrozenEntry(window, false)) return false;
  window->PaintWindow();
  // A frame the game's end cut short is not presented: the host keeps the last whole one.
  return !g_all_paint_held.load(std::memory_order_relaxed);
}
