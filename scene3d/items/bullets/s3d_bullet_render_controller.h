// The controller that shows a bullet item's bullets as beams: each bullet's track becomes a
// polyline whose points get a thickness and an opacity from a profile counted in track points
// from the head, built as a camera-facing colour band or a closed tube into the first vertex
// buffer of the mesh buffer it names. With lightning on, jagged strands kept on every bullet
// take the place of the plain polyline.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/items/bullets/s3d_bullet_controller.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DMeshBufferItemSerializer;

class S3DBulletRenderController : public S3DBulletItemInterface::BulletController {
  BSL_DECLARE_RUNTIME_CLASS(S3DBulletRenderController)

 public:
  using Vector3 = S3DSceneComposer::Vector3;

  enum Index : int64_t {
    indexRenderTarget,
    indexShapeType,
    indexUScale,
    indexVScale,
    indexVSpeed,
    indexZBias,
    indexTopCap,
    indexTailCap,
    indexHDivision,
    indexCapDivision,
    indexTopAlpha,
    indexTailAlpha,
    indexTopThickness,
    indexHeadThickness,
    indexHeadIndex,
    indexTailThickness,
    indexTailIndex,
    indexEndThickness,
    indexEndIndex,
    indexThunderCount,
    indexThunderJointAmp,
    indexThunderJoint,
    indexThunderWaveAmp,
    indexThunderWaveLen,
    indexBaseColorAlpha,
    indexBaseColorMul,
    indexBaseColorAdd,
    indexColorDivision,
    indexFirstLevel,  // then level, alpha, multiply and add of each level
  };
  enum Shape : int32_t { shapeBand, shapeTube };
  static constexpr int64_t kFixedParameters = indexFirstLevel;
  // Bounds on what a scene file may ask for: gradient levels, lightning strands of one
  // renderer and strand slots of one bullet, vertices around a tube and rings of a cap.
  static constexpr int64_t kMaxColorDivision = 64;
  static constexpr int64_t kMaxThunderCount = 64;
  static constexpr uint64_t kMaxThunderSlots = 1024;
  static constexpr int64_t kMaxRingDivision = 4096;
  // All beams of one draw together add at most this many vertices.
  static constexpr uint64_t kMaxDrawVertices = uint64_t{1} << 20;

  // The lightning strands of one bullet, one context a slot; slot k belongs to the renderer
  // whose range [offset, offset + count) holds it. Owned by the bullet.
  class ThunderInstance : public BSLObject {
    BSL_DECLARE_RUNTIME_CLASS(ThunderInstance)

   public:
    ThunderInstance() = default;
    ~ThunderInstance() override = default;

    std::vector<std::unique_ptr<S3DMeshShaper::ThunderContext>> contexts;
  };

  S3DBulletRenderController();
  ~S3DBulletRenderController() override;

  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  void OnPrepareBullets(S3DBulletItemInterface *bullets, Bullet **list, uint32_t count, float dt) override;
  void OnProgressBullets(S3DBulletItemInterface *bullets, Bullet **list, uint32_t count, float dt) override;
  void OnDrawBullets(S3DScene *scene, S3DBulletItemInterface *bullets, Bullet **list, uint32_t count) override;

  // Rebuilds the gradient part of the table for n levels (clamped to 0 ... 64); levels kept
  // keep their values, new ones are black, transparent and at position 0.
  void SetColorDivision(int64_t n);
  uint64_t GetColorDivision() const { return colorLevelPositions_.size(); }

  // The thickness (times the bullet's) and opacity (0 ... 256) of a point delta track points
  // from the head, for an opacity scale A.
  void EvaluateProfile(double delta, float bulletThickness, uint32_t scale, float &thickness,
                       uint32_t &opacity) const;

  S3DMeshBufferItemSerializer *GetRenderTarget() const;
  BSLObject *GetLinkedItem() const;
  uint64_t GetThunderOffset() const { return thunderOffset_; }
  // The jitter generator's state, seeded from the tick clock; tests fix it.
  uint32_t GetRandomState() const { return randomState_; }
  void SetRandomState(uint32_t state) { randomState_ = state; }
  static ThunderInstance *FindThunderInstance(Bullet *bullet);

 private:
  // False when no item was found for the text, or it cannot be looked up.
  bool Resolve();
  // One polyline of c points from the scratch arrays; the vertices it may add are taken from
  // the draw's budget.
  void BuildPolyline(S3DVertexBufferInterface *buffer, uint64_t c, float age);

  SSystem::SSyncReference renderTarget_;
  BSLObject *target_ = nullptr;  // followed only while the reference holds
  SSystem::SString renderTargetId_;
  int32_t shapeType_ = shapeBand;
  double uScale_ = 1, vScale_ = 1, vSpeed_ = 0, zBias_ = 0;
  double topAlpha_ = 1, tailAlpha_ = 0;
  double profileThickness_[4] = {0.0, 1.0, 0.8, 0.0};
  int64_t profileIndex_[4] = {0, 1, 4, 10};
  uint64_t thunderOffset_ = 0;
  int64_t thunderCount_ = 0;
  double thunderJointAmp_ = 0.5, thunderJoint_ = 0.5, thunderWaveAmp_ = 1.0, thunderWaveLen_ = 5.0;
  bool topCap_ = true, tailCap_ = true;
  int64_t hDivision_ = 16, capDivision_ = 4;
  uint32_t baseColor_[2] = {0xFFFFFFFFu, 0x808080u};  // multiply 0xAARRGGBB, add 0x00RRGGBB
  std::vector<uint32_t> colorLevels_;                 // two a level, as the base colour
  std::vector<float> colorLevelPositions_;
  // The formatted keys and captions of the gradient parameters, by level; the descriptors
  // point into them, so they live as long as the controller.
  std::vector<std::unique_ptr<std::wstring[]>> levelTexts_;
  uint32_t randomState_ = 0;
  S3DMeshShaper::RibbonParams band_{};
  S3DMeshShaper::TubeParams tube_{};
  double targetMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double targetTranslation_[3] = {0, 0, 0};
  float viewAxis_[3] = {0, 0, 1};
  float eyePosition_[3] = {0, 0, 0};
  uint64_t drawBudget_ = 0;
  std::vector<float> beamPoints_;  // four a point
  std::vector<float> beamThickness_;
  std::vector<uint32_t> beamAlpha_;
};

}  // namespace MovenaGL
