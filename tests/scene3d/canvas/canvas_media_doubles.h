// Doubles of the media tracks' surroundings: players whose streams serve synthetic PCM and
// frames and record what the track asks of them, and a platform sound output that captures
// every byte written, installed as the process's platform factory for one test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/audio/mgl_sound_player.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"
#include "scene3d/scene/s3d_scene.h"

namespace canvas_test {

using MovenaGL::MGLError;

// What every clone of one synthetic sound shares: its format and samples, and a log of the
// calls its streams took.
struct PcmSource {
  // Stereo 16-bit PCM, so a frame is 2 * 16 / 8 = 4 bytes, and the default 10000 frames at 1000 a
  // second last ten seconds.
  MovenaGL::MGLSoundFormat format{0, 1000, 2, 16};
  int64_t frames = 10000;
  bool seekable = true;
  bool formatFails = false;
  // Byte b of frame i; by default frame i's 16-bit samples are i and -i.
  std::function<uint8_t(int64_t frame, uint32_t byte)> byteAt = [](int64_t i, uint32_t b) {
    // Even channels carry i and odd ones -i, narrowed to 16 bits, so values wrap beyond frame
    // 32767. Frame 300 gives 0x012C and 0xFED4, which come out low byte first as 2C 01 D4 FE.
    const int16_t sample = static_cast<int16_t>((b / 2) % 2 == 0 ? i : -i);
    return static_cast<uint8_t>(static_cast<uint16_t>(sample) >> (8 * (b % 2)));
  };

  std::vector<int64_t> seeks;
  uint64_t framesRead = 0;
  // Streams are counted on the shared source, not on a player, so a test can compare taken with
  // given across the clones and see that a track returned what it borrowed.
  int streamsTaken = 0, streamsGiven = 0, clones = 0;

  // Video, for media players.
  bool hasVideo = false;
  uint32_t width = 4, height = 2;
  int64_t videoFrames = 10;
  // With ten frames, each one covers 100 ms: position 0.55 s falls in frame 5.
  int64_t durationMs = 1000;
  std::vector<int64_t> frameSeeks;
  std::vector<int64_t> framesDecoded;
  // The scene lock count of the decoding thread at each frame read.
  std::vector<int32_t> sceneLocksAtRead;
  int videoTaken = 0, videoGiven = 0;
};

// Keeps a read position of its own; format, length and logs live in the shared source, so a test
// can change them while the stream is in use.
class SyntheticAudioStream : public MovenaGL::MGLAudioInputStream {
 public:
  explicit SyntheticAudioStream(std::shared_ptr<PcmSource> source) : source_(std::move(source)) {}
  int32_t GetAudioFormat(MovenaGL::MGLSoundFormat &format) override {
    if (source_->formatFails) return 1;
    format = source_->format;
    return 0;
  }
  int32_t GetAudioOptinalInfo(MovenaGL::MGLMediaOptionalInfo &) override { return 1; }
  int64_t GetAudioLength() override { return source_->frames; }
  uint64_t ReadAudio(void *destination, uint64_t samples, uint64_t *remainder) override {
    if (remainder != nullptr) *remainder = 0;
    const uint32_t frameBytes = source_->format.channels * source_->format.bitsPerSample / 8;
    uint64_t n = 0;
    auto *out = static_cast<uint8_t *>(destination);
    // Counts whole frames, not bytes or single-channel samples, and stops short at the end: with
    // 10000 frames and the position at 9990, a request for 64 returns 10 and the next returns 0.
    for (; n < samples && position_ < source_->frames; ++n, ++position_) {
      for (uint32_t b = 0; b < frameBytes; ++b) out[n * frameBytes + b] = source_->byteAt(position_, b);
    }
    source_->framesRead += n;
    return n;
  }
  int32_t SeekAudio(uint64_t sample) override {
    // Logged before the seekable check, so refused seeks show up too; a refused one leaves the
    // read position where it was.
    source_->seeks.push_back(static_cast<int64_t>(sample));
    if (!source_->seekable) return 1;
    position_ = static_cast<int64_t>(sample);
    return 0;
  }

