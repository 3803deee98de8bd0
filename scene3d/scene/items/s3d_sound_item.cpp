/*
 * Turns the places of a listening camera and a sound source into a left and a right volume for the
 * source's player. On each update UpdateInScene picks a camera, GetListenerFrame gives its view
 * frame, and ComputeChannelVolumes works through cone, distance, ears and fade in that order. The
 * geometry is done in the listener's view terms, so the source's position and direction are first
 * taken there. Saving and loading handle the player's name and a fixed block of settings after the
 * base item's data.
 */
#include "scene3d/scene/items/s3d_sound_item.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/movenagl/audio/mgl_audio_player_interface.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/render/context/s3d_camera.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_stream.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/file/s_file_interface.h"

namespace MovenaGL {

namespace {

BSLObject *CreateSoundItem() { return static_cast<MGLObject *>(new S3DScene::SoundItem); }

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero instead of being divided by its length.
void Normalise(double v[3]) {
  const double length = std::sqrt(Dot(v, v));
  if (length > 0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

float ChannelLimit(double g) {
  const float f = static_cast<float>(g);
  // std::min would hand a NaN back, so it is caught first and becomes full volume.
  return std::isnan(f) ? 1.0f : std::min(f, 1.0f);
}

// The fixed fields after the player's id, in stream order.
struct SoundBody {
  double volume;
  double attenuationPower;
  double direction[3];
  double coneCosine;
  double coneGradation;
  double outerVolume;
};
// Eight doubles of 8 bytes make 64. The struct is written and read as raw bytes, so its field
// order and size are the stream format.
static_assert(sizeof(SoundBody) == 64);

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::SoundItem, "MovenaGL::S3DScene::SoundItem", CreateSoundItem, S3DScene::Item)

S3DScene::SoundItem::SoundItem() { itemFlags_ = sceneItemRender | sceneItemUpdate; }

S3DScene::SoundItem::~SoundItem() { player_ = nullptr; }

// The reference takes the process-wide reference lock itself.
void S3DScene::SoundItem::SetPlayer(MGLAudioPlayerInterface *player) { player_ = player; }

MGLAudioPlayerInterface *S3DScene::SoundItem::GetPlayer() const { return player_.Get(); }

void S3DScene::SoundItem::GetListenerFrame(Camera *camera, double rotation[9], double point[3]) {
  double L[9], t[3], eye[3], target[3], up[3];
  camera->GetLinkTransformation(L, t);
  SceneApply(eye, L, camera->Info().position);
  SceneApply(target, L, camera->target_);
  SceneApply(up, L, camera->top_);
  // Eye and target are points and take the translation; up is a direction and is only rotated.
  for (int i = 0; i < 3; ++i) {
    eye[i] += t[i];
    target[i] += t[i];
  }
  mglMakeCameraAngleVector(point, rotation, target, eye, up);
}

void S3DScene::SoundItem::ComputeChannelVolumes(float volumes[2], const double V[9], const double P[3],
                                                const double R[9], const double S[3], double baseVolume,
                                                Camera *camera) const {
  // The source's position in view terms; n becomes the unit direction from listener to source and
  // stays zero when the two coincide.
  double rel[3];
  SceneApply(rel, V, S);
  for (int i = 0; i < 3; ++i) rel[i] -= P[i];
  const double d = std::sqrt(Dot(rel, rel));
  double n[3] = {rel[0], rel[1], rel[2]};
  if (d > 0)
    for (double &x : n) x /= d;
  double v = baseVolume * volume_;
  // Plain volume skips the cone, the attenuation and the ears, but the fade at the end still
  // applies.
  if ((soundFlags_ & soundPlainVolume) != 0) {
    volumes[0] = volumes[1] = std::min(static_cast<float>(v), 1.0f);
  } else {
    if ((soundFlags_ & soundDirectional) != 0) {
      double turned[3], a[3];
      SceneApply(turned, R, direction_);
      SceneApply(a, V, turned);
      Normalise(a);
      // 1 when the sound faces the listener, -1 when it faces away.
      const double c = -Dot(a, n);
      // Inside the cone v is unchanged. The blend outside it needs a negative gradation: with the
      // defaults (cosine 0, gradation -1, outer volume 0.1) and c = -0.5, v loses 0.5 * 0.9 of
      // itself and keeps 0.55. A gradation of zero never reaches the division, since the outer
      // volume is taken first.
      if (c < coneCosine_) {
        if (c < coneCosine_ + coneGradation_)
          v = outerVolume_;
        else
          v = v - (c - coneCosine_) / coneGradation_ * (1 - outerVolume_) * v;
      }
    }
    // With power 1 and distance 1 a source at d = 4 keeps a quarter. Closer than
    // attenuationDistance_ the factor exceeds 1, and ChannelLimit caps the result later. The test
    // on d avoids dividing by zero.
    if (attenuationPower_ > 0 && d > 1e-8) v *= std::pow(attenuationDistance_ / d, attenuationPower_);
    double ears[2][3] = {{-1, 0, 1}, {1, 0, 1}};
    double f = -1;
    if (camera != nullptr) {
      std::copy(camera->leftEar_, camera->leftEar_ + 3, ears[0]);
      std::copy(camera->rightEar_, camera->rightEar_ + 3, ears[1]);
      f = camera->earAngleCosine_;
    }
    // Dividing by 1 - f maps an ear cosine between f and 1 to a gain between 0 and v. With f = -1,
    // a source at right angles to the ear (k = 0) gets v / 2 * 1, half of v. An f of 1 makes v
    // infinite and the product NaN, which ChannelLimit turns into 1.
    v /= 1 - f;
    for (int e = 0; e < 2; ++e) {
      Normalise(ears[e]);
      double k = Dot(ears[e], n);
      if (std::isnan(k)) k = f;
      volumes[e] = ChannelLimit(v * (std::max(f, k) - f));
    }
  }
  // Linear fade past fadeStart_. With the defaults of 30 and 10, d = 34 gives 1 - 4 / 10 = 0.6,
  // and from 40 on the sound is silent. A width of zero goes straight to silence without a
  // division.
  if ((soundFlags_ & soundFade) != 0 && d > fadeStart_) {
    const double s = d - fadeStart_;
    const float factor = s < fadeWidth_ ? static_cast<float>(1 - s / fadeWidth_) : 0.0f;
    volumes[0] *= factor;
    volumes[1] *= factor;
  }
}

void S3DScene::SoundItem::UpdateInScene(S3DScene *scene, double) {
  MGLAudioPlayerInterface *player = player_.Get();
  if (player == nullptr || scene == nullptr) return;
  Camera *camera = scene->GetListenerCamera();
  if (camera == nullptr) camera = scene->GetMainCamera();
  // While the player is not playing its volumes are left as they were last set.
  if (camera == nullptr || !player->IsPlaying()) return;
  double V[9], P[3], R[9], S[3];
  GetListenerFrame(camera, V, P);
  GetGlobalTransformation(R, S);
  float volumes[2];
  ComputeChannelVolumes(volumes, V, P, R, S, 1.0, camera);
  player->SetVolume(volumes, 2);
}

int32_t S3DScene::SoundItem::SaveObject(SSystem::SFileInterface *stream) {
  if (Item::SaveObject(stream) != 0) return 1;
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper == nullptr) return 1;
  MGLAudioPlayerInterface *player = player_.Get();
  MGLObject *object = player != nullptr ? BSLCast<MGLObject>(static_cast<BSLObject *>(player)) : nullptr;
  if (!SceneWriteName(stream, object != nullptr ? mapper->GetObjectName(object) : nullptr)) return 1;
  SoundBody body{volume_, attenuationPower_, {direction_[0], direction_[1], direction_[2]},
                 coneCosine_, coneGradation_, outerVolume_};
  return stream->Write(&body, sizeof body) == sizeof body ? 0 : 1;
}

int32_t S3DScene::SoundItem::LoadObject(SSystem::SFileInterface *stream) {
  if (Item::LoadObject(stream) != 0) return 1;
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper == nullptr) return 1;
  std::vector<wchar_t> name;
  SoundBody body{};
  // A body cut short changes nothing past the placement and answers 1.
  if (!SceneReadName(stream, &name) || stream->Read(&body, sizeof body) != sizeof body) return 1;
  // An empty name, or one that finds nothing, ends in SetPlayer(nullptr), which drops the player
  // held so far.
  SSystem::SObject *found = name[0] != 0 ? mapper->FindObjectByName(name.data()) : nullptr;
  SetPlayer(found != nullptr ? BSLCast<MGLAudioPlayerInterface>(static_cast<BSLObject *>(found)) : nullptr);
  volume_ = body.volume;
  attenuationPower_ = body.attenuationPower;
  std::copy(body.direction, body.direction + 3, direction_);
  coneCosine_ = body.coneCosine;
  coneGradation_ = body.coneGradation;
  outerVolume_ = body.outerVolume;
  return 0;
}

}  // namespace MovenaGL
