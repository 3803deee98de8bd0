/*
 * Runs a sprite tree inside a platform window. Once the window has opened, its paint, timer, view
 * mouse, key, character and command callbacks go to the tree interfaces held as members, while
 * overlay paint and plain mouse callbacks come back to this object, which passes them to the
 * direct root. Frame state and cursor hiding are driven by the tree's own frame and timer calls.
 * Posted procedures run on a worker that starts with the first post and is stopped before the
 * window closes. That worker may close its own window, so starting and stopping go through one
 * critical section.
 */
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "system/thread/s_thread.h"

namespace MovenaGL {

namespace {

// Going by way of MGLSprite makes the returned BSLObject the one in the sprite part, whatever the
// other bases contain.
BSLObject *CreatePlainWindowSprite() { return static_cast<MGLSprite *>(new MGLWindowSprite()); }

const MGLClassRegistration kWindowSpriteRegistration(MGLWindowSprite::kClassRecord);

// A walk up a tree longer than this is taken for a cycle.
constexpr int kWindowSpriteLongestWalk = 1 << 16;

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLWindowSprite, "MovenaGL::MGLWindowSprite", CreatePlainWindowSprite, MGLSprite,
                              MGLWindow)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLWindowSprite::DirectSprite, "MovenaGL::MGLWindowSprite::DirectSprite", MGLSprite)

// --- Direct root ---

void MGLWindowSprite::DirectSprite::PostUpdate(const MGLSpriteRect *rect) {
  MGLSprite::PostUpdate(rect);
  // The qualified call reaches the window part alone, so a change in the direct root does not also
  // run the window sprite's PostUpdate and mark the main tree.
  if (window_ != nullptr) window_->MGLGenericWindow::PostUpdate(nullptr);
}

bool MGLWindowSprite::DirectSprite::PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                                                bool overwritable) {
  // The direct root has no key interface of its own and shares the main tree's listener, passing
  // itself as the source. That listener's answer is final: a false is not followed by the base
  // class's handling.
  MGLSpriteKeyListener *listener = window_ != nullptr ? window_->treeKey_.GetListener() : nullptr;
  if (listener != nullptr) return listener->OnCommand(this, command, param, code, priority, overwritable);
  return MGLSprite::PostCommand(command, param, code, priority, overwritable);
}

// --- Construction ---

MGLWindowSprite::MGLWindowSprite() : MGLWindowSprite(new MGLOpenGLWindowProducer()) {}

// The tree interfaces and the direct root are bound to this object here, but the window learns of
// them only from InstallInterfaces, after it has opened.
MGLWindowSprite::MGLWindowSprite(MGLWindowViewProducer *producer)
    : MGLWindow(producer), treePaint_(this), treeMouse_(this), treeKey_(this), direct_(this) {
  treePaint_.RestartClock();
}

MGLWindowSprite::~MGLWindowSprite() {
  // Comes before the close and the member teardown, because a procedure still running may use the
  // window or its sprites.
  StopProcedureWorker();
  // Nothing may call into the interfaces below once they are gone.
  if (IsOpen()) MGLGenericWindow::CloseWindow();
  SetPaintInterface(nullptr);
  SetOverlayPaintInterface(nullptr);
  SetTimerInterface(nullptr);
  SetViewMouseInterface(nullptr);
  SetMouseInterface(nullptr);
  SetKeyInterface(nullptr);
  SetCharInputInterface(nullptr);
  SetCommandInterface(nullptr);
  treeMouse_.SetListener(nullptr);
  treeKey_.SetListener(nullptr);
}

void MGLWindowSprite::InstallInterfaces() {
  SetPaintInterface(&treePaint_);
  SetOverlayPaintInterface(static_cast<MGLPaintInterface *>(this));
  SetTimerInterface(&treePaint_);
  SetViewMouseInterface(&treeMouse_);
  SetMouseInterface(static_cast<MGLMouseInterface *>(this));
  SetKeyInterface(&treeKey_);
  SetCharInputInterface(&treeKey_);
  SetCommandInterface(&treeKey_);
}

// --- Window operations ---

