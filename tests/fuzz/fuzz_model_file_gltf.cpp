// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// GLB files: the bytes imported into a model (nodes, skins, VRM and animations included), every
// accessor of a parsed file read both ways, every imported pose put on the model at a few times
// and the bones posed, then the model written as a standard binary model and read back, which
// must succeed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/binary/s3d_std_model_loader.h"
#include "scene3d/model_files/binary/s3d_std_model_saver.h"
#include "scene3d/model_files/gltf/s3d_model_gltf_importer.h"
#include "system/thread/system_locks.h"
#include "tests/scene3d/model/byte_file.h"

using model_test::ByteFile;

namespace {

class OpenImporter : public MovenaGL::S3DModelGLTFImporter {
 public:
  void ReadEveryAccessor() {
    for (const tinygltf::Accessor &accessor : gltfModel.accessors) {
      SSystem::SArray<MovenaGL::S3DGLTFVector> vectors;
      SSystem::SArray<double> values;
      ReadAccessorVectors(gltfModel.buffers, gltfModel.bufferViews, vectors, accessor);
      ReadAccessorDoubles(gltfModel.buffers, gltfModel.bufferViews, values, accessor);
    }
    for (const auto &extension : gltfModel.extensions) GetNumberProperty(extension.second, "radius", 1.0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  std::vector<uint8_t> input(data, data + size);
  ByteFile in(input);
  MovenaGL::S3DModelBuffer model;
  OpenImporter importer;
  if (importer.ReadModel(&model, &in) != 0) return 0;
  importer.ReadEveryAccessor();
  for (uint32_t i = 0; i < model.poseLibrary.GetPoseCount(); ++i) {
    const MovenaGL::S3DModelPoseLibrary::Entry *entry = model.poseLibrary.GetEntryAt(i);
    if (entry == nullptr || entry->pose == nullptr) continue;
    for (double seconds : {0.0, 0.5, 1e9}) entry->pose->ApplyPoseTo(&model, 1.0, seconds);
  }
  model.UpdateBoneMatrices();
  std::vector<uint8_t> written;
  ByteFile out(written);
  MovenaGL::S3DStdModelSaver saver;
  if (saver.WriteModel(&out, &model) != 0) __builtin_trap();
  ByteFile back(written);
  MovenaGL::S3DModelBuffer again;
  MovenaGL::S3DStdModelLoader loader;
  if (loader.ReadModel(&again, &back) != 0) __builtin_trap();
  return 0;
}
