// Records shared by the PSD reader and writer: what callers see of a layer, the canvas a
// document is written with, layer kinds and the progress listener.
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace MovenaGL {
class MGLImageObject;
}

namespace PSD {

class FileReader;
class FileWriter;

enum LayerType : int32_t {
  layerNormal = 0,
  layerBackground = 1,
  layerGroup = 2,
  layerEndOfGroup = 3,
};

// A channel table entry as stored: big-endian 16-bit id and 32-bit data length.
using ChannelEntry = uint8_t[6];
inline constexpr uint32_t kMaxLayerChannels = 24;

// Untrusted documents: every layer and the merged image keep within these before pixel
// memory is taken.
inline constexpr int64_t kMaxSide = 32768;
inline constexpr int64_t kMaxPixels = 0x4000000;

struct LayerInfo {
  int32_t left = 0, top = 0;
  int32_t width = 0, height = 0;
  int32_t maskLeft = 0, maskTop = 0, maskWidth = 0, maskHeight = 0;
  uint64_t channelCount = 0;
  ChannelEntry channels[kMaxLayerChannels] = {};
  uint32_t blendMode = 0;
  int32_t transparency = 0;
  int32_t flags = 0;
  int32_t maskFlags = 0, maskDefaultColor = 0;
  int32_t layerType = layerNormal;
  uint32_t groupBlendMode = 0;
  SSystem::SString name;
};

struct DocumentInfo {
  uint16_t mode = 3;
  uint32_t width = 0, height = 0;
  uint16_t channels = 0;
  uint16_t depth = 8;
  uint32_t colorModeDataLength = 0;
  const uint8_t *colorModeData = nullptr;
};

// Told after every decoded row (reader) and before and after each layer (writer); a
// non-zero answer aborts the call with that value.
class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  virtual int32_t OnReadProgress(FileReader *reader, uint32_t done, uint32_t total) = 0;
  virtual int32_t OnWriteProgress(FileWriter *writer, const void *record, uint32_t layer,
                                  uint32_t count) = 0;
};

// The four characters of a key read big-endian ('norm' = 0x6E6F726D).
constexpr uint32_t MakeKey(const char (&k)[5]) {
  return (uint32_t(uint8_t(k[0])) << 24) | (uint32_t(uint8_t(k[1])) << 16) |
         (uint32_t(uint8_t(k[2])) << 8) | uint32_t(uint8_t(k[3]));
}

}  // namespace PSD
