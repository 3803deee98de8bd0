// The context's work procedures: committing and releasing images, compiling the three default
// shaders and finding effect shaders by name. Each operation runs directly on a render thread
// of the context and is otherwise handed to it as a procedure.
#include <sys/time.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <utility>

#include "common/movenagl/image/mgl_image_buffer_interface.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/opengl/device/commit_budget.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/effect/effect_shader_factory.h"
#include "common/movenagl/opengl/effect/mgl_opengl_compute_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_custom_shader.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "common/movenagl/opengl/vertex/mgl_opengl_vertex_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary_library.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "system/graphics/graphics_hooks.h"
#include "system/object/s_smart_reference.h"
#include "system/platform/trace.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/s_sync_procedure.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

uint64_t WallClockMicroseconds() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_usec);
}

std::atomic<CommitClock> commitClock{nullptr};

struct DefaultShaderKindName {
  const wchar_t *name;
  const char *logName;
};
constexpr DefaultShaderKindName kDefaultShaderKinds[3] = {
    {S3DRenderDevice::kDefaultShaderNames[0], "non shading"},
    {S3DRenderDevice::kDefaultShaderNames[1], "gouraud shading"},
    {S3DRenderDevice::kDefaultShaderNames[2], "phong shading"}};

// Compiles one default shader on the render thread for a caller elsewhere.
class CompileDefaultShaderWork : public SSystem::SProcedure {
 public:
  CompileDefaultShaderWork(MGLOpenGLContext *context, int32_t kind) : context_(context), kind_(kind) {}
  void Execute() override { result_ = context_->CompileDefaultShader(kind_); }
  void OnEnd() override {
    glFlush();
    mglCheckGLError("glFlush");
    done_.SetSignal();
  }
  bool Wait() {
    done_.Wait(-1);
    return result_;
  }

 private:
  MGLOpenGLContext *context_;
  int32_t kind_;
  bool result_ = false;
  SSystem::SSignalEvent done_;
};

// What a caller waiting for a commit learns: signalled once, when a step ran under the system
// lock, or when the step ended without running (the window refused it, the context ended).
struct CommitOutcome {
  SSystem::SSignalEvent done;
  std::atomic<bool> ran{false};
  std::atomic<bool> ended{false};
  void End(bool didRun) {
    if (ended.exchange(true)) return;
    ran.store(didRun);
    done.SetSignal();
  }
};

// The system lock for a commit step, tried for at most the given time; a recursive no-op under
// a window that runs its posted work under the lock.
class CommitLockAttempt {
 public:
  explicit CommitLockAttempt(int64_t waitMs)
      : taken_(SSystem::SystemLock == nullptr || SSystem::SystemLock->Lock(waitMs) == 0) {
    locked_ = taken_ && SSystem::SystemLock != nullptr;
  }
  ~CommitLockAttempt() {
    if (locked_) SSystem::SystemLock->Unlock();
  }
  CommitLockAttempt(const CommitLockAttempt &) = delete;
  CommitLockAttempt &operator=(const CommitLockAttempt &) = delete;
  bool Taken() const { return taken_; }

 private:
  bool taken_;
  bool locked_ = false;
};

// Hands an owning, abandoned wrapper over; it frees itself after the run (or now when refused).
int32_t HandOverAbandoned(MGLOpenGLContext *context, SSystem::SProcedure *work) {
  auto *wrapper = new SSystem::SSyncProcedure(work);
  wrapper->SetOwnsWrapped(true);
  wrapper->SetDeleteWhenDone(true);
  if (context->Procedure(wrapper, procedureNoRender) != 0) {
    delete work;
    delete wrapper;
    return 1;
  }
  return 0;
}

// One commit step on the render thread. Images and vertex buffers are changed under the system
// lock (a scene's draw chooses and remakes its shadow maps under it, scripts hold it). A step
// that finds the lock held elsewhere never waits for it: it parks in the context's retry queue,
// and its waiting caller, if any, hears of it only once the step ran there.
class CommitStep : public SSystem::SProcedure {
 public:
  explicit CommitStep(MGLOpenGLContext *context) : context_(context) {}
  ~CommitStep() override {
    if (outcome_) outcome_->End(false);
  }
  CommitStep &operator=(const CommitStep &) = delete;
  void WaitedBy(std::shared_ptr<CommitOutcome> outcome) { outcome_ = std::move(outcome); }
  void Execute() final;

