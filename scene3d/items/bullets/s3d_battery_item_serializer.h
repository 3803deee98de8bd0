// A battery of a composition: every "interval" frames it fires "fire_count" bullets from its
// own position into the bullet item it names, in one of seven scatter patterns, and keeps the
// beams it fired aimed along its direction.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_item_interface.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DBulletItemSerializer;

class S3DBatteryItemSerializer : public S3DSceneComposer::ItemBasicSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DBatteryItemSerializer)

 public:
  using Vector3 = S3DSceneComposer::Vector3;
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;

  enum Index : int64_t {
    indexBulletItem = 19,
    indexInterval,
    indexFireCount,
    indexScatterType,
    indexDirection,
    indexSubDirection,
    indexSpeed,
    indexThickness,
    indexScatterAngle,
    indexConeAngle,
    indexEnd
  };
  enum ScatterType : uint32_t {
    scatterOneWay,
    scatterOneWayBeam,
    scatterOddWays,
    scatterEvenWays,
    scatterRandom2D,
    scatterRandom3D,
    scatterCone3D,
    scatterTypeCount
  };
  // One volley fires at most this many bullets, whatever "fire_count" says.
  static constexpr uint64_t kMaxVolley = 4096;

  static const ParameterDescriptorTable kBatteryTable;

  S3DBatteryItemSerializer();
  ~S3DBatteryItemSerializer() override;

  void UpdateInScene(S3DScene *scene, double elapsed) override;

  bool IsParameterActive(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;

  // The bound bullet item, null when none is bound or the bound item is of another class.
  S3DBulletItemSerializer *GetBulletItem() const;
  double GetCountdown() const { return countdown_; }
  uint64_t GetTrackedBeamCount() const { return trackedBeams_.size(); }

 private:
  struct TrackedBeam {
    S3DBulletItemInterface::Bullet *bullet;
    uint32_t id;  // a record freed and made again at the same address is another bullet
  };

  // False when the path leads to no item (the binding is then released).
  bool Rebind();
  void Volley(S3DBulletItemSerializer *target);
  void AimBeams();
  void TrackBeamsOf(const S3DBulletItemSerializer *target);
  // The next value of the manager's shared state in [-1, 1); false without a manager.
  bool NextRandom(double &u);

  SSystem::SString bulletItemPath_;
  SSystem::SSyncReference bulletItem_;
  BSLObject *boundItem_ = nullptr;  // followed only while the reference holds
  std::vector<TrackedBeam> trackedBeams_;
  // The bullet item the tracked beams were fired into: compared only. Beams never follow a
  // re-pointed battery, whose new item numbers its bullets on its own.
  const S3DBulletItemSerializer *beamsTarget_ = nullptr;
  uint64_t interval_ = 10;
  double countdown_ = 0;
  uint64_t fireCount_ = 1;
  uint32_t scatterType_ = scatterOneWay;
  double direction_[3] = {0, 0, 1};
  double subDirection_[3] = {1, 0, 0};
  double speed_ = 10;
  double thickness_ = 1;
  double scatterAngle_ = 3;
  double coneAngle_ = 15;
};

}  // namespace MovenaGL
