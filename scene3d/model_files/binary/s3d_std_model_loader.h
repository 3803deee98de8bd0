// The reader of the standard binary model file. It hands files of the legacy id to the legacy
// reader, skips what it cannot use and never writes a message.
#pragma once

#include <cstdint>

#include "scene3d/model/s3d_model_file_hooks.h"

namespace SSystem {
class SChunkFile;
}

namespace MovenaGL {

class S3DStdModelLoader : public S3DModelLoaderInterface {
 public:
  bool IsSupportedExtension(const wchar_t *extension) const override;
  bool IsSupportedMIME(const wchar_t *mimeType) const override;
  int32_t ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *stream) override;

  // Each reads the record the chunk file is inside: 0 to go on, else the read ends with it.
  virtual int32_t ReadTextures(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadMaterials(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadMeshes(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadMeshGroups(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadMorphMeshes(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadMeshDivisions(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadBones(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadMarkers(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadClothEntries(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadPoses(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadMetaInfo(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadScene(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t SkipRecord(S3DModelBuffer *model, SSystem::SChunkFile &file);

 private:
  void ReadOneMesh(S3DModelBuffer *model, SSystem::SChunkFile &file, uint32_t kind);
};

}  // namespace MovenaGL
