#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"

#include <SDL3/SDL_timer.h>

#include <cmath>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/window/window_callbacks.h"
#include "system/platform/sleep.h"
#include "system/platform/system_lock_word.h"
#include "system/platform/trace.h"
#include "system/thread/s_sync_procedure.h"
#include "system/thread/system_locks.h"
#include "system/thread/thread_number.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLWindowProducer, "MovenaGL::MGLOpenGLWindowProducer", MGLOpenGLContext)

using ScopedLock = SSystem::SCriticalSection::ScopedLock;

namespace {

MGLWindowMonitorInterface *MonitorOf(MGLAbstractWindow *window) {
  return window ? dynamic_cast<MGLWindowMonitorInterface *>(window) : nullptr;
}

bool IsFrameInProgress(MGLAbstractWindow *window, double *sinceFrameStart) {
  MGLWindowMonitorInterface *monitor = MonitorOf(window);
  return monitor != nullptr && monitor->GetFrameStatus(sinceFrameStart);
}

}  // namespace

// A posted wrapper attaches the GL context before its work; when another thread holds it the
// work runs without, and GL work issued inside it is not taken for render-thread work.
bool MGLOpenGLWindowProducer::AttachForWork(MGLOpenGLWindowProducer *producer) {
  const bool attached = producer->Attach();
  if (!attached) SSystem::Trace("Failed to AttachGLCurrent.\n");
  // The posting thread made the window's context current: the names released meanwhile go now,
  // unless the thread already holds the context (a draw of its may still use what waits).
  if (attached && producer->attachCount_ == 1) producer->RunQueuedReleases();
  return attached;
}

// --- Wrappers ---

// Waited for by the caller; attaches the GL context around the work.
class MGLOpenGLWindowProducer::GLSyncProcedure : public SSystem::SSyncProcedure {
 public:
  GLSyncProcedure(MGLOpenGLWindowProducer *producer, SSystem::SProcedure *work)
      : producer_(producer), work_(work) {}

  void OnBegin() override {
    attached_ = AttachForWork(producer_);
    work_->OnBegin();
  }
  void Execute() override { work_->Execute(); }
  void OnEnd() override {
    work_->OnEnd();
    // Detached before the caller is woken: once woken it may free the producer.
    if (attached_) producer_->Detach();
    SSystem::SSyncProcedure::OnEnd();
  }

 private:
  MGLOpenGLWindowProducer *producer_;
  SSystem::SProcedure *work_;
  bool attached_ = false;
};

class MGLOpenGLWindowProducer::GLAsyncProcedure : public SSystem::SProcedure {
 public:
  GLAsyncProcedure(MGLOpenGLWindowProducer *producer, SSystem::SProcedure *work) : producer_(producer), work_(work) {}

  void OnBegin() override {
    attached_ = AttachForWork(producer_);
    work_->OnBegin();
  }
  void Execute() override { work_->Execute(); }
  void OnEnd() override {
    work_->OnEnd();
    if (attached_) producer_->Detach();
    producer_->EndAsync();
    delete this;
  }

 private:
  MGLOpenGLWindowProducer *producer_;
  SSystem::SProcedure *work_;
  bool attached_ = false;
};

// Background work: does not take the GL mutex, runs one at a time, sleeps around itself so
// that the window's frames keep their time.
class MGLOpenGLWindowProducer::GLAsyncNoRenderProcedure : public SSystem::SProcedure {
 public:
  GLAsyncNoRenderProcedure(MGLOpenGLWindowProducer *producer, MGLAbstractWindow *window, SSystem::SProcedure *work)
      : producer_(producer), window_(window), work_(work) {
    start_ = SDL_GetTicksNS() / 1000;
  }

