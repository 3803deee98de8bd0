// One frame of the end-to-end scene's "main" composition (the skinned arm on its pose track, the
// floor, a sun with a 512 x 512 shadow map, a point light, sparks in a billboard, the caption
// canvas and the glow) applied to a 1280 x 720 target, against a bare GLES 3 program drawing the
// same picture, in the same run and process. Our frame is what the scene render tool plays:
// advance, update, draw, then glFinish on the GL thread. The peer replays what our frame 30
// drew (vertices as our vertex stages wrote them, skinned positions included; the textures it
// sampled; the same targets and passes: shadow depth, canvas, colour, the glow's blur and its
// composite), one draw each, from buffers made once, with small shaders of its own.
// Before timing, both pictures of frame 30 are compared: at least 98 % of the pixels must agree
// within 8 per channel, or the benchmark stops with an error (and writes both pictures as
// scene_frame_ours.png and scene_frame_bare.png into the working folder). llvmpipe draws with
// every core (LP_NUM_THREADS is cleared). The last lines print "ours / bare" of the process CPU
// time per frame (all threads: llvmpipe draws on the CPU; steadier on a loaded machine) and of
// the wall time.
// RUXAL_SCENE_FRAME_CALLS=1 lists the captured calls.
#include <GLES3/gl32.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/movenagl/peer_ratio.h"
#include "bench/scene3d/bare_frame_player.h"
#include "bench/scene3d/frame_capture.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/support/bare_egl.h"
#include "tests/support/golden_png.h"
#include "tools/scene_render/scene_render.h"

namespace {

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr int64_t kCapturedFrame = 30;
constexpr int64_t kFrames = 60;
constexpr int kTolerance = 8;
constexpr double kAgreement = 0.98;

// Share of pixels whose red, green and blue agree within the tolerance (alpha is left out: the
// tool's pictures are opaque).
double Agreement(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  if (a.size() != b.size() || a.empty()) return 0;
  size_t agreeing = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4) {
    bool close = true;
    for (size_t c = 0; c < 3; ++c) close = close && std::abs(int(a[i + c]) - int(b[i + c])) <= kTolerance;
    agreeing += close ? 1 : 0;
  }
  return static_cast<double>(agreeing) / static_cast<double>(a.size() / 4);
}

