// The path mesh: copies of meshes of a model resource laid one after another along a Bezier
// path, each bent along the path's rotation-minimising frame, twisted, scaled across and along
// the path and tinted with the path's colour there. The mesh at each place is chosen per path
// point; the meshes are grouped by output material, group g writing into the item's buffer g.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/meshes/data/s3d_path_curve.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DModelBuffer;
struct S3DModelMeshRecord;

class S3DMeshBezierPathController : public S3DMeshBufferItemSerializer::MeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DMeshBezierPathController)

 public:
  enum Index : int64_t {
    indexRefModel,
    indexPathCurve,
    indexUnitLength,
    indexMaterialCount,
    indexMeshCount,
    indexRefMesh,  // "ref_mesh%d" i is at indexRefMesh + i
  };
  static constexpr uint64_t kMaxMaterials = 4;
  static constexpr uint64_t kMaxMeshesPerGroup = 1024;
  // Samples a segment is evaluated at.
  static constexpr uint32_t kSegmentSteps = 64;
  // Units one build walks at most: a tiny unit length on a long path would otherwise walk on
  // without end.
  static constexpr uint64_t kMaxUnits = uint64_t{1} << 16;

  // One mesh of the model ready to be bent: its vertex order by ascending z and its depth.
  struct ReferenceMesh {
    const S3DModelMeshRecord *mesh = nullptr;
    const float *positions = nullptr;  // four floats a vertex; null when not in the model's pool
    const float *normals = nullptr;
    float minZ = 0, maxZ = 0;
    std::vector<uint64_t> order;
  };
  struct ReferenceMeshGroup {
    std::vector<std::unique_ptr<ReferenceMesh>> entries;  // empty entries allowed
  };

  S3DMeshBezierPathController();
  ~S3DMeshBezierPathController() override;

  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  void BuildMesh(S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *item,
                 S3DVertexBufferInterface *const *buffers, uint32_t count) override;

  S3DModelBuffer *GetReferenceModel() const { return refModel_; }
  uint64_t GetSlotTotal() const { return slotTotal_; }
  const ReferenceMesh *GetReferenceMesh(uint64_t group, uint64_t position) const;
  S3DPathCurve &GetCurve() { return pathCurve_; }

  struct Orientation {
    double w, x, y, z;
  };
  struct PathSample {
    float position[3];
    float unitTangent[3];
    double distance;
    double interval;  // to the next sample; 0 for the last
    float sectionScale[2];
    double lengthScale;
    uint32_t color;
    uint32_t meshIndex;
    Orientation orientation;  // the twisted frame
  };
  // Samples the whole path, 64 a segment; false when it has fewer than two points.
  bool SamplePath(std::vector<PathSample> &samples) const;

 private:
  void ResolveReferenceModel();
  void ResolveReferenceMesh(uint64_t slot);
  void RebuildReferenceMeshes();
  void SetReferenceMeshCount(uint64_t total, uint64_t perGroup);
  // Places one mesh whose local z = 0 lies at distance d past sample k; false when the buffer
  // refused it.
  bool PlaceMesh(const std::vector<PathSample> &samples, const ReferenceMesh &mesh, uint64_t k, double d,
                 S3DVertexBufferInterface *buffer) const;

  double unitLength_ = 1.0;
  SSystem::SString refModelName_;
  S3DModelBuffer *refModel_ = nullptr;
  std::vector<std::unique_ptr<SSystem::SString>> refMeshNames_;  // one a slot; null: no name yet
  S3DPathCurve pathCurve_;
  uint64_t slotTotal_ = 0;
  uint64_t materialCount_ = 1;
  uint64_t meshesPerGroup_ = 1;
  std::vector<std::unique_ptr<ReferenceMeshGroup>> referenceGroups_;
  std::vector<std::unique_ptr<std::wstring>> keyTexts_, captionTexts_;
};

}  // namespace MovenaGL
