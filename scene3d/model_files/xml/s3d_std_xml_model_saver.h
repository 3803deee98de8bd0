// The writer of the XML model file. Each texture becomes an image file beside the model file,
// named after its id in small letters; a file already there is never replaced.
#pragma once

#include <cstdint>

#include "scene3d/model/s3d_model_file_hooks.h"
#include "system/string/s_string.h"

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

class S3DStdXMLModelSaver : public S3DModelSaverInterface {
 public:
  // Numbered names tried after the plain one.
  static constexpr uint32_t kMaxTextureNameNumber = 99999;

  S3DStdXMLModelSaver();
  bool IsSupportedMIME(const wchar_t *mimeType) const override;
  // A non-empty extension without its dot gets one; a null option keeps the one set before.
  void SetTextureOutput(const wchar_t *imageMimeType, const wchar_t *extension, const uint64_t *encoderOption) override;
  // 0; 1 for a texture file that cannot be made, a mesh without material or a failed write.
  int32_t WriteModel(SSystem::SFileInterface *stream, S3DModelBuffer *model) override;

  virtual int32_t WriteTextures(SSystem::SXMLDocument &element, S3DModelBuffer *model, SSystem::SFileInterface *stream);
  virtual int32_t WriteMaterials(SSystem::SXMLDocument &element, S3DModelBuffer *model);
  virtual int32_t WriteMeshes(SSystem::SXMLDocument &element, S3DModelBuffer *model);
  virtual int32_t WriteMeshGroups(SSystem::SXMLDocument &element, S3DModelBuffer *model);
  virtual int32_t WriteMorphMeshes(SSystem::SXMLDocument &element, S3DModelBuffer *model);
  virtual int32_t WriteMeshDivisions(SSystem::SXMLDocument &element, S3DModelBuffer *model);
  // Mode bit 0: only the physics bones, without weights.
  virtual int32_t WriteBones(SSystem::SXMLDocument &element, S3DModelBuffer *model, uint32_t mode);
  virtual int32_t WriteMarkers(SSystem::SXMLDocument &element, S3DModelBuffer *model);
  virtual int32_t WriteClothEntries(SSystem::SXMLDocument &element, S3DModelBuffer *model);
  virtual int32_t WritePoses(SSystem::SXMLDocument &element, S3DModelBuffer *model);
  virtual int32_t WriteExtensions(SSystem::SXMLDocument &element, S3DModelBuffer *model);

  const SSystem::SString &GetTextureMIME() const { return textureMime_; }
  const SSystem::SString &GetTextureExtension() const { return textureExtension_; }

 private:
  SSystem::SString textureMime_;
  SSystem::SString textureExtension_;
  uint64_t encoderOption_ = 0;
};

}  // namespace MovenaGL
