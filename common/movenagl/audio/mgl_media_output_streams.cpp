/*
 * Defines the run-time class records of the two sink interfaces, both based on SObject.
 */
#include "common/movenagl/audio/mgl_media_output_streams.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLAudioOutputStream, "MovenaGL::MGLAudioOutputStream", SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLVideoOutputStream, "MovenaGL::MGLVideoOutputStream", SSystem::SObject)

}  // namespace MovenaGL
