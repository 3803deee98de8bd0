// Per-frame matrices sampled from a baked bone's tracks.
#include <gtest/gtest.h>

#include <functional>

#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/mesh_editor/baker/s3d_bake_animation_track.h"
#include "scene3d/model/s3d_model_bone_space.h"

namespace {

using namespace MovenaGL;
using C = S3DSceneComposer;

// A track whose value at a frame is a function of it.
class FakeTrack : public C::Sequencer {
 public:
  // The three samplers start empty, and calling an empty std::function throws
  // std::bad_function_call. A test therefore fills the sampler that fits the track's role before
  // passing the track on: vector for position and zoom, matrix for rotation, scalar for weight.
  FakeTrack() : Sequencer(interpolationLinear) {}
  std::function<C::Vector3(double)> vector;
  std::function<C::Matrix3(double)> matrix;
  std::function<double(double)> scalar;
  C::Vector3 GetFrameVector(double f) override { return vector(f); }
  C::Matrix3 GetFrameMatrix(double f) override { return matrix(f); }
  double GetFrameScalar(double f) override { return scalar(f); }
  Sequencer *Duplicate() const override { return nullptr; }
};

C::Vector3 V(double x, double y, double z) { return C::Vector3{{x, y, z}}; }

class BakeTrack : public ::testing::Test {
 protected:
  // Three frames mean that the tracks are sampled at 0, 1 and 2, and a filled array holds three
  // entries.
  void SetUp() override { info.totalFrames = 3; }
  C::CompositionInfo info;
  S3DModelBoneSpace bone;
  FakeTrack position, rotation, zoom, weight;
};

// A weight track alone is no reason for an entry: with position, rotation and zoom all null the
// result is null, so a caller has to check for it.
TEST_F(BakeTrack, NoTransformTrackGivesNoEntryEvenWithAWeightTrack) {
  weight.scalar = [](double) { return 0.5; };
  EXPECT_EQ(BuildBakeAnimationTrack(info, bone, nullptr, nullptr, nullptr, &weight), nullptr);
}

// One transform track is enough for an entry to exist, even when there is no frame to sample.
TEST_F(BakeTrack, ZeroFramesGiveEmptyArrays) {
  info.totalFrames = 0;
  position.vector = [](double) { return V(1, 2, 3); };
  weight.scalar = [](double) { return 1.0; };
  auto entry = BuildBakeAnimationTrack(info, bone, &position, nullptr, nullptr, &weight);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->matrixTrack.empty());
  EXPECT_TRUE(entry->physicsBlendTrack.empty());
  EXPECT_DOUBLE_EQ(entry->physicsBlendWeight, 1.0);
}

TEST_F(BakeTrack, ZoomScalesColumnsWithZeroTranslation) {
  zoom.vector = [](double f) { return V(2, 3, 4 + f); };
  auto entry = BuildBakeAnimationTrack(info, bone, nullptr, nullptr, &zoom, nullptr);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->matrixTrack.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // The zoom sits on the diagonal, in elements 0, 5 and 10, and the last of these runs 4, 5, 6
    // over the frames. Elements 3, 7 and 11 are the translation, zero without a position track.
    const std::array<float, 16> expected = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4.0f + i, 0, 0, 0, 0, 1};
    EXPECT_EQ(entry->matrixTrack[i], expected) << "frame " << i;
  }
  EXPECT_TRUE(entry->physicsBlendTrack.empty());
}

TEST_F(BakeTrack, RotationTimesZoomAndTranslationFromTheRestPosition) {
  const double rest[3] = {1, 1, 1};
  bone.SetPosition(rest);
  // 90 degrees about z: x -> y.
  rotation.matrix = [](double) { return C::Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}}; };
  zoom.vector = [](double) { return V(2, 1, 1); };
  position.vector = [](double f) { return V(1 + f, 1, 1); };
  weight.scalar = [](double f) { return f / 2; };
  auto entry = BuildBakeAnimationTrack(info, bone, &position, &rotation, &zoom, &weight);
  ASSERT_NE(entry, nullptr);
  // Rotation times zoom doubles the first column, (0, 1, 0) to (0, 2, 0); the other order would
  // double the -1 instead. The translation is the sampled position less the rest position: (3, 1,
  // 1) - (1, 1, 1) = (2, 0, 0).
  const std::array<float, 16> frame2 = {0, -1, 0, 2, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(entry->matrixTrack[2], frame2);
  EXPECT_EQ(entry->matrixTrack[0][3], 0.0f);  // held at rest
  ASSERT_EQ(entry->physicsBlendTrack.size(), 3u);
  EXPECT_FLOAT_EQ(entry->physicsBlendTrack[1], 0.5f);
}

}  // namespace
