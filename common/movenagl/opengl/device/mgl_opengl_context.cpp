/*
 * Probes a GL context for its limits and features, sets its starting state and carries work to its
 * render thread. Contexts sit in one process-wide list under the reference lock, through which
 * other code finds one to run a procedure. ProbeCapabilities reads the limits, decides the
 * features from them, then compiles the default shaders; ReleaseResources gives all this up and
 * needs the GL context still current. GL names and shaders dropped elsewhere wait in a release
 * queue. A worker thread can take a job off the render thread, which meanwhile serves what that
 * job posts.
 */
#include "common/movenagl/opengl/device/mgl_opengl_context.h"

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"

#include <SDL3/SDL_timer.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "common/movenagl/image/mgl_device_image_sides.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/shader/program_cache.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary_library.h"
#include "system/graphics/graphics_hooks.h"
#include "system/environment/s_environment_interface.h"
#include "system/object/s_smart_reference.h"
#include "system/platform/system_lock_word.h"
#include "system/platform/trace.h"
#include "system/thread/s_sync_procedure.h"
#include "system/thread/system_locks.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
// The anisotropy names belong to an extension, so a GL header may lack them; the values are the
// ones registered for that extension.
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLContext, "MovenaGL::MGLOpenGLContext", S3DRenderDevice)

using ScopedLock = SSystem::SCriticalSection::ScopedLock;

namespace {

MGLOpenGLContext *g_context_head = nullptr;  // under the reference lock
// Counts probes not yet matched by ReleaseResources. The step from 0 to 1 sets the process-wide
// gates, so they are set afresh once every context has been released.
int32_t g_initialized_contexts = 0;          // under the system lock word

// glGetIntegerv with the error check; the default stays when the query fails (false).
bool QueryInteger(GLenum name, int32_t *value, const char *call) {
  // GL writes into a local, so a failed query cannot disturb the default the caller put in the
  // target beforehand.
  GLint answer = 0;
  glGetIntegerv(name, &answer);
  if (!mglCheckGLError(call)) return false;
  *value = answer;
  return true;
}

// The text belongs to GL and is null when the query fails; callers copy it or test it for null
// before use.
const char *GLText(GLenum name) {
  const GLubyte *text = glGetString(name);
  mglCheckGLError("glGetString");
  return reinterpret_cast<const char *>(text);
}

void CopyText(SSystem::SString *target, const char *text) {
  if (text == nullptr) {
    target->SetNull();
  } else {
    target->AssignUTF8(text);
  }
}

// The length test comes first, so memcmp never reads past the shorter text, and two texts of
// length 0 are equal without their pointers being touched.
bool SameText(const SSystem::SString &a, const SSystem::SString &b) {
  return a.GetLength() == b.GetLength() &&
         (a.GetLength() == 0 || std::memcmp(a.GetText(), b.GetText(), a.GetLength() * sizeof(char16_t)) == 0);
}

// Runs the queued releases of a context on its render thread.
class QueuedReleaseRunner : public SSystem::SProcedure {
 public:
  // The reference is set and detached under the reference lock, but the releases themselves run
  // outside it. Get answers null when the context is gone by the time this runs, and then there is
  // nothing left to do.
  explicit QueuedReleaseRunner(MGLOpenGLContext *context) {
    SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
    context_ = context;
  }
  void Execute() override {
    if (MGLOpenGLContext *context = context_.Get()) context->RunQueuedReleases();
    SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
    context_.Detach();
  }
  void OnEnd() override { delete this; }

 private:
  SSystem::SSmartReference<MGLOpenGLContext> context_;
};

// Shaders taken out of the table together. The render thread may be drawing with them at this
// moment, so they end with their GL programs where the render thread next takes the context,
// before any draw, once the renderers that draw there forgot them (told once for the batch).
// Never run (the context ended first), only the objects go: the programs went with the GL
// context.
class RemovedShadersEnd : public SSystem::SProcedure {
 public:
  // Takes over the shaders: they are deleted with this object, whether it ran or was discarded.
  // Execute only gives up the GL programs, which needs the render thread.
  RemovedShadersEnd(MGLOpenGLContext *context, std::vector<S3DCustomShader *> shaders)
      : context_(context), shaders_(std::move(shaders)) {}
  ~RemovedShadersEnd() override {
    for (S3DCustomShader *shader : shaders_) delete shader;
  }
  RemovedShadersEnd(const RemovedShadersEnd &) = delete;
  RemovedShadersEnd &operator=(const RemovedShadersEnd &) = delete;
  void Execute() override {
    // The renderers must drop their pointers before the programs go and the destructor frees the
    // shaders; otherwise a later draw could compare or use a freed one.
    context_->NotifyRemoveCustomShaders(S3DRenderDevice::RemovalHearers::onRenderThread);
    for (S3DCustomShader *shader : shaders_) {
      // The cast answers null for a shader of another class, which has no GL program to give up
      // here and is only deleted.
      if (auto *program = BSLCast<MGLOpenGLShaderProgram>(shader)) program->ReleaseProgram();
    }
  }
  void OnEnd() override { delete this; }

