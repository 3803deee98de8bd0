/*
 * Defines the runtime class data of the media player interface and the optional-info record.
 */
#include "common/movenagl/movie/mgl_media_player_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLMediaPlayerInterface, "MovenaGL::MGLMediaPlayerInterface", MGLAudioPlayerInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLMediaOptionalInfo, "MovenaGL::MGLMediaOptionalInfo", BSLObject)

}  // namespace MovenaGL
