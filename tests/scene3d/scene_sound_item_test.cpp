// The sound item: channel volumes from distance, direction and the listener's ears, the
// update that hands them to the player, and its saved body.
#include <gtest/gtest.h>

#include <vector>

#include "common/movenagl/audio/mgl_audio_player_interface.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/items/s3d_sound_item.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DScene;
using SoundItem = MovenaGL::S3DScene::SoundItem;

// Checks how a sound item turns geometry into left and right volumes, first by calling
// ComputeChannelVolumes directly and then through UpdateInScene with a player that notes what it
// receives. The update takes its listening point from the scene's listener camera, or from the
// main camera if there is none, and leaves the player alone when there is no camera or nothing is
// playing. The last test saves the item, loads it back and cuts the body short at several places.
class SceneSoundItem : public scene_test::SceneTest {};

// A player that notes the volumes it is given.
class NotedPlayer : public MovenaGL::MGLAudioPlayerInterface {
 public:
  bool playing = true;
  // One entry for each SetVolume call, so its size also tells whether an update reached the player
  // at all.
  std::vector<std::vector<float>> volumes;
  MovenaGL::MGLError Open(const wchar_t *, int64_t, SSystem::SEnvironmentInterface *) override { return 0; }
  MovenaGL::MGLError Create(SSystem::SFileInterface *, bool, int64_t) override { return 0; }
  MovenaGL::MGLAudioPlayerInterface *ClonePlayer() override { return new NotedPlayer; }
  MovenaGL::MGLError Close() override { return 0; }
  MovenaGL::MGLError Play(uint64_t) override { return 0; }
  MovenaGL::MGLError Stop() override { return 0; }
  MovenaGL::MGLError SetLoop(bool, int64_t, int64_t) override { return 0; }
  MovenaGL::MGLError Pause() override { return 0; }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError GetVolume(float *, uint32_t) override { return 0; }
  MovenaGL::MGLError SetVolume(const float *v, uint32_t count) override {
    // Copies the values, since the caller's array need not outlive the call.
    volumes.emplace_back(v, v + count);
    return 0;
  }
  bool IsPlaying() override { return playing; }
  bool IsPaused() override { return false; }
  uint32_t GetSampleFrequency() override { return 44100; }
  int64_t GetTotalLength() override { return 0; }
  int64_t GetPosition() override { return 0; }
  void SeekPosition(int64_t) override {}
  MovenaGL::MGLAudioInputStream *GetAudioStream() override { return nullptr; }
  void ReleaseAudioStream(MovenaGL::MGLAudioInputStream *) override {}
  void SetSharableMutex(SSystem::SSharableMutex *) override {}
};

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kOrigin[3] = {0, 0, 0};

// Volumes for a source at s heard from the origin looking along +z, with default ears.
std::pair<float, float> Heard(const SoundItem &item, std::initializer_list<double> s) {
  const std::vector<double> at(s);
  // Starts at -1, which no row expects, so a channel left unwritten fails the comparison.
  float v[2] = {-1, -1};
  item.ComputeChannelVolumes(v, kIdentity, kOrigin, kIdentity, at.data(), 1.0, nullptr);
  return {v[0], v[1]};
}

