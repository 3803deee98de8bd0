/*
 * Implements a script-visible window: a sprite whose native part hangs under a WindowBridge,
 * through which the display is closed, drawn and measured. One window at a time is the main one,
 * set when its display is created and cleared when that window closes; its redraws are recorded so
 * that a close on another thread waits for them. Snapshots are read back from the display or the
 * latest frame, or else drawn from the sprites, and serve as the window's image. Closing and
 * destruction take their locks in separate blocks, not nested.
 */
#include "bindings/lindrel/objects/window/bvs_window.h"

#include <SDL3/SDL_video.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "bindings/lindrel/objects/resources/system_functions.h"
#include "bindings/lindrel/objects/session_hooks.h"
#include "bindings/lindrel/objects/sprite/legacy_callback_sprite.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "bindings/lindrel/objects/window/window_bridge.h"
#include "bindings/lindrel/objects/window/window_bridge_owner.h"
#include "system/platform/port_log.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSWindow, "BVSWindow", BVSSprite)

const char BVSWindow::kInvalidDisplaySize[] = "Invalid Window display dimensions";
const char BVSWindow::kInvalidWindowSize[] = "Invalid Window dimensions";
const char BVSWindow::kUnmatchedUnfreeze[] = "UnfreezePaint without matching FreezePaint";

namespace {

std::mutex g_mainWindowMutex;
BVSWindow *g_mainWindow = nullptr;
// The redraws of the main window in progress, made outside the mutex (a render waited for
// under it could deadlock against a snapshot taken under the system lock), with their threads;
// guarded by the mutex. A display closing on another thread waits for them to end.
struct MainWindowRedraw {
  const BVSWindow *window;
  std::thread::id thread;
};
std::vector<MainWindowRedraw> g_mainWindowRedraws;
std::condition_variable g_mainWindowRedrawEnded;

// Call it with g_mainWindowMutex held. Redraws of the asking thread do not count, since a thread
// waiting for its own would never wake.
bool RedrawnOnAnotherThread(const BVSWindow *window) {
  const std::thread::id self = std::this_thread::get_id();
  for (const MainWindowRedraw &redraw : g_mainWindowRedraws) {
    if (redraw.window == window && redraw.thread != self) return true;
  }
  return false;
}

uint64_t RealWindowNowNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void RealWindowWaitUntil(std::condition_variable &signal, std::unique_lock<std::mutex> &lock, uint64_t deadlineNs) {
  signal.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs)));
}

// The two functions form a pair: RealWindowWaitUntil reads its deadline on the same steady clock
// RealWindowNowNs counts, so a replacement has to supply both.
const BSLWaitClock kRealWindowClock = {RealWindowNowNs, RealWindowWaitUntil};
std::atomic<const BSLWaitClock *> g_windowClock{&kRealWindowClock};

MovenaGL::MGLSprite *NewWindowNative() {
  return new BVSSpriteObjects::LegacyCallbackSprite<MovenaGL::MGLSpriteFormed>();
}

struct SnapshotReadBack {
  uint8_t *pixels;
  int32_t width;
  int32_t height;
};

bool ReadBackWindowPixels(SDL_Window *window, void *user) {
  auto *read = static_cast<SnapshotReadBack *>(user);
  return BVSScriptObjects::CopyWindowPixelsScaled(window, read->pixels, read->width, read->height);
}

}  // namespace

// --- Process-wide ---

BVSWindow *BVSWindow::GetMainWindow() {
  std::lock_guard<std::mutex> hold(g_mainWindowMutex);
  return g_mainWindow;
}

int32_t BVSWindow::UpdateMainWindow() {
  BVSWindow *window = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_mainWindowMutex);
    window = g_mainWindow;
    if (window == nullptr) return 0;
    // Recorded under the same lock that read the pointer: a close on another thread has either
    // cleared the pointer before, or waits for this record to go.
    g_mainWindowRedraws.push_back({window, std::this_thread::get_id()});
  }
  const int32_t result = window->bridge_->UpdateWindow(nullptr);
  {
    std::lock_guard<std::mutex> hold(g_mainWindowMutex);
    const std::thread::id self = std::this_thread::get_id();
    for (auto it = g_mainWindowRedraws.begin(); it != g_mainWindowRedraws.end(); ++it) {
      // Removes one record only, so a redraw nested in another on the same thread leaves the outer
      // one's record standing.
      if (it->window == window && it->thread == self) {
        g_mainWindowRedraws.erase(it);
        break;
      }
    }
  }
  g_mainWindowRedrawEnded.notify_all();
  return result;
}

