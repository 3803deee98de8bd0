/*
 * Defines the runtime class record of the listener base, under BSLObject.
 */
#include "common/movenagl/image/mgl_image_buffer_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLImageBufferInterface, "MovenaGL::MGLImageBufferInterface",
                            BSLObject)

}  // namespace MovenaGL