 private:
  MGLOpenGLContext *context_;  // owns the queue this waits in
  std::vector<S3DCustomShader *> shaders_;
};

}  // namespace

// On the render thread the names can go at once; from elsewhere the procedure is queued. Either
// way the caller hands the procedure over and must not touch it again.
void MGLOpenGLContext::QueueRelease(SSystem::SProcedure *destroyer) {
  if (destroyer == nullptr) return;
  if (IsOnRenderThread()) {
    destroyer->Run();
    return;
  }
  QueueReleaseAfterDraws(destroyer);
}

// Queues even when called on the render thread, for things that a draw in progress may still be
// using.
void MGLOpenGLContext::QueueReleaseAfterDraws(SSystem::SProcedure *destroyer) {
  if (destroyer == nullptr) return;
  // Tests for equality, not for at least, so one runner is posted as the queue grows through this
  // count instead of one for each release after it. Below the count the releases simply wait for
  // the next RunQueuedReleases.
  if (releases_.Append(destroyer) != kReleasePostCount) return;
  auto *runner = new QueuedReleaseRunner(this);
  // A refused runner was not taken over, so it is deleted here. The releases themselves stay
  // queued and lose nothing.
  if (Procedure(runner, procedureDelayable) != 0) delete runner;
}

void MGLOpenGLContext::EndRemovedShaders(std::vector<S3DCustomShader *> shaders) {
  // What watches them (render buffers, script wrappers) sees them gone now, as it would see
  // their end: only a draw in progress, which holds them plainly, goes on with them.
  for (S3DCustomShader *shader : shaders) shader->ReleaseReferencesNow();
  QueueReleaseAfterDraws(new RemovedShadersEnd(this, std::move(shaders)));
}

uint64_t MGLOpenGLContext::NowMicroseconds() { return SDL_GetTicksNS() / 1000; }

MGLOpenGLContext::MGLOpenGLContext() {
  frameStart_ = periodStart_ = NowMicroseconds();
  LinkIntoProcessList();
}

MGLOpenGLContext::~MGLOpenGLContext() {
  // Comes first because the worker runs this object's Execute; it must have left before any member
  // is taken apart.
  StopWorker();
  // Shaders still in the table end here, while the context they tell of their end still lives.
  RemoveCustomShader(0, GetCustomShaderCount());
  // Without ReleaseResources the GL programs and names went with the GL context; the objects
  // waiting for the render thread, and the programs of this context's own, go here, after the
  // renderers that hear of removals on the render thread forgot them.
  NotifyRemoveCustomShaders(RemovalHearers::onRenderThread);
  releases_.DiscardAll();
  for (MGLOpenGLDefaultShader *&plain : plainImageShaders_) {
    delete plain;
    plain = nullptr;
  }
  for (MGLOpenGLDefaultShader *variant : drawVariants_.TakeAll()) delete variant;
  UnlinkFromProcessList();
  std::free(scratch_);
  scratch_ = nullptr;
}

// Does nothing when already linked, so both the constructor and ProbeCapabilities may call it: a
// context unlinked by ReleaseResources joins again when it is probed anew. New contexts go to the
// tail, so the head is the one linked longest.
void MGLOpenGLContext::LinkIntoProcessList() {
  ScopedLock scoped(SSystem::ReferenceLock);
  MGLOpenGLContext **link = &g_context_head;
  while (*link) {
    if (*link == this) return;
    link = &(*link)->nextContext_;
  }
  *link = this;
  nextContext_ = nullptr;
}

// Walks the links rather than the contexts, so removing the head needs no special case. A context
// that is not in the list is left alone, which lets ReleaseResources and the destructor both call
// this.
void MGLOpenGLContext::UnlinkFromProcessList() {
  ScopedLock scoped(SSystem::ReferenceLock);
  for (MGLOpenGLContext **link = &g_context_head; *link; link = &(*link)->nextContext_) {
    if (*link == this) {
      *link = nextContext_;
      nextContext_ = nullptr;
      return;
    }
  }
}

MGLOpenGLContext *MGLOpenGLContext::GetFirstContext() {
  ScopedLock scoped(SSystem::ReferenceLock);
  return g_context_head;
}

// Answers the context whose render thread is the calling thread, or null when the caller is on no
// render thread.
MGLOpenGLContext *MGLOpenGLContext::FindCurrentContext() {
  ScopedLock scoped(SSystem::ReferenceLock);
  for (MGLOpenGLContext *context = g_context_head; context; context = context->nextContext_) {
    if (context->IsOnRenderThread()) return context;
  }
  return nullptr;
}

