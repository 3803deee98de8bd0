#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/scene3d/model_files/gltf_import_support.h"

namespace {

using gltf_import::GLTFImportTest;
using MovenaGL::S3DModelPose;

class GLTFAnimationTest : public GLTFImportTest {
 protected:
  void SetUp() override {
    GLTFImportTest::SetUp();
    ASSERT_EQ(Import("animated.glb"), 0);
  }
  S3DModelPose &Pose(const wchar_t *id) {
    S3DModelPose *pose = model->poseLibrary.GetPoseAs(id);
    EXPECT_NE(pose, nullptr);
    static S3DModelPose none;
    return pose != nullptr ? *pose : none;
  }
  const S3DModelPose::AnimationEntry *Joint(const wchar_t *pose, const wchar_t *bone) {
    return Pose(pose).animationTable.Find(bone);
  }
};

// The frame's matrix, row by row, against the expected upper 3x3 and translation column.
void ExpectFrame(const S3DModelPose::AnimationEntry &joint, size_t frame, const double upper[9],
                 const double translation[3]) {
  ASSERT_LT(frame, joint.matrixTrack.size());
  const auto &m = joint.matrixTrack[frame];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r * 4 + c], upper[r * 3 + c], 1e-4) << "frame " << frame << " " << r << c;
    EXPECT_NEAR(m[r * 4 + 3], translation[r], 1e-5) << "frame " << frame << " row " << r;
  }
  EXPECT_EQ(m[12], 0.0f);
  EXPECT_EQ(m[15], 1.0f);
}

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Arm and Leg sit at glTF (0, 1, 0) below Root, their bones' rest place: a pose's translation
// is the move from there, y and z negated.
const double kRest[3] = {0, 0, 0};

TEST_F(GLTFAnimationTest, KeysToOneSecondGiveSixtyFramesMovingTheBoneFromItsRest) {
  S3DModelPose &walk = Pose(L"Walk");
  EXPECT_EQ(walk.metaInfo.duration, 1000u);
  EXPECT_EQ(walk.metaInfo.frameRate, 3932160u);
  // Rotation and translation on one bone share its entry.
  ASSERT_EQ(walk.animationTable.GetCount(), 1u);
  const S3DModelPose::AnimationEntry *arm = Joint(L"Walk", L"Arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->matrixTrack.size(), 60u);
  ExpectFrame(*arm, 0, kIdentity, kRest);
  // Halfway the rotation is the normalised mean of its keys: 45 degrees about y, in engine
  // axes (y and z negated) the sine changes sides.
  const double h = std::sqrt(0.5);
  const double turned[9] = {h, 0, -h, 0, 1, 0, h, 0, h};
  // STEP: key 1 (0, 2, 0), one up from the rest, holds from past 0.25 s.
  const double down[3] = {0, -1, 0};
  ExpectFrame(*arm, 30, turned, down);
  EXPECT_NEAR(arm->matrixTrack[15][3 + 4], 0.0f, 1e-6);   // at 0.25 s still key 0, the rest
  EXPECT_NEAR(arm->matrixTrack[16][3 + 4], -1.0f, 1e-6);  // past it key 1
  // After the translation's last key (0.5 s) the bone keeps what it last received.
  EXPECT_NEAR(arm->matrixTrack[59][3 + 4], -1.0f, 1e-6);
}

TEST_F(GLTFAnimationTest, ASecondNameIsNumberedAndShortAnimationsHaveNoFrames) {
  S3DModelPose &second = Pose(L"Walk1");
  EXPECT_EQ(second.metaInfo.duration, 10u);
  const S3DModelPose::AnimationEntry *arm = Joint(L"Walk1", L"Arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_TRUE(arm->matrixTrack.empty());
  EXPECT_TRUE(gltf_import::Holds(importer->warnings, L"Walk：アニメーション名が重複しています"))
      << gltf_import::Printable(importer->warnings);
}

TEST_F(GLTFAnimationTest, ANodeOutsideItsTrackKeepsItsRestValue) {
  const S3DModelPose::AnimationEntry *leg = Joint(L"Late", L"Leg");
  ASSERT_NE(leg, nullptr);
  ASSERT_EQ(leg->matrixTrack.size(), 60u);
  ExpectFrame(*leg, 29, kIdentity, kRest);
  // At (4, 0, 0) below Root: four along x and one down from its rest.
  const double moved[3] = {4, 1, 0};
  ExpectFrame(*leg, 30, kIdentity, moved);
}

TEST_F(GLTFAnimationTest, CurveInterpolationsFollowTheirSplinesThroughTheKeyValues) {
  // Two keys make a straight spline: halfway at (0, 3, 0), two above the rest, y negated.
  const double up[3] = {0, -2, 0};
  const S3DModelPose::AnimationEntry *arm = Joint(L"Curve", L"Arm");
  ASSERT_NE(arm, nullptr);
  // The rotation is what Walk left at its last frame: the state carries over to later animations.
  const S3DModelPose::AnimationEntry *walked = Joint(L"Walk", L"Arm");
  ASSERT_NE(walked, nullptr);
  ASSERT_EQ(walked->matrixTrack.size(), 60u);
  double left[9];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) left[r * 3 + c] = walked->matrixTrack[59][r * 4 + c];
  }
  EXPECT_GT(std::fabs(left[2]), 0.99);
  // CUBICSPLINE: the middle of each triple is the value; the 9s are tangents.
  ExpectFrame(*arm, 30, left, up);
  const S3DModelPose::AnimationEntry *leg = Joint(L"Curve", L"Leg");
  ASSERT_NE(leg, nullptr);
  // The catmull-rom translation, and the unknown interpolation sampled linearly as a scale.
  const double scaled[9] = {0, 0, 0, 0, 3, 0, 0, 0, 0};
  ExpectFrame(*leg, 30, scaled, up);
  EXPECT_TRUE(gltf_import::Holds(importer->warnings, L"Curve：不明な補完法です HERMITE"))
      << gltf_import::Printable(importer->warnings);
}

