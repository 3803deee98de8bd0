/*
 * Defines the run-time class record of the player interface, based on SObject.
 */
#include "common/movenagl/audio/mgl_audio_player_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLAudioPlayerInterface, "MovenaGL::MGLAudioPlayerInterface", SSystem::SObject)

}  // namespace MovenaGL
