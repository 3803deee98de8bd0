/*
 * Gives the abstract lookup interface its runtime class, based on SObject.
 */
#include "common/movenagl/resource/mgl_resource_producer.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLResourceProducer, "MovenaGL::MGLResourceProducer", SSystem::SObject)

}  // namespace MovenaGL
