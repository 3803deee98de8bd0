// The lightning mesh: short-lived bolts spawned at a rate on a generation shape (arcs on a
// sphere or ring, radial strokes, or a stretch of a Bezier path), each built at every mesh
// build into a jagged strand and that into a camera-facing band, thinner at the tips, coloured
// across its width and fading at the end of its life. Everything goes into the first buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/meshes/data/s3d_path_curve.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DThunderMeshController : public S3DMeshBufferItemSerializer::MeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DThunderMeshController)

 public:
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;
  enum Shape : int32_t { shapeSphere, shapeSphereV, shapeSphereH, shapeRing, shapeRadial, shapeCurve };
  enum Index : int64_t {
    indexGenShape,
    indexGenCount,
    indexGenMinCount,
    indexGenMaxCount,
    indexGenCurve,
    indexGenRadius,
    indexGenRotation,
    indexGenTipShrink,
    indexThunderLife,
    indexThunderFadeout,
    indexThunderLength,
    indexJointAmp,
    indexJointLength,
    indexWaveAmp,
    indexWaveLength,
    indexUScale,
    indexVScale,
    indexZBias,
    indexThunderThickness,
    indexThicknessRandom,
    indexTipLength,
    indexTipThickness,
    indexTipAlpha,
    indexAlpha0,
    indexMulColor0,
    indexAddColor0,
    indexAlpha1,
    indexMulColor1,
    indexAddColor1,
    indexColorDiv1,
    indexAlpha2,
    indexMulColor2,
    indexAddColor2,
    indexColorDiv2,
    indexAlpha3,
    indexMulColor3,
    indexAddColor3,
  };
  static constexpr uint32_t kLevels = 4;
  // Bounds on what scene values may ask for: living bolts, control points of one bolt and of
  // all bolts together.
  static constexpr uint64_t kMaxBolts = 4096;
  static constexpr uint64_t kMaxBoltPoints = 65536;
  static constexpr uint64_t kMaxTotalPoints = uint64_t{1} << 20;

  struct Bolt {
    std::vector<double> points;  // three a control point
    bool isNew = true;
    uint64_t remaining = 0;  // life left, milliseconds
    uint64_t age = 0;
    uint64_t GetPointCount() const { return points.size() / 3; }
  };

  S3DThunderMeshController();
  ~S3DThunderMeshController() override;

  Matrix3 GetMatrixValue(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  // Ages the bolts by the elapsed milliseconds and spawns new ones.
  void PrepareFrame(S3DScene *scene, S3DSceneComposer::ItemSerializer *item, double elapsedMs) override;
  // A rewind (mode 3) removes every bolt.
  void ProgressFrame(S3DSceneComposer::ItemSerializer *item, int32_t mode, double position) override;
  void BuildMesh(S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *item,
                 S3DVertexBufferInterface *const *buffers, uint32_t count) override;

  // The generator's state; tests fix it to replay a sequence of draws.
  uint32_t GetRandomState() const { return randomState_; }
  void SetRandomState(uint32_t state) { randomState_ = state; }
  uint64_t GetBoltCount();
  const Bolt *GetBolt(uint64_t i) const { return i < bolts_.size() ? bolts_[i].get() : nullptr; }
  void AddBolt(std::unique_ptr<Bolt> bolt);
  S3DPathCurve &GetCurve() { return curve_; }

 private:
  double Uniform();
  double Signed();
  // Lays the control points of one new bolt on the current shape; false when it has none.
  bool MakeBoltPoints(std::vector<double> &points);
  // One bolt's band into the buffer; the vertices it added, 0 when it added none.
  uint64_t BuildBolt(const Bolt &bolt, S3DVertexBufferInterface *buffer, const float normal[3], uint64_t budget);

  SSystem::SCriticalSection lock_;
  uint32_t randomState_ = 1;
  std::vector<std::unique_ptr<Bolt>> bolts_;
  int32_t shape_ = shapeSphere;
  S3DPathCurve curve_;
  double genCount_ = 1.0;
  int32_t genMinCount_ = 0;
  int32_t genMaxCount_ = 30;
  double genRadius_ = 1.0;
  Matrix3 genRotation_{};
  double genTipShrink_ = 1.0;
  double thunderLife_ = 0.5;
  double thunderFadeout_ = 0.2;
  double thunderLength_ = 1.0;
  double jointAmp_ = 0.2, jointLength_ = 0.3, waveAmp_ = 0.5, waveLength_ = 1.5;
  double thickness_ = 0.2, thicknessRandom_ = 0.3;
  double tipLength_ = 0.5, tipThickness_ = 0.0, tipAlpha_ = 1.0;
  uint32_t levelColours_[2 * kLevels] = {};  // multiply 0xAARRGGBB, add 0x00RRGGBB a level
  float levelPositions_[kLevels] = {0.0f, 0.25f, 0.5f, 1.0f};
  S3DMeshShaper::RibbonParams band_{};
  S3DMeshShaper::ThunderContext strand_;
  float camera_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<double> segmentLengths_, fromStart_, toEnd_;
  std::vector<float> pointThickness_, widths_;
  std::vector<uint32_t> opacities_;
};

}  // namespace MovenaGL
