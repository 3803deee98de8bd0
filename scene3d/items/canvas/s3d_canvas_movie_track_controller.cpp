#include "scene3d/items/canvas/s3d_canvas_movie_track_controller.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/canvas/s3d_canvas_serializer.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
// Frames a position may lie below a frame's start and still show it.
constexpr double kFrameSlack = 1e-6;

BSLObject *CreateMovieTrack() { return static_cast<C::Controller *>(new S3DCanvasMovieTrackController); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCanvasMovieTrackController, "MovenaGL::S3DCanvasMovieTrackController",
                              CreateMovieTrack, S3DCanvasAudioTrackController)

S3DCanvasMovieTrackController::S3DCanvasMovieTrackController() : S3DCanvasAudioTrackController(L"movie_track") {
  AppendParameter({L"cut_left", C::typeInteger, kC1, L"左辺切り落とし", nullptr, 0, 0});
  AppendParameter({L"cut_top", C::typeInteger, kC1, L"上辺切り落とし", nullptr, 0, 0});
  AppendParameter({L"cut_right", C::typeInteger, kC1, L"右辺切り落とし", nullptr, 0, 0});
  AppendParameter({L"cut_bottom", C::typeInteger, kC1, L"下辺切り落とし", nullptr, 0, 0});
  AppendParameter({L"keep_visible", C::typeBoolean, kC1, L"再生終了後も表示", nullptr, 0, 0});
}

S3DCanvasMovieTrackController::~S3DCanvasMovieTrackController() {
  if (videoStream_ != nullptr && mediaPlayer_ != nullptr) mediaPlayer_->ReleaseVideoStream(videoStream_);
  videoStream_ = nullptr;
  ReplaceFrameImage(nullptr);
  assetHold_.Detach();
}

// ---- Parameters ----

int32_t S3DCanvasMovieTrackController::GetIntegerValue(int64_t index) {
  if (index >= indexCutLeft && index <= indexCutBottom) return cuts_[index - indexCutLeft];
  return S3DCanvasAudioTrackController::GetIntegerValue(index);
}

void S3DCanvasMovieTrackController::SetIntegerValue(int64_t index, int32_t value) {
  if (index >= indexCutLeft && index <= indexCutBottom) {
    cuts_[index - indexCutLeft] = value;
    return;
  }
  S3DCanvasAudioTrackController::SetIntegerValue(index, value);
}

bool S3DCanvasMovieTrackController::GetBooleanValue(int64_t index) {
  return index == indexKeepVisible ? keepVisible_ : S3DCanvasAudioTrackController::GetBooleanValue(index);
}

void S3DCanvasMovieTrackController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexKeepVisible) {
    keepVisible_ = value;
    return;
  }
  S3DCanvasAudioTrackController::SetBooleanValue(index, value);
}

bool S3DCanvasMovieTrackController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexMediaSource) return false;
  C::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  if (composer != nullptr) {
    S3DSceneComposer::ListResourceIDsOfClass(composer->GetResourceAssets(), choices,
                                             &MGLMediaPlayerInterface::kClassRecord, true);
  }
  return true;
}

// ---- Opening ----

void S3DCanvasMovieTrackController::ReplaceFrameImage(MGLImage *image) {
  // The render thread may be drawing the old image.
  const bool locked = LockSceneSystem(-1) == 0;
  MGLImage *previous = frameImage_;
  frameImage_ = image;
  if (locked) UnlockSceneSystem();
  delete previous;
}

void S3DCanvasMovieTrackController::CloseMovie() {
  if (videoStream_ != nullptr && mediaPlayer_ != nullptr) mediaPlayer_->ReleaseVideoStream(videoStream_);
  videoStream_ = nullptr;
  mediaPlayer_ = nullptr;
  currentAsset_ = nullptr;
  assetHold_.Detach();
  ReplaceFrameImage(nullptr);
  ReleasePlayer();
  CloseOutput();
}

