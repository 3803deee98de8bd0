/*
 * Plays a movie by pulling chunks from one container stream into a read-ahead queue, taking them
 * out in decoding order and decoding them into a few reused images. AdvanceFrames is the step
 * forward; GoToFrame combines it with SeekKeyFrame, which restarts from a key frame. Sound blocks
 * are met on the same walk, so the stream position, readCursor_ and soundCursor_ must be moved and
 * restored together. The stepping methods do nothing until Open has succeeded.
 */
#include "common/movenagl/movie/mgl_movie_file_player.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_smart_image.h"

namespace OLBIN {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLMovieFilePlayer, "OLBIN::MGLMovieFilePlayer", BSLObject)

namespace {

// The seek tables grow with the chunks met; the stated frame count only bounds the first
// reservation, so a header cannot make the player take memory the stream does not back.
constexpr uint64_t kMovieTableReserve = 4096;

// Slack of a frame payload beyond eight bytes per pixel: headers, tables and motion vectors.
constexpr uint64_t kMoviePayloadSlack = uint64_t{1} << 20;

}  // namespace

MGLMovieFilePlayer::MGLMovieFilePlayer() = default;

MGLMovieFilePlayer::~MGLMovieFilePlayer() {
  // Derived classes close before their hooks go; this only catches a player used directly.
  Close();
}

// ClearImages frees the returned image with delete, so an override must hand out an object made
// with new, or null on failure.
MovenaGL::MGLImageObject *MGLMovieFilePlayer::CreateFrameImage(uint32_t format, uint32_t width, uint32_t height,
                                                              uint32_t depth) {
  auto *image = new MovenaGL::MGLSmartImage;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = format;
  // 24-bit pictures are stored in 32 bits: a width of 640 gives 4 bytes per pixel and a line pitch
  // of 2560.
  info.depth = depth == 24 ? 32 : depth;
  info.width = width;
  info.height = height;
  info.pitchPixel = static_cast<int32_t>(info.depth / 8);
  info.pitchLine = static_cast<int32_t>(uint64_t{width} * (info.depth / 8));
  if (image->CreateBuffer(&info, 0x18, 1, 0) != 0) {
    delete image;
    return nullptr;
  }
  return image;
}

bool MGLMovieFilePlayer::OpenSoundOutput(uint32_t, uint32_t, uint32_t) { return false; }

void MGLMovieFilePlayer::StartSoundFeed() {
  if (!soundOpen_) return;
  // Set first, because FeedSound returns at once without it. FeedSound then supplies the sound
  // that the read-ahead has already passed.
  feeding_ = true;
  FeedSound(displayed_);
}

// Multiplies before dividing to keep precision: with 300 frames in 10000 ms, frame 100 is at 3333
// ms.
uint64_t MGLMovieFilePlayer::FrameTime(uint64_t frame) const {
  const uint64_t count = GetFrameCount();
  if (count == 0) return 0;
  // Both factors fit in 32 bits, so the product cannot overflow.
  return std::min<uint64_t>(frame, UINT32_MAX) * GetTotalTime() / count;
}

// An interval of 10 makes 0, 10 and 20 key positions; an interval of 0 leaves just frame 0. The
// chunk itself is not looked at.
bool MGLMovieFilePlayer::IsKeyPosition(uint64_t frame) const {
  const uint64_t interval = GetKeyFrameInterval();
  return interval == 1 || frame == 0 || (interval != 0 && frame % interval == 0);
}

bool MGLMovieFilePlayer::IsFrameBuffer(const PreloadBuffer *buffer) {
  return buffer != nullptr && (SSystem::SChunkFile::IsChunkID(buffer->id, kMediaImageFrameChunk) ||
                               SSystem::SChunkFile::IsChunkID(buffer->id, kMediaDifferenceFrameChunk));
}

// The mark is a bit in the second payload byte, hence the length test before it is read.
bool MGLMovieFilePlayer::IsBidirectional(const PreloadBuffer *buffer) const {
  return buffer != nullptr && !IsLossless() && SSystem::SChunkFile::IsChunkID(buffer->id, kMediaDifferenceFrameChunk) &&
         buffer->count >= 2 && (buffer->items[1] & 0x02) != 0;
}

// Searches downwards, so a half-pixel picture (3 or 4) wins over its reference when both carry the
// displayed number. Image 0 is the answer when no other matches.
MovenaGL::MGLImageObject *MGLMovieFilePlayer::GetDisplayedImage() const {
  for (uint32_t i = kImageCount - 1; i >= 1; --i) {
    if (images_[i].image != nullptr && images_[i].frame >= 0 && static_cast<uint64_t>(images_[i].frame) == displayed_) {
      return images_[i].image;
    }
  }
  return images_[0].image;
}

