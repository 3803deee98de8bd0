// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// The canvas audio track's feeding from bytes: a header chooses the stream's format (channels,
// frequency, sample width, length, whether it seeks) with the track's pitch, pan and volume and
// how much the output takes a write; the next bytes are a program of starts, progressions (any
// double, NaN and negatives included), pauses, resumes, stops and pitch changes; the rest are
// the PCM bytes the stream serves, repeated. The output counts what it is given. Every call
// must return, decode at most a second of frames and keep its queues bounded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/audio/mgl_sound_player.h"
#include "scene3d/items/canvas/s3d_canvas_audio_track_controller.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

using MovenaGL::MGLError;

struct Input {
  const uint8_t *data;
  size_t size, at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{Byte()} << (8 * i);
    return v;
  }
  double Real() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t{Byte()} << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
};

// Serves frames whose bytes repeat the pattern; reads past the length give nothing.
struct Pattern {
  MovenaGL::MGLSoundFormat format{};
  bool formatFails = false;
  bool seekable = true;
  int64_t frames = 0;
  std::vector<uint8_t> bytes{0};
  uint64_t largestRead = 0;  // the most frames one read was asked for
};

class PatternStream : public MovenaGL::MGLAudioInputStream {
 public:
  explicit PatternStream(Pattern &pattern) : p_(pattern) {}
  int32_t GetAudioFormat(MovenaGL::MGLSoundFormat &format) override {
    if (p_.formatFails) return 1;
    format = p_.format;
    return 0;
  }
  int32_t GetAudioOptinalInfo(MovenaGL::MGLMediaOptionalInfo &) override { return 1; }
  int64_t GetAudioLength() override { return p_.frames; }
  uint64_t ReadAudio(void *destination, uint64_t samples, uint64_t *remainder) override {
    if (remainder != nullptr) *remainder = 0;
    p_.largestRead = std::max(p_.largestRead, samples);
    const uint64_t frameBytes = uint64_t{p_.format.channels} * p_.format.bitsPerSample / 8;
    const int64_t left = std::max<int64_t>(p_.frames - position_, 0);
    const uint64_t n = std::min<uint64_t>(samples, static_cast<uint64_t>(left));
    auto *out = static_cast<uint8_t *>(destination);
    const uint64_t total = n * frameBytes;
    const uint64_t start = static_cast<uint64_t>(position_) * frameBytes;
    for (uint64_t i = 0; i < total; ++i) out[i] = p_.bytes[(start + i) % p_.bytes.size()];
    position_ += static_cast<int64_t>(n);
    return n;
  }
  int32_t SeekAudio(uint64_t sample) override {
    if (!p_.seekable) return 1;
    position_ = static_cast<int64_t>(std::min<uint64_t>(sample, INT64_MAX));
    return 0;
  }

 private:
  Pattern &p_;
  int64_t position_ = 0;
};

class PatternPlayer : public MovenaGL::MGLAudioPlayerInterface {
 public:
  explicit PatternPlayer(Pattern &pattern) : p_(pattern), stream_(pattern) {}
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
  uint32_t GetSampleFrequency() override { return p_.format.frequency; }
  int64_t GetTotalLength() override { return p_.frames; }
  int64_t GetPosition() override { return 0; }
  void SeekPosition(int64_t) override {}
  MovenaGL::MGLAudioInputStream *GetAudioStream() override { return &stream_; }
  void ReleaseAudioStream(MovenaGL::MGLAudioInputStream *) override {}
  void SetSharableMutex(SSystem::SSharableMutex *) override {}
  MovenaGL::MGLAudioPlayerInterface *ClonePlayer() override { return new PatternPlayer(p_); }

 private:
  Pattern &p_;
  PatternStream stream_;
};

// Takes at most `limit` bytes a write and only counts them.
struct Sink {
  uint64_t limit = UINT64_MAX;
  uint64_t taken = 0;
};

