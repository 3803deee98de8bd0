/*
 * Gives a composition's sound item its parameter table, the typed reads and writes behind it, and
 * the playback they steer. The sound's text resolves to a source player, and both the item's own
 * sound and the placed instances play clones of it, reusing released ones from a free list.
 * Setters mostly just store a value; the per-frame update compares the wanted with the followed
 * play state, starts or stops the own sound, refreshes instance volumes and sweeps out finished
 * instances. One lock covers the instance list and the free players, and helpers ending in Locked
 * expect the caller to hold it. A changed source drops the players cloned from the old one.
 */
#include "scene3d/items/sound/s3d_sound_item_serializer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/audio/mgl_audio_player_interface.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The item has two base classes, so the cast picks the S3DScene::Item side as the one the returned
// pointer goes through.
BSLObject *CreateSoundItemSerializer() { return static_cast<S3DScene::Item *>(new S3DSoundItemSerializer); }
BSLObject *CreateSoundInstance() { return new S3DSoundItemSerializer::Instance; }

// Category 1 in the attribute bits, the number GetParameterCategoryName answers with the sound
// settings' name.
constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
constexpr double kPi = 3.14159265358979323846;

// Rows follow the Index enumeration from indexSound on, because a row's place is its parameter
// number. The last two numbers are the slider's range, 0 to 1 for "volume"; the setters do not
// clamp to it. The rows with attrDynamicValidation are the three switches IsParameterActive reads
// to enable other rows.
const C::ParameterDescriptor kSoundEntries[] = {
    {L"sound", C::typeSelector, C::attrConstant | C::attrStringEnumeration | kC1, L"サウンド", nullptr, 0, 0},
    {L"volume", C::typeScalar, C::attrUIScalarSlider | kC1, L"音量", nullptr, 0, 1},
    {L"volume_line", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration | kC1,
     L"音量ライン", nullptr, 0, 0},
    {L"loop", C::typeBoolean, kC1, L"ループ", nullptr, 0, 0},
    {L"play", C::typeBoolean, kC1, L"再生", nullptr, 0, 0},
    {L"seek", C::typeScalar, kC1, L"再生位置", L"再生開始時の時間[秒]", 0, 0},
    {L"max_instance", C::typeInteger, C::attrConstant | kC1, L"同時再生可能数", L"動的な同時再生可能最大数", 0, 0},
    {L"fade_volume", C::typeBoolean, C::attrConstant | C::attrDynamicValidation | kC1, L"有効距離指定",
     L"音源から有効距離範囲外（有効距離＋フェード距離）の時に音量を 0.0 にします。", 0, 0},
    {L"auto_play", C::typeBoolean, C::attrConstant | kC1, L"自動再生停止",
     L"音源から有効距離範囲内（有効距離＋フェード距離）で自動的に再生を開始し、範囲外で自動的に停止します。", 0, 0},
    {L"fade_reach", C::typeScalar, C::attrConstant | kC1, L"有効距離", nullptr, 0, 0},
    {L"fade_latitude", C::typeScalar, C::attrConstant | kC1, L"有効フェード距離",
     L"音源から有効距離以上離れた場合にフェード距離の区間で音量をフェードします。", 0, 0},
    {L"env_volume", C::typeBoolean, C::attrConstant | C::attrDynamicValidation | kC1, L"距離効果無効",
     L"距離と方角に応じた音量効果を無効化します", 0, 0},
    {L"attenuation_power", C::typeScalar, C::attrConstant | C::attrUIScalarSlider | kC1, L"減衰指数",
     L"距離に対する減衰空間の次元。\n3次元空間では通常 2.0。\n0.0 の時は減衰しない。", 0, 2},
    {L"attenuation_distance", C::typeScalar, C::attrConstant | kC1, L"減衰基準距離",
     L"マイクからこの距離離れた時に音量が x1.0 倍になる距離。", 0, 0},
    {L"directional", C::typeBoolean, C::attrConstant | C::attrDynamicValidation | kC1, L"指向性音源", nullptr, 0,
     0},
    {L"direction", C::typeDirection, C::attrConstant | kC1, L"指向性ベクトル", nullptr, 0, 0},
    {L"cone_angle", C::typeScalar, C::attrConstant | C::attrUIScalarSlider | kC1, L"指向性範囲角",
     L"指向性音源の範囲角 [deg]", 0, 180},
    {L"angle_gradation", C::typeScalar, C::attrConstant | C::attrUIScalarSlider | kC1, L"指向性ぼかし角",
     L"指向性音源の範囲角外のグラデーション角 [deg]", 0, 180},
    {L"base_volume", C::typeScalar, C::attrConstant | C::attrUIScalarSlider | kC1, L"指向性外音量",
     L"指向性音源の範囲外の音量", 0, 1},
};
// Compares counts only: 19 rows against 38 - 19. Two swapped rows would pass, so a new parameter
// must go to the same place in the table and in the enumeration.
static_assert(sizeof(kSoundEntries) / sizeof(kSoundEntries[0]) ==
              S3DSoundItemSerializer::indexEnd - S3DSoundItemSerializer::indexSound);