size_t BVSWindow::MainWindowRedrawsUnderWay() {
  std::lock_guard<std::mutex> hold(g_mainWindowMutex);
  return g_mainWindowRedraws.size();
}

// Just the pointer is stored, so the clock must outlive its use here; null brings back the real
// one.
void BVSWindow::SetClockForTesting(const BSLWaitClock *clock) {
  g_windowClock.store(clock != nullptr ? clock : &kRealWindowClock);
}

uint64_t BVSWindow::NowNs() { return g_windowClock.load()->nowNs(); }

void BVSWindow::WaitUntil(std::condition_variable &signal, std::unique_lock<std::mutex> &lock, uint64_t deadlineNs) {
  g_windowClock.load()->waitUntil(signal, lock, deadlineNs);
}

// --- Construction ---

BVSWindow::BVSWindow() : BVSWindow(nullptr) {}

BVSWindow::BVSWindow(MovenaGL::MGLWindowViewProducer *producer) : BVSSprite(NewWindowNative()) {
  bridge_ = new WindowBridge(this, producer);
  bridgeOwner_ = BVSWindowObjects::WindowBridgeOwner::Link(bridge_);
  queueEnabled_ = BVSScriptObjects::SystemDefaults().commandQueueDefault.load();
  BVSSpriteObjects::SpriteSystemLockHold hold;
  native_->SetVisible(true);
  bridge_->MovenaGL::MGLSprite::AddChild(native_);
}

// The order matters: the display closes first, then waiters leave, then the filter and the bridge
// lose their links to this object, and only after the native sprite is detached is the bridge let
// go. GetFilterLock goes through bridge_, so nothing may ask for it once that pointer is null.
BVSWindow::~BVSWindow() {
  CloseDisplay();
  {
    // The close answered every waiter; the last to leave lets the window go.
    std::unique_lock<std::mutex> hold(waitsMutex_);
    waitsEnded_.wait(hold, [this] { return waits_ == 0; });
  }
  {
    // A proxy delivering on another thread finishes first; one on this thread (the event the
    // Window ends in) finds the link gone when its listeners return.
    std::lock_guard<std::recursive_mutex> hold(GetFilterLock());
    if (inputFilter_ != nullptr && inputFilter_->GetWindow() == this) inputFilter_->DetachedByWindow();
    inputFilter_ = nullptr;
    bridge_->ForgetOwner();
  }
  {
    BVSSpriteObjects::SpriteSystemLockHold hold;
    bridge_->MovenaGL::MGLSprite::DetachChild(native_);
  }
  bridgeOwner_->Release();
  bridgeOwner_ = nullptr;
  bridge_ = nullptr;
  {
    std::lock_guard<std::mutex> hold(queueMutex_);
    queue_.clear();
  }
  snapshot_.reset();
}

// --- Object operations ---

const wchar_t *BVSWindow::GetTypeName() const { return L"Window"; }

BVSObject *BVSWindow::IsTypeOf(const wchar_t *name) {
  if (name != nullptr && std::wcscmp(name, L"Window") == 0) return this;
  return BVSSprite::IsTypeOf(name);
}

BVSObject *BVSWindow::Duplicate() { return new (std::nothrow) BVSWindow(); }

const char *BVSWindow::Serialize(BSLFileObject *, BVSContextServices *) {
  return "Window execution-context serialization has not been ported";
}

const char *BVSWindow::Deserialize(BSLFileObject *, BVSContextServices *) {
  return "Window execution-context restoration has not been ported";
}

void BVSWindow::Recycle(BVSContextServices *context) {
  CloseDisplay();
  ReleaseResource();
  BVSSprite::Recycle(context);
}

MovenaGL::MGLImageObject *BVSWindow::GetImage() {
  // Taken at display size on first demand, then reused until a close drops it. The pointer aims
  // into snapshot_, so it must not be kept across a close or a retake at another size.
  if (snapshot_ == nullptr && TakeSnapshot(0, 0) != 0) return nullptr;
  return snapshot_ != nullptr ? &snapshot_->image : nullptr;
}

// --- The filter's link ---

std::recursive_mutex &BVSWindow::GetFilterLock() { return bridge_->GetFilterLock(); }

void BVSWindow::AttachInputFilter(BVSInputFilter *filter, int32_t mode) {
  std::lock_guard<std::recursive_mutex> hold(GetFilterLock());
  // The former filter hears of its replacement only while it still points at this window;
  // attaching the same filter again changes just the mode.
  if (inputFilter_ != nullptr && inputFilter_ != filter && inputFilter_->GetWindow() == this) {
    inputFilter_->DetachedByWindow();
  }
  inputFilter_ = filter;
  filterMode_ = mode;
}