 protected:
  CommitStep(const CommitStep &again) : SSystem::SProcedure(), context_(again.context_) {}
  // The work itself, under the system lock.
  virtual void Commit() = 0;
  // The same step again, for the retry queue.
  virtual CommitStep *Again() const = 0;

  MGLOpenGLContext *context_;

 private:
  std::shared_ptr<CommitOutcome> outcome_;
};

// Runs the parked steps of a context under the system lock. While another thread keeps the
// lock, one retry comes back per turn of the render thread, however many steps wait, and holds
// the thread for at most one short wait.
class CommitRetry : public SSystem::SProcedure {
 public:
  static constexpr int64_t kWaitMs = 1;
  explicit CommitRetry(MGLOpenGLContext *context) : context_(context) {}
  void Execute() override;

 private:
  MGLOpenGLContext *context_;
};

void PostCommitRetry(MGLOpenGLContext *context) {
  // A window that takes no more work never runs them: their waiting callers hear it now.
  if (HandOverAbandoned(context, new CommitRetry(context)) != 0) context->GetCommitRetries().Discard();
}

void CommitRetry::Execute() {
  const CommitLockAttempt held(kWaitMs);
  if (!held.Taken()) {
    PostCommitRetry(context_);
    return;
  }
  for (SSystem::SProcedure *step : context_->GetCommitRetries().TakeAll()) {
    step->Run();
    delete step;
  }
}

void CommitStep::Execute() {
  const CommitLockAttempt held(0);
  if (!held.Taken()) {
    CommitStep *again = Again();
    again->outcome_ = std::move(outcome_);
    if (context_->GetCommitRetries().Park(again)) PostCommitRetry(context_);
    return;
  }
  Commit();
  if (outcome_) outcome_->End(true);
}

// One paced step of an image upload; the continuation is a new procedure with the adapted budget.
class CommitImageWork : public CommitStep {
 public:
  CommitImageWork(MGLOpenGLContext *context, MGLImageObject *image, uint64_t budget)
      : CommitStep(context), image_(image), budget_(budget) {}

 private:
  // The reference's copy takes the reference lock, so the image cannot end between read and link.
  CommitImageWork(const CommitImageWork &again) : CommitStep(again), image_(again.image_), budget_(again.budget_) {}
  void Commit() override;
  CommitStep *Again() const override { return new CommitImageWork(*this); }

  SSystem::SSmartReference<MGLImageObject> image_;
  uint64_t budget_;
};

// A commit the caller does not wait for answers 0 once it is handed over, and also when the
// device refuses it: such a caller asked for nothing but the hand-over.
int32_t HandOverUnwaited(MGLOpenGLContext *context, SSystem::SProcedure *work) {
  HandOverAbandoned(context, work);
  return 0;
}

// A commit waited for up to the time-out: 0 once its step ran in time, else 4 (the step goes on
// in the background). Refused work can never run within the time-out, so it answers 4 at once.
int32_t HandOverAndWait(MGLOpenGLContext *context, CommitStep *work, int64_t timeoutMs) {
  auto outcome = std::make_shared<CommitOutcome>();
  work->WaitedBy(outcome);
  if (HandOverAbandoned(context, work) != 0) return 4;
  // The step needs the system lock: a caller holding it gives it back while it waits, as every
  // wait for the render thread does, or the step could never run before the time-out.
  const int32_t held = SSystem::UnlockAllSystem();
  const int32_t waited = outcome->done.Wait(timeoutMs);
  if (held > 0 && SSystem::SystemLock != nullptr) SSystem::SystemLock->LockRestore(held);
  return waited == 0 && outcome->ran.load() ? 0 : 4;
}

