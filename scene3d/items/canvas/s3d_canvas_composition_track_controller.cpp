/*
 * Runs a composition inside a canvas track. OnMediaSourceChanged builds the instance and hooks it
 * into the track's scene; while there is none, the other media calls return without effect.
 * StartMedia and ProgressMedia turn media seconds into frames and apply them to the composition,
 * with progressMode_ carrying the seek mode from one call to the next. They set dirty_, and
 * DrawContent renders the scene only when it finds that flag, then puts the colour target on the
 * list.
 */
#include "scene3d/items/canvas/s3d_canvas_composition_track_controller.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/canvas/s3d_canvas_serializer.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
constexpr uint64_t kDepthTargetFlags = bufferForRenderTarget | 256;
// Frames a clock summed frame by frame may fall short of the end and still have reached it.
constexpr double kFrameSlack = 1e-6;

BSLObject *CreateCompositionTrack() { return static_cast<C::Controller *>(new S3DCanvasCompositionTrackController); }

// The callers leave the result unread: a target that could not be made is noticed later by its
// missing image object. Width and height must be positive, as they are cast to unsigned.
bool CreateTarget(MGLImage &image, uint32_t format, int32_t width, int32_t height, uint64_t flags) {
  MGLImageBufferInfo info{};
  info.format = format;
  info.depth = 32;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  return image.CreateBuffer(&info, flags, 1, 0) == 0;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCanvasCompositionTrackController, "MovenaGL::S3DCanvasCompositionTrackController",
                              CreateCompositionTrack, S3DCanvasBasicMediaController)

S3DCanvasCompositionTrackController::S3DCanvasCompositionTrackController()
    : S3DCanvasBasicMediaController(L"comp_track"), scene_(std::make_unique<S3DSceneSprite>()) {
  // play_speed answers to index 13 and keep_visible to 14 in the accessors below. Other indices go
  // on to the base class, so these numbers must stay clear of its own.
  AppendParameter({L"play_speed", C::typeScalar, C::attrUIScalarSlider | kC1, L"再生速度", L"再生速度比", kMinRate,
                   kMaxRate});
  AppendParameter({L"keep_visible", C::typeBoolean, kC1, L"再生終了後も表示", nullptr, 0, 0});
  // Through the sprites' factory, so that a host (or a test) chooses the renderer.
  context_.AttachContext(mglxCreateSpriteRenderContext(mglDefaultRenderMode.load(std::memory_order_relaxed)));
}

S3DCanvasCompositionTrackController::~S3DCanvasCompositionTrackController() {
  // The composition goes first, since closing it still needs the scene. The scene also refers to
  // the default camera and the work images; targets_ is declared after scene_ and would be
  // destroyed before it, so these ties are cut and the scene is dropped by hand.
  CloseComposition();
  scene_->DetachTargetObject(&defaultCamera_);
  scene_->SetExtraImages(nullptr, 0);
  scene_.reset();
}

// ---- Parameters ----

double S3DCanvasCompositionTrackController::GetRealValue(int64_t index) {
  return index == indexPlaySpeed ? rate_ : S3DCanvasBasicMediaController::GetRealValue(index);
}

void S3DCanvasCompositionTrackController::SetRealValue(int64_t index, double value) {
  if (index == indexPlaySpeed) {
    // The value kept is the one ClampRate gives, so the rate read back can differ from the one
    // set.
    rate_ = ClampRate(value);
    return;
  }
  S3DCanvasBasicMediaController::SetRealValue(index, value);
}

bool S3DCanvasCompositionTrackController::GetBooleanValue(int64_t index) {
  return index == indexKeepVisible ? keepVisible_ : S3DCanvasBasicMediaController::GetBooleanValue(index);
}

void S3DCanvasCompositionTrackController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexKeepVisible) {
    keepVisible_ = value;
    return;
  }
  S3DCanvasBasicMediaController::SetBooleanValue(index, value);
}

// Only the media source has a list. Without an owner or a composer the answer is still true, with
// nothing added to the choices.
bool S3DCanvasCompositionTrackController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexMediaSource) return false;
  C::ItemSerializer *owner = GetOwner();
  if (S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr) {
    composer->ListCompositionIDs(choices, true);
  }
  return true;
}

// ---- The composition ----

double S3DCanvasCompositionTrackController::FrameAt(double seconds) const {
  // The frame rate is the fraction framesPerSecond / frameScale: with 30000 and 1001, two seconds
  // are frame 59.94. A zero scale, or no composition, gives frame 0.
  if (info_ == nullptr || info_->frameScale == 0) return 0;
  return seconds * info_->framesPerSecond / info_->frameScale;
}

