/*
 * Opens a sound through a decoder, then either decodes it whole into one static PCM buffer or
 * keeps the decoder and feeds the sound player block by block from OnStreamRequest. Open and
 * Create both end in PrepareDecoding, which makes that choice and settles kind_; the sound player
 * itself is opened later, by PrepareSoundPlayer. For a stream, playing and ReadAudio share one
 * decoder, one pending block (pcm_, pcmOffset_) and one position (decoded_), so each moves the
 * other. lock_ covers that shared state when a block is produced, sought or dropped. Close returns
 * the object to the empty state and runs before every new opening.
 */
#include "common/movenagl/audio/mgl_audio_decoding_player.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/movenagl/audio/mgl_threading_audio_decoder.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"
#include "system/file/s_file_interface.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

// Written out rather than by the usual macro: the listener part has a class record but no
// run-time class of its own, so it is answered by hand.
const BSLClassRecord MGLAudioDecodingPlayer::kClassRecord{
    "MovenaGL::MGLAudioDecodingPlayer", BSLRuntimeClassDetail::PrimaryRecord<MGLAudioPlayerInterface>(), nullptr};
const BSLClassRecord *MGLAudioDecodingPlayer::GetRuntimeClass() const { return &kClassRecord; }
const char *MGLAudioDecodingPlayer::GetClassName() const { return kClassRecord.name; }
bool MGLAudioDecodingPlayer::IsKindOf(const BSLClassRecord *cls) const {
  if (BSLRuntimeClassDetail::KindOf<MGLAudioDecodingPlayer, MGLAudioPlayerInterface, MGLAudioBufferReader,
                                    MGLAudioInputStream>(this, cls)) {
    return true;
  }
  return cls != nullptr && cls == &MGLSoundPlayerListener::kClassRecord;
}
void *MGLAudioDecodingPlayer::DynamicCast(const BSLClassRecord *cls) {
  if (void *part = BSLRuntimeClassDetail::Cast<MGLAudioDecodingPlayer, MGLAudioPlayerInterface, MGLAudioBufferReader,
                                               MGLAudioInputStream>(this, cls)) {
    return part;
  }
  // The cast moves the pointer to the listener base, which under multiple inheritance does not lie
  // at the address of this.
  if (cls != nullptr && cls == &MGLSoundPlayerListener::kClassRecord) return static_cast<MGLSoundPlayerListener *>(this);
  return nullptr;
}

// Until SetSharableMutex is called the player holds the system-wide lock; here the mutex is only
// stored and passed on to clones.
MGLAudioDecodingPlayer::MGLAudioDecodingPlayer() : mutex_(SSystem::SystemLock) {
  std::fill(std::begin(volumes_), std::end(volumes_), 1.0f);
}

// Close must run while the members still exist, because it stops the sound player before the
// buffers and the decoder go.
MGLAudioDecodingPlayer::~MGLAudioDecodingPlayer() { Close(); }

// Points ReadBuffer and the memory file at the same bytes without owning them. fileData_ or
// staticPcm_ has to keep those bytes alive until the next call. Null data always gives length 0.
void MGLAudioDecodingPlayer::View(const uint8_t *data, uint64_t length) {
  viewData_ = data;
  viewLength_ = data != nullptr ? length : 0;
  memoryFile_.AttachMemory(const_cast<uint8_t *>(data), viewLength_);
}

MGLError MGLAudioDecodingPlayer::Open(const wchar_t *path, int64_t mode, SSystem::SEnvironmentInterface *environment) {
  Close();
  // kind_ is still kSourceNone after Close, and PrepareDecoding reads that as a file source.
  decoder_.reset(mglOpenAudioDecoder(path, environment));
  if (!decoder_) return 1;
  return PrepareDecoding(mode);
}