void S3DCanvasMovieTrackController::OnMediaSourceChanged() {
  C::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  C::ResourceContainer *container =
      composer != nullptr && source_.GetLength() != 0
          ? composer->GetResourceAssets().FindResource(source_.GetWideCharArray())
          : nullptr;
  BSLObject *object = container != nullptr ? container->GetObject() : nullptr;
  MGLMediaPlayerInterface *asset = object != nullptr ? BSLCast<MGLMediaPlayerInterface>(object) : nullptr;
  // The open movie keeps playing when the same asset is chosen again.
  if (asset != nullptr && object == currentAsset_) return;
  MGLAudioPlayerInterface *clone = asset != nullptr ? asset->ClonePlayer() : nullptr;
  MGLMediaPlayerInterface *media = clone != nullptr ? BSLCast<MGLMediaPlayerInterface>(clone) : nullptr;
  // The old movie goes in every case: its streams, its frame, and what its sound queued.
  CloseMovie();
  if (media == nullptr) {
    delete clone;
    return;
  }
  // Kept only now that the clone exists, so a failed clone is tried again next time.
  currentAsset_ = object;
  assetHold_.Attach(container->GetTarget());
  mediaPlayer_ = media;
  HoldPlayer(media);
  videoStream_ = media->GetVideoStream();
  MGLImageBufferInfo info{};
  if (videoStream_ != nullptr && videoStream_->GetImageFormat(info) == 0 && info.width != 0 && info.height != 0 &&
      info.width <= static_cast<uint32_t>(S3DCanvasSerializer::kMaxSide) &&
      info.height <= static_cast<uint32_t>(S3DCanvasSerializer::kMaxSide)) {
    frameInfo_ = info;
    auto *image = new MGLImage;
    if (image->CreateBuffer(&frameInfo_, 0, 1, 0) == 0) {
      ReplaceFrameImage(image);
    } else {
      delete image;
    }
    currentFrame_ = -1;
    ShowFrameAt(seekPosition_);
  }
  SetSeekRangeFromPlayer();
  started_ = false;
  pausedState_ = false;
  mediaTime_ = seekPosition_;
}

// ---- Playback ----

void S3DCanvasMovieTrackController::ShowFrameAt(double position) {
  finished_ = true;
  if (videoStream_ == nullptr) return;
  const int64_t frames = videoStream_->GetVideoLength();
  const int64_t total = videoStream_->GetVideoDuration();
  if (frames <= 0 || total <= 0) return;
  // Negative and NaN positions name no frame (as a huge unsigned index would). A clock summed
  // frame by frame lands a rounding error below a boundary, which must not skip the frame.
  const double at = static_cast<double>(frames) * position * 1000 / static_cast<double>(total) + kFrameSlack;
  if (at >= 0 && at < static_cast<double>(frames)) {
    const auto k = static_cast<int64_t>(at);
    if (k != currentFrame_) {
      // Sequential playback decodes without seeking; any jump seeks first.
      if (k != currentFrame_ + 1) videoStream_->SeekFrame(k);
      currentFrame_ = k;
      if (frameImage_ != nullptr) {
        // The render thread may be drawing this image; a source chosen by a script outside a
        // frame pass reaches here without the pass's lock (the lock is re-entrant).
        const bool locked = LockSceneSystem(-1) == 0;
        MGLImageBufferInfo info = frameInfo_;
        if (void *pixels = frameImage_->LockBuffer(&info, lockWrite, nullptr)) {
          videoStream_->ReadFrame(info, pixels);
          frameImage_->UnlockBuffer(lockWrite);
        }
        if (locked) UnlockSceneSystem();
      }
    }
  }
  // The media base rests a finished track exactly at its length: that is past the last frame.
  finished_ = position * 1000 >= static_cast<double>(total);
}

void S3DCanvasMovieTrackController::StartMedia(double position) {
  if (videoStream_ != nullptr) ShowFrameAt(position);
  S3DCanvasAudioTrackController::StartMedia(position);
}

void S3DCanvasMovieTrackController::ProgressMedia(double position) {
  if (videoStream_ != nullptr) ShowFrameAt(position);
  ProgressAudio(position);
}

double S3DCanvasMovieTrackController::GetMediaLength() {
  if (videoStream_ == nullptr) return S3DCanvasAudioTrackController::GetMediaLength();
  const int64_t total = videoStream_->GetVideoDuration();
  return total > 0 ? static_cast<double>(total) / 1000 : 0;
}

void S3DCanvasMovieTrackController::DrawContent(MGLDrawImageParamList *list) {
  if (frameImage_ == nullptr || (!keepVisible_ && finished_)) return;
  MGLImageBufferInfo info{};
  if (frameImage_->GetImageInfo(&info) != 0) info.width = info.height = 0;
  // In 64 bits, and a negative cut counts as none: cuts come from scene files.
  int64_t cut[4];
  for (int i = 0; i < 4; ++i) cut[i] = std::max(cuts_[i], 0);
  const int64_t width = int64_t{info.width} - cut[0] - cut[2];
  const int64_t height = int64_t{info.height} - cut[1] - cut[3];
  if (width <= 0 || height <= 0) return;
  const MGLRect source{static_cast<int32_t>(cut[0]), static_cast<int32_t>(cut[1]), static_cast<int32_t>(width),
                       static_cast<int32_t>(height)};
  MGLPaintParam param{};
  param.nFlags = paintDelayable | paintSmoothStretch;
  list->AddImage(param, frameImage_, &source);
}

}  // namespace MovenaGL
