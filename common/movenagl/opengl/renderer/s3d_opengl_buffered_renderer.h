// The render context through which every frame reaches OpenGL. Callers on any thread record
// into its render buffers (no GL call); Flush hands a small procedure to the OpenGL device,
// which replays the buffers on the GL thread into the immediate renderer this object owns;
// Finish does the same and waits. Asynchronous flushes are merged through a pending count, and
// a renderer whose GL state is still live on the device skips the state set-up.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/movenagl/image/mgl_image_end_scope.h"
#include "common/movenagl/image/mgl_image_end_watch.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/render/context/s3d_render_buffered_context.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_procedure.h"
#include "system/thread/s_procedure_queue.h"

namespace MovenaGL {


// It hears its device's release: the custom shaders attached until then were deleted with the
// device's table, so both sides forget them and the next frame draws with the default programs.
class S3DOpenGLBufferedRenderer : public S3DRenderBufferedContext, private S3DRenderDevice::Notify {
  BSL_DECLARE_RUNTIME_CLASS(S3DOpenGLBufferedRenderer)

 public:
  class FlushProcedure;
  class CopyBufferProcedure;

  // device may be null (Finish and copies then use the process default context).
  explicit S3DOpenGLBufferedRenderer(MGLOpenGLContext *device);
  ~S3DOpenGLBufferedRenderer() override;