// "volume_line" names; index + 2 is the line, "default" is -1.
const wchar_t *const kVolumeLines[22] = {
    L"default", L"composition", L"system", L"music",  L"sound",  L"voice",  L"user0",  L"user1",
    L"user2",   L"user3",       L"user4",  L"user5",  L"user6",  L"user7",  L"user8",  L"user9",
    L"user10",  L"user11",      L"user12", L"user13", L"user14", L"user15"};

// Skips 0 and 1, which have no name in the table: "default" at 0 gives -1, "composition" at 1
// gives 2 and "user15" at 21 gives 22.
int32_t LineOfName(int32_t i) { return i == 0 ? -1 : i + 1; }

const wchar_t *NameOfLine(int32_t line) {
  if (line == -1) return kVolumeLines[0];
  if (line >= 2 && line <= 22) return kVolumeLines[line - 1];
  return nullptr;
}

// Null counts as empty text, so setting null over an empty sound is no change.
bool SameText(const SSystem::SString &a, const wchar_t *b) { return a.Compare(b != nullptr ? b : L"") == 0; }

// The sample a "seek" of so many seconds starts at: a start before the sound is its start, and
// NaN or a time past the 64-bit range never reaches the conversion.
int64_t SeekSample(uint32_t frequency, double seconds) {
  // At 44100 samples a second, 1.5 seconds is sample 66150; fractions of a sample are cut off.
  const double sample = std::trunc(static_cast<double>(frequency) * seconds);
  // Written as a negated test because a comparison with NaN is false: NaN goes to 0 together with
  // negative times.
  if (!(sample > 0)) return 0;
  // The constant rounds to 2^63 as a double, the first value that no longer fits, so the
  // comparison must include equality.
  return sample >= 9223372036854775807.0 ? INT64_MAX : static_cast<int64_t>(sample);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSoundItemSerializer, "MovenaGL::S3DSoundItemSerializer", CreateSoundItemSerializer,
                              S3DScene::SoundItem, S3DSceneComposer::ItemCommonSerializer)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DSoundItemSerializer::Instance, "MovenaGL::S3DSoundItemSerializer::Instance",
                              CreateSoundInstance, SSystem::SObject)

const S3DSceneComposer::ParameterDescriptorTable S3DSoundItemSerializer::kSoundTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, sizeof(kSoundEntries) / sizeof(kSoundEntries[0]),
    kSoundEntries};

S3DSoundItemSerializer::Instance::Instance() = default;

// The order matters: references are emptied first, then the player is stopped while it still
// exists; the unique_ptr destroys it after this body. ReleaseAtLocked moves the player out
// beforehand, so a recycled one is not destroyed here.
S3DSoundItemSerializer::Instance::~Instance() {
  // Script handles look instances up from other threads: they read null from here on, never a
  // half destroyed instance.
  ReleaseReferencesNow();
  if (player != nullptr) player->Stop();
  owner.Detach();
}

// The two cosines are derived from the angles here as in SetRealValue, so they agree before a
// first write. The defaults of 90 and 90 degrees give a cosine of 0 and a gradation of cos 180 - 0
// = -1.
S3DSoundItemSerializer::S3DSoundItemSerializer() : ItemCommonSerializer(L"sound_item", &kSoundTable, this) {
  SetEventListener(this);
  SetRenderClass(9);  // "static_item1"
  SetOrderPriority(4);
  S3DScene::Item::SetItemFlags(sceneItemRender | sceneItemUpdate);
  coneCosine_ = std::cos(coneAngle_ * kPi / 180);
  coneGradation_ = std::cos((coneAngle_ + angleGradation_) * kPi / 180) - coneCosine_;
}

