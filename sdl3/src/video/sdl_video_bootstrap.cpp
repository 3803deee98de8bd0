// The video drivers compiled into the layer, tried in order when no driver is named. The
// host's video driver (host/sdl/) adds its bootstrap record here as the only entry.
#include "sdl3/src/video/sdl_video_private.h"

namespace sdl3 {

const VideoBootStrap *const kVideoBootstraps[] = {
    nullptr,
};

}  // namespace sdl3
