/*
 * Plays an audio asset in step with a timeline. OnMediaSourceChanged clones the asset's player,
 * StartMedia opens the output and seeks, and ProgressAudio then keeps the fed sound 0.2 seconds
 * ahead of the clock. Data goes from the stream into decodeQueue_ and from there to the output, by
 * way of resampleQueue_ when the rate differs from 1. samplesFed_ is the media position, in sample
 * frames, up to which sound was fed, and must move together with the stream's read position.
 * StopMedia closes the output but keeps the player, so StartMedia can follow again.
 */
#include "scene3d/items/canvas/s3d_canvas_audio_track_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
// Media positions beyond this many seconds are taken as this (keeps sample arithmetic exact).
constexpr double kMaxSeconds = 1e7;
// A stream format the track can feed: anything else counts as a failed format query.
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMaxFrequency = 384000;
// How far the fed frames may lie from where the clock wants them before a jump seeks.
constexpr double kJumpSeconds = 0.5;
// The most either queue keeps for an output that takes less than it is given: beyond this the
// output is that far behind, and the oldest bytes go.
constexpr uint64_t kMostQueuedSeconds = 2;

BSLObject *CreateAudioTrack() { return static_cast<C::Controller *>(new S3DCanvasAudioTrackController); }

// Allows 8, 16, 24 and 32 bits. The limits also bound the buffers: one second is at most 8 · 4 ·
// 384000 = 12,288,000 bytes. A frequency above 0 is needed because later code divides by it.
bool FormatUsable(const MGLSoundFormat &format) {
  return format.channels != 0 && format.channels <= kMaxChannels && format.frequency != 0 &&
         format.frequency <= kMaxFrequency && format.bitsPerSample != 0 && format.bitsPerSample <= 32 &&
         format.bitsPerSample % 8 == 0;
}

// Drops the oldest bytes past `most`; the newest end stays on a frame boundary.
void TrimQueue(SSystem::SQueueBuffer &queue, uint64_t most) {
  const uint64_t length = queue.GetLength();
  if (length <= most) return;
  uint64_t excess = length - most;
  if (queue.PeekRead(excess) != nullptr) queue.ConsumeRead(static_cast<int64_t>(excess));
}

// 0 for negative and NaN, and at most 1.
float VolumeFactor(double x) { return x > 0 ? static_cast<float>(std::min(x, 1.0)) : 0.0f; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCanvasAudioTrackController, "MovenaGL::S3DCanvasAudioTrackController",
                              CreateAudioTrack, S3DCanvasBasicMediaController)

S3DCanvasAudioTrackController::S3DCanvasAudioTrackController() : S3DCanvasAudioTrackController(L"audio_track") {}

S3DCanvasAudioTrackController::S3DCanvasAudioTrackController(const wchar_t *tagName)
    : S3DCanvasBasicMediaController(tagName) {
  AppendParameter({L"volume", C::typeScalar, C::attrUIScalarSlider | kC1, L"音量", nullptr, 0, 1});
  AppendParameter({L"pan", C::typeScalar, C::attrUIScalarSlider | kC1, L"パン", nullptr, -1, 1});
  AppendParameter({L"pitch", C::typeScalar, C::attrUIScalarSlider | kC1, L"ピッチ", L"再生速度比", kMinRate, kMaxRate});
}

S3DCanvasAudioTrackController::~S3DCanvasAudioTrackController() {
  ReleasePlayer();
  if (outputOpen_) output_.Close();
  outputOpen_ = false;
  decodeQueue_.ReleaseBlocks();
  resampleQueue_.ReleaseBlocks();
}

// ---- Parameters ----

double S3DCanvasAudioTrackController::GetRealValue(int64_t index) {
  // Base parameters not listed here read as 0, and SetRealValue ignores writes to them.
  switch (index) {
    case indexVolume: return volume_;
    case indexPan: return pan_;
    case indexPitch: return rate_;
    case indexRotation:
    case indexTransparency:
    case indexSeekPosition: return S3DCanvasBasicMediaController::GetRealValue(index);
    default: return 0;
  }
}

void S3DCanvasAudioTrackController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexVolume: volume_ = value; break;
    case indexPan: pan_ = value; break;
    // A rate of 0 would divide in the resampler; NaN would never advance.
    case indexPitch: rate_ = ClampRate(value); break;
    case indexRotation:
    case indexTransparency:
    case indexSeekPosition: S3DCanvasBasicMediaController::SetRealValue(index, value); break;
    default: break;
  }
}