// Offsets count from the start of the stream chunk's data, so an inner chunk must be left with
// AscendChunk before this is called.
void MGLMovieFilePlayer::SeekStream(int64_t offset) {
  if (offset < 0) offset = 0;
  const uint64_t clamped = std::min<uint64_t>(static_cast<uint64_t>(offset), streamLength_);
  media_.Seek(static_cast<int64_t>(clamped), 0);
}

// Keeps the table sorted and without duplicates, as the binary searches require. After a seek back
// the same frame is met again, and the first entry stays.
void MGLMovieFilePlayer::AddKeyFrameEntry(uint64_t frame, uint64_t soundPosition, int64_t offset) {
  auto at = std::lower_bound(keyFrames_.begin(), keyFrames_.end(), frame,
                             [](const KeyFrameEntry &e, uint64_t f) { return e.frame < f; });
  if (at != keyFrames_.end() && at->frame == frame) return;
  keyFrames_.insert(at, KeyFrameEntry{frame, soundPosition, offset});
}

void MGLMovieFilePlayer::AddSoundSeekEntry(uint64_t soundPosition, uint64_t frame, int64_t offset) {
  auto at = std::lower_bound(soundSeeks_.begin(), soundSeeks_.end(), soundPosition,
                             [](const SoundSeekEntry &e, uint64_t p) { return e.soundPosition < p; });
  if (at != soundSeeks_.end() && at->soundPosition == soundPosition) return;
  soundSeeks_.insert(at, SoundSeekEntry{soundPosition, frame, offset});
}

// A false result can leave some slots filled; they stay in images_ until Close clears them.
bool MGLMovieFilePlayer::CreateImages() {
  const MediaImageInfo &info = media_.imageInfo;
  const uint32_t width = static_cast<uint32_t>(info.width < 0 ? 0 : info.width);
  const uint32_t height = OLBLineCount(info.height);
  const uint32_t depth = info.bitsPerPixel == 24 ? 32 : info.bitsPerPixel;
  const uint32_t format = info.formatType;
  const bool lossless = IsLossless();
  // Lossy pictures are allocated in multiples of 16 and then narrowed to the stated size: 1920 x
  // 1080 gets a buffer of 1920 x 1088.
  const uint32_t alignedWidth = (width + 15) & ~15u;
  const uint32_t alignedHeight = (height + 15) & ~15u;
  const bool narrow = !lossless && (alignedWidth != width || alignedHeight != height);
  // Lossless coding works in one image. Otherwise 0 and 1 alternate as references, 2 takes
  // bidirectional frames, and 3 and 4 are the half-pixel pictures of 0 and 1.
  const uint32_t count = lossless ? 1 : kImageCount;
  for (uint32_t i = 0; i < count; ++i) {
    FrameImage &slot = images_[i];
    slot.image = narrow ? CreateFrameImage(format, alignedWidth, alignedHeight, depth)
                        : CreateFrameImage(format, width, height, depth);
    if (slot.image == nullptr) return false;
    if (narrow) {
      const uint32_t flags = MovenaGL::normalizeFormatCastSize | (info.height >= 0 ? MovenaGL::normalizeFormatCastSizeBottom : 0);
      slot.image->NormalizeFormat(0, 0, flags, width, height);
    }
    // Locked after the narrowing, so that info and pixels describe the final format. The lock is
    // held until ClearImages; decoding writes through pixels and calls FlushBuffer.
    slot.pixels = slot.image->LockBuffer(&slot.info, MovenaGL::lockReadWrite, nullptr);
    if (slot.pixels == nullptr) return false;
    slot.frame = -1;
  }
  return true;
}

void MGLMovieFilePlayer::ClearImages() {
  for (FrameImage &slot : images_) {
    if (slot.image != nullptr) {
      if (slot.pixels != nullptr) slot.image->UnlockBuffer(MovenaGL::lockReadWrite);
      delete slot.image;
    }
    slot = FrameImage{};
  }
}

