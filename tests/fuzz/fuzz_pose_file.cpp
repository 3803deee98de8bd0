// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Binary pose files: the bytes read as a pose, the pose written, the written file read into a
// second pose, which must hold as many entries in every table, applied to a small model and
// written again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene3d/model/pose/s3d_model_pose.h"
#include "tests/fuzz/pose_fuzz_model.h"
#include "system/thread/system_locks.h"
#include "tests/scene3d/model/byte_file.h"

using model_test::ByteFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  std::vector<uint8_t> input(data, data + size);
  ByteFile in(input);
  MovenaGL::S3DModelPose pose;
  if (pose.ReadFile(&in) != 0) return 0;
  std::vector<uint8_t> written;
  ByteFile out(written);
  if (pose.WriteFile(&out) != 0) __builtin_trap();
  ByteFile back(written);
  MovenaGL::S3DModelPose again;
  if (again.ReadFile(&back) != 0) __builtin_trap();
  if (again.animationTable.GetCount() != pose.animationTable.GetCount() ||
      again.morphingTable.GetCount() != pose.morphingTable.GetCount() ||
      again.meshSelectorTable.GetCount() != pose.meshSelectorTable.GetCount() ||
      again.materialSelectorTable.GetCount() != pose.materialSelectorTable.GetCount()) {
    __builtin_trap();
  }
  pose_fuzz::ApplyToSmallModel(again);
  std::vector<uint8_t> rewritten;
  ByteFile last(rewritten);
  again.WriteFile(&last);
  return 0;
}
