// The simple mesh builder: one grid of horz_div x vert_div quads shaped as a plane, cylinder,
// sphere, torus or parabola, with texture coordinates, an alpha shaded across the grid and an
// added colour, appended to the mesh buffer's first slot at each build.
#pragma once

#include <cstdint>

#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "system/string/s_string.h"

namespace MovenaGL {

// Holds the parameters of one grid shape and rebuilds the mesh from them on request. Callers reach
// the values through typed accessors keyed by Index: an index of another type reads as a zero,
// null or default value and is ignored on writing.
class S3DStandardMeshController : public S3DMeshBufferItemSerializer::MeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DStandardMeshController)

 public:
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;
  // The values index the name table in the source file, and ShapeVertex treats those from
  // shapeSphere on as one group, so order matters.
  enum Shape : int32_t { shapePlane, shapeCylinder, shapeSphere, shapeTorus, shapeParabola };
  // Must stay in step with the parameter table that the constructor appends.
  enum Index : int64_t {
    indexShapeType,
    indexBackFace,
    indexPosition,
    indexRotation,
    indexZoom,
    indexRadius,
    indexHorzDiv,
    indexVertDiv,
    indexStartLatitude,
    indexRangeLatitude,
    indexStartLongitude,
    indexRangeLongitude,
    indexUVAtlas,
    indexUVScale,
    indexUVOffset,
    indexColorMul,
    indexColorAdd,
    indexAlphaMaster,
    indexAlphaCenter,
    indexAlphaTop,
    indexAlphaBottom,
    indexAlphaLeft,
    indexAlphaRight,
  };

  S3DStandardMeshController();
  ~S3DStandardMeshController() override;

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

  // Uses the first buffer alone and returns without adding anything when it is null, the grid is
  // too large or allocation fails.
  void BuildMesh(S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *item,
                 S3DVertexBufferInterface *const *buffers, uint32_t count) override;

 private:
  // Position and normal of grid vertex (i, j) before the rotation.
  void ShapeVertex(uint64_t i, uint64_t j, double p[3], double n[3]) const;

  int32_t shape_ = shapeSphere;
  bool backFace_ = false;
  Vector3 position_{};
  Matrix3 rotation_{};
  // Set to 1 on each axis by the constructor.
  Vector3 zoom_{};
  double radius_ = 1.0;
  // Quads across and down the grid, kept at 1 or more by the setter.
  int32_t horzDiv_ = 16;
  int32_t vertDiv_ = 16;
  // Degrees around the y axis.
  double startLatitude_ = 0.0;
  double rangeLatitude_ = 360.0;
  // Degrees from pole to pole for the sphere; plane, cylinder and parabola use them as a linear
  // fraction of 180.
  double startLongitude_ = 0.0;
  double rangeLongitude_ = 180.0;
  SSystem::SString atlasName_;
  // Origin in the first two entries, width and height in the last two.
  int32_t atlasRect_[4] = {0, 0, 1, 1};
  double uvOffset_[2] = {0, 0};
  double uvScale_[2] = {1, 1};
  // Packed as 0xRRGGBB.
  uint32_t colorMul_ = 0x00FFFFFF;
  uint32_t colorAdd_ = 0;
  // Factors where 1 is opaque; the master multiplies the blended result.
  double alphaMaster_ = 1, alphaCenter_ = 1, alphaTop_ = 1, alphaBottom_ = 1, alphaLeft_ = 1, alphaRight_ = 1;
};

}  // namespace MovenaGL