void CommitImageWork::Commit() {
  MGLImageObject *image = image_.Get();
  if (image == nullptr) return;
  if (budget_ == 0 || context_->IsInNoRenderProcedure()) {
    MGLOpenGLTextureBuffer::AttachToImage(context_, image, nullptr);
    return;
  }
  const uint64_t start = mglCommitClockMicroseconds();
  MGLOpenGLTextureBuffer *buffer = MGLOpenGLTextureBuffer::AttachToImage(context_, image, nullptr);
  if (buffer == nullptr) return;
  if (buffer->CommitBuffer(context_, image->GetImageMemory(), budget_) != 6) return;
  const uint64_t next = mglAdaptCommitBudget(budget_, mglCommitClockMicroseconds() - start);
  HandOverAbandoned(context_, new CommitImageWork(context_, image, next));
}

}  // namespace

uint64_t mglAdaptCommitBudget(uint64_t budget, uint64_t elapsed) {
  if (elapsed <= 1999) return budget * 4;
  const uint64_t milliseconds = elapsed / 1000;
  if (milliseconds < 17) return budget;
  const uint64_t smaller = budget / (milliseconds / 16 + 1);
  return smaller < 16385 ? 16384 : smaller;
}

uint64_t mglCommitClockMicroseconds() {
  const CommitClock clock = commitClock.load();
  return clock ? clock() : WallClockMicroseconds();
}

CommitClock mglSetCommitClock(CommitClock clock) { return commitClock.exchange(clock); }

MGLOpenGLDefaultShader *MGLOpenGLContext::GetDefaultShader(int32_t kind) {
  if (kind < 0 || kind > 2 || defaultShaders_[kind] == nullptr) return nullptr;
  // The custom-shader table owns the object: once it has been removed there the context
  // forgets it too.
  if (GetCustomShaderAs(kDefaultShaderKinds[kind].name) != defaultShaders_[kind]) defaultShaders_[kind] = nullptr;
  return static_cast<MGLOpenGLDefaultShader *>(defaultShaders_[kind]);
}

bool MGLOpenGLContext::CompileDefaultShader(int32_t kind) {
  if (kind < 0 || kind > 2) return false;
  if (GetDefaultShader(kind) != nullptr) return true;
  if (!IsOnRenderThread()) {
    CompileDefaultShaderWork work(this, kind);
    // A refused hand-over fails at once rather than waiting for a run that never comes.
    if (Procedure(&work, procedureNoRender) != 0) return false;
    return work.Wait();
  }
  const DefaultShaderKindName &names = kDefaultShaderKinds[kind];
  auto *shader = new MGLOpenGLDefaultShader(this);
  S3DShaderBinaryLibrary *library = mglGetShaderBinaryLibrary();
  const bool binaries = library != nullptr && GetFeatures().programBinary;
  bool loaded = false;
  if (binaries) {
    SSystem::SCriticalSection::ScopedLock libraryLock(&library->GetLock());
    const int64_t index = library->FindBinary(names.name, S3DShaderBinary::kKindGLProgram);
    if (index >= 0) {
      if (shader->LoadProgramBinary(library->GetBinary(static_cast<uint32_t>(index)), GetCompileListener()) == 0) {
        loaded = true;
      } else {
        shader->ReleaseProgram();
        delete shader;
        shader = new MGLOpenGLDefaultShader(this);
      }
    }
  }
  if (!loaded) {
    if (shader->BuildDefaultShaderSource(kind, GetCompileListener()) != 0) {
      shader->ReleaseProgram();
      delete shader;
      return false;
    }
    if (binaries) {
      auto *binary = new S3DShaderBinary;
      if (shader->SaveProgramBinary(binary) == 0) {
        binary->SetName(names.name);
        SSystem::SCriticalSection::ScopedLock libraryLock(&library->GetLock());
        library->AddBinary(binary);
      } else {
        delete binary;
      }
    }
  }
  defaultShaders_[kind] = shader;
  {
    SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
    (void)RegisterCustomShader(names.name, shader);  // a name a script took keeps its shader
  }
  SSystem::Trace("enabled %s by GLSL.\n", names.logName);
  return true;
}

MGLOpenGLDefaultShader *MGLOpenGLContext::GetPlainImageShader(int32_t kind) {
  static_assert(kPlainImageKinds == MGLOpenGLDefaultShader::kPlainKindCount);
  if (kind < 0 || kind >= kPlainImageKinds) return nullptr;
  MGLOpenGLDefaultShader *&plain = plainImageShaders_[kind];
  if (plain != nullptr || plainImageShaderFailed_[kind] || !IsOnRenderThread()) return plain;
  auto *shader = new MGLOpenGLDefaultShader(this);
  shader = StartBuiltShader(
      shader, shader->BuildPlainImageSource(GetCompileListener(), static_cast<MGLOpenGLDefaultShader::PlainKind>(kind)));
  if (shader == nullptr) plainImageShaderFailed_[kind] = true;
  plain = shader;
  return shader;
}