// Takes things down from user to source: the listener, the instances and free players, the own
// player, and last the hold on the asset they were cloned from.
S3DSoundItemSerializer::~S3DSoundItemSerializer() {
  SetEventListener(nullptr);
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    DropAllPlayersLocked();
  }
  // The base class keeps a plain pointer to the own player, so it is cleared before ownPlayer_
  // destroys the object.
  SetPlayer(nullptr);
  if (ownPlayer_ != nullptr) ownPlayer_->Stop();
  ownPlayer_.reset();
  sourceHold_.Detach();
}

// Walks outward through the owner spaces and answers the nearest one that is a composition. Null
// while the item sits in no composition, which callers must expect.
S3DSceneComposer::Composition *S3DSoundItemSerializer::HoldingComposition() {
  for (S3DScene::Space *space = GetOwnerSpace(); space != nullptr; space = space->GetOwnerSpace()) {
    if (auto *composition = BSLCast<S3DSceneComposer::Composition>(static_cast<MGLObject *>(space))) {
      return composition;
    }
  }
  return nullptr;
}

S3DScene *S3DSoundItemSerializer::SceneOfItem() {
  S3DScene::Space *owner = GetOwnerSpace();
  return owner != nullptr ? owner->GetScene() : nullptr;
}

// ---- Players ----

void S3DSoundItemSerializer::DropAllPlayersLocked() {
  // Deleting an instance stops and destroys its player. Pointers handed out by NewInstance dangle
  // after this, which is why the public methods look a pointer up in the list before following it.
  for (Instance *instance : instances_) delete instance;
  instances_.clear();
  freePlayers_.clear();
}

// Ownership of the returned player passes to the caller. A free player still has the volume, loop
// and position of its last use, so both starting paths set these again before Play.
MGLAudioPlayerInterface *S3DSoundItemSerializer::TakePlayerLocked() {
  if (!freePlayers_.empty()) {
    MGLAudioPlayerInterface *player = freePlayers_.back().release();
    freePlayers_.pop_back();
    return player;
  }
  return source_ != nullptr ? source_->ClonePlayer() : nullptr;
}

// Stopped before it joins the list, so that a waiting player is silent.
void S3DSoundItemSerializer::ReturnPlayerLocked(std::unique_ptr<MGLAudioPlayerInterface> player) {
  if (player == nullptr) return;
  player->Stop();
  freePlayers_.push_back(std::move(player));
}

// Recycles the player and leaves a null in the slot instead of erasing it, so loops over indexes
// stay valid. The caller must remove the slot before it gives up the lock, since other code
// follows the entries unchecked.
void S3DSoundItemSerializer::ReleaseAtLocked(uint64_t index) {
  // The player has to be moved out before the delete, or the instance would take it along.
  Instance *instance = instances_[index];
  ReturnPlayerLocked(std::move(instance->player));
  delete instance;
  instances_[index] = nullptr;
}

void S3DSoundItemSerializer::ReloadSource() {
  // An empty text ends the own sound and forgets the source. Instances are left alone here and
  // play on with the clones they own.
  if (soundText_.GetLength() == 0) {
    // The own player ends with the item's hold on it: nothing could stop it afterwards.
    SetPlayer(nullptr);
    if (ownPlayer_ != nullptr) ownPlayer_->Stop();
    ownPlayer_.reset();
    source_ = nullptr;
    sourceHold_.Detach();
    return;
  }
  S3DSceneComposer::Composition *composition = HoldingComposition();
  S3DSceneComposer *composer = composition != nullptr ? composition->GetComposer() : nullptr;
  // Outside a composition the text cannot be resolved yet. It stays stored, and
  // CollectSequenceFlags tries again when bit 0 of its mask is set.
  if (composer == nullptr) return;
  C::ResourceContainer *container = composer->GetResourceAssets().FindResource(soundText_.GetWideCharArray());
  BSLObject *object = container != nullptr ? container->GetObject() : nullptr;
  MGLAudioPlayerInterface *found = object != nullptr ? BSLCast<MGLAudioPlayerInterface>(object) : nullptr;
  // The same source again changes nothing, so a repeated resolve does not cut off sounds that are
  // playing. An unknown name gives null and, if there was a source, goes on to drop it.
  if (found == source_) return;
  // Held across the swap so that NewInstance cannot take a clone of the old source between the
  // change and the clearing of the lists.
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // The asset lives on while it is held, even when its table entry is replaced.
  sourceHold_.Attach(found != nullptr ? container->GetTarget() : nullptr);
  source_ = found;
  DropAllPlayersLocked();
  SetPlayer(nullptr);
  if (ownPlayer_ != nullptr) ownPlayer_->Stop();
  ownPlayer_.reset();
  // With "play" on, play_ and playing_ now differ, so the next update of an active item that is
  // not distance driven starts the new sound.
  playing_ = false;
}