MGLError MGLAudioDecodingPlayer::Create(SSystem::SFileInterface *file, bool ownsFile, int64_t mode) {
  Close();
  if (file == nullptr) return 1;
  // An owned file is ours until a decoder takes it, on every path out of here.
  std::unique_ptr<SSystem::SFileInterface> owned(ownsFile ? file : nullptr);
  fileReference_ = file;
  const uint64_t length = file->GetLength();
  // Auto mode compares the size of the file itself here, not of its PCM: with the default
  // threshold of 4194304 bytes a 3000000-byte file is read into memory and a 5000000-byte one is
  // left in place. Clearing the lowest bit makes the second test true for modes 2 and 3, whatever
  // the length.
  const bool inMemory = (mode == modeOpenAuto && length <= threshold_) || (mode & ~int64_t{1}) == 2;
  SSystem::SFileInterface *source = file;
  bool sourceOwned = ownsFile;
  if (inMemory) {
    try {
      fileData_ = std::make_shared<std::vector<uint8_t>>(length, 0);
    } catch (const std::bad_alloc &) {
      fileReference_.Detach();
      return 1;
    } catch (const std::length_error &) {  // more than a vector can hold
      fileReference_.Detach();
      return 1;
    }
    if (length != 0) file->Read(fileData_->data(), length);
    View(fileData_->data(), length);
    fileReference_.Detach();
    // The bytes are copied, so an owned file can be deleted now. The decoder reads memoryFile_
    // instead, a member that must not be handed over as owned.
    owned.reset();
    kind_ = kSourceMemoryStream;
    source = &memoryFile_;
    sourceOwned = false;
  } else {
    streamFile_ = file;
    // Noted before the decoders probe the file and move it, so that a clone can start its
    // duplicate at the same place.
    streamStart_ = file->GetPosition();
  }
  decoder_.reset(mglCreateAudioDecoder(source, sourceOwned));
  if (!decoder_) {
    // Close forgets the file pointer first; an owned file is then deleted as this function
    // returns.
    Close();
    return 1;
  }
  if (sourceOwned) owned.release();  // the decoder owns it now
  return PrepareDecoding(mode);
}

// Decides between static PCM and streaming once decoder_ is set. For 16-bit stereo a sample is 32
// bits: 441000 samples make 1764000 bytes, under the default threshold, so auto mode decodes them
// whole, while 1323000 samples make 5292000 bytes and stream. Modes not tested below always
// stream.
MGLError MGLAudioDecodingPlayer::PrepareDecoding(int64_t mode) {
  decoder_->GetFormat(format_);
  info_ = MGLAudioOptionalInfo{};
  decoder_->GetOptinalInfo(info_);
  total_ = decoder_->GetTotalLength();
  decoded_ = 0;
  const uint64_t bits = BitsPerFrame();
  // A product that would overflow is held at the largest value, so an absurd length fails both
  // size tests and streams instead of wrapping to a small buffer.
  const uint64_t bytes = bits == 0 ? 0 : total_ > UINT64_MAX / bits ? UINT64_MAX : total_ * bits / 8;
  bool whole = false;
  if (mode == modeOpenStatic) {
    whole = bytes <= kStaticLimit;
  } else if (mode == modeOpenAuto || mode == modeOpenAutoStatic) {
    whole = bytes <= threshold_;
  }
  if (whole) {
    try {
      staticPcm_ = std::make_shared<std::vector<uint8_t>>(bytes, 0);
    } catch (const std::bad_alloc &) {
      // Too little memory for the whole sound is no error: it streams instead.
      whole = false;
    }
  }
  if (!whole) {
    // A memory source has its kind already; kSourceNone at this point means that the decoder reads
    // a file.
    if (kind_ == kSourceNone) kind_ = kSourceFileStream;
    // The plain decoder stays owned until its threading wrapper exists.
    auto threaded = std::make_unique<MGLThreadingAudioDecoder>(decoder_.get(), true);
    decoder_.release();
    decoder_ = std::move(threaded);
    return 0;
  }
  std::vector<uint8_t> &pcm = *staticPcm_;
  decoder_->SeekPosition(0);
  uint64_t gathered = 0;
  // The last block is cut to the space left. If the decoder ends early, the rest of the buffer
  // keeps its zero bytes.
  while (gathered < bytes) {
    const uint64_t n = decoder_->DecodeNext();
    if (n == 0) break;
    gathered += decoder_->ReadDecodedBuffer(pcm.data() + gathered, std::min(n, bytes - gathered), 0);
  }
  // The decoder goes before the file bytes it may still be reading, and only then does the view
  // move on to the PCM.
  decoder_.reset();
  fileData_.reset();
  fileReference_.Detach();
  streamFile_ = nullptr;
  View(pcm.data(), pcm.size());
  kind_ = kSourceStatic;
  return 0;
}