MGLOpenGLDefaultShader *MGLOpenGLContext::StartBuiltShader(MGLOpenGLDefaultShader *shader, int32_t built) {
  if (built != 0) {
    shader->ReleaseProgram();
    delete shader;
    return nullptr;
  }
  // Its uniforms start from the program start's values; the program in use stays in use.
  MGLOpenGLShaderProgram *previous = GetCurrentProgram();
  shader->BeginProgram();
  UseShaderProgram(previous);
  return shader;
}

MGLOpenGLDefaultShader *MGLOpenGLContext::GetDrawVariant(int32_t mode, uint32_t features) {
  if (mode != 1 && mode != 2) return nullptr;
  // Feature sets are sixteen bits: the mode goes above them.
  const uint32_t key = (features & 0xFFFF) | static_cast<uint32_t>(mode) << 16;
  if (MGLOpenGLDefaultShader *found = drawVariants_.Find(key)) return found;
  if (drawVariants_.HasFailed(key) || !IsOnRenderThread()) return nullptr;
  auto *shader = new MGLOpenGLDefaultShader(this);
  shader = StartBuiltShader(shader, shader->BuildDrawVariantSource(mode, features, GetCompileListener()));
  if (shader == nullptr) {
    drawVariants_.MarkFailed(key);
    return nullptr;
  }
  std::vector<MGLOpenGLDefaultShader *> evicted;
  drawVariants_.Add(key, shader, GetCurrentProgram(), &evicted);
  for (MGLOpenGLDefaultShader *old : evicted) {
    old->ReleaseProgram();
    delete old;
  }
  return shader;
}

bool MGLOpenGLContext::IsPlainImageShader(const MGLOpenGLShaderProgram *program) const {
  if (program == nullptr) return false;
  for (const MGLOpenGLDefaultShader *plain : plainImageShaders_) {
    if (plain == program) return true;
  }
  return false;
}

void MGLOpenGLContext::CompileDefaultShaders() {
  const BVSMovena2::OpenGLSettings &settings = BVSMovena2::GetOpenGLSettings();
  CompileDefaultShader(0);
  // Built with the others rather than at the first image, which they would hold back.
  if (GetDefaultShader(0) != nullptr) {
    for (int32_t kind = 0; kind < kPlainImageKinds; ++kind) GetPlainImageShader(kind);
  }
  if (!settings.stdGouraudShaderDisabled) CompileDefaultShader(1);
  if (!settings.stdPhongShaderDisabled) CompileDefaultShader(2);
}

const EffectShaderName *mglEffectShaderNames(uint32_t *count) {
  // The depth-drawing effect writes the computed depth (0x2000000) besides its limits.
  static const EffectShaderName kEffectNames[] = {
      {L"DRAW_WITH_DEPTH", true, 0x2000600, 0},   {L"DELAY_LIGHT", true, 0x800E00, 2},
      {L"DEFAULT_SSGI_SAMPPLER", false, 0, 0},    {L"DEFAULT_SSGI_COMPOSER", false, 0, 0},
      {L"GAUSSIAN_BLUR_1X9", false, 0, 0},        {L"GAUSSIAN_RADIAL_BLUR_X9", false, 0, 0},
      {L"DEPTH_BLENDER", false, 0, 0},            {L"SIMPLE_MOSAIC", false, 0, 0},
      {L"SIMPLE_WATER", false, 0, 0},             {L"SHADOWMAP_FILTER_5X5", false, 0, 0},
      {L"SIMPLE_WIRE_FRAME", false, 0, 0},        {L"SIMPLE_UV_WIRE_FRAME", false, 0, 0}};
  if (count) *count = static_cast<uint32_t>(sizeof(kEffectNames) / sizeof(kEffectNames[0]));
  return kEffectNames;
}