void BVSWindow::ForgetInputFilter(BVSInputFilter *filter) {
  std::lock_guard<std::recursive_mutex> hold(GetFilterLock());
  // A filter already replaced must not clear its successor's link.
  if (inputFilter_ == filter) inputFilter_ = nullptr;
}

void BVSWindow::QueueCommand(const wchar_t *command, int32_t priority, bool replace) {
  QueueCommand(command, 0, 0, priority, replace, false);
}

bool BVSWindow::MoveLogicalCursor(double x, double y) {
  // Without a saved mouse no move is made and the answer is false. Fractions are cut toward zero:
  // 12.9 becomes 12.
  if (bridge_->GetSavedMouse() == nullptr) return false;
  bridge_->GetMouseProxy().OnMouseMove(bridge_, static_cast<int32_t>(x), static_cast<int32_t>(y), 0);
  return true;
}

// --- Display ---

bool BVSWindow::IsClosed() {
  std::lock_guard<std::mutex> hold(queueMutex_);
  return closed_;
}

// Recycle and the destructor both run this, so it has to bear repeating: a display that is not
// open gives 1 instead of a second CloseWindow. g_mainWindowMutex is released before the system
// lock is taken, because TakeSnapshot nests them the other way round.
int32_t BVSWindow::CloseDisplay() {
  {
    // No redraw starts on the window from here on; one under way on another thread ends first
    // (its render wait is bounded). A redraw on this very thread is the caller's own.
    std::unique_lock<std::mutex> hold(g_mainWindowMutex);
    if (g_mainWindow == this) g_mainWindow = nullptr;
    g_mainWindowRedrawEnded.wait(hold, [this] { return !RedrawnOnAnotherThread(this); });
  }
  {
    BVSSpriteObjects::SpriteSystemLockHold hold;
    snapshot_.reset();
  }
  bridge_->BeginClosing();
  {
    std::lock_guard<std::mutex> hold(queueMutex_);
    closed_ = true;
    queue_.clear();
    queueSignal_.notify_all();
  }
  BVSWindowFrozenEntry(bridge_, true);
  // The window sprite's close stops its procedure worker first.
  return bridge_->IsOpen() ? bridge_->CloseWindow() : 1;
}

void BVSWindow::OnDisplayCreated() {
  {
    std::lock_guard<std::mutex> hold(queueMutex_);
    closed_ = false;
  }
  bridge_->InstallProxies();
  bridge_->EndClosing();
  // The main window is published last, when the proxies are installed and EndClosing has run, so
  // UpdateMainWindow cannot reach a half-prepared one. The newest display takes the role over from
  // any earlier one.
  std::lock_guard<std::mutex> hold(g_mainWindowMutex);
  g_mainWindow = this;
}