// Gives a fresh clone the same source with a decoder of its own, so that both can play at
// different positions. Memory bytes are shared by reference count; a file is duplicated, since two
// decoders on one file would move each other's read position.
MGLError MGLAudioDecodingPlayer::OpenSharedStream(const MGLAudioDecodingPlayer &source) {
  if (source.kind_ == kSourceMemoryStream && source.fileData_) {
    fileData_ = source.fileData_;
    View(fileData_->data(), fileData_->size());
    kind_ = kSourceMemoryStream;
    decoder_.reset(mglCreateAudioDecoder(&memoryFile_, false));
  } else if (source.kind_ == kSourceFileStream && source.streamFile_ != nullptr) {
    SSystem::SFileInterface *copy = source.streamFile_->Duplicate();
    if (copy == nullptr) return 1;
    copy->Seek(static_cast<int64_t>(source.streamStart_), SSystem::SeekBegin);
    decoder_.reset(mglCreateAudioDecoder(copy, true));
    // A refusal leaves the duplicate with this function, as ownership passes only on success.
    if (!decoder_) delete copy;
    streamFile_ = copy;
    streamStart_ = source.streamStart_;
  }
  if (!decoder_) {
    Close();
    return 1;
  }
  // The source was streaming, so the clone streams too, without a new size test.
  return PrepareDecoding(modeOpenDynamicRead);
}

// A static clone shares the decoded PCM and needs no decoder. Loop settings, volumes and position
// are not carried over. The result is never null: with nothing open, or a source that cannot be
// opened again, the clone is simply empty.
MGLAudioPlayerInterface *MGLAudioDecodingPlayer::ClonePlayer() {
  auto *clone = new MGLAudioDecodingPlayer;
  if (IsStatic() && staticPcm_) {
    clone->staticPcm_ = staticPcm_;
    clone->format_ = format_;
    clone->info_ = info_;
    clone->total_ = total_;
    clone->threshold_ = threshold_;
    clone->kind_ = kSourceStatic;
    clone->View(staticPcm_->data(), staticPcm_->size());
    clone->PrepareSoundPlayer();
  } else if (kind_ == kSourceMemoryStream || kind_ == kSourceFileStream) {
    clone->OpenSharedStream(*this);
  }
  clone->SetSharableMutex(mutex_);
  return clone;
}

MGLError MGLAudioDecodingPlayer::Close() {
  // Stopping comes first because it rewinds the decoder and drops the pending block, and because
  // the sound player must not ask for more data while both are taken down. Volumes, loop settings
  // and the buffer listener survive a Close.
  Stop();
  if (prepared_) {
    soundPlayer_.Close();
    prepared_ = false;
  }
  kind_ = kSourceNone;
  fileReference_.Detach();
  decoder_.reset();
  streamFile_ = nullptr;
  decoded_ = 0;
  total_ = 0;
  pcm_.clear();
  pcm_.shrink_to_fit();
  pcmOffset_ = 0;
  View(nullptr, 0);
  fileData_.reset();
  staticPcm_.reset();
  return 0;
}

