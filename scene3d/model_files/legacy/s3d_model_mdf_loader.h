// The reader of the legacy model file: a chunk file of the older id whose meshes are lists of
// polygons with per-polygon surfaces.
#pragma once

#include <cstdint>

#include "scene3d/model/s3d_model_file_hooks.h"

namespace SSystem {
class SChunkFile;
}

namespace MovenaGL {

class S3DModelMDFLoader : public S3DModelLoaderInterface {
 public:
  bool IsSupportedExtension(const wchar_t *extension) const override;
  bool IsSupportedMIME(const wchar_t *mimeType) const override;
  int32_t ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *stream) override;
  // The records of an open legacy file, from its top level.
  virtual int32_t ReadRecords(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadTextures(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadSurfaces(S3DModelBuffer *model, SSystem::SChunkFile &file);
  virtual int32_t ReadGeometry(S3DModelBuffer *model, SSystem::SChunkFile &file);
  // "portion" (the mesh groups); other records are skipped.
  virtual int32_t ReadOtherRecord(S3DModelBuffer *model, SSystem::SChunkFile &file);

  // The alpha hint flag a texture's pixels give (0 for one that cannot be told).
  static uint32_t AlphaHintOf(class MGLImageObject *image);
};

}  // namespace MovenaGL