// A failure after the container has opened leaves open_ false and media_ still holding the file
// until the next Close, which a new Open starts with.
int32_t MGLMovieFilePlayer::Open(SSystem::SFileInterface *file, bool ownsFile, uint32_t decodeFlags) {
  Close();
  if (file == nullptr) return 1;
  if (media_.Open(file, MGLMediaFile::kOpenStream, ownsFile, 0) != 0) {
    // A container that never opened left the file to us.
    if (media_.GetFile() == nullptr && ownsFile) delete file;
    return 1;
  }
  if ((media_.presence & MGLMediaFile::kHasImageInfo) == 0 || imageDecoder_.Initialize(media_.imageInfo) != 0) return 1;

  soundOpen_ = false;
  feeding_ = false;
  // Sound is optional: if the decoder or the hook refuses the format, the movie still opens and
  // sound blocks are merely counted. The hook is asked last, so no output is opened for a format
  // the decoder rejects.
  if ((media_.presence & MGLMediaFile::kHasSoundInfo) != 0 && soundDecoder_.Initialize(media_.soundInfo) == 0 &&
      OpenSoundOutput(media_.soundInfo.channelCount, media_.soundInfo.samplesPerSecond, media_.soundInfo.bitsPerSample)) {
    soundOpen_ = true;
  }

  bitStream_ = std::make_unique<MGLDecodeBitStream>(nullptr, kBitStreamBytes);
  decodeFlags_ = decodeFlags;
  keptBit0_ = decodeFlags & 1;

  if (!CreateImages()) return 1;
  // Set before the preload, since ReadStreamFrame and Rewind do nothing while it is false.
  open_ = true;

  // The stream's bytes as far as the file backs them, and the largest payload a frame of this
  // picture can need.
  const SSystem::SChunkFile::ChunkEntry *stream = media_.GetCurrentChunk();
  const uint64_t fileLength = media_.GetFile() != nullptr ? media_.GetFile()->GetLength() : 0;
  // A stream stating 5000 bytes where the file holds 3000 after dataStart is taken as 3000 long. A
  // start beyond the file's end gives 0 instead of wrapping round.
  const uint64_t backed = stream->dataStart <= fileLength ? fileLength - stream->dataStart : 0;
  streamLength_ = std::min(stream->length, backed);
  const uint64_t pixels = uint64_t{(static_cast<uint32_t>(std::max(media_.imageInfo.width, 0)) + 15) & ~15u} *
                          ((OLBLineCount(media_.imageInfo.height) + 15) & ~15u);
  // For 640 x 480 this is 307200 * 8 + 1048576 = 3506176 bytes. The cap at UINT32_MAX lets
  // ReadPayload narrow a checked length to 32 bits without loss.
  maxPayload_ = std::min<uint64_t>(pixels * 8 + kMoviePayloadSlack, UINT32_MAX);

  queue_.reserve(kPreloadLimit);
  const uint64_t reserve = std::min<uint64_t>(GetFrameCount(), kMovieTableReserve);
  keyFrames_.reserve(reserve);
  soundSeeks_.reserve(reserve);

  displayed_ = 0;
  currentBuffer_ = 0;
  // -1 makes TakeNextFrame hand out the queue in plain order; 0 makes it look for the next
  // reference first.
  pendingBidirectional_ = IsLossless() ? -1 : 0;
  readCursor_ = 0;
  soundCursor_ = 0;
  // Frame 0 is the lowest number, so this entry stays at the front of the table, where seeks and
  // FeedSound look for the start of the stream.
  AddKeyFrameEntry(0, 0, StreamPosition());

  while (queue_.size() < kPreloadLimit) {
    PreloadBuffer *buffer = ReadStreamFrame(readCursor_);
    if (buffer == nullptr) break;
    queue_.push_back(buffer);
  }
  // The queue just filled is kept if it holds key frame 0, because SeekKeyFrame stops dropping
  // buffers there.
  Rewind();
  return 0;
}

void MGLMovieFilePlayer::ReleaseQueue() {
  for (PreloadBuffer *buffer : queue_) delete buffer;
  queue_.clear();
}

// Works at any stage, also after an Open that failed halfway. framesDecoded_ and seekCount_ are
// not reset, so they run on over several movies.
void MGLMovieFilePlayer::Close() {
  ReleaseQueue();
  keyFrames_.clear();
  soundSeeks_.clear();
  ClearImages();
  imageDecoder_.ReleaseBuffers();
  // These can point into the images just deleted and must not outlive them.
  imageDecoder_.firstReferencePixels = imageDecoder_.secondReferencePixels = imageDecoder_.halfPixelTargetPixels = nullptr;
  soundDecoder_.ReleaseBuffers();
  if (soundOpen_) {
    CloseSoundOutput();
    soundOpen_ = false;
  }
  feeding_ = false;
  media_.Close();
  bitStream_.reset();
  open_ = false;
  displayed_ = 0;
  readCursor_ = soundCursor_ = 0;
  streamLength_ = 0;
  paletteCount_ = 0;
}