// Opens the sound player once per opened sound; further calls return 0 at once until prepared_ is
// cleared.
MGLError MGLAudioDecodingPlayer::PrepareSoundPlayer() {
  if (prepared_) return 0;
  if (kind_ == kSourceNone) return 1;
  if (soundPlayer_.Open(format_) != 0) return 1;
  MGLSoundPlayerListener *listener = nullptr;
  if (IsStatic()) {
    const uint64_t length = staticPcm_ ? staticPcm_->size() : 0;
    uint64_t from = 0, to = length;
    // A static loop hands over just the loop region, and the sound player repeats that buffer. In
    // 16-bit stereo a loop from sample 1000 to 5000 becomes bytes 4000 to 20000, so 16000 bytes
    // are written. Both ends are held within the buffer.
    if (looping_) {
      const uint64_t bits = BitsPerFrame();
      from = std::min<uint64_t>(static_cast<uint64_t>(loopStart_) * bits / 8, length);
      to = std::min<uint64_t>(static_cast<uint64_t>(loopEnd_) * bits / 8, length);
      // A region that starts at or past its end plays the whole sound.
      if (from >= to) from = 0, to = length;
    }
    if (soundPlayer_.WriteStatic(length != 0 ? staticPcm_->data() + from : nullptr, to - from) != 0) return 1;
  } else {
    if (soundPlayer_.PrepareStream(0) != 0) return 1;
    listener = this;
  }
  // Only a stream needs the listener, since a static buffer is complete already.
  soundPlayer_.SetListener(listener);
  // Volumes set before this point were merely stored, so they are applied here.
  soundPlayer_.SetVolume(volumes_, std::min<uint32_t>(format_.channels, 16));
  prepared_ = true;
  return 0;
}

// A second Play while playing restarts the sound. The flags are not used.
MGLError MGLAudioDecodingPlayer::Play(uint64_t) {
  if (playing_) Stop();
  if (kind_ == kSourceNone) return 1;
  if (PrepareSoundPlayer() != 0) return 1;
  if (IsStatic()) {
    if (soundPlayer_.Play(looping_ ? 1 : 0) != 0) return 1;
    currentOffset_ = previousOffset_ = written_ = 0;
  } else {
    // A stream starts wherever the decoder stands: after a seek to 44100 the offset is 44100, so a
    // player position of 0 is reported as 44100. The counters are set before the sound player
    // starts, because each request it makes adds to written_.
    currentOffset_ = previousOffset_ = static_cast<int64_t>(decoded_);
    written_ = 0;
    if (soundPlayer_.Play(0) != 0) return 1;
    if (bufferListener_ != nullptr) bufferListener_->OnBufferStart(this);
  }
  playing_ = true;
  paused_ = false;
  return 0;
}

MGLError MGLAudioDecodingPlayer::Stop() {
  if (!playing_) return 0;
  // Called outside lock_, which OnStreamRequest takes: a stop that waits for a running request
  // would otherwise wait for ever.
  soundPlayer_.Stop();
  {
    SSystem::SCriticalSection::ScopedLock scoped(&lock_);
    if (!IsStatic()) EmptyBuffer();
    if (decoder_) {
      // Rewinding here makes the next Play begin at the start of the sound.
      decoder_->SeekPosition(0);
      decoded_ = 0;
    }
    playing_ = false;
    paused_ = false;
  }
  if (bufferListener_ != nullptr) bufferListener_->OnBufferStop(this);
  return 0;
}

// A negative bound asks for the sound's own loop point, or for 0 and the total length where it has
// none. For a sound of 441000 samples without loop points, -1 and -1 give 0 to 441000.
MGLError MGLAudioDecodingPlayer::SetLoop(bool loop, int64_t loopStart, int64_t loopEnd) {
  if (!loop) {
    looping_ = false;
    return 0;
  }
  const bool open = kind_ != kSourceNone;
  if (loopStart < 0) {
    loopStart = open && (info_.flags & MGLAudioOptionalInfo::flagLoopStart) != 0 ? info_.loopStart : 0;
  }
  if (loopEnd < 0) {
    loopEnd = open && (info_.flags & MGLAudioOptionalInfo::flagLoopEnd) != 0 ? info_.loopEnd
                                                                              : static_cast<int64_t>(total_);
  }
  if (IsStatic()) {
    // The region is fixed when the static buffer is written, so a changed one needs the sound
    // player closed and prepared again. An unchanged region leaves it alone.
    if (!(looping_ && loopStart_ == loopStart && loopEnd_ == loopEnd) && prepared_) {
      soundPlayer_.Close();
      prepared_ = false;
    }
    looping_ = true;
    loopStart_ = loopStart;
    loopEnd_ = loopEnd;
    PrepareSoundPlayer();
  }
  // For a stream the new bounds count from the next decoded block on.
  loopStart_ = loopStart;
  loopEnd_ = loopEnd;
  looping_ = true;
  return 0;
}