TEST_F(SceneSoundItem, ChannelVolumesFollowDirectionDistanceAndEars) {
  struct Row {
    const char *name;
    uint32_t flags;
    double volume;
    std::vector<double> at;
    float left, right;
  };
  // These are (1 + cos 45°) / 2 and (1 - cos 45°) / 2: each default ear points halfway between
  // ahead and its own side. A source ahead is 45° off both ears; one on the left is 45° off the
  // left ear and 135° off the right.
  const float ahead = 0.8535534f, across = 0.1464466f;
  const std::vector<Row> rows = {
      {"straight ahead", 0, 1, {0, 0, 1}, ahead, ahead},
      {"on the left", 0, 1, {-1, 0, 0}, ahead, across},
      {"at the listener: half on each side", 0, 1, {0, 0, 0}, 0.5f, 0.5f},
      {"twice as far: half as loud", 0, 1, {0, 0, 2}, ahead / 2, ahead / 2},
      {"plain volume is clamped to 1", SoundItem::soundPlainVolume, 2.5, {5, 0, 9}, 1.0f, 1.0f},
      {"facing away keeps the outer volume", SoundItem::soundDirectional, 1, {0, 0, 1}, 0.1f * ahead, 0.1f * ahead},
      {"behind the listener, facing it, keeps it all", SoundItem::soundDirectional, 1, {0, 0, -1}, across, across},
      {"fade at 35 halves", SoundItem::soundFade, 35, {0, 0, 35}, ahead / 2, ahead / 2},
      {"fade at 40 silences", SoundItem::soundFade, 40, {0, 0, 40}, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SoundItem item;
    item.soundFlags_ = row.flags;
    // Volume is divided by distance. In the fade rows both are 35 or both 40, so they cancel and
    // only the fade factor is left: a half, then zero.
    item.volume_ = row.volume;
    const auto [left, right] = Heard(item, {row.at[0], row.at[1], row.at[2]});
    EXPECT_NEAR(left, row.left, 1e-6);
    EXPECT_NEAR(right, row.right, 1e-6);
  }
}

TEST_F(SceneSoundItem, AnUpdateSetsThePlayersVolumesFromTheListeningCamera) {
  S3DScene scene;
  NotedPlayer player;
  SoundItem item;
  item.SetPlayer(&player);
  const double ahead[3] = {0, 0, 11};
  // One unit in front of the main camera's eye at z = 10, so distance takes nothing off and both
  // ears get the straight-ahead value.
  item.SetPosition(ahead);
  scene.GetRootSpace().AddItem(&item);
  item.UpdateInScene(&scene, 16);
  EXPECT_TRUE(player.volumes.empty()) << "no camera to listen with";

  S3DScene::Camera main, listener;
  const double eye[3] = {0, 0, 10}, target[3] = {0, 0, 20};
  main.SetCameraPosition(eye);
  main.SetCameraTarget(target);
  scene.SetMainCamera(&main);
  item.UpdateInScene(&scene, 16);
  ASSERT_EQ(player.volumes.size(), 1u);
  EXPECT_NEAR(player.volumes[0][0], 0.8535534f, 1e-6);
  EXPECT_NEAR(player.volumes[0][1], 0.8535534f, 1e-6);

  // The listener camera is preferred: from the source's left side the right ear hears less.
  const double side[3] = {-1, 0, 11}, sideTarget[3] = {-1, 0, 12};
  listener.SetCameraPosition(side);
  listener.SetCameraTarget(sideTarget);
  scene.SetListenerCamera(&listener);
  item.UpdateInScene(&scene, 16);
  ASSERT_EQ(player.volumes.size(), 2u);
  // The source now lies one unit to the listener's right, so channel 1, the right one, is the
  // louder.
  EXPECT_GT(player.volumes[1][1], player.volumes[1][0]);

  player.playing = false;
  item.UpdateInScene(&scene, 16);
  EXPECT_EQ(player.volumes.size(), 2u) << "a stopped sound is left alone";
  scene.GetRootSpace().UnlinkItems();
  // The scene holds pointers to both cameras, and they are destroyed before it.
  scene.DetachCamera(&main);
  scene.DetachCamera(&listener);
}

TEST_F(SceneSoundItem, ABodyKeepsWhatItDoesNotCarryAndRefusesOneCutShort) {
  SoundItem item;
  item.volume_ = 0.5;
  item.coneCosine_ = 0.25;
  item.outerVolume_ = 0.3;
  item.direction_[0] = 7;
  scene_test::NamingMapper mapper;
  mapper.Install();
  scene_test::MemoryFile file;
  ASSERT_EQ(item.SaveObject(&file), 0);
  const scene_test::Bytes bytes = file.Data();
  EXPECT_EQ(bytes.size(), 120u + 8 + 4 + 64);
  SoundItem loaded;
  // Flags and fade start are set on the target, not on the saved item, to show that loading leaves
  // them as they were.
  loaded.soundFlags_ = SoundItem::soundFade;
  loaded.fadeStart_ = 3;
  scene_test::MemoryFile in(bytes);
  ASSERT_EQ(loaded.LoadObject(&in), 0);
  EXPECT_EQ(loaded.volume_, 0.5);
  EXPECT_EQ(loaded.coneCosine_, 0.25);
  EXPECT_EQ(loaded.outerVolume_, 0.3);
  EXPECT_EQ(loaded.direction_[0], 7);
  EXPECT_EQ(loaded.soundFlags_, SoundItem::soundFade) << "flags are not in the body";
  EXPECT_EQ(loaded.fadeStart_, 3);
  // The cuts fall inside the first 120 bytes, one byte before the 132 that precede the last 64,
  // and one byte before the end. In each case volume_ must still hold its default, so the fields
  // may be assigned only after the whole body has been read.
  for (size_t cut : {size_t{60}, size_t{131}, bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    scene_test::MemoryFile shorter(scene_test::Bytes(bytes.begin(), bytes.begin() + cut));
    SoundItem refused;
    EXPECT_EQ(refused.LoadObject(&shorter), 1);
    EXPECT_EQ(refused.volume_, 1.0) << "nothing of the fixed fields is taken";
  }
}

}  // namespace
