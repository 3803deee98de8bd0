// Writer of the media container: the header chunks, a stream of palettes, coded image
// frames and sound blocks, and at the end the header completed with the final counts. It
// owns the image and sound encoders, codes each frame as a key frame or a difference frame,
// holds lossy frames back to code them against the anchors on both sides, and gathers sound
// so that it is interleaved with the frames. Every write is checked: a short write makes the
// operation fail (the chunk is still left with its length patched).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/codec/mgl_image_encoder.h"
#include "common/movenagl/codec/mgl_sound_encoder.h"
#include "media/mgl_media_file.h"
#include "system/file/s_queue_buffer.h"

namespace MovenaGL {
class MGLImageObject;
class MGLSmartImage;
}  // namespace MovenaGL

namespace OLBIN {

class MGLMediaFileWriter : public MGLMediaFile {
  BSL_DECLARE_RUNTIME_CLASS(MGLMediaFileWriter)

 public:
  enum WriteState : uint32_t { kClosed = 0, kFileOpen = 1, kInHeader = 2, kInStream = 3 };
  static constexpr uint64_t kBitStreamBytes = 65536;

  MGLMediaFileWriter();
  ~MGLMediaFileWriter() override;

  // Opens the chunk file for writing over `file` with the caller's 64-byte header. 0 -> 1.
  int32_t Create(SSystem::SFileInterface *file, const SSystem::SChunkFile::FileHeader &header, bool ownsFile = false);
  // Writes "Header  " and "FileHdr ". 1 -> 2.
  int32_t BeginFile(uint64_t keyFrameInterval, uint64_t soundKeyInterval, uint64_t deferPeriod);
  // The information chunks, from the records given (also kept as the writer's records). 2.
  int32_t WriteImageInfo(const MediaImageInfo &info);
  int32_t WritePreviewInfo(const MediaImageInfo &info);
  int32_t WriteSoundInfo(const ZPHSoundInfo &info);
  // "descript": 0xFF 0xFE and the UTF-16 text; a negative length reads up to the terminator.
  int32_t WriteDescription(const char32_t *text, int64_t length);
  int32_t WriteSequence(const MediaSequenceEntry *entries, uint32_t count);
  // Leaves "Header  ". 2 -> 1.
  int32_t EndHeader();
  // Derives the parameter sets of key frames, difference frames and held-back frames. Any state.
  void SetEncodeParameters(const MGLImageEncoder::Parameters &parameters);
  const MGLImageEncoder::Parameters &KeyParameters() const { return keyParameters_; }
  const MGLImageEncoder::Parameters &DifferenceParameters() const { return differenceParameters_; }
  const MGLImageEncoder::Parameters &HeldParameters() const { return heldParameters_; }
  // Creates encoders and work images and enters "Stream  ". 1 -> 3.
  virtual int32_t BeginStream();
  virtual int32_t WritePalette(const uint32_t *entries, uint32_t count);
  virtual int32_t WritePreview(MovenaGL::MGLImageObject *image, uint32_t flags);
  // Raw interleaved samples in the sound information's format; `count` sample frames.
  virtual int32_t WriteSound(const void *samples, uint64_t count);
  virtual int32_t WriteImageFrame(MovenaGL::MGLImageObject *image);
  int32_t EncodeImageFrame(MovenaGL::MGLImageObject *image, uint32_t flags);
  // Codes what is held back, leaves the stream and completes the header. 3 -> 1.
  virtual int32_t EndStream(uint64_t totalTime);
  // Ends an open stream, releases everything and closes the chunk file. Any state -> 0.
  int32_t Close() override;

  // Whether a frame goes in as its difference: the key frame's size against the difference
  // frame's, weighted by the run of difference frames (c, with defer period P) when lossy.
  static bool PrefersDifference(uint64_t keySize, uint64_t differenceSize, uint64_t c, uint64_t deferPeriod, bool lossless);

  uint32_t GetWriteState() const { return state_; }
  uint64_t GetFramesWritten() const { return framesWritten_; }

  ZPHEncodeParameters soundParameters;

 private:
  struct HeldFrame {
    std::unique_ptr<MovenaGL::MGLSmartImage> image;
    uint32_t flags;
  };

  int32_t WriteInfoChunk(const char *id, const void *record, uint64_t size);
  // Writes all bytes into the current chunk; false on a short write.
  bool WriteAll(const void *bytes, uint64_t count);
  // Codes the gathered sound as one block before an anchor frame. When the block cannot be
  // begun the samples (and the key mark) wait for the next anchor.
  int32_t FlushSound();
  int32_t WriteSoundFrame(const void *samples, uint64_t count, bool key);
  // The block header and the coded samples, inside an entered "SoundStm".
  int32_t CodeSoundBlock(const void *samples, uint64_t count, bool key);
  void ReleaseCoding();
  bool IsLossless() const { return imageInfo.transformation == kMediaLosslessCoding; }
  // The image's selected frame copied into `target` (created with the stream's picture).
  bool CopySelectedFrame(MovenaGL::MGLImageObject *image, MovenaGL::MGLSmartImage &target);
  // Codes the locked picture with an encoder into `out`; 0 or the encoder's result.
  int32_t EncodeInto(MGLImageEncoder &encoder, MovenaGL::MGLSmartImage &picture, uint32_t flags, std::vector<uint8_t> &out);
  // Decodes `bytes` back into the reconstruction (difference frames against the reference).
  int32_t Reconstruct(const std::vector<uint8_t> &bytes, bool difference);
  int32_t CodeHeldFrames();
  int32_t WriteFrameChunk(const char *id, const std::vector<uint8_t> &bytes);

  uint32_t state_ = kClosed;
  uint64_t headerLength_ = 0;
  bool sequenceWritten_ = false;
  uint64_t keyFrameInterval_ = 15;
  uint64_t deferPeriod_ = 3;
  uint64_t soundKeyInterval_ = 60;
  uint64_t framesWritten_ = 0;
  uint64_t soundBlocksWritten_ = 0;
  uint64_t framesSinceKey_ = 0;
  uint64_t soundInfoPosition_ = 0;
  uint64_t totalSamples_ = 0;
  bool soundKeyPending_ = false;
  SSystem::SQueueBuffer soundQueue_;
  uint64_t pendingSamples_ = 0;
  std::unique_ptr<MGLImageEncoder> keyEncoder_, differenceEncoder_;
  std::unique_ptr<MGLSoundEncoder> soundEncoder_;
  std::unique_ptr<MovenaGL::MGLSmartImage> reference_, reconstruction_, work_;
  std::vector<HeldFrame> held_;
  MGLImageEncoder::Parameters keyParameters_, differenceParameters_, heldParameters_;
};

}  // namespace OLBIN