S3DCustomShader *MGLOpenGLContext::CreateEffectShader(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (S3DCustomShader *found = GetCustomShaderAs(name)) return found;
  for (int32_t kind = 0; kind < 3; ++kind) {
    if (std::wcscmp(name, kDefaultShaderKinds[kind].name) != 0) continue;
    return CompileDefaultShader(kind) ? GetDefaultShader(kind) : nullptr;
  }
  uint32_t count = 0;
  const EffectShaderName *names = mglEffectShaderNames(&count);
  for (uint32_t i = 0; i < count; ++i) {
    if (std::wcscmp(name, names[i].name) != 0) continue;
    ShaderDescriptor descriptor;
    if (names[i].describedByContext) {
      descriptor.language = 1;
      descriptor.version = 0;
      descriptor.baseShader = 0;
      descriptor.features = names[i].features;
      descriptor.renderTargets = names[i].renderTargets;
      descriptor.boneLimit = descriptor.lightLimit = descriptor.shadowMapLimit = 0;
    }
    S3DCustomShader *shader = mglNewEffectShader(this, name, &descriptor, names[i].describedByContext);
    if (shader == nullptr) return nullptr;
    if (MakeCustomShader(name, shader, &descriptor, nullptr) == 0) return shader;
    mglDiscardUnbuiltShader(this, shader);
    // Another thread may have registered the name meanwhile: every caller shares that one.
    return GetCustomShaderAs(name);
  }
  return nullptr;
}

S3DCustomShader *MGLOpenGLContext::CreateCustomShader(int32_t kind) {
  if (kind == 1) return new MGLOpenGLComputeShader(this);
  return new MGLOpenGLCustomShader(this);
}

int32_t MGLOpenGLContext::CompileCustomShader(S3DCustomShader *shader, const ShaderDescriptor *descriptor,
                                              MGLCompileListener *listener) {
  if (shader == nullptr || descriptor == nullptr) return 1;
  if (listener == nullptr) listener = GetCompileListener();
  if (!IsOnRenderThread()) {
    // The caller waits, so the work may use the caller's descriptor in place.
    class CompileCustomShaderWork : public SSystem::SProcedure {
     public:
      CompileCustomShaderWork(MGLOpenGLContext *context, S3DCustomShader *shader, const ShaderDescriptor *descriptor,
                              MGLCompileListener *listener)
          : context_(context), shader_(shader), descriptor_(descriptor), listener_(listener) {}
      void Execute() override { result = context_->CompileCustomShader(shader_, descriptor_, listener_); }
      void OnEnd() override {
        glFlush();
        mglCheckGLError("glFlush");
        done_.SetSignal();
      }
      void Wait() { done_.Wait(-1); }
      int32_t result = 1;

     private:
      MGLOpenGLContext *context_;
      S3DCustomShader *shader_;
      const ShaderDescriptor *descriptor_;
      MGLCompileListener *listener_;
      SSystem::SSignalEvent done_;
    };
    CompileCustomShaderWork work(this, shader, descriptor, listener);
    if (Procedure(&work, procedureNoRender) != 0) return 1;
    work.Wait();
    return work.result;
  }
  if (descriptor->programType == 1) {
    auto *compute = BSLCast<MGLOpenGLComputeShader>(shader);
    return compute ? compute->BuildComputeShaderSource(descriptor, listener) : 1;
  }
  auto *custom = BSLCast<MGLOpenGLCustomShader>(shader);
  if (custom == nullptr) return 1;
  return custom->BuildCustomShaderSource(descriptor, listener);
}

