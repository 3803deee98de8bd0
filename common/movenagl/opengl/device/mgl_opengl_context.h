// The OpenGL ES render device: what one GL context knows about itself (identity, extensions,
// limits and features found by the capability probe), the current frame buffer and program,
// a draw-state cache, frame statistics and memory counters, and a worker thread to which the
// render thread hands a long job while it runs the GL procedures the job posts back. Every
// context is linked into one process-wide list. The window producer derives from it and
// supplies the render thread.
#pragma once

#include <GLES3/gl32.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/movenagl/opengl/device/capability_probe.h"
#include "common/movenagl/opengl/device/commit_retry_queue.h"
#include "common/movenagl/opengl/device/gl_release_queue.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/shader/default/draw_variant_cache.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_procedure.h"
#include "system/thread/s_procedure_queue.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/s_thread.h"

namespace MovenaGL {

class MGLOpenGLDefaultShader;
class MGLOpenGLFrameBuffer;
class MGLOpenGLShaderProgram;
struct ViewProjection;

// The effect shaders a context makes by name, in table order.
struct EffectShaderName {
  const wchar_t *name;
  bool describedByContext;  // the context fills the descriptor (the others describe themselves)
  uint32_t features;
  int32_t renderTargets;
};
const EffectShaderName *mglEffectShaderNames(uint32_t *count);

class MGLOpenGLContext : public S3DRenderDevice, public SSystem::SProcedure {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLContext)

 public:
  using Job = long (*)(void *argument);

  struct TextureUnitRecord {
    const void *texture = nullptr;  // the GL resource bound there, or null
    GLenum target = GL_TEXTURE_2D;
  };

  // What the drawing code last set, so that repeated set-up costs no GL call.
  struct DrawStateCache {
    int32_t blendMode = 2;  // 0 additive, 1 copy, 2 premultiplied alpha, 3 source alpha
    bool cullingOff = false;
    bool cullBack = true;
    bool multisampledTarget = false;
    int32_t depthState = 0x20000;  // 0 test+write, 0x20000 none, 0x40000 test, 0x60000 reversed test
  };

  // The vertex buffer whose GL buffers the default shader's draw path bound last.
  struct BoundVertexBuffer {
    const void *device = nullptr;    // the GL vertex buffer
    const void *resource = nullptr;  // its GL resource of this context
    GLenum indexType = GL_UNSIGNED_INT;
    int64_t lastMesh = -1;
    int64_t lastSource = -1;
    int64_t lastTarget = -1;
  };

  // The instance divisors of the default vertex array (no vertex array object bound), per
  // attribute location, so that a draw that sets the same divisor again costs no GL call. A
  // vertex array object holds divisors of its own: while one is bound nothing is recorded.
  struct DefaultArrayDivisors {
    static constexpr uint32_t kLocations = 32;
    static constexpr uint8_t kUnknown = 0xFF;
    uint8_t divisors[kLocations] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                                    kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                                    kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
                                    kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
    bool vertexArrayBound = false;

    // True when the default array is current and `location` already holds `divisor`.
    bool Holds(GLint location, GLuint divisor) const {
      return !vertexArrayBound && location >= 0 && static_cast<uint32_t>(location) < kLocations &&
             divisors[location] == divisor;
    }
    void Record(GLint location, GLuint divisor) {
      if (vertexArrayBound || location < 0 || static_cast<uint32_t>(location) >= kLocations) return;
      divisors[location] = divisor < kUnknown ? static_cast<uint8_t>(divisor) : kUnknown;
    }
  };

  struct Limits {
    int32_t multiTextureUnits = 0;
    int32_t textureImageUnits = 0;
    int32_t vertexTextureImageUnits = 0;
    int32_t combinedTextureImageUnits = 0;
    int32_t maxTextureSize = 0;
    int32_t max3DTextureSize = 0;
    int32_t maxCubeMapSize = 0;
    int32_t maxRenderbufferSize = 0;
    int32_t maxSamples = 0;
    int32_t maxVertexAttributes = 0;
    int32_t maxVaryingVectors = 0;
    int32_t maxVertexUniformVectors = 0;
    int32_t maxFragmentUniformVectors = 0;
    int32_t maxDrawBuffers = 0;
    int32_t maxColorAttachments = 0;
    int32_t imageUnits = 0;
  };

  MGLOpenGLContext();
  ~MGLOpenGLContext() override;