class CountingOutput : public MovenaGL::MGLSoundPlayerInterface {
 public:
  explicit CountingOutput(Sink &sink) : sink_(sink) {}
  MGLError Open(const MovenaGL::MGLSoundFormat &) override { return 0; }
  MGLError Close() override { return 0; }
  MGLError WriteStatic(const void *, uint64_t) override { return 1; }
  MGLError PrepareStream(uint64_t) override { return 0; }
  uint64_t Write(const void *, uint64_t size) override {
    const uint64_t n = std::min(size, sink_.limit);
    sink_.taken += n;
    return n;
  }
  MGLError Play(uint32_t) override { return 0; }
  MGLError Stop() override { return 0; }
  MGLError Pause() override { return 0; }
  MGLError Restart() override { return 0; }
  MGLError GetVolume(float *, uint32_t) override { return 1; }
  MGLError SetVolume(const float *, uint32_t) override { return 0; }
  bool IsPlaying() override { return false; }
  bool IsPaused() override { return false; }
  int64_t GetPlayingPosition() override { return 0; }
  MGLError SeekPosition(uint64_t) override { return 1; }
  MovenaGL::MGLSoundPlayerListener *SetListener(MovenaGL::MGLSoundPlayerListener *) override { return nullptr; }
  static MovenaGL::MGLSoundPlayerInterface *Make(void *user) { return new CountingOutput(*static_cast<Sink *>(user)); }

 private:
  Sink &sink_;
};

// The track with its player given directly (no composer) and its feeding reachable.
class FedTrack : public MovenaGL::S3DCanvasAudioTrackController {
 public:
  using S3DCanvasAudioTrackController::FeedStream;
  using S3DCanvasAudioTrackController::ProgressAudio;
  void Hold(MovenaGL::MGLAudioPlayerInterface *player) {
    HoldPlayer(player);
    SetSeekRangeFromPlayer();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::QuietLog();
  if (MovenaGL::AudioLock == nullptr) MovenaGL::CreateAudioLock();
  Input in{data, size};
  Pattern pattern;
  // Mostly formats the track can feed, sometimes anything.
  const uint8_t shape = in.Byte();
  pattern.format.channels = (shape & 0x80) != 0 ? in.Byte() : 1 + in.Byte() % 8;
  pattern.format.frequency = (shape & 0x40) != 0 ? in.Word() : 1000 + in.Word() % 48000;
  pattern.format.bitsPerSample = (shape & 0x20) != 0 ? in.Byte() : 8 * (1 + in.Byte() % 4);
  pattern.formatFails = (shape & 0x10) != 0 && (shape & 0x08) != 0;
  pattern.seekable = (shape & 0x04) == 0;
  pattern.frames = static_cast<int64_t>(in.Word());
  Sink sink;
  if ((shape & 0x02) != 0) sink.limit = in.Byte();
  const double pitch = in.Real(), pan = in.Real(), volume = in.Real();
  const uint8_t steps = in.Byte() % 24;
  std::vector<uint8_t> program;
  std::vector<double> positions;
  for (uint8_t i = 0; i < steps; ++i) {
    program.push_back(in.Byte());
    positions.push_back(in.Real());
  }
  if (in.at < size) pattern.bytes.assign(data + in.at, data + size);

  MovenaGL::MGLSoundPlayer::SetPlatformFactory(&CountingOutput::Make, &sink);
  {
    FedTrack track;
    track.SetRealValue(FedTrack::indexPitch, pitch);
    track.SetRealValue(FedTrack::indexPan, pan);
    track.SetRealValue(FedTrack::indexVolume, volume);
    track.Hold(new PatternPlayer(pattern));
    (void)track.GetMediaLength();
    for (size_t i = 0; i < program.size(); ++i) {
      const double at = positions[i];
      switch (program[i] % 8) {
        case 0: track.StartMedia(at); break;
        case 1:
        case 2: track.ProgressAudio(at); break;
        case 3: track.FeedStream(at); break;
        case 4: track.PauseMedia(); break;
        case 5: track.ResumeMedia(); break;
        case 6: track.StopMedia(); break;
        case 7: track.SetRealValue(FedTrack::indexPitch, at); break;
      }
      // A call decodes at most a second of frames, and each queue keeps at most two seconds
      // for an output that takes less than it is given.
      if (pattern.largestRead > pattern.format.frequency) std::abort();
      const uint64_t second =
          uint64_t{pattern.format.frequency} * pattern.format.channels * pattern.format.bitsPerSample / 8;
      if (track.GetQueuedBytes() > 4 * second) std::abort();
      (void)track.GetSamplesFed();
    }
  }
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
  return 0;
}