 private:
  std::shared_ptr<PcmSource> source_;
  int64_t position_ = 0;
};

// Frames whose every pixel is 0xFF000000 | frame index.
class SyntheticVideoStream : public MovenaGL::MGLVideoInputStream {
 public:
  explicit SyntheticVideoStream(std::shared_ptr<PcmSource> source) : source_(std::move(source)) {}
  // Reports whatever size the source holds at the call, so a test can offer zero or oversized
  // dimensions by changing the source first.
  int32_t GetImageFormat(MovenaGL::MGLImageBufferInfo &info) override {
    info = MovenaGL::MGLImageBufferInfo{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = source_->width;
    info.height = source_->height;
    return 0;
  }
  int32_t GetVideoOptinalInfo(MovenaGL::MGLMediaOptionalInfo &) override { return 1; }
  int64_t GetVideoLength() override { return source_->videoFrames; }
  int64_t GetVideoDuration() override { return source_->durationMs; }
  // The caller's info decides how many pixels are written and at which pitch, so the buffer must
  // match it. The index goes up after each read with no stop at videoFrames; with ten frames, a
  // read too many shows in framesDecoded as 10 or more.
  int32_t ReadFrame(const MovenaGL::MGLImageBufferInfo &info, void *pixels) override {
    source_->framesDecoded.push_back(current_);
    source_->sceneLocksAtRead.push_back(MovenaGL::GetSceneSystemLockCount());
    for (uint32_t y = 0; y < info.height; ++y) {
      for (uint32_t x = 0; x < info.width; ++x) {
        const uint32_t value = 0xFF000000u | static_cast<uint32_t>(current_);
        // The offset is computed in 64 bits, so multiplying the pitch by the unsigned y cannot
        // wrap at 32 bits.
        std::memcpy(static_cast<uint8_t *>(pixels) + int64_t{info.pitchLine} * y + int64_t{info.pitchPixel} * x, &value, 4);
      }
    }
    ++current_;
    return 0;
  }
  // Any index is accepted and logged, and the next ReadFrame serves it. Frames read in sequence
  // leave no entry here, which lets a test tell a skip from normal play.
  int32_t SeekFrame(int64_t frame) override {
    source_->frameSeeks.push_back(frame);
    current_ = frame;
    return 0;
  }

 private:
  std::shared_ptr<PcmSource> source_;
  int64_t current_ = 0;
};

// The parts of a player the tracks use; everything else answers failure.
template <class Interface>
class SyntheticPlayerBase : public Interface {
 public:
  explicit SyntheticPlayerBase(std::shared_ptr<PcmSource> source) : source_(std::move(source)) {}
  // In these answers 0 is success and 1 is failure, so playback through the player itself is
  // refused and sound comes only from its stream.
  MGLError Open(const wchar_t *, int64_t, SSystem::SEnvironmentInterface *) override { return 1; }
  MGLError Create(SSystem::SFileInterface *, bool, int64_t) override { return 1; }
  MGLError Close() override { return 0; }
  MGLError Play(uint64_t) override { return 1; }
  MGLError Stop() override { return 0; }
  MGLError SetLoop(bool, int64_t, int64_t) override { return 1; }
  MGLError Pause() override { return 1; }
  MGLError Restart() override { return 1; }
  MGLError GetVolume(float *, uint32_t) override { return 1; }
  MGLError SetVolume(const float *, uint32_t) override { return 0; }
  bool IsPlaying() override { return false; }
  bool IsPaused() override { return false; }
  uint32_t GetSampleFrequency() override { return source_->format.frequency; }
  int64_t GetTotalLength() override { return source_->frames; }
  int64_t GetPosition() override { return 0; }
  void SeekPosition(int64_t) override {}
  // One stream is made on first use and handed out again on later calls, so its read position
  // carries over from one borrower to the next. The player keeps ownership; the pointer is valid
  // only while the player lives.
  MovenaGL::MGLAudioInputStream *GetAudioStream() override {
    ++source_->streamsTaken;
    if (audio_ == nullptr) audio_ = std::make_unique<SyntheticAudioStream>(source_);
    return audio_.get();
  }
  // Only counts the return of this player's own stream; the stream itself stays for the next
  // GetAudioStream.
  void ReleaseAudioStream(MovenaGL::MGLAudioInputStream *stream) override {
    if (stream == audio_.get()) ++source_->streamsGiven;
  }
  void SetSharableMutex(SSystem::SSharableMutex *) override {}

 protected:
  std::shared_ptr<PcmSource> source_;
  std::unique_ptr<SyntheticAudioStream> audio_;
};

class SyntheticAudioPlayer : public SyntheticPlayerBase<MovenaGL::MGLAudioPlayerInterface> {
 public:
  using SyntheticPlayerBase::SyntheticPlayerBase;
  // The clone has its own stream and position but shares the source, so what a track does with its
  // clone shows in the log the test holds. The caller receives a newly allocated object.
  MovenaGL::MGLAudioPlayerInterface *ClonePlayer() override {
    ++source_->clones;
    return new SyntheticAudioPlayer(source_);
  }
};

class SyntheticMediaPlayer : public SyntheticPlayerBase<MovenaGL::MGLMediaPlayerInterface> {
 public:
  using SyntheticPlayerBase::SyntheticPlayerBase;
  // Belongs to this one player and is not passed on: a clone starts with it false.
  bool cloneFails = false;
  MovenaGL::MGLAudioPlayerInterface *ClonePlayer() override {
    // Counted before the outcome is decided, so a failed clone adds to the count as well.
    ++source_->clones;
    return cloneFails ? nullptr : new SyntheticMediaPlayer(source_);
  }
  // The size is filled in either way; the return value alone tells whether there is video.
  MGLError GetVideoSize(uint32_t &width, uint32_t &height) override {
    width = source_->width;
    height = source_->height;
    return source_->hasVideo ? 0 : 1;
  }
  MGLError SetVideoView(MovenaGL::MGLAbstractWindow *, const MovenaGL::MGLRect &, uint64_t) override { return 1; }
  MGLError DrawVideo(MovenaGL::MGLPaintContextInterface *, const MovenaGL::MGLRect &, uint64_t, uint64_t) override {
    return 1;
  }
  MovenaGL::MGLMediaPlayerFrameNotification *SetNotificationListener(MovenaGL::MGLMediaPlayerFrameNotification *) override {
    return nullptr;
  }
  MovenaGL::MGLVideoInputStream *GetVideoStream() override {
    // A source without video hands out nothing and leaves videoTaken alone, so the taken and given
    // counts still balance.
    if (!source_->hasVideo) return nullptr;
    ++source_->videoTaken;
    if (video_ == nullptr) video_ = std::make_unique<SyntheticVideoStream>(source_);
    return video_.get();
  }
  void ReleaseVideoStream(MovenaGL::MGLVideoInputStream *stream) override {
    if (stream == video_.get()) ++source_->videoGiven;
  }

