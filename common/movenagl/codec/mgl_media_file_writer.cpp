/*
 * Writes a chunked media file: a header with its records, then a stream of palette, preview, sound
 * and image chunks. The calls run Create, BeginFile, info records, EndHeader, BeginStream, frames,
 * EndStream, Close, and state_ refuses those made outside their phase. An image frame is coded as
 * a key frame and, where allowed, also as a difference from the reference picture; their sizes
 * decide which is written. In lossy coding, frames between two such anchors can be held back and
 * predicted from both. Sound for a file with images queues up until the next anchor. EndStream
 * finally rewrites the header records with the totals.
 */
#include "common/movenagl/codec/mgl_media_file_writer.h"

#include <cstring>

#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLMediaFileWriter, "OLBIN::MGLMediaFileWriter", OLBIN::MGLMediaFile)

namespace OLBIN {

using MovenaGL::MGLImageBufferInfo;
using MovenaGL::MGLSmartImage;

namespace {

// Starting score of a lossy difference; it stands until an analysis succeeds.
constexpr uint32_t kNoScore = 0x7FFFFFFF;

// A locked picture of a work image: the first line the codecs read and its description. Image
// memory holds the top line first; a record of positive height stores the bottom line first,
// so for it the lines run upwards from the last one. A negative height (the image writer's)
// stores the lines in memory order.
struct LockedPicture {
  MGLSmartImage &image;
  MGLImageBufferInfo info{};
  uint8_t *first = nullptr;
  // Start of the image memory, kept apart from first because Plain and the unlock need it. Null
  // when the lock failed.
  uint8_t *top = nullptr;
  LockedPicture(MGLSmartImage &target, int32_t recordHeight) : image(target) {
    top = static_cast<uint8_t *>(image.LockBuffer(&info, MovenaGL::lockReadWrite, nullptr));
    first = top;
    // With 4 lines of pitch 100, first moves on by 300 bytes and the pitch becomes -100. A failed
    // lock or an image without lines is left alone.
    if (first != nullptr && recordHeight > 0 && info.height > 0) {
      first += static_cast<ptrdiff_t>(info.pitchLine) * (static_cast<ptrdiff_t>(info.height) - 1);
      info.pitchLine = -info.pitchLine;
    }
  }
  ~LockedPicture() {
    if (top != nullptr) image.UnlockBuffer(MovenaGL::lockReadWrite);
  }
  // Undoes the flip: lines from the top with a positive pitch, whichever way info runs.
  MGLImageEncoder::Picture Plain() const {
    MGLImageEncoder::Picture p;
    p.info = info;
    p.pixels = top;
    if (info.pitchLine < 0) p.info.pitchLine = -info.pitchLine;
    return p;
  }
  // The picture as the motion analysis takes it: bottom line first, whatever the record says
  // (the analysis itself walks a picture of negative height from its last line upwards).
  MGLImageEncoder::Picture BottomLineFirst() const {
    MGLImageEncoder::Picture p = Plain();
    if (p.pixels != nullptr && p.info.height > 0) {
      p.pixels += static_cast<ptrdiff_t>(p.info.pitchLine) * (static_cast<ptrdiff_t>(p.info.height) - 1);
      p.info.pitchLine = -p.info.pitchLine;
    }
    return p;
  }
};

}  // namespace

MGLMediaFileWriter::MGLMediaFileWriter() = default;

// Close ends a stream that is still open, which can flush queued sound, so the queue is released
// only afterwards.
MGLMediaFileWriter::~MGLMediaFileWriter() {
  Close();
  soundQueue_.ReleaseBlocks();
}

int32_t MGLMediaFileWriter::Create(SSystem::SFileInterface *file, const SSystem::SChunkFile::FileHeader &header, bool ownsFile) {
  if (state_ != kClosed || file == nullptr) return 1;
  if (SChunkFile::Open(file, ownsFile, 5, &header) != 0) return 1;
  state_ = kFileOpen;
  return 0;
}

// An empty record succeeds without a call to Write, so a count of 0 may come with a null pointer.
bool MGLMediaFileWriter::WriteAll(const void *bytes, uint64_t count) { return count == 0 || Write(bytes, count) == count; }

int32_t MGLMediaFileWriter::BeginFile(uint64_t keyFrameInterval, uint64_t soundKeyInterval, uint64_t deferPeriod) {
  if (state_ != kFileOpen) return 1;
  keyFrameInterval_ = keyFrameInterval;
  soundKeyInterval_ = soundKeyInterval;
  // EncodeImageFrame takes a remainder by the period, so 0 becomes 1. With 1, no frame is held
  // back.
  deferPeriod_ = deferPeriod == 0 ? 1 : deferPeriod;
  // The media header chunk stays open on return; the info records nest in it until EndHeader
  // closes it.
  if (const int32_t r = DescendChunk(kMediaHeaderChunk); r != 0) return r;
  if (const int32_t r = DescendChunk(kMediaFileHeaderChunk); r != 0) return r;
  // Flags and totals are not known yet. They gather in fileHeader, and EndStream writes the record
  // again in the same place.
  fileHeader = {kMediaFileVersion, 0, static_cast<uint32_t>(keyFrameInterval), 0, 0};
  const bool written = WriteAll(&fileHeader, sizeof fileHeader);
  if (AscendChunk() != 0 || !written) return 1;
  presence = kHasFileHeader;
  sequenceWritten_ = false;
  framesWritten_ = soundBlocksWritten_ = soundInfoPosition_ = totalSamples_ = framesSinceKey_ = 0;
  soundKeyPending_ = true;
  soundQueue_.ReleaseBlocks();
  pendingSamples_ = 0;
  state_ = kInHeader;
  return 0;
}

int32_t MGLMediaFileWriter::WriteInfoChunk(const char *id, const void *record, uint64_t size) {
  if (state_ != kInHeader) return 1;
  if (DescendChunk(id) != 0) return 1;
  const bool written = WriteAll(record, size);
  // AscendChunk stands first in the condition so that the chunk is closed even after a failed
  // write.
  return AscendChunk() != 0 || !written ? 1 : 0;
}

int32_t MGLMediaFileWriter::WriteImageInfo(const MediaImageInfo &info) {
  imageInfo = info;
  if (const int32_t r = WriteInfoChunk(kMediaImageInfoChunk, &imageInfo, sizeof imageInfo); r != 0) return r;
  // Set only once the record is written. BeginStream creates the image encoders by this flag.
  fileHeader.contentFlags |= kMediaHasImage;
  presence |= kHasImageInfo;
  return 0;
}

int32_t MGLMediaFileWriter::WritePreviewInfo(const MediaImageInfo &info) {
  previewInfo = info;
  if (const int32_t r = WriteInfoChunk(kMediaPreviewInfoChunk, &previewInfo, sizeof previewInfo); r != 0) return r;
  presence |= kHasPreviewInfo;
  return 0;
}

int32_t MGLMediaFileWriter::WriteSoundInfo(const ZPHSoundInfo &info) {
  if (state_ != kInHeader) return 1;
  soundInfo = info;
  // Taken before the chunk begins, because EndStream descends into it again from here to fill in
  // the number of samples.
  const uint64_t position = GetPosition();
  if (const int32_t r = WriteInfoChunk(kMediaSoundInfoChunk, &soundInfo, sizeof soundInfo); r != 0) return r;
  soundInfoPosition_ = position;
  fileHeader.contentFlags |= kMediaHasSound;
  presence |= kHasSoundInfo;
  return 0;
}

int32_t MGLMediaFileWriter::WriteDescription(const char32_t *text, int64_t length) {
  if (state_ != kInHeader) return 1;
  if (DescendChunk(kMediaDescriptionChunk) != 0) return 1;
  // The cast relies on wchar_t having the size of char32_t, which the static_assert below checks.
  // A null text gives an empty description, and the chunk then holds just the mark.
  description.AssignWide(reinterpret_cast<const wchar_t *>(text), text == nullptr ? 0 : length);
  static_assert(sizeof(wchar_t) == sizeof(char32_t));
  // Byte order mark of little-endian UTF-16. Each unit follows low byte first, so the letter A is
  // written as the bytes 41 00.
  const uint8_t mark[2] = {0xFF, 0xFE};
  bool written = WriteAll(mark, 2);
  const uint32_t units = description.GetLength();
  for (uint32_t i = 0; i < units && written; ++i) {
    const char16_t unit = description.GetText()[i];
    const uint8_t bytes[2] = {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)};
    written = WriteAll(bytes, 2);
  }
  if (AscendChunk() != 0 || !written) return 1;
  presence |= kHasDescription;
  return 0;
}