bool S3DCanvasAudioTrackController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexMediaSource) return false;
  C::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  if (composer != nullptr) {
    S3DSceneComposer::ListResourceIDsOfClass(composer->GetResourceAssets(), choices,
                                             &MGLAudioPlayerInterface::kClassRecord, true);
  }
  return true;
}

// Depends on the order of the indices: every parameter numbered below indexMediaSource is
// inactive.
bool S3DCanvasAudioTrackController::IsParameterActive(int64_t index) { return index >= indexMediaSource; }

bool S3DCanvasAudioTrackController::GetParameterRange(int64_t index, double &min, double &max) const {
  const bool slider = S3DCanvasBasicMediaController::GetParameterRange(index, min, max);
  // The slider ends at the length of the loaded media; a negative seekRangeMax_ leaves the base's
  // maximum in place.
  if (index == indexSeekPosition && seekRangeMax_ >= 0) max = seekRangeMax_;
  return slider;
}

// ---- The player and the output ----

void S3DCanvasAudioTrackController::ReleasePlayer() {
  // The stream goes back through the player it came from, so this must happen before the player is
  // destroyed.
  if (stream_ != nullptr && player_ != nullptr) player_->ReleaseAudioStream(stream_);
  stream_ = nullptr;
  player_.reset();
}

// Emptying the queues keeps leftover sound out of the next start. The player and its stream stay,
// and calling this twice does no harm.
void S3DCanvasAudioTrackController::CloseOutput() {
  if (outputOpen_) {
    output_.Close();
    started_ = false;
    outputOpen_ = false;
  }
  decodeQueue_.ReleaseBlocks();
  resampleQueue_.ReleaseBlocks();
}

// Takes ownership of the clone. stream_ comes from that player, so call ReleasePlayer first when
// another one is held.
void S3DCanvasAudioTrackController::HoldPlayer(MGLAudioPlayerInterface *clone) {
  player_.reset(clone);
  stream_ = clone != nullptr ? clone->GetAudioStream() : nullptr;
}

void S3DCanvasAudioTrackController::SetSeekRangeFromPlayer() {
  if (player_ == nullptr) return;
  const uint32_t frequency = player_->GetSampleFrequency();
  const int64_t length = player_->GetTotalLength();
  // Length is in sample frames: 441000 at 44100 Hz gives 10 seconds. An unknown length or
  // frequency gives 0.
  seekRangeMax_ = frequency != 0 && length > 0 ? static_cast<double>(length) / frequency : 0;
}

void S3DCanvasAudioTrackController::OnMediaSourceChanged() {
  // Both go before the new source is looked at, so an empty or unknown id leaves the track silent
  // instead of playing the former sound.
  ReleasePlayer();
  CloseOutput();
  C::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  if (source_.GetLength() == 0 || composer == nullptr) return;
  // A movie asset is an audio player interface too, but only audio assets open here.
  MGLAudioPlayer *asset = composer->GetResourceAssets().GetAudio(source_.GetWideCharArray());
  if (asset == nullptr) return;
  HoldPlayer(asset->ClonePlayer());
  SetSeekRangeFromPlayer();
}

// Pan lowers the far side and never raises the near one. At pan 0.5 the factors are 0.5 left and
// min(1.5, 1) = 1 right; at 0 both are 1. A volume that is not finite is sent as 0.
void S3DCanvasAudioTrackController::SendVolumes() {
  const double v = std::isfinite(volume_) ? volume_ : 0;
  const float volumes[2] = {static_cast<float>(v) * VolumeFactor(1 - pan_), static_cast<float>(v) * VolumeFactor(1 + pan_)};
  output_.SetVolume(volumes, 2);
}

int64_t S3DCanvasAudioTrackController::SampleFrameAt(double seconds) const {
  // Written as a negated test so that NaN gives 0 as well.
  if (!(seconds > 0)) return 0;
  // Times are rounded to whole milliseconds and then scaled as integers: 1.5 seconds at 44100 Hz
  // is 1500 · 44100 / 1000 = 66150. At the upper limits the product is 10^10 · 384000, about 3.8 ·
  // 10^15, which fits in 64 bits.
  const int64_t ms = std::llround(std::min(seconds, kMaxSeconds) * 1000);
  return ms * static_cast<int64_t>(format_.frequency) / 1000;
}

