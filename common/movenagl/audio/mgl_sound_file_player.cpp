/*
 * Pulls compressed sound frames one after another from a chunked media file and turns them into
 * blocks of PCM. Reading runs ahead of decoding: frames wait undecoded in a short queue, while
 * cursor_ holds the sample at which the next frame read will start. At the end of the stream
 * reading returns to the first frame, so sequential decoding loops. Key frames met on the way
 * enter a sorted seek table, from which a seek picks the place to start decoding towards its
 * target.
 */
#include "common/movenagl/audio/mgl_sound_file_player.h"

#include <algorithm>
#include <cstring>

#include "common/movenagl/codec/zph_sound_tables.h"
#include "media/mgl_decode_bit_stream.h"

namespace OLBIN {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSoundFilePlayer, "OLBIN::MGLSoundFilePlayer", BSLObject)

MGLSoundFilePlayer::MGLSoundFilePlayer() = default;

MGLSoundFilePlayer::~MGLSoundFilePlayer() { Close(); }

// On failure the file stays with the caller, because file_ and ownsFile_ are set only after
// container and decoder have accepted it.
int32_t MGLSoundFilePlayer::Open(SSystem::SFileInterface *file, bool ownsFile) {
  Close();
  if (file == nullptr) return 1;
  // The container never owns the file: a failure must leave it to the caller, and this
  // reader deletes it itself when it was handed over.
  if (media_.Open(file, MGLMediaFile::kOpenStream, false, 0) != 0 ||
      (media_.presence & MGLMediaFile::kHasSoundInfo) == 0 || decoder_.Initialize(media_.soundInfo) != 0) {
    media_.Close();
    decoder_.ReleaseBuffers();
    return 1;
  }
  file_ = file;
  ownsFile_ = ownsFile;
  hasStream_ = true;
  queue_.reserve(kQueueCapacity);
  cursor_ = 0;
  if (Frame first = ReadSoundFrame(cursor_)) {
    cursor_ += first->header.sampleCount;
    QueuePreloadBuffer(std::move(first));
  }
  return 0;
}

// The container is closed before the file it reads from is deleted. Resetting file_ and ownsFile_
// keeps a repeated call from deleting the file twice.
void MGLSoundFilePlayer::Close() {
  ClearQueue();
  seekTable_.clear();
  decoder_.ReleaseBuffers();
  hasStream_ = false;
  media_.Close();
  if (ownsFile_) delete file_;
  file_ = nullptr;
  ownsFile_ = false;
  cursor_ = 0;
}

// PCM size of one frame: 1024 samples of 2 channels at 16 bits give 1024 * 2 * 16 / 8 = 4096
// bytes.
uint64_t MGLSoundFilePlayer::BlockBytes(const ZPHFrameHeader &header) const {
  const ZPHSoundInfo &info = media_.soundInfo;
  return uint64_t{header.sampleCount} * info.channelCount * info.bitsPerSample / 8;
}

// Keeps the table sorted by sample and free of duplicates, as the binary searches need; a point
// met again after a loop or seek changes nothing.
void MGLSoundFilePlayer::AddSeekPoint(uint64_t sample, int64_t streamPosition) {
  auto at = std::lower_bound(seekTable_.begin(), seekTable_.end(), sample,
                             [](const SeekEntry &entry, uint64_t s) { return entry.sample < s; });
  if (at != seekTable_.end() && at->sample == sample) return;
  seekTable_.insert(at, SeekEntry{sample, streamPosition});
}

// Advancing the cursor past the returned frame is left to the caller; the only change made here is
// the reset to 0 on wrapping.
MGLSoundFilePlayer::Frame MGLSoundFilePlayer::ReadSoundFrame(uint64_t &cursor, bool wrap) {
  if (!hasStream_) return nullptr;
  for (;;) {
    // Taken before descending, so that a later seek to this position can descend into the same
    // chunk again.
    const auto p = static_cast<int64_t>(media_.GetPosition());
    if (media_.DescendChunk(kMediaSoundStreamChunk) != 0) {
      // A cursor still at 0 here means no samples were passed, and wrapping would loop forever.
      if (cursor == 0) return nullptr;
      // The end is recorded too: it closes the range after the last key frame, so a later target
      // in that range needs no scan.
      AddSeekPoint(cursor, p);
      if (!wrap) return nullptr;
      cursor = 0;
      media_.Seek(0, SSystem::SeekBegin);
      continue;
    }
    const uint64_t length = media_.GetLength();
    if (length < sizeof(ZPHFrameHeader)) {
      // A chunk without a whole frame header carries no frame.
      if (media_.AscendChunk() != 0) return nullptr;
      continue;
    }
    Frame frame = std::make_unique<PreloadBuffer>();
    if (media_.Read(&frame->header, sizeof frame->header) != sizeof frame->header) return nullptr;
    const uint64_t rest = length - sizeof(ZPHFrameHeader);
    // Only the bytes present arrive, whatever the chunk states.
    frame->LoadFromStream(&media_, static_cast<int64_t>(std::min<uint64_t>(rest, INT64_MAX)));
    frame->Seek(0, SSystem::SeekBegin);
    frame->position = cursor;
    if (media_.AscendChunk() != 0) return nullptr;
    if ((frame->header.flags & kZPHKeyFrame) != 0) AddSeekPoint(cursor, p);
    return frame;
  }
}

void MGLSoundFilePlayer::FillEmptyQueue() {
  if (!queue_.empty()) return;
  if (Frame frame = ReadSoundFrame(cursor_)) {
    cursor_ += frame->header.sampleCount;
    QueuePreloadBuffer(std::move(frame));
  }
}

bool MGLSoundFilePlayer::IsAtStreamStart() {
  FillEmptyQueue();
  return !queue_.empty() && queue_.front()->position == 0;
}

