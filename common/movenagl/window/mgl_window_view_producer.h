// What a window asks of the object that produces its views: binding to the window and
// attaching the GL context around each frame. The view and presentation operations come with
// the window producer's views.
#pragma once

#include <cstdint>

#include "system/object/s_object.h"

namespace MovenaGL {

class S3DRenderDevice;
struct ViewRect;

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

  // Views: sizes, rectangles and point mappings (the render contexts of a frame come with the
  // renderers).
  virtual void SetViewTargetSize(SSystem::SObject *window, int32_t width, int32_t height) = 0;
  virtual void SetViewSourceSize(SSystem::SObject *window, int32_t width, int32_t height) = 0;
  virtual void ReservedViewOperation(SSystem::SObject *) {}
  virtual int32_t ReservedViewQuery() { return 0; }
  virtual void ReservedViewNotice() {}
  virtual void GetViewRectangle(ViewRect *rect) = 0;
  // True and the rectangle in side-by-side mode; false otherwise.
  virtual bool GetStereoViewRectangle(ViewRect *rect) = 0;
  // x' = a x + c y + e, y' = b x + d y + f.
  virtual void GetViewTransformation(float affine[6]) = 0;
  virtual void ViewToWindowPoint(double point[2]) = 0;
  virtual void WindowToViewPoint(double point[2]) = 0;
  virtual int32_t EnableZBuffer(bool enable) = 0;
  virtual int32_t SetViewFlag(uint32_t flag) = 0;
  // 0, or -1 for a name that is neither known nor empty.
  virtual int32_t SetStereoDisplayMode(SSystem::SObject *window, const wchar_t *name, uint32_t flags) = 0;
  virtual bool IsStereoView() = 0;
  virtual bool IsSupportedStereoDisplayMode(SSystem::SObject *window, const wchar_t *name) = 0;
  virtual void GetViewSize(int32_t *width, int32_t *height) = 0;
};

}  // namespace MovenaGL