// The inverse of FrameAt for the whole composition: 300 frames at 30000 / 1001 last 10.01 seconds.
// A zero rate or no frames gives length 0 instead of a division by zero.
double S3DCanvasCompositionTrackController::GetMediaLength() {
  if (info_ == nullptr || info_->framesPerSecond == 0 || info_->totalFrames <= 0) return 0;
  return static_cast<double>(info_->totalFrames) * info_->frameScale / info_->framesPerSecond;
}

// Uses composition_ unchecked; each caller has tested it before.
void S3DCanvasCompositionTrackController::SendItemEvent(const wchar_t *event) {
  composition_->ExtendNotifyControllers(event, composition_->GetScene(), composition_.get(), nullptr);
}

void S3DCanvasCompositionTrackController::CloseComposition() {
  if (composition_ != nullptr) {
    // The items are told of the end while the composition still hangs in the scene. It must leave
    // the root space before it is destroyed, and the target is cleared because the camera may be
    // one of its items.
    composition_->Finish();  // "FinishItem"
    composition_->PrepareToRender(nullptr, nullptr, 0);
    scene_->GetRootSpace().DetachChildSpace(composition_.get());
    scene_->AttachTargetObject(nullptr);
    info_ = nullptr;
    composition_.reset();
  }
  info_ = nullptr;
}

void S3DCanvasCompositionTrackController::OnMediaSourceChanged() {
  // The old instance and the playing state are reset before any of the early returns, so a source
  // that cannot be found leaves an empty track and not the previous picture.
  CloseComposition();
  dirty_ = true;
  trackStarted_ = false;
  progressMode_ = seekStream;
  ended_ = false;
  currentFrame_ = 0;
  C::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  if (source_.GetLength() == 0 || composer == nullptr) return;
  C::CompositionInfo *info = composer->FindCompositionInfo(source_.GetWideCharArray(), true);
  if (info == nullptr) return;
  // Built inside the track's own composition, so that one naming itself, or closing a cycle
  // through others, is refused rather than built without end.
  C::Composition *instance = composer->CreateComposition(info, owner->GetComposition(), 0);
  if (instance == nullptr) return;
  // Both fields must be set before PrepareRenderTargets, which reads the screen size from one and
  // applies the other to the scene.
  info_ = info;
  composition_.reset(instance);
  PrepareRenderTargets();

  BSLObject *found = composition_->FindItemByPath(info->defaultCamera.GetLength() != 0
                                                      ? info->defaultCamera.GetWideCharArray()
                                                      : L"");
  // A default camera that is not found, or an item that is no camera, leaves the view to the
  // track's own camera.
  S3DScene::Camera *camera = found != nullptr ? BSLCast<S3DScene::Camera>(found) : nullptr;
  scene_->GetRootSpace().AddChildSpace(composition_.get());
  scene_->AttachTargetObject(camera != nullptr ? static_cast<SSystem::SObject *>(camera) : &defaultCamera_);

  // The track drives the frames; each applied frame steps the composition's time.
  C::CompositionClock &clock = composition_->GetClock();
  clock.SetExternallyDriven(true);
  clock.SetUpdateOnFrameChange(true);
  clock.SetCurrentFrame(0);
  composition_->InitializeItems(scene_.get());  // "InitializeItem", seen from the track's scene
  composition_->PrepareToRender(scene_->GetRenderDevice(), scene_.get(), 0);
  // Needed even after PrepareRenderTargets, which returns early when the new composition has the
  // screen size of the last one and then applies nothing.
  composition_->ApplyToScene(scene_.get(), static_cast<uint32_t>(screenWidth_), static_cast<uint32_t>(screenHeight_));
  // With frame 0 applied and dirty_ still set, there is a picture to draw before StartMedia is
  // called.
  composition_->ApplySpaceSequencers(seekJumpReset, 0);
}

void S3DCanvasCompositionTrackController::StartMedia(double position) {
  if (composition_ == nullptr) return;
  const double f = FrameAt(position);
  // Written as !(f >= 0) so that NaN counts as ended, like a negative frame. With 300 frames,
  // 299.9999995 has reached the end and 299.5 has not.
  ended_ = !(f >= 0) || f >= static_cast<double>(info_->totalFrames) - kFrameSlack;
  // Even past the end the frame is applied (a non-finite one cannot be).
  if (std::isfinite(f)) {
    composition_->ApplySpaceSequencers(seekJumpReset, f);
    currentFrame_ = f;
  }
  // Sent after the seek, so the items start at the frame just applied.
  SendItemEvent(L"StartItem");
  dirty_ = true;
  trackStarted_ = true;
  progressMode_ = seekStream;
}

void S3DCanvasCompositionTrackController::PauseMedia() {
  if (composition_ == nullptr) return;
  // The paused picture is exactly the frame the clock stands at.
  composition_->ApplySpaceSequencers(seekJumpReset, currentFrame_);
  SendItemEvent(L"StopItem");
  // Progress after a pause then goes through seekClockOnly until ResumeMedia or StartMedia sets
  // seekStream again. A track not yet started keeps seekStream.
  progressMode_ = trackStarted_ ? seekClockOnly : seekStream;
}

