// Reader of layered Photoshop documents (version 1, 8 bits per channel): the header, the
// layer records with their names and section markers, and the pixels of each layer or of the
// merged image, decoded into image objects.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/psd/psd_types.h"
#include "system/file/s_file_interface.h"

namespace PSD {

class FileReader : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(FileReader)

 public:
  // A layer record in host order.
  struct LayerRecord {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    uint16_t channelCount = 0;
    int16_t channelIds[kMaxLayerChannels] = {};
    uint32_t channelLengths[kMaxLayerChannels] = {};
    ChannelEntry channelBytes[kMaxLayerChannels] = {};
    uint32_t blendKey = 0;
    uint8_t opacity = 255, clipping = 0, flags = 0;
    uint32_t maskLength = 0;  // bytes of mask data kept (at most 20)
    int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
    uint8_t maskDefaultColor = 0, maskFlags = 0;
    int32_t layerType = layerNormal;
    uint32_t groupBlendKey = 0;
    SSystem::SString name;
  };

  FileReader() = default;
  ~FileReader() override;
  FileReader(const FileReader &) = delete;
  FileReader &operator=(const FileReader &) = delete;

  int32_t Open(SSystem::SFileInterface *file, bool own);
  void Close();
  uint32_t GetLayerCount() const { return static_cast<uint32_t>(layers_.size()); }
  int32_t GetLayerInfo(LayerInfo &info, int64_t index) const;
  // index -1 reads the merged image.
  int32_t ReadLayerImage(MovenaGL::MGLImageObject *image, int64_t index, ProgressListener *progress);
  int32_t ReadMergedImage(MovenaGL::MGLImageObject *image, ProgressListener *progress);

  uint16_t GetMode() const { return mode_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  uint16_t GetChannels() const { return channels_; }
  uint16_t GetDepth() const { return depth_; }
  const std::vector<uint8_t> &GetColorModeData() const { return colorModeData_; }
  const uint8_t *GetHeader() const { return header_; }

 private:
  struct ChannelTarget;
  int32_t ParseExtraData(LayerRecord &record, const uint8_t *data, uint64_t size);
  uint64_t BytesLeft();
  // Whether the file holds what it declares: the whole layer section, the layers' channel data
  // inside it, and the merged image after it when there is one (it must be, without layers). A
  // file cut short is refused whole.
  bool HoldsDeclaredData();
  bool ReadAll(void *buffer, uint64_t count);
  // Decodes one channel's rows (compression word already read) into the locked pixels.
  int32_t ReadChannelRows(uint16_t compression, const ChannelTarget &target, uint32_t rows,
                          uint32_t columns, ProgressListener *progress, uint32_t *rowsDone,
                          uint32_t rowsTotal);

  SSystem::SFileInterface *file_ = nullptr;
  bool ownsFile_ = false;
  uint8_t header_[26] = {};
  uint16_t channels_ = 0, depth_ = 0, mode_ = 0;
  uint32_t width_ = 0, height_ = 0;
  std::vector<uint8_t> colorModeData_;
  std::vector<LayerRecord> layers_;
  uint64_t channelDataStart_ = 0;
  uint64_t layerSectionEnd_ = 0;
};

}  // namespace PSD
