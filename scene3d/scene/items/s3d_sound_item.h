// A playing sound placed in the scene: each update sets its player's left and right volumes
// from the listening camera's distance, direction and ears.
#pragma once

#include <cstdint>

#include "scene3d/scene/graph/s3d_scene_item.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLAudioPlayerInterface;

class S3DScene::SoundItem : public S3DScene::Item {
  BSL_DECLARE_RUNTIME_CLASS(SoundItem)

 public:
  enum : uint32_t { soundDirectional = 0x1, soundPlainVolume = 0x2, soundFade = 0x4 };

  SoundItem();
  ~SoundItem() override;
  SoundItem(const SoundItem &) = delete;
  SoundItem &operator=(const SoundItem &) = delete;

  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void UpdateInScene(S3DScene *scene, double elapsed) override;

  // The view frame of a camera from its own fields: V x X - P is a world point X in view terms.
  static void GetListenerFrame(Camera *camera, double rotation[9], double point[3]);
  // Left (0) and right (1) volumes for a source at (R, S) heard from the frame (V, P).
  void ComputeChannelVolumes(float volumes[2], const double V[9], const double P[3], const double R[9],
                             const double S[3], double baseVolume, Camera *camera) const;

  void SetPlayer(MGLAudioPlayerInterface *player);
  MGLAudioPlayerInterface *GetPlayer() const;

  uint32_t soundFlags_ = 0;
  double volume_ = 1.0;
  double fadeStart_ = 30.0;
  double fadeWidth_ = 10.0;
  double attenuationPower_ = 1.0;
  double attenuationDistance_ = 1.0;
  double direction_[3] = {0, 0, 1};
  double coneCosine_ = 0.0;
  double coneGradation_ = -1.0;
  double outerVolume_ = 0.1;

 private:
  SSystem::SSmartReference<MGLAudioPlayerInterface> player_;
};

}  // namespace MovenaGL