  // Device operations. Procedure answers 1 here; the window producer supplies the real ones.
  bool IsOnRenderThread() override { return false; }
  int32_t Procedure(SSystem::SProcedure *procedure, int32_t mode) override;
  S3DRenderContextInterface *NewRenderer() override;
  // Texture and vertex-buffer commits and shader building come with the context's work
  // procedures; until then they answer failure (1, or null).
  int32_t CommitImage(MGLImageObject *image, int64_t timeoutMs) override;
  int32_t CommitVertexBuffer(S3DVertexBufferInterface *buffer, int64_t timeoutMs) override;
  int32_t ReleaseImage(MGLImageObject *image) override;
  int32_t ReleaseVertexBuffer(S3DVertexBufferInterface *buffer) override;
  int32_t GetDeviceFeatures(DeviceFeatures *record) override;
  S3DCustomShader *CreateCustomShader(int32_t kind) override;
  S3DCustomShader *CreateEffectShader(const wchar_t *name) override;
  int32_t CompileCustomShader(S3DCustomShader *shader, const ShaderDescriptor *descriptor,
                              MGLCompileListener *listener) override;
  int32_t LoadCustomShader(S3DCustomShader *shader, S3DShaderBinary *binary, MGLCompileListener *listener) override;
  int32_t SaveCustomShaderBinary(S3DShaderBinary *binary, S3DCustomShader *shader) override;
  void BeginFrameLog() override;
  void EndFrameLog() override;
  void ReportFrameLog(FrameLogRecord *record) override;

  // The default material shader of a kind (0 non shading, 1 gouraud, 2 phong): loaded from the
  // program-binary library or built, then registered under its name. True when it exists.
  bool CompileDefaultShader(int32_t kind);
  MGLOpenGLDefaultShader *GetDefaultShader(int32_t kind);
  // The plain image and fill variant of the non-shading program of a kind (0 the general one,
  // MGLOpenGLDefaultShader::PlainKind), built with the default shaders (or on first use) on the
  // render thread (no name, no program binary: the renderers' own); null when it cannot be
  // built, and then not tried again on this context.
  MGLOpenGLDefaultShader *GetPlainImageShader(int32_t kind = 0);
  // Whether `program` is one of this context's plain image programs.
  bool IsPlainImageShader(const MGLOpenGLShaderProgram *program) const;
  // The variant of the lit default program of `mode` (1 gouraud, 2 phong) that compiles in
  // only `features` (DrawFeature bits), built on first use on the render thread; null when it
  // cannot be built (not tried again for those features) or off the render thread.
  MGLOpenGLDefaultShader *GetDrawVariant(int32_t mode, uint32_t features);
  bool IsDrawVariant(const MGLOpenGLShaderProgram *program) const { return drawVariants_.Contains(program); }
  // A renderer keeps the hold of the variant it draws with (null for a program that is none):
  // a held one stays; dropping the hold lets it go.
  MGLDrawVariantCache::Hold HoldDrawVariant(const MGLOpenGLShaderProgram *program) const {
    return drawVariants_.HoldOf(program);
  }
  size_t GetDrawVariantCount() const { return drawVariants_.size(); }
  size_t GetDrawVariantCapacity() const { return drawVariants_.capacity(); }
  // Tests fill the cache with fewer programs than a game keeps.
  void SetDrawVariantCapacity(size_t capacity) { drawVariants_.SetCapacity(capacity); }
  // Hands the GL program over between two programs of one renderer without releasing the draw
  // state of the one going or restoring the one coming (the renderer keeps both consistent).
  void SwitchCompanionProgram(MGLOpenGLShaderProgram *program);
  // Counts the changes of the material state in GL (textures on the material units, blending,
  // culling, depth): a default shader applying or releasing a material, and every full program
  // hand-over, advance it.
  uint64_t GetMaterialEpoch() const { return materialEpoch_; }
  void AdvanceMaterialEpoch() { ++materialEpoch_; }