// Runs the procedure at once when the caller is on the render thread of some context, and
// otherwise hands it to the first context. With no context, or a null procedure, the answer is 1
// and the procedure stays with the caller.
int32_t MGLOpenGLContext::RunProcedureOnAnyContext(SSystem::SProcedure *procedure, int32_t mode) {
  if (procedure == nullptr) return 1;
  MGLOpenGLContext *first = nullptr;
  {
    ScopedLock scoped(SSystem::ReferenceLock);
    first = g_context_head;
    for (MGLOpenGLContext *context = g_context_head; context; context = context->nextContext_) {
      if (context->IsOnRenderThread()) {
        // Null here, with a list that is not empty, marks that the caller already is on a render
        // thread; the test after the loop relies on this.
        first = nullptr;
        break;
      }
    }
    if (first == nullptr && g_context_head != nullptr) {
      // A render thread of some context: run here once the lock is gone.
      SSystem::SCriticalSection *lock = scoped.section_;
      // The lock is taken away from the guard and released by hand, so that the guard does not
      // release it a second time when the block returns. The procedure must run without it, since
      // it may take locks or change the list itself.
      scoped.section_ = nullptr;
      lock->Unlock();
      procedure->Run();
      return 0;
    }
  }
  return first ? first->Procedure(procedure, mode) : 1;
}

// Refuses every procedure: this class has no thread to post to. An answer other than 0 tells the
// caller that it still owns the procedure, as QueueReleaseAfterDraws expects.
int32_t MGLOpenGLContext::Procedure(SSystem::SProcedure *, int32_t) { return 1; }

S3DRenderContextInterface *MGLOpenGLContext::NewRenderer() { return new S3DOpenGLBufferedRenderer(this); }

int32_t MGLOpenGLContext::GetDeviceFeatures(DeviceFeatures *record) {
  if (record == nullptr) return 0;
  // Cleared first, so a field that is not assigned below reads as 0.
  std::memset(record, 0, sizeof(*record));
  const OpenGLGates &gates = mglGates();
  const ProbeFeatures &f = features_;
  uint32_t bits = 0;
  if (f.nonPowerOf2) bits |= deviceNonPowerOf2;
  if (f.depthTexture) bits |= deviceDepthTexture;
  if (f.cubeMap) bits |= deviceCubeMap;
  if (f.multisample) bits |= deviceMultisample;
  if (f.s3tc) bits |= deviceS3TC;
  if (f.programBinary) bits |= deviceProgramBinary;
  if (f.multipleRenderTargets) bits |= deviceMultipleRenderTargets;
  if (f.shadingLanguage320) bits |= deviceShadingLanguage320;
  if (f.floatTexture) bits |= deviceFloatTexture;
  if (f.floatColorBuffer) bits |= deviceFloatColorBuffer;
  // Instanced drawing and GLSL come from the process-wide gates, not from this context's probe, so
  // a change of either gate shows in the next answer.
  if (gates.instancedDraw.load()) bits |= deviceInstancedDraw;
  if (f.multiVariantDraw) bits |= deviceMultiVariantDraw;
  if (gates.glsl.load()) bits |= deviceGLSL;
  if (f.computeShader) bits |= deviceComputeShader;
  record->features = bits;
  record->maxTextureSize = limits_.maxTextureSize;
  record->max3DTextureSize = limits_.max3DTextureSize;
  record->maxCubeMapTextureSize = limits_.maxCubeMapSize;
  record->textureImageUnits = limits_.textureImageUnits;
  record->vertexTextureImageUnits = limits_.vertexTextureImageUnits;
  record->combinedTextureImageUnits = limits_.combinedTextureImageUnits;
  record->maxVertexAttributes = limits_.maxVertexAttributes;
  record->maxVaryingVectors = limits_.maxVaryingVectors;
  record->maxVertexUniformVectors = limits_.maxVertexUniformVectors;
  record->maxFragmentUniformVectors = limits_.maxFragmentUniformVectors;
  record->maxDrawBuffers = limits_.maxDrawBuffers;
  return 0;
}

// --- Capability probe ---