// The caller owns the result. An empty chunk gives a buffer without data, which still counts as a
// frame; null means too long, out of memory or cut short.
MGLMovieFilePlayer::PreloadBuffer *MGLMovieFilePlayer::ReadPayload(uint64_t frame) {
  const SSystem::SChunkFile::ChunkEntry *chunk = media_.GetCurrentChunk();
  const uint64_t length = chunk->length;
  if (length > maxPayload_) return nullptr;
  auto *buffer = new (std::nothrow) PreloadBuffer;
  if (buffer == nullptr) return nullptr;
  buffer->frame = frame;
  buffer->id = chunk->id;
  if (length != 0) {
    if (!buffer->SetLength(static_cast<uint32_t>(length)) || media_.Read(buffer->GetData(), length) != length) {
      delete buffer;
      return nullptr;
    }
  }
  return buffer;
}

// The stated sample count is returned even if decoding is skipped or fails, so that soundCursor_
// keeps in step with the stream. Only `decoded` tells whether `out` holds new PCM.
uint64_t MGLMovieFilePlayer::ReadSoundBlock(int64_t chunkOffset, uint64_t frameCounter, bool decode,
                                            std::vector<uint8_t> &out, bool *decoded) {
  *decoded = false;
  ZPHFrameHeader header{};
  uint8_t raw[sizeof header] = {};
  const uint64_t got = media_.Read(raw, sizeof raw);
  // A block shorter than its header carries no samples.
  if (got < sizeof raw) return 0;
  std::memcpy(&header, raw, sizeof header);
  // soundCursor_ must still be the block's first sample here, so callers add the returned count
  // afterwards.
  if ((header.flags & kZPHKeyFrame) != 0) AddSoundSeekEntry(soundCursor_, frameCounter, chunkOffset);
  if (!decode || !soundOpen_) return header.sampleCount;
  const ZPHSoundInfo &info = media_.soundInfo;
  // The limit also bounds the allocation below, whose size comes from the stream: 1000 samples of
  // 16-bit stereo need 4000 bytes.
  if (header.sampleCount == 0 || header.sampleCount > kZPHDefaultMaxFrameSamples) return header.sampleCount;
  const uint64_t bytes = uint64_t{header.sampleCount} * info.channelCount * (info.bitsPerSample / 8);
  if (bytes == 0) return header.sampleCount;
  try {
    out.assign(bytes, 0);
  } catch (const std::bad_alloc &) {
    return header.sampleCount;
  }
  bitStream_->SetInputStream(&media_);
  if (soundDecoder_.DecodeFrame(bitStream_.get(), header, out.data()) == 0) *decoded = true;
  // Detached because DecodeFrameBuffer shares this bit stream and gives it another input.
  bitStream_->SetInputStream(nullptr);
  return header.sampleCount;
}

// Sound blocks on the way to the next frame are handled here, so sound is written ahead of the
// picture by as much as the queue holds.
MGLMovieFilePlayer::PreloadBuffer *MGLMovieFilePlayer::ReadStreamFrame(uint64_t cursor) {
  if (!open_) return nullptr;
  (void)cursor;
  for (uint32_t passed = 0; passed < kChunkGiveUp; ++passed) {
    // Taken before the descent, so it marks the chunk's 16-byte header. With streamLength_ 1000
    // and a chunk at 900, the payload may have up to 84 bytes; the first half of the test below
    // keeps the subtraction from wrapping.
    const int64_t offset = StreamPosition();
    if (media_.DescendChunk(nullptr) != 0) return nullptr;
    const SSystem::SChunkFile::ChunkEntry *chunk = media_.GetCurrentChunk();
    const uint64_t id = chunk->id;
    // A chunk that reaches past the bytes of the stream ends it.
    if (static_cast<uint64_t>(offset) + 16 > streamLength_ || chunk->length > streamLength_ - static_cast<uint64_t>(offset) - 16) {
      media_.AscendChunk();
      SeekStream(static_cast<int64_t>(streamLength_));
      return nullptr;
    }
    const bool frame = SSystem::SChunkFile::IsChunkID(id, kMediaImageFrameChunk) ||
                       SSystem::SChunkFile::IsChunkID(id, kMediaDifferenceFrameChunk);
    if (frame || SSystem::SChunkFile::IsChunkID(id, kMediaPaletteChunk)) {
      // A palette gets the number of the frame that follows it, because readCursor_ moves on for
      // frames alone. SeekKeyFrame relies on this.
      PreloadBuffer *buffer = ReadPayload(readCursor_);
      media_.AscendChunk();
      if (buffer == nullptr) {
        SeekStream(static_cast<int64_t>(streamLength_));
        return nullptr;
      }
      if (frame) {
        const uint64_t next = ++readCursor_;
        // With an interval of 10, the place right behind frame 9 is stored for frame 10, so
        // palettes and sound between the two are read again after a seek.
        if (IsKeyPosition(next)) AddKeyFrameEntry(next, soundCursor_, StreamPosition());
      }
      return buffer;
    }
    if (SSystem::SChunkFile::IsChunkID(id, kMediaSoundStreamChunk)) {
      bool decoded = false;
      const uint64_t samples = ReadSoundBlock(offset, readCursor_, soundOpen_ && feeding_, soundScratch_, &decoded);
      if (decoded) WriteSoundData(soundScratch_.data(), soundScratch_.size());
      soundCursor_ += samples;
    }
    media_.AscendChunk();
  }
  // So many foreign chunks in a row end the stream for good, not just this read.
  SeekStream(static_cast<int64_t>(streamLength_));
  return nullptr;
}