void S3DSoundItemSerializer::SetVolumes(S3DScene *scene, const double R[9], const double S[3],
                                        MGLAudioPlayerInterface *player, double factor) {
  // The listener camera has priority over the main camera. Without either, position and direction
  // have no effect and both channels get the same volume: a factor of 0.5 and a volume of 0.8 give
  // 0.4.
  if (player == nullptr) return;
  S3DScene::Camera *camera = nullptr;
  if (scene != nullptr) {
    camera = scene->GetListenerCamera();
    if (camera == nullptr) camera = scene->GetMainCamera();
  }
  float volumes[2];
  if (camera != nullptr) {
    double V[9], P[3];
    GetListenerFrame(camera, V, P);
    ComputeChannelVolumes(volumes, V, P, R, S, factor, camera);
  } else {
    volumes[0] = volumes[1] = static_cast<float>(factor * volume_);
  }
  player->SetVolume(volumes, 2);
}

// Takes a player on the first start and keeps it for later ones. The lock covers just the taking,
// since the free list is shared with the instances while the own player is not in it.
void S3DSoundItemSerializer::StartOwnSound(S3DScene *scene) {
  MGLAudioPlayerInterface *player = GetPlayer();
  if (player == nullptr) {
    {
      SSystem::SCriticalSection::ScopedLock hold(&lock_);
      ownPlayer_.reset(TakePlayerLocked());
    }
    SetPlayer(ownPlayer_.get());
    player = ownPlayer_.get();
  }
  // Without a source nothing sounds, yet FollowPlay still sets playing_. ReloadSource clears it
  // once a source is found, so the start is made up for then.
  if (player == nullptr) return;
  double R[9], S[3];
  S3DScene::Item::GetGlobalTransformation(R, S);
  SetVolumes(scene, R, S, player, 1.0);
  player->SetLoop(loop_, -1, -1);
  // A start goes back to the "seek" time, so stopping and starting does not resume where the sound
  // left off.
  player->SeekPosition(SeekSample(player->GetSampleFrequency(), seek_));
  player->Play(0);
}

// The player stays attached, so the next start reuses it instead of taking another.
void S3DSoundItemSerializer::StopOwnSound() {
  if (MGLAudioPlayerInterface *player = GetPlayer()) player->Stop();
}

// Brings the own sound in line with "play". playing_ records which value was last followed, not
// whether something is audible: a sound that ran to its end leaves it true and is therefore not
// restarted on the next frame.
void S3DSoundItemSerializer::FollowPlay(S3DScene *scene) {
  // With distance-driven playback the change is just noted; UpdateInScene starts the sound once
  // the listener is near enough.
  if (play_ && (soundFlags_ & soundFade) != 0 && autoPlay_) {
    playing_ = true;
    return;
  }
  if (play_) {
    StartOwnSound(scene);
    playing_ = true;
  } else {
    StopOwnSound();
    playing_ = false;
  }
}

// Turns an instance's placement relative to its owner into a scene rotation R and position S.
// Without a living owner the item's own frame takes its place. An unrotated owner at (10, 0, 0)
// and an instance position of (0, 5, 0) give (10, 5, 0).
void S3DSoundItemSerializer::PlaceInstance(const Instance &instance, double R[9], double S[3]) {
  double M[9], T[3];
  // The reference empties when the owner goes; the pointer is only followed while it holds.
  S3DSceneComposer::ItemSerializer *owner =
      instance.hasOwner && instance.owner.GetTarget() != nullptr ? instance.ownerItem : nullptr;
  if (owner != nullptr) {
    C::Matrix3 m;
    C::Vector3 v;
    owner->GetGlobalTransformation(m, v);
    std::copy(m.m, m.m + 9, M);
    std::copy(v.v, v.v + 3, T);
  } else {
    S3DScene::Item::GetGlobalTransformation(M, T);
  }
  SceneMultiply(R, M, instance.matrix);
  SceneApply(S, M, instance.position);
  // The offset has already been turned by the owner's rotation; the owner's position is added
  // afterwards and must not be rotated with it.
  for (int i = 0; i < 3; ++i) S[i] += T[i];
}