void MGLOpenGLContext::ProbeCapabilities() {
  // Needs this context's GL context current on the calling thread, since nearly every step asks
  // GL. The order matters: limits and extensions feed the feature decision, which the later steps
  // read.
  LinkIntoProcessList();
  OpenGLGates &gates = mglGates();
  const BVSMovena2::OpenGLSettings configuration = BVSMovena2::GetOpenGLSettings();
  {
    ScopedLock scoped(SSystem::ReferenceLock);
    // AtomicAdd answers the count after adding, so the first context gets 1 and sets the gates; a
    // second gets 2 and leaves them as they stand, including changes made in the meantime.
    if (SSystem::AtomicAdd(&g_initialized_contexts, 1) == 1) {
      gates.textureUnitQuery = true;
      gates.activeTexture = true;
      gates.frameBufferObject = true;
      gates.vertexArrayObject = true;
      gates.glsl = !configuration.gl20Disabled;
      gates.programBinary = true;
      gates.multipleRenderTarget = true;
      gates.instancedDraw = true;
      gates.compute = false;
      const char *version = GLText(GL_VERSION);
      SSystem::Trace("OpenGL version: %s\n", version ? version : "");
      if (gates.multipleRenderTarget) SSystem::Trace("OpenGL supports mtuiple render target.\n");
    }
  }

  ProbeQueries q;
  const char *extensionText = GLText(GL_EXTENSIONS);
  extensions_ = SplitExtensions(extensionText);
  if (extensionText) {
    SSystem::Trace("extension supported;\n");
    for (const std::string &name : extensions_) SSystem::Trace("  + %s\n", name.c_str());
  }
  q.extensions = extensions_;
  const char *versionText = GLText(GL_VERSION);
  ParseGLVersion(versionText, &q.major, &q.minor);
  versionMajor_ = q.major;
  versionMinor_ = q.minor;
  CopyText(&vendor_, GLText(GL_VENDOR));
  CopyText(&renderer_, GLText(GL_RENDERER));
  CopyText(&version_, versionText);
  SSystem::Trace("identified OpenGL version: %d.%d\n", static_cast<int>(versionMajor_), static_cast<int>(versionMinor_));

  // Limits start from defaults because QueryInteger leaves its target alone on failure. A refused
  // query for texture units therefore still reports 1.
  limits_ = Limits{};
  limits_.multiTextureUnits = 1;
  limits_.textureImageUnits = 1;
  limits_.combinedTextureImageUnits = 1;
  if (gates.textureUnitQuery) {
    QueryInteger(GL_MAX_TEXTURE_IMAGE_UNITS, &limits_.textureImageUnits, "glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS)");
    QueryInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &limits_.vertexTextureImageUnits,
                 "glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS)");
    QueryInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &limits_.combinedTextureImageUnits,
                 "glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS)");
    // Image units came with OpenGL ES 3.1, and asking an older context would only raise an error.
    // Version 3.0 gives 300 and is skipped; 3.1 gives 310 and 3.2 gives 320, and both ask.
    if (q.major >= 3 && q.major * 100 + q.minor * 10 >= 310) {
      QueryInteger(GL_MAX_IMAGE_UNITS, &limits_.imageUnits, "glGetIntegerv(GL_MAX_IMAGE_UNITS)");
    }
  }
  SSystem::Trace("max multi texture units: %d\n", limits_.multiTextureUnits);
  SSystem::Trace("max texture images: %d\n", limits_.textureImageUnits);
  SSystem::Trace("max vertex shader texture images: %d\n", limits_.vertexTextureImageUnits);
  SSystem::Trace("max combined texture images: %d\n", limits_.combinedTextureImageUnits);
  SSystem::Trace("max image units: %d\n", limits_.imageUnits);
  limits_.maxTextureSize = limits_.max3DTextureSize = limits_.maxCubeMapSize = 1;
  // Only sides GL answered go to the image layer: a default is this context's guess.
  MGLDeviceImageSides sides;
  if (QueryInteger(GL_MAX_TEXTURE_SIZE, &limits_.maxTextureSize, "glGetIntegerv(GL_MAX_TEXTURE_SIZE)")) {
    sides.texture = limits_.maxTextureSize;
  }
  if (QueryInteger(GL_MAX_3D_TEXTURE_SIZE, &limits_.max3DTextureSize, "glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE)")) {
    sides.volume = limits_.max3DTextureSize;
  }
  if (QueryInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &limits_.maxCubeMapSize, "glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE)")) {
    sides.cubeMap = limits_.maxCubeMapSize;
  }
  SSystem::Trace("max texture size: %d\n", limits_.maxTextureSize);
  SSystem::Trace("max 3D texture size: %d\n", limits_.max3DTextureSize);
  SSystem::Trace("max Cubemap texture size: %d\n", limits_.maxCubeMapSize);
  QueryInteger(GL_MAX_RENDERBUFFER_SIZE, &limits_.maxRenderbufferSize, "glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE)");
  if (q.major >= 3) QueryInteger(GL_MAX_SAMPLES, &limits_.maxSamples, "glGetIntegerv(GL_MAX_SAMPLES)");
  // Device-only images are held to these sides when they are asked for.
  sides.renderBuffer = limits_.maxRenderbufferSize;
  sides.samples = limits_.maxSamples;
  mglTellDeviceImageSides(sides);
  QueryInteger(GL_MAX_VERTEX_ATTRIBS, &limits_.maxVertexAttributes, "glGetIntegerv(GL_MAX_VERTEX_ATTRIBS)");
  SSystem::Trace("max vertex attributes: %d\n", limits_.maxVertexAttributes);
  QueryInteger(GL_MAX_VARYING_VECTORS, &limits_.maxVaryingVectors, "glGetIntegerv(GL_MAX_VARYING_VECTORS)");
  SSystem::Trace("max varying vectors: %d\n", limits_.maxVaryingVectors);
  QueryInteger(GL_MAX_VERTEX_UNIFORM_VECTORS, &limits_.maxVertexUniformVectors,
               "glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS)");
  QueryInteger(GL_MAX_FRAGMENT_UNIFORM_VECTORS, &limits_.maxFragmentUniformVectors,
               "glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_VECTORS)");
  SSystem::Trace("max vertex uniform vectors: %d\n", limits_.maxVertexUniformVectors);
  SSystem::Trace("max fragment uniform vectors: %d\n", limits_.maxFragmentUniformVectors);
  limits_.maxDrawBuffers = limits_.maxColorAttachments = 1;
  QueryInteger(GL_MAX_DRAW_BUFFERS, &limits_.maxDrawBuffers, "glGetIntegerv(GL_MAX_DRAW_BUFFERS)");
  QueryInteger(GL_MAX_COLOR_ATTACHMENTS, &limits_.maxColorAttachments, "glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS)");
  SSystem::Trace("max draw buffers: %d\n", limits_.maxDrawBuffers);
  SSystem::Trace("max color attachments: %d\n", limits_.maxColorAttachments);

  q.textureImageUnits = limits_.textureImageUnits;
  q.vertexTextureImageUnits = limits_.vertexTextureImageUnits;
  q.maxCubeMapSize = limits_.maxCubeMapSize;
  q.maxVertexAttributes = limits_.maxVertexAttributes;
  q.maxDrawBuffers = limits_.maxDrawBuffers;
  ProbeSwitches s;
  s.nonPowerOf2Disabled = configuration.nonPowerOf2Disabled;
  s.elementIndexUintDisabled = configuration.elementIndexUintDisabled;
  s.vertexArrayObjectGate = gates.vertexArrayObject;
  s.multipleRenderTargetGate = gates.multipleRenderTarget;
  s.instancedDrawGate = gates.instancedDraw;
  s.programBinaryGate = gates.programBinary;

  // These memory queries are valid only where the extension is present; elsewhere GL would answer
  // with an invalid enum error. The numbers go to the log and decide nothing.
  if (HasExtension(extensions_, "GL_ATI_meminfo")) {
    GLint memory[4] = {};
    glGetIntegerv(0x87FC /* GL_TEXTURE_FREE_MEMORY_ATI */, memory);
    mglCheckGLError("glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI)");
    SSystem::Trace("ATI texture free memory; total:%d, available:%d, auxiliary:%d, %d\n", memory[0], memory[1],
                   memory[2], memory[3]);
  }
  if (HasExtension(extensions_, "GL_NVX_gpu_memory_info")) {
    GLint total = 0, available = 0;
    glGetIntegerv(0x9047 /* GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX */, &total);
    mglCheckGLError("glGetIntegerv(GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX)");
    glGetIntegerv(0x9049 /* GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX */, &available);
    mglCheckGLError("glGetIntegerv(GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX)");
    SSystem::Trace("NVIDIA texture free memory; total:%d, available:%d\n", total, available);
  }
  // The number of formats has to be in q before DecideFeatures is given it.
  if (ShouldQueryProgramBinaryFormats(q, s)) {
    QueryInteger(GL_NUM_PROGRAM_BINARY_FORMATS, &q.programBinaryFormats, "glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS)");
  }
  features_ = DecideFeatures(q, s);
  quadBufferStereo_ = false;
  // Without the extension, or when the query fails, the limit stays at 1, which means no
  // anisotropic filtering.
  maxAnisotropy_ = 1.0f;
  if (features_.anisotropic) {
    GLfloat largest = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    if (mglCheckGLError("glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT)")) maxAnisotropy_ = largest;
    // Sets the 2D texture bound at this moment, with at most 4 samples of anisotropy: a device
    // limit of 16 gives 4, a limit of 2 gives 2.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::fmin(maxAnisotropy_, 4.0f));
    mglCheckGLError("glTexParameterf(GL_TEXTURE_2D,GL_TEXTURE_MAX_ANISOTROPY_EXT)");
  }
  if (features_.multiVariantDraw) {
    // This gate is raised by a context that has the feature and is not lowered here when another
    // context lacks it, so features_ is what tells for one context.
    gates.multiVariantDraw = true;
    SSystem::Trace("multi variant draw: enabled.\n");
  }
  if (features_.programBinary) {
    SSystem::Trace("OpenGL supports %d program binary formats.\n", q.programBinaryFormats);
  }
  // The identity check needs the vendor, renderer and version texts read above, and comes before
  // the compile so that program binaries of another driver are gone by then. Listeners are told
  // last, when the shaders and the starting state are in place.
  CheckProgramCacheIdentity();
  CompileDefaultShaders();
  ApplyInitialState();
  NotifyInitializeDevice();
}

