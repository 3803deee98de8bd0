// A loaded model: a vertex buffer whose meshes are also kept in main memory (so the model can be
// saved, sent again, reoriented, skinned and morphed), with its own texture, material and pose
// libraries, groups, morph meshes, divisions, markers, physics palette and skeleton. A shared
// copy draws through another model's render buffer, looks its tables up there and owns only its
// own skeleton, so that each copy is posed on its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/model/s3d_material_library.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/s3d_model_division.h"
#include "scene3d/model/s3d_model_marker_info.h"
#include "scene3d/model/s3d_model_mesh_record.h"
#include "scene3d/model/s3d_model_name_table.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "scene3d/model/s3d_phys_material_param.h"
#include "scene3d/model/s3d_texture_library.h"
#include "system/thread/s_critical_section.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

class S3DCollision;
class S3DModelReportSink;
class MGLImage;
struct MGLRect;

class S3DModelBuffer : public S3DVertexBuffer {
  BSL_DECLARE_RUNTIME_CLASS(S3DModelBuffer)

 public:
  using MeshRecord = S3DModelMeshRecord;
  struct GroupRecord {
    int32_t firstMesh = 0;
    int32_t meshCount = 0;
    double center[3] = {0, 0, 0};
  };
  using Division = S3DModelDivision;
  struct MorphMesh {
    uint64_t vertexCount = 0;
    std::vector<float> positions;  // four a vertex
    std::vector<float> normals;    // four a vertex
    std::vector<float> texCoords;  // two a vertex
    std::vector<uint32_t> colours;
    std::vector<float> weights;
  };
  using BoneMap = std::map<const S3DModelBoneSpace *, S3DModelBoneSpace *>;

  // Limits on what one mesh may bring: larger counts come from damaged files.
  static constexpr uint64_t kMaxMeshVertices = uint64_t{1} << 26;
  static constexpr uint64_t kMaxMeshIndices = uint64_t{1} << 28;
  static constexpr uint64_t kMaxPoolEntries = uint64_t{1} << 28;

  S3DModelBuffer();
  ~S3DModelBuffer() override;

