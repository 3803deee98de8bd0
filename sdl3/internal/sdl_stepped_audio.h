// The "stepped" audio output: silent, as "dummy" is, but without a device thread. The playback
// device takes samples only when its owner steps it, on the stepping thread, so that a program
// that runs on a clock of its own (a tool that draws frame after frame as fast as it can) hears
// a sound last its length in that clock's time, however busy the machine is. Chosen by name
// (SDL_HINT_AUDIO_DRIVER "stepped"); never chosen by itself.
#pragma once

#include <SDL3/SDL_stdinc.h>

namespace sdl3 {

// Plays ns of time on the open playback device: mixes the device frames that time holds at the
// device's rate (counted from the device's opening, so that steps of any size add up to whole
// frames without drift) and drops them. Nothing when no device is open or another driver plays.
void StepSteppedAudio(Uint64 ns);

}  // namespace sdl3