// A program binary is only good for the driver that made it. When the vendor, renderer or version
// differs from the recorded one, all binaries of this kind are dropped; with no record yet nothing
// is dropped. The library stays locked throughout, so nobody sees old binaries under the new
// identity.
void MGLOpenGLContext::CheckProgramCacheIdentity() {
  S3DShaderBinaryLibrary *library = mglGetShaderBinaryLibrary();
  if (library == nullptr) return;
  ScopedLock scoped(&library->GetLock());
  if (const S3DShaderBinaryLibrary::PlatformRecord *record = library->FindPlatformInfo(S3DShaderBinary::kKindGLProgram)) {
    if (!SameText(record->texts[0], vendor_) || !SameText(record->texts[1], renderer_) ||
        !SameText(record->texts[2], version_)) {
      library->RemoveBinariesOfKind(S3DShaderBinary::kKindGLProgram);
    }
  }
  // Written after the comparison, because it puts the present identity in the place of the one
  // just compared.
  library->SetPlatformInfo(S3DShaderBinary::kKindGLProgram, vendor_.GetWideCharArray(), renderer_.GetWideCharArray(),
                           version_.GetWideCharArray());
}

void MGLOpenGLContext::ApplyInitialState() {
  glEnable(GL_BLEND);
  mglCheckGLError("glEnable(GL_BLEND)");
  // Blending for colors already multiplied by their alpha. White at alpha 0.5 arrives as 0.5; over
  // a background of 0.2 it gives 0.5 + 0.2 * (1 - 0.5) = 0.6.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  mglCheckGLError("glBlendFunc(GL_ONE,GL_ONE_MINUS_SRC_ALPHA)");
  glEnable(GL_CULL_FACE);
  mglCheckGLError("glEnable(GL_CULL_FACE)");
  glCullFace(GL_BACK);
  mglCheckGLError("glCullFace(GL_BACK)");
  glDisable(GL_DEPTH_TEST);
  mglCheckGLError("glDisable(GL_DEPTH_TEST)");
  glDepthMask(GL_FALSE);
  mglCheckGLError("glDepthMask(GL_FALSE)");
  if (mglGates().activeTexture) {
    glActiveTexture(GL_TEXTURE0);
    mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
  }
  // The calls above go straight to GL and past the cache, so what it remembered of an earlier
  // state or context is thrown away.
  drawState_ = DrawStateCache{};
  // A context made anew holds divisors of its own.
  defaultArrayDivisors_ = DefaultArrayDivisors{};
}

