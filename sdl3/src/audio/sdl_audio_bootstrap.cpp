// The audio drivers compiled into the layer, in the order they are tried. The host's driver
// (sdl3/drivers/) goes first once it exists; "dummy" and "stepped" are only used when asked for by name.
#include "sdl3/internal/sdl_sysaudio.h"
#include "sdl3/src/audio/sdl_audio_internal.h"

extern const AudioBootStrap PDSDL_AUDIO_bootstrap;  // sdl3/drivers/pdsdl_audio.cpp

namespace sdl3 {

const AudioBootStrap *const kAudioBootStraps[] = {
    &PDSDL_AUDIO_bootstrap,
    &DUMMYAUDIO_bootstrap,
    &STEPPEDAUDIO_bootstrap,
    nullptr,
};

}  // namespace sdl3