int32_t MGLMediaFileWriter::WriteSequence(const MediaSequenceEntry *entries, uint32_t count) {
  if (state_ != kInHeader || (entries == nullptr && count != 0)) return 1;
  if (DescendChunk(kMediaSequenceChunk) != 0) return 1;
  const bool written = WriteAll(entries, uint64_t{count} * sizeof(MediaSequenceEntry));
  if (AscendChunk() != 0 || !written) return 1;
  sequence.SetLength(count);
  for (uint32_t i = 0; i < count; ++i) sequence[i] = entries[i];
  presence |= kHasSequence;
  // The frame count is now the number of sequence entries; sequenceWritten_ keeps EndStream from
  // replacing it with the number of frames coded.
  fileHeader.frameCount = count;
  sequenceWritten_ = true;
  return 0;
}

int32_t MGLMediaFileWriter::EndHeader() {
  if (state_ != kInHeader) return 1;
  // Read while the chunk is still open: EndStream returns to this position to close the header a
  // second time.
  headerLength_ = GetPosition();
  if (AscendChunk() != 0) return 1;
  state_ = kFileOpen;
  return 0;
}

// Derives the settings of difference frames and of held frames from those of key frames. Encoders
// that already exist take the new values at once; otherwise BeginStream hands them over.
void MGLMediaFileWriter::SetEncodeParameters(const MGLImageEncoder::Parameters &p) {
  keyParameters_ = p;
  auto derive = [&p](float scale, double smallest, double largest, bool fromDifference,
                     const MGLImageEncoder::Parameters &difference) {
    MGLImageEncoder::Parameters d = p;
    // The middle and high values follow from the scaled low one: a lumaLow of 8 at a scale of 0.5
    // gives 4, then 3 and 2.
    d.lumaLow = p.lumaLow * scale;
    d.chromaLow = p.chromaLow * scale;
    d.lumaMiddle = d.lumaLow * 0.75f;
    d.chromaMiddle = d.chromaLow * 0.75f;
    d.lumaHigh = d.lumaLow * 0.5f;
    d.chromaHigh = d.chromaLow * 0.5f;
    if (fromDifference) {
      // Halfway between the difference frames' value and 64: 54 gives 59.
      d.lumaKept = (difference.lumaKept + 64) / 2;
      d.chromaKept = (difference.chromaKept + 64) / 2;
    } else {
      d.lumaKept = 64 + (64 - p.lumaKept) / -3;
      d.chromaKept = 64 + (64 - p.chromaKept) / -3;
    }
    d.largestSize = static_cast<uint64_t>(static_cast<double>(static_cast<float>(p.largestSize) * scale) * largest);
    d.smallestSize = static_cast<uint64_t>(static_cast<double>(static_cast<float>(p.smallestSize) * scale) * smallest);
    return d;
  };
  differenceParameters_ = derive(p.differenceScale, 0.4, 0.65, false, p);
  // Has to come after differenceParameters_ is set, since the kept values of held frames build on
  // it.
  heldParameters_ = derive(p.secondDifferenceScale, 0.333, 0.5, true, differenceParameters_);
  if (keyEncoder_) keyEncoder_->parameters = keyParameters_;
  if (differenceEncoder_) differenceEncoder_->parameters = differenceParameters_;
}

