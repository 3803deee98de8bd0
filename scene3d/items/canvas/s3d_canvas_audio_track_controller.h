// A canvas track that plays the sound of an audio asset in step with the timeline: it decodes
// the asset's PCM itself a little ahead of the media clock, resamples it when the pitch is not
// 1, and feeds a sound output of its own, so that a jump of the timeline becomes a seek.
#pragma once

#include <cstdint>
#include <memory>

#include "common/movenagl/audio/mgl_sound_player.h"
#include "scene3d/items/canvas/s3d_canvas_basic_media_controller.h"
#include "system/file/s_queue_buffer.h"

namespace MovenaGL {

class MGLAudioInputStream;
class MGLAudioPlayerInterface;

class S3DCanvasAudioTrackController : public S3DCanvasBasicMediaController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCanvasAudioTrackController)

 public:
  enum AudioIndex : int64_t { indexVolume = 13, indexPan, indexPitch, indexAudioEnd };

  S3DCanvasAudioTrackController();
  ~S3DCanvasAudioTrackController() override;

  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  // The placement means nothing for a sound: scene files skip it.
  bool IsParameterActive(int64_t index) override;
  // "seek_pos" reaches to the media's length once one is open.
  bool GetParameterRange(int64_t index, double &min, double &max) const override;

  void OnMediaSourceChanged() override;
  void StartMedia(double position) override;
  void PauseMedia() override;
  void ResumeMedia() override;
  void StopMedia() override;
  void ProgressMedia(double position) override;
  double GetMediaLength() override;

  bool IsOutputOpen() const { return outputOpen_; }
  int64_t GetSamplesFed() const { return samplesFed_; }
  // Bytes decoded or resampled that the output has not taken yet.
  uint64_t GetQueuedBytes() { return decodeQueue_.GetLength() + resampleQueue_.GetLength(); }
  MGLAudioInputStream *GetStream() const { return stream_; }

 protected:
  explicit S3DCanvasAudioTrackController(const wchar_t *tagName);

  void DrawContent(MGLDrawImageParamList *) override {}

  // Sends the channel volumes of "volume" and "pan" to the output.
  void SendVolumes();
  // Decodes (or pads with silence) up to the media second `until` and writes to the output.
  void FeedStream(double until);
  // The sample frame of a media position at the stream's frequency; negative counts as 0.
  int64_t SampleFrameAt(double seconds) const;
  // Progress for a track whose stream is open: a jump seeks, then the output is fed.
  void ProgressAudio(double position);
  // Gives the stream back and destroys the clone.
  void ReleasePlayer();
  // Closes the output (clearing the started flag) and drops every queued byte.
  void CloseOutput();
  // Holds a new clone (null: none) and takes its stream.
  void HoldPlayer(MGLAudioPlayerInterface *clone);
  void SetSeekRangeFromPlayer();

  std::unique_ptr<MGLAudioPlayerInterface> player_;
  MGLAudioInputStream *stream_ = nullptr;
  MGLSoundFormat format_{};
  MGLSoundPlayer output_;
  SSystem::SQueueBuffer decodeQueue_;
  SSystem::SQueueBuffer resampleQueue_;
  bool outputOpen_ = false;
  int64_t samplesFed_ = 0;
  double volume_ = 1.0;
  double pan_ = 0.0;
  double seekRangeMax_ = -1;  // negative: the descriptor's own range

 private:
  // Resamples the whole decode queue into the resample queue and writes that.
  void WriteResampled();
};

}  // namespace MovenaGL
