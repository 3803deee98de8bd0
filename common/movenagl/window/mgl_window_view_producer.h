// What a window asks of the object that produces its views: binding to the window and
// attaching the GL context around each frame. The view and presentation operations come with
// the window producer's views.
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
};

}  // namespace MovenaGL
