// What a controller of a canvas offers it: a drawer adds images to the canvas's list and may
// take pointer input; an effector post-processes the canvas's frame buffer. The canvas finds
// both on each of its controllers by their run-time class records.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "scene3d/items/canvas/s3d_canvas_serializer.h"

namespace MovenaGL {

class MGLDrawImageParamList;
class MGLImageObject;
class S3DRenderContextInterface;

// Positions are canvas-local pixels; a true answer means the drawer took the event.
class S3DCanvasSerializer::ImageDrawer : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(ImageDrawer)

 public:
  virtual void Draw(MGLDrawImageParamList *list) = 0;
  virtual bool HitTest(double x, double y) = 0;
  virtual bool OnMouseMove(float x, float y) = 0;
  virtual void OnMouseLeave() = 0;
  // The wheel delta arrives divided by 256.
  virtual bool OnMouseWheel(float x, float y, float delta) = 0;
  // button: 1, 2, or 0 for any other.
  virtual bool OnButtonDown(float x, float y, int32_t button) = 0;
  virtual bool OnButtonUp(float x, float y, int32_t button) = 0;
};

class S3DCanvasSerializer::ImageEffector : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(ImageEffector)

 public:
  // Whether the effector changes the image now.
  virtual bool IsEffective() = 0;
  // The image that now holds the result: the destination, or the source when nothing was done.
  virtual MGLImageObject *ApplyEffect(S3DRenderContextInterface *context, MGLImageObject *destination,
                                      MGLImageObject *source) = 0;
};

}  // namespace MovenaGL
