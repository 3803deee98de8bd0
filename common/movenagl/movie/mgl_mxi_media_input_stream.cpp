/*
 * Serves the sound and the pictures of one movie to a caller that pulls them. The OpenSoundOutput
 * hook records the format and sets audio_, and PCM decoded from then on collects in queue_ until
 * ReadAudio takes it. ReadFrame copies the displayed picture and then moves the movie on, so
 * reading pictures is also what brings in more sound. Open and SeekFrame empty the queue and start
 * the feed again from the displayed frame.
 */
#include "common/movenagl/movie/mgl_mxi_media_input_stream.h"

#include <algorithm>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"
#include "media/description_tag_list.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLMXIMediaInputStream, "MovenaGL::MGLMXIMediaInputStream", MGLAudioInputStream,
                            MGLVideoInputStream, OLBIN::MGLMovieFilePlayer)

MGLMXIMediaInputStream::~MGLMXIMediaInputStream() {
  // Close here, while this class's hooks are still the ones the movie calls.
  Close();
}

int32_t MGLMXIMediaInputStream::Open(SSystem::SFileInterface *file, bool ownsFile) {
  // Only OpenSoundOutput sets audio_ again, so after the base Open below it tells whether the new
  // movie brought sound.
  if (audio_) {
    feeding_ = false;
    audio_ = false;
  }
  queue_.ReleaseBlocks();
  OLBIN::MGLMovieFilePlayer::Close();
  if (OLBIN::MGLMovieFilePlayer::Open(file, ownsFile, 1) != 0) return 1;
  if (audio_ && soundOpen_) {
    feeding_ = true;
    FeedSound(GetDisplayedFrame());
  }
  return 0;
}

void MGLMXIMediaInputStream::Close() {
  audio_ = false;
  feeding_ = false;
  queue_.ReleaseBlocks();
  OLBIN::MGLMovieFilePlayer::Close();
}

bool MGLMXIMediaInputStream::OpenSoundOutput(uint32_t channels, uint32_t samplesPerSecond, uint32_t bitsPerSample) {
  audio_ = true;
  format_ = MGLSoundFormat{0, samplesPerSecond, channels, bitsPerSample};
  queue_.ReleaseBlocks();
  return true;
}

int32_t MGLMXIMediaInputStream::GetAudioFormat(MGLSoundFormat &format) {
  if (!audio_) return 1;
  format = format_;
  return 0;
}

int32_t MGLMXIMediaInputStream::GetAudioOptinalInfo(MGLMediaOptionalInfo &info) {
  info.m_nFlags = 0;
  return 0;
}

// The length is in samples. A closed movie and one without sound information both give 0.
int64_t MGLMXIMediaInputStream::GetAudioLength() {
  if (!IsOpen() || (GetMediaFile().presence & OLBIN::MGLMediaFile::kHasSoundInfo) == 0) return 0;
  return GetSoundInfo().totalSamples;
}

uint64_t MGLMXIMediaInputStream::ReadAudio(void *destination, uint64_t samples, uint64_t *remainder) {
  if (remainder != nullptr) *remainder = 0;
  const uint64_t bits = uint64_t{format_.bitsPerSample} * format_.channels;
  // Fewer than 8 bits per sample frame would make frameBytes 0 and the divisions below fail.
  if (!audio_ || bits < 8 || destination == nullptr) return 0;
  const uint64_t frameBytes = bits / 8;
  // A huge request is cut to the largest whole number of frames that fits 64 bits, so the product
  // can't wrap to a small one.
  const uint64_t wanted = samples > UINT64_MAX / frameBytes ? UINT64_MAX / frameBytes * frameBytes : samples * frameBytes;
  // Only whole sample frames leave the queue; a partial one stays for the next read.
  const uint64_t whole = std::min(wanted, queue_.GetLength()) / frameBytes * frameBytes;
  // With 16-bit stereo a frame is 4 bytes: asking for 10 frames with 23 bytes queued reads 20
  // bytes and returns 5, and 3 bytes stay queued.
  const uint64_t got = whole == 0 ? 0 : queue_.Read(destination, whole);
  return got / frameBytes;
}

