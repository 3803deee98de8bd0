// The application master volume: one process-wide gain applied to every live SDL audio stream
// of the sound players.
#pragma once

#include <SDL3/SDL_audio.h>

#include <cstddef>

namespace kestrin::platform::sdl {

// False (SDL error set) for a value that is not finite within 0..1, or when a stream refused
// the gain (the streams changed before it are put back).
bool SetApplicationMasterVolume(float volume);
// False (SDL error set) when a live stream does not carry the master volume.
bool GetApplicationMasterVolume(float *volume);

// The players' side: a new stream gets the master gain and joins the set; false when SDL
// refused the gain (the stream is not added).
bool AddMasterVolumeStream(SDL_AudioStream *stream);
void RemoveMasterVolumeStream(SDL_AudioStream *stream);
// How many streams are live (tests wait for a detached feeder to free its output).
size_t CountMasterVolumeStreams();

}  // namespace kestrin::platform::sdl
