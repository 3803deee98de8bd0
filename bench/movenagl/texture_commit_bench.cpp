// A dirty 1920 x 1080 texture commit against a bare glTexSubImage2D of the same pixels, on one
// surfaceless GL context in the same run. The commit should cost at most 1.2 times the bare
// upload: it sends the whole-width band straight from the image memory. The last line prints
// "ours / bare: ratio" (peer_ratio.h; wall time, since the GPU's work is not the thread's CPU).
#include <GLES3/gl32.h>
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "peer_ratio.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "system/thread/system_locks.h"

namespace {

using namespace MovenaGL;

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

struct GLSetup {
  GLSetup() {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    SSystem::CreateSystemLocks();
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    window = SDL_CreateWindow("bench", 64, 64, SDL_WINDOW_OPENGL);
    context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context) SDL_GL_MakeCurrent(window, context);
    device = new MGLOpenGLWindowProducer;
    device->ProbeCapabilities();
    MGLImageBufferInfo info{};
    info.format = formatARGB;
    info.depth = 32;
    info.width = kWidth;
    info.height = kHeight;
    block = MGLImageMemory::Create(info, 0);
    for (uint32_t i = 0; i < kWidth * kHeight; ++i) reinterpret_cast<uint32_t *>(block->pixels)[i] = i * 2654435761u;
    buffer = new MGLOpenGLTextureBuffer;
    buffer->next = block->listeners;
    block->listeners = buffer;
    // The first commits make the storage and send the image twice.
    buffer->CommitBuffer(device, block, 0);
    buffer->CommitBuffer(device, block, 0);
    glGenTextures(1, &bare);
    glBindTexture(GL_TEXTURE_2D, bare);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, kWidth, kHeight, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
  }

  SDL_Window *window = nullptr;
  SDL_GLContext context = nullptr;
  MGLOpenGLWindowProducer *device = nullptr;
  MGLImageMemory *block = nullptr;
  MGLOpenGLTextureBuffer *buffer = nullptr;
  GLuint bare = 0;
};

GLSetup &Setup() {
  static GLSetup setup;
  return setup;
}

void BM_DirtyCommit(benchmark::State &state) {
  GLSetup &s = Setup();
  if (s.context == nullptr) {
    state.SkipWithError("no GL context");
    return;
  }
  for (auto _ : state) {
    s.buffer->OnBufferUpdate(s.block, nullptr);
    benchmark::DoNotOptimize(s.buffer->CommitBuffer(s.device, s.block, 0));
    glFinish();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_DirtyCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareTexSubImage(benchmark::State &state) {
  GLSetup &s = Setup();
  if (s.context == nullptr) {
    state.SkipWithError("no GL context");
    return;
  }
  for (auto _ : state) {
    glBindTexture(GL_TEXTURE_2D, s.bare);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE, s.block->pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_BareTexSubImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  peer_bench::AddPeerDefaults(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  peer_bench::PeerRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.PrintRatio("BM_DirtyCommit", "BM_BareTexSubImage", true);
  benchmark::Shutdown();
  return 0;
}
