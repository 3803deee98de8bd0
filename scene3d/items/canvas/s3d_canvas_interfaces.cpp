/*
 * Defines the run-time class records by which a canvas recognises drawers and effectors among its
 * controllers.
 */
#include "scene3d/items/canvas/s3d_canvas_interfaces.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DCanvasSerializer::ImageDrawer, "MovenaGL::S3DCanvasSerializer::ImageDrawer", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DCanvasSerializer::ImageEffector, "MovenaGL::S3DCanvasSerializer::ImageEffector",
                            BSLObject)

}  // namespace MovenaGL