int32_t MGLMXIMediaInputStream::GetImageFormat(MGLImageBufferInfo &info) {
  MGLImageObject *image = IsOpen() ? GetDisplayedImage() : nullptr;
  if (image == nullptr) return 1;
  return image->GetImageInfo(&info);
}

// Returns 0 even when there is no description; the caller learns from m_nFlags which fields were
// filled.
int32_t MGLMXIMediaInputStream::GetVideoOptinalInfo(MGLMediaOptionalInfo &info) {
  info.m_nFlags = 0;
  if (!IsOpen() || (GetMediaFile().presence & OLBIN::MGLMediaFile::kHasDescription) == 0) return 0;
  OLBIN::DescriptionTagList tags;
  SSystem::SString text = GetMediaFile().description;
  tags.Parse(text.GetWideCharArray());
  // A negative answer means no loop point; 0 is a real one, the first frame.
  const int64_t start = tags.GetRewindPoint(0);
  if (start >= 0) {
    info.m_nFlags |= MGLMediaOptionalInfo::flagLoopStart;
    info.m_nLoopStart = start;
  }
  const int64_t end = tags.GetEndLoopPoint();
  if (end >= 0) {
    info.m_nFlags |= MGLMediaOptionalInfo::flagLoopEnd;
    info.m_nLoopEnd = end;
  }
  const struct {
    const wchar_t *name;
    uint64_t flag;
    SSystem::SString MGLMediaOptionalInfo::*field;
  } fields[] = {
      {L"title", MGLMediaOptionalInfo::flagTitle, &MGLMediaOptionalInfo::m_strTitle},
      {L"vocal-player", MGLMediaOptionalInfo::flagVocalPlayer, &MGLMediaOptionalInfo::m_strPlayer},
      {L"composer", MGLMediaOptionalInfo::flagComposer, &MGLMediaOptionalInfo::m_strComposer},
      {L"arranger", MGLMediaOptionalInfo::flagArranger, &MGLMediaOptionalInfo::m_strArranger},
  };
  // For each field the first tag with a value wins: an empty one is passed over and later
  // duplicates are ignored.
  for (const auto &field : fields) {
    for (uint32_t i = 0; i < tags.GetCount(); ++i) {
      const OLBIN::DescriptionTagList::Tag *tag = tags.GetTag(i);
      if (tag->name.Compare(field.name) != 0 || tag->value.IsEmpty()) continue;
      info.m_nFlags |= field.flag;
      info.*field.field = tag->value;
      break;
    }
  }
  return 0;
}

int32_t MGLMXIMediaInputStream::ReadFrame(const MGLImageBufferInfo &info, void *pixels) {
  MGLImageObject *image = IsOpen() ? GetDisplayedImage() : nullptr;
  if (image == nullptr) return 1;
  const int32_t result = image->ReadFrameBuffer(&info, pixels, image->GetSelectedFrame(nullptr), 0);
  // Advancing replaces the displayed picture, so it comes after the copy. It happens even when the
  // copy failed, and the copy's result is what the caller gets.
  AdvanceFrames(0);
  return result;
}

int32_t MGLMXIMediaInputStream::SeekFrame(int64_t frame) {
  if (!IsOpen()) return 0;
  // Sound queued for the old place is dropped before the jump, so the next ReadAudio starts at the
  // frame landed on.
  if (audio_) {
    feeding_ = false;
    queue_.ReleaseBlocks();
  }
  GoToFrame(frame < 0 ? 0 : static_cast<uint64_t>(frame));
  if (audio_ && soundOpen_) {
    feeding_ = true;
    FeedSound(GetDisplayedFrame());
  }
  return 0;
}

}  // namespace MovenaGL