MGLError MGLWindowSprite::CreateDisplay(const wchar_t *caption, int32_t mode, uint32_t width, uint32_t height,
                                        int32_t depth, int32_t option) {
  if (IsOpen()) return 1;
  // An error leaves the interfaces uninstalled; they are attached only to a window that exists.
  if (MGLError result = MGLGenericWindow::CreateDisplay(caption, mode, width, height, depth, option)) return result;
  InstallInterfaces();
  return 0;
}

MGLError MGLWindowSprite::CreateWindow(const wchar_t *caption, uint32_t width, uint32_t height, uint32_t flags,
                                       MGLAbstractWindow *parent) {
  if (MGLError result = MGLGenericWindow::CreateWindow(caption, width, height, flags, parent)) return result;
  InstallInterfaces();
  return 0;
}

MGLError MGLWindowSprite::CloseDisplay() {
  // Stopped first so that a procedure does not find its display closing under it. When the caller
  // is the worker itself this only requests the stop, and the close goes on inside that procedure.
  StopProcedureWorker();
  return MGLGenericWindow::CloseDisplay();
}

MGLError MGLWindowSprite::CloseWindow() {
  StopProcedureWorker();
  return MGLGenericWindow::CloseWindow();
}

MGLError MGLWindowSprite::ShowCursor(bool show) {
  // Gives a newly shown cursor its full delay. With a delay of 3000 ms and 5000 ms already idle,
  // the next timer tick would otherwise hide it again at once.
  if (show) cursorIdle_.Restart();
  return MGLGenericWindow::ShowCursor(show);
}

void MGLWindowSprite::EnableSpriteTimer(bool on) {
  if (on) {
    treePaint_.SetSprite(this);
    // The time spent switched off must not reach the tree as elapsed time, so the clock restarts
    // before the window can tick it again.
    treePaint_.RestartClock();
    SetTimerInterface(&treePaint_);
  } else {
    SetTimerInterface(nullptr);
  }
}

// --- Locks: all of them the process-wide system lock ---

int32_t MGLWindowSprite::Lock(int64_t timeoutMs) { return MGLAbstractWindow::Lock(timeoutMs); }
// Drops the source position and takes the same lock as Lock, so one Unlock undoes either.
int32_t MGLWindowSprite::LockAt(const char *, int32_t, int64_t timeoutMs) { return MGLAbstractWindow::Lock(timeoutMs); }
int32_t MGLWindowSprite::Unlock() { return MGLAbstractWindow::Unlock(); }
int32_t MGLWindowSprite::ReleaseAllLocks() { return MGLAbstractWindow::ReleaseAllLocks(); }
int32_t MGLWindowSprite::RestoreLocks(int32_t count) { return MGLAbstractWindow::RestoreLocks(count); }
int32_t MGLWindowSprite::GetLockCount() { return MGLAbstractWindow::GetLockCount(); }

// --- Sprite operations ---

void MGLWindowSprite::OnTimer(uint32_t elapsed) {
  const int32_t delay = autoHideMs_.load(std::memory_order_relaxed);
  // The comparison is strict: with a delay of 2000 the cursor goes at 2001 ms, not at 2000.
  if (delay != -1 && IsShowCursor() && delay < cursorIdle_.ElapsedMilliseconds()) ShowCursor(false);
  // The window's timer drives only the main tree, so the direct root gets its elapsed time from
  // here.
  direct_.OnTimer(elapsed);
  MGLSprite::OnTimer(elapsed);
}

void MGLWindowSprite::PrepareFrame() {
  // GetFrameStatus measures from this point. Nothing stops the clock at the end of a frame, so
  // between frames it still reports the time since the last frame began.
  frameClock_.Restart();
  frameInProgress_.store(true, std::memory_order_release);
  MGLSprite::PrepareFrame();
}

void MGLWindowSprite::FinishFrame() {
  MGLSprite::FinishFrame();
  frameInProgress_.store(false, std::memory_order_release);
  // Signalled after the flag is lowered, so a thread woken by its event does not take the finished
  // frame for one still in progress. The list is emptied as well: whoever wants the next frame too
  // must add the event again.
  if (frameEndEvents_.GetCount() != 0) frameEndEvents_.SignalAndClear();
}