  void OnBegin() override {
    if (IsFrameInProgress(window_, nullptr)) SSystem::Sleep(3);
    start_ = SDL_GetTicksNS() / 1000;
    producer_->noRenderLock_.Lock();
    if (producer_->noRenderCount_ == 0) producer_->noRenderThread_ = SSystem::ThreadNumber();
    ++producer_->noRenderCount_;
    work_->OnBegin();
  }
  void Execute() override { work_->Execute(); }
  void OnEnd() override {
    work_->OnEnd();
    if (producer_->noRenderCount_ != 0) {
      if (--producer_->noRenderCount_ == 0) producer_->noRenderThread_ = 0;
      producer_->noRenderLock_.Unlock();
    }
    const double elapsedMs = static_cast<double>(SDL_GetTicksNS() / 1000 - start_) * 1000.0 / 1000000.0;
    const auto rounded = static_cast<int64_t>(std::llround(elapsedMs));
    if (rounded > 0) SSystem::Sleep(static_cast<uint32_t>(rounded < 5 ? rounded : 5));
    if (MonitorOf(window_) != nullptr) {
      double sinceFrame = 0;
      if (IsFrameInProgress(window_, &sinceFrame)) {
        SSystem::Sleep(3);
      } else if (sinceFrame > 15) {
        SSystem::Sleep(1);
      }
    }
    // Counted out last: a caller waiting for idle may free the producer once it is woken.
    producer_->EndAsync();
    delete this;
  }

 private:
  MGLOpenGLWindowProducer *producer_;
  MGLAbstractWindow *window_;
  SSystem::SProcedure *work_;
  uint64_t start_ = 0;  // microseconds
};

class MGLOpenGLWindowProducer::GLInitializeProcedure : public SSystem::SProcedure {
 public:
  explicit GLInitializeProcedure(MGLOpenGLWindowProducer *producer) : producer_(producer) {}
  void Execute() override { producer_->ProbeCapabilities(); }

 private:
  MGLOpenGLWindowProducer *producer_;
};

// --- Producer ---

MGLOpenGLWindowProducer::MGLOpenGLWindowProducer() {
  asyncIdle_.SetSignal();
  SetQuadBufferStereo(false);
  for (S3DOpenGLBufferedRenderer *&renderer : renderers_) renderer = new S3DOpenGLBufferedRenderer(this);
  // The view and overlay take their sizes from the window, not from their targets.
  renderers_[rendererView]->GetDirectRenderer().SetKeepViewSize(true);
  renderers_[rendererOverlay]->GetDirectRenderer().SetKeepViewSize(true);
}

MGLOpenGLWindowProducer::~MGLOpenGLWindowProducer() {
  if (window_.Get() != nullptr && Attach()) {
    MGLOpenGLWindowProducer::ReleaseResources();
    Detach();
  }
  ClearStereoShader();
  for (S3DOpenGLBufferedRenderer *&renderer : renderers_) {
    delete renderer;
    renderer = nullptr;
  }
  for (MGLImageObject *&image : offScreenImages_) {
    delete image;
    image = nullptr;
  }
  delete errorLog_;
  errorLog_ = nullptr;
  for (MGLImageObject *&image : viewImages_) {
    delete image;
    image = nullptr;
  }
  ScopedLock scoped(SSystem::ReferenceLock);
  window_.Detach();
}

bool MGLOpenGLWindowProducer::Attach() {
  if (glMutex_.Wait(0) != 0) return false;
  if (attachCount_ == 0) attachThread_ = SSystem::ThreadNumber();
  ++attachCount_;
  return true;
}

bool MGLOpenGLWindowProducer::Detach() {
  if (attachCount_ == 0) return false;
  if (--attachCount_ == 0) {
    attachThread_ = 0;
    SetCurrentViewProjection(nullptr);
  }
  glMutex_.Unlock();
  return true;
}

int32_t MGLOpenGLWindowProducer::AttachGLCurrent(SSystem::SObject *) {
  if (!Attach()) return 1;
  // Once a frame, with the window's context current and before its draws: the names and shaders
  // released since the last one.
  if (attachCount_ == 1) RunQueuedReleases();
  return 0;
}

int32_t MGLOpenGLWindowProducer::DetachGLCurrent(SSystem::SObject *) {
  // Only the attached thread detaches: another thread's call finds nothing of its own.
  if (attachCount_ == 0 || attachThread_ != SSystem::ThreadNumber()) return 1;
  return Detach() ? 0 : 1;
}

bool MGLOpenGLWindowProducer::IsOnRenderThread() {
  const int32_t self = SSystem::ThreadNumber();
  return (attachCount_ != 0 && attachThread_ == self) || (noRenderCount_ != 0 && noRenderThread_ == self);
}

