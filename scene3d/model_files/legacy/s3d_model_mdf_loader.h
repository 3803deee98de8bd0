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
};

}  // namespace MovenaGL
