// The window producer's render contexts for a frame: the view renderer, the overlay pass and
// the off-screen renderer, the presentation of a frame (stereo views composed into the window)
// and the saved off-screen picture shown by the next frame.
#include <algorithm>

#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/opengl/effect/effect_shader_factory.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kFrameColourFormat = 0x04000003;
constexpr uint32_t kFrameDepthFormat = 0x00012005;
// Smoothed, without order, delayable: the composition's own drawing flags.
constexpr uint32_t kComposeDrawFlags = 0x310;

// A null image, or one whose info cannot be read, gives false and a size of 0 by 0, so a caller
// that ignores the result, as ComposeStereoViews does, still sees an unusable size.
bool FrameImageSize(MGLImageObject *image, int32_t *width, int32_t *height) {
  MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) {
    *width = *height = 0;
    return false;
  }
  *width = static_cast<int32_t>(info.width);
  *height = static_cast<int32_t>(info.height);
  return true;
}

// Re-creates the image at (width, height) when its size differs.
void EnsureFrameImage(MGLImageObject *&image, int32_t width, int32_t height, uint32_t format, uint64_t flags) {
  // The slot is passed by reference, so a newly made object lands in the producer's own array.
  // Reuse is decided by size alone, not by format or flags, so a slot has to keep the same format
  // from call to call.
  int32_t w = 0, h = 0;
  if (image != nullptr && FrameImageSize(image, &w, &h) && w == width && h == height) return;
  if (image == nullptr) image = new MGLSmartImage;
  MGLImageBufferInfo info{};
  info.format = format;
  info.depth = 32;
  // Clamped before the cast, because -1 would otherwise become 4294967295 as an unsigned width.
  info.width = static_cast<uint32_t>(std::max(width, 0));
  info.height = static_cast<uint32_t>(std::max(height, 0));
  image->CreateBuffer(&info, flags, 1, 0);
}

// The cast to the interface comes before the pointer turns into void, because FromPaintContext
// casts back to exactly that type; going through the renderer type on one side only could give a
// wrong address.
void *AsPaintContext(S3DOpenGLBufferedRenderer *renderer) {
  return renderer != nullptr ? static_cast<MGLPaintContextInterface *>(renderer) : nullptr;
}

// The real type is checked at run time, and callers test the result for null before they use it.
S3DOpenGLBufferedRenderer *FromPaintContext(void *context) {
  if (context == nullptr) return nullptr;
  auto *paint = static_cast<MGLPaintContextInterface *>(context);
  return static_cast<S3DOpenGLBufferedRenderer *>(paint->DynamicCast(BSL_RUNTIME_CLASS(S3DOpenGLBufferedRenderer)));
}

}  // namespace

void MGLOpenGLWindowProducer::AttachFrameTargets(S3DOpenGLBufferedRenderer *renderer, bool viewImages) {
  if (viewImages) {
    MGLImageObject *const colours[2] = {viewImages_[0], viewImages_[1]};
    MGLImageObject *const depths[2] = {viewImages_[2], viewImages_[3]};
    renderer->SetStereoTargets(true, colours, depths);
    // The left eye uses the second pair, the other views the first: left gives eye 1, so
    // viewImages_[1] with viewImages_[3]. The side-by-side composition relies on the same order
    // when it takes viewImages_[1] as left.
    const int eye = renderer->CurrentParallaxView() == stereoViewLeft ? 1 : 0;
    renderer->AttachTargetImage(colours[eye], depths[eye], nullptr);
  } else {
    renderer->SetStereoTargets(false, nullptr, nullptr);
    renderer->AttachTargetImage(nullptr, nullptr, nullptr);
  }
}

