// A pose of a shared model, applied to another model that is read again in between (its bones
// made anew at the same address), binds to the new bones: the road's second renderer plays a
// fresh copy of the arm where the first one's stood.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/file/s_memory_reference_file.h"

namespace {

std::string ArmBytes() {
  std::ifstream file(std::string(RUXAL_FIXTURE_DIR) + "/scene3d/end_to_end/arm.glb", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Read(MovenaGL::S3DModelBuffer &model, std::string bytes) {
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  return model.ReadModelOfFile(&file, L"scene\\arm.glb") == 0;
}

TEST(PoseBinding, APoseBindsAnewToTheBonesOfAModelMadeWhereAnEarlierOneWas) {
  const std::string bytes = ArmBytes();
  ASSERT_FALSE(bytes.empty());
  MovenaGL::S3DModelBuffer shared;
  ASSERT_TRUE(Read(shared, bytes));  // the extension picks the glTF reader
  MovenaGL::S3DModelPose *bend = shared.poseLibrary.GetPoseAs(L"Bend");
  ASSERT_NE(bend, nullptr);
  const void *first = nullptr;
  for (int round = 0; round < 3; ++round) {
    auto played = std::make_unique<MovenaGL::S3DModelBuffer>();
    if (round == 0) first = played.get();
    ASSERT_TRUE(Read(*played, bytes)) << round;
    MovenaGL::S3DModelBoneSpace *elbow = played->FindBone(L"Elbow");
    ASSERT_NE(elbow, nullptr) << round;
    bend->ApplyPoseTo(played.get(), 1.0, 1.0);
    // A quarter turn about z: the first column leaves the x axis.
    EXPECT_LT(elbow->GetMatrix()[0], 0.5) << "round " << round << (played.get() == first ? " (the first one's address)" : "");
  }
}

}  // namespace