void MGLOpenGLContext::ReleaseResources() {
  // Runs on the render thread with the GL context still current, because programs are deleted
  // here. Releases already waiting go first.
  RunQueuedReleases();
  mglSaveProgramCache(SSystem::CurrentEnvironment.load());
  // The default shaders' GL programs go while the context is still current; the table then
  // deletes the objects.
  for (int32_t kind = 0; kind < 3; ++kind) {
    if (MGLOpenGLDefaultShader *shader = GetDefaultShader(kind)) shader->ReleaseProgram();
  }
  for (int32_t kind = 0; kind < kPlainImageKinds; ++kind) {
    MGLOpenGLDefaultShader *&plain = plainImageShaders_[kind];
    if (plain != nullptr) {
      // GL only marks a program for deletion while it is in use, so it is taken out of use before
      // it is released; this also keeps the current program from pointing at a deleted object.
      if (GetCurrentProgram() == plain) UseShaderProgram(nullptr);
      plain->ReleaseProgram();
      delete plain;
      plain = nullptr;
    }
    // A failure holds only for the GL context it happened in; cleared, the shader may be tried
    // again after the next probe.
    plainImageShaderFailed_[kind] = false;
  }
  for (MGLOpenGLDefaultShader *variant : drawVariants_.TakeAll()) {
    if (GetCurrentProgram() == variant) UseShaderProgram(nullptr);
    variant->ReleaseProgram();
    delete variant;
  }
  RemoveCustomShader(0, GetCustomShaderCount());
  // No draw runs now: the table's shaders end while their GL programs can still go.
  RunQueuedReleases();
  SetCompileListener(nullptr);
  currentProgram_.store(nullptr, std::memory_order_relaxed);
  // The table owned these shaders and has let them go, so the pointers kept here would dangle.
  for (S3DCustomShader *&shader : defaultShaders_) shader = nullptr;
  flushingRenderer_ = nullptr;
  NotifyReleaseDevice();
  UnlinkFromProcessList();
  ScopedLock scoped(SSystem::ReferenceLock);
  SSystem::AtomicSub(&g_initialized_contexts, 1);
}

// --- Memory, scratch ---

void MGLOpenGLContext::AddTextureMemory(int64_t bytes) {
  // A release passes a negative number: as unsigned it wraps, and the sum comes out right. With
  // 1000 held, adding -300 leaves 700.
  textureMemory_ += static_cast<uint64_t>(bytes);
  // Only growth may raise the peak. A release that took the total below zero would wrap to a huge
  // number, and the test on bytes keeps that out.
  if (textureMemory_ > textureMemoryPeak_ && bytes > 0) textureMemoryPeak_ = textureMemory_;
}

