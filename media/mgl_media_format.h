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

// "SoundInf": the format of a ZPH sound stream
struct ZPHSoundInfo {
  uint32_t version;          // carried, not interpreted
  uint32_t formatCode;       // kMediaLosslessCoding, 5 or 0x105 (a two-channel rotated pair)
  int32_t architecture;      // entropy coder: -1 or -4 Huffman, -2 gamma, -16 OLBIN
  uint32_t channelCount;     // 1 or 2
  uint32_t samplesPerSecond;
  uint32_t reserved;         // carried, not interpreted
  uint32_t transformDegree;  // lossy: log2 of the block length, 8 to 12
  uint32_t totalSamples;     // per channel; filled in when the stream is closed
  uint32_t lappedDegree;     // lossy: 1
  uint32_t bitsPerSample;    // 8 or 16; lossy 16
};

// One entry of "Sequence"
struct MediaSequenceEntry {
  uint32_t frame;
  uint32_t duration;  // milliseconds
};

// The first 8 bytes of every "SoundStm"; the coded samples follow.
struct ZPHFrameHeader {
  uint8_t tag;     // always 1
  uint8_t flags;   // kZPHKeyFrame
  uint16_t reserved;
  uint32_t sampleCount;  // samples per channel
};
inline constexpr uint8_t kZPHKeyFrame = 0x01;

static_assert(sizeof(MediaFileHeader) == 20);
static_assert(offsetof(MediaFileHeader, totalTime) == 16);
static_assert(sizeof(MediaImageInfo) == 68);
static_assert(offsetof(MediaImageInfo, samplingCode) == 32);
static_assert(offsetof(MediaImageInfo, codingParameters1) == 36);
static_assert(offsetof(MediaImageInfo, blockSizeExponent) == 52);
static_assert(offsetof(MediaImageInfo, codingParameters2) == 56);
static_assert(sizeof(ZPHSoundInfo) == 40);
static_assert(offsetof(ZPHSoundInfo, transformDegree) == 24);
static_assert(offsetof(ZPHSoundInfo, totalSamples) == 28);
static_assert(offsetof(ZPHSoundInfo, bitsPerSample) == 36);
static_assert(sizeof(MediaSequenceEntry) == 8);
static_assert(sizeof(ZPHFrameHeader) == 8);
static_assert(offsetof(ZPHFrameHeader, sampleCount) == 4);

}  // namespace OLBIN
