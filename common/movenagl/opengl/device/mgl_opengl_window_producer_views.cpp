// The window producer's views: target and source sizes, the stereo display modes, the view
// images and side-by-side layout, and the mapping of points between views and the window.
#include <algorithm>

#include "common/movenagl/image/mgl_image_replay_guard.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/opengl/effect/effect_shader_factory.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kViewColourFormat = 0x04000003;
constexpr uint32_t kViewDepthFormat = 0x00012005;

// The fit rectangle and viewToOutput are read elsewhere without being recalculated, so each change
// of a size must end in UpdateViewFit.
void ViewSetTarget(ViewProjection &record, int32_t width, int32_t height) {
  record.outputWidth = width;
  record.outputHeight = height;
  UpdateViewFit(&record);
}

void ViewSetSource(ViewProjection &record, int32_t width, int32_t height) {
  record.viewWidth = width;
  record.viewHeight = height;
  UpdateViewFit(&record);
}

// Writes 0 x 0 and answers false for a null image or one whose info cannot be read, so both
// outputs are set on either path.
bool ViewImageSize(MGLImageObject *image, int32_t *width, int32_t *height) {
  MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) {
    *width = *height = 0;
    return false;
  }
  *width = static_cast<int32_t>(info.width);
  *height = static_cast<int32_t>(info.height);
  return true;
}

}  // namespace

// Calls nest: SetViewTargetSize and SetViewSourceSize hold the lock while UpdateStereoLayout takes
// it again, so each call needs its own UnlockViews. Without a window the system lock stands in;
// with neither, only the replay wait remains.
void MGLOpenGLWindowProducer::LockViews() {
  if (MGLAbstractWindow *window = window_.Get()) {
    window->Lock(-1);
  } else if (SSystem::SystemLock != nullptr) {
    SSystem::SystemLock->Wait(-1);
  }
  // A frame replaying without the lock draws into the view images and reads the projections.
  mglWaitForUnlockedReplay();
}

void MGLOpenGLWindowProducer::UnlockViews() {
  if (MGLAbstractWindow *window = window_.Get()) {
    window->Unlock();
  } else if (SSystem::SystemLock != nullptr) {
    SSystem::SystemLock->Unlock();
  }
}

void MGLOpenGLWindowProducer::ClearStereoShader() {
  // The device's custom-shader table owns the composer: the next composition looks it up.
  stereoShader_.Forget();
}

// Images 0 and 1 are the colour buffers, 2 and 3 the depth buffers. An index outside 0 to 3 gives
// null, and so does an image that UpdateStereoLayout has not made yet.
MGLImageObject *MGLOpenGLWindowProducer::GetViewImage(int index) const {
  return index >= 0 && index < 4 ? viewImages_[index] : nullptr;
}

void MGLOpenGLWindowProducer::SetViewTargetSize(SSystem::SObject *, int32_t width, int32_t height) {
  LockViews();
  ViewSetTarget(GetViewProjection(), width, height);
  // In side-by-side mode the view's source follows its target: a resize to 1280 x 720 sets both to
  // that size, and the view images must be remade to match.
  if (viewMode_ == viewSideBySide) {
    ViewSetSource(GetViewProjection(), width, height);
    UpdateStereoLayout();
  }
  UnlockViews();
}

void MGLOpenGLWindowProducer::SetViewSourceSize(SSystem::SObject *, int32_t width, int32_t height) {
  LockViews();
  // Side by side keeps the view's source at the target size. The new size then goes to the overlay
  // projection alone, which holds it until toMono in SetStereoDisplayMode copies it back.
  if (viewMode_ != viewSideBySide) ViewSetSource(GetViewProjection(), width, height);
  ViewSetTarget(GetOverlayProjection(), width, height);
  ViewSetSource(GetOverlayProjection(), width, height);
  if (viewMode_ != viewMono) UpdateStereoLayout();
  UnlockViews();
}

void MGLOpenGLWindowProducer::UpdateStereoLayout() {
  LockViews();
  const int32_t w = GetViewProjection().viewWidth, h = GetViewProjection().viewHeight;
  for (int i = 0; i < 4; ++i) {
    int32_t iw = 0, ih = 0;
    // An image is left alone only while its size equals the view's source; one that cannot be read
    // is rebuilt. An existing image object is reused and just gets a new buffer.
    if (viewImages_[i] != nullptr && ViewImageSize(viewImages_[i], &iw, &ih) && iw == w && ih == h) continue;
    if (viewImages_[i] == nullptr) viewImages_[i] = new MGLSmartImage;
    MGLImageBufferInfo info{};
    info.format = i < 2 ? kViewColourFormat : kViewDepthFormat;
    info.depth = 32;
    // Clamped before the cast, because -1 would otherwise become a width of 4294967295.
    info.width = static_cast<uint32_t>(std::max(w, 0));
    info.height = static_cast<uint32_t>(std::max(h, 0));
    viewImages_[i]->CreateBuffer(&info, 256, 1, 0);
  }
  // The other modes need just the images. The eye size is read back from image 0 rather than taken
  // from w and h, so the layout works from the buffer that really exists.
  if (viewMode_ == viewSideBySide) {
    int32_t we = 0, he = 0;
    ViewImageSize(viewImages_[0], &we, &he);
    // A degenerate eye image keeps the previous layout; points then map through the view's own
    // transform.
    eyeImageUsable_ =
        stereoLayout_.Update(GetOverlayProjection().fitWidth, GetOverlayProjection().fitHeight, we, he, stereoFlags_, lens_);
  }
  UnlockViews();
}