// playing_ stays set during a pause, so Stop still works; Restart looks at paused_ alone.
MGLError MGLAudioDecodingPlayer::Pause() {
  if (!playing_) return 1;
  if (soundPlayer_.Pause() != 0) return 1;
  paused_ = true;
  return 0;
}

MGLError MGLAudioDecodingPlayer::Restart() {
  if (!paused_) return 1;
  if (soundPlayer_.Restart() != 0) return 1;
  paused_ = false;
  return 0;
}

MGLError MGLAudioDecodingPlayer::GetVolume(float *volumes, uint32_t count) {
  const uint32_t m = std::min<uint32_t>(count, 16);
  if (prepared_) soundPlayer_.GetVolume(volumes_, m);
  if (volumes != nullptr) std::copy(volumes_, volumes_ + m, volumes);
  return 0;
}

// Volumes are kept even with no sound player open, for PrepareSoundPlayer to apply. Null counts as
// no channels, and channels past 16 are dropped.
MGLError MGLAudioDecodingPlayer::SetVolume(const float *volumes, uint32_t count) {
  const uint32_t m = volumes == nullptr ? 0 : std::min<uint32_t>(count, 16);
  std::copy(volumes, volumes + m, volumes_);
  return prepared_ ? soundPlayer_.SetVolume(volumes_, m) : 0;
}

bool MGLAudioDecodingPlayer::IsPlaying() { return playing_ && soundPlayer_.IsPlaying(); }

bool MGLAudioDecodingPlayer::IsPaused() { return paused_; }

// The sound player counts samples since Play and knows nothing of loops; the offsets turn that
// count into a position in the sound. After a jump, blocks from before it may still be waiting to
// be heard, so the previous offset holds until it would reach the loop end.
int64_t MGLAudioDecodingPlayer::GetPosition() {
  if (!playing_) return static_cast<int64_t>(decoded_);
  const int64_t p = soundPlayer_.GetPlayingPosition();
  if (looping_ && p + previousOffset_ < loopEnd_) return p + previousOffset_;
  return p + currentOffset_;
}

void MGLAudioDecodingPlayer::SeekPosition(int64_t position) {
  if (kind_ == kSourceNone) return;
  const uint64_t sample = position < 0 ? 0 : static_cast<uint64_t>(position);
  if (IsStatic()) {
    // Static positions are bytes: sample 1000 in 16-bit stereo is byte 4000.
    if (PrepareSoundPlayer() == 0) soundPlayer_.SeekPosition(sample * BitsPerFrame() / 8);
    return;
  }
  if (!decoder_) return;
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  if (decoder_->SeekPosition(sample) == 0) decoded_ = sample;
  // The pending block belongs to the old position and must not be heard after the seek.
  EmptyBuffer();
}

int32_t MGLAudioDecodingPlayer::GetBufferFormat(MGLSoundFormat &format) {
  if (kind_ == kSourceNone) return 1;
  format = format_;
  return 0;
}

uint64_t MGLAudioDecodingPlayer::GetBufferLength() { return IsStatic() && staticPcm_ ? staticPcm_->size() : 0; }

