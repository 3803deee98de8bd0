/*
 * Turns the frame reader's output into blocks for the decoder interface. A seek is only noted, and
 * DecodeNext either carries it out or takes the next queued frame. A seek can land inside a frame,
 * so blockOffset_ marks where the wanted bytes begin, and both the returned size and
 * ReadDecodedBuffer count from there.
 */
#include "common/movenagl/audio/mgl_zph_audio_decoder.h"

#include <algorithm>
#include <cstring>

#include "media/description_tag_list.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLZPHAudioDecoder, "MovenaGL::MGLZPHAudioDecoder", MGLAudioDecoderInterface)

bool MGLZPHAudioDecoder::IsLoadableFileExtension(const wchar_t *extension) {
  if (extension == nullptr) return false;
  const wchar_t *want = L"zph";
  // A shorter string fails at its terminator, before anything behind it is read.
  for (int i = 0; i < 3; ++i) {
    wchar_t c = extension[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != want[i]) return false;
  }
  return extension[3] == 0;
}

MGLAudioDecoderInterface *MGLZPHAudioDecoder::NewDecoder() { return new MGLZPHAudioDecoder; }

int32_t MGLZPHAudioDecoder::Create(SSystem::SFileInterface *file, bool ownsFile) {
  const int32_t result = player_.Open(file, ownsFile);
  if (result == 0) {
    // Playback has to begin with a seek to sample 0, because the sequential path in DecodeNext
    // takes a frame at position 0 for the end of the sound.
    seekPending_ = true;
    seekTarget_ = 0;
  }
  return result;
}

int32_t MGLZPHAudioDecoder::Close() {
  player_.Close();
  return 0;
}

int32_t MGLZPHAudioDecoder::GetFormat(MGLSoundFormat &format) {
  const OLBIN::ZPHSoundInfo &info = player_.GetSoundInfo();
  format.format = 0;
  format.frequency = info.samplesPerSecond;
  format.channels = info.channelCount;
  format.bitsPerSample = info.bitsPerSample;
  return 0;
}

int32_t MGLZPHAudioDecoder::GetOptinalInfo(MGLAudioOptionalInfo &info) {
  info.flags = 0;
  OLBIN::MGLMediaFile &media = player_.GetMediaFile();
  // A file without a description is still a success, with no flags set.
  if (!player_.IsOpen() || (media.presence & OLBIN::MGLMediaFile::kHasDescription) == 0) return 0;
  SSystem::SString text(media.description);
  OLBIN::DescriptionTagList tags;
  tags.Parse(text.GetWideCharArray());
  const OLBIN::DescriptionTagList::Tag *rewind = tags.FindTag(L"rewind-point");
  // The loop start is looked up only when its tag has a value, so files without one get no loop
  // start flag.
  if (rewind != nullptr && !rewind->value.IsEmpty()) {
    info.loopStart = tags.GetRewindPoint(0);
    if (info.loopStart >= 0) info.flags |= MGLAudioOptionalInfo::flagLoopStart;
  }
  // A negative value may remain in the field; the flag decides whether it counts.
  info.loopEnd = tags.GetEndLoopPoint();
  if (info.loopEnd >= 0) info.flags |= MGLAudioOptionalInfo::flagLoopEnd;
  const struct {
    const wchar_t *name;
    uint64_t flag;
    SSystem::SString *field;
  } texts[] = {{L"title", MGLAudioOptionalInfo::flagTitle, &info.title},
               {L"vocal-player", MGLAudioOptionalInfo::flagVocalPlayer, &info.vocalPlayer},
               {L"composer", MGLAudioOptionalInfo::flagComposer, &info.composer},
               {L"arranger", MGLAudioOptionalInfo::flagArranger, &info.arranger}};
  for (const auto &text_tag : texts) {
    // A tag that is present sets its flag even when its text is empty.
    if (const OLBIN::DescriptionTagList::Tag *tag = tags.FindTag(text_tag.name)) {
      *text_tag.field = tag->value;
      info.flags |= text_tag.flag;
    }
  }
  return 0;
}

uint64_t MGLZPHAudioDecoder::GetTotalLength() { return player_.GetSoundInfo().totalSamples; }

int32_t MGLZPHAudioDecoder::SeekPosition(uint64_t sample) {
  // The target is not checked here, and of several seeks before the next block the last one wins.
  seekPending_ = true;
  seekTarget_ = sample;
  return 0;
}

uint64_t MGLZPHAudioDecoder::DecodeNext() {
  // Frames taken in sequence are used from their first byte; only a seek sets another offset.
  blockOffset_ = 0;
  if (seekPending_) {
    // On failure seekPending_ stays set, so the next call tries the same target again.
    if (player_.SeekAndDecode(seekTarget_, block_, blockOffset_) == nullptr) {
      block_.clear();
      return 0;
    }
    seekPending_ = false;
  } else {
    player_.FillEmptyQueue();
    // The position is checked before decoding, so the wrapped frame stays queued and further calls
    // keep returning 0 until a seek.
    const OLBIN::MGLSoundFilePlayer::PreloadBuffer *first = player_.GetQueued(0);
    // The reader has wrapped to its first frame: the sound has ended.
    if (first == nullptr || first->position == 0 || player_.DecodeNextFrame(block_) == nullptr) {
      block_.clear();
      return 0;
    }
  }
  // Bytes before the sought sample are not counted: an 8192-byte frame with offset 1000 gives
  // 7192.
  return block_.size() > blockOffset_ ? block_.size() - blockOffset_ : 0;
}

uint64_t MGLZPHAudioDecoder::ReadDecodedBuffer(void *destination, uint64_t count, uint64_t offset) {
  // The caller's offset counts from the sought sample: 200 with a block offset of 1000 reads from
  // byte 1200.
  const uint64_t start = uint64_t{blockOffset_} + offset;
  if (start >= block_.size()) return 0;
  const uint64_t n = std::min<uint64_t>(count, block_.size() - start);
  std::memcpy(destination, block_.data() + start, n);
  return n;
}

}  // namespace MovenaGL
