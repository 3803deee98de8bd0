#include "scene3d/model_files/gltf/s3d_model_gltf_importer.h"

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_gltf_parse.h"
#include "scene3d/model_files/gltf/s3d_gltf_precheck.h"
#include "scene3d/model_files/s3d_model_format_table.h"
#include "system/file/s_byte_buffer.h"
#include "system/string/s_string.h"

namespace MovenaGL {

S3DModelGLTFImporter::S3DModelGLTFImporter() = default;
S3DModelGLTFImporter::~S3DModelGLTFImporter() = default;

bool S3DModelGLTFImporter::IsSupportedExtension(const wchar_t *extension) const {
  return IsSameFormatName(extension, L"glb") || IsSameFormatName(extension, L"vrm");
}

bool S3DModelGLTFImporter::IsSupportedMIME(const wchar_t *mimeType) const {
  return IsSameFormatName(mimeType, L"modle/gltf+binary");
}

void S3DModelGLTFImporter::ReportUTF8Error(const std::string &text) {
  SSystem::SString wide;
  wide.AssignUTF8(text.c_str(), static_cast<int64_t>(text.size()));
  ReportError(wide.GetWideCharArray());
}

void S3DModelGLTFImporter::ReportUTF8Warning(const std::string &text) {
  SSystem::SString wide;
  wide.AssignUTF8(text.c_str(), static_cast<int64_t>(text.size()));
  ReportWarning(wide.GetWideCharArray());
}

int32_t S3DModelGLTFImporter::ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *stream) {
  if (model == nullptr || stream == nullptr) return 1;
  // A byte buffer holds at most 32-bit lengths, and so does a GLB header.
  if (stream->GetLength() > UINT32_MAX) {
    ReportUTF8Error("Too large data size for glTF Binary.");
    return 1;
  }
  SSystem::SByteBuffer bytes;
  bytes.LoadFromFile(stream, -1);
  std::string error, warning;
  const uint8_t *data = bytes.GetData();
  const size_t size = bytes.GetLength();
  static const uint8_t kEmpty[1] = {0};
  if (data == nullptr) data = kEmpty;
  loaded = gltf::PrecheckGLB(data, size, error) && gltf::ParseGLB(gltfModel, data, size, error, warning);
  if (!error.empty()) ReportUTF8Error(error);
  if (!warning.empty()) ReportUTF8Warning(warning);
  if (!loaded) return 1;
  targetModel = model;
  if (!gltfModel.scenes.empty()) {
    const size_t scene = gltfModel.defaultScene >= 0 ? static_cast<size_t>(gltfModel.defaultScene) : 0;
    if (scene < gltfModel.scenes.size()) {
      static const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      for (const int root : gltfModel.scenes[scene].nodes) {
        if (root < 0 || static_cast<size_t>(root) >= gltfModel.nodes.size()) continue;
        ImportNode(root, gltfModel.nodes[static_cast<size_t>(root)], kIdentity, &model->skeletonRoot);
      }
    }
  }
  model->skeletonRoot.ForEachChildBone([&](S3DModelBoneSpace *bone) { BindSkin(bone); });
  model->BuildBoneWeights();
  model->UpdateBoneMatrices();
  ImportVRM();
  for (const tinygltf::Animation &animation : gltfModel.animations) ImportAnimation(animation);
  return 0;
}

}  // namespace MovenaGL
