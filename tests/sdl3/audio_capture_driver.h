// A test audio driver that pulls like the host driver does: no thread of its own, a fixed
// S16 stereo format, and every played buffer kept for the test to inspect.
#pragma once

#include <SDL3/SDL_audio.h>
#include <gtest/gtest.h>

#include <vector>

#include "sdl3/internal/sdl_subsystems.h"
#include "sdl3/internal/sdl_sysaudio.h"

namespace audio_test {

struct Capture {
  int freq = 48000;
  int sample_frames = 512;
  std::vector<Sint16> played;   // every sample handed to PlayDevice
  SDL_AudioDevice *device = nullptr;  // the device as last opened
  int opens = 0;
  int closes = 0;
  int deinits = 0;
  Uint8 buffer[512 * 4] = {};
};

inline Capture &TheCapture() {
  static Capture c;
  return c;
}

inline bool CaptureOpen(SDL_AudioDevice *device) {
  Capture &c = TheCapture();
  device->spec = {SDL_AUDIO_S16LE, 2, c.freq};
  device->sample_frames = c.sample_frames;
  device->buffer_size = c.sample_frames * 4;
  device->work_buffer_size = c.sample_frames * 8;
  c.device = device;
  ++c.opens;
  return true;
}

inline Uint8 *CaptureGetBuf(SDL_AudioDevice *, int *) { return TheCapture().buffer; }

inline bool CapturePlay(SDL_AudioDevice *, const Uint8 *buffer, int size) {
  const Sint16 *s = reinterpret_cast<const Sint16 *>(buffer);
  TheCapture().played.insert(TheCapture().played.end(), s, s + size / 2);
  return true;
}

inline void CaptureClose(SDL_AudioDevice *) { ++TheCapture().closes; }
inline void CaptureDeinit() { ++TheCapture().deinits; }

inline bool CaptureInit(SDL_AudioDriverImpl *impl) {
  impl->OpenDevice = CaptureOpen;
  impl->GetDeviceBuf = CaptureGetBuf;
  impl->PlayDevice = CapturePlay;
  impl->CloseDevice = CaptureClose;
  impl->Deinitialize = CaptureDeinit;
  impl->ProvidesOwnCallbackThread = true;
  impl->OnlyHasDefaultPlaybackDevice = true;
  return true;
}

inline const AudioBootStrap kCaptureBootStrap = {"capture", "Test capture driver", CaptureInit, false, false};
inline const AudioBootStrap *const kCaptureList[] = {&kCaptureBootStrap, &DUMMYAUDIO_bootstrap, nullptr};

// Each case starts the audio subsystem on the capture driver with fresh counts and quits it.
class CaptureAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheCapture() = Capture{};
    sdl3::SetAudioBootStrapsForTesting(kCaptureList);
    ASSERT_TRUE(SDL_InitAudio("capture")) << SDL_GetError();
  }
  void TearDown() override {
    SDL_QuitAudio();
    sdl3::SetAudioBootStrapsForTesting(nullptr);
  }
};

}  // namespace audio_test
