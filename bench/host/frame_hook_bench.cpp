// The frame hook at 1920 x 1080 (read-back, identical-frame test, flip, buffer exchange) against
// a bare glReadPixels of the same size, on the surfaceless EGL pbuffer of the host video driver.
// Each iteration draws the same clear first. At the end the hook's time per frame is printed
// as a ratio to the bare RGBA read-back and to the bare read in the preferred read format.
#include <GLES3/gl3.h>
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/engine_session.h"
#include "host/include/pdruxal.h"
#include "sdl3/drivers/pdsdl.h"
#include "host/session_hooks.h"

namespace {

// One lazily built window, GL context and session serve all four benchmarks, so the hook installed
// by the constructor stays in place for the whole run. The two hook benchmarks reach it by
// swapping the window, while the two bare ones call glReadPixels themselves and never swap. The
// reporter collects the time per iteration of each, and main divides every hook time by every bare
// time.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct GlWindow {
  SDL_Window *window = nullptr;
  SDL_GLContext context = nullptr;
  pdruxal_session *session = nullptr;
  std::string dir;

  GlWindow() {
    // The final 0 keeps a platform already set in the environment. This has to precede SDL_Init,
    // which may bring EGL up.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    char pattern[] = "/tmp/ruxal_bench_XXXXXX";
    dir = mkdtemp(pattern);
    const std::string game = dir + "/game", save = dir + "/save", cache = dir + "/cache";
    std::filesystem::create_directories(game);
    pdruxal_config config{};
    // The config borrows these pointers from the local strings, which live until the constructor
    // ends.
    config.game_root = game.c_str();
    config.save_root = save.c_str();
    config.cache_root = cache.c_str();
    session = pdruxal_create(&config, nullptr, nullptr);
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "pondrel");
    PDSDL_SetCanvas(kWidth, kHeight, 60.0f);
    // On failure window and context stay null; each benchmark tests the context and skips itself
    // with an error.
    if (!SDL_Init(SDL_INIT_VIDEO)) return;
    window = SDL_CreateWindow("bench", kWidth, kHeight, SDL_WINDOW_OPENGL);
    context = window ? SDL_GL_CreateContext(window) : nullptr;
    PDSDL_SetFrameHook(PDRuxalTez::OnFrameRendered, PDRuxalTez::EngineSession::FromHandle(session));
  }
  ~GlWindow() {
    // Teardown runs against the order of construction: the hook goes first so that no swap can
    // reach the session, the context goes before its window, and the session outlives SDL.
    PDSDL_SetFrameHook(nullptr, nullptr);
    if (context) SDL_GL_DestroyContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    pdruxal_destroy(session);
    std::filesystem::remove_all(dir);
  }
};

GlWindow &Gl() {
  // Built on the first call, which each benchmark makes ahead of its timed loop, so the set-up is
  // not measured. It is destroyed after main returns.
  static GlWindow gl;
  return gl;
}

void BM_FrameHookChangingFrames(benchmark::State &state) {
  GlWindow &gl = Gl();
  if (!gl.context) return state.SkipWithError("no GL context");
  int n = 0;
  for (auto _ : state) {
    // Red steps through 0/255 to 254/255 and wraps to 0, so successive frames of a run always
    // differ and cannot pass for identical ones.
    glClearColor(static_cast<float>(n++ % 255) / 255.0f, 0.3f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(gl.window);
  }
}
// Wall time is reported because CPU time would leave out work done on the rasteriser's own
// threads.
BENCHMARK(BM_FrameHookChangingFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameHookIdenticalFrames(benchmark::State &state) {
  GlWindow &gl = Gl();
  if (!gl.context) return state.SkipWithError("no GL context");
  for (auto _ : state) {
    // The colour is constant, so from the second iteration on each frame equals the one before it.
    glClearColor(0.2f, 0.3f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(gl.window);
  }
}
BENCHMARK(BM_FrameHookIdenticalFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareReadPixels(benchmark::State &state) {
  GlWindow &gl = Gl();
  if (!gl.context) return state.SkipWithError("no GL context");
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
  int n = 0;
  for (auto _ : state) {
    glClearColor(static_cast<float>(n++ % 255) / 255.0f, 0.3f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Reading into client memory waits for the clear to finish, so the drawing is part of the
    // measured time here too.
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_BareReadPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same read in the pbuffer's preferred read format (BGRA on llvmpipe), which the hook uses:
// the floor under the hook's time.
void BM_BareReadPixelsPreferredFormat(benchmark::State &state) {
  GlWindow &gl = Gl();
  if (!gl.context) return state.SkipWithError("no GL context");
  GLint format = 0, type = 0;
  // The answer depends on the framebuffer bound for reading, so the context must exist before the
  // query.
  glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
  glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
  // 1920 x 1080 x 4 is 8,294,400 bytes, room for a format of 4 bytes a pixel such as BGRA.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
  int n = 0;
  for (auto _ : state) {
    glClearColor(static_cast<float>(n++ % 255) / 255.0f, 0.3f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glReadPixels(0, 0, kWidth, kHeight, static_cast<GLenum>(format), static_cast<GLenum>(type), pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_BareReadPixelsPreferredFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto &times = reporter.time_per_iteration;
  for (const char *name : {"BM_FrameHookChangingFrames", "BM_FrameHookIdenticalFrames"}) {
    for (const char *bare : {"BM_BareReadPixels", "BM_BareReadPixelsPreferredFormat"}) {
      const double ratio = bench::RatioReporter::Ratio(times, name, bare);
      // times.at throws for a name that is absent, so it is reached only behind a positive ratio.
      // As an example, 3 ms against 2 ms prints 1.500.
      if (ratio > 0) {
        std::printf("%s / %s: %.3f (%.2f ms against %.2f ms)\n", name, bare, ratio, times.at(name), times.at(bare));
      }
    }
  }
  benchmark::Shutdown();
  return 0;
}
