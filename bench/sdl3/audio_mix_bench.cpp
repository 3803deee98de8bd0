// Cost of one device buffer: 16 streams of 44.1 kHz stereo float, resampled to 48 kHz, mixed
// and converted to S16, 512 frames at a time (the host driver's buffer). The counter
// "realtime_percent" is the share of one core, in percent, this takes while playing in real time
// (the benchmark library prints an inverted rate with an "s" after it).
#include <SDL3/SDL.h>
#include <SDL3/SDL_audio.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sdl3/internal/sdl_subsystems.h"
#include "sdl3/internal/sdl_sysaudio.h"

namespace {

constexpr int kFrames = 512;
constexpr int kRate = 48000;
constexpr int kStreams = 16;

SDL_AudioDevice *g_device = nullptr;
Uint8 g_buffer[kFrames * 4];

bool BenchOpen(SDL_AudioDevice *device) {
  device->spec = {SDL_AUDIO_S16LE, 2, kRate};
  device->sample_frames = kFrames;
  device->buffer_size = kFrames * 4;
  device->work_buffer_size = kFrames * 8;
  g_device = device;
  return true;
}
Uint8 *BenchGetBuf(SDL_AudioDevice *, int *) { return g_buffer; }
bool BenchPlay(SDL_AudioDevice *, const Uint8 *buffer, int) {
  benchmark::DoNotOptimize(buffer[0]);
  return true;
}
bool BenchInit(SDL_AudioDriverImpl *impl) {
  impl->OpenDevice = BenchOpen;
  impl->GetDeviceBuf = BenchGetBuf;
  impl->PlayDevice = BenchPlay;
  impl->ProvidesOwnCallbackThread = true;
  impl->OnlyHasDefaultPlaybackDevice = true;
  return true;
}
const AudioBootStrap kBench = {"bench", "Pulled like the host driver", BenchInit, false, false};
const AudioBootStrap *const kBenchList[] = {&kBench, nullptr};

void BM_Mix16Streams44kTo48kS16(benchmark::State &state) {
  sdl3::SetAudioBootStrapsForTesting(kBenchList);
  if (!SDL_InitAudio("bench")) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const SDL_AudioSpec spec = {SDL_AUDIO_F32, 2, 44100};
  // One second of music-like material per stream, queued again whenever a stream runs low.
  std::vector<float> chunk(4410 * 2);
  for (size_t i = 0; i < chunk.size() / 2; ++i) {
    chunk[2 * i] = 0.05f * std::sin(i * 0.031f) + 0.02f * std::sin(i * 0.77f);
    chunk[2 * i + 1] = 0.05f * std::cos(i * 0.029f);
  }
  std::vector<SDL_AudioStream *> streams;
  for (int i = 0; i < kStreams; ++i) {
    SDL_AudioStream *s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    SDL_ResumeAudioStreamDevice(s);
    streams.push_back(s);
  }
  for (auto _ : state) {
    for (SDL_AudioStream *s : streams)
      if (SDL_GetAudioStreamQueued(s) < 2048 * 8)
        SDL_PutAudioStreamData(s, chunk.data(), static_cast<int>(chunk.size() * sizeof(float)));
    benchmark::DoNotOptimize(SDL_PlaybackAudioThreadIterate(g_device));
  }
  // Audio per iteration in hundredths of a second; the inverted rate is then the CPU time per
  // second of audio in percent.
  state.counters["realtime_percent"] =
      benchmark::Counter(static_cast<double>(kFrames) / kRate / 100.0,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  for (SDL_AudioStream *s : streams) SDL_DestroyAudioStream(s);
  SDL_QuitAudio();
  sdl3::SetAudioBootStrapsForTesting(nullptr);
}
BENCHMARK(BM_Mix16Streams44kTo48kS16);

}  // namespace