// Adds one chunk at most. TakeNextFrame calls it before and after taking, so a queue emptied by a
// seek fills up gradually over the following steps.
void MGLMovieFilePlayer::TopUpQueue() {
  if (queue_.size() >= kPreloadLimit) return;
  if (PreloadBuffer *buffer = ReadStreamFrame(readCursor_)) queue_.push_back(buffer);
}

MGLMovieFilePlayer::PreloadBuffer *MGLMovieFilePlayer::TakeNextFrame() {
  if (!open_) return nullptr;
  TopUpQueue();
  PreloadBuffer *taken = nullptr;
  // A positive count is the number of buffers at the front whose later reference has already been
  // handed out.
  if (pendingBidirectional_ != 0) {
    if (!queue_.empty()) {
      taken = queue_.front();
      queue_.erase(queue_.begin());
      if (pendingBidirectional_ > 0) --pendingBidirectional_;
    }
  } else {
    // Lets the first buffer that is not bidirectional overtake those before it: B1 B2 P3 yields P3
    // with a count of 2, then B1 and B2, then a new search. If the queue holds none, more is read,
    // even past kPreloadLimit.
    for (;;) {
      size_t i = 0;
      while (i < queue_.size() && IsBidirectional(queue_[i])) ++i;
      if (i < queue_.size()) {
        taken = queue_[i];
        queue_.erase(queue_.begin() + static_cast<ptrdiff_t>(i));
        pendingBidirectional_ = static_cast<int64_t>(i);
        break;
      }
      PreloadBuffer *more = ReadStreamFrame(readCursor_);
      if (more == nullptr) break;
      queue_.push_back(more);
    }
  }
  TopUpQueue();
  return taken;
}

void MGLMovieFilePlayer::ApplyPalette(PreloadBuffer *buffer) {
  if (buffer == nullptr || !SSystem::SChunkFile::IsChunkID(buffer->id, kMediaPaletteChunk)) return;
  // Incomplete entries are dropped and bytes beyond 1024 ignored: 1023 bytes give 255 entries.
  const uint32_t bytes = std::min<uint32_t>(buffer->count, kPaletteBytes);
  paletteCount_ = bytes / 4;
  if (paletteCount_ != 0) std::memcpy(palette_, buffer->items, size_t{paletteCount_} * 4);
  for (FrameImage &slot : images_) {
    if (slot.image != nullptr) slot.image->SetPaletteTable(palette_, paletteCount_);
  }
}

