// The writer of the standard binary model file. Textures are embedded, encoded under one image
// MIME type. Meshes whose material the library does not hold are left out, and every mesh index
// the file stores counts only the meshes written.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/model/s3d_model_file_hooks.h"
#include "system/string/s_string.h"

namespace SSystem {
class SChunkFile;
class SStringArray;
}  // namespace SSystem

namespace MovenaGL {

class S3DStdModelSaver : public S3DModelSaverInterface {
 public:
  S3DStdModelSaver();
  bool IsSupportedMIME(const wchar_t *mimeType) const override;
  // Only the image MIME type is kept; null empties it.
  void SetTextureOutput(const wchar_t *imageMimeType, const wchar_t *extension, const uint64_t *encoderOption) override;
  // 0, or 1 when the container cannot be opened, a top-level record cannot be started or the
  // stream refused bytes.
  int32_t WriteModel(SSystem::SFileInterface *stream, S3DModelBuffer *model) override;

  virtual int32_t WriteTextures(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WriteMaterials(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WriteMeshes(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WriteMeshGroups(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WriteMorphMeshes(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WriteMeshDivisions(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WriteBones(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WriteMarkers(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WriteClothEntries(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WritePoses(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WriteMetaInfo(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WriteScene(SSystem::SChunkFile &file, S3DModelBuffer *model);
  virtual int32_t WriteExtraRecords(SSystem::SChunkFile &file, S3DModelBuffer *model);

  const SSystem::SString &GetTextureMIME() const { return textureMime_; }

 private:
  void Put(SSystem::SChunkFile &file, const void *data, uint64_t bytes);
  // Which file index each mesh gets: -1 for one left out.
  void NumberMeshes(S3DModelBuffer *model);
  int64_t FileMeshOf(uint64_t mesh) const {
    return mesh < fileMesh_.size() ? fileMesh_[static_cast<size_t>(mesh)] : -1;
  }

  SSystem::SString textureMime_;
  std::vector<int64_t> fileMesh_;
  bool failed_ = false;
};

}  // namespace MovenaGL
