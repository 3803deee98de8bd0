/*
 * Runs a media clock off the composition's frames and turns its state changes into calls of the
 * playback virtuals. The setters only store playing, pause, loop count and start position, which
 * the next ProgressFrame reads; a changed source is announced at once through
 * OnMediaSourceChanged. ProgressFrame advances the unlooped media time, then compares the wanted
 * state with started_ and pausedState_, so that a start, pause, resume or stop is sent once per
 * change. The position handed to a track has first gone through GetLoopPosition.
 */
#include "scene3d/items/canvas/s3d_canvas_basic_media_controller.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The category number sits in the attribute's upper bits; 1 is the media category that
// GetParameterCategoryName answers.
constexpr uint32_t kC1 = 1u << C::attrCategoryShift;

}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(S3DCanvasBasicMediaController, "MovenaGL::S3DCanvasBasicMediaController",
                            S3DCanvasBasicController)

S3DCanvasBasicMediaController::S3DCanvasBasicMediaController(const wchar_t *tagName)
    : S3DCanvasBasicController(tagName) {
  // Appended in MediaIndex order, right after the base's six parameters.
  AppendParameter({L"media_source", C::typeSelector, C::attrStringEnumeration | C::attrDynamicValidation | kC1,
                   L"ソース", nullptr, 0, 0});
  AppendParameter({L"playing", C::typeBoolean, C::attrEditUpdateFrame | kC1, L"再生", nullptr, 0, 0});
  AppendParameter({L"pause", C::typeBoolean, C::attrEditUpdateFrame | kC1, L"一時停止", nullptr, 0, 0});
  AppendParameter({L"seek_pos", C::typeScalar, C::attrEditUpdateFrame | C::attrUIScalarSlider | kC1, L"再生開始位置",
                   nullptr, 0, 10});
  AppendParameter({L"loop_count", C::typeInteger, C::attrEditUpdateFrame | kC1, L"ループ回数", nullptr, 0, 0});
  AppendParameter({L"fit_view_pos", C::typeBoolean, C::attrConstant | C::attrEditorCommand | kC1,
                   L"再生区間をタイムライン上で表示区間に設定する", nullptr, 0, 0});
  AppendParameter({L"set_play_range", C::typeBoolean, C::attrConstant | C::attrEditorCommand | kC1,
                   L"再生区間をタイムライン上に設定する", nullptr, 0, 0});
}

S3DCanvasBasicMediaController::~S3DCanvasBasicMediaController() = default;

// ---- Parameters ----

double S3DCanvasBasicMediaController::GetRealValue(int64_t index) {
  return index == indexSeekPosition ? seekPosition_ : S3DCanvasBasicController::GetRealValue(index);
}

void S3DCanvasBasicMediaController::SetRealValue(int64_t index, double value) {
  if (index == indexSeekPosition) {
    seekPosition_ = value;
    return;
  }
  S3DCanvasBasicController::SetRealValue(index, value);
}

int32_t S3DCanvasBasicMediaController::GetIntegerValue(int64_t index) {
  if (index == indexLoopCount) return loopCount_;
  // The general Controller lookup is used only for a parameter that has a sequencer; the others
  // read as 0.
  return HasSequencer(index) ? Controller::GetIntegerValue(index) : 0;
}

void S3DCanvasBasicMediaController::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexLoopCount) {
    loopCount_ = value;
  } else if (HasSequencer(index)) {
    Controller::SetIntegerValue(index, value);
  }
}

bool S3DCanvasBasicMediaController::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexVisible: return visible_;
    case indexPlaying: return playing_;
    case indexPause: return pause_;
    default: return false;
  }
}

void S3DCanvasBasicMediaController::SetBooleanValue(int64_t index, bool value) {
  switch (index) {
    case indexVisible: visible_ = value; break;
    case indexPlaying: playing_ = value; break;
    case indexPause: pause_ = value; break;
    // Both commands submit keyframes to the composition's edit recorder, which no
    // composition has here: they do nothing.
    case indexFitViewPosition:
    case indexSetPlayRange: break;
    default: break;
  }
}

const wchar_t *S3DCanvasBasicMediaController::GetStringValue(int64_t index) {
  // An empty source reads as null, not as an empty string.
  if (index == indexMediaSource) return source_.GetLength() != 0 ? source_.GetWideCharArray() : nullptr;
  return HasSequencer(index) ? Controller::GetStringValue(index) : nullptr;
}

void S3DCanvasBasicMediaController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexMediaSource) {
    if (HasSequencer(index)) Controller::SetStringValue(index, text);
    return;
  }
  // Null counts as empty text. Setting the text already held returns here, so that a repeated
  // assignment does not make the track reopen its media.
  if (source_.Compare(text != nullptr ? text : L"") == 0) return;
  source_.AssignWide(text != nullptr ? text : L"");
  OnMediaSourceChanged();
}

const wchar_t *S3DCanvasBasicMediaController::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"メディア設定";
    default: return nullptr;
  }
}

uint32_t S3DCanvasBasicMediaController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = S3DCanvasBasicController::CollectSequenceFlags(frame, item, request);
  // Bit 0 or bit 2 of the request announces the source even when its text is unchanged, which
  // SetStringValue would not do.
  if ((request & 0x5) != 0) OnMediaSourceChanged();
  return flags;
}

