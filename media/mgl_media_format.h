// Records of the media container behind OLB images, ZPH sound and MXI movies: a chunk file
// with a "Header  " chunk describing the content and a "Stream  " chunk carrying palettes,
// coded frames and sound blocks in playing order. All little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace OLBIN {

// Chunk ids, padded with blanks to eight characters.
inline constexpr const char *kMediaHeaderChunk = "Header  ";
inline constexpr const char *kMediaStreamChunk = "Stream  ";
inline constexpr const char *kMediaFileHeaderChunk = "FileHdr ";
inline constexpr const char *kMediaPreviewInfoChunk = "PrevwInf";
inline constexpr const char *kMediaImageInfoChunk = "ImageInf";
inline constexpr const char *kMediaSoundInfoChunk = "SoundInf";
inline constexpr const char *kMediaSequenceChunk = "Sequence";
inline constexpr const char *kMediaCopyrightChunk = "cpyright";
inline constexpr const char *kMediaDescriptionChunk = "descript";
inline constexpr const char *kMediaPaletteChunk = "Palette ";
inline constexpr const char *kMediaPreviewChunk = "Preview ";
inline constexpr const char *kMediaImageFrameChunk = "ImageFrm";
inline constexpr const char *kMediaDifferenceFrameChunk = "DiffeFrm";
inline constexpr const char *kMediaSoundStreamChunk = "SoundStm";

// Chunk-file id and description of OLB images.
inline constexpr uint32_t kOLBImageFileID = 0x03000100;
inline constexpr const char *kOLBImageDescription = "Ruxal Rasterized Image";

// Newest file-header version; readers refuse anything above it.
inline constexpr uint32_t kMediaFileVersion = 0x00020100;

// Content flags of the file header.
inline constexpr uint32_t kMediaHasImage = 0x001;
inline constexpr uint32_t kMediaHasPalette = 0x010;
inline constexpr uint32_t kMediaHasSound = 0x100;

// Transformations of the information records.
inline constexpr uint32_t kMediaLosslessCoding = 0x03020000;

// "FileHdr "
struct MediaFileHeader {
  uint32_t version;
  uint32_t contentFlags;
  uint32_t keyFrameInterval;  // 0: only the first frame is a key frame
  uint32_t frameCount;        // frames written, or sequence entries
  uint32_t totalTime;         // milliseconds
};

// "ImageInf" and "PrevwInf"
struct MediaImageInfo {
  uint32_t version;
  uint32_t transformation;  // kMediaLosslessCoding, 1 or 5
  int32_t architecture;     // negative code of the entropy coder
  uint32_t formatType;      // pixel format code and flags; 0x10000000: rows coded twice as wide
  int32_t width;
  int32_t height;           // negative: rows from the last upwards
  uint32_t bitsPerPixel;
  uint32_t codingParameter;
  uint32_t samplingCode;    // lossy: 0x00040101 or 0x00040404
  uint32_t codingParameters1[4];
  uint32_t blockSizeExponent;
  uint32_t codingParameters2[3];
};

// "SoundInf"
struct MediaSoundInfo {
  uint32_t version;
  uint32_t transformation;  // kMediaLosslessCoding, 5 or 0x105
  int32_t architecture;
  uint32_t channels;        // 1 or 2
  uint32_t samplesPerSecond;
  uint32_t codingParameter1;
  uint32_t blockLengthLog2;  // lossy: 8 to 12
  uint32_t sampleFrames;     // total per channel
  uint32_t codingParameter2;
  uint32_t bitsPerSample;    // 8 or 16
};

// One entry of "Sequence"
struct MediaSequenceEntry {
  uint32_t frame;
  uint32_t duration;  // milliseconds
};

// The first 8 bytes of "SoundStm"; the coded samples follow.
struct MediaSoundBlockHeader {
  uint8_t format;  // always 1
  uint8_t key;     // 1 for a key block
  uint16_t zero;
  uint32_t sampleFrames;
};

static_assert(sizeof(MediaFileHeader) == 20);
static_assert(offsetof(MediaFileHeader, totalTime) == 16);
static_assert(sizeof(MediaImageInfo) == 68);
static_assert(offsetof(MediaImageInfo, samplingCode) == 32);
static_assert(offsetof(MediaImageInfo, codingParameters1) == 36);
static_assert(offsetof(MediaImageInfo, blockSizeExponent) == 52);
static_assert(offsetof(MediaImageInfo, codingParameters2) == 56);
static_assert(sizeof(MediaSoundInfo) == 40);
static_assert(offsetof(MediaSoundInfo, sampleFrames) == 28);
static_assert(offsetof(MediaSoundInfo, bitsPerSample) == 36);
static_assert(sizeof(MediaSequenceEntry) == 8);
static_assert(sizeof(MediaSoundBlockHeader) == 8);
static_assert(offsetof(MediaSoundBlockHeader, sampleFrames) == 4);

}  // namespace OLBIN