// ---- Scene side ----

void S3DSoundItemSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  // Governs the item's own sound alone; the instances below are updated and released even while
  // the item is inactive.
  if (active_) {
    if ((soundFlags_ & soundFade) == 0 || !autoPlay_) {
      // Comparing the states on each update lets the "play" setter merely store its value, and
      // starts the sound once per change instead of once per frame.
      if (play_ != playing_) FollowPlay(scene);
    } else if (scene != nullptr) {
      S3DScene::Camera *camera = scene->GetListenerCamera();
      if (camera == nullptr) camera = scene->GetMainCamera();
      double V[9], P[3], R[9], S[3], rel[3];
      if (camera != nullptr) {
        GetListenerFrame(camera, V, P);
      } else {
        // Without a camera the scene's origin stands in for the listener, so the distance is that
        // of the item from the origin.
        SceneIdentity(V);
        P[0] = P[1] = P[2] = 0;
      }
      S3DScene::Item::GetGlobalTransformation(R, S);
      SceneApply(rel, V, S);
      for (int i = 0; i < 3; ++i) rel[i] -= P[i];
      const double r = std::sqrt(rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2]);
      MGLAudioPlayerInterface *player = GetPlayer();
      const bool sounding = player != nullptr && player->IsPlaying();
      // The start and stop limits lie one unit apart, so a listener at the edge does not switch
      // the sound on and off. With a reach of 100 and a fade width of 50 it starts below 150 and
      // stops above 151; between them the present state stays.
      if (r < fadeStart_ + fadeWidth_ && !sounding) {
        StartOwnSound(scene);
      } else if (r > fadeStart_ + fadeWidth_ + 1 && sounding) {
        StopOwnSound();
      }
    }
  }
  S3DScene::SoundItem::UpdateInScene(scene, elapsed);
  ItemCommonSerializer::PrepareFrameControllers(scene, elapsed);

  // Taken after the own sound has been handled, because StartOwnSound takes the lock itself. It
  // covers the release, the volumes and the sweep at the end.
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // False when distance effects are off and no fade range is set. An instance then keeps the
  // volume PlayInstance gave it.
  const bool placed = !((soundFlags_ & soundPlainVolume) != 0 && (soundFlags_ & soundFade) == 0);
  for (uint64_t i = 0; i < instances_.size(); ++i) {
    Instance *instance = instances_[i];
    // An instance whose player has not been started counts as stopped too. With
    // instanceReleaseWhenStopped, PlayInstance must therefore come before the next update, or the
    // instance is gone.
    const bool stopped = instance->player == nullptr || !instance->player->IsPlaying();
    // An instance that follows no item has no owner to outlive: bit 1 releases it too.
    const bool ownerGone = instance->owner.GetTarget() == nullptr;
    if (((instance->flags & instanceReleaseWhenStopped) != 0 && stopped) ||
        ((instance->flags & instanceReleaseWithOwner) != 0 && ownerGone)) {
      ReleaseAtLocked(i);
      continue;
    }
    if (instance->player != nullptr && placed) {
      double R[9], S[3];
      PlaceInstance(*instance, R, S);
      SetVolumes(scene, R, S, instance->player.get(), instance->volumeFactor);
    }
  }
  // Removes the slots emptied above in one pass and keeps the remaining instances in order, newest
  // first, which the limit in NewInstance relies on.
  instances_.erase(std::remove(instances_.begin(), instances_.end(), nullptr), instances_.end());
}

void S3DSoundItemSerializer::ProgressFrame(int32_t mode, double position) {
  ItemCommonSerializer::ProgressFrame(mode, position);
  // Mode 0 does the same as the "StartItem" text and mode 3 the same as "StopItem"; other modes go
  // to the base class alone.
  if (mode == 0) {
    if (play_ != playing_) FollowPlay(SceneOfItem());
    active_ = true;
  } else if (mode == 3) {
    if (playing_) StopOwnSound();
    // play_ keeps its value while playing_ is cleared, so a later mode 0 finds them different and
    // starts the sound again.
    playing_ = false;
    active_ = false;
  }
}

void S3DSoundItemSerializer::ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) {
  ItemCommonSerializer::ExtendNotifyControllers(text, x, y, z);
  // wcscmp cannot take null, so a call without text ends here, after the base class has had it.
  if (text == nullptr) return;
  if (std::wcscmp(text, L"StartItem") == 0) {
    if (play_ != playing_) FollowPlay(SceneOfItem());
    active_ = true;
  } else if (std::wcscmp(text, L"StopItem") == 0) {
    if (playing_) StopOwnSound();
    playing_ = false;
    active_ = false;
  }
}