// Key and difference versions of a frame get an encoder each, so their settings and state stay
// apart. If an encoder or image cannot be set up, everything is released and the state remains
// kFileOpen.
int32_t MGLMediaFileWriter::BeginStream() {
  if (state_ != kFileOpen) return 1;
  const bool images = (fileHeader.contentFlags & kMediaHasImage) != 0;
  if (images) {
    keyEncoder_ = std::make_unique<MGLImageEncoder>();
    differenceEncoder_ = std::make_unique<MGLImageEncoder>();
    if (keyEncoder_->Initialize(imageInfo) != 0 || differenceEncoder_->Initialize(imageInfo) != 0) {
      ReleaseCoding();
      return 1;
    }
    keyEncoder_->parameters = keyParameters_;
    differenceEncoder_->parameters = differenceParameters_;
  }
  if ((fileHeader.contentFlags & kMediaHasSound) != 0) {
    soundEncoder_ = std::make_unique<MGLSoundEncoder>();
    if (soundEncoder_->Initialize(soundInfo) != 0) {
      ReleaseCoding();
      return 1;
    }
    soundEncoder_->parameters = soundParameters;
  }
  if (images) {
    MGLImageBufferInfo info{};
    info.format = imageInfo.formatType;
    info.depth = imageInfo.bitsPerPixel;
    info.width = imageInfo.width > 0 ? static_cast<uint32_t>(imageInfo.width) : 0;
    info.height = OLBLineCount(imageInfo.height);
    // reference_ is the picture predicted from, reconstruction_ takes the decoded new frame and
    // work_ the frame being coded. All three share one size and format, so EncodeImageFrame can
    // swap them instead of copying.
    for (auto *image : {&reference_, &reconstruction_, &work_}) {
      *image = std::make_unique<MGLSmartImage>();
      if ((*image)->CreateBuffer(&info, 0, 1, 0) != 0) {
        ReleaseCoding();
        return 1;
      }
    }
  }
  // Set before the chunk begins because EndStream, called if that fails, refuses any other state.
  state_ = kInStream;
  if (DescendChunk(kMediaStreamChunk) != 0) {
    EndStream(0);
    return 1;
  }
  return 0;
}