void MGLWindowSprite::PostUpdate(const MGLSpriteRect *rect) {
  MGLSprite::PostUpdate(rect);
  // Before the window opens only the tree records the change. Afterwards the window gets null
  // instead of the rectangle, however small the changed part was.
  if (IsOpen()) MGLGenericWindow::PostUpdate(nullptr);
}

bool MGLWindowSprite::GetFillBackColor(uint32_t *argb) {
  // The colour is reported even when filling is off; only the return value tells whether to use
  // it.
  if (argb != nullptr) *argb = fillColour_;
  return fillBackground_;
}

int32_t MGLWindowSprite::SetFillBackColor(uint32_t argb, bool fill) {
  fillColour_ = argb;
  fillBackground_ = fill;
  return 0;
}

int32_t MGLWindowSprite::SetMouseCapture() {
  // Capture is taken in two places, in the tree and from the platform window, and the result
  // returned is the window's.
  MGLSprite::SetMouseCapture();
  return CaptureMouse(0);
}

int32_t MGLWindowSprite::ReleaseMouseCapture() {
  MGLSprite::ReleaseMouseCapture();
  // A child of the direct root may be the one holding the capture, so both roots let go before the
  // window does.
  direct_.ReleaseMouseCapture();
  return ReleaseMouse(0);
}

bool MGLWindowSprite::PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                                  bool overwritable) {
  if (MGLSpriteKeyListener *listener = treeKey_.GetListener()) {
    return listener->OnCommand(this, command, param, code, priority, overwritable);
  }
  return MGLSprite::PostCommand(command, param, code, priority, overwritable);
}

// --- Monitor ---

void MGLWindowSprite::AddFrameEndEvent(SSystem::SSignalEvent *event) {
  // An event added while a frame is being painted is signalled at the end of that same frame.
  if (event != nullptr) frameEndEvents_.AddEvent(event);
}

bool MGLWindowSprite::GetFrameStatus(double *elapsedMs) {
  if (elapsedMs != nullptr) *elapsedMs = frameClock_.ElapsedMillisecondsExact();
  return frameInProgress_.load(std::memory_order_acquire);
}

// --- Procedures ---

bool MGLWindowSprite::StartProcedureWorker() {
  // Checked once without the section, as posting is frequent and starting is rare, and again
  // inside it, as another thread may have started the worker in between.
  if (workerStarted_.load(std::memory_order_acquire)) return true;
  workerSection_.Lock();
  if (workerStarted_.load(std::memory_order_acquire)) {
    workerSection_.Unlock();
    return true;
  }
  // A procedure that closed its window posts nothing more to it: waiting here for its own
  // worker to leave would never end. (Once that worker has left, its thread may serve others.)
  if (leavingWorker_ != nullptr && leavingWorker_ == SSystem::SThread::GetCurrentThread() &&
      procedures_.GetNoWorkersEvent().Wait(0) != 0) {
    // The wait of 0 ms only polls; a nonzero result means a worker is still inside the queue. The
    // refusal reaches the poster as a null handle.
    workerSection_.Unlock();
    return false;
  }
  leavingWorker_ = nullptr;
  // A worker that closed its own window stopped without waiting for itself; it is gone or
  // leaving now, so the queue can be reset for the next one.
  if (procedures_.IsStopping()) procedures_.Terminate();
  // Reset before the start: a signal left by an earlier worker would end the wait below too soon,
  // and a later reset could wipe out the new worker's own signal.
  procedures_.GetWorkerStartedEvent().ResetSignal();
  SSystem::SThread *worker = procedures_.StartWorker();
  // The started flag is still false here, so the next post tries again.
  if (worker == nullptr) {
    workerSection_.Unlock();
    return false;
  }
  workerThread_.store(worker, std::memory_order_release);
  workerStarted_.store(true, std::memory_order_release);
  workerSection_.Unlock();
  procedures_.GetWorkerStartedEvent().Wait(-1);
  return true;
}

