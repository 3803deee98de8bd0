#include "scene3d/model_files/legacy/s3d_model_mdf_loader.h"

#include "media/s_chunk_file.h"
#include "scene3d/model_files/s3d_model_format_table.h"

namespace MovenaGL {

namespace {
constexpr uint64_t kOpenForReading = 18;
}

bool S3DModelMDFLoader::IsSupportedExtension(const wchar_t *extension) const {
  return IsSameFormatName(extension, L"mdf");
}

bool S3DModelMDFLoader::IsSupportedMIME(const wchar_t *mimeType) const {
  return IsSameFormatName(mimeType, L"application/x-mdf");
}

int32_t S3DModelMDFLoader::ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *stream) {
  if (model == nullptr || stream == nullptr) return 1;
  SSystem::SChunkFile file;
  if (file.Open(stream, false, kOpenForReading, nullptr) != 0) return 1;
  return ReadRecords(model, file);
}

// Not read yet: a legacy file is refused rather than taken for an empty model.
int32_t S3DModelMDFLoader::ReadRecords(S3DModelBuffer *, SSystem::SChunkFile &) { return 1; }

}  // namespace MovenaGL