  int32_t AddIndexedTriangleList(S3DMaterial *material, uint32_t flags, uint32_t triangleCount, uint32_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t AddTriangleStrip(S3DMaterial *material, uint32_t flags, uint32_t triangleCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours) override;
  int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t AllocatePrimitiveBuffer(PrimitiveBuffer *out, int32_t type, uint64_t indexCount, uint64_t vertexCount) override;
  int32_t AddPrimitiveBuffer(S3DMaterial *material, uint32_t flags, int32_t type, const PrimitiveBuffer *storage, uint64_t indexCount, uint64_t vertexCount) override;
  int32_t FreePrimitiveBuffer(const PrimitiveBuffer *storage) override;
  int32_t UpdateIndexedTriangleList(int64_t mesh, uint32_t flags, uint64_t triangleCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t UpdateTriangleStrip(int64_t mesh, uint32_t flags, uint64_t triangleCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours) override;
  int32_t UpdateIndexedPrimitiveList(int64_t mesh, uint32_t flags, uint64_t indexCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t UpdateSubIndexedTriangleList(int64_t mesh, uint32_t list, uint32_t flags, uint64_t triangleCount, const uint32_t *indices) override;
  int32_t SetExtendVertexAttribute(int64_t mesh, uint64_t width, uint64_t vertexCount, const float *data) override;
  int32_t SetSubMeshDensity(int64_t mesh, int64_t value, float factor) override;
  int32_t SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights, uint64_t count) override;
  // The pair kept in the mesh's record, as it was given; 1 past the last.
  int32_t GetMorphingApplication(int64_t mesh, int64_t *target, float *weight, uint64_t entry) override;
  int32_t RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask, int64_t firstMesh, int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices, const Color3D *instanceColours) override;
  bool IsModelIntoView(S3DRenderContextInterface *context, double scale, double margin) override;
  int32_t ClearBuffer() override;

  // Files: 0, 1 when the file cannot be opened, else the reader's or writer's code. Paths are
  // opened only through the process's open chain.
  virtual int32_t LoadModel(const wchar_t *path, const wchar_t *mimeType);
  virtual int32_t ReadModel(SSystem::SFileInterface *stream, const wchar_t *mimeType);
  // The reader of the path's extension (".glb", ".vrm", ...), else the standard binary one;
  // the reader's error texts go to the sink when one is given.
  int32_t ReadModelOfFile(SSystem::SFileInterface *stream, const wchar_t *path, S3DModelReportSink *reports = nullptr);
  virtual int32_t SaveModel(const wchar_t *path, const wchar_t *mimeType, const wchar_t *imageMimeType);
  virtual int32_t WriteModel(SSystem::SFileInterface *stream, const wchar_t *mimeType, const wchar_t *imageMimeType);
  // The text after the last "." of the file name (empty without one).
  static std::wstring ModelFileExtension(const wchar_t *path);
  // The texture file extension an image MIME type selects for the XML writer.
  static const wchar_t *TextureExtensionOf(const wchar_t *imageMimeType);

  int32_t SetPositionPoolSize(uint64_t count);
  void MarkPositionRange(uint64_t start, uint64_t count);
  int32_t SetNormalPoolSize(uint64_t count);
  void MarkNormalRange(uint64_t start, uint64_t count);

  MorphMesh *FindMorphMesh(const wchar_t *name) const;
  Division *FindDivision(const wchar_t *name) const;
  S3DModelData::MarkerInfo *FindMarker(const wchar_t *name) const;
  S3DModelBoneSpace *FindBone(const wchar_t *name) const;
  uint32_t RegisterBoneName(const wchar_t *name, S3DModelBoneSpace *bone);
  uint32_t RegisterMeshName(const wchar_t *name, MorphMesh *morph);
  uint32_t InsertGroup(const wchar_t *name, const GroupRecord &record);
  // Into the owner model's division table; an equal name stays and the new one goes before it.
  uint32_t SetMeshDivision(const wchar_t *name, Division *division);
  // Replaces the palette entry of equal name, else inserts one.
  void SetPhysMaterial(const wchar_t *name, const S3DPhysMaterialParam &material);
  void RemoveGroups(uint32_t index, uint32_t count);

  // 1 for the model itself or one of its own copies. The copy lives on the source's storage,
  // materials and libraries: clearing or destroying the source clears the copy first.
  int32_t ShareFrom(S3DModelBuffer *source);
  void CopyBoneTree(BoneMap &map, S3DScene::Space *destination, const S3DModelBuffer *source,
                    const S3DScene::Space *sourceSpace);
  int32_t RebuildRenderBuffer();
  uint64_t OrientTriangleLists();
  int32_t RenameGroup(const wchar_t *oldName, const wchar_t *newName);
  void ResizeMeshRecords(uint64_t count);
  // Skinning and morphing: hands the device the morph targets, the bone weights (per bone, or
  // as joint and weight columns past 16 bones) and the skinning matrices.
  int32_t ApplyMorphTargets();
  int32_t BuildBoneWeights();
  void CollectBoneBindings(S3DModelBoneSpace *bone);
  int32_t UpdateBoneMatrices();
  void CopyBonePosesFrom(const S3DModelBuffer *source);

  // Markers: XML (on the shared source's table for a copy), colliders and frames.
  uint32_t InsertMarker(const wchar_t *name, S3DModelData::MarkerInfo *marker);
  // Stores the marker under the name, deleting one stored there before.
  uint32_t SetMarker(const wchar_t *name, S3DModelData::MarkerInfo *marker);
  void ReadMarkersXML(const SSystem::SXMLDocument &markers, bool replace);
  void WriteMarkersXML(SSystem::SXMLDocument &element) const;
  // The collider-group bits the marker's colliders were added with.
  uint32_t AddMarkerCollider(S3DCollision *collision, const S3DModelData::MarkerInfo *marker, int32_t groupBase);
  uint64_t AddMarkersToCollision(S3DCollision *collision, int64_t kind, const wchar_t *prefix, int32_t groupBase,
                                 uint32_t *bits);
  double CalcMarkerMatrix(double outPosition[3], double &outRadius, double matrix[9], double position[3],
                          const S3DModelData::MarkerInfo *marker);

  // Merges the materials (all of this model, the first surviving) through one atlas per
  // texture kind; 1 (nothing changed) for no materials or cells and atlases too large.
  int32_t BuildMaterialAtlas(S3DMaterial *const *materials, uint32_t count, const wchar_t *frontPrefix,
                             const wchar_t *backPrefix);
  // A new atlas image of the kind's textures of one side of the materials; the caller owns it.
  static MGLImage *DrawAtlasImage(const int32_t atlasSize[2], S3DMaterial *const *materials, const MGLRect *cells,
                                  const MGLRect *contentRects, uint32_t kind, bool backSide, uint32_t count);

  // Joins the listed meshes (one material; the first survives) and makes pools, weights,
  // bindings, morph meshes and groups follow. 1 for meshes of different materials.
  int32_t MergeMeshes(const uint64_t *meshes, uint64_t count);
  int32_t MergeMeshesOfMaterial(const S3DMaterial *material);
  // A strip becomes the indexed list of its triangles.
  static void ConvertStripToList(MeshRecord &record);

  // Deletes the entries of the bone index in the range, their bones unlinked first.
  void RemoveBones(uint32_t index, uint32_t count);

  uint64_t GetMeshRecordCount() const { return meshRecords.size(); }
  MeshRecord *GetMeshRecord(uint64_t mesh) const {
    return mesh < meshRecords.size() ? meshRecords[static_cast<size_t>(mesh)].get() : nullptr;
  }

  std::vector<std::unique_ptr<MeshRecord>> meshRecords;
  std::vector<float> positionPool;  // four a vector
  std::vector<float> normalPool;    // four a vector
  uint64_t positionMark = 0;
  uint64_t normalMark = 0;
  S3DTextureLibrary textureLibrary;
  S3DMaterialLibrary materialLibrary;
  S3DModelPoseLibrary poseLibrary;
  S3DModelNameTable<GroupRecord> groupTable;
  S3DModelNameTable<std::unique_ptr<MorphMesh>> morphMeshTable;
  S3DModelNameTable<std::unique_ptr<Division>> divisionTable;
  S3DModelNameTable<std::unique_ptr<S3DModelData::MarkerInfo>> markerTable;
  S3DModelBuffer *sharedSource = nullptr;
  uint8_t boneMatricesDirty = 0;
  uint8_t hasPhysicsBones = 0;
  S3DModelNameTable<std::unique_ptr<S3DPhysMaterialParam>> physMaterialPalette;
  S3DModelBoneSpace rootTransform;
  S3DModelBoneSpace skeletonRoot;
  S3DModelNameTable<S3DModelBoneSpace *> boneIndex;  // owns the bones
  SSystem::SSyncReference ownerLink;
  SSystem::SXMLDocument metaInfo;
  SSystem::SXMLDocument sceneInfo;
  SSystem::SCriticalSection modelLock;

  // Names this model's bones as poses bind to them: new for every model and after every
  // clearing, so that a binding is never taken for a later model at the same address.
  uint64_t GetBindingSerial() const { return bindingSerial_; }

 private:
  static uint64_t NextBindingSerial();
  uint64_t bindingSerial_ = NextBindingSerial();

  // Checks and appends a record; -1 (nothing appended) for a type, size or index the record
  // cannot hold.
  int64_t AppendMeshRecord(S3DMaterial *material, uint32_t type, uint64_t primitiveCount, uint64_t vertexCount,
                           uint64_t indexCount, const float *positions, const float *normals, const float *texCoords,
                           const uint32_t *colours, const uint32_t *indices);
  // Takes back the last record and what it appended to the pools.
  void DropLastMeshRecord(uint64_t positionsBefore, uint64_t normalsBefore);
  // Swaps i1 and i2 of every triangle whose winding disagrees with its normals; the number
  // swapped.
  uint64_t OrientRecord(MeshRecord &record);
  // Folds the pose entries of the absorbed meshes' names into the survivor's (the first).
  void FoldPoseEntries(const std::vector<uint64_t> &listed);
  // Sharing links, kept both ways so that neither side outlives the other's pointers.
  void ReleaseSharedCopies();
  void ForgetSource(S3DModelBuffer *source);
  void LeaveSources();
  std::vector<S3DModelBuffer *> sharedCopies_;
  std::vector<S3DModelBuffer *> shareSources_;
  void CopyMeshUpdate(MeshRecord &record, const float *positions, const float *normals, const float *texCoords,
                      const uint32_t *colours, bool exactArrays);
  void CopyBoneTreeAt(BoneMap &map, S3DScene::Space *destination, const S3DModelBuffer *source,
                      const S3DScene::Space *sourceSpace, uint32_t depth);
  void ClearSkeleton();
  // Names the bones after their entries and restarts their rest state.
  void SettleSkeletonAfterRead();
  void CollectBoneBindingsAt(S3DModelBoneSpace *bone, uint32_t depth);
};

}  // namespace MovenaGL
