// The audio drivers compiled into the layer, in the order they are tried. The host's driver
// (host/sdl/) goes first once it exists; "dummy" is only used when asked for by name.
#include "sdl3/internal/sdl_sysaudio.h"
#include "sdl3/src/audio/sdl_audio_internal.h"

namespace sdl3 {

const AudioBootStrap *const kAudioBootStraps[] = {
    &DUMMYAUDIO_bootstrap,
    nullptr,
};

}  // namespace sdl3
