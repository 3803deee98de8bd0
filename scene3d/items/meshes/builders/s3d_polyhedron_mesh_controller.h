// The polyhedron builder: one flat polygon or one polyhedron appended to the first slot of its
// mesh buffer, each face a list of its own. One face builder bevels the face's rim, splits
// the face into rings swelled into a dome, projects texture coordinates per face into an
// atlas image's rectangle and bakes the builder's position, rotation and zoom in.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DPolyhedronMeshController : public S3DMeshBufferItemSerializer::MeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DPolyhedronMeshController)

 public:
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;
  enum Shape : uint32_t {
    shapeTriangle,
    shapeSquare,
    shapePentagon,
    shapeHexagon,
    shapeStar,
    shapeTetrahedron,
    shapeHexahedron,
    shapeOctahedron,
    shapeDodecahedron,
    shapeIcosahedron,
    shapeTruncatedIcosahedron,
    shapeIcosahedronX4,
    shapeTruncatedIcosahedronX4,
    shapeCount
  };
  enum Projection : uint32_t { projectionOrthogonal, projectionCube };
  enum Bevel : uint32_t { bevelNo, bevelFlat, bevelCurved, bevelCutOff };
  enum Index : int64_t {
    indexShapeType,
    indexUVProjection,
    indexBackFace,
    indexPosition,
    indexRotation,
    indexZoom,
    indexUVAtlas,
    indexUVPosition,
    indexUVScale,
    indexBevelType,
    indexBevelSize,
    indexBevelDepth,
    indexSwelling,
    indexSwellDiv,
  };
  // Corners of a face at most (the star).
  static constexpr uint32_t kMaxCorners = 10;

  S3DPolyhedronMeshController();
  ~S3DPolyhedronMeshController() override;

  Matrix3 GetMatrixValue(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  void BuildMesh(S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *item,
                 S3DVertexBufferInterface *const *buffers, uint32_t count) override;

  // One face: n corners P in local space, a direction N per corner, the unit face normal F
  // and the shape's bevel depth factor s.
  void BuildPolygonFace(S3DVertexBufferInterface *buffer, uint32_t n, const float P[][3], const float N[][3],
                        const float F[3], double s);

 private:
  using Point = S3DMeshShaper::Icosphere::Point;
  void ResolveAtlas();
  void SetTextureProjection(uint32_t n, const float P[][3], const float F[3]);
  void TextureAt(const float q[3], float uv[2]) const;
  void Place(const float local[3], float out[4]) const;
  void Turn(const float local[3], float out[4]) const;
  // False once the build would pass what one build may append.
  bool Reserve(uint64_t vertices, uint64_t indices);
  void BuildFlat(S3DVertexBufferInterface *buffer);
  void BuildTable(S3DVertexBufferInterface *buffer);
  void BuildIcosahedron(S3DVertexBufferInterface *buffer);
  void BuildIcosahedronX4(S3DVertexBufferInterface *buffer);
  void BuildTruncated(S3DVertexBufferInterface *buffer, uint64_t level);
  // Builds a face through the corner points given in order.
  void BuildSolidFace(S3DVertexBufferInterface *buffer, uint32_t n, const float P[][3], double s);
  bool PrepareSphere(uint64_t level, bool truncated);

  uint32_t shape_ = shapeHexahedron;
  uint32_t projection_ = projectionOrthogonal;
  uint32_t bevel_ = bevelNo;
  bool backFace_ = false;
  Vector3 position_{};
  Matrix3 rotation_{};
  Vector3 zoom_{};
  SSystem::SString atlasName_;
  int32_t atlasRect_[4] = {0, 0, 1, 1};
  double uvPosition_[2] = {0, 0};
  double uvScale_[2] = {1, 1};
  double bevelSize_ = 0.1;
  double bevelDepth_ = 1.0;
  double swelling_ = 0.0;
  int32_t swellDiv_ = 1;

  float transform_[3][3] = {};
  float texRows_[2][3] = {};
  float texOffset_[2] = {};
  uint64_t vertexBudget_ = 0, triangleBudget_ = 0;

  S3DMeshShaper::Icosphere sphere_;
  uint64_t sphereLevel_ = 0;
  bool sphereBuilt_ = false;
  bool truncatedBuilt_ = false;
  SSystem::SArray<S3DMeshShaper::Icosphere::TruncatedPolygon> truncated_;
};

}  // namespace MovenaGL
