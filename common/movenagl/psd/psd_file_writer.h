// Writer of layered Photoshop documents: the header from a canvas description, one record
// per layer (bottom layer first) with its name, section marker and raw channel data, and
// the merged image. Every write is checked; a short one fails the call.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/psd/psd_types.h"
#include "system/file/s_file_interface.h"

namespace PSD {

class FileWriter : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(FileWriter)

 public:
  FileWriter() = default;
  ~FileWriter() override;
  FileWriter(const FileWriter &) = delete;
  FileWriter &operator=(const FileWriter &) = delete;

  int32_t Open(const DocumentInfo &document, SSystem::SFileInterface *file, bool own);
  // name: zero-terminated UTF-32; image may be null (a group or its end).
  int32_t AddLayer(const char32_t *name, MovenaGL::MGLImageObject *image, int32_t left, int32_t top,
                   uint32_t blendKey, uint32_t opacity, uint8_t clipping, uint8_t flags,
                   int32_t layerType, uint32_t groupBlendKey);
  int32_t WriteLayerImages(ProgressListener *progress);
  int32_t WriteMergedImage(MovenaGL::MGLImageObject *image);

 private:
  struct WrittenLayer {
    MovenaGL::MGLImageObject *image;  // not owned; null without pixels
    uint32_t channels;
  };
  bool WriteAll(const void *bytes, uint64_t count);
  void ReleaseOutput();

  SSystem::SFileInterface *file_ = nullptr;
  bool ownsFile_ = false;
  uint8_t header_[26] = {};
  uint16_t channels_ = 0;
  uint32_t width_ = 0, height_ = 0;
  uint64_t sectionStart_ = 0;
  std::vector<WrittenLayer> layers_;
};

}  // namespace PSD
