// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// XML model files: the bytes read into a model (texture files beside it do not exist), the
// model written without textures, the written document read into a second model, which must
// read and hold as many meshes and bones, and written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/xml/s3d_std_xml_model_loader.h"
#include "scene3d/model_files/xml/s3d_std_xml_model_saver.h"
#include "system/thread/system_locks.h"
#include "tests/scene3d/model/byte_file.h"

using model_test::ByteFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  std::vector<uint8_t> input(data, data + size);
  ByteFile in(input);
  MovenaGL::S3DModelBuffer model;
  MovenaGL::S3DStdXMLModelLoader loader;
  if (loader.ReadModel(&model, &in) != 0) return 0;
  // Textures would be files beside the model: the copy is checked without them.
  model.textureLibrary.GetEntries().RemoveRange(0, model.textureLibrary.GetEntries().GetCount());
  std::vector<uint8_t> written;
  ByteFile out(written);
  MovenaGL::S3DStdXMLModelSaver saver;
  if (saver.WriteModel(&out, &model) != 0) return 0;  // a mesh whose material went missing
  ByteFile back(written);
  MovenaGL::S3DModelBuffer again;
  if (loader.ReadModel(&again, &back) != 0) __builtin_trap();
  if (again.GetMeshRecordCount() != model.GetMeshRecordCount() ||
      again.boneIndex.GetCount() != model.boneIndex.GetCount()) {
    __builtin_trap();
  }
  std::vector<uint8_t> rewritten;
  ByteFile last(rewritten);
  saver.WriteModel(&last, &again);
  return 0;
}