int32_t MGLOpenGLWindowProducer::SetStereoDisplayMode(SSystem::SObject *, const wchar_t *name, uint32_t flags) {
  const StereoModeChoice choice = mglChooseStereoMode(name);
  // Gives the view's source the size kept in the overlay projection, which undoes the output size
  // that side by side puts there.
  const auto toMono = [this] {
    viewMode_ = viewMono;
    ViewSetSource(GetViewProjection(), GetOverlayProjection().viewWidth, GetOverlayProjection().viewHeight);
  };
  int32_t result = choice.result;
  if (choice.quadBuffer) {
    quadBufferStereo_ = HasQuadBufferStereo();
  } else if (choice.mode == viewMono) {
    toMono();
  } else if (choice.mode == viewSideBySide) {
    toMono();
    // Replaces the source size toMono has just restored. The mode and flags must be set before
    // UpdateStereoLayout runs, since it reads both.
    ViewSetSource(GetViewProjection(), GetViewProjection().outputWidth, GetViewProjection().outputHeight);
    viewMode_ = viewSideBySide;
    stereoFlags_ = flags;
    ClearStereoShader();
    UpdateStereoLayout();
  } else {
    toMono();
    // The composition shader registered on the device (built now when it is missing); one that
    // cannot be built leaves the view in mono.
    S3DCustomShader *shader = mglPrepareStereoComposer(this, choice.mode, flags);
    if (shader == nullptr) {
      // toMono has already run, so a failure also ends whatever composed mode was active before.
      result = -1;
    } else {
      // The composition finds the one made here in the table.
      ClearStereoShader();
      stereoFlags_ = flags;
      viewMode_ = choice.mode;
      UpdateStereoLayout();
      if (choice.mode == viewInterleaved) ReservedViewOperation(window_.Get());
    }
  }
  if (MGLAbstractWindow *window = window_.Get()) window->PostUpdate();
  return result;
}

bool MGLOpenGLWindowProducer::IsStereoView() {
  if (viewMode_ != viewMono) return true;
  // The stored request is not enough: the capability is asked for again on each call.
  return quadBufferStereo_ && HasQuadBufferStereo();
}

bool MGLOpenGLWindowProducer::IsSupportedStereoDisplayMode(SSystem::SObject *, const wchar_t *name) {
  return mglIsSupportedStereoMode(name);
}

void MGLOpenGLWindowProducer::GetViewSize(int32_t *width, int32_t *height) {
  int32_t w = GetViewProjection().outputWidth;
  // With stereoFitAspect the reported width counts both eyes: an output of 960 x 1080 is reported
  // as 1920 x 1080.
  if (viewMode_ == viewSideBySide && (stereoFlags_ & stereoFitAspect)) w *= 2;
  if (width) *width = w;
  if (height) *height = GetViewProjection().outputHeight;
}

void MGLOpenGLWindowProducer::GetViewRectangle(int32_t *rectangle) {
  if (rectangle == nullptr) return;
  rectangle[0] = GetViewProjection().fitX;
  rectangle[1] = GetViewProjection().fitY;
  rectangle[2] = GetViewProjection().fitWidth;
  rectangle[3] = GetViewProjection().fitHeight;
}

bool MGLOpenGLWindowProducer::GetStereoViewRectangle(int32_t *rectangle) {
  if (viewMode_ != viewSideBySide) return false;
  GetViewRectangle(rectangle);
  return true;
}

void MGLOpenGLWindowProducer::GetViewTransformation(float *affine) {
  // ViewToWindowPoint and WindowToViewPoint repeat this test. The three must stay alike, or the
  // matrix and the mapped points would disagree.
  if (viewMode_ == viewSideBySide && stereoLayout_.IsValid() && eyeImageUsable_) {
    stereoLayout_.GetTransformation(affine);
    return;
  }
  const Affine2D &t = GetViewProjection().viewToOutput;
  // The order is x axis, y axis, offset. With {0.5, 0, 0, 0.5, 100, 0} the view point (200, 40)
  // lands on (0.5 * 200 + 100, 0.5 * 40) = (200, 20).
  affine[0] = t.m00, affine[1] = t.m01, affine[2] = t.m10, affine[3] = t.m11, affine[4] = t.tx, affine[5] = t.ty;
}

void MGLOpenGLWindowProducer::ViewToWindowPoint(double *point) {
  if (viewMode_ == viewSideBySide && stereoLayout_.IsValid() && eyeImageUsable_) {
    stereoLayout_.ViewToWindow(point);
    return;
  }
  float a[6];
  GetViewTransformation(a);
  // Copied first, because point[0] is overwritten before the second line needs the old x.
  const double x = point[0], y = point[1];
  point[0] = a[0] * x + a[2] * y + a[4];
  point[1] = a[1] * x + a[3] * y + a[5];
}

void MGLOpenGLWindowProducer::WindowToViewPoint(double *point) {
  if (viewMode_ == viewSideBySide && stereoLayout_.IsValid() && eyeImageUsable_) {
    stereoLayout_.WindowToView(point);
    return;
  }
  float a[6];
  GetViewTransformation(a);
  mglInverseAffinePoint(a, point);
}

}  // namespace MovenaGL
