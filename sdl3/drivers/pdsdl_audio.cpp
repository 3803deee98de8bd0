// The "pondrel" audio driver: no device thread; the host's pull lets SDL mix one device buffer at
// a time into the ring (pdsdl_audio_ring.cpp), from which the pull copies.
#include <SDL3/SDL_error.h>

#include <cstdlib>
#include <new>

#include "sdl3/drivers/pdsdl.h"
#include "sdl3/drivers/pdsdl_audio_ring.h"
#include "sdl3/internal/sdl_sysaudio.h"

namespace {

constexpr int kSampleFrames = 512;
constexpr int kBufferBytes = kSampleFrames * 4;

// The driver's per-device data, kept behind SDL's opaque per-driver pointer.
struct PDSDL_AudioData {
  Uint8 *mix_buffer = nullptr;
};

int g_sample_rate = 48000;

PDSDL_AudioData *Data(SDL_AudioDevice *device) { return reinterpret_cast<PDSDL_AudioData *>(device->hidden); }

bool PDSDL_MixOneBuffer(void *device) {
  return SDL_PlaybackAudioThreadIterate(static_cast<SDL_AudioDevice *>(device));
}

bool PDSDL_OpenDevice(SDL_AudioDevice *device) {
  if (device->recording) return SDL_SetError("Pondrel audio has no recording device");
  auto *data = new (std::nothrow) PDSDL_AudioData;
  if (data == nullptr) return SDL_OutOfMemory();
  device->spec.format = SDL_AUDIO_S16LE;
  device->spec.channels = 2;
  device->spec.freq = g_sample_rate;
  device->sample_frames = kSampleFrames;
  device->buffer_size = kBufferBytes;
  device->work_buffer_size = 2 * kBufferBytes;
  data->mix_buffer = static_cast<Uint8 *>(std::calloc(1, kBufferBytes));
  if (data->mix_buffer == nullptr) {
    delete data;
    return SDL_OutOfMemory();
  }
  device->hidden = reinterpret_cast<SDL_PrivateAudioData *>(data);
  PDSDL_RingAttachMixer(PDSDL_MixOneBuffer, device);
  return true;
}

// SDL closes a device only once no mix pass of it runs, so a pull that still holds the mixer
// finds the device shut and mixes nothing from it.
void PDSDL_CloseDevice(SDL_AudioDevice *device) {
  PDSDL_RingDetachMixer(device);
  if (PDSDL_AudioData *data = Data(device)) {
    std::free(data->mix_buffer);
    delete data;
  }
  device->hidden = nullptr;
}

bool PDSDL_WaitDevice(SDL_AudioDevice *) { return true; }

// Runs inside the pull's playback iteration, so the ring lock is held.
bool PDSDL_PlayDevice(SDL_AudioDevice *, const Uint8 *buffer, int size) {
  if (!PDSDL_RingAppend(buffer, size / 4)) SDL_OutOfMemory();
  return true;
}

Uint8 *PDSDL_GetDeviceBuf(SDL_AudioDevice *device, int *) { return Data(device)->mix_buffer; }

void PDSDL_Deinitialize() { PDSDL_RingReleaseMemory(); }

bool PDSDL_AUDIO_Init(SDL_AudioDriverImpl *impl) {
  impl->OpenDevice = PDSDL_OpenDevice;
  impl->CloseDevice = PDSDL_CloseDevice;
  impl->WaitDevice = PDSDL_WaitDevice;
  impl->PlayDevice = PDSDL_PlayDevice;
  impl->GetDeviceBuf = PDSDL_GetDeviceBuf;
  impl->Deinitialize = PDSDL_Deinitialize;
  impl->ProvidesOwnCallbackThread = true;
  impl->OnlyHasDefaultPlaybackDevice = true;
  impl->HasRecordingSupport = false;
  return true;
}

}  // namespace

void PDSDL_SetAudioSampleRate(int rate) { g_sample_rate = rate > 0 ? rate : 48000; }

extern const AudioBootStrap PDSDL_AUDIO_bootstrap;
const AudioBootStrap PDSDL_AUDIO_bootstrap = {"pondrel", "Pondrel host-pulled audio", PDSDL_AUDIO_Init, false, false};