void MGLWindowSprite::StopProcedureWorker() {
  SSystem::SThread *current = SSystem::SThread::GetCurrentThread();
  workerSection_.Lock();
  if (!workerStarted_.load(std::memory_order_acquire)) {
    // A worker that closed its own window may still be running that procedure: a close from
    // another thread waits for it to leave, so that once the close returns the procedure's
    // owner may free it. Waited for outside the section, which the procedure may still take.
    const bool wait = leavingWorker_ != nullptr && leavingWorker_ != current;
    if (wait) leavingWorker_ = nullptr;
    workerSection_.Unlock();
    if (wait) procedures_.Terminate();
    return;
  }
  // Lowered inside the section, so of two threads closing at once only one takes the thread
  // pointer and the other finds nothing started.
  workerStarted_.store(false, std::memory_order_release);
  SSystem::SThread *worker = workerThread_.exchange(nullptr, std::memory_order_acq_rel);
  if (worker != nullptr && worker == current) {
    // Called from a window procedure: the worker leaves once that procedure returns.
    procedures_.RequestStop(0);
    // Remembered for the next call. If a procedure closes the window and another thread then
    // destroys it, that thread finds the flag false but this pointer set, and waits in Terminate
    // for the procedure to return.
    leavingWorker_ = worker;
    workerSection_.Unlock();
    return;
  }
  workerSection_.Unlock();
  procedures_.Terminate();
}

void *MGLWindowSprite::PostWindowProcedure(SSystem::SProcedure *procedure, SSystem::SSignalEvent *completion,
                                           bool owned, bool sequencePoint) {
  // On failure the procedure has not been touched, so it still belongs to the caller even when
  // owned is true.
  if (!StartProcedureWorker()) return nullptr;
  return procedures_.PostProcedure(procedure, completion, owned, sequencePoint);
}

bool MGLWindowSprite::CancelWindowProcedure(void *handle) { return procedures_.CancelProcedure(handle); }

int32_t MGLWindowSprite::WaitWindowProcedures(int32_t timeoutMs) {
  return procedures_.GetDrainedEvent().Wait(timeoutMs);
}

// --- Direct layer ---

void MGLWindowSprite::OnPaint(MGLAbstractWindow *, void *renderContext) {
  if (renderContext == nullptr) return;
  const int32_t view = mglxSpriteViewCode(mglxPrepareSpriteView(&direct_, renderContext));
  // Buffered images are brought up to date before the draw, with the same view code.
  direct_.UpdateBufferImage(view);
  direct_.Draw(static_cast<MGLPaintContextInterface *>(renderContext), nullptr, view);
}

void MGLWindowSprite::OnPrepareFrame(MGLAbstractWindow *) { direct_.PrepareFrame(); }

void MGLWindowSprite::OnFinishFrame(MGLAbstractWindow *) {}

// The pointer events enter the tree here: the child each one goes on to is held for its call,
// as every lower level of the dispatch holds its own (SpriteLists::CallChild).
bool MGLWindowSprite::OnMouseMove(MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) {
  // Only a changed position counts as movement. A second report of (200, 150) neither restarts the
  // idle time nor brings back a hidden cursor.
  if (x != lastPointer_[0] || y != lastPointer_[1]) {
    lastPointer_[0] = x;
    lastPointer_[1] = y;
    cursorIdle_.Restart();
    if (!IsShowCursor()) ShowCursor(true);
  }
  const uint64_t mapped = treeMouse_.MapPointerFlags(flags);
  bool handled = false;
  if ((mapped & kMouseNoListener) == 0) {
    if (const KeptMouseListener listener = direct_.KeepMouseListener()) {
      handled = listener->OnMouseMove(&direct_, mapped, x, y);
    }
  }
  double local[2];
  MGLSprite *target = direct_.FindMouseTarget(x, y, local, mapped);
  // When the direct root itself is hit there is no child to call; its listener has already had the
  // event.
  if (target != nullptr && target != &direct_) {
    const bool answer =
        SpriteLists::CallChild(target, [&](MGLSprite *held) { return held->OnMouseMove(local[0], local[1], mapped); });
    // The child is called even if the listener handled the move, and either answer counts.
    handled = answer || handled;
  }
  return handled;
}

