/*
 * Defines the run-time class records of the three reader interfaces: the buffer reader sits on
 * BSLObject, the two streams on SObject.
 */
#include "common/movenagl/audio/mgl_audio_streams.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLAudioBufferReader, "MovenaGL::MGLAudioBufferReader", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLAudioInputStream, "MovenaGL::MGLAudioInputStream", SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLVideoInputStream, "MovenaGL::MGLVideoInputStream", SSystem::SObject)

}  // namespace MovenaGL