  // On the render thread with the context current.
  virtual void ProbeCapabilities();
  virtual void ReleaseResources();
  void SetCurrentViewProjection(ViewProjection *record) { currentViewProjection_ = record; }
  ViewProjection *GetCurrentViewProjection() const { return currentViewProjection_; }
  virtual void BindFrameBuffer(MGLOpenGLFrameBuffer *frameBuffer);
  MGLOpenGLFrameBuffer *GetCurrentFrameBuffer() const { return currentFrameBuffer_; }
  virtual void UseShaderProgram(MGLOpenGLShaderProgram *program);
  // Read by script threads too (a uniform set on the program in use goes to GL at once).
  MGLOpenGLShaderProgram *GetCurrentProgram() const { return currentProgram_.load(std::memory_order_relaxed); }
  // A program that ends stops being the one in use: a later program made at its address must
  // not be taken as bound already.
  void ForgetProgram(const MGLOpenGLShaderProgram *program);
  // Set on the GL thread; script threads only compare it with themselves.
  void SetFlushingRenderer(void *renderer) { flushingRenderer_.store(renderer, std::memory_order_relaxed); }
  void *GetFlushingRenderer() const { return flushingRenderer_.load(std::memory_order_relaxed); }
  // Whether the calling thread runs no-render work of this device.
  virtual bool IsInNoRenderProcedure() { return false; }

 protected:
  // Shaders out of the table end with the releases run before the render thread's next draw.
  void EndRemovedShaders(std::vector<S3DCustomShader *> shaders) override;
  bool EndsRemovedShadersOnRenderThread() const override { return true; }

 public:

  // A procedure that deletes GL names of this context (it deletes itself when run): at once on
  // the render thread, else queued for the render thread without waiting (RunQueuedReleases).
  void QueueRelease(SSystem::SProcedure *destroyer);
  // Queued for the render thread even on it: what a draw in progress may still be using.
  void QueueReleaseAfterDraws(SSystem::SProcedure *destroyer);
  // On the render thread with the context current: deletes everything queued.
  void RunQueuedReleases() { releases_.RunAll(); }
  // Past this many waiting releases, one task that runs them is posted to the render thread (a
  // window that paints no frame would otherwise keep them all).
  static constexpr size_t kReleasePostCount = 65536;
  // Commits waiting on the render thread for the system lock.
  CommitRetryQueue &GetCommitRetries() { return commitRetries_; }

  // The worker thread: runs a long job while the render thread serves the GL procedures it
  // posts. Off the render thread the job runs directly.
  long RunOnWorkerThread(Job function, void *argument);
  // 0 when the procedure ran or was queued for the serving render thread, 1 when it is null or
  // no job runs.
  int32_t PostToServedQueue(SSystem::SProcedure *procedure, bool wait);
  bool IsWorkerJobRunning();
  // GL work of no particular context: runs at once on a thread that is a render thread of some
  // context, else goes to the first context's Procedure; 1 without contexts.
  static int32_t RunProcedureOnAnyContext(SSystem::SProcedure *procedure, int32_t mode);
  // The first context of the list whose IsOnRenderThread answers true, or null.
  static MGLOpenGLContext *FindCurrentContext();
  static MGLOpenGLContext *GetFirstContext();

  // What the probe found.
  uint32_t GetVersionMajor() const { return versionMajor_; }
  uint32_t GetVersionMinor() const { return versionMinor_; }
  const ProbeFeatures &GetFeatures() const { return features_; }
  // What a probe would have found (contexts that are never probed: tests, software devices).
  ProbeFeatures &GetFeaturesForTesting() { return features_; }
  void SetVersionForTesting(uint32_t major, uint32_t minor) {
    versionMajor_ = major;
    versionMinor_ = minor;
  }
  const Limits &GetLimits() const { return limits_; }
  Limits &GetLimitsForTesting() { return limits_; }
  float GetMaxAnisotropy() const { return maxAnisotropy_; }
  const SSystem::SString &GetVendor() const { return vendor_; }
  const SSystem::SString &GetRenderer() const { return renderer_; }
  const SSystem::SString &GetVersion() const { return version_; }
  const std::vector<std::string> &GetExtensions() const { return extensions_; }
  bool HasQuadBufferStereo() const { return quadBufferStereo_; }
  void SetQuadBufferStereo(bool value) { quadBufferStereo_ = value; }

  DrawStateCache &GetDrawState() { return drawState_; }
  BoundVertexBuffer &GetBoundVertexBuffer() { return boundVertexBuffer_; }
  DefaultArrayDivisors &GetDefaultArrayDivisors() { return defaultArrayDivisors_; }
  // Forgets the bound vertex buffer and binds 0 to both buffer targets when one was recorded.
  void UnbindVertexBuffer();
  TextureUnitRecord &GetTextureUnit(uint32_t unit) { return textureUnits_[unit & 31]; }
  uint32_t GetUploadTextureUnit() const { return uploadTextureUnit_; }
  // The unit texture uploads bind on (the material set-up moves it past its bound textures).
  void SetUploadTextureUnit(uint32_t unit) { uploadTextureUnit_ = unit; }