// ---- Instances ----

S3DSoundItemSerializer::Instance *S3DSoundItemSerializer::NewInstance(uint32_t flags,
                                                                      S3DSceneComposer::ItemSerializer *owner,
                                                                      const double matrix[9],
                                                                      const double position[3],
                                                                      double volumeFactor) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  auto *instance = new Instance;
  // Counted up before use, so the first instance gets 1 and the default 0 stands for no instance.
  instance->serial = ++nextSerial_;
  instance->flags = flags;
  instance->volumeFactor = volumeFactor;
  instance->player.reset(TakePlayerLocked());
  if (owner != nullptr) {
    instance->owner.Attach(static_cast<SSystem::SObject *>(owner));
    instance->ownerItem = owner;
    instance->hasOwner = true;
  }
  // A null matrix or position leaves the identity or zero the instance was built with, which
  // places it exactly on its owner.
  if (matrix != nullptr) std::copy(matrix, matrix + 9, instance->matrix);
  if (position != nullptr) std::copy(position, position + 3, instance->position);
  // The newest goes to the front, so cutting the list at the limit drops the oldest ones.
  instances_.insert(instances_.begin(), instance);
  // Compared unsigned: 0 and negative limits keep every instance, and no limit more than the budget.
  uint64_t limit = static_cast<uint64_t>(maxInstance_);
  // A negative limit turns into a huge unsigned number and 0 is caught by the first test; both
  // become 256. The limit is thus at least 1, and the instance just inserted at index 0 survives
  // the trimming.
  if (maxInstance_ <= 0 || limit > kMaxUnlimitedInstances) limit = kMaxUnlimitedInstances;
  if (limit < instances_.size()) {
    // With a limit of 4, a fifth instance pushes the oldest to index 4, and its player goes to the
    // free list for the next call. If the limit was lowered from 8 to 4 with 8 held, index 4 is
    // recycled and 5 to 8 are deleted with their players.
    ReleaseAtLocked(limit);
    for (uint64_t i = limit + 1; i < instances_.size(); ++i) {
      delete instances_[i];
      instances_[i] = nullptr;
    }
    instances_.resize(limit);
  }
  return instance;
}

// Compares addresses without following the pointer, so a pointer to a deleted instance may be
// passed in. A later instance can have the same address; the serial tells them apart. The lock
// ends with the call, so the answer can be out of date afterwards.
bool S3DSoundItemSerializer::HoldsInstance(const Instance *instance) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return instance != nullptr && std::find(instances_.begin(), instances_.end(), instance) != instances_.end();
}

void S3DSoundItemSerializer::PlayInstance(Instance *instance) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // Looked up under the same lock that covers the rest of the call, so the instance cannot be
  // released halfway through.
  if (instance == nullptr || std::find(instances_.begin(), instances_.end(), instance) == instances_.end()) return;
  double R[9], S[3];
  PlaceInstance(*instance, R, S);
  // An instance made while the item had no source gets its player now, if there is one by this
  // time.
  if (instance->player == nullptr) instance->player.reset(TakePlayerLocked());
  MGLAudioPlayerInterface *player = instance->player.get();
  if (player == nullptr) return;
  if (volumeLine_ >= 0) {
    // The handle multiplies its channel volumes by the lines' gains on every change.
    if (auto *handle = BSLCast<MGLAudioPlayer>(static_cast<BSLObject *>(player))) {
      handle->SetVolumeLineMask((1u << static_cast<uint32_t>(volumeLine_)) | 3u);
    }
  }
  SetVolumes(SceneOfItem(), R, S, player, instance->volumeFactor);
  player->SetLoop(loop_, -1, -1);
  player->SeekPosition(SeekSample(player->GetSampleFrequency(), seek_));
  player->Play(0);
}

void S3DSoundItemSerializer::ReleaseInstance(Instance *instance) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  auto at = std::find(instances_.begin(), instances_.end(), instance);
  if (instance == nullptr || at == instances_.end()) return;
  // Empties the slot without moving the list, so the iterator is still valid for the erase that
  // follows.
  ReleaseAtLocked(static_cast<uint64_t>(at - instances_.begin()));
  instances_.erase(at);
}