// On screen, a null return means that the saved picture has already filled the frame and nothing
// is left to draw. Otherwise the context goes back through ReleaseRenderContext with the same
// onScreen value, which picks the matching way to end it.
void *MGLOpenGLWindowProducer::GetRenderContext(SSystem::SObject *, bool onScreen) {
  if (onScreen) {
    S3DOpenGLBufferedRenderer *view = renderers_[rendererView];
    SetCurrentViewProjection(&GetViewProjection());
    AttachFrameTargets(view, viewMode_ != viewMono);
    GetViewProjection().offsetX = 0.0f;
    GetViewProjection().offsetY = 0.0f;
    view->ResetTransformation();
    view->SelectParallaxView(stereoViewAuto);
    // Reading and clearing are one atomic step, so a request from PresentView arriving at the same
    // moment is either used by this frame or kept for the next, and one request shows the picture
    // once.
    if (redrawSavedFrame_.exchange(false)) {
      // The picture drawn off screen stands for this frame.
      if (offScreenImages_[0] != nullptr) {
        MGLPaintParam param{};
        view->DrawImage(&param, offScreenImages_[0], nullptr);
      }
      // The frame is ended here with the same two calls as in ReleaseRenderContext, since no
      // context is handed out.
      view->Finish();
      view->DetachTargetImage();
      return nullptr;
    }
    // Starts after the set-up above; CanReplayWithoutLock later asks the renderer whether the
    // recording held guarded work only.
    view->StartGuardedRecording();
    return AsPaintContext(view);
  }
  // The lock covers reading the size and preparing the images and the record. It is released
  // before the caller draws.
  LockViews();
  const int32_t width = GetViewProjection().outputWidth, height = GetViewProjection().outputHeight;
  EnsureFrameImage(offScreenImages_[0], width, height, kFrameColourFormat, 64);
  EnsureFrameImage(offScreenImages_[1], width, height, kFrameDepthFormat, 256);
  S3DOpenGLBufferedRenderer *offScreen = renderers_[rendererOffScreen];
  ViewProjection &record = offScreen->GetDirectRenderer().GetViewState();
  record.outputWidth = width;
  record.outputHeight = height;
  UpdateViewFit(&record);
  // Output and view end up the same size: an 800 by 600 output gets an 800 by 600 view, a ratio of
  // 1.
  record.viewWidth = width;
  record.viewHeight = height;
  UpdateViewFit(&record);
  offScreen->AttachTargetImage(offScreenImages_[0], offScreenImages_[1], nullptr);
  offScreen->ResetTransformation();
  // Paired with End3DRenderer in the off-screen branch of ReleaseRenderContext; the on-screen path
  // has neither call.
  offScreen->Begin3DRenderer(0);
  UnlockViews();
  return AsPaintContext(offScreen);
}

// On screen the context argument is ignored and the view renderer is ended. Off screen the target
// is not detached here, and the finished picture stays in offScreenImages_ for a later frame to
// show.
void MGLOpenGLWindowProducer::ReleaseRenderContext(SSystem::SObject *, void *context, bool onScreen) {
  if (onScreen) {
    renderers_[rendererView]->Finish();
    renderers_[rendererView]->DetachTargetImage();
    return;
  }
  if (S3DOpenGLBufferedRenderer *renderer = FromPaintContext(context)) {
    renderer->End3DRenderer(0);
    renderer->Finish();
  }
}

bool MGLOpenGLWindowProducer::CanReplayWithoutLock(void *context) {
  S3DOpenGLBufferedRenderer *view = renderers_[rendererView];
  // The null test matters because a missing view and a null context would compare equal, and the
  // last call would then go through a null pointer.
  return view != nullptr && context == AsPaintContext(view) && IsOnRenderThread() && view->RecordedOnlyGuardedWork();
}

void MGLOpenGLWindowProducer::ReplayWithoutLock(SSystem::SObject *, void *context) {
  // Only the GL work: the targets are let go in ReleaseRenderContext, under the lock again.
  if (S3DOpenGLBufferedRenderer *renderer = FromPaintContext(context)) renderer->Finish();
}