int32_t MGLMediaFileWriter::WritePalette(const uint32_t *entries, uint32_t count) {
  if (state_ != kInStream || (entries == nullptr && count != 0)) return 1;
  if (DescendChunk(kMediaPaletteChunk) != 0) return 1;
  const bool written = WriteAll(entries, uint64_t{count} * 4);
  if (AscendChunk() != 0 || !written) return 1;
  // Reaches the file when EndStream writes the header again.
  fileHeader.contentFlags |= kMediaHasPalette;
  palette.SetLength(count);
  for (uint32_t i = 0; i < count; ++i) palette[i] = entries[i];
  return 0;
}

int32_t MGLMediaFileWriter::WritePreview(MovenaGL::MGLImageObject *image, uint32_t flags) {
  if (state_ != kInStream || image == nullptr) return 1;
  if (DescendChunk(kMediaPreviewChunk) != 0) return 1;
  // An encoder of its own, set up from previewInfo, keeps a preview from touching the state of the
  // frame encoders. The result starts as a failure and stays one if the setup or the lock fails;
  // the chunk is closed either way.
  MGLImageEncoder encoder;
  int32_t result = 1;
  if (encoder.Initialize(previewInfo) == 0) {
    MGLImageBufferInfo info{};
    auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockRead, nullptr));
    if (pixels != nullptr) {
      if (previewInfo.height > 0 && info.height > 0) {
        pixels += static_cast<ptrdiff_t>(info.pitchLine) * (static_cast<ptrdiff_t>(info.height) - 1);
        info.pitchLine = -info.pitchLine;
      }
      MGLEncodeBitStream bits(kBitStreamBytes);
      bits.AttachOutputStream(this);
      result = encoder.EncodeImage(info, pixels, &bits, flags);
      image->UnlockBuffer(MovenaGL::lockRead);
    }
  }
  if (AscendChunk() != 0) return 1;
  return result;
}

int32_t MGLMediaFileWriter::WriteSoundFrame(const void *samples, uint64_t count, bool key) {
  // The block header holds the count in 32 bits.
  if (!soundEncoder_ || count > UINT32_MAX) return 1;
  if (DescendChunk(kMediaSoundStreamChunk) != 0) return 1;
  const int32_t result = CodeSoundBlock(samples, count, key);
  if (AscendChunk() != 0) return 1;
  return result;
}

// Expects an open sound chunk and writes the block header and the coded samples into it. It is
// shared by WriteSoundFrame, for files without images, and FlushSound, which opens the chunk
// itself so that it can keep its queue if that fails.
int32_t MGLMediaFileWriter::CodeSoundBlock(const void *samples, uint64_t count, bool key) {
  const ZPHFrameHeader header{1, static_cast<uint8_t>(key ? kZPHKeyFrame : 0), 0, static_cast<uint32_t>(count)};
  if (!WriteAll(&header, sizeof header)) return 1;
  MGLEncodeBitStream bits(kBitStreamBytes);
  bits.AttachOutputStream(this);
  return soundEncoder_->EncodeFrame(&bits, header, samples) != 0 ? 1 : 0;
}

int32_t MGLMediaFileWriter::WriteSound(const void *samples, uint64_t count) {
  if (state_ != kInStream || !soundEncoder_ || (samples == nullptr && count != 0)) return 1;
  const uint64_t frameBytes = uint64_t{soundInfo.bitsPerSample} / 8 * soundInfo.channelCount;
  if ((fileHeader.contentFlags & kMediaHasImage) != 0) {
    // The limit is written as a division so that neither the byte count nor the sum of pending
    // samples can overflow. With 16 bits and 2 channels frameBytes is 4, so 1000 samples queue
    // 4000 bytes.
    if (count > (UINT64_MAX - pendingSamples_) / frameBytes) return 1;
    soundQueue_.Write(samples, count * frameBytes);
    pendingSamples_ += count;
    return 0;
  }
  // An interval of 0 makes just the first block a key block; an interval of 3 picks blocks 0, 3, 6
  // and so on.
  const bool key = soundKeyInterval_ == 0 ? soundBlocksWritten_ == 0 : soundBlocksWritten_ % soundKeyInterval_ == 0;
  if (const int32_t r = WriteSoundFrame(samples, count, key); r != 0) return r;
  ++soundBlocksWritten_;
  totalSamples_ += count;
  return 0;
}