// False means either that the instance is not held or that it is not playing. The time is also
// written for a stopped player, but stays untouched for an unknown instance or a frequency of 0,
// so the caller should set it beforehand.
bool S3DSoundItemSerializer::GetPlayingTimeOfInstance(Instance *instance, double *seconds) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  if (instance == nullptr || std::find(instances_.begin(), instances_.end(), instance) == instances_.end() ||
      instance->player == nullptr) {
    return false;
  }
  const uint32_t frequency = instance->player->GetSampleFrequency();
  if (seconds != nullptr && frequency != 0) {
    *seconds = static_cast<double>(instance->player->GetPosition()) / frequency;
  }
  return instance->player->IsPlaying();
}

uint64_t S3DSoundItemSerializer::GetInstanceCount() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return instances_.size();
}

// Index 0 is the newest instance. The item keeps ownership, and a later update or NewInstance may
// delete what was returned.
S3DSoundItemSerializer::Instance *S3DSoundItemSerializer::GetInstanceAt(uint64_t index) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return index < instances_.size() ? instances_[index] : nullptr;
}

uint64_t S3DSoundItemSerializer::GetFreePlayerCount() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return freePlayers_.size();
}

// ---- Parameters ----

bool S3DSoundItemSerializer::IsParameterActive(int64_t index) {
  const bool fade = (soundFlags_ & soundFade) != 0, plain = (soundFlags_ & soundPlainVolume) != 0;
  // Switches off inherited parameters that this item does not offer for editing.
  if ((index >= indexZoom && index <= indexUseCollision) || index == indexHideNear || index == indexHideFar) {
    return false;
  }
  // The range tests rely on the order of the Index enumeration: the fade group runs from
  // indexAutoPlay to indexFadeLatitude, and a parameter inserted between them would join it.
  if (index >= indexAutoPlay && index <= indexFadeLatitude) return fade;
  if (index >= indexAttenuationPower && index <= indexDirectional) return !plain;
  // The cone settings need the directional switch on and distance effects left on; either one
  // missing disables the whole group.
  if (index >= indexDirection && index <= indexBaseVolume) return (soundFlags_ & soundDirectional) != 0 && !plain;
  return true;
}

S3DSceneComposer::Vector3 S3DSoundItemSerializer::GetVectorValue(int64_t index) {
  switch (index) {
    case indexPosition:
    case indexZoom:
    case indexColorMul:
    case indexColorAdd: return ItemCommonSerializer::GetVectorValue(index);
    case indexDirection: return Vector3{{direction_[0], direction_[1], direction_[2]}};
    default: return Vector3{};
  }
}

void S3DSoundItemSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index != indexDirection) return ItemCommonSerializer::SetVectorValue(index, value);
  // Stored as given, without scaling it to unit length.
  for (int i = 0; i < 3; ++i) direction_[i] = value.v[i];
}

double S3DSoundItemSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexTransparency: return ItemCommonSerializer::GetRealValue(index);
    case indexVolume: return volume_;
    case indexSeek: return seek_;
    case indexFadeReach: return fadeStart_;
    case indexFadeLatitude: return fadeWidth_;
    case indexAttenuationPower: return attenuationPower_;
    case indexAttenuationDistance: return attenuationDistance_;
    case indexConeAngle: return coneAngle_;
    case indexAngleGradation: return angleGradation_;
    case indexBaseVolume: return outerVolume_;
    default: return 0;
  }
}

void S3DSoundItemSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexTransparency: ItemCommonSerializer::SetRealValue(index, value); return;
    case indexVolume: volume_ = value; return;
    case indexSeek: seek_ = value; return;
    case indexFadeReach: fadeStart_ = value; return;
    case indexFadeLatitude: fadeWidth_ = value; return;
    case indexAttenuationPower: attenuationPower_ = value; return;
    case indexAttenuationDistance: attenuationDistance_ = value; return;
    case indexBaseVolume: outerVolume_ = value; return;
    // The two angles leave the switch by break to reach the derived cosines below; the other cases
    // return because nothing is computed from them.
    case indexConeAngle: coneAngle_ = value; break;
    case indexAngleGradation: angleGradation_ = value; break;
    default: return;
  }
  // Both values are redone whichever angle changed, since the gradation depends on the two
  // together. 60 and 30 degrees give 0.5 and cos 90 - 0.5 = -0.5.
  coneCosine_ = std::cos(coneAngle_ * kPi / 180);
  coneGradation_ = std::cos((coneAngle_ + angleGradation_) * kPi / 180) - coneCosine_;
}

