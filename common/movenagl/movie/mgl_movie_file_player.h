// Reader of MXI movies: it reads the frame chunks of a media container ahead of the display,
// decodes them in decoding order into a small set of frame images (two reference pictures, a
// bidirectional picture and the half-pixel pictures of the references) and decodes the sound
// blocks as the stream is read, handing the PCM to a sound output through hooks that derived
// players override. It keeps no time and has no thread: its owner advances it frame by frame
// or sends it to a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/codec/mgl_sound_decoder.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_media_file.h"
#include "system/file/s_byte_buffer.h"

namespace MovenaGL {
class MGLImageObject;
}

namespace OLBIN {

class MGLMovieFilePlayer : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLMovieFilePlayer)

 public:
  // One chunk read ahead: its whole payload, the frame number and the chunk id.
  class PreloadBuffer : public SSystem::SByteBuffer {
   public:
    uint64_t frame = 0;
    uint64_t id = 0;
  };

  struct KeyFrameEntry {
    uint64_t frame;
    uint64_t soundPosition;
    int64_t offset;  // in the "Stream  " chunk's data
  };
  struct SoundSeekEntry {
    uint64_t soundPosition;
    uint64_t frame;
    int64_t offset;
  };

  static constexpr uint32_t kImageCount = 5;
  static constexpr uint32_t kPreloadLimit = 30;
  static constexpr uint32_t kChunkGiveUp = 1024;
  static constexpr uint64_t kBitStreamBytes = 16384;
  static constexpr uint32_t kPaletteBytes = 1024;
  // Flags of DecodeFrameBuffer that the decode-flag word may carry.
  static constexpr uint32_t kDecodeSkipping = 0x100;

  MGLMovieFilePlayer();
  ~MGLMovieFilePlayer() override;
  MGLMovieFilePlayer(const MGLMovieFilePlayer &) = delete;
  MGLMovieFilePlayer &operator=(const MGLMovieFilePlayer &) = delete;

  // Hooks of the owners. The player's own open no sound output.
  virtual MovenaGL::MGLImageObject *CreateFrameImage(uint32_t format, uint32_t width, uint32_t height, uint32_t depth);
  virtual bool OpenSoundOutput(uint32_t channels, uint32_t samplesPerSecond, uint32_t bitsPerSample);
  virtual void CloseSoundOutput() {}
  virtual void WriteSoundData(const void *, uint64_t) {}
  virtual void StartSoundFeed();
  virtual void StopSoundFeed() { feeding_ = false; }

  // 0 success, 1 failure. Leaves frame 0 decoded and displayed.
  int32_t Open(SSystem::SFileInterface *file, bool ownsFile, uint32_t decodeFlags);
  void Close();
  void Rewind();
  void AdvanceFrames(uint64_t skip);
  void SeekKeyFrame(uint64_t frame, uint64_t cursor);
  void GoToFrame(uint64_t target);
  void FeedSound(uint64_t frame);
  // The next buffer in decoding order, or null at the end; the caller deletes it.
  PreloadBuffer *TakeNextFrame();
  void DecodeFrameBuffer(PreloadBuffer *buffer, uint32_t flags);
  void ApplyPalette(PreloadBuffer *buffer);
  // The next frame or palette chunk, or null at the end of the stream.
  PreloadBuffer *ReadStreamFrame(uint64_t cursor);

  bool IsOpen() const { return open_; }
  uint32_t GetDecodeFlags() const { return decodeFlags_; }
  void SetDecodeFlags(uint32_t flags) { decodeFlags_ = flags; }
  uint64_t GetDisplayedFrame() const { return displayed_; }
  uint64_t GetFrameCount() const { return media_.fileHeader.frameCount; }
  uint64_t GetTotalTime() const { return media_.fileHeader.totalTime; }
  uint64_t GetKeyFrameInterval() const { return media_.fileHeader.keyFrameInterval; }
  bool IsSoundOpen() const { return soundOpen_; }
  bool IsFeeding() const { return feeding_; }
  int64_t GetPendingBidirectional() const { return pendingBidirectional_; }
  bool IsLossless() const { return media_.imageInfo.transformation == kMediaLosslessCoding; }
  // The image holding the displayed frame, or null when closed.
  MovenaGL::MGLImageObject *GetDisplayedImage() const;
  MovenaGL::MGLImageObject *GetFrameImage(uint32_t index) const { return index < kImageCount ? images_[index].image : nullptr; }
  int64_t GetImageFrame(uint32_t index) const { return index < kImageCount ? images_[index].frame : -1; }
  const MGLMediaFile &GetMediaFile() const { return media_; }
  const ZPHSoundInfo &GetSoundInfo() const { return media_.soundInfo; }
  uint64_t GetReadCursor() const { return readCursor_; }
  const std::vector<KeyFrameEntry> &GetKeyFrameTable() const { return keyFrames_; }
  const std::vector<SoundSeekEntry> &GetSoundSeekTable() const { return soundSeeks_; }
  uint32_t GetPaletteCount() const { return paletteCount_; }
  // Counters of the decoding work, for the owners' statistics and the tests.
  uint64_t GetFramesDecoded() const { return framesDecoded_; }
  uint64_t GetSeekCount() const { return seekCount_; }
  // The frame the last SeekKeyFrame went to and the skip of the last AdvanceFrames.
  uint64_t GetLastSeekFrame() const { return lastSeekFrame_; }
  uint64_t GetLastSkip() const { return lastSkip_; }

  // Frame n's time in milliseconds (0 when the movie has no frames).
  uint64_t FrameTime(uint64_t frame) const;
  bool IsKeyPosition(uint64_t frame) const;
  // A lossy difference frame predicted from both sides.
  bool IsBidirectional(const PreloadBuffer *buffer) const;
  static bool IsFrameBuffer(const PreloadBuffer *buffer);

 protected:
  bool soundOpen_ = false;
  bool feeding_ = false;

 private:
  struct FrameImage {
    MovenaGL::MGLImageObject *image = nullptr;
    MovenaGL::MGLImageBufferInfo info{};
    void *pixels = nullptr;
    int64_t frame = -1;
  };

  int64_t StreamPosition() { return static_cast<int64_t>(media_.GetPosition()); }
  uint64_t StreamLength() const { return streamLength_; }
  void SeekStream(int64_t offset);
  // The payload of the chunk just entered, or null when it cannot be read whole.
  PreloadBuffer *ReadPayload(uint64_t frame);
  // The sound block just entered: records its seek point and, when `decode`, decodes it into
  // `out`; answers its sample count.
  uint64_t ReadSoundBlock(int64_t chunkOffset, uint64_t frameCounter, bool decode, std::vector<uint8_t> &out,
                          bool *decoded);
  void AddKeyFrameEntry(uint64_t frame, uint64_t soundPosition, int64_t offset);
  void AddSoundSeekEntry(uint64_t soundPosition, uint64_t frame, int64_t offset);
  void ReleaseQueue();
  void TopUpQueue();
  void ClearImages();
  bool CreateImages();

  MGLMediaFile media_;
  MGLImageDecoder imageDecoder_;
  MGLSoundDecoder soundDecoder_;
  std::unique_ptr<MGLDecodeBitStream> bitStream_;
  bool open_ = false;
  uint32_t decodeFlags_ = 0;
  uint32_t keptBit0_ = 0;
  FrameImage images_[kImageCount];
  uint32_t currentBuffer_ = 0;
  uint64_t displayed_ = 0;
  int64_t pendingBidirectional_ = -1;
  uint64_t readCursor_ = 0;
  uint64_t soundCursor_ = 0;
  uint64_t streamLength_ = 0;
  uint64_t maxPayload_ = 0;
  std::vector<PreloadBuffer *> queue_;
  std::vector<KeyFrameEntry> keyFrames_;
  std::vector<SoundSeekEntry> soundSeeks_;
  uint32_t palette_[kPaletteBytes / 4] = {};
  uint32_t paletteCount_ = 0;
  std::vector<uint8_t> soundScratch_;
  uint64_t framesDecoded_ = 0;
  uint64_t seekCount_ = 0;
  uint64_t lastSeekFrame_ = 0;
  uint64_t lastSkip_ = 0;
};

}  // namespace OLBIN