void MGLOpenGLContext::AddBufferMemory(int64_t bytes) {
  bufferMemory_ += static_cast<uint64_t>(bytes);
  if (bufferMemory_ > bufferMemoryPeak_ && bytes > 0) bufferMemoryPeak_ = bufferMemory_;
}

// Answers at least this many bytes, in a block shared by all callers on this context. When it has
// to grow, the old block is freed and its contents are not carried over, so an earlier pointer
// must not be used after another call.
uint8_t *MGLOpenGLContext::GetScratchBuffer(uint64_t bytes) {
  if (bytes <= scratchCapacity_) return scratch_;
  uint64_t size = 65536;
  // Doubles from 64 KiB, so a run of slightly larger requests seldom allocates: 100000 bytes get a
  // block of 131072. Beyond 2 to the power 41 the answer is null, which also keeps the shift from
  // overflowing.
  while (size < bytes) {
    if (size > (uint64_t{1} << 40)) return nullptr;
    size <<= 1;
  }
  void *block = std::calloc(1, static_cast<size_t>(size));
  // The old block is freed only once the new one exists, so after a failure the smaller buffer
  // still serves.
  if (block == nullptr) return nullptr;
  std::free(scratch_);
  scratch_ = static_cast<uint8_t *>(block);
  scratchCapacity_ = size;
  return scratch_;
}

// --- Frame statistics ---

void MGLOpenGLContext::BeginFrameLog() {
  for (FrameCounterValue &value : current_) value.count = 0;
  frameStart_ = NowMicroseconds();
}

void MGLOpenGLContext::EndFrameLog() {
  current_[counterFrameTime].milliseconds = static_cast<double>(NowMicroseconds() - frameStart_) / 1000.0;
  for (int i = 0; i < kFrameCounterCount; ++i) {
    if (i == counterCPUShapeTime || i == counterFrameTime) {
      const double value = current_[i].milliseconds;
      // Any comparison with NaN is false, so without the first test a maximum that once became NaN
      // would never be replaced.
      if (std::isnan(maxima_[i].milliseconds) || value > maxima_[i].milliseconds) maxima_[i].milliseconds = value;
      sums_[i].milliseconds += value;
    } else {
      if (static_cast<int32_t>(current_[i].count) > static_cast<int32_t>(maxima_[i].count)) {
        maxima_[i].count = current_[i].count;
      }
      sums_[i].count += current_[i].count;
    }
  }
  ++frameCount_;
}

// Hands out the figures since the last report, or logs them when record is null, then starts a new
// period in both cases. The record gets plain sums to divide by frameCount; the memory totals and
// peaks are not reset.
void MGLOpenGLContext::ReportFrameLog(FrameLogRecord *record) {
  if (record) {
    record->frameCount = frameCount_;
    record->periodSeconds = static_cast<double>(NowMicroseconds() - periodStart_) / 1000.0 / 1000.0;
    std::memcpy(record->maxima, maxima_, sizeof(maxima_));
    std::memcpy(record->sums, sums_, sizeof(sums_));
    record->textureMemory = textureMemory_;
    record->textureMemoryPeak = textureMemoryPeak_;
    record->bufferMemory = bufferMemory_;
    record->bufferMemoryPeak = bufferMemoryPeak_;
  } else {
    // With no frame counted the factor is 1, which avoids a division by zero. Over 60 frames a sum
    // of 1200 draw calls is logged as 20.0.
    const double f = frameCount_ ? 1.0 / static_cast<double>(frameCount_) : 1.0;
    const auto avg = [&](FrameCounter c) { return static_cast<double>(sums_[c].count) * f; };
    const auto max = [&](FrameCounter c) { return static_cast<int>(maxima_[c].count); };
    SSystem::Trace(
        "OpenGL log during %d frames;\n"
        "  draw call:              %.1f (max %d) [count/frame]\n"
        "  instance count:         %.1f (max %d) [count/frame]\n"
        "  transmit vertex:        %.1f (max %d) [count/frame]\n"
        "  switch render context:  %.1f (max %d) [count/frame]\n"
        "  switch shader:          %.1f (max %d) [count/frame]\n"
        "  switch material:        %.1f (max %d) [count/frame]\n"
        "  shape processed by CPU: %.1f (max %d) [count/frame]\n"
        "  shape processed time:   %.1f (max %f) [ms]\n",
        static_cast<int>(frameCount_), avg(counterDrawCalls), max(counterDrawCalls), avg(counterInstances),
        max(counterInstances), avg(counterTransmittedVertices), max(counterTransmittedVertices),
        avg(counterContextChanges), max(counterContextChanges), avg(counterShaderChanges), max(counterShaderChanges),
        avg(counterMaterialChanges), max(counterMaterialChanges), avg(counterCPUShapes), max(counterCPUShapes),
        sums_[counterCPUShapeTime].milliseconds * f, maxima_[counterCPUShapeTime].milliseconds);
  }
  std::memset(maxima_, 0, sizeof(maxima_));
  std::memset(sums_, 0, sizeof(sums_));
  frameCount_ = 0;
  periodStart_ = NowMicroseconds();
}