// Reads whatever View was last given: the PCM of a static sound, the file's own bytes for a memory
// stream, and nothing for a file stream. A request for 20 bytes at offset 90 of 100 returns 10;
// the check above the subtraction keeps it from wrapping.
uint64_t MGLAudioDecodingPlayer::ReadBuffer(void *destination, uint64_t offset, uint64_t count) {
  if (viewData_ == nullptr || offset >= viewLength_) return 0;
  const uint64_t n = std::min(count, viewLength_ - offset);
  std::memcpy(destination, viewData_ + offset, n);
  return n;
}

// The listener is borrowed, so it has to be cleared before it is deleted. True tells the caller
// that the whole PCM can be had through ReadBuffer.
bool MGLAudioDecodingPlayer::SetBufferListener(MGLAudioBufferListener *listener) {
  bufferListener_ = listener;
  return IsStatic();
}

int32_t MGLAudioDecodingPlayer::GetAudioOptinalInfo(MGLMediaOptionalInfo &info) {
  if (kind_ == kSourceNone) return 1;
  info.m_nFlags = 0;
  if ((info_.flags & MGLAudioOptionalInfo::flagLoopStart) != 0) {
    info.m_nLoopStart = info_.loopStart;
    info.m_nFlags |= MGLMediaOptionalInfo::flagLoopStart;
  }
  if ((info_.flags & MGLAudioOptionalInfo::flagLoopEnd) != 0) {
    info.m_nLoopEnd = info_.loopEnd;
    info.m_nFlags |= MGLMediaOptionalInfo::flagLoopEnd;
  }
  const struct {
    uint64_t flag;
    const SSystem::SString *from;
    SSystem::SString *to;
  } texts[] = {{MGLAudioOptionalInfo::flagTitle, &info_.title, &info.m_strTitle},
               {MGLAudioOptionalInfo::flagVocalPlayer, &info_.vocalPlayer, &info.m_strPlayer},
               {MGLAudioOptionalInfo::flagComposer, &info_.composer, &info.m_strComposer},
               {MGLAudioOptionalInfo::flagArranger, &info_.arranger, &info.m_strArranger}};
  for (const auto &text : texts) {
    if ((info_.flags & text.flag) == 0) continue;
    *text.to = *text.from;
    // The text flags are passed on by value, so these four bits must be equal in both flag sets.
    // The loop flags above are translated one by one.
    info.m_nFlags |= text.flag;
  }
  return 0;
}

// Returns whole samples and reports the bytes of a broken last one in remainder. With 4 bytes per
// sample, a request for 100 samples wants 400 bytes; if only 250 come, the result is 62 with a
// remainder of 2. Looping plays no part here.
uint64_t MGLAudioDecodingPlayer::ReadAudio(void *destination, uint64_t samples, uint64_t *remainder) {
  const uint64_t f = BitsPerFrame() / 8;
  if (remainder != nullptr) *remainder = 0;
  if (f == 0 || destination == nullptr) return 0;
  const uint64_t want = std::min(samples, UINT64_MAX / f) * f;
  auto *out = static_cast<uint8_t *>(destination);
  uint64_t got = 0;
  if (IsStatic()) {
    got = ReadBuffer(out, pcmOffset_, want);
    pcmOffset_ += got;
  } else {
    SSystem::SCriticalSection::ScopedLock scoped(&lock_);
    while (got < want) {
      if (pcmOffset_ < pcm_.size()) {
        const uint64_t n = std::min<uint64_t>(pcm_.size() - pcmOffset_, want - got);
        std::memcpy(out + got, pcm_.data() + pcmOffset_, n);
        pcmOffset_ += n;
        got += n;
        continue;
      }
      EmptyBuffer();
      if (!decoder_) break;
      const uint64_t n = decoder_->DecodeNext();
      if (n == 0) break;
      // Counts the block as soon as it is decoded, so decoded_ runs ahead of what the caller has
      // received.
      decoded_ += n / f;
      pcm_.resize(n);
      pcm_.resize(decoder_->ReadDecodedBuffer(pcm_.data(), n, 0));
    }
  }
  if (remainder != nullptr) *remainder = got % f;
  return got / f;
}

