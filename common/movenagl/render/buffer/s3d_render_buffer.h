// Records 3D drawing (primitive lists and whole vertex buffers, each with the transformation,
// colour, material and options in force) so that it can be replayed later, once or many
// times, into any other render-buffer interface. Any thread may record; recording, updates
// and replays take turns on the buffer's recursive lock. Records, vertex arrays, snapshots
// and state records live in one block allocator released at once by ClearBuffer.
//
// The operations are split by concern: state and the transformation stack
// (s3d_render_buffer_state.cpp), recording and depth ordering (s3d_render_buffer_record.cpp),
// replay (s3d_render_buffer_replay.cpp), bounds, clearing and queries
// (s3d_render_buffer_bounds.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/render/buffer/s3d_material_hold.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/material/s3d_material_end_watch.h"
#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "media/s_stack_buffer.h"
#include "system/object/s_reference.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DShaderParameterTable;

// Grows sphere (centre, radius) to hold the other sphere; coincident centres keep the centre
// and take the larger radius.
void MergeSpheres(float centre[3], float *radius, const float otherCentre[3], float otherRadius);

class S3DRenderBuffer : public S3DVertexBufferInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderBuffer)

 public:
  struct FlatUniform {
    const wchar_t *name;  // zero-terminated wide copy
    uint32_t kind;
    const void *data;
    uint64_t count;
  };
  // The node values shared by every primitive recorded while the node is unchanged.
  struct TransformationSnapshot {
    double matrix[9];
    double position[3];
    Color3D colour;
    uint32_t transparency;
    OptionalContextSet contextSet;
  };
  struct StateRecord {
    OptionalContextSet contextSet;
    const FlatUniform *uniforms;
    uint32_t uniformCount;
  };
  struct TransformationNode {
    double matrix[9];
    double position[3];
    Color3D colour;
    uint32_t transparency;
    int32_t orderPriority;
    OptionalContextSet contextSet;
    TransformationNode *next;
    TransformationSnapshot *snapshot;
    S3DShaderParameterTable *uniforms;  // owned
    StateRecord *stateRecord;
    FlatUniform *flatUniforms;
    uint32_t flatUniformCount;
  };
  struct Primitive {
    uint64_t depthKey;
    int32_t type;
    uint32_t flags;
    TransformationSnapshot *snapshot;
    StateRecord *state;
    S3DVertexBufferInterface *vertexBuffer;
    uint64_t firstMesh, endMesh;
    uint8_t enabled;
    uint64_t primitiveCount;
    uint64_t indexCount;
    uint64_t indexCapacity;
    uint64_t vertexCount;
    float boxMax[3], boxMin[3];
    float centre[3];
    float radius;
    S3DMaterialHold material;  // set through HoldMaterial
    MGLVector4 *positions;
    MGLVector4 *normals;
    float *texCoords;
    uint32_t *colours;  // two per vertex
    MGLVector4 *tangentU;
    MGLVector4 *tangentV;
    uint32_t *indices;
    uint32_t *subIndices[4];
    uint32_t subIndexCounts[4];
    int64_t densityValue;
    float densityFactor;
    uint64_t extendWidth;
    float *extendData;
    uint64_t instanceCount;
    float *instanceMatrices;
    Color3D *instanceColours;
    // Bones (s3d_render_buffer_animation.cpp).
    uint64_t boneCount;
    uint64_t weightMapCount;
    uint8_t skinningPending;
    uint64_t leadingFullMaps;
    float **weightMaps;
    uint32_t **jointMaps;
    MGLMatrix3x4 *boneMatrices;
    float *boneTranslations;
    // What replay sends after morphing or skinning.
    MGLVector4 *currentPositions;
    MGLVector4 *currentNormals;
    float *currentTexCoords;
    uint32_t *currentColours;
    MGLVector4 *morphPositions;
    MGLVector4 *morphNormals;
    float *morphTexCoords;
    uint32_t *morphColours;
    float *weightSums;
    MGLVector4 *skinPositions;
    MGLVector4 *skinNormals;
    // Morph targets.
    uint64_t targetCount;
    uint8_t morphChanged;
    uint8_t perVertexMorphing;
    int64_t *appliedTargets;
    float *appliedWeights;
    uint64_t appliedCount;
    MGLVector4 *targetPositions;
    MGLVector4 *targetNormals;
    float *targetTexCoords;
    uint32_t *targetColours;
    MGLVector4 *targetTangentU;
    MGLVector4 *targetTangentV;
    uint8_t *targetFlags;
    float *targetWeights;
  };

  using PrimitiveBuffer = MovenaGL::PrimitiveBuffer;
  // Shared arrays that small material-less primitives of one kind are written into and merged.
  struct PrimitivePool {
    Primitive *record = nullptr;
    bool inUse = false;
    PrimitiveBuffer handed{};
    uint64_t usedVertices = 0, usedIndices = 0;
    uint64_t vertexCapacity = 0, indexCapacity = 0;
    std::vector<MGLVector4> positions, normals;
    std::vector<float> texCoords;
    std::vector<uint32_t> colours, indices;
  };

  // The largest single array a record may get (16 M vertices of positions): counts come from
  // scripts and model files.
  static constexpr uint64_t kMaxBlockBytes = uint64_t{256} << 20;

  S3DRenderBuffer();
  ~S3DRenderBuffer() override;
  S3DRenderBuffer(const S3DRenderBuffer &) = delete;
  S3DRenderBuffer &operator=(const S3DRenderBuffer &) = delete;

  // State and the transformation stack.
  int32_t SetShadingFlag(uint64_t flags) override;
  uint64_t GetShadingFlag() override { return contextSet_.nShadingFlags; }
  int32_t AttachCustomShader(S3DCustomShader *shader) override;
  S3DCustomShader *GetCustomShader() override;
  // After the shader objects were deleted (a device release): the recorded states draw with the
  // default programs. Safe beside a recording thread.
  void ForgetRecordedCustomShaders();
  // ... and the recording state and stack forget them too (the recording thread only).
  void ForgetCustomShaders();
  // A device may delete one custom shader while buffers still name it: before a replay the
  // records drop the deleted ones (they draw with the default programs), without the lock.
  void ForgetDeletedShadersInRecords();
  // ... and on the recording thread the state and stack drop them too.
  void ForgetDeletedShaders();
  int32_t AppendMatrixTransformation(const double *matrix, const double *position,
                                     const Color3D *colour, uint32_t transparency) override;
  int32_t SetMatrixTransformation(const double *matrix, const double *position,
                                  const Color3D *colour, uint32_t transparency) override;
  int32_t GetMatrixTransformation(double *matrix, double *position, Color3D *colour,
                                  uint32_t *transparency) override;
  int32_t PushTransformation() override;
  int32_t PopTransformation() override;
  int32_t ResetTransformation() override;
  int32_t SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data,
                                 uint64_t count) override;
  int32_t ResetCustomShaderUniform() override;
  int32_t SetOffsetBorderColor(uint32_t colour) override;
  int32_t SetOffsetBorderCoefficient(float a, float b) override;
  int32_t SetOptionalFeature(int32_t feature, int32_t param1, const void *data, uint64_t size) override;
  int32_t GetOptionalFeature(int32_t feature, int32_t param1, void *out, uint64_t size) override;
  int32_t AddTemporaryObject(BSLObject *object) override;
  uint32_t GetBufferControlFlags() override { return controlFlags_; }
  void SetBufferControlFlags(uint32_t flags) override { controlFlags_ = flags; }
  S3DMaterial *GetDefaultMaterial() override;
  void AttachDefaultMaterial(S3DMaterial *material) override;
  // The scope the materials the records name are heard to end in: a renderer replaying this
  // buffer on another thread holds it while it replays, so that a material ending meanwhile
  // waits for the replay (null: heard at once).
  void SetMaterialEndScope(const std::shared_ptr<MGLImageEndScope> &scope);
  uint64_t SetBufferUnitSize(uint64_t size) override { return blocks_.SetBufferUnitSize(size); }

  // Recording.
  int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type,
                                  uint64_t indexCount, uint64_t vertexCount, const float *positions,
                                  const float *normals, const float *texCoords,
                                  const uint32_t *colours, const uint32_t *indices) override;
  int32_t AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer,
                          int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                          const float *instanceMatrices, const Color3D *instanceColours) override;
  int32_t Flush() override;
  S3DVertexDeviceBufferInterface *FindDeviceBuffer(int32_t id) override;
  S3DVertexDeviceBufferInterface *FindDeviceBufferOf(const BSLClassRecord *cls) override;
  void AttachDeviceBuffer(S3DVertexDeviceBufferInterface *device) override;
  void ReleaseAllDeviceResources() override;
  void EnableDepthOrdering(bool enable);
  // Creates what the flags ask for and the record lacks: automatic normals, white colours,
  // tangent axes (with texture coordinates). For the device upload.
  void EnsureVertexArrays(Primitive *record, uint32_t flags);
  static void SortPrimitives(Primitive **records, uint64_t count);
  void ComputeDepthKey(Primitive *record, float depth);

  // Queries, bounds and clearing.
  uint64_t GetMeshCount() override;
  int32_t GetMeshInfoAt(MeshInfo *info, int64_t mesh, uint64_t count, uint64_t first,
                        uint32_t flags) override;
  // The box over the unconsumed records; false (zero corners) when there is none.
  bool GetCircumscribedParallelepiped(float *minimum, float *maximum) override;
  // Centre of the box; the radius answered is the box's full diagonal.
  double GetCircumscribedSphere(float *centre) override;
  bool IsBufferEmpty() override;
  int32_t ClearBuffer() override;
  // All records merged into one list: 0 when merged or fewer than two, 1 when a record cannot
  // be merged (a vertex-buffer reference, bones, morph targets, another material or type).
  int32_t MergeAllPrimitives();

  // Instancing belongs to variant buffers: a plain buffer has none.
  int32_t EnableMultiInstancingMode(bool) override { return -1; }
  bool IsMultiInstancingMode() override { return false; }
  uint64_t GetInstancingCount() override { return 0; }
  uint64_t GetInstancingEntries(S3DVertexVariantBuffer **, float *, Color3D *, uint64_t, uint64_t) override {
    return 0;
  }
  int32_t ClearAllInstance() override { return -1; }
  int32_t AddInstanceVariant(S3DVertexVariantBuffer *, const float *, const Color3D *) override { return -1; }
  S3DVertexBufferInterface *GetRenderBuffer() override { return this; }
  S3DVertexBufferInterface *NewReferenceVariantBuffer() override;

  // Replay.
  int32_t RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask, int64_t firstMesh,
                         int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices,
                         const Color3D *instanceColours) override;
  // Consumes fenced records one by one; several threads may share the work, each record is
  // sent once. The target calls run without the buffer's lock.
  int32_t RenderProgressively(S3DRenderBufferInterface *target, uint64_t excludeMask);
  // Draws this buffer's records as runs of meshes of the rendered interface (this buffer or a
  // variant buffer of it), whose enable flags and instances apply.
  int32_t RenderMeshRunsTo(S3DRenderBufferInterface *target, S3DVertexBufferInterface *rendered,
                           uint64_t excludeMask, int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                           const float *instanceMatrices, const Color3D *instanceColours);
  // Called with the buffer locked. As RenderPrimitivesTo, with the bone matrices the variant
  // (a variant buffer, or a bare variant one of its instances names) holds standing in for the
  // buffer's own while its records are sent, so that an item posing its own variant is drawn
  // in its pose by renderers that take primitive lists.
  int32_t RenderVariantPrimitivesTo(S3DRenderBufferInterface *target, S3DVertexVariantBuffer *variant,
                                    int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                    const float *instanceMatrices, const Color3D *instanceColours);
  // Called with the buffer locked.
  int32_t RenderPrimitivesTo(S3DRenderBufferInterface *target, uint64_t excludeMask, int64_t firstMesh,
                             int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices,
                             const Color3D *instanceColours);

  // Primitive pools and in-place updates.
  // Storage for c indices and v vertices; the buffer stays locked until AddPrimitiveBuffer or
  // FreePrimitiveBuffer. 0; 1 for an unknown type, 3 when no storage can be had (unlocked).
  int32_t AllocatePrimitiveBuffer(PrimitiveBuffer *out, int32_t type, uint64_t indexCount, uint64_t vertexCount) override;
  int32_t AddPrimitiveBuffer(S3DMaterial *material, uint32_t flags, int32_t type, const PrimitiveBuffer *storage,
                             uint64_t indexCount, uint64_t vertexCount) override;
  int32_t FreePrimitiveBuffer(const PrimitiveBuffer *storage) override;
  const PrimitivePool &GetPool(int32_t type) const { return pools_[PoolOf(type)]; }
  int32_t UpdateIndexedPrimitiveList(int64_t mesh, uint32_t flags, uint64_t indexCount, uint64_t vertexCount,
                                     const float *positions, const float *normals, const float *texCoords,
                                     const uint32_t *colours, const uint32_t *indices) override;
  int32_t UpdateIndexedTriangleList(int64_t mesh, uint32_t flags, uint64_t triangleCount, uint64_t vertexCount,
                                    const float *positions, const float *normals, const float *texCoords,
                                    const uint32_t *colours, const uint32_t *indices) override;
  int32_t UpdateTriangleStrip(int64_t mesh, uint32_t flags, uint64_t triangleCount, const float *positions,
                              const float *normals, const float *texCoords, const uint32_t *colours) override;
  int32_t UpdateSubIndexedTriangleList(int64_t mesh, uint32_t list, uint32_t flags, uint64_t triangleCount,
                                       const uint32_t *indices) override;
  int32_t SetExtendVertexAttribute(int64_t mesh, uint64_t width, uint64_t vertexCount, const float *data) override;
  int32_t SetSubMeshDensity(int64_t mesh, int64_t value, float factor) override;

  // Bones and morphing.
  int32_t SetBoneWeightMap(int64_t mesh, uint64_t count, const float *const *maps) override;
  int32_t SetBoneJointMap(int64_t mesh, uint64_t boneCount, uint64_t count, const uint32_t *const *joints) override;
  int32_t AllocateMorphing(int64_t mesh, uint64_t targets) override;
  int32_t SetMorphingTargetMesh(int64_t mesh, uint64_t target, uint64_t count, const float *positions,
                                const float *normals, const float *texCoords, const uint32_t *colours) override;
  int32_t SetMorphingTargetWeight(int64_t mesh, uint64_t target, uint64_t count, const float *weights) override;
  // A new variant buffer with one entry per mesh, owned by the caller.
  S3DVertexVariantBuffer *CreateVariantBuffer() override;
  int32_t UpdateVertexVariant(S3DVertexVariantBuffer *variant, int64_t first, int64_t end) override;

  // Variant-buffer slots (per-mesh enable and material).
  int32_t SetBoneMatrix(int64_t mesh, uint64_t count, const float *matrices,
                        const float *translations) override;
  uint64_t GetBoneMatrix(int64_t mesh, uint64_t capacity, float *matrices, float *translations) override;
  int32_t SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights,
                                 uint64_t count) override;
  int32_t GetMorphingApplication(int64_t mesh, int64_t *target, float *weight, uint64_t entry) override;
  int32_t EnableToRenderMesh(int64_t first, int64_t end, bool enable) override;
  bool IsEnabledToRenderMesh(int64_t mesh) override;
  int32_t SetMaterialToRenderMesh(int64_t mesh, S3DMaterial *material) override;
  S3DMaterial *GetMaterialToRenderMesh(int64_t mesh) override;

  // For readers of the records (device buffers, renderers, tests).
  uint64_t GetRecordCount() const { return records_.size(); }
  const Primitive *GetRecord(uint64_t index) const {
    return index < records_.size() ? records_[index] : nullptr;
  }
  uint64_t GetFenceIndex() const { return fenceIndex_; }
  // The record of mesh i (counted from the replay cursor), or null.
  Primitive *GetMeshRecord(int64_t mesh) const { return MeshAt(mesh); }
  // Morphs and skins mesh i on the CPU as its pending flags ask, under the buffer's lock, and
  // answers the arrays to draw (the record's own ones when nothing applies).
  void ComputeAnimatedArrays(int64_t mesh, const MGLVector4 **positions, const MGLVector4 **normals,
                             const float **texCoords, const uint32_t **colours) {
    SSystem::SCriticalSection::ScopedLock lock(&lock_);
    if (Primitive *record = MeshAt(mesh)) PrepareAnimatedArrays(record, positions, normals, texCoords, colours);
  }
  // While it lives, mesh i's record shows the morph application of the interface being drawn
  // (a reference variant keeps its own apart from the shared record), and the record's own comes
  // back at its end. Holds the buffer's lock throughout; nothing for the buffer itself.
  class DrawnMorphScope {
   public:
    DrawnMorphScope(S3DRenderBuffer *buffer, S3DVertexVariantBuffer *drawn, int64_t mesh);
    ~DrawnMorphScope();
    DrawnMorphScope(const DrawnMorphScope &) = delete;
    DrawnMorphScope &operator=(const DrawnMorphScope &) = delete;

   private:
    S3DRenderBuffer *buffer_ = nullptr;
    Primitive *record_ = nullptr;
    std::vector<int64_t> targets_;
    std::vector<float> weights_;
    uint8_t perVertex_ = 0;
  };
  int32_t GetShadingProgramIndex() const { return programIndex_; }
  int32_t GetOrderPriority() const { return orderPriority_; }
  SSystem::SCriticalSection &GetLock() { return lock_; }
  // Where progressive replay stands; a context that draws one frame's records into two views
  // rewinds it between them.
  uint64_t GetReplayCursor() {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    return replayCursor_;
  }
  void SetReplayCursor(uint64_t cursor) {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    replayCursor_ = cursor < records_.size() ? cursor : records_.size();
  }
  // Whether two context sets draw alike (the border counts only while it is drawn).
  static bool SameStateValues(const OptionalContextSet &a, const OptionalContextSet &b);
  // The camera whose third row gives depths.
  void SetCameraTransformation(const double matrix[9], const double position[3]);

 protected:
  // Finishes a new list record before it is filed: vertex data, state and depth key. A buffer
  // that files records elsewhere too (collision sets) extends it; false files nothing.
  virtual bool CommitPrimitive(Primitive *record, const float *positions, const float *normals,
                               const float *texCoords, const uint32_t *colours);

 private:
  struct ShaderEntry {
    S3DCustomShader *shader;
    int32_t programIndex;
    // Empties when the shader is deleted; the entry stays until the recording side forgets it.
    std::unique_ptr<SSystem::SSyncReference> watch;
  };
  // The table's entry for a live shader, made when missing (under lock_).
  const ShaderEntry &WatchShader(S3DCustomShader *shader);
  // How a record names a live material (under lock_): through the buffer's reference for it,
  // made when missing. Null names none; so does a reference whose material has ended.
  S3DMaterialHold HoldMaterial(S3DMaterial *material);
  struct MaterialWatch {
    const S3DMaterial *material;
    SSystem::SSyncReference *watch;  // in materialReferences_
  };
  // The table's shaders deleted since they were attached (under lock_).
  std::vector<S3DCustomShader *> DeletedShaders();
  // Records naming one of them draw with the default programs (under lock_, no replay running).
  void DropFromRecords(const std::vector<S3DCustomShader *> &deleted);
  // Once the records are cleared, the deleted shaders leave the table (under lock_).
  void ForgetDeletedShaderEntries();

  // ClearBuffer's work under the lock; the objects held for the records are handed out.
  void ClearRecords(std::vector<BSLObject *> *held);
  // Returns holding the lock once no replay runs.
  void LockWithoutReplays();
  // State helpers.
  TransformationNode *NewNode();
  static void ResetNode(TransformationNode *node);
  TransformationNode *EnsureCurrentNode();
  void ClearCurrentStateRecord();
  void RestoreFrom(const TransformationNode *node);
  void RecomputeProgramIndex();
  void AttachState(Primitive *record);
  // The node's snapshot, made on first use (null only when it cannot be allocated).
  TransformationSnapshot *SnapshotOf(TransformationNode *node);
  const FlatUniform *FlattenUniforms(TransformationNode *node, uint32_t *count);

  // Recording helpers.
  void FenceLocked();
  Primitive *NewRecord();
  static bool IndicesInRange(const uint32_t *indices, uint64_t count, uint64_t vertexCount);
  Primitive *NewListRecord(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                           uint64_t vertexCount, bool indexed);
  // Sub index lists, vertex data, state and depth key of a new list record, then appends it.
  int32_t CommitAndAppend(Primitive *record, const float *positions, const float *normals,
                          const float *texCoords, const uint32_t *colours);
  bool AppendRecord(Primitive *record);
  void *AllocateBytes(uint64_t count, uint64_t size);
  void PrepareVertexData(Primitive *record, const float *positions, const float *normals,
                         const float *texCoords, const uint32_t *colours);
  Primitive *MeshAt(int64_t mesh) const;

  // Animation helpers; run with the lock held.
  int32_t StoreMorphApplication(Primitive *record, const int64_t *targets, const float *weights, uint64_t count);
  void ApplyMorphing(Primitive *record);
  void ApplyBones(Primitive *record);
  // Adds the skinned vertices first .. first + n of the source arrays into the zeroed outputs
  // (normals when both normal arrays are given), with the record's bones and weight maps.
  static void SkinVertices(const Primitive &record, const MGLVector4 *sourcePositions,
                           const MGLVector4 *sourceNormals, uint64_t first, uint64_t n,
                           MGLVector4 *positions, MGLVector4 *normals);
  // Morphs and skins as needed and answers the arrays to draw.
  void PrepareAnimatedArrays(Primitive *record, const MGLVector4 **positions, const MGLVector4 **normals,
                             const float **texCoords, const uint32_t **colours);
  void *AllocateArray(uint64_t a, uint64_t b, uint64_t size);

  static uint32_t PoolOf(int32_t type) { return type <= primitivePoint1 ? 0 : type <= primitiveLineStrip ? 1 : 2; }
  void ResetPoolsForNextFrame();
  // A new list record whose arrays are the caller-filled storage.
  int32_t RecordOverStorage(S3DMaterial *material, uint32_t flags, int32_t type, const PrimitiveBuffer *storage,
                            uint64_t indexCount, uint64_t vertexCount, Primitive **made);

  // Replay helpers.
  struct ReplayState;
  static void ReplayRecordState(ReplayState &replay, S3DRenderBufferInterface *target,
                                const Primitive *record);
  static bool IsExcluded(const Primitive *record, uint64_t mask);
  int32_t SendPrimitiveList(S3DRenderBufferInterface *target, Primitive *record);
  int32_t SendMergedRun(S3DRenderBufferInterface *target, uint64_t begin, uint64_t end);
  std::vector<float> instanceMatrices_;
  std::vector<Color3D> instanceColours_;

  // Empties when the default material ends: records made afterwards name none.
  S3DMaterialEndWatch defaultMaterial_;
  uint32_t controlFlags_ = 0;
  SSystem::SCriticalSection lock_;
  // Unsignalled while progressive replays run; ClearBuffer waits for it.
  SSystem::SSignalEvent replayIdle_;
  std::vector<Primitive *> records_;
  uint64_t replayCursor_ = 0;
  uint32_t runningReplays_ = 0;
  uint64_t fenceIndex_ = 0;
  SSystem::SStackBuffer blocks_{4096};
  bool depthOrdering_ = false;
  StateRecord *lastStateRecord_ = nullptr;
  TransformationNode *current_ = nullptr;
  TransformationNode *freeNodes_ = nullptr;
  double cameraMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double cameraPosition_[3] = {0, 0, 0};
  bool boundsValid_ = false;
  float boundsMin_[3] = {0, 0, 0};
  float boundsMax_[3] = {0, 0, 0};
  OptionalContextSet contextSet_;
  int32_t programIndex_ = 0;
  std::vector<ShaderEntry> shaderTable_;  // by address, under lock_
  // The reference for each material the records name, by address (under lock_). A material
  // made at an ended one's address gets a reference of its own; the ended one's stays empty
  // for the records that named it. All are freed with the records.
  std::vector<MaterialWatch> materialWatches_;
  std::vector<std::unique_ptr<S3DMaterialEndWatch>> materialReferences_;
  std::shared_ptr<MGLImageEndScope> materialEndScope_;  // under lock_
  std::atomic<bool> watchesShaders_{false};
  int32_t nextShaderProgram_ = 4;
  int32_t orderPriority_ = 4;
  MGLNormalScratch normalScratch_;
  MGLTangentScratch tangentScratch_;
  S3DVertexDeviceBufferInterface *deviceBuffers_ = nullptr;
  std::vector<BSLObject *> heldObjects_;
  const S3DVertexVariantBuffer *lastVariant_ = nullptr;
  PrimitivePool pools_[3];
  // The sizes of the last storage taken from the block allocator, so that it can be given back.
  uint64_t lastBlockVertices_ = 0, lastBlockIndices_ = 0;
  // Scratch of the colour blends: per-vertex source pointers and factors.
  std::vector<const MGLColorPair *> colourSources_;
  std::vector<float> colourFactors_;
};

}  // namespace MovenaGL
