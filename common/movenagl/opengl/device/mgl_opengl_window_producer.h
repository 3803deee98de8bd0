// The OpenGL device the engine runs on: an OpenGL context that is also the view producer of
// one window. It decides where each piece of GL work runs: at once when the calling thread is
// a render thread of the device, in the queue the render thread serves while the worker runs a
// job, or on the window's rendering thread through PostRenderingThread, waited for or not by
// mode. Work posted to the rendering thread attaches the GL context around itself, so GL work
// issued from inside it runs inline. Background (no-render) work is paced so that it does not
// starve the window's frames.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "common/movenagl/window/mgl_window_view_producer.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_mutex.h"
#include "system/thread/s_signal_event.h"

namespace MovenaGL {

class MGLOpenGLWindowProducer : public MGLOpenGLContext, public MGLWindowViewProducer {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLWindowProducer)

 public:
  class GLSyncProcedure;
  class GLAsyncProcedure;
  class GLAsyncNoRenderProcedure;
  class GLInitializeProcedure;

  // A synchronous caller that has waited this long drops its holds on the window lock.
  static constexpr int64_t kSyncLockReleaseMs = 100;

  MGLOpenGLWindowProducer();
  ~MGLOpenGLWindowProducer() override;

  bool IsOnRenderThread() override;
  int32_t Procedure(SSystem::SProcedure *procedure, int32_t mode) override;
  int32_t WaitUntilAsyncAllProcedures(int64_t timeoutMs) override;
  void ProbeCapabilities() override;
  void ReleaseResources() override;
  bool IsInNoRenderProcedure() override;

  int32_t AttachGLCurrent(SSystem::SObject *window) override;
  int32_t DetachGLCurrent(SSystem::SObject *window) override;
  int32_t AttachWindow(SSystem::SObject *window) override;
  void DetachWindow(SSystem::SObject *window) override;
  bool CanAttachGLCurrent() override { return false; }
  S3DRenderDevice *GetRenderDevice() override { return this; }

  MGLAbstractWindow *GetWindow() const { return window_.Get(); }
  int32_t GetPendingAsyncCount() const { return pendingAsync_; }
  int32_t GetAttachmentCount() const { return attachCount_; }

 private:
  // The attach and detach steps shared by AttachGLCurrent, the wrappers and the binding.
  bool Attach();
  bool Detach();
  static bool AttachForWork(MGLOpenGLWindowProducer *producer);
  // A posted asynchronous wrapper has ended (or was never posted).
  void EndAsync();
  void SetRenderDefaults();

  SSystem::SSmartReference<MGLAbstractWindow> window_;
  std::atomic<int32_t> attachCount_{0};
  std::atomic<int32_t> attachThread_{0};
  SSystem::SMutex glMutex_;
  std::atomic<int32_t> noRenderCount_{0};
  std::atomic<int32_t> noRenderThread_{0};
  SSystem::SCriticalSection noRenderLock_;
  SSystem::SSignalEvent asyncIdle_;
  int32_t pendingAsync_ = 0;  // changed under the system lock word (AtomicAdd/AtomicSub)
};

}  // namespace MovenaGL