int32_t MGLOpenGLContext::CommitVertexBuffer(S3DVertexBufferInterface *buffer, int64_t timeoutMs) {
  if (buffer == nullptr) return 1;
  auto *device = static_cast<MGLOpenGLVertexBuffer *>(buffer->FindDeviceBufferOf(&MGLOpenGLVertexBuffer::kClassRecord));
  if (device == nullptr) {
    auto *render = dynamic_cast<S3DRenderBuffer *>(buffer);
    if (render == nullptr) return 1;
    device = new MGLOpenGLVertexBuffer(render);
    device->OnFlushBuffer(render);
    render->AttachDeviceBuffer(device);
  }
  if (IsOnRenderThread()) {
    device->CommitBuffer(this);
    return 0;
  }
  // The paced hand-over of the commit. It holds the render buffer through a synchronised
  // reference: when the buffer is gone by then, nothing is done.
  class CommitVertexBufferWork : public CommitStep {
   public:
    CommitVertexBufferWork(MGLOpenGLContext *context, S3DRenderBuffer *buffer) : CommitStep(context) {
      SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
      buffer_ = buffer;
    }
    ~CommitVertexBufferWork() override {
      SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
      buffer_.Detach();
    }

   private:
    CommitVertexBufferWork(const CommitVertexBufferWork &again) : CommitStep(again), buffer_(again.buffer_) {}
    void Commit() override {
      S3DRenderBuffer *buffer = buffer_.Get();
      if (buffer == nullptr) return;
      auto *device = static_cast<MGLOpenGLVertexBuffer *>(buffer->FindDeviceBufferOf(&MGLOpenGLVertexBuffer::kClassRecord));
      if (device != nullptr) device->CommitBuffer(context_);
    }
    CommitStep *Again() const override { return new CommitVertexBufferWork(*this); }

    SSystem::SSmartReference<S3DRenderBuffer> buffer_;
  };
  auto *work = new CommitVertexBufferWork(this, device->GetOwner());
  if (timeoutMs == 0) return HandOverUnwaited(this, work);
  return HandOverAndWait(this, work, timeoutMs);
}

int32_t MGLOpenGLContext::ReleaseVertexBuffer(S3DVertexBufferInterface *buffer) {
  if (buffer != nullptr) buffer->ReleaseAllDeviceResources();
  return 0;
}

int32_t MGLOpenGLContext::LoadCustomShader(S3DCustomShader *shader, S3DShaderBinary *binary,
                                           MGLCompileListener *listener) {
  if (listener == nullptr) listener = GetCompileListener();
  auto *program = dynamic_cast<MGLOpenGLShaderProgram *>(shader);
  if (program == nullptr) return 1;
  if (IsOnRenderThread()) return program->LoadProgramBinary(binary, listener);
  class LoadCustomShaderWork : public SSystem::SProcedure {
   public:
    LoadCustomShaderWork(MGLOpenGLShaderProgram *p, S3DShaderBinary *b, MGLCompileListener *l)
        : program(p), binary(b), listener(l) {}
    void Execute() override { result = program->LoadProgramBinary(binary, listener); }
    MGLOpenGLShaderProgram *program;
    S3DShaderBinary *binary;
    MGLCompileListener *listener;
    int32_t result = 1;
  };
  LoadCustomShaderWork work(program, binary, listener);
  if (Procedure(&work, procedureSync) != 0) return 1;
  return work.result;
}

int32_t MGLOpenGLContext::SaveCustomShaderBinary(S3DShaderBinary *binary, S3DCustomShader *shader) {
  // Custom and effect shaders keep their variant with the binary, compute shaders their local size.
  if (auto *compute = BSLCast<MGLOpenGLComputeShader>(shader)) return compute->SaveProgramBinary(binary);
  auto *program = BSLCast<MGLOpenGLCustomShader>(shader);
  return program ? program->SaveProgramBinary(binary) : 1;
}

int32_t MGLOpenGLContext::CommitImage(MGLImageObject *image, int64_t timeoutMs) {
  if (image == nullptr) return 0;
  if (IsOnRenderThread()) {
    MGLOpenGLTextureBuffer::AttachToImage(this, image, nullptr);
    return 0;
  }
  if (timeoutMs == 0) return HandOverUnwaited(this, new CommitImageWork(this, image, 0));
  return HandOverAndWait(this, new CommitImageWork(this, image, 1048576), timeoutMs);
}

void MGLOpenGLContext::UnbindVertexBuffer() {
  if (boundVertexBuffer_.device == nullptr) return;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  mglCheckGLError("glBindBuffer(GL_ARRAY_BUFFER,0)");
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  mglCheckGLError("glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,0)");
  boundVertexBuffer_ = BoundVertexBuffer{};
}

int32_t MGLOpenGLContext::ReleaseImage(MGLImageObject *image) {
  if (image != nullptr) image->DetachDeviceBuffer(MGLImageBufferInterface::kindTexture);
  return 0;
}

}  // namespace MovenaGL
