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

#include "common/movenagl/opengl/device/kept_table_shader.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/stereo_view_layout.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/opengl/view/view_projection.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "common/movenagl/window/mgl_window_view_producer.h"
#include "system/file/s_file_interface.h"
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

  // Views (sizes, stereo layout, coordinates).
  void SetViewTargetSize(SSystem::SObject *window, int32_t width, int32_t height) override;
  void SetViewSourceSize(SSystem::SObject *window, int32_t width, int32_t height) override;
  void GetViewRectangle(int32_t *rectangle) override;
  bool GetStereoViewRectangle(int32_t *rectangle) override;
  void GetViewTransformation(float *affine) override;
  void ViewToWindowPoint(double *point) override;
  void WindowToViewPoint(double *point) override;
  int32_t EnableZBuffer(bool enable) override {
    zBuffer_ = enable;
    return 0;
  }
  int32_t SetViewFlag(uint32_t flag) override {
    if (viewFlag_ != flag) viewFlag_ = flag;
    return 0;
  }
  int32_t SetStereoDisplayMode(SSystem::SObject *window, const wchar_t *name, uint32_t flags) override;
  bool IsStereoView() override;
  bool IsSupportedStereoDisplayMode(SSystem::SObject *window, const wchar_t *name) override;
  void GetViewSize(int32_t *width, int32_t *height) override;
  // Re-creates the view images at the view's source size and lays the eyes out.
  void UpdateStereoLayout();
  StereoViewMode GetViewMode() const { return viewMode_; }
  const StereoViewLayout &GetStereoLayout() const { return stereoLayout_; }
  StereoLensParameters &GetLensParameters() { return lens_; }
  // Per-frame render contexts: the view renderer, the overlay renderer, the off-screen one.
  void *GetRenderContext(SSystem::SObject *window, bool onScreen) override;
  void ReleaseRenderContext(SSystem::SObject *window, void *context, bool onScreen) override;
  bool CanReplayWithoutLock(void *context) override;
  void ReplayWithoutLock(SSystem::SObject *window, void *context) override;
  void *GetOverlayRenderContext(SSystem::SObject *window, bool onScreen) override;
  void ReleaseOverlayRenderContext(SSystem::SObject *window, void *context, bool onScreen) override;
  void PresentView(SSystem::SObject *window, uint64_t unused, bool frameEnd) override;

  enum RendererIndex : int { rendererView = 0, rendererOverlay = 1, rendererOffScreen = 2 };
  S3DOpenGLBufferedRenderer *GetFrameRenderer(int index) const { return renderers_[index]; }
  // The view and overlay projections: the records of the renderers' immediate renderers.
  ViewProjection &GetViewProjection() { return renderers_[rendererView]->GetDirectRenderer().GetViewState(); }
  ViewProjection &GetOverlayProjection() { return renderers_[rendererOverlay]->GetDirectRenderer().GetViewState(); }
  MGLImageObject *GetOffScreenImage(int index) const { return offScreenImages_[index & 1]; }
  bool IsRedrawingSavedFrame() const { return redrawSavedFrame_.load(); }
  MGLImageObject *GetViewImage(int index) const;
  // Writes one formatted line into "opengl_error.log" in the host's cache folder, opening it
  // (emptied, with a time header) on the first line; a line that cannot be written is dropped
  // and the next one tries again. Closed with the producer.
  void WriteErrorLog(const wchar_t *format, ...);
  bool IsErrorLogOpen() const { return errorLog_ != nullptr; }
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

  void LockViews();
  void UnlockViews();
  void ClearStereoShader();

  void WriteCapabilityLog();

  SSystem::SSmartReference<MGLAbstractWindow> window_;
  SSystem::SFileInterface *errorLog_ = nullptr;
  // Attaches the view images (stereo) or the window's frame buffer to a renderer for a frame.
  void AttachFrameTargets(S3DOpenGLBufferedRenderer *renderer, bool viewImages);
  void ComposeStereoViews();

  S3DOpenGLBufferedRenderer *renderers_[3] = {};  // owned
  MGLImageObject *offScreenImages_[2] = {};        // colour, depth
  std::atomic<bool> redrawSavedFrame_{false};
  S3DMaterial compositionMaterial_;
  StereoViewMode viewMode_ = viewMono;
  uint32_t stereoFlags_ = 0;
  bool quadBufferStereo_ = false;
  bool zBuffer_ = false;
  uint32_t viewFlag_ = 0;
  // The composer of the stereo mode; the device's shader table owns it.
  S3DKeptTableShader stereoShader_{S3DKeptTableShader::Missing::lookUpAgain};
  StereoLensParameters lens_;
  StereoViewLayout stereoLayout_;
  bool eyeImageUsable_ = false;  // the last layout update had an eye image to lay out
  MGLImageObject *viewImages_[4] = {};  // view-0 colour, view-1 colour, view-0 depth, view-1 depth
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