bool MGLWindowSprite::OnMouseWheel(MGLAbstractWindow *, int32_t delta, int32_t x, int32_t y, uint32_t flags) {
  const uint64_t mapped = treeMouse_.MapPointerFlags(flags);
  if ((mapped & kMouseNoListener) == 0) {
    const KeptMouseListener listener = direct_.KeepMouseListener();
    // Unlike a move, a wheel turn that the listener handles stops here and does not reach the
    // child.
    if (listener != nullptr && listener->OnMouseWheel(&direct_, delta, mapped, x, y)) return true;
  }
  double local[2];
  MGLSprite *target = direct_.FindMouseTarget(x, y, local, mapped);
  if (target == nullptr || target == &direct_ || (target->GetUIFlags() & uiNoWheelInput) != 0) return false;
  return SpriteLists::CallChild(target,
                                [&](MGLSprite *held) { return held->OnMouseWheel(local[0], local[1], delta, mapped); });
}

bool MGLWindowSprite::OnButtonDown(MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) {
  return direct_.OnButtonDown(x, y, treeMouse_.MapPointerFlags(flags));
}

bool MGLWindowSprite::OnButtonUp(MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) {
  return direct_.OnButtonUp(x, y, treeMouse_.MapPointerFlags(flags));
}

bool MGLWindowSprite::OnButtonDblClk(MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) {
  return direct_.OnButtonDblClk(x, y, treeMouse_.MapPointerFlags(flags));
}

bool MGLWindowSprite::OnMouseLeave(MGLAbstractWindow *, uint32_t flags) {
  const uint64_t mapped = treeMouse_.MapPointerFlags(flags);
  if ((mapped & kMouseNoListener) == 0) {
    if (const KeptMouseListener listener = direct_.KeepMouseListener()) listener->OnMouseLeave(&direct_, mapped);
  }
  MGLSprite *hover = direct_.GetHoverChild(static_cast<uint32_t>(mapped & 0xFFFF));
  if (hover != nullptr && hover != &direct_) {
    SpriteLists::CallChild(hover, [&](MGLSprite *held) { held->OnMouseLeave(mapped); });
  }
  // Comes last, because the listener and the hover child are still addressed through the mapped
  // slot. The release takes the window's own pointer number from flags, not the mapped one.
  treeMouse_.ReleasePointerSlot(flags & 0xFFFF);
  return false;
}

// --- Finding the window ---

MGLWindowSprite *MGLWindowSprite::FindWindowSprite(MGLSprite *sprite, double *point) {
  // The sprite itself is tested first, and the point is mapped only on a step upwards. For a
  // button in a panel in a window sprite, LocalToGlobal runs twice and the window is found at step
  // 2. When null is returned, the point may already have been partly mapped.
  for (int step = 0; sprite != nullptr && step < kWindowSpriteLongestWalk; ++step) {
    if (auto *window = BSLCast<MGLWindowSprite>(static_cast<BSLObject *>(static_cast<MGLObject *>(sprite)))) {
      return window;
    }
    MGLSprite *parent = sprite->GetParent();
    if (parent == nullptr) {
      // A parentless sprite that stands for an element of a basic form continues from the
      // sprite its form is shown in, the point mapped into that sprite's coordinates.
      sprite = MGLBasicForm::Sprite::StubSprite::FindShowingSprite(sprite, point);
      continue;
    }
    if (point != nullptr) sprite->LocalToGlobal(point);
    sprite = parent;
  }
  return nullptr;
}

void MGLWindowSprite::UpdateMouseHover() {
  // Given back however the listeners end: a script's listener may throw.
  SpriteLists::LockScope hold(this, __LINE__);
  // Only the main tree is offered the position, with flags of 0, and the answers are ignored. If
  // the position cannot be read, nothing is sent.
  WindowPoint position{};
  if (GetCursorPosition(&position, 0) == 0) {
    const double x = position.x;
    const double y = position.y;
    if (const KeptMouseListener listener = KeepMouseListener()) listener->OnMouseMove(this, 0, x, y);
    double local[2];
    MGLSprite *target = FindMouseTarget(x, y, local, 0);
    if (target != nullptr && target != this) {
      SpriteLists::CallChild(target, [&](MGLSprite *held) { return held->OnMouseMove(local[0], local[1], 0); });
    }
  }
}

}  // namespace MovenaGL