// Tops up the queue before taking its front; near the end of the stream, frames from the start
// follow the last one.
MGLSoundFilePlayer::Frame MGLSoundFilePlayer::TakeNextFrame() {
  while (queue_.size() < kQueueCapacity) {
    Frame frame = ReadSoundFrame(cursor_);
    if (!frame) break;
    cursor_ += frame->header.sampleCount;
    queue_.push_back(std::move(frame));
  }
  if (queue_.empty()) return nullptr;
  Frame first = std::move(queue_.front());
  queue_.erase(queue_.begin());
  return first;
}

// A full queue drops the frame; the callers here add only to an empty one.
void MGLSoundFilePlayer::QueuePreloadBuffer(Frame frame) {
  if (queue_.size() < kQueueCapacity) queue_.push_back(std::move(frame));
}

bool MGLSoundFilePlayer::DecodeInto(PreloadBuffer &frame, Block &block) {
  // A stated sample count beyond what the decoder takes allocates nothing.
  if (frame.header.sampleCount > kZPHDefaultMaxFrameSamples) return false;
  block.resize(BlockBytes(frame.header));
  frame.Seek(0, SSystem::SeekBegin);
  MGLDecodeBitStream bits(&frame, kBitStreamBytes);
  ++decodedFrames_;
  return decoder_.DecodeFrame(&bits, frame.header, block.data()) == 0;
}

// The result points into the caller's block. Null means either no frame or a failed decode.
uint8_t *MGLSoundFilePlayer::DecodeNextFrame(Block &block) {
  Frame frame = TakeNextFrame();
  if (!frame) return nullptr;
  return DecodeInto(*frame, block) ? block.data() : nullptr;
}

uint8_t *MGLSoundFilePlayer::SeekAndDecode(uint64_t target, Block &block, uint32_t &blockOffset) {
  if (!hasStream_) return nullptr;
  const auto holds = [target](const PreloadBuffer &frame) {
    return frame.position <= target && target - frame.position < frame.header.sampleCount;
  };
  size_t hit = queue_.size();
  size_t key = 0;
  for (size_t j = 0; j < queue_.size(); ++j) {
    // Tested before the hit, so a target frame that is itself a key frame becomes the starting
    // point.
    if ((queue_[j]->header.flags & kZPHKeyFrame) != 0) key = j;
    if (holds(*queue_[j])) {
      hit = j;
      break;
    }
  }
  if (hit < queue_.size()) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(key));
    Block scratch;
    // With key 1 and hit 3, one frame was erased above; frames 1 and 2 are decoded here only to
    // bring the decoder up to date, and frame 3 is taken at the end.
    for (size_t n = hit - key; n > 0; --n) {
      Frame frame = TakeNextFrame();
      if (!frame) return nullptr;
      DecodeInto(*frame, scratch);
    }
  } else {
    ClearQueue();
    // With points at 0, 4096 and 8192, target 5000 gives 8192 here and starts from 4096. Without
    // the 8192 point, an unrecorded key frame could lie nearer the target, so headers are scanned.
    auto after = std::upper_bound(seekTable_.begin(), seekTable_.end(), target,
                                  [](uint64_t s, const SeekEntry &entry) { return s < entry.sample; });
    bool found = after != seekTable_.begin();
    SeekEntry entry{};
    if (found) entry = *(after - 1);
    if (!found || after == seekTable_.end()) {
      // Beyond every known seek point: scan the frame headers on from the last one.
      const SeekEntry start = seekTable_.empty() ? SeekEntry{0, 0} : seekTable_.back();
      cursor_ = start.sample;
      media_.Seek(start.streamPosition, SSystem::SeekBegin);
      bool reached = false;
      for (;;) {
        const auto p = static_cast<int64_t>(media_.GetPosition());
        if (media_.DescendChunk(kMediaSoundStreamChunk) != 0) break;
        ZPHFrameHeader header{};
        const bool whole = media_.GetLength() >= sizeof header && media_.Read(&header, sizeof header) == sizeof header;
        if (media_.AscendChunk() != 0) break;
        if (!whole) continue;
        if ((header.flags & kZPHKeyFrame) != 0) {
          AddSeekPoint(cursor_, p);
          entry = SeekEntry{cursor_, p};
          found = true;
        }
        if (cursor_ <= target && target - cursor_ < header.sampleCount) {
          reached = true;
          break;
        }
        cursor_ += header.sampleCount;
      }
      // A key frame found on the way is no use when the stream ended before the target.
      if (!reached) found = false;
    }
    if (found) {
      cursor_ = entry.sample;
      media_.Seek(entry.streamPosition, SSystem::SeekBegin);
      Block scratch;
      // Without wrapping, a target that is never met ends the loop at the end of the stream.
      while (Frame frame = ReadSoundFrame(cursor_, false)) {
        // Read now because the frame may be moved into the queue before the cursor advances.
        const uint64_t count = frame->header.sampleCount;
        if (holds(*frame)) {
          QueuePreloadBuffer(std::move(frame));
          cursor_ += count;
          break;
        }
        cursor_ += count;
        DecodeInto(*frame, scratch);
      }
    }
  }
  Frame frame = TakeNextFrame();
  // Also rejects a target past the end, where the frame taken is some other one.
  if (!frame || !holds(*frame)) return nullptr;
  const ZPHSoundInfo &info = media_.soundInfo;
  // Target 5000 in a frame at 4096, 2 channels of 16 bits: 904 * 2 * 16 / 8 = byte 3616.
  blockOffset = static_cast<uint32_t>((target - frame->position) * info.channelCount * info.bitsPerSample / 8);
  return DecodeInto(*frame, block) ? block.data() : nullptr;
}

}  // namespace OLBIN