// Codes everything queued as one block. A count too large for the block header is dropped and
// reported as an error.
int32_t MGLMediaFileWriter::FlushSound() {
  if (pendingSamples_ == 0) return 0;
  const uint64_t count = pendingSamples_;
  if (!soundEncoder_ || count > UINT32_MAX) {
    soundQueue_.ReleaseBlocks();
    pendingSamples_ = 0;
    return 1;
  }
  // A block that cannot be begun leaves the samples for the next anchor.
  if (DescendChunk(kMediaSoundStreamChunk) != 0) return 1;
  std::vector<uint8_t> samples(static_cast<size_t>(soundQueue_.GetLength()));
  const uint64_t got = soundQueue_.Read(samples.data(), samples.size());
  const bool key = soundKeyPending_;
  // Flag and queue are cleared before the coding, so a block that fails is not tried again, and
  // totalSamples_ leaves it out.
  soundKeyPending_ = false;
  soundQueue_.ReleaseBlocks();
  pendingSamples_ = 0;
  int32_t result = got == samples.size() ? CodeSoundBlock(samples.data(), count, key) : 1;
  if (AscendChunk() != 0) result = 1;
  if (result == 0) totalSamples_ += count;
  return result;
}

bool MGLMediaFileWriter::CopySelectedFrame(MovenaGL::MGLImageObject *image, MGLSmartImage &target) {
  MGLImageBufferInfo info{};
  auto *pixels = target.LockBuffer(&info, MovenaGL::lockWrite, nullptr);
  if (pixels == nullptr) return false;
  const int64_t frame = image->GetSelectedFrame(nullptr);
  const bool copied = image->ReadFrameBuffer(&info, pixels, frame, 0) == 0;
  target.UnlockBuffer(MovenaGL::lockWrite);
  return copied;
}

// Codes into memory instead of the file, since EncodeImageFrame compares the sizes of two versions
// before it writes one.
int32_t MGLMediaFileWriter::EncodeInto(MGLImageEncoder &encoder, MGLSmartImage &picture, uint32_t flags, std::vector<uint8_t> &out) {
  SSystem::SSmartBuffer paged;
  int32_t result;
  {
    // The inner scope ends the bit stream and the lock before the buffer is read back.
    LockedPicture locked(picture, imageInfo.height);
    if (locked.first == nullptr) return 1;
    MGLEncodeBitStream bits(kBitStreamBytes);
    bits.AttachOutputStream(&paged);
    result = encoder.EncodeImage(locked.info, locked.first, &bits, flags);
  }
  if (result != 0) return result;
  out.resize(static_cast<size_t>(paged.GetLength()));
  paged.Seek(0, SSystem::SeekBegin);
  return paged.Read(out.data(), out.size()) == out.size() ? 0 : 1;
}

// Decodes the bytes just coded into reconstruction_, so that later predictions start from a
// picture that carries the coding losses and not from the source alone.
int32_t MGLMediaFileWriter::Reconstruct(const std::vector<uint8_t> &bytes, bool difference) {
  MGLImageDecoder decoder;
  if (decoder.Initialize(imageInfo) != 0) return 1;
  LockedPicture output(*reconstruction_, imageInfo.height);
  if (output.first == nullptr) return 1;
  int32_t result;
  {
    LockedPicture reference(*reference_, imageInfo.height);
    if (reference.first == nullptr) return 1;
    if (difference) {
      // The new picture starts as the previous one: lossless differences add to it, and the
      // lossy decoder reads its first reference there.
      for (uint32_t y = 0; y < output.info.height; ++y) {
        // Both pictures are walked from the top with positive pitches, because the pitch in
        // output.info may be negative.
        std::memcpy(output.top + static_cast<ptrdiff_t>(output.Plain().info.pitchLine) * y,
                    reference.top + static_cast<ptrdiff_t>(reference.Plain().info.pitchLine) * y,
                    size_t{output.info.width} * ((output.info.depth + 7) / 8));
      }
      decoder.firstReference = reference.Plain().info;
      decoder.firstReferencePixels = reference.top;
    }
    SSystem::SMemoryReferenceFile source(const_cast<uint8_t *>(bytes.data()), bytes.size());
    MGLDecodeBitStream bits(&source, kBitStreamBytes);
    // The output's lines are arranged above; the references are image memory, top line first.
    const uint32_t flags = kDecodeTopDown | kDecodeNoHalfPixel | (difference ? kDecodeDifference : 0);
    if (imageInfo.transformation == kMediaLosslessCoding) {
      result = decoder.DecodeImage(output.info, output.first, &bits, flags);
    } else if (imageInfo.transformation == kOLBBlockDCT || imageInfo.transformation == kOLBLapped) {
      result = decoder.DecodeLossyImage(output.info, output.first, &bits, flags);
    } else {
      result = 1;
    }
  }
  return result;
}

