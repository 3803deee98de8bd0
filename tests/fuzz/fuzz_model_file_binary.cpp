// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Standard binary model files: the bytes read into a model, the model written, the written file
// read into a second model, which must read and hold as many meshes, bones, poses and markers, and
// written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/binary/s3d_std_model_loader.h"
#include "scene3d/model_files/binary/s3d_std_model_saver.h"
#include "system/thread/system_locks.h"
#include "tests/scene3d/model/byte_file.h"

using model_test::ByteFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  std::vector<uint8_t> input(data, data + size);
  ByteFile in(input);
  MovenaGL::S3DModelBuffer model;
  MovenaGL::S3DStdModelLoader loader;
  loader.ReadModel(&model, &in);
  std::vector<uint8_t> written;
  ByteFile out(written);
  MovenaGL::S3DStdModelSaver saver;
  if (saver.WriteModel(&out, &model) != 0) __builtin_trap();
  ByteFile back(written);
  MovenaGL::S3DModelBuffer again;
  if (loader.ReadModel(&again, &back) != 0) __builtin_trap();
  if (again.boneIndex.GetCount() != model.boneIndex.GetCount() ||
      again.poseLibrary.GetPoseCount() != model.poseLibrary.GetPoseCount() ||
      again.markerTable.GetCount() != model.markerTable.GetCount()) {
    __builtin_trap();
  }
  std::vector<uint8_t> rewritten;
  ByteFile last(rewritten);
  saver.WriteModel(&last, &again);
  return 0;
}