  int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer, const MGLRect *clip) override;
  int32_t AttachMultiTargetImages(MGLImageObject *const *images, uint32_t count) override;
  int32_t DetachTargetImage() override;
  int32_t Flush() override;
  int32_t Finish() override;
  int32_t CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x, int32_t y,
                         const MGLRect *rect) override;
  int32_t GetRenderingCapacity(RenderingCapacity *capacity) override;
  intptr_t CallRenderingFunction(RenderingFunction function, void *data) override;
  S3DRenderDevice *GetRenderDeviceObject() override;
  int32_t AttachRenderDevice(S3DRenderDevice *device) override;
  int32_t AttachCustomShader(S3DCustomShader *shader) override;
  S3DCustomShader *GetCustomShader() override;

  // GL side: replays the recorded buffers into the immediate renderer (finish: and ends the
  // frame). Run only by a FlushProcedure.
  virtual void FlushOnRenderThread(bool finish);

  // What tests and the window producer look at.
  S3DOpenGLDirectlyRenderer &GetDirectRenderer() { return direct_; }
  int32_t GetPendingFlushCount() const { return pending_.load(); }
  uint64_t GetReplayCount() const { return replays_.load(); }

 private:
  // Targets as the GL side takes them over.
  struct TargetSnapshot {
    MGLImageObject *target = nullptr;
    MGLImageObject *zBuffer = nullptr;
    MGLRect viewport{0, 0, 0, 0};
    bool stereo = false;
    MGLImageObject *eyeTargets[2] = {nullptr, nullptr};
    MGLImageObject *eyeZBuffers[2] = {nullptr, nullptr};
    std::vector<MGLImageObject *> multiTargets;
  };
  // Targets as the recording side last published them (under the publication lock). An image
  // ending before the GL side took it over reads null here, heard in the frame scope.
  struct PublishedTargets {
    MGLImageEndWatch target{nullptr, &MGLImageEndWatch::ClearOnly};
    MGLImageEndWatch zBuffer{nullptr, &MGLImageEndWatch::ClearOnly};
    MGLRect viewport{0, 0, 0, 0};
    bool stereo = false;
    MGLImageEndWatch eyeTargets[2] = {{nullptr, &MGLImageEndWatch::ClearOnly}, {nullptr, &MGLImageEndWatch::ClearOnly}};
    MGLImageEndWatch eyeZBuffers[2] = {{nullptr, &MGLImageEndWatch::ClearOnly},
                                       {nullptr, &MGLImageEndWatch::ClearOnly}};
    // The further targets: the first multiCount watches (more are made only as the list grows).
    // Each entry is its own watch, written only under the reference lock, so that one ending on
    // the GL thread clears it while the recording side publishes beside it.
    std::vector<std::unique_ptr<MGLImageEndWatch>> multiTargets;
    size_t multiCount = 0;
    std::shared_ptr<MGLImageEndScope> scope;
    void SetScope(const std::shared_ptr<MGLImageEndScope> &frameScope);
    void SetMultiTargets(MGLImageObject *const *images, size_t count);
    void Clear();
    TargetSnapshot Take() const;
  };
  // The render parameters as the recording side set them, copied when work is handed over.
  class PublishedParameters : public S3DRenderParameterContext {
   public:
    int32_t FillClearTarget(uint32_t, uint32_t) override { return 0; }
    int32_t FillRectangle(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, double) override { return 0; }
    int32_t FillPolygon(const float *, uint32_t, uint32_t, uint32_t, double) override { return 0; }
    int32_t DrawImage(const MGLPaintParam *, MGLImageObject *, const MGLRect *) override { return 0; }
    int32_t Flush() override { return 0; }
    int32_t Finish() override { return 0; }
    int32_t GetRenderingCapacity(RenderingCapacity *) override { return 1; }
    void DropCustomShader() { ForgetCustomShader(); }
  };
  // Shared with posted procedures: a renderer that goes away clears it, and a procedure that
  // runs later finds nothing to flush. It is the frame scope too: a replay holds it, and the
  // images the GL side draws into are heard to end in it, between replays.
  struct FlushLink : MGLImageEndScope {
    S3DOpenGLBufferedRenderer *renderer = nullptr;
    // Asynchronous flushes posted and not yet run to their end: until then what they replay
    // may not have reached the immediate renderer's drawn flag.
    std::atomic<int32_t> inFlight{0};
  };

  // Runs on the render thread under the reference lock: it only marks both sides.
  void OnReleaseDevice(S3DRenderDevice *device) override;
  // The same for a removal of custom shaders, on whichever thread removes them.
  void OnRemoveCustomShaders(S3DRenderDevice *device) override;
  void WatchDevice(MGLOpenGLContext *device);
  // Each side forgets the deleted shaders before it next uses what it holds.
  void ForgetReleasedShadersWhenRecording();
  void ForgetReleasedShadersOnRenderThread();
  MGLOpenGLContext *LookUpDevice(bool fallBack);
  bool HasPendingWork();
  // Copies targets and parameters for the GL side, under the publication lock.
  void Publish();
  bool TargetsDiffer();
  void HandOverTargets();
  bool TakePendingFlush();

  SSystem::SSmartReference<MGLOpenGLContext> device_;
  // The device whose release the renderer hears (cleared when that device goes).
  SSystem::SSmartReference<MGLOpenGLContext> watchedDevice_;
  S3DOpenGLDirectlyRenderer direct_;
  std::atomic<int32_t> pending_{0};
  std::atomic<uint64_t> replays_{0};
  std::atomic<bool> directDrawn_{false};
  std::atomic<bool> releaseUnseenByRecording_{false};
  std::atomic<bool> releaseUnseenByReplay_{false};
  SSystem::SProcedureQueue copyQueue_;
  SSystem::SCriticalSection publishLock_;
  PublishedTargets published_;
  PublishedParameters publishedParameters_;
  std::shared_ptr<FlushLink> link_;
};

class S3DOpenGLBufferedRenderer::FlushProcedure : public SSystem::SProcedure {
 public:
  FlushProcedure(std::shared_ptr<FlushLink> link, bool finish, bool owned)
      : link_(std::move(link)), finish_(finish), owned_(owned) {}
  void Execute() override;
  void OnEnd() override {
    if (owned_) delete this;
  }

 private:
  std::shared_ptr<FlushLink> link_;
  bool finish_;
  bool owned_;
};

class S3DOpenGLBufferedRenderer::CopyBufferProcedure : public SSystem::SProcedure {
 public:
  CopyBufferProcedure(S3DOpenGLBufferedRenderer *source, S3DOpenGLBufferedRenderer *destination, uint32_t flags,
                      int32_t x, int32_t y, const MGLRect *rect);
  void Execute() override;

 private:
  S3DOpenGLBufferedRenderer *source_;
  S3DOpenGLBufferedRenderer *destination_;
  uint32_t flags_;
  int32_t x_, y_;
  bool hasRect_;
  MGLRect rect_;
};

}  // namespace MovenaGL
