// The video drivers compiled into the layer, tried in order when no driver is named. The
// host's video driver (sdl3/drivers/) adds its bootstrap record here as the only entry.
#include "sdl3/src/video/sdl_video_private.h"

extern const VideoBootStrap PDSDL_bootstrap;  // sdl3/drivers/pdsdl_video.cpp

namespace sdl3 {

const VideoBootStrap *const kVideoBootstraps[] = {
    &PDSDL_bootstrap,
    nullptr,
};

}  // namespace sdl3
