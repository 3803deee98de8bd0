/*
 * Reads a binary glTF stream into an S3DModelBuffer. ReadModel runs the whole import: it loads the
 * bytes, prechecks and parses them into gltfModel, refuses required extensions it cannot read, and
 * only then touches the model. Images, textures, materials, nodes, skins, VRM data and animations
 * follow in that order, sharing the importer's tables. The decoded images stay charged to the
 * image memory total until the destructor gives them back.
 */
#include "scene3d/model_files/gltf/s3d_model_gltf_importer.h"

#include "common/movenagl/image/mgl_image_memory.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"
#include "scene3d/model_files/gltf/s3d_gltf_parse.h"
#include "scene3d/model_files/gltf/s3d_gltf_precheck.h"
#include "scene3d/model_files/s3d_model_format_table.h"
#include "system/file/s_byte_buffer.h"
#include "system/string/s_string.h"

namespace MovenaGL {

S3DModelGLTFImporter::S3DModelGLTFImporter() = default;
S3DModelGLTFImporter::~S3DModelGLTFImporter() {
  // The table holds raw pointers, so the records have to be freed by hand here.
  for (AnimationRecord *record : animationTable) DeleteAnimationRecord(record);
  ReleaseDecodedImages();
}

void S3DModelGLTFImporter::ReleaseDecodedImages() {
  // Swapping with an empty vector gives the storage back, where clear() would keep the capacity.
  // The memory goes first, then its charge.
  for (tinygltf::Image &image : gltfModel.images) std::vector<unsigned char>().swap(image.image);
  mglRefundImageMemory(chargedImageBytes);
  // Zeroed so that a second call refunds nothing.
  chargedImageBytes = 0;
}

// Null has two causes: an index outside the table (glTF writes -1 for no node), or a slot whose
// entry has not been made yet.
S3DModelGLTFImporter::NodeEntry *S3DModelGLTFImporter::FindNodeEntry(int64_t nodeIndex) const {
  if (nodeIndex < 0 || static_cast<uint64_t>(nodeIndex) >= nodeTable.size()) return nullptr;
  return nodeTable[static_cast<size_t>(nodeIndex)].get();
}

// Before ReadModel has set targetModel the result is null.
S3DModelBuffer *S3DModelGLTFImporter::OwnerModel() const {
  if (targetModel == nullptr) return nullptr;
  return targetModel->sharedSource != nullptr ? targetModel->sharedSource : targetModel;
}

void S3DModelGLTFImporter::ReportNamed(const std::string &name, const wchar_t *suffix) {
  SSystem::SString text;
  text.AssignUTF8(name.c_str(), static_cast<int64_t>(name.size()));
  text += suffix;
  ReportError(text.GetWideCharArray());
}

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
  // The precheck and the parser then get a real pointer even when the stream gave no bytes.
  if (data == nullptr) data = kEmpty;
  // The parser runs only when the precheck passes. It also fills chargedImageBytes, which the
  // destructor later refunds.
  loaded = gltf::PrecheckGLB(data, size, error) && gltf::ParseGLB(gltfModel, data, size, error, warning, maxFilePixels,
                                                                            &chargedImageBytes);
  if (!error.empty()) ReportUTF8Error(error);
  if (!warning.empty()) ReportUTF8Warning(warning);
  if (!loaded) return 1;
  // A file that needs an extension this importer does not read would come out wrong or empty.
  for (const std::string &extension : gltfModel.extensionsRequired) {
    if (extension == "VRM" || extension == "vrm") continue;  // read by the VRM step
    ReportUTF8Error(extension + "：読み込めない必須拡張です");
    loaded = false;
  }
  if (!loaded) return 1;
  // A shared copy reads into its own tables: the sharing ends as a load by MIME type ends it.
  if (model->sharedSource != nullptr) model->ClearBuffer();
  targetModel = model;
  ImportImages();
  ImportTextures();
  ImportMaterials();
  const std::vector<tinygltf::Scene> &scenes = gltfModel.scenes;
  // A negative defaultScene means the file names none, and scene 0 is taken.
  const size_t scene = gltfModel.defaultScene >= 0 ? static_cast<size_t>(gltfModel.defaultScene) : 0;
  // A file without that scene imports no nodes.
  if (scene < scenes.size()) {
    static const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const int root : scenes[scene].nodes) {
      if (root < 0 || static_cast<size_t>(root) >= gltfModel.nodes.size()) continue;
      // The result is dropped, as are those of BindSkin and ImportAnimation below: a refused node,
      // skin or animation does not fail the load, and the remaining ones are still tried.
      ImportNode(root, gltfModel.nodes[static_cast<size_t>(root)], kIdentity, &model->skeletonRoot, 0);
    }
  }
  // The top bones are gathered first, so no binding runs while the child list is being walked.
  // Children that are not bones are passed over.
  std::vector<S3DModelBoneSpace *> roots;
  const auto &children = model->skeletonRoot.Children();
  for (uint32_t c = 0; c < children.count; ++c) {
    S3DScene::Space *child = children.items[c];
    if (child == nullptr) continue;
    if (auto *bone = static_cast<S3DModelBoneSpace *>(child->DynamicCast(&S3DModelBoneSpace::kClassRecord))) {
      roots.push_back(bone);
    }
  }
  // Binding waits until the node walk is over, because a skin's joints are nodes that may sit
  // anywhere in the tree and need their entries.
  for (S3DModelBoneSpace *bone : roots) BindSkin(bone);
  model->BuildBoneWeights();
  model->UpdateBoneMatrices();
  ImportVRM();
  for (const tinygltf::Animation &animation : gltfModel.animations) ImportAnimation(animation);
  // The morph meshes reach the vertex buffer as the other readers hand them over.
  model->ApplyMorphTargets();
  model->Flush();
  return 0;
}

}  // namespace MovenaGL
