// The reader of the XML model file. Textures are image files beside the model file; nothing is
// undone when a read fails part way.
#pragma once

#include <cstdint>

#include "scene3d/model/s3d_model_file_hooks.h"

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

class S3DModelBoneSpace;

class S3DStdXMLModelLoader : public S3DModelLoaderInterface {
 public:
  bool IsSupportedExtension(const wchar_t *extension) const override;
  bool IsSupportedMIME(const wchar_t *mimeType) const override;
  int32_t ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *stream) override;

  virtual int32_t ReadModelElement(S3DModelBuffer *model, const SSystem::SXMLDocument &element,
                                   SSystem::SFileInterface *stream);
  virtual int32_t ReadTextures(S3DModelBuffer *model, const SSystem::SXMLDocument &section,
                               SSystem::SFileInterface *stream);
  virtual int32_t ReadMaterials(S3DModelBuffer *model, const SSystem::SXMLDocument &section);
  virtual int32_t ReadMeshes(S3DModelBuffer *model, const SSystem::SXMLDocument &section);
  virtual int32_t ReadMeshGroups(S3DModelBuffer *model, const SSystem::SXMLDocument &section);
  virtual int32_t ReadMorphMeshes(S3DModelBuffer *model, const SSystem::SXMLDocument &section);
  virtual int32_t ReadMeshDivisions(S3DModelBuffer *model, const SSystem::SXMLDocument &section);
  virtual int32_t ReadBones(S3DModelBuffer *model, const SSystem::SXMLDocument &section);
  // Parameters of bones the model already holds, by id.
  virtual int32_t ReadBoneParameters(S3DModelBuffer *model, const SSystem::SXMLDocument &section);
  virtual int32_t ReadMarkers(S3DModelBuffer *model, const SSystem::SXMLDocument &section);
  virtual int32_t ReadClothEntries(S3DModelBuffer *model, const SSystem::SXMLDocument &section);
  virtual int32_t ReadPoses(S3DModelBuffer *model, const SSystem::SXMLDocument &section);
  virtual int32_t ReadExtension(S3DModelBuffer *model, const SSystem::SXMLDocument &element);

  static void ReadBoneElementParameters(S3DModelBoneSpace *bone, const SSystem::SXMLDocument &element);

  // Work arrays of one read may hold this many values per byte of the file (and a floor), so
  // that counts in a small file cannot ask for huge arrays.
  static constexpr uint64_t kValuesPerFileByte = 64;
  static constexpr uint64_t kValueFloor = uint64_t{1} << 16;

 private:
  // False when the values would pass the read's budget.
  bool Spend(uint64_t values);
  int32_t ReadMesh(S3DModelBuffer *model, const SSystem::SXMLDocument &element);
  void ReadPalette(S3DModelBuffer *model, const SSystem::SXMLDocument &section);
  uint64_t budget_ = 0;
};

}  // namespace MovenaGL