int32_t MGLAudioDecodingPlayer::SeekAudio(uint64_t sample) {
  if (IsStatic()) {
    // Only the reading cursor moves; a cursor past the end makes ReadAudio return 0.
    pcmOffset_ = sample * (BitsPerFrame() / 8);
    return 0;
  }
  if (!decoder_) return 1;
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  if (decoder_->SeekPosition(sample) == 0) decoded_ = sample;
  EmptyBuffer();
  return 0;
}

// The caller holds lock_, also while the listener is told. The player may take part of a block: of
// 4096 bytes with 1000 taken, the other 3096 stay for the next request and the result is false.
bool MGLAudioDecodingPlayer::SendBuffered(MGLSoundPlayerInterface *player) {
  const uint64_t left = pcm_.size() - pcmOffset_;
  uint64_t taken = left == 0 ? 0 : std::min(player->Write(pcm_.data() + pcmOffset_, left), left);
  if (taken != 0 && bufferListener_ != nullptr) bufferListener_->OnBufferWrite(this, pcm_.data() + pcmOffset_, taken);
  pcmOffset_ += taken;
  return pcmOffset_ >= pcm_.size();
}

// Needs lock_ held and a decoder. With a loop from 1000 to 5000 played from 0, written_ is 5000 at
// the first jump, so the offsets become 0 and -4000. A player position of 4800 is then still
// reported as 4800, and 5200 becomes 1200.
void MGLAudioDecodingPlayer::JumpToLoopStart() {
  previousOffset_ = currentOffset_;
  currentOffset_ = loopStart_ - written_;
  decoder_->SeekPosition(static_cast<uint64_t>(loopStart_));
  decoded_ = static_cast<uint64_t>(loopStart_);
}

void MGLAudioDecodingPlayer::OnStreamRequest(MGLSoundPlayerInterface *player) {
  if (player == nullptr) return;
  {
    SSystem::SCriticalSection::ScopedLock scoped(&lock_);
    // What is left of the last block goes first. If it still does not fit, nothing new is decoded,
    // so there is never more than one block waiting.
    if (pcmOffset_ < pcm_.size() && !SendBuffered(player)) return;
    EmptyBuffer();
    if (decoder_) {
      uint64_t n = decoder_->DecodeNext();
      // The sound may end before the loop end; one jump and one more try follow. If that gives
      // nothing either, the sound is treated as finished.
      if (n == 0 && looping_) {
        JumpToLoopStart();
        n = decoder_->DecodeNext();
      }
      if (n > 0) {
        const uint64_t bits = BitsPerFrame();
        uint64_t s = bits == 0 ? 0 : n * 8 / bits;
        // Cuts the block at the loop end. In 16-bit stereo, with decoded_ at 4000, a loop end of
        // 5000 and a block of 8192 bytes (2048 samples), s becomes 1000 and n 4000 bytes. Ending
        // exactly on the loop end counts too.
        const bool cut = looping_ && decoded_ + s >= static_cast<uint64_t>(loopEnd_);
        if (cut) {
          s = decoded_ >= static_cast<uint64_t>(loopEnd_) ? 0 : static_cast<uint64_t>(loopEnd_) - decoded_;
          n = bits * s / 8;
        }
        decoded_ += s;
        written_ += static_cast<int64_t>(s);
        pcm_.resize(n);
        if (n != 0) pcm_.resize(decoder_->ReadDecodedBuffer(pcm_.data(), n, 0));
        SendBuffered(player);
        // The jump leaves pcm_ alone: an unsent rest of the cut block is already counted in
        // written_ and goes out with the next request.
        if (cut) JumpToLoopStart();
        return;
      }
    }
  }
  // Nothing is left to decode, but queued samples may still be sounding, so the stop waits for a
  // request made once the position has reached the total length. It comes after lock_ is released
  // because Stop halts the sound player without it.
  if (GetPosition() < static_cast<int64_t>(total_)) return;
  Stop();
}

}  // namespace MovenaGL