int32_t MGLMediaFileWriter::WriteFrameChunk(const char *id, const std::vector<uint8_t> &bytes) {
  if (DescendChunk(id) != 0) return 1;
  const bool written = WriteAll(bytes.data(), bytes.size());
  return AscendChunk() != 0 || !written ? 1 : 0;
}

// Codes each held frame as a difference from the anchor before it, in reference_, and the one
// after it, in reconstruction_. It has to run after Reconstruct and before EncodeImageFrame swaps
// the two. The chunks go out in order of arrival, ahead of the later anchor's own chunk.
int32_t MGLMediaFileWriter::CodeHeldFrames() {
  int32_t result = 0;
  differenceEncoder_->parameters = heldParameters_;
  {
    LockedPicture reference(*reference_, imageInfo.height);
    LockedPicture following(*reconstruction_, imageInfo.height);
    for (HeldFrame &held : held_) {
      std::vector<uint8_t> bytes;
      {
        // Locked in a scope of its own: the analysis rewrites the image in place, and EncodeInto
        // then takes its own lock on it.
        LockedPicture picture(*held.image, imageInfo.height);
        if ((held.flags & kEncodePlainDifference) != 0) {
          MGLImageEncoder::Picture plain = picture.Plain();
          MGLImageEncoder::MakeDifferencePicture(plain, reference.Plain());
        } else {
          uint32_t measure = 0;
          MGLImageEncoder::Picture current = picture.BottomLineFirst();
          const MGLImageEncoder::Picture next = following.BottomLineFirst();
          differenceEncoder_->AnalyzeMotion(current, reference.BottomLineFirst(), &measure, &next);
        }
      }
      const int32_t coded = EncodeInto(*differenceEncoder_, *held.image, held.flags | kEncodeDifference, bytes);
      if (coded != 0) {
        // One failure does not stop the remaining frames; the last error is returned.
        result = coded;
        continue;
      }
      if (const int32_t r = WriteFrameChunk(kMediaDifferenceFrameChunk, bytes); r != 0) result = r;
    }
  }
  held_.clear();
  // Held frames borrow the encoder of the difference frames, so its settings are put back.
  differenceEncoder_->parameters = differenceParameters_;
  return result;
}