// --- Worker thread ---

void MGLOpenGLContext::Execute() { RunWorker(); }

// Moves a job off the render thread and returns once it has ended. The job runs directly on the
// caller when that is not the render thread, when the worker cannot be started, or when a job is
// already running, as when a procedure served below calls this again.
long MGLOpenGLContext::RunOnWorkerThread(Job function, void *argument) {
  if (!IsOnRenderThread()) return function(argument);
  workerLock_.Lock();
  if (!workerStarted_) {
    // Clears what an earlier StopWorker left behind; with quitRequested_ still set, the new thread
    // would leave after its first round.
    wakeEvent_.ResetSignal();
    quitRequested_ = false;
    jobRunning_ = false;
    if (workerThread_.GetProcedure() != nullptr || workerThread_.BeginThread(this) != 0) {
      workerLock_.Unlock();
      return function(argument);
    }
    workerStarted_ = true;
  }
  if (jobRunning_) {
    workerLock_.Unlock();
    return function(argument);
  }
  servedQueue_.Terminate();
  job_ = function;
  jobArgument_ = argument;
  jobDone_ = false;
  jobRunning_ = true;  // posts are accepted from now on, the queue serves them below
  workerLock_.Unlock();
  wakeEvent_.SetSignal();
  // The render thread serves posts here until the worker asks the queue to stop. Were it merely to
  // wait, a job that posts to it and waits for the result would never finish.
  SSystem::SProcedureQueue::WorkerMain(&servedQueue_);
  return static_cast<long>(servedQueue_.ProcessPending());
}

void MGLOpenGLContext::RunWorker() {
  for (;;) {
    wakeEvent_.Wait(-1);
    workerLock_.Lock();
    // Reset under the lock, before job_ is read: a job stored later sets the signal again and is
    // not missed. A wake that finds no job does nothing and goes back to waiting.
    wakeEvent_.ResetSignal();
    if (job_ != nullptr) {
      Job job = job_;
      void *argument = jobArgument_;
      // Taken out before the lock is released, so a further wake cannot run the same job twice.
      job_ = nullptr;
      jobRunning_ = true;
      workerLock_.Unlock();
      job(argument);
      workerLock_.Lock();
      // The stop and the end of jobRunning_ happen under one hold of the lock. PostToServedQueue
      // tests the flag under the same lock, so every post it accepts is in the queue before the
      // stop, and RunOnWorkerThread picks up leftovers with ProcessPending.
      servedQueue_.RequestStop(0);
      jobRunning_ = false;
      jobDone_ = true;
    }
    // Read after the job, so a job taken in this round is finished before the thread leaves.
    const bool quit = quitRequested_;
    workerLock_.Unlock();
    if (quit) return;
  }
}

bool MGLOpenGLContext::IsWorkerJobRunning() {
  ScopedLock scoped(&workerLock_);
  return jobRunning_;
}

// Lets a job reach the render thread that is serving it. The answer is 1 when no job is running,
// since nobody would serve the queue; the procedure then stays with the caller.
int32_t MGLOpenGLContext::PostToServedQueue(SSystem::SProcedure *procedure, bool wait) {
  if (procedure == nullptr) return 1;
  if (IsOnRenderThread()) {
    procedure->Run();
    return 0;
  }
  SSystem::SSyncProcedure *wrapper = wait ? new SSystem::SSyncProcedure(procedure) : nullptr;
  {
    ScopedLock scoped(&workerLock_);
    if (!jobRunning_) {
      delete wrapper;
      return 1;
    }
    servedQueue_.PostProcedure(wrapper ? static_cast<SSystem::SProcedure *>(wrapper) : procedure);
  }
  if (wrapper) {
    // Waits without the worker lock, because the served procedure or the worker may need that lock
    // before the wait can end.
    wrapper->WaitForCompletion(-1);
    wrapper->ReleaseByPoster();
  }
  return 0;
}

void MGLOpenGLContext::StopWorker() {
  workerLock_.Lock();
  if (workerStarted_) {
    quitRequested_ = true;
    wakeEvent_.SetSignal();
    // The worker needs this lock to see the quit request and leave, so waiting for it with the
    // lock held would never end.
    workerLock_.Unlock();
    workerThread_.Wait(-1);
    workerThread_.EndThread();
    workerLock_.Lock();
    workerStarted_ = false;
  }
  workerLock_.Unlock();
}

}  // namespace MovenaGL
