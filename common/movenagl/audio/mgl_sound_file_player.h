// Reader of ZPH sound files frame by frame: a read-ahead queue of two frames, a table of seek
// points that grows as the stream is read, and the sound decoder that turns frames into PCM.
// At the end of the stream the reader wraps to its first frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/codec/mgl_sound_decoder.h"
#include "media/mgl_media_file.h"
#include "system/file/s_byte_buffer.h"

namespace OLBIN {

class MGLSoundFilePlayer : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSoundFilePlayer)

 public:
  // One frame read ahead: its coded data (the chunk after the 8 header bytes), its header and
  // its sample position. It is the input the bit stream reads the coded data from.
  class PreloadBuffer : public SSystem::SByteBuffer {
   public:
    ZPHFrameHeader header{};
    uint64_t position = 0;
  };
  using Frame = std::unique_ptr<PreloadBuffer>;
  using Block = std::vector<uint8_t>;

  struct SeekEntry {
    uint64_t sample;
    int64_t streamPosition;  // bytes from the start of the stream chunk
  };

  MGLSoundFilePlayer();
  ~MGLSoundFilePlayer() override;

  // 0, or 1 with the reader closed and the file left to the caller.
  virtual int32_t Open(SSystem::SFileInterface *file, bool ownsFile);
  virtual void Close();
  // Decodes the frame holding `sample` into `block` (sized to the frame) and sets
  // `blockOffset` to the sample's byte offset in it; the block's data, or null.
  virtual uint8_t *SeekAndDecode(uint64_t sample, Block &block, uint32_t &blockOffset);
  virtual bool IsAtStreamStart();
  virtual uint8_t *DecodeNextFrame(Block &block);
  virtual Frame TakeNextFrame();
  virtual void QueuePreloadBuffer(Frame frame);

  // The next frame from the stream at the cursor, or null. With `wrap` the end of the stream
  // rewinds to its start (the cursor becomes 0); without it the end gives null.
  Frame ReadSoundFrame(uint64_t &cursor, bool wrap = true);
  // Reads one frame into the queue when it is empty, advancing the cursor.
  void FillEmptyQueue();

  bool IsOpen() const { return hasStream_; }
  const ZPHSoundInfo &GetSoundInfo() const { return media_.soundInfo; }
  MGLMediaFile &GetMediaFile() { return media_; }
  uint32_t GetQueuedCount() const { return static_cast<uint32_t>(queue_.size()); }
  const PreloadBuffer *GetQueued(uint32_t index) const { return index < queue_.size() ? queue_[index].get() : nullptr; }
  uint64_t GetCursor() const { return cursor_; }
  const std::vector<SeekEntry> &GetSeekTable() const { return seekTable_; }
  // Frames decoded so far (every decode, including the ones a seek makes to catch up).
  uint64_t GetDecodedFrameCount() const { return decodedFrames_; }

 private:
  static constexpr uint32_t kQueueCapacity = 2;
  static constexpr uint64_t kBitStreamBytes = 0x4000;

  uint64_t BlockBytes(const ZPHFrameHeader &header) const;
  // Decodes a frame into `block` sized to it; false when the frame is refused.
  bool DecodeInto(PreloadBuffer &frame, Block &block);
  void AddSeekPoint(uint64_t sample, int64_t streamPosition);
  void ClearQueue() { queue_.clear(); }

  MGLMediaFile media_;
  MGLSoundDecoder decoder_;
  SSystem::SFileInterface *file_ = nullptr;
  bool ownsFile_ = false;
  bool hasStream_ = false;
  std::vector<Frame> queue_;
  uint64_t cursor_ = 0;
  std::vector<SeekEntry> seekTable_;
  uint64_t decodedFrames_ = 0;
};

}  // namespace OLBIN