// The buffer stays the caller's to delete.
void MGLMovieFilePlayer::DecodeFrameBuffer(PreloadBuffer *buffer, uint32_t flags) {
  if (buffer == nullptr || !open_) return;
  if (!IsFrameBuffer(buffer)) {
    ApplyPalette(buffer);
    return;
  }
  const bool key = SSystem::SChunkFile::IsChunkID(buffer->id, kMediaImageFrameChunk);
  // Bit 0 of the flags given to Open stays in force even if SetDecodeFlags clears it later.
  uint32_t decoding = keptBit0_ | flags;
  if (key) {
    decodeFlags_ &= ~kDecodeDifference;
    decoding |= decodeFlags_;
    // Cleared after the copy, so this key frame still sees a stored skipping flag and the frames
    // after it do not.
    decodeFlags_ &= ~kDecodeSkipping;
  } else {
    decoding |= decodeFlags_ | kDecodeDifference;
  }

  uint32_t output;
  if (IsLossless()) {
    output = currentBuffer_;
  } else if (key) {
    // Overwrites the older reference and keeps the newer one, which bidirectional frames shown
    // before this key frame still need.
    currentBuffer_ ^= 1;
    output = currentBuffer_;
  } else if (!IsBidirectional(buffer)) {
    // The reference is taken before the swap; otherwise the frame would be predicted from the
    // picture it overwrites.
    FrameImage &reference = images_[currentBuffer_];
    reference.image->GetImageInfo(&reference.info);
    imageDecoder_.firstReference = reference.info;
    imageDecoder_.firstReferencePixels = reference.pixels;
    imageDecoder_.secondReference = {};
    imageDecoder_.secondReferencePixels = nullptr;
    currentBuffer_ ^= 1;
    output = currentBuffer_;
  } else {
    // No swap here: bidirectional frames in a row share the same pair, and slot 2 is never a
    // reference.
    FrameImage &earlier = images_[currentBuffer_ ^ 1];
    FrameImage &later = images_[currentBuffer_];
    earlier.image->GetImageInfo(&earlier.info);
    later.image->GetImageInfo(&later.info);
    imageDecoder_.firstReference = earlier.info;
    imageDecoder_.firstReferencePixels = earlier.pixels;
    imageDecoder_.secondReference = later.info;
    imageDecoder_.secondReferencePixels = later.pixels;
    output = 2;
  }
  FrameImage &out = images_[output];
  if (out.image == nullptr) return;
  out.image->GetImageInfo(&out.info);

  // For a bidirectional frame the half-pixel target is the output slot itself. In lossless coding
  // slot 3 is empty, so there is no such target.
  const uint32_t halfIndex = output == 0 ? 3 : output == 1 ? 4 : 2;
  FrameImage *half = images_[halfIndex].image != nullptr ? &images_[halfIndex] : nullptr;
  if (half != nullptr) {
    half->image->GetImageInfo(&half->info);
    imageDecoder_.halfPixelTarget = half->info;
    imageDecoder_.halfPixelTargetPixels = half->pixels;
  } else {
    imageDecoder_.halfPixelTarget = {};
    imageDecoder_.halfPixelTargetPixels = nullptr;
  }

  buffer->Seek(0, 0);
  bitStream_->SetInputStream(buffer);
  imageDecoder_.DecodeFrame(out.info, out.pixels, bitStream_.get(), decoding);
  bitStream_->SetInputStream(nullptr);
  ++framesDecoded_;

  const auto number = static_cast<int64_t>(buffer->frame);
  // Tested again after the decoder has run. If the pointer is still set, the half-pixel picture
  // takes the frame's number, so GetDisplayedImage prefers it, and it is the one flushed.
  if (half != nullptr && imageDecoder_.halfPixelTargetPixels != nullptr) {
    half->frame = number;
    half->image->FlushBuffer(MovenaGL::lockReadWrite);
  } else {
    out.image->FlushBuffer(MovenaGL::lockReadWrite);
  }
  out.frame = number;
}

// Moves skip + 1 places in display order, one for each frame taken. With I0 B1 B2 P3 and frame 0
// shown, P3 is already decoded, so a skip of 1 drops B1 and shows B2.
void MGLMovieFilePlayer::AdvanceFrames(uint64_t skip) {
  if (!open_) return;
  lastSkip_ = skip;
  std::vector<PreloadBuffer *> skipped;
  for (uint64_t n = 0; n < skip;) {
    PreloadBuffer *buffer = TakeNextFrame();
    // Once nothing comes, nothing more will: the rest of the skip would only count ends.
    if (buffer == nullptr) break;
    if (!IsFrameBuffer(buffer)) {
      ApplyPalette(buffer);
      delete buffer;
      continue;
    }
    ++n;
    // No picture is predicted from a bidirectional frame, so it can go undecoded; the others are
    // kept as possible references.
    if (IsBidirectional(buffer)) {
      delete buffer;
      continue;
    }
    skipped.push_back(buffer);
  }

  PreloadBuffer *target = nullptr;
  for (;;) {
    target = TakeNextFrame();
    if (target == nullptr || IsFrameBuffer(target)) break;
    ApplyPalette(target);
    delete target;
  }
  // At the end the newest picture is shown. In lossy coding the last reference was decoded a step
  // before its turn and now just becomes the displayed one.
  if (target == nullptr) {
    const uint64_t last = GetFrameCount() == 0 ? 0 : GetFrameCount() - 1;
    images_[currentBuffer_].frame = static_cast<int64_t>(last);
    displayed_ = last;
    for (PreloadBuffer *buffer : skipped) delete buffer;
    return;
  }

  const bool lossless = IsLossless();
  const bool targetKey = SSystem::SChunkFile::IsChunkID(target->id, kMediaImageFrameChunk);
  if (!skipped.empty()) {
    size_t from = 0;
    // A lossless key frame needs nothing from the skipped ones. A lossy key target does, because
    // the picture shown with it is the reference before it.
    if (lossless && targetKey) {
      from = skipped.size();
    } else {
      // Finds the last key frame, where decoding can usually start: of P3 I6 P9, P3 is left out.
      size_t k = skipped.size();
      for (size_t i = skipped.size(); i-- > 0;) {
        if (SSystem::SChunkFile::IsChunkID(skipped[i]->id, kMediaImageFrameChunk)) {
          k = i;
          break;
        }
      }
      if (k < skipped.size()) {
        if (!lossless) {
          // A bidirectional target right after the key frame also needs the reference before that
          // key frame, so then `from` stays 0 and all are decoded.
          if (!(k == skipped.size() - 1 && IsBidirectional(target))) {
            DecodeFrameBuffer(skipped[k], kDecodeSkipping);
            from = k + 1;
          }
        } else {
          from = k;
        }
      }
    }
    for (size_t i = 0; i < skipped.size(); ++i) {
      if (i >= from) DecodeFrameBuffer(skipped[i], kDecodeSkipping);
      delete skipped[i];
    }
  }

  const bool bidirectional = IsBidirectional(target);
  DecodeFrameBuffer(target, skip != 0 ? kDecodeSkipping : 0);
  // A lossy reference is decoded ahead of its turn, so the picture due now is the previous one, in
  // the other slot after the swap: decoding P3 after I0 shows frame 0.
  int64_t shown;
  if (lossless) shown = images_[currentBuffer_].frame;
  else if (bidirectional) shown = images_[2].frame;
  else shown = images_[currentBuffer_ ^ 1].frame;
  displayed_ = shown < 0 ? 0 : static_cast<uint64_t>(shown);
  delete target;
}