void S3DCanvasAudioTrackController::StartMedia(double position) {
  // format_ is filled here, and SampleFrameAt, FeedStream and ProgressAudio all rely on it.
  if (stream_ == nullptr || stream_->GetAudioFormat(format_) != 0 || !FormatUsable(format_)) return;
  // If opening fails, outputOpen_ is false and later feeding returns at once.
  outputOpen_ = output_.Open(format_) == 0;
  output_.PrepareStream(0);
  samplesFed_ = SampleFrameAt(position);
  stream_->SeekAudio(static_cast<uint64_t>(samplesFed_));
  SendVolumes();
  output_.Play(0);
  // Feeds the first 0.1 seconds right away, so a start at 3 seconds is filled up to 3.1 without
  // waiting for the first progress call.
  FeedStream(std::max(position, 0.0) + 0.1);
}

void S3DCanvasAudioTrackController::PauseMedia() {
  if (stream_ != nullptr && output_.GetPlatformPlayer() != nullptr) output_.Pause();
}

void S3DCanvasAudioTrackController::ResumeMedia() {
  if (stream_ != nullptr && output_.GetPlatformPlayer() != nullptr) output_.Restart();
}

void S3DCanvasAudioTrackController::StopMedia() { CloseOutput(); }

void S3DCanvasAudioTrackController::ProgressMedia(double position) { ProgressAudio(position); }

void S3DCanvasAudioTrackController::ProgressAudio(double position) {
  if (!outputOpen_ || stream_ == nullptr) return;
  // Sent on every call, so changes of volume and pan are heard while playing.
  SendVolumes();
  if (!(position > 0)) position = 0;
  // Where the clock left the fed frames far behind or ahead, the timeline jumped: seek there
  // instead of decoding the whole distance (or playing on from the wrong place).
  const int64_t wanted = SampleFrameAt(position + 0.2);
  // Example at 48000 Hz: with 480000 frames fed (10 seconds) and the clock at 20, wanted is 969600
  // and off is 10.2. That is over 0.5, so the stream seeks to frame 960000 and the call below
  // feeds from there.
  const double off = std::fabs(static_cast<double>(wanted - samplesFed_)) / format_.frequency;
  if (off > kJumpSeconds) {
    decodeQueue_.ReleaseBlocks();
    resampleQueue_.ReleaseBlocks();
    samplesFed_ = SampleFrameAt(position);
    stream_->SeekAudio(static_cast<uint64_t>(samplesFed_));
  }
  FeedStream(position + 0.2);
}

double S3DCanvasAudioTrackController::GetMediaLength() {
  // Uses a format of its own, so asking for the length works before StartMedia and leaves format_
  // alone.
  MGLSoundFormat format{};
  if (stream_ == nullptr || stream_->GetAudioFormat(format) != 0 || format.frequency == 0) return 0;
  const int64_t length = stream_->GetAudioLength();
  return length > 0 ? static_cast<double>(length) / format.frequency : 0;
}

// ---- Feeding ----