void S3DCanvasBasicMediaController::OnExtendNotify(const wchar_t *notification, void *, void *, void *) {
  // Once started_ is cleared, the next streamed frame with playing_ set resynchronises the clock
  // and starts the track again, unless it is paused.
  if (notification == nullptr || std::wcscmp(notification, L"StopItem") != 0 || !started_) return;
  StopMedia();
  started_ = false;
}

double S3DCanvasBasicMediaController::ClampRate(double rate) {
  // Needs its own test because std::clamp would hand NaN back unchanged.
  if (std::isnan(rate)) return 1.0;
  return std::clamp(rate, kMinRate, kMaxRate);
}

// ---- The media clock ----

double S3DCanvasBasicMediaController::GetLoopPosition(double mediaTime) {
  const double length = GetMediaLength();
  if (!(length > 0)) return mediaTime;
  // With a length of 10, a media time of 23 gives n = 2 and rest = 3. A loop count of 3 returns 3;
  // a loop count of 2 is used up and returns 10. A count of 0 or less loops without end.
  const double n = std::floor(mediaTime / length);
  const double rest = mediaTime - n * length;
  if (loopCount_ > 0 && n >= loopCount_) return length;
  return rest;
}

// Finds the latest "playing" key at or before the frame, whatever value that key holds. With keys
// at 30 and 90, frame 100 gives 90, frame 50 gives 30, and frame 10 also gives 30 by the fallback
// to the first key.
double S3DCanvasBasicMediaController::PlaySegmentStart(int64_t frame, bool *keyed) const {
  *keyed = false;
  C::Sequencer *playing = GetParameterSequencer(indexPlaying);
  if (playing == nullptr || playing->GetKeyFrameCount() == 0) return 0;
  C::Sequencer::KeyFrame key;
  bool found = false;
  int32_t best = 0;
  for (uint32_t i = 0; i < playing->GetKeyFrameCount(); ++i) {
    if (!playing->GetKeyFrame(i, key)) continue;
    // Compares every key, so no sort order is assumed; found is needed because best's initial 0 is
    // not a key.
    if (key.frame <= frame && (!found || key.frame > best)) {
      best = key.frame;
      found = true;
    }
  }
  // Before every key the first key's frame stands.
  if (!found && playing->GetKeyFrame(0, key)) {
    best = key.frame;
    found = true;
  }
  *keyed = found;
  return best;
}

void S3DCanvasBasicMediaController::ProgressFrame(S3DSceneComposer::ItemSerializer *item, int32_t mode,
                                                  double frame) {
  C::Composition *composition = item != nullptr ? item->GetComposition() : nullptr;
  C::CompositionInfo *info = composition != nullptr ? composition->GetDescriptor() : nullptr;
  if (info == nullptr || !std::isfinite(frame)) return;
  const double F = info->framesPerSecond, S = info->frameScale;

  double w = mediaTime_, v = lastFrame_;
  bool stopped = !playing_;
  // A jump recomputes the clock from the segment's start instead of adding to it. So does a
  // streamed frame of a playing track that has not started, which has no earlier position to go on
  // from.
  const bool resync = mode == seekJump || mode == seekJumpReset || (mode == seekStream && !started_ && playing_);
  if (resync) {
    // The segment began at the "playing" key in force, and the start position is read there;
    // without one the segment began at frame 0 and the start position is the frame's own.
    bool keyed = false;
    const double now = std::floor(frame);
    const double start = PlaySegmentStart(static_cast<int64_t>(now), &keyed);
    // Makes the step below span the whole stretch from the segment's start to this frame.
    v = start;
    C::Sequencer *seek = GetParameterSequencer(indexSeekPosition);
    w = playing_ && seek != nullptr ? seek->GetFrameScalar(keyed ? start : now) : seekPosition_;
  }
  // S / F is the seconds per frame. With F = 30, S = 1 and rate 1, going from frame 30 to 90 adds
  // 2 seconds; a start position of 1.5 then gives 3.5. A frame at or before v adds nothing.
  if (!stopped && !pause_ && frame > v && F != 0) w += (frame - v) * S / F * rate_;
  mediaTime_ = w;
  // Stored while stopped or paused too; otherwise the first streamed frame after a pause would add
  // the whole pause to the media time.
  lastFrame_ = frame;
  if (mode == seekClockOnly) return;

  if (mode == seekJumpReset) {
    // pausedState_ may stay set here, since the next start clears it.
    if (started_) {
      StopMedia();
      started_ = false;
    }
  } else if (stopped) {
    if (started_) {
      StopMedia();
      started_ = false;
      pausedState_ = false;
    }
  } else if (pause_) {
    // A track that has not started gets no pause call, and its start waits until the pause is
    // lifted.
    if (started_ && !pausedState_) {
      PauseMedia();
      pausedState_ = true;
    }
    return;
  } else if (started_) {
    if (pausedState_) {
      ResumeMedia();
      pausedState_ = false;
    }
  } else {
    // The starting frame sends StartMedia alone, without a ProgressMedia. started_ is still false
    // during the call.
    StartMedia(GetLoopPosition(w));
    started_ = true;
    pausedState_ = false;
    return;
  }
  // Also reached when the track is stopped or was just reset, so an override must cope with a call
  // while started_ is false.
  ProgressMedia(GetLoopPosition(w));
}

}  // namespace MovenaGL