void WritePicture(const char *path, const std::vector<uint8_t> &rgba, uint32_t width, uint32_t height) {
  if (rgba.size() != size_t{width} * height * 4) return;
  // Rows from texel row 0 are the picture's bottom row first.
  std::vector<uint32_t> argb(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t *p = &rgba[(size_t{height - 1 - y} * width + x) * 4];
      argb[size_t{y} * width + x] = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  golden_png::WriteARGB(path, width, height, argb);
}

// CPU time of the whole process (llvmpipe's threads draw on the CPU), in milliseconds: less
// sensitive to a loaded machine than wall time, since time spent waiting for a core is left out.
double ProcessCpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Per benchmark, the process CPU milliseconds per frame of each repetition.
std::map<std::string, std::vector<double>> g_processCpu;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void KeepProcessCpu(benchmark::State &state, const char *name, double start) {
  const double perFrame = state.iterations() > 0 ? (ProcessCpuMilliseconds() - start) / static_cast<double>(state.iterations()) : 0;
  state.counters["process_cpu_ms"] = perFrame;
  g_processCpu[name].push_back(perFrame);
}

void FinishOurs(const scene_render::FrameDriver &driver) {
  driver.rig->window->RunOnRenderThread([] { glFinish(); });
}

// Everything that runs once the composition is applied: capture, peer, check, timing.
bool Measure(const scene_render::FrameDriver &driver) {
  if (driver.rig == nullptr) {
    std::fprintf(stderr, "scene_frame_bench: no OpenGL context\n");
    return false;
  }
  for (int64_t k = 0; k < kCapturedFrame; ++k) {
    if (!driver.drawFrame(k)) return false;
  }
  FinishOurs(driver);
  frame_capture::Start();
  const bool drawn = driver.drawFrame(kCapturedFrame);
  FinishOurs(driver);
  frame_capture::Frame frame = frame_capture::Stop();
  if (!drawn || !frame.failure.empty() || frame.calls.empty()) {
    std::fprintf(stderr, "scene_frame_bench: frame %lld could not be captured: %s\n",
                 static_cast<long long>(kCapturedFrame), drawn ? frame.failure.c_str() : "not drawn");
    return false;
  }
  if (std::getenv("RUXAL_SCENE_FRAME_CALLS") != nullptr) {
    for (const frame_capture::Call &call : frame.calls) {
      std::printf("%s target %u/%u(%d) %dx%d prog %u shading %d vertices %zu blend %d %x %x depth %d mask %d tex",
                  call.clear ? "clear" : "draw", call.target.colour.name, call.target.depth.name, call.target.depth.layer,
                  call.state.viewport[2], call.state.viewport[3], call.program, static_cast<int>(call.shading),
                  call.vertices.size() / frame_capture::kVertexFloats, call.state.blend, call.state.blendSrcRGB,
                  call.state.blendDstRGB, call.state.depthTest, call.state.depthMask);
      for (const auto &[name, key] : call.samplers) {
        const auto t = frame.textures.find(key);
        std::printf(" %s=%u(%s)", name.c_str(), key.name,
                    t == frame.textures.end() ? "-" : t->second.rgba.empty() ? "unread" : "read");
      }
      for (const char *name : {"u_bMaterialTexture", "u_bMaterialShading"}) {
        const auto u = call.uniforms.find(name);
        if (u != call.uniforms.end() && !u->second.ints.empty()) std::printf(" %s=%d", name, u->second.ints[0]);
      }
      std::printf("\n");
    }
  }
  const frame_capture::Target picture = frame.calls.back().target;
  if (!picture.hasColour || picture.colourWidth != static_cast<GLint>(kWidth) ||
      picture.colourHeight != static_cast<GLint>(kHeight)) {
    std::fprintf(stderr, "scene_frame_bench: the frame's last call does not draw into the %u x %u target\n", kWidth,
                 kHeight);
    return false;
  }
  std::vector<uint8_t> ours;
  driver.rig->window->RunOnRenderThread(
      [&] { ours = frame_capture::ReadTexture(picture.colour.name, picture.colourWidth, picture.colourHeight); });

  bare_egl::Context context;
  if (!context.Open(16, 16, 3)) {
    std::fprintf(stderr, "scene_frame_bench: no bare ES 3 context\n");
    return false;
  }
  bench_scene::BareFramePlayer bare;
  std::string why;
  if (!bare.Build(frame, &why)) {
    std::fprintf(stderr, "scene_frame_bench: the peer could not be built: %s\n", why.c_str());
    return false;
  }
  bare.Draw();
  glFinish();
  const std::vector<uint8_t> theirs = bare.ReadColour(picture.colour);
  const double agreement = Agreement(ours, theirs);
  size_t draws = 0;
  for (const frame_capture::Call &call : frame.calls) draws += call.clear ? 0 : 1;
  std::printf("frame %lld: %zu draws, %zu clears; %.2f %% of the pixels agree within %d\n",
              static_cast<long long>(kCapturedFrame), draws, frame.calls.size() - draws, agreement * 100, kTolerance);
  if (agreement < kAgreement) {
    WritePicture("scene_frame_ours.png", ours, kWidth, kHeight);
    WritePicture("scene_frame_bare.png", theirs, kWidth, kHeight);
    std::fprintf(stderr,
                 "scene_frame_bench: the peer's picture differs from ours (%.2f %% agree, %.0f %% wanted); both are "
                 "written as scene_frame_ours.png and scene_frame_bare.png\n",
                 agreement * 100, kAgreement * 100);
    return false;
  }

  int64_t next = kCapturedFrame + 1;
  benchmark::RegisterBenchmark("Ours/scene_frame", [&](benchmark::State &state) {
    const double start = ProcessCpuMilliseconds();
    for (auto _ : state) {
      if (!driver.drawFrame(next)) {
        state.SkipWithError("a frame was not drawn");
        break;
      }
      FinishOurs(driver);
      next = (next + 1) % kFrames;
    }
    KeepProcessCpu(state, "ours", start);
  })->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Bare/scene_frame", [&](benchmark::State &state) {
    const double start = ProcessCpuMilliseconds();
    for (auto _ : state) {
      bare.Draw();
      glFinish();
    }
    KeepProcessCpu(state, "bare", start);
  })->Unit(benchmark::kMillisecond)->UseRealTime();
  peer_bench::PeerRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double oursCpu = Median(g_processCpu["ours"]), bareCpu = Median(g_processCpu["bare"]);
  if (oursCpu > 0 && bareCpu > 0) {
    std::printf("process CPU per frame (medians): ours %.1f ms, bare %.1f ms, ours / bare: %.2f\n", oursCpu, bareCpu,
                oursCpu / bareCpu);
  }
  reporter.PrintRatio("Ours/scene_frame", "Bare/scene_frame", true);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  // llvmpipe sizes its thread pool from this when set: the benchmark wants every core.
  unsetenv("LP_NUM_THREADS");
  peer_bench::AddPeerDefaults(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  std::printf("llvmpipe threads: one per core (%u)\n", std::thread::hardware_concurrency());
  scene_render::RunOptions options;
  options.renderers = scene_render::rendererOpenGL;
  options.targetWidth = kWidth;
  options.targetHeight = kHeight;
  // As a game's scene sprite keeps its images: on the device, never read back into memory.
  options.targetBufferFlags = MovenaGL::bufferOnDeviceOnly | MovenaGL::bufferNonPowerOf2;
  bool measured = false;
  options.drive = [&](const scene_render::FrameDriver &driver) {
    measured = Measure(driver);
    return measured;
  };
  const scene_render::RunResult result =
      scene_render::RunSceneRender({RUXAL_BENCH_SCENE, "--composition", "main"}, std::cerr, options);
  return measured && result.exitCode == 0 ? 0 : 1;
}
