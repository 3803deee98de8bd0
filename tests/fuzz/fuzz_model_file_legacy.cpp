// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Legacy model files: the bytes read into a model, which is then written as a standard binary
// model file and read back, and must hold as many meshes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/binary/s3d_std_model_loader.h"
#include "scene3d/model_files/binary/s3d_std_model_saver.h"
#include "scene3d/model_files/legacy/s3d_model_mdf_loader.h"
#include "system/thread/system_locks.h"
#include "tests/scene3d/model/byte_file.h"

using model_test::ByteFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  std::vector<uint8_t> input(data, data + size);
  ByteFile in(input);
  MovenaGL::S3DModelBuffer model;
  MovenaGL::S3DModelMDFLoader loader;
  loader.ReadModel(&model, &in);
  std::vector<uint8_t> written;
  ByteFile out(written);
  MovenaGL::S3DStdModelSaver saver;
  if (saver.WriteModel(&out, &model) != 0) __builtin_trap();
  ByteFile back(written);
  MovenaGL::S3DModelBuffer again;
  MovenaGL::S3DStdModelLoader reader;
  if (reader.ReadModel(&again, &back) != 0) __builtin_trap();
  if (again.GetMeshRecordCount() != model.GetMeshRecordCount()) __builtin_trap();
  return 0;
}