void S3DCanvasCompositionTrackController::ResumeMedia() {
  // A track that was never started, or was stopped, has nothing to resume; it needs StartMedia.
  if (composition_ == nullptr || !trackStarted_) return;
  SendItemEvent(L"StartItem");
  progressMode_ = seekStream;
}

void S3DCanvasCompositionTrackController::StopMedia() {
  if (composition_ == nullptr) return;
  composition_->Stop();  // "StopItem"
  // With the flag cleared, the next ProgressMedia seeks with seekJumpReset and ignores
  // progressMode_.
  trackStarted_ = false;
  progressMode_ = seekStream;
}

void S3DCanvasCompositionTrackController::ProgressMedia(double position) {
  if (composition_ == nullptr) return;
  const double f = FrameAt(position);
  ended_ = !(f >= 0) || f >= static_cast<double>(info_->totalFrames) - kFrameSlack;
  // Unlike StartMedia, a position past the end is not applied: the last frame stays in the colour
  // target, where keep_visible can go on showing it.
  if (ended_) return;
  composition_->ApplySpaceSequencers(trackStarted_ ? progressMode_ : seekJumpReset, f);
  dirty_ = true;
  currentFrame_ = f;
}

// ---- Drawing ----

void S3DCanvasCompositionTrackController::PrepareRenderTargets() {
  // DrawContent comes through here on each draw, so an unchanged size has to cost nothing.
  if (info_ == nullptr || (info_->screenWidth == screenWidth_ && info_->screenHeight == screenHeight_)) return;
  // The size is noted before the buffers are made; a creation that fails is therefore not tried
  // again until the size changes.
  screenWidth_ = info_->screenWidth;
  screenHeight_ = info_->screenHeight;
  // The scene holds pointers to the work images, so they are taken from it before their buffers
  // are released.
  scene_->SetExtraImages(nullptr, 0);
  for (MGLImage &target : targets_) target.ReleaseBuffer();
  dirty_ = true;
  // The scene's screen follows the composition's: a screen read anew projects at its new size.
  if (composition_ != nullptr) {
    composition_->ApplyToScene(scene_.get(), static_cast<uint32_t>(std::max(screenWidth_, 0)),
                               static_cast<uint32_t>(std::max(screenHeight_, 0)));
  }
  // A side above the bound, or none, makes no buffer (as a failed creation would).
  if (screenWidth_ <= 0 || screenHeight_ <= 0 || screenWidth_ > S3DCanvasSerializer::kMaxSide ||
      screenHeight_ > S3DCanvasSerializer::kMaxSide) {
    return;
  }
  // targetDepth is 6 and doubles as the number of colour images: 0 is the picture itself, 1 to 5
  // are the work images. Depth has its own format and flags and is made apart.
  for (uint32_t i = 0; i < targetDepth; ++i) {
    CreateTarget(targets_[i], formatARGB, screenWidth_, screenHeight_, bufferForRenderTarget);
  }
  CreateTarget(targets_[targetDepth], formatDepth, screenWidth_, screenHeight_, kDepthTargetFlags);
  MGLImage *work[targetWorkCount];
  for (uint32_t i = 0; i < targetWorkCount; ++i) work[i] = &targets_[targetWorkFirst + i];
  scene_->SetExtraImages(work, targetWorkCount);
}

void S3DCanvasCompositionTrackController::RenderScene() {
  MGLImage &colour = targets_[targetColour], &depth = targets_[targetDepth];
  // Reports a target without an image object; the render is then skipped.
  context_.AttachTargetImage(&colour, &depth, nullptr);
  // dirty_ stays set on this way out, so the next draw tries again.
  if (colour.GetImageObject() == nullptr || depth.GetImageObject() == nullptr) {
    context_.DetachTargetImage();
    return;
  }
  context_.FillClearTarget(info_->backColor, 0);
  scene_->Render(scene_->GetTargetCamera(), &context_);
  scene_->ResetRenderPhase();
  context_.DetachTargetImage();
  // Cleared only after a real render; until another frame is applied or the size changes, draws
  // reuse the finished image.
  dirty_ = false;
}

void S3DCanvasCompositionTrackController::DrawContent(MGLDrawImageParamList *list) {
  // An ended track disappears unless keep_visible is set.
  if (composition_ == nullptr || (!keepVisible_ && ended_)) return;
  PrepareRenderTargets();
  if (info_ != nullptr && dirty_) RenderScene();
  // A screen size out of range or a failed creation leaves no image; the track then adds nothing
  // to the list.
  if (targets_[targetColour].GetImageObject() == nullptr) return;
  MGLPaintParam param{};
  param.nFlags = paintDelayable | paintSmoothStretch;
  list->AddImage(param, &targets_[targetColour], nullptr);
}

}  // namespace MovenaGL