// Either holds the frame back or codes it as an anchor. For an anchor the order is fixed:
// difference version, key version, choice by size, new reference, held frames, queued sound, and
// last the anchor's own chunk.
int32_t MGLMediaFileWriter::EncodeImageFrame(MovenaGL::MGLImageObject *image, uint32_t flags) {
  if (state_ != kInStream || image == nullptr || !keyEncoder_ || !work_) return 1;
  const uint64_t n = framesWritten_;
  // The first frame has nothing to refer to and is a key frame in any case. An interval of 0
  // forces no others.
  bool key = n == 0 || (keyFrameInterval_ != 0 && n % keyFrameInterval_ == 0);
  const bool lossless = IsLossless();
  // With a period of 3, frames 1 and 2 after a key frame are held and frame 3 is the next anchor.
  // Held frames are counted at once, so forced key frames keep their place in the order of
  // arrival.
  if (!key && !lossless && (framesSinceKey_ + 1) % deferPeriod_ != 0) {
    HeldFrame held{std::make_unique<MGLSmartImage>(), flags};
    MGLImageBufferInfo info{};
    if (work_->GetImageInfo(&info) != 0 || held.image->CreateBuffer(&info, 0, 1, 0) != 0) return 1;
    if (!CopySelectedFrame(image, *held.image)) return 1;
    held_.push_back(std::move(held));
    ++framesWritten_;
    ++framesSinceKey_;
    return 0;
  }
  if (!CopySelectedFrame(image, *work_)) return 1;
  std::vector<uint8_t> differenceBytes;
  if (!key) {
    // Lossless differences are made by the subtraction below and coded without kEncodeDifference.
    // The flag is set only once a lossy analysis has stayed under the threshold.
    uint32_t differenceFlags = flags & ~kEncodeDifference;
    {
      LockedPicture work(*work_, imageInfo.height);
      LockedPicture reference(*reference_, imageInfo.height);
      if (work.first == nullptr || reference.first == nullptr) return 1;
      MGLImageEncoder::Picture picture = work.Plain();
      if (lossless) {
        MovenaGL::MGLImageMemory d{}, s{};
        d.info = picture.info, d.pixels = picture.pixels;
        const MGLImageEncoder::Picture ref = reference.Plain();
        s.info = ref.info, s.pixels = ref.pixels;
        SubtractImageBuffer(&d, &s, 0, 0, nullptr);
      } else {
        uint32_t score = kNoScore;
        if ((flags & kEncodePlainDifference) != 0) {
          score = MGLImageEncoder::MakeDifferencePicture(picture, reference.Plain());
        } else if (MGLImageEncoder::Picture current = work.BottomLineFirst();
                   differenceEncoder_->AnalyzeMotion(current, reference.BottomLineFirst(), &score, nullptr) != 0) {
          score = kNoScore;
        }
        // A jump that is too large, or a failed analysis, turns the frame into a key frame, and
        // the difference state of the encoder is discarded with it.
        if (score >= keyParameters_.keyFrameThreshold) {
          key = true;
          differenceEncoder_->DiscardDifferenceState();
        } else {
          differenceFlags = flags | kEncodeDifference;
        }
      }
    }
    if (!key) {
      differenceEncoder_->parameters = differenceParameters_;
      if (EncodeInto(*differenceEncoder_, *work_, differenceFlags, differenceBytes) != 0) return 1;
    }
  }
  // The subtraction or the analysis has overwritten work_ with differences, so the source is
  // fetched again. The key version needs it, and so do the lossless swap and the blending below.
  if (!CopySelectedFrame(image, *work_)) return 1;
  std::vector<uint8_t> keyBytes;
  keyEncoder_->parameters = keyParameters_;
  if (const int32_t r = EncodeInto(*keyEncoder_, *work_, flags, keyBytes); r != 0) return r;

  bool difference = false;
  if (!key) {
    // The count passed on includes this frame; it goes back to 0 if the key version wins.
    difference = PrefersDifference(keyBytes.size(), differenceBytes.size(), ++framesSinceKey_, deferPeriod_, lossless);
  }
  if (!difference) framesSinceKey_ = 0;
  const std::vector<uint8_t> &chosen = difference ? differenceBytes : keyBytes;
  ++framesWritten_;

  int32_t frameResult = 0;
  if (lossless) {
    // Lossless coding loses nothing, so the source in work_ serves as the next reference. The old
    // reference's image gets a fresh buffer and becomes the new work_.
    reference_->ReleaseBuffer();
    std::swap(reference_, work_);
    MGLImageBufferInfo info{};
    if (reference_->GetImageInfo(&info) != 0 || work_->CreateBuffer(&info, 0, 1, 0) != 0) frameResult = 1;
  } else {
    frameResult = Reconstruct(chosen, difference);
    {
      LockedPicture reconstruction(*reconstruction_, imageInfo.height);
      LockedPicture work(*work_, imageInfo.height);
      if (reconstruction.top != nullptr && work.top != nullptr && (work.info.depth == 24 || work.info.depth == 32)) {
        const MGLImageEncoder::Picture r = reconstruction.Plain(), w = work.Plain();
        // The reference becomes the mean of the decoded picture and the source, rounded down: 100
        // decoded and 103 in the source give 101. At other depths the decoded picture is used as
        // it is.
        for (uint32_t y = 0; y < r.info.height; ++y) {
          uint8_t *a = r.pixels + static_cast<ptrdiff_t>(r.info.pitchLine) * y;
          const uint8_t *b = w.pixels + static_cast<ptrdiff_t>(w.info.pitchLine) * y;
          for (size_t i = 0; i < size_t{r.info.width} * ((r.info.depth + 7) / 8); ++i) a[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
        }
      }
    }
    if (frameResult == 0 && !held_.empty()) {
      if (const int32_t r = CodeHeldFrames(); r != 0) frameResult = r;
    }
    // The new picture becomes the reference, and the old one's buffer is free for the next
    // reconstruction. Held frames needed both, so they are coded before this.
    std::swap(reference_, reconstruction_);
  }
  // A key frame asks for a key sound block. The flag has to be raised before the flush below,
  // which writes the sound ahead of the image chunk.
  if (!difference) soundKeyPending_ = true;
  if (pendingSamples_ != 0) {
    if (const int32_t r = FlushSound(); r != 0 && frameResult == 0) frameResult = r;
  }
  if (const int32_t r = WriteFrameChunk(difference ? kMediaDifferenceFrameChunk : kMediaImageFrameChunk, chosen); r != 0) return r;
  return frameResult;
}

// In lossy coding a difference has to save more the longer the last key frame lies back. With a
// period of 1, 800 bytes weigh 800 at c = 1, but 800 * 16 / 8 = 1600 at c = 9, so the key version
// wins if it is smaller than that. A tie goes to the difference.
bool MGLMediaFileWriter::PrefersDifference(uint64_t keySize, uint64_t differenceSize, uint64_t c, uint64_t deferPeriod,
                                           bool lossless) {
  const uint64_t weighted = lossless ? differenceSize : differenceSize * (c / deferPeriod + 7) / 8;
  return keySize >= weighted;
}

int32_t MGLMediaFileWriter::WriteImageFrame(MovenaGL::MGLImageObject *image) { return EncodeImageFrame(image, 0); }

// Drops held frames uncoded, which is why EndStream codes them first. It may be called again when
// nothing is left to release.
void MGLMediaFileWriter::ReleaseCoding() {
  keyEncoder_.reset();
  differenceEncoder_.reset();
  soundEncoder_.reset();
  reference_.reset();
  reconstruction_.reset();
  work_.reset();
  held_.clear();
}

int32_t MGLMediaFileWriter::EndStream(uint64_t totalTime) {
  if (state_ != kInStream) return 1;
  int32_t result = 0;
  if (!held_.empty()) {
    // The last held-back frame becomes a key frame; it was counted when it was held back.
    HeldFrame last = std::move(held_.back());
    held_.pop_back();
    const uint64_t interval = keyFrameInterval_;
    // Each frame number is a multiple of 1, so this forces a key frame, and the decrement cancels
    // the count that EncodeImageFrame adds again. Frames still in held_ are then coded between the
    // reference and this key frame.
    keyFrameInterval_ = 1;
    --framesWritten_;
    if (EncodeImageFrame(last.image.get(), 0) != 0) result = 1;
    keyFrameInterval_ = interval;
  }
  // Sound that came after the last image frame is still queued. Coding it needs the sound encoder,
  // so the release follows.
  if (pendingSamples_ != 0 && FlushSound() != 0) result = 1;
  ReleaseCoding();
  if (AscendChunk() != 0) result = 1;
  // Set before the header is rewritten, so that Close does not end the stream a second time if the
  // rewriting fails.
  state_ = kFileOpen;
  // The header again, in place.
  if (Seek(0, SSystem::SeekBegin) != 0 || DescendChunk(kMediaHeaderChunk) != 0) return 1;
  if (DescendChunk(kMediaFileHeaderChunk) != 0) return 1;
  if (!sequenceWritten_) fileHeader.frameCount = static_cast<uint32_t>(framesWritten_);
  fileHeader.totalTime = static_cast<uint32_t>(totalTime);
  // The record has the size it had in BeginFile, so the records after it keep their places.
  bool written = WriteAll(&fileHeader, sizeof fileHeader);
  if (AscendChunk() != 0 || !written) result = 1;
  if ((fileHeader.contentFlags & kMediaHasSound) != 0) {
    soundInfo.totalSamples = static_cast<uint32_t>(totalSamples_);
    if (Seek(static_cast<int64_t>(soundInfoPosition_), SSystem::SeekBegin) != soundInfoPosition_ ||
        DescendChunk(kMediaSoundInfoChunk) != 0) {
      return 1;
    }
    written = WriteAll(&soundInfo, sizeof soundInfo);
    if (AscendChunk() != 0 || !written) result = 1;
  }
  // The header chunk is closed at the position where EndHeader closed it, so its extent stays the
  // same.
  if (Seek(static_cast<int64_t>(headerLength_), SSystem::SeekBegin) != headerLength_ || AscendChunk() != 0) return 1;
  // Back to the end of the file, after the stream.
  Seek(0, SSystem::SeekEnd);
  return result;
}

// A stream still open is ended with a total time of 0; to record a real one, call EndStream first.
// The file is closed even after an error, which the result then reports.
int32_t MGLMediaFileWriter::Close() {
  int32_t result = 0;
  if (state_ == kInStream && EndStream(0) != 0) result = 1;
  ReleaseCoding();
  if (state_ != kClosed) {
    if (SChunkFile::Close() != 0) result = 1;
    state_ = kClosed;
  }
  return result;
}

}  // namespace OLBIN