void *MGLOpenGLWindowProducer::GetOverlayRenderContext(SSystem::SObject *, bool onScreen) {
  if (!onScreen) return nullptr;
  SetCurrentViewProjection(&GetOverlayProjection());
  // Side by side, the overlay is drawn by the view renderer, though the overlay's projection has
  // been made current. ReleaseOverlayRenderContext repeats this choice, so the view mode must not
  // change between the two calls.
  S3DOpenGLBufferedRenderer *renderer =
      viewMode_ == viewSideBySide ? renderers_[rendererView] : renderers_[rendererOverlay];
  AttachFrameTargets(renderer, viewMode_ != viewMono);
  if (viewMode_ != viewSideBySide) {
    GetOverlayProjection().offsetX = 0.0f;
    GetOverlayProjection().offsetY = 0.0f;
  }
  renderer->ResetTransformation();
  renderer->SelectParallaxView(stereoViewAuto);
  return AsPaintContext(renderer);
}

void MGLOpenGLWindowProducer::ReleaseOverlayRenderContext(SSystem::SObject *, void *context, bool onScreen) {
  if (onScreen) {
    S3DOpenGLBufferedRenderer *renderer =
        viewMode_ == viewSideBySide ? renderers_[rendererView] : renderers_[rendererOverlay];
    renderer->Finish();
    renderer->DetachTargetImage();
    return;
  }
  if (S3DOpenGLBufferedRenderer *renderer = FromPaintContext(context)) renderer->Flush();
}

void MGLOpenGLWindowProducer::PresentView(SSystem::SObject *, uint64_t, bool frameEnd) {
  if (!frameEnd) {
    // The flag is set before the update is posted, so the frame that the update causes finds it.
    redrawSavedFrame_ = true;
    if (MGLAbstractWindow *window = window_.Get()) window->PostUpdate();
    return;
  }
  // A mono frame was drawn straight into the window's frame buffer, so there is nothing to
  // compose.
  if (viewMode_ == viewMono) return;
  ComposeStereoViews();
}