bool MGLOpenGLWindowProducer::IsInNoRenderProcedure() {
  return noRenderCount_ != 0 && noRenderThread_ == SSystem::ThreadNumber();
}

int32_t MGLOpenGLWindowProducer::WaitUntilAsyncAllProcedures(int64_t timeoutMs) { return asyncIdle_.Wait(timeoutMs); }

void MGLOpenGLWindowProducer::EndAsync() {
  if (SSystem::AtomicSub(&pendingAsync_, 1) == 0) asyncIdle_.SetSignal();
}

int32_t MGLOpenGLWindowProducer::Procedure(SSystem::SProcedure *procedure, int32_t mode) {
  if (procedure == nullptr) return 1;
  if (mode < procedureAsync) mode = procedureAsync;
  if (mode > procedureNoRender) mode = procedureLater;
  if (mode < procedureLater && IsOnRenderThread()) {
    procedure->Run();
    return 0;
  }
  if ((mode == procedureAsync || mode == procedureSync) && IsWorkerJobRunning()) {
    if (PostToServedQueue(procedure, mode == procedureSync) == 0) return 0;
  }
  MGLAbstractWindow *window = window_.Get();
  if (window == nullptr) return 1;
  if (mode == procedureSync) {
    auto *wrapper = new GLSyncProcedure(this, procedure);
    if (window->PostRenderingThread(wrapper, 0) != 0) {
      delete wrapper;  // never queued
      return 1;
    }
    if (wrapper->WaitForCompletion(kSyncLockReleaseMs) != 0) {
      const int32_t held = window->ReleaseAllLocks();
      wrapper->WaitForCompletion(-1);
      window->RestoreLocks(held);
    }
    wrapper->ReleaseByPoster();
    return 0;
  }
  SSystem::AtomicAdd(&pendingAsync_, 1);
  asyncIdle_.ResetSignal();
  SSystem::SProcedure *wrapper = nullptr;
  int32_t windowMode = 0;
  if (mode == procedureNoRender) {
    wrapper = new GLAsyncNoRenderProcedure(this, window, procedure);
    windowMode = 2;
  } else {
    wrapper = new GLAsyncProcedure(this, procedure);
    windowMode = mode >= procedureDelayable ? 1 : 0;
  }
  const int32_t posted = window->PostRenderingThread(wrapper, windowMode);
  if (posted != 0) {
    // Not queued: nothing will run or free the wrapper, and nothing will count it out.
    delete wrapper;
    EndAsync();
  }
  return posted;
}

void MGLOpenGLWindowProducer::SetRenderDefaults() {
  // OpenGL becomes the render default: 32-bit colour images, and new render contexts draw
  // through the plain OpenGL buffered renderer.
  mglMakeOpenGLTheRenderDefault();
}

void MGLOpenGLWindowProducer::ProbeCapabilities() {
  MGLOpenGLContext::ProbeCapabilities();
  // Only a log that is already open gets the GL information.
  if (errorLog_ != nullptr) WriteCapabilityLog();
}

void MGLOpenGLWindowProducer::ReleaseResources() {
  MGLOpenGLContext::ReleaseResources();
  // The composer went with the shader table; the next composition makes one again.
  ClearStereoShader();
}

int32_t MGLOpenGLWindowProducer::AttachWindow(SSystem::SObject *object) {
  auto *window = object ? static_cast<MGLAbstractWindow *>(object->DynamicCast(&MGLAbstractWindow::kClassRecord))
                        : nullptr;
  if (window_.Get() != nullptr) {
    if (Attach()) {
      ReleaseResources();
      Detach();
    }
    LinkIntoProcessList();
  }
  {
    ScopedLock scoped(SSystem::ReferenceLock);
    if (window_.Get() != window) window_ = window;
  }
  SetRenderDefaults();
  GLInitializeProcedure initialize(this);
  return Procedure(&initialize, procedureSync);
}

void MGLOpenGLWindowProducer::DetachWindow(SSystem::SObject *) {
  if (Attach()) {
    ReleaseResources();
    Detach();
  }
  ScopedLock scoped(SSystem::ReferenceLock);
  window_.Detach();
}

}  // namespace MovenaGL
