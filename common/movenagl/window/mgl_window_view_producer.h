// What a window asks of the object that produces its views: binding to the window, attaching
// the GL context around each frame, the sizes of the view and of its target, the mapping of
// points between them, render contexts and presentation. The view operations answer as a
// producer without views does (nothing done, 0 or null) until a producer overrides them.
#pragma once

#include <cstdint>

#include "system/object/s_object.h"

namespace MovenaGL {

class S3DRenderDevice;

class MGLWindowViewProducer {
 public:
  virtual ~MGLWindowViewProducer() = default;
  // 0 when the GL context is attached to the calling thread, 1 when another thread holds it.
  virtual int32_t AttachGLCurrent(SSystem::SObject *window) = 0;
  // 0 when one level was detached, 1 when nothing was attached.
  virtual int32_t DetachGLCurrent(SSystem::SObject *window) = 0;
  // Binds the producer to the window; 0 on success.
  virtual int32_t AttachWindow(SSystem::SObject *window) = 0;
  virtual void DetachWindow(SSystem::SObject *window) = 0;
  virtual bool CanAttachGLCurrent() = 0;
  virtual S3DRenderDevice *GetRenderDevice() = 0;

  // The size of the frame-buffer area the view is drawn to.
  virtual void SetViewTargetSize(SSystem::SObject *window, int32_t width, int32_t height) {
    (void)window, (void)width, (void)height;
  }
  // The logical size the engine draws the view in.
  virtual void SetViewSourceSize(SSystem::SObject *window, int32_t width, int32_t height) {
    (void)window, (void)width, (void)height;
  }
  // The view's rectangle in the target: x, y, width, height.
  virtual void GetViewRectangle(int32_t *rectangle) { (void)rectangle; }
  // True and the rectangle in side-by-side mode; false otherwise.
  virtual bool GetStereoViewRectangle(int32_t *rectangle) {
    (void)rectangle;
    return false;
  }
  // The view-to-window transform: x' = a x + c y + e, y' = b x + d y + f.
  virtual void GetViewTransformation(float *affine) {
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) affine[i] = identity[i];
  }
  // Points of two doubles, mapped in place from the view to the window and back.
  virtual void ViewToWindowPoint(double *point) { (void)point; }
  virtual void WindowToViewPoint(double *point) { (void)point; }
  // The render context to draw the view with (on-screen for the window's frame), or null.
  virtual void *GetRenderContext(SSystem::SObject *window, bool onScreen) {
    (void)window, (void)onScreen;
    return nullptr;
  }
  virtual void ReleaseRenderContext(SSystem::SObject *window, void *context, bool onScreen) {
    (void)window, (void)context, (void)onScreen;
  }
  // Whether what was recorded into the on-screen context stays valid without the window's lock
  // until it is replayed; ReplayWithoutLock then does the GL replay with the caller's lock
  // released, before ReleaseRenderContext. Otherwise ReleaseRenderContext replays it.
  virtual bool CanReplayWithoutLock(void *context) {
    (void)context;
    return false;
  }
  virtual void ReplayWithoutLock(SSystem::SObject *window, void *context) { (void)window, (void)context; }
  // The render context of the whole window surface (the exterior frame and the overlay are
  // drawn into it after the view), or null.
  virtual void *GetOverlayRenderContext(SSystem::SObject *window, bool onScreen) {
    (void)window, (void)onScreen;
    return nullptr;
  }
  virtual void ReleaseOverlayRenderContext(SSystem::SObject *window, void *context, bool onScreen) {
    (void)window, (void)context, (void)onScreen;
  }
  // Presents what was drawn; the frame-end flag marks the end of the window's frame.
  virtual void PresentView(SSystem::SObject *window, uint64_t unused, bool frameEnd) {
    (void)window, (void)unused, (void)frameEnd;
  }
  virtual int32_t EnableZBuffer(bool enable) {
    (void)enable;
    return 0;
  }
  virtual int32_t SetViewFlag(uint32_t flag) {
    (void)flag;
    return 0;
  }
  virtual void ReservedViewOperation(SSystem::SObject *window) { (void)window; }
  virtual int32_t ReservedViewQuery() { return 0; }
  virtual void ReservedViewNotice() {}
  virtual int32_t SetStereoDisplayMode(SSystem::SObject *window, const wchar_t *mode, uint32_t flags) {
    (void)window, (void)mode, (void)flags;
    return 0;
  }
  virtual bool IsStereoView() { return false; }
  virtual bool IsSupportedStereoDisplayMode(SSystem::SObject *window, const wchar_t *mode) {
    (void)window, (void)mode;
    return false;
  }
  // The view's target size (width doubled for side-by-side output that fits the eye's aspect).
  virtual void GetViewSize(int32_t *width, int32_t *height) {
    if (width) *width = 0;
    if (height) *height = 0;
  }
};

}  // namespace MovenaGL