  // Per-frame counters and memory accounting (render thread).
  void AddCounter(FrameCounter counter, int64_t amount) { current_[counter].count += amount; }
  // The two time counters (CPU shape time, frame time) hold milliseconds.
  void AddMilliseconds(FrameCounter counter, double milliseconds) { current_[counter].milliseconds += milliseconds; }
  int64_t GetCounter(FrameCounter counter) const { return current_[counter].count; }
  void AddTextureMemory(int64_t bytes);
  void AddBufferMemory(int64_t bytes);
  uint64_t GetTextureMemory() const { return textureMemory_; }
  uint64_t GetTextureMemoryPeak() const { return textureMemoryPeak_; }

  // The scratch buffer shared by uploads and read-backs: at least `bytes`, grown in powers of
  // two from 64 KiB and zero-filled when grown; null when it cannot grow.
  uint8_t *GetScratchBuffer(uint64_t bytes);

 protected:
  // The worker thread's body (the procedure base).
  void Execute() override;
  virtual void RunWorker();
  // Compiles the default shaders the configuration asks for (probe step).
  virtual void CompileDefaultShaders();
  // Appends the context to the process-wide list unless it is in it.
  void LinkIntoProcessList();
  void UnlinkFromProcessList();
  MGLOpenGLContext *nextContext_ = nullptr;

 private:
  void StopWorker();
  void CheckProgramCacheIdentity();
  void ApplyInitialState();
  static uint64_t NowMicroseconds();
  // A companion program just built (`built` its build's result): started with the program
  // start's uniforms while the program in use stays in use; on a failed build released,
  // deleted and null.
  MGLOpenGLDefaultShader *StartBuiltShader(MGLOpenGLDefaultShader *shader, int32_t built);

  ViewProjection *currentViewProjection_ = nullptr;
  MGLOpenGLFrameBuffer *currentFrameBuffer_ = nullptr;
  std::atomic<MGLOpenGLShaderProgram *> currentProgram_{nullptr};
  S3DCustomShader *defaultShaders_[3] = {};
  static constexpr int32_t kPlainImageKinds = 4;
  MGLOpenGLDefaultShader *plainImageShaders_[kPlainImageKinds] = {};
  uint64_t materialEpoch_ = 0;
  bool plainImageShaderFailed_[kPlainImageKinds] = {};
  MGLDrawVariantCache drawVariants_;
  std::atomic<void *> flushingRenderer_{nullptr};

  SSystem::SThread workerThread_;
  SSystem::SProcedureQueue servedQueue_;
  SSystem::SSignalEvent wakeEvent_;
  SSystem::SCriticalSection workerLock_;
  Job job_ = nullptr;
  void *jobArgument_ = nullptr;
  bool workerStarted_ = false;
  bool quitRequested_ = false;
  bool jobRunning_ = false;
  bool jobDone_ = false;

  SSystem::SString vendor_;
  SSystem::SString renderer_;
  SSystem::SString version_;
  uint32_t versionMajor_ = 1;
  uint32_t versionMinor_ = 0;
  ProbeFeatures features_;
  bool quadBufferStereo_ = false;
  Limits limits_;
  float maxAnisotropy_ = 1.0f;

  uint64_t textureMemory_ = 0;
  uint64_t textureMemoryPeak_ = 0;
  uint64_t bufferMemory_ = 0;
  uint64_t bufferMemoryPeak_ = 0;

  FrameCounterValue current_[kFrameCounterCount] = {};
  FrameCounterValue maxima_[kFrameCounterCount] = {};
  FrameCounterValue sums_[kFrameCounterCount] = {};
  uint64_t frameCount_ = 0;
  uint64_t frameStart_ = 0;
  uint64_t periodStart_ = 0;

  uint8_t *scratch_ = nullptr;
  uint64_t scratchCapacity_ = 0;

  GLReleaseQueue releases_;
  CommitRetryQueue commitRetries_;

  std::vector<std::string> extensions_;
  DrawStateCache drawState_;
  BoundVertexBuffer boundVertexBuffer_;
  DefaultArrayDivisors defaultArrayDivisors_;
  TextureUnitRecord textureUnits_[32];
  uint32_t uploadTextureUnit_ = 0;
  bool listed_ = false;
};

}  // namespace MovenaGL
