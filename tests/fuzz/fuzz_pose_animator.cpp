// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Pose animator records: the bytes read as an animator chain against a library holding the pose
// "walk", the chain written and read again, which must write the same bytes, then advanced and
// applied to a small model.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene3d/model/animator/s3d_model_pose_animator.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/thread/system_locks.h"
#include "tests/scene3d/model/byte_file.h"

using model_test::ByteFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  MovenaGL::S3DModelPoseLibrary library;
  auto *walk = new MovenaGL::S3DModelPose;
  walk->metaInfo.duration = 1000;
  MovenaGL::S3DModelPose::AnimationEntry joint;
  joint.offsetTrack = {{0, 0, 0}, {1, 0, 0}};
  walk->AddAnimationEntry(L"arm", joint);
  library.AddPoseAs(L"walk", walk);

  std::vector<uint8_t> input(data, data + size);
  ByteFile in(input);
  MovenaGL::S3DModelPoseAnimator animator;
  if (animator.Read(&library, &in) != 0) return 0;
  std::vector<uint8_t> written;
  ByteFile out(written);
  animator.Write(&out);
  ByteFile back(written);
  MovenaGL::S3DModelPoseAnimator again;
  if (again.Read(&library, &back) != 0) __builtin_trap();
  std::vector<uint8_t> rewritten;
  ByteFile last(rewritten);
  again.Write(&last);
  if (rewritten != written) __builtin_trap();

  MovenaGL::S3DModelBuffer model;
  auto *bone = new MovenaGL::S3DModelBoneSpace;
  model.skeletonRoot.AddChildSpace(bone);
  bone->AttachModelBuffer(&model);
  model.RegisterBoneName(L"arm", bone);
  MovenaGL::S3DDynamicModelItem item;
  for (uint32_t elapsed : {0u, 16u, 1000u, 0xFFFFFFFFu}) {
    again.Apply(&model);
    again.Advance(&item, elapsed);
  }
  return 0;
}