void S3DCanvasAudioTrackController::FeedStream(double until) {
  if (!outputOpen_ || stream_ == nullptr) return;
  const int64_t target = SampleFrameAt(until);
  // The fed sound already reaches far enough; nothing is decoded until the clock catches up.
  if (samplesFed_ >= target) return;
  // One call decodes at most a second.
  const uint64_t need = static_cast<uint64_t>(std::min<int64_t>(target - samplesFed_, format_.frequency));
  const uint64_t frameBytes = uint64_t{format_.channels} * format_.bitsPerSample / 8;
  const uint64_t bytes = frameBytes * need;
  uint8_t *tail = decodeQueue_.ReserveWrite(bytes);
  uint64_t read = 0;
  if (tail != nullptr) {
    // The clamp keeps the commit within the reserved bytes, whatever count the stream reports. A
    // short read advances samplesFed_ by that much, and the next call asks for the rest.
    read = std::min(stream_->ReadAudio(tail, need, nullptr), need);
    decodeQueue_.CommitWrite(read * frameBytes);
  }
  if (read != 0) {
    samplesFed_ += static_cast<int64_t>(read);
  } else {
    // Past the end the output keeps receiving silence, so its timing never stalls (reserved
    // bytes come zeroed).
    if (decodeQueue_.ReserveWrite(bytes) != nullptr) decodeQueue_.CommitWrite(bytes);
    // Counted as fed even if no bytes could be reserved. Otherwise samplesFed_ would fall behind
    // the clock past the end, and ProgressAudio would start seeking once the gap exceeded
    // kJumpSeconds.
    samplesFed_ += static_cast<int64_t>(need);
  }
  if (decodeQueue_.GetLength() == 0) return;
  // The resampler handles 16-bit samples only, so other depths play at normal speed whatever the
  // rate.
  if (std::fabs(rate_ - 1) < 0.001 || format_.bitsPerSample != 16) {
    // For 16-bit stereo at 48000 Hz the limit is 2 · 48000 · 4 = 384,000 bytes.
    TrimQueue(decodeQueue_, kMostQueuedSeconds * format_.frequency * frameBytes);
    uint64_t n = decodeQueue_.GetLength();
    uint8_t *data = decodeQueue_.PeekRead(n);
    if (data == nullptr) return;
    // The output may take less than offered; the rest stays queued for the next call.
    const uint64_t accepted = std::min(output_.Write(data, n), n);
    decodeQueue_.ConsumeRead(static_cast<int64_t>(accepted));
    return;
  }
  WriteResampled();
}

void S3DCanvasAudioTrackController::WriteResampled() {
  uint64_t n = decodeQueue_.GetLength();
  const uint8_t *data = decodeQueue_.PeekRead(n);
  const uint64_t channels = format_.channels, frameBytes = channels * 2;
  if (data == nullptr || n < frameBytes) return;
  const uint64_t frames = n / frameBytes;
  const double rate = ClampRate(rate_);
  // A higher rate leaves fewer frames, which sound shorter and higher: 4800 frames at rate 1.5
  // become 3200.
  const auto outFrames = static_cast<uint64_t>(static_cast<double>(frames) / rate);
  uint8_t *out = outFrames != 0 ? resampleQueue_.ReserveWrite(outFrames * frameBytes) : nullptr;
  if (out != nullptr) {
    for (uint64_t i = 0; i < outFrames; ++i) {
      // The source position in 1/256 frames: the high bits choose the frame and the low 8 bits
      // weigh it against the next. For i = 3 at rate 1.5, t is 1152, so j = 4 and w = 128, halfway
      // between frames 4 and 5.
      const auto t = static_cast<uint64_t>(static_cast<double>(i) * rate * 256);
      uint64_t j = t >> 8;
      int32_t w = static_cast<int32_t>(t & 0xFF);
      uint64_t k = j + 1;
      // The last frame has no successor in this block, so it is repeated rather than reading past
      // the data.
      if (j + 1 >= frames) {
        j = k = frames - 1;
        w = 0;
      }
      for (uint64_t c = 0; c < channels; ++c) {
        int16_t a, b;
        std::memcpy(&a, data + j * frameBytes + c * 2, 2);
        std::memcpy(&b, data + k * frameBytes + c * 2, 2);
        // With a = 100, b = 200 and w = 128 this gives 150. The result lies between a and b, so
        // the cast to 16 bits loses nothing.
        const auto value = static_cast<int16_t>(a + ((b - a) * w) / 256);
        std::memcpy(out + i * frameBytes + c * 2, &value, 2);
      }
    }
    resampleQueue_.CommitWrite(outFrames * frameBytes);
  }
  // The whole input goes, a partial trailing frame included.
  decodeQueue_.ConsumeRead(static_cast<int64_t>(n));
  TrimQueue(resampleQueue_, kMostQueuedSeconds * format_.frequency * frameBytes);
  // Bytes the output refused earlier are still at the front of the queue, so they go out before
  // the new ones and the order holds.
  uint64_t queued = resampleQueue_.GetLength();
  uint8_t *pending = resampleQueue_.PeekRead(queued);
  if (pending == nullptr) return;
  const uint64_t accepted = std::min(output_.Write(pending, queued), queued);
  resampleQueue_.ConsumeRead(static_cast<int64_t>(accepted));
}

}  // namespace MovenaGL