// Brings the queue or the reader to a key frame without changing displayed_; callers follow with
// AdvanceFrames(0) to show it.
void MGLMovieFilePlayer::SeekKeyFrame(uint64_t frame, uint64_t cursor) {
  if (!open_) return;
  ++seekCount_;
  lastSeekFrame_ = frame;
  // Drops buffers until the wanted key frame leads, which spares a stream seek when it is already
  // queued. Palettes carrying its number come before it and are applied before being deleted.
  while (!queue_.empty()) {
    PreloadBuffer *head = queue_.front();
    if (head->frame == frame && SSystem::SChunkFile::IsChunkID(head->id, kMediaImageFrameChunk)) break;
    queue_.erase(queue_.begin());
    if (head->frame == frame) ApplyPalette(head);
    delete head;
  }
  if (queue_.empty()) {
    auto found = std::lower_bound(keyFrames_.begin(), keyFrames_.end(), frame,
                                  [](const KeyFrameEntry &e, uint64_t f) { return e.frame < f; });
    if (found != keyFrames_.end() && found->frame == frame) {
      SeekStream(found->offset);
      // Both cursors go with the offset; otherwise the next frames would get wrong numbers and the
      // sound seek points wrong positions.
      readCursor_ = frame;
      soundCursor_ = found->soundPosition;
    } else {
      if (cursor > frame || readCursor_ > frame) {
        // Behind the reader and not recorded: walk again from the start.
        SeekStream(keyFrames_.empty() ? 0 : keyFrames_.front().offset);
        readCursor_ = 0;
        soundCursor_ = 0;
      }
      bool reached = readCursor_ == frame;
      // Walks on without decoding and records seek points on the way. The count restarts at each
      // frame, so it takes 1024 other chunks in a row to give up.
      for (uint32_t passed = 0; !reached && passed < kChunkGiveUp;) {
        const int64_t offset = StreamPosition();
        if (media_.DescendChunk(nullptr) != 0) break;
        const uint64_t id = media_.GetCurrentChunk()->id;
        if (SSystem::SChunkFile::IsChunkID(id, kMediaImageFrameChunk) ||
            SSystem::SChunkFile::IsChunkID(id, kMediaDifferenceFrameChunk)) {
          media_.AscendChunk();
          const uint64_t next = ++readCursor_;
          if (IsKeyPosition(next)) AddKeyFrameEntry(next, soundCursor_, StreamPosition());
          reached = next == frame;
          passed = 0;
          continue;
        }
        if (SSystem::SChunkFile::IsChunkID(id, kMediaSoundStreamChunk)) {
          bool decoded = false;
          soundCursor_ += ReadSoundBlock(offset, readCursor_, false, soundScratch_, &decoded);
        }
        media_.AscendChunk();
        ++passed;
      }
      // The reader goes back to frame 0 rather than staying at an arbitrary place; the caller is
      // not told.
      if (!reached) {
        readCursor_ = 0;
        soundCursor_ = 0;
        SeekStream(keyFrames_.empty() ? 0 : keyFrames_.front().offset);
      }
    }
  }
  // A lossy key frame must be in a reference slot before AdvanceFrames decodes the next one and
  // shows this one. The count is cleared because the buffers it referred to are gone.
  if (!IsLossless()) {
    pendingBidirectional_ = 0;
    PreloadBuffer *first = TakeNextFrame();
    DecodeFrameBuffer(first, 0);
    delete first;
  }
}

