// The sound item of a composition: one sound of the scene's resources played as a positional
// source along the timeline, and short-lived instances of it that bullets and scripts place
// anywhere, each on a clone of the sound's player.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/scene/items/s3d_sound_item.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class MGLAudioPlayerInterface;

class S3DSoundItemSerializer : public S3DScene::SoundItem, public S3DSceneComposer::ItemCommonSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DSoundItemSerializer)

 public:
  using Vector3 = S3DSceneComposer::Vector3;
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;

  enum Index : int64_t {
    indexSound = 19,
    indexVolume,
    indexVolumeLine,
    indexLoop,
    indexPlay,
    indexSeek,
    indexMaxInstance,
    indexFadeVolume,
    indexAutoPlay,
    indexFadeReach,
    indexFadeLatitude,
    indexEnvVolume,
    indexAttenuationPower,
    indexAttenuationDistance,
    indexDirectional,
    indexDirection,
    indexConeAngle,
    indexAngleGradation,
    indexBaseVolume,
    indexEnd
  };
  enum InstanceFlag : uint32_t { instanceReleaseWhenStopped = 0x1, instanceReleaseWithOwner = 0x2 };
  // "max_instance" at 0 or below keeps every instance, and no limit keeps more than this many:
  // each one holds a player of its own.
  static constexpr uint64_t kMaxUnlimitedInstances = 256;

  class Instance : public SSystem::SObject {
    BSL_DECLARE_RUNTIME_CLASS(Instance)

   public:
    Instance();
    ~Instance() override;

    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double position[3] = {0, 0, 0};
    double volumeFactor = 1;
    uint32_t flags = 0;
    std::unique_ptr<MGLAudioPlayerInterface> player;
    SSystem::SSyncReference owner;
    S3DSceneComposer::ItemSerializer *ownerItem = nullptr;
    bool hasOwner = false;
    // Told apart from a later instance at the same address by whoever keeps its pointer.
    uint64_t serial = 0;
  };

  static const ParameterDescriptorTable kSoundTable;

  S3DSoundItemSerializer();
  ~S3DSoundItemSerializer() override;

  void UpdateInScene(S3DScene *scene, double elapsed) override;

  // Parameters.
  bool IsParameterActive(int64_t index) override;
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
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;
  void ProgressFrame(int32_t mode, double position) override;
  void ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) override;

  // Instances, owned by the item; the lock guards them and the free players.
  Instance *NewInstance(uint32_t flags, S3DSceneComposer::ItemSerializer *owner, const double matrix[9],
                        const double position[3], double volumeFactor);
  void PlayInstance(Instance *instance);
  void ReleaseInstance(Instance *instance);
  bool GetPlayingTimeOfInstance(Instance *instance, double *seconds);
  bool HoldsInstance(const Instance *instance);
  SSystem::SCriticalSection &GetInstanceLock() { return lock_; }

  // For tests and the bindings.
  uint64_t GetInstanceCount();
  Instance *GetInstanceAt(uint64_t index);
  uint64_t GetFreePlayerCount();
  MGLAudioPlayerInterface *GetSource() const { return source_; }
  bool IsActive() const { return active_; }
  bool IsPlayingOwnSound() const { return playing_; }

  uint32_t GetItemFlags() override { return S3DScene::Item::GetItemFlags(); }
  void SetItemFlags(uint32_t flags) override { S3DScene::Item::SetItemFlags(flags); }
  using ItemCommonSerializer::GetGlobalTransformation;
  using S3DScene::Item::GetGlobalTransformation;
  using ItemCommonSerializer::GetViewTransformation;
  using S3DScene::Item::GetViewTransformation;
  using ItemCommonSerializer::GetGlobalColorEffect;
  using S3DScene::Item::GetGlobalColorEffect;
  using ItemCommonSerializer::OnRenderPhase;

  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneSoundItem"; }

 private:
  S3DSceneComposer::Composition *HoldingComposition();
  void ReloadSource();
  void DropAllPlayersLocked();
  // A free player, else a clone of the source; null without a source.
  MGLAudioPlayerInterface *TakePlayerLocked();
  void ReturnPlayerLocked(std::unique_ptr<MGLAudioPlayerInterface> player);
  void ReleaseAtLocked(uint64_t index);
  void StartOwnSound(S3DScene *scene);
  void StopOwnSound();
  // Play follows "play" unless the listener's distance drives the item.
  void FollowPlay(S3DScene *scene);
  void PlaceInstance(const Instance &instance, double R[9], double S[3]);
  void SetVolumes(S3DScene *scene, const double R[9], const double S[3], MGLAudioPlayerInterface *player,
                  double factor);
  S3DScene *SceneOfItem();

  SSystem::SString soundText_;
  MGLAudioPlayerInterface *source_ = nullptr;
  SSystem::SSyncReference sourceHold_;
  std::unique_ptr<MGLAudioPlayerInterface> ownPlayer_;
  int32_t volumeLine_ = -1;
  bool active_ = false;
  bool play_ = false;
  bool playing_ = false;
  bool loop_ = false;
  bool autoPlay_ = false;
  double seek_ = 0;
  int64_t maxInstance_ = 4;
  double coneAngle_ = 90;
  double angleGradation_ = 90;
  SSystem::SCriticalSection lock_;
  std::vector<std::unique_ptr<MGLAudioPlayerInterface>> freePlayers_;
  std::vector<Instance *> instances_;  // owned, newest first
  uint64_t nextSerial_ = 0;
};

}  // namespace MovenaGL