 private:
  std::unique_ptr<SyntheticVideoStream> video_;
};

// Everything the platform players made for one test were told.
struct OutputRecord {
  std::vector<MovenaGL::MGLSoundFormat> opened;
  std::vector<uint8_t> bytes;
  std::vector<std::string> calls;  // "open", "close", "prepare", "play", "pause", "restart"
  // Stays at -1 until SetVolume reports a value for the channel.
  float volumes[2] = {-1, -1};
  // At 0, Write accepts nothing and returns 0, so the writer has to keep its data.
  uint64_t acceptLimit = UINT64_MAX;  // bytes one Write takes at most
  int made = 0;

  // The written bytes as 16-bit samples.
  std::vector<int16_t> Samples() const {
    // A trailing odd byte is dropped by the division. The empty check below keeps memcpy from
    // being given null pointers.
    std::vector<int16_t> out(bytes.size() / 2);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
  }
};

// Holds the record by reference, so the record must outlive each output made on it. Outputs made
// one after another append to the same bytes and calls.
class CapturingOutput : public MovenaGL::MGLSoundPlayerInterface {
 public:
  explicit CapturingOutput(OutputRecord &record) : record_(record) {}
  MGLError Open(const MovenaGL::MGLSoundFormat &format) override {
    record_.opened.push_back(format);
    return Log("open");
  }
  MGLError Close() override { return Log("close"); }
  MGLError WriteStatic(const void *, uint64_t) override { return 1; }
  MGLError PrepareStream(uint64_t) override { return Log("prepare"); }
  uint64_t Write(const void *data, uint64_t size) override {
    const uint64_t taken = std::min(size, record_.acceptLimit);
    const auto *bytes = static_cast<const uint8_t *>(data);
    record_.bytes.insert(record_.bytes.end(), bytes, bytes + taken);
    return taken;
  }
  MGLError Play(uint32_t) override { return Log("play"); }
  MGLError Stop() override { return Log("stop"); }
  MGLError Pause() override { return Log("pause"); }
  MGLError Restart() override { return Log("restart"); }
  MGLError GetVolume(float *, uint32_t) override { return 1; }
  MGLError SetVolume(const float *volumes, uint32_t count) override {
    // Channels past the second are ignored, and a call with one channel leaves the second value as
    // it was.
    for (uint32_t i = 0; i < count && i < 2; ++i) record_.volumes[i] = volumes[i];
    return 0;
  }
  bool IsPlaying() override { return false; }
  bool IsPaused() override { return false; }
  int64_t GetPlayingPosition() override { return 0; }
  MGLError SeekPosition(uint64_t) override { return 1; }
  MovenaGL::MGLSoundPlayerListener *SetListener(MovenaGL::MGLSoundPlayerListener *) override { return nullptr; }

  // The factory callback that CapturedAudio registers; user must be the address of an
  // OutputRecord, since the cast checks nothing.
  static MovenaGL::MGLSoundPlayerInterface *Make(void *user) {
    auto *record = static_cast<OutputRecord *>(user);
    ++record->made;
    return new CapturingOutput(*record);
  }

 private:
  MGLError Log(const char *call) {
    record_.calls.push_back(call);
    return 0;
  }
  OutputRecord &record_;
};

// For one test's span: the audio lock exists and every platform player captures into `output`.
struct CapturedAudio {
  CapturedAudio() {
    // The lock is made only when there is none, and the destructor leaves it in place for later
    // tests.
    if (MovenaGL::AudioLock == nullptr) MovenaGL::CreateAudioLock();
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(&CapturingOutput::Make, &output);
  }
  ~CapturedAudio() { MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr); }
  // The factory holds the address of this object's output, and a copy's destructor would
  // unregister the factory while the first object was still in use.
  CapturedAudio(const CapturedAudio &) = delete;
  CapturedAudio &operator=(const CapturedAudio &) = delete;
  OutputRecord output;
};

}  // namespace canvas_test