// Fills the queue to its limit at once, unlike an ordinary step, and then shows frame 0.
void MGLMovieFilePlayer::Rewind() {
  if (!open_) return;
  SeekKeyFrame(0, readCursor_);
  while (queue_.size() < kPreloadLimit) {
    PreloadBuffer *buffer = ReadStreamFrame(readCursor_);
    if (buffer == nullptr) break;
    queue_.push_back(buffer);
  }
  AdvanceFrames(0);
}

void MGLMovieFilePlayer::GoToFrame(uint64_t target) {
  if (!open_) return;
  const uint64_t d = displayed_;
  const uint64_t i = GetKeyFrameInterval();
  if (target == d) return;
  // With an interval of 10, going from 5 to 27 seeks to 20, shows it and advances with a skip of
  // 6; going from 22 to 27 just advances with a skip of 4.
  if (target < d || (i != 0 && target / i != d / i)) {
    // Nothing in this method starts the feed again; that takes a call of StartSoundFeed.
    if (feeding_) StopSoundFeed();
    const uint64_t v = i == 0 ? 0 : target - target % i;
    SeekKeyFrame(v, readCursor_);
    AdvanceFrames(0);
    if (v < target) AdvanceFrames(target - v - 1);
  } else {
    AdvanceFrames(target - d - 1);
  }
}

// Catches up the sound from the given frame to the reader's present position; ReadStreamFrame
// decodes later blocks as it reaches them.
void MGLMovieFilePlayer::FeedSound(uint64_t frame) {
  if (!open_ || !soundOpen_ || !feeding_) return;
  const uint64_t p = FrameTime(frame) * media_.soundInfo.samplesPerSecond / 1000;
  SoundSeekEntry start{0, 0, keyFrames_.empty() ? 0 : keyFrames_.front().offset};
  auto after = std::upper_bound(soundSeeks_.begin(), soundSeeks_.end(), p,
                                [](uint64_t v, const SoundSeekEntry &e) { return v < e.soundPosition; });
  // Takes the last seek point not after p: with points at 0, 8000 and 16000 and p at 10000,
  // decoding starts at 8000.
  if (after != soundSeeks_.begin()) start = *(after - 1);

  const int64_t r = StreamPosition();
  const uint64_t savedCursor = soundCursor_;
  SeekStream(start.offset);
  // ReadSoundBlock records seek points from soundCursor_, so it has to match the new offset during
  // this walk.
  soundCursor_ = start.soundPosition;
  uint64_t counter = start.frame;
  const ZPHSoundInfo &info = media_.soundInfo;
  const uint64_t frameBytes = uint64_t{info.channelCount} * (info.bitsPerSample / 8);
  // Every pass moves the reader on by at least a chunk header, so the walk ends.
  while (StreamPosition() < r) {
    const int64_t offset = StreamPosition();
    if (media_.DescendChunk(nullptr) != 0) break;
    const uint64_t id = media_.GetCurrentChunk()->id;
    if (SSystem::SChunkFile::IsChunkID(id, kMediaImageFrameChunk) ||
        SSystem::SChunkFile::IsChunkID(id, kMediaDifferenceFrameChunk)) {
      media_.AscendChunk();
      ++counter;
      if (IsKeyPosition(counter)) AddKeyFrameEntry(counter, soundCursor_, StreamPosition());
      continue;
    }
    if (SSystem::SChunkFile::IsChunkID(id, kMediaSoundStreamChunk)) {
      bool decoded = false;
      const uint64_t blockStart = soundCursor_;
      const uint64_t samples = ReadSoundBlock(offset, counter, true, soundScratch_, &decoded);
      // Blocks before p are decoded but not written, and one that straddles p is cut: with p 22050
      // and a 16-bit stereo block of 2000 samples from 21000, 1050 * 4 = 4200 bytes are skipped.
      if (decoded && blockStart + samples > p) {
        const uint64_t skipBytes = blockStart >= p ? 0 : (p - blockStart) * frameBytes;
        if (skipBytes < soundScratch_.size()) WriteSoundData(soundScratch_.data() + skipBytes, soundScratch_.size() - skipBytes);
      }
      soundCursor_ += samples;
    }
    media_.AscendChunk();
  }
  // Puts the reader back so that the next read carries on without a gap. readCursor_ needs no
  // restoring, as the walk counted frames in `counter`.
  SeekStream(r);
  soundCursor_ = savedCursor;
}

}  // namespace OLBIN