int32_t S3DSoundItemSerializer::GetIntegerValue(int64_t index) {
  // The member is 64 bits wide, but its setter takes 32, so the cast loses nothing.
  if (index == indexMaxInstance) return static_cast<int32_t>(maxInstance_);
  return ItemCommonSerializer::GetIntegerValue(index);
}

void S3DSoundItemSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexMaxInstance) {
    // Just stored: a lower limit takes effect at the next NewInstance, not on the instances
    // already held.
    maxInstance_ = value;
    return;
  }
  ItemCommonSerializer::SetIntegerValue(index, value);
}

bool S3DSoundItemSerializer::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexLoop: return loop_;
    case indexPlay: return play_;
    case indexAutoPlay: return autoPlay_;
    case indexFadeVolume: return (soundFlags_ & soundFade) != 0;
    case indexEnvVolume: return (soundFlags_ & soundPlainVolume) != 0;
    case indexDirectional: return (soundFlags_ & soundDirectional) != 0;
    default: return ItemCommonSerializer::GetBooleanValue(index);
  }
}

void S3DSoundItemSerializer::SetBooleanValue(int64_t index, bool value) {
  uint32_t bit = 0;
  switch (index) {
    case indexLoop: loop_ = value; return;
    // Starts nothing by itself; UpdateInScene, ProgressFrame or a "StartItem" text picks up the
    // difference from playing_.
    case indexPlay: play_ = value; return;
    case indexAutoPlay: autoPlay_ = value; return;
    case indexFadeVolume: bit = soundFade; break;
    case indexEnvVolume: bit = soundPlainVolume; break;
    case indexDirectional: bit = soundDirectional; break;
    default: ItemCommonSerializer::SetBooleanValue(index, value); return;
  }
  // The three switches share one word of flags; the other bits are kept.
  soundFlags_ = value ? soundFlags_ | bit : soundFlags_ & ~bit;
}

const wchar_t *S3DSoundItemSerializer::GetStringValue(int64_t index) {
  switch (index) {
    case indexItemClass: return ItemCommonSerializer::GetStringValue(index);
    // The pointer belongs to the stored text, so a caller must not keep it past the next change of
    // the sound. An empty text reads as null.
    case indexSound: return soundText_.GetLength() != 0 ? soundText_.GetWideCharArray() : nullptr;
    case indexVolumeLine: return NameOfLine(volumeLine_);
    default: return nullptr;
  }
}

void S3DSoundItemSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexSound:
      // Setting the same name again returns before the resolve, so it neither interrupts the sound
      // nor looks the resource up anew.
      if (SameText(soundText_, text)) return;
      soundText_.AssignWide(text != nullptr ? text : L"");
      ReloadSource();
      return;
    case indexVolumeLine:
      for (int32_t i = 0; text != nullptr && i < 22; ++i) {
        if (std::wcscmp(text, kVolumeLines[i]) == 0) {
          volumeLine_ = LineOfName(i);
          return;
        }
      }
      // An unknown or null name leaves the line as it was.
      return;
    default: ItemCommonSerializer::SetStringValue(index, text); return;
  }
}

bool S3DSoundItemSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexSound: {
      S3DSceneComposer::Composition *composition = HoldingComposition();
      S3DSceneComposer *composer = composition != nullptr ? composition->GetComposer() : nullptr;
      if (composer != nullptr) {
        S3DSceneComposer::ListResourceIDsOfClass(composer->GetResourceAssets(), choices, &MGLAudioPlayer::kClassRecord,
                                                 true);
      }
      // True even when the list stays empty for lack of a composer: the parameter does offer
      // choices, there are just none to show yet.
      return true;
    }
    case indexVolumeLine:
      for (const wchar_t *name : kVolumeLines) choices.AddCopy(SSystem::SString(name));
      return true;
    default: return ItemCommonSerializer::ListValueChoices(index, choices);
  }
}

const wchar_t *S3DSoundItemSerializer::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"サウンド設定";
    default: return nullptr;
  }
}

uint32_t S3DSoundItemSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  const uint32_t flags = ItemCommonSerializer::CollectSequenceFlags(frame, mask);
  // Resolves the name again when bit 0 is asked for, which catches a resource added or replaced
  // since the text was set. The returned flags are those of the base class.
  if ((mask & 1) != 0) ReloadSource();
  return flags;
}

}  // namespace MovenaGL