// Returns 0 on success, 3 for a size out of range, 1 when there is no open display to measure, no
// image memory left to charge or no context, and a failed Create's own code. The system lock is
// held throughout.
int32_t BVSWindow::TakeSnapshot(int32_t width, int32_t height) {
  BVSSpriteObjects::SpriteSystemLockHold hold;
  if (width == 0 || height == 0) {
    if (!bridge_->IsOpen()) return 1;
    MovenaGL::WindowSize size{};
    if (bridge_->GetDisplaySize(&size) != 0) return 1;
    width = size.width;
    height = size.height;
  }
  // Subtracting 1 and going unsigned tests both ends at once: a width of -5 turns into 4294967290
  // and fails. The product is taken in 64 bits so that it cannot overflow before it is compared.
  if (static_cast<uint32_t>(width - 1) >= kMaxSide || static_cast<uint32_t>(height - 1) >= kMaxSide ||
      int64_t{width} * height > kMaxSnapshotPixels) {
    return 3;
  }
  MovenaGL::MGLImageBufferInfo info{};
  // The buffer is kept while its size fits; otherwise a new one replaces it only after Create
  // succeeds, so a failure leaves the former snapshot in place.
  if (snapshot_ == nullptr || snapshot_->image.GetImageInfo(&info) != 0 || info.width != static_cast<uint32_t>(width) ||
      info.height != static_cast<uint32_t>(height)) {
    auto fresh = std::make_unique<MovenaGL::MGLSprite::Buffer>();
    if (const int32_t failure = fresh->Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                              MovenaGL::formatARGB, 32, 0, false, false)) {
      return failure;
    }
    snapshot_ = std::move(fresh);
  }
  snapshotTime_ = NowNs();
  // The capture's pixels are image memory as much as the snapshot's own.
  const uint64_t captureBytes = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 4;
  if (!MovenaGL::mglChargeImageMemory(captureBytes)) return 1;
  // Refunds on each way out. The pixels vector is declared after charge and so destroyed before
  // it: the memory is gone when the refund is made.
  struct CaptureCharge {
    uint64_t bytes;
    ~CaptureCharge() { MovenaGL::mglRefundImageMemory(bytes); }
  } charge{captureBytes};
  std::vector<uint8_t> pixels(static_cast<size_t>(captureBytes), 0);
  SnapshotReadBack read{pixels.data(), width, height};
  bool captured = false;
  // Only the main window is read back from its display; if that fails, or for another window, the
  // latest frame is tried. GetMainWindow locks g_mainWindowMutex under the system lock here, so
  // code holding that mutex must not ask for the system lock.
  if (GetMainWindow() == this) {
    bridge_->SetSnapshotting(true);
    captured = bridge_->DrawSDLSnapshot(&ReadBackWindowPixels, &read);
    bridge_->SetSnapshotting(false);
  }
  if (!captured) captured = BVSScriptObjects::CopyLatestFrameScaled(pixels.data(), width, height);
  if (captured) {
    MovenaGL::MGLImageBufferInfo locked{};
    void *target = snapshot_->image.LockBuffer(&locked, MovenaGL::lockWrite, nullptr);
    int32_t converted = 1;
    // The locked image must have the requested size, as the source is described as width by height
    // with 4 bytes a pixel and no padding.
    if (target != nullptr && locked.width == static_cast<uint32_t>(width) &&
        locked.height == static_cast<uint32_t>(height)) {
      MovenaGL::MGLImageBufferInfo source{};
      source.format = MovenaGL::formatBGR;
      source.depth = 32;
      source.width = static_cast<uint32_t>(width);
      source.height = static_cast<uint32_t>(height);
      source.pitchPixel = 4;
      source.pitchLine = width * 4;
      MovenaGL::MGLImageMemory from = MovenaGL::mglMakeImageBuffer(source, pixels.data());
      MovenaGL::MGLImageMemory to = MovenaGL::mglMakeImageBuffer(locked, target);
      converted = MovenaGL::mglConvertImageBuffer(&to, &from, 0, 0, nullptr);
    }
    if (target != nullptr) snapshot_->image.UnlockBuffer(MovenaGL::lockWrite);
    // A failed conversion falls through to the drawing below.
    if (converted == 0) return 0;
  }
  // No frame to copy: draw the window's sprites into the snapshot ourselves. A buffer makes its
  // context on first use, so a snapshot made just now has none yet until asked.
  MovenaGL::S3DRenderContext *context = snapshot_->Context();
  if (context == nullptr) return 1;
  bridge_->PrepareFrame();
  // A failed attach is remembered and reported as 1 at the end, so that FinishFrame still follows
  // PrepareFrame.
  const bool attached = context->AttachTargetImage(&snapshot_->image, nullptr, nullptr) == 0;
  // For 1920x1080 this is 960, 540 and 1920: the centre of the picture, then its width.
  const float screen[3] = {width / 2.0f, height / 2.0f, static_cast<float>(width)};
  context->SetProjectionScreen(screen, 1.0, 1.0);
  uint32_t background = 0;
  bridge_->GetFillBackColor(&background);
  context->FillClearTarget(background, 0);
  bridge_->Draw(context, nullptr, 0);
  context->Flush();
  context->Finish();
  snapshot_->FinishRender(0);
  kestrin::platform::sdl::LogMessage(1, "KestrinVantle", "Legacy Window snapshot: %dx%d", width, height);
  bridge_->FinishFrame();
  return attached ? 0 : 1;
}

void BVSWindow::RefreshSavePreview() {
  {
    BVSSpriteObjects::SpriteSystemLockHold hold;
    // An existing snapshot stays while BVSWindowFrozenEntry answers true, or for 100 ms (100000000
    // ns) after it was taken; with none, one is taken in either case. The block ends first because
    // TakeSnapshot takes the system lock itself.
    if (snapshot_ != nullptr &&
        (BVSWindowFrozenEntry(bridge_, false) || NowNs() - snapshotTime_ < 100000000)) {
      return;
    }
  }
  TakeSnapshot(0, 0);
}