TEST_F(GLTFAnimationTest, BrokenChannelsAreReportedAndTheRestStillImports) {
  const std::vector<std::wstring> expected = {
      L"Broken：サンプラー指標が不正です",
      L"Broken：サンプラー指標が不正です",
      L"Broken：ターゲット指標が不正です",
      L"Broken：未対応のターゲットパス pointer",
      L"Broken：キーフレーム時間を取得できません",       // a NaN key time
      L"Broken：キーフレーム値の数がキーフレームと一致しません",
      L"Broken：キーフレーム値を取得できません",         // an output accessor that is not there
      L"Broken：キーフレーム時間を取得できません",       // times running backwards
      L"Broken：モーフィング対象がメッシュではありません",
      L"Broken：キーフレーム値の数がキーフレームと一致しません",  // a cubic spline without its tangents
  };
  std::vector<std::wstring> broken;
  for (const std::wstring &e : importer->errors) {
    if (e.rfind(L"Broken", 0) == 0) broken.push_back(e);
  }
  EXPECT_EQ(broken, expected) << gltf_import::Printable(importer->errors);
  // Only the sound channel (a key list read whole) ends the animation: 1 s.
  S3DModelPose &pose = Pose(L"Broken");
  EXPECT_EQ(pose.metaInfo.duration, 1000u);
}

TEST_F(GLTFAnimationTest, AKeyFarInTheFutureStopsAtTheFrameLimit) {
  S3DModelPose &endless = Pose(L"Endless");
  EXPECT_EQ(endless.metaInfo.duration, static_cast<uint32_t>(std::llround(65536.0 / 60.0 * 1000.0)));
  const S3DModelPose::AnimationEntry *arm = Joint(L"Endless", L"Arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->matrixTrack.size(), 65536u);
}

}  // namespace