void MGLOpenGLWindowProducer::ComposeStereoViews() {
  int32_t we = 0, he = 0;
  FrameImageSize(viewImages_[0], &we, &he);
  // An unusable eye image composes nothing (the layout keeps its previous state).
  if (he <= 0 || we < 2) return;
  // Stays null for side by side, which draws the eye images without a custom shader.
  S3DCustomShader *composer = nullptr;
  if (viewMode_ == viewAnaglyph || viewMode_ == viewInterleaved) {
    // The table owns the composer: once it let it go (the device's release, a script's removal
    // by name) the composer of the mode is made again.
    composer = stereoShader_.Get(this, [this](S3DRenderDevice *) {
      return mglPrepareStereoComposer(this, viewMode_, stereoFlags_);
    });
    if (composer == nullptr) return;
  }
  S3DOpenGLBufferedRenderer *overlay = renderers_[rendererOverlay];
  SetCurrentViewProjection(&GetOverlayProjection());
  // The overlay pass may have left this renderer on the eye images. They are the sources now, so
  // the target has to become the window's frame buffer.
  overlay->SetStereoTargets(false, nullptr, nullptr);
  overlay->AttachMultiTargetImages(nullptr, 0);
  const MGLRect whole{0, 0, we, he};
  overlay->AttachTargetImage(nullptr, nullptr, &whole);
  overlay->ResetTransformation();
  overlay->SelectParallaxView(stereoViewAuto);
  overlay->AttachCustomShader(composer);
  overlay->FillClearTarget(0, 0);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double origin[3] = {0, 0, 0};
  overlay->SetCamera(identity, origin);
  // For an 800 by 600 eye image this is (400, 300, 800). The quad drawn for the shader modes has
  // its corners at x ±400, y ±300 and z 800, inside the clip range of 400 to 1600.
  const float screen[3] = {static_cast<float>(we) / 2, static_cast<float>(he) / 2, static_cast<float>(we)};
  overlay->SetProjectionScreen(screen, 1.0, 1.0);
  overlay->SetZClipRange(0.5 * we, 2.0 * we);
  if (viewMode_ == viewSideBySide) {
    MGLImageObject *left = viewImages_[1], *right = viewImages_[0];
    if ((stereoFlags_ & stereoExchange) != 0) std::swap(left, right);
    const float wf = static_cast<float>(GetOverlayProjection().fitWidth);
    // Without a usable mesh layout the eyes are still shown, by plain scaling in the other branch.
    if ((stereoFlags_ & stereoLensMesh) != 0 && stereoLayout_.IsValid() && eyeImageUsable_) {
      const auto toFloats = [](const std::vector<SSystem::SGridPoint> &points) {
        std::vector<float> out;
        out.reserve(points.size() * 2);
        for (const SSystem::SGridPoint &p : points) out.insert(out.end(), {p.x, p.y});
        return out;
      };
      const std::vector<float> grid = toFloats(stereoLayout_.GridPoints());
      const std::vector<float> first = toFloats(stereoLayout_.FirstHalfPoints());
      const std::vector<float> second = toFloats(stereoLayout_.SecondHalfPoints());
      const uint32_t cx = static_cast<uint32_t>(stereoLayout_.cellsAcross());
      const uint32_t cy = static_cast<uint32_t>(stereoLayout_.cellsDown());
      MGLPaintParam param{};
      param.nFlags = kComposeDrawFlags;
      overlay->DrawMesh(first.data(), grid.data(), cx, cy, &param, left, nullptr);
      // The cast drops a half pixel: a fit width of 801 starts the second eye at 400, while the
      // scaled branch below keeps 400.5.
      param.ptPaintX = static_cast<int32_t>(wf / 2);
      overlay->DrawMesh(second.data(), grid.data(), cx, cy, &param, right, nullptr);
    } else {
      const float sx = static_cast<float>(stereoLayout_.viewportWidth()) / static_cast<float>(we);
      const float sy = static_cast<float>(stereoLayout_.viewportHeight()) / static_cast<float>(he);
      const float x = static_cast<float>(stereoLayout_.offsetX()), y = static_cast<float>(stereoLayout_.offsetY());
      MGLAffine affine{sx, 0, 0, sy, x, y};
      MGLPaintParam param{};
      param.nFlags = kComposeDrawFlags;
      param.pAffine = &affine;
      overlay->DrawImage(&param, left, nullptr);
      // param points at affine, so changing the shift is enough: with x = 10 and a fit width of
      // 1280, the second eye starts at 650.
      affine.a13 = x + wf / 2;
      overlay->DrawImage(&param, right, nullptr);
    }
  } else {
    MGLImageObject *first = viewImages_[0], *second = viewImages_[1];
    // Interleaved images are not swapped here; in that mode the flags reach only the composer's
    // preparation.
    if (viewMode_ == viewAnaglyph && (stereoFlags_ & stereoExchange) != 0) std::swap(first, second);
    SurfaceAttribute surface = DefaultSurfaceAttribute();
    surface.flagsShading = shadingTextureSmoothing | shadingTextureMapping | shadingNoZBuffer | shadingLuminousTexture;
    compositionMaterial_.SetSurfaceAttribute(surface);
    compositionMaterial_.SetTexture(first, 0, 0, nullptr, 1.0f, 0.0f);
    compositionMaterial_.SetTexture(second, 1, 3, nullptr, 1.0f, 0.0f);
    const float w2 = static_cast<float>(we) / 2, h2 = static_cast<float>(he) / 2, z = static_cast<float>(we);
    const float positions[16] = {-w2, -h2, z, 0, w2, -h2, z, 0, w2, h2, z, 0, -w2, h2, z, 0};
    // Texture coordinates count pixels, so an 800 by 600 image ends at 799 and 599.
    const float last = static_cast<float>(we - 1), bottom = static_cast<float>(he - 1);
    const float texCoords[8] = {0, 0, last, 0, last, bottom, 0, bottom};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    overlay->Begin3DRenderer(0);
    overlay->AddIndexedTriangleList(&compositionMaterial_, 0, 2, 4, positions, nullptr, texCoords, nullptr, indices);
    overlay->End3DRenderer(0);
  }
  // Finish runs the recorded GL work, so it must come before the target and the composer are taken
  // away. Clearing the composer keeps it out of the next overlay pass.
  overlay->Finish();
  overlay->DetachTargetImage();
  overlay->AttachCustomShader(nullptr);
}

}  // namespace MovenaGL
