// The abstract rendering device of the 3D layer: hands GL work to the thread that owns the GL
// context, turns images and vertex buffers into device objects, builds shaders, reports its
// capabilities and frame statistics, keeps the list of device-dependent resources that hear
// when it is initialised or released, and keeps its custom shaders in a table sorted by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "system/object/s_array.h"
#include "system/object/s_object.h"
#include "system/string/s_string.h"
#include "system/thread/s_procedure.h"

namespace MovenaGL {

class MGLImageObject;
class MGLOpenGLShaderProgram;
class S3DCustomShader;
class S3DRenderContextInterface;
class S3DShaderBinary;
class S3DVertexBufferInterface;

// How Procedure delivers work (what a caller may rely on).
enum ProcedureMode : int32_t {
  procedureAsync = 0,      // now on a render thread, else on the render thread before returning
  procedureSync = 1,       // as 0, and the caller waits for the run
  procedureDelayable = 2,  // now on a render thread, else queued without waiting
  procedureLater = 3,      // always queued, never waited for
  procedureNoRender = 4,   // paced background work, always queued
};

// Receives the progress of shader compilation: stage numbers 0-12 with success or failure.
class MGLCompileListener {
 public:
  virtual ~MGLCompileListener() = default;
  virtual void OnCompileProgress(MGLOpenGLShaderProgram *program, int32_t stage, bool ok) = 0;
};

// The record GetDeviceFeatures fills; scripts see it byte for byte.
struct DeviceFeatures {
  uint32_t features;
  uint8_t zero0[12];
  int32_t maxTextureSize;
  int32_t max3DTextureSize;
  int32_t maxCubeMapTextureSize;
  int32_t textureImageUnits;
  int32_t vertexTextureImageUnits;
  int32_t combinedTextureImageUnits;
  int32_t maxVertexAttributes;
  int32_t maxVaryingVectors;
  int32_t maxVertexUniformVectors;
  int32_t maxFragmentUniformVectors;
  int32_t maxDrawBuffers;
  uint8_t zero1[76];
};
static_assert(sizeof(DeviceFeatures) == 136);
static_assert(offsetof(DeviceFeatures, maxTextureSize) == 16);
static_assert(offsetof(DeviceFeatures, maxDrawBuffers) == 56);

enum DeviceFeatureBit : uint32_t {
  deviceNonPowerOf2 = 1u << 0,
  deviceDepthTexture = 1u << 1,
  deviceCubeMap = 1u << 2,
  deviceMultisample = 1u << 3,
  deviceS3TC = 1u << 4,
  deviceProgramBinary = 1u << 8,
  deviceMultipleRenderTargets = 1u << 9,
  deviceShadingLanguage320 = 1u << 10,
  deviceFloatTexture = 1u << 12,
  deviceFloatColorBuffer = 1u << 13,
  deviceInstancedDraw = 1u << 14,
  deviceMultiVariantDraw = 1u << 15,
  deviceGLSL = 1u << 16,
  deviceComputeShader = 1u << 17,
};

// The eleven per-frame counters, in the order of the frame log.
enum FrameCounter : int {
  counterDrawCalls,
  counterInstances,
  counterDrawnVertices,
  counterTransmittedVertices,
  counterTextureData,
  counterCPUShapes,
  counterCPUShapeTime,  // milliseconds, double
  counterFrameTime,     // milliseconds, double
  counterContextChanges,
  counterShaderChanges,
  counterMaterialChanges,
  kFrameCounterCount
};

// One counter: the two times are doubles, the rest 64-bit integers.
union FrameCounterValue {
  int64_t count;
  double milliseconds;
};

// The record ReportFrameLog fills; scripts see it byte for byte.
struct FrameLogRecord {
  uint64_t frameCount;
  double periodSeconds;
  FrameCounterValue maxima[kFrameCounterCount];
  FrameCounterValue sums[kFrameCounterCount];
  uint64_t textureMemory;
  uint64_t textureMemoryPeak;
  uint64_t bufferMemory;
  uint64_t bufferMemoryPeak;
};
static_assert(sizeof(FrameLogRecord) == 224);
static_assert(offsetof(FrameLogRecord, sums) == 104);
static_assert(offsetof(FrameLogRecord, textureMemory) == 192);

class S3DRenderDevice : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderDevice)

 public:
  class ShaderDescriptor;

  // Base of every object whose GL state belongs to one device. The device's list is doubly
  // linked, newest first, and changed and walked only under the process-wide reference lock.
  class Notify {
   public:
    Notify() = default;
    Notify(const Notify &) = delete;
    Notify &operator=(const Notify &) = delete;
    // Unlinks the node when it is still linked.
    virtual ~Notify();
    // The device releases its GL resources: drop the GL objects; the node may unlink and
    // delete itself.
    virtual void OnReleaseDevice(S3DRenderDevice *device) { (void)device; }
    virtual void OnInitializeDevice(S3DRenderDevice *device) { (void)device; }
    // Custom shaders of the device's table are about to be deleted: nothing may draw with
    // them (or hand them out) afterwards. Called under the reference lock.
    virtual void OnRemoveCustomShaders(S3DRenderDevice *device) { (void)device; }
    // A node that draws on the device's render thread and is changed only there hears a removal
    // on that thread, before the removed shaders end, when the device ends them there.
    virtual bool HearsRemovalsOnRenderThread() const { return false; }

    // Links the node at the head of the device's list (unlinking it from any list first).
    void LinkNotify(S3DRenderDevice *device);
    void UnlinkNotify();
    bool IsNotifyLinked() const { return newer_ != nullptr || older_ != nullptr; }

   private:
    friend class S3DRenderDevice;
    Notify *newer_ = nullptr;  // the newer neighbour, or the anchor
    Notify *older_ = nullptr;
  };

  // The list anchor: a node whose operations do nothing; its older link is the head.
  class FirstNotify : public Notify {};

  struct CustomShaderEntry {
    SSystem::SString name;
    S3DCustomShader *shader = nullptr;  // owned
    ~CustomShaderEntry();
  };

  S3DRenderDevice() = default;
  // Removes every custom shader, then unlinks the anchor: remaining nodes are not notified.
  ~S3DRenderDevice() override;

  virtual bool IsOnRenderThread() = 0;
  // 0 when the procedure ran or was accepted, 1 when it is null or cannot be delivered.
  virtual int32_t Procedure(SSystem::SProcedure *procedure, int32_t mode) = 0;
  // 0 when every asynchronously handed procedure has ended within the time-out (ms, -1 none).
  virtual int32_t WaitUntilAsyncAllProcedures(int64_t timeoutMs) = 0;
  virtual S3DRenderContextInterface *NewRenderer() = 0;
  virtual int32_t CommitImage(MGLImageObject *image, int64_t timeoutMs) = 0;
  virtual int32_t CommitVertexBuffer(S3DVertexBufferInterface *buffer, int64_t timeoutMs) = 0;
  virtual int32_t ReleaseImage(MGLImageObject *image) = 0;
  virtual int32_t ReleaseVertexBuffer(S3DVertexBufferInterface *buffer) = 0;
  virtual int32_t GetDeviceFeatures(DeviceFeatures *record) = 0;
  // Kind 1 a compute shader, other kinds a custom GLSL shader; uncompiled.
  virtual S3DCustomShader *CreateCustomShader(int32_t kind) = 0;
  void SetCompileListener(MGLCompileListener *listener) { compileListener_ = listener; }
  MGLCompileListener *GetCompileListener() const { return compileListener_; }
  virtual S3DCustomShader *CreateEffectShader(const wchar_t *name) = 0;
  virtual int32_t CompileCustomShader(S3DCustomShader *shader, const ShaderDescriptor *descriptor,
                                      MGLCompileListener *listener) = 0;
  virtual int32_t LoadCustomShader(S3DCustomShader *shader, S3DShaderBinary *binary, MGLCompileListener *listener) = 0;
  virtual int32_t SaveCustomShaderBinary(S3DShaderBinary *binary, S3DCustomShader *shader) = 0;
  virtual void BeginFrameLog() = 0;
  virtual void EndFrameLog() = 0;
  virtual void ReportFrameLog(FrameLogRecord *record) = 0;

  // Walks the notification list under the reference lock (each node's older link is read
  // before it is called, so it may delete itself).
  void NotifyReleaseDevice();
  void NotifyInitializeDevice();
  // Which nodes hear a removal: every node, or, where the device ends removed shaders on its
  // render thread, those that hear it on the removing thread and then, on the render thread,
  // the others.
  enum class RemovalHearers { everyNode, onRemovingThread, onRenderThread };
  void NotifyRemoveCustomShaders(RemovalHearers hearers = RemovalHearers::everyNode);

  // The names the default shaders register under, by kind (non shading, Gouraud, Phong). They
  // stay theirs: a custom build of one answers the default shader instead.
  static constexpr const wchar_t *kDefaultShaderNames[3] = {L"DEFAULT_NON_SHADING", L"DEFAULT_GOURAUD",
                                                            L"DEFAULT_PHONG"};
  static bool IsDefaultShaderName(const wchar_t *name);

  // The custom-shader table (names in UTF-16 unit order, a prefix first; under the reference
  // lock).
  S3DCustomShader *GetCustomShaderAs(const wchar_t *name);
  // The caller holds the reference lock. False, with nothing registered, when the name is
  // taken (another thread may have registered it since the caller looked).
  bool RegisterCustomShader(const wchar_t *name, S3DCustomShader *shader);
  void RemoveCustomShader(uint32_t index, uint32_t count);
  // Removes the entry of exactly that name, found and taken out under one hold of the lock;
  // false when there is none.
  bool RemoveCustomShaderNamed(const wchar_t *name);
  uint32_t GetCustomShaderCount();
  // Builds a created shader from the binary library or from its sources and registers it; 0
  // on success, 1 when the name is registered already or a default shader's, else the
  // compile result.
  int32_t MakeCustomShader(const wchar_t *name, S3DCustomShader *shader, const ShaderDescriptor *descriptor,
                           MGLCompileListener *listener);
  // The registered shader of the name, or one built now on the GL side (the caller waits).
  // Without a descriptor, or for a default shader's name, a built-in shader. Null on failure (log and failed source
  // copied out where given), or at once when the device takes no work (no window).
  S3DCustomShader *BuildCustomShader(const wchar_t *name, const ShaderDescriptor *descriptor,
                                     MGLCompileListener *listener, SSystem::SString *infoLog,
                                     SSystem::SString *failedSource);

 protected:
  // Ends the shaders that left the table together (every removal comes here, outside the
  // reference lock). Here they are deleted at once; a device whose render thread may be drawing
  // with them keeps them until no draw can.
  virtual void EndRemovedShaders(std::vector<S3DCustomShader *> shaders);
  // Whether EndRemovedShaders ends the shaders on the render thread, telling the nodes that hear
  // removals there first.
  virtual bool EndsRemovedShadersOnRenderThread() const { return false; }

 private:
  // Hands the shaders of entries taken out of the table to EndRemovedShaders, as one batch.
  void EndRemovedEntries(std::vector<std::unique_ptr<CustomShaderEntry>> &removed);
  // The nodes a removal tells on the removing thread.
  RemovalHearers RemovingThreadHearers() const;
  int64_t FindCustomShader(const wchar_t *name, uint32_t *insertAt) const;

  FirstNotify anchor_;
  SSystem::SObjectArray<CustomShaderEntry> customShaders_;
  MGLCompileListener *compileListener_ = nullptr;
};

}  // namespace MovenaGL
