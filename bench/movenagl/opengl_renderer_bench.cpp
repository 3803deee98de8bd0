// One 1280 x 720 frame of 500 alpha-blended atlas images (64 to 256 pixels, every fifth one
// rotated) and 200 rectangles, recorded and finished through the OpenGL buffered renderer,
// against a bare GLES program drawing the same quads one draw each with the same premultiplied
// blending, on the same context and in the same run. Both end with glFinish. Before timing,
// both pictures are read back and compared: at least 99.9 % of the pixels must agree within 2
// per channel (rotated edges may round differently); RUXAL_RENDERER_BENCH_DUMP=file writes both
// pictures (RGBA rows from the bottom, ours first) for a look. The last line prints
// "ours / bare: ratio" (wall time, since the GPU's work is not the thread's CPU). The peer's
// vertices sit in one buffer object made once; it leaves the device's record of the GL state
// reset, since both share the context.
#include <GLES3/gl32.h>
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "peer_ratio.h"
#include "system/thread/system_locks.h"

namespace {

using namespace MovenaGL;

// The window, our view, the bare viewport and the read-back share this size, so the two pictures
// can be compared pixel by pixel.
constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;
constexpr int kAtlasSize = 1024;
constexpr int kImageCount = 500;
constexpr int kRectCount = 200;

// The bench thread is the device's render thread: procedures run at once.
class RendererBenchDevice : public MGLOpenGLContext {
 public:
  bool IsOnRenderThread() override { return true; }
  int32_t Procedure(SSystem::SProcedure *procedure, int32_t) override {
    // A null procedure is refused with 1. Any other has finished by the time this returns 0.
    if (procedure == nullptr) return 1;
    procedure->Run();
    return 0;
  }
  // Procedure never queues anything, so there is nothing to wait for.
  int32_t WaitUntilAsyncAllProcedures(int64_t) override { return 0; }
};

struct BenchSprite {
  MGLRect source;   // in the atlas
  float x, y;       // where the image's origin lands
  float angle;      // radians
};

struct BenchRect {
  int32_t x, y, width, height;
  uint32_t argb;
};

// Both sides fill their atlas from this function, so they draw the same texels. At x = 10, y = 3
// the alpha is 255 - 30 = 225, red 70 becomes 61, green 15 becomes 13 and blue 180 becomes 158,
// giving 0xE13D0D9E. Alpha runs from 255 down to 66 in a cell, so no texel is fully transparent.
uint32_t AtlasPixel(int x, int y) {
  // Premultiplied: alpha falls across each 64-pixel cell.
  const uint32_t alpha = static_cast<uint32_t>(255 - (x % 64) * 3);
  const uint32_t r = static_cast<uint32_t>((x * 7) & 0xFF), g = static_cast<uint32_t>((y * 5) & 0xFF), b = 180;
  return (alpha << 24) | (((r * alpha) / 255) << 16) | (((g * alpha) / 255) << 8) | ((b * alpha) / 255);
}

// Positions arrive in pixels with the origin at the top left, and y is flipped for clip space: (0,
// 0) maps to (-1, 1) and (640, 360) to (0, 0).
const char *const kBareVertex = R"(#version 300 es
in vec2 a_position;
in vec2 a_uv;
in vec4 a_colour;
uniform vec2 u_frame;
out vec2 v_uv;
out vec4 v_colour;
void main() {
  v_uv = a_uv;
  v_colour = a_colour;
  gl_Position = vec4(a_position.x / u_frame.x * 2.0 - 1.0, 1.0 - a_position.y / u_frame.y * 2.0, 0.0, 1.0);
}
)";
// One program serves sprites and rectangles, with u_textured choosing between texel and vertex
// colour, so DrawBare needs no program change between the two.
const char *const kBareFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_atlas;
uniform float u_textured;
out vec4 o_colour;
void main() {
  // The default program's output: the atlas holds premultiplied colours, drawn as they are.
  vec4 t = texture(u_atlas, v_uv).bgra;
  o_colour = u_textured > 0.5 ? t : v_colour;
}
)";

// Holds the scene and both ways of drawing it. The constructor stops early when there is no
// context, and `ready` then stays false; callers must test it before drawing.
struct RendererBench {
  RendererBench() {
    // The last argument 0 keeps a value the user has already set. The variable has to be in place
    // before SDL brings up its video driver.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    SSystem::CreateSystemLocks();
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    window = SDL_CreateWindow("bench", kFrameWidth, kFrameHeight, SDL_WINDOW_OPENGL);
    context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) return;
    // GL calls act on the current context, so this precedes the device's probing and BuildBare.
    SDL_GL_MakeCurrent(window, context);
    device = new RendererBenchDevice;
    device->ProbeCapabilities();
    MGLImageBufferInfo info{};
    info.format = formatARGB;
    info.depth = 32;
    info.width = kAtlasSize;
    info.height = kAtlasSize;
    atlas.CreateBuffer(&info, 0, 1, 0);
    MGLImageMemory *block = atlas.GetImageMemory();
    for (int y = 0; y < kAtlasSize; ++y) {
      // Rows are stepped by the block's pitch in bytes, which need not equal the width times 4.
      auto *row = reinterpret_cast<uint32_t *>(block->pixels + static_cast<uint64_t>(y) * block->info.pitchLine);
      for (int x = 0; x < kAtlasSize; ++x) row[x] = AtlasPixel(x, y);
    }
    // The fixed seed gives the same scene on every run. The scene depends on the order of the
    // calls to `next`, so an added or moved call changes everything generated after it.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat after short periods, so 8 of them are dropped. The
      // result lies in 0 to range - 1.
      return (seed >> 8) % range;
    };
    for (int i = 0; i < kImageCount; ++i) {
      // next(193) gives 0 to 192, hence sides of 64 to 256 pixels.
      const int32_t w = 64 + static_cast<int32_t>(next(193)), h = 64 + static_cast<int32_t>(next(193));
      BenchSprite s{};
      // The corner is at most 1023 - w and 1023 - h, so the source rectangle stays inside the
      // atlas.
      s.source = MGLRect{static_cast<int32_t>(next(kAtlasSize - w)), static_cast<int32_t>(next(kAtlasSize - h)), w, h};
      // An origin is at most (1215, 655), so an unrotated image shows at least 64 x 64 pixels,
      // though larger ones may run over the right or bottom edge.
      s.x = static_cast<float>(next(kFrameWidth - 64));
      s.y = static_cast<float>(next(kFrameHeight - 64));
      // Images 4, 9, 14 and so on are turned, 100 of the 500, by 0 to 6.27 radians, just under a
      // full turn.
      s.angle = i % 5 == 4 ? static_cast<float>(next(628)) / 100.0f : 0.0f;
      sprites.push_back(s);
      references.emplace_back(atlas.NewReference(&s.source, 0, 0));
    }
    for (int i = 0; i < kRectCount; ++i) {
      // Width is 8 to 127 and height 8 to 87. Alpha is forced to 255, which DrawBare relies on
      // when it passes 1.0 as the alpha of every rectangle.
      BenchRect r{static_cast<int32_t>(next(kFrameWidth - 32)), static_cast<int32_t>(next(kFrameHeight - 32)),
                  8 + static_cast<int32_t>(next(120)), 8 + static_cast<int32_t>(next(80)),
                  0xFF000000u | next(0x1000000)};
      rects.push_back(r);
    }
    renderer = std::make_unique<S3DOpenGLBufferedRenderer>(device);
    ViewProjection &view = renderer->GetDirectRenderer().GetViewState();
    // View and output have equal sizes, so one scene unit is one pixel, as it is in the bare
    // vertex shader.
    view.outputWidth = view.viewWidth = kFrameWidth;
    view.outputHeight = view.viewHeight = kFrameHeight;
    UpdateViewFit(&view);
    renderer->GetDirectRenderer().SetKeepViewSize(true);
    BuildBare();
    ready = program != 0;
  }

  void BuildBare() {
    const auto compile = [](GLenum stage, const char *text) {
      const GLuint shader = glCreateShader(stage);
      glShaderSource(shader, 1, &text, nullptr);
      glCompileShader(shader);
      return shader;
    };
    program = glCreateProgram();
    // Compile errors aren't tested one by one: a shader that failed to compile makes the link
    // fail, and the link status is checked below.
    glAttachShader(program, compile(GL_VERTEX_SHADER, kBareVertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, kBareFragment));
    // Attribute locations take effect at the next link, so they are bound before it. DrawBare uses
    // the numbers 0, 1 and 2 directly.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_uv");
    glBindAttribLocation(program, 2, "a_colour");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      // Zero tells the constructor that the peer can't draw, and `ready` stays false.
      program = 0;
      return;
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<uint32_t> pixels(static_cast<size_t>(kAtlasSize) * kAtlasSize);
    for (int y = 0; y < kAtlasSize; ++y) {
      for (int x = 0; x < kAtlasSize; ++x) pixels[static_cast<size_t>(y) * kAtlasSize + x] = AtlasPixel(x, y);
    }
    // The ARGB words as RGBA bytes; the shader swizzles them back.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The texture has a single level. The default minifying filter expects mipmaps and would leave
    // it incomplete, so a filter without them is set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  // Images come before rectangles and both in index order, as in DrawBare. Blending depends on the
  // order, so the two methods must be changed together.
  void DrawOurs() {
    renderer->AttachTargetImage(nullptr, nullptr, nullptr);
    renderer->FillClearTarget(0xFF000000u, 0);
    for (int i = 0; i < kImageCount; ++i) {
      const BenchSprite &s = sprites[i];
      // This is the turn and shift that BuildBareVertices works out per corner: x' = cos * x - sin
      // * y + s.x and y' = sin * x + cos * y + s.y.
      MGLAffine affine{std::cos(s.angle), std::sin(s.angle), -std::sin(s.angle), std::cos(s.angle), s.x, s.y};
      MGLPaintParam param{};
      param.pAffine = &affine;
      renderer->DrawImage(&param, references[i].get(), nullptr);
    }
    for (const BenchRect &r : rects) renderer->FillRectangle(r.x, r.y, r.width, r.height, r.argb, 0, 0.0);
    renderer->Finish();
    // Waits for the GPU, so the measured time includes the drawing and not just the submission.
    glFinish();
  }

  // The peer's vertices, made once: per sprite two triangles of (x, y, u, v) corners, then per
  // rectangle two triangles with (0, 0) texture coordinates.
  void BuildBareVertices() {
    std::vector<float> data;
    for (const BenchSprite &s : sprites) {
      const float c = std::cos(s.angle), n = std::sin(s.angle);
      const float w = static_cast<float>(s.source.width), h = static_cast<float>(s.source.height);
      const float local[8] = {0, 0, 0, h, w, h, w, 0};
      // The corners go top left, bottom left, bottom right, top right, and the two triangles share
      // the diagonal from 0 to 2.
      for (int k : {0, 1, 2, 0, 2, 3}) {
        const float lx = local[2 * k], ly = local[2 * k + 1];
        // An unrotated 64 x 64 sprite from atlas (100, 200) at (10, 20) has its corner 2 at (74,
        // 84), with texture coordinates 164 / 1024 and 264 / 1024.
        data.insert(data.end(), {c * lx - n * ly + s.x, n * lx + c * ly + s.y,
                                 (static_cast<float>(s.source.x) + lx) / kAtlasSize,
                                 (static_cast<float>(s.source.y) + ly) / kAtlasSize});
      }
    }
    for (const BenchRect &r : rects) {
      const float x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
      const float x1 = x0 + static_cast<float>(r.width), y1 = y0 + static_cast<float>(r.height);
      // Rectangles keep the four-float layout although their texture coordinates don't affect the
      // colour. One buffer and one attribute setup then serve both kinds of quad.
      data.insert(data.end(), {x0, y0, 0, 0, x0, y1, 0, 0, x1, y1, 0, 0, x0, y0, 0, 0, x1, y1, 0, 0, x1, y0, 0, 0});
    }
    glGenBuffers(1, &vertices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

  void DrawBare() {
    // A zero name means the buffer isn't built yet. main draws once before timing, so building it
    // stays out of the measurement.
    if (vertices == 0) BuildBareVertices();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kFrameWidth, kFrameHeight);
    // Our renderer shares the context and may have left other settings, so the state this drawing
    // depends on is set on each call.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colours are already multiplied by alpha, so the source is added whole: red 61 at alpha 225
    // over 255 gives 61 + 255 * 30 / 255 = 91.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "u_frame"), kFrameWidth, kFrameHeight);
    glUniform1i(glGetUniformLocation(program, "u_atlas"), 0);
    const GLint textured = glGetUniformLocation(program, "u_textured");
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // With its array disabled, attribute 2 takes the constant value set by glVertexAttrib4f, which
    // gives each rectangle one colour without storing it per vertex.
    glDisableVertexAttribArray(2);
    // A vertex is four floats, 16 bytes, with the texture coordinates starting at byte 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void *>(8));
    glUniform1f(textured, 1.0f);
    GLint first = 0;
    // Sprites use vertices 0 to 2999. `first` is then 3000 and carries on through the rectangles,
    // which follow in the same buffer.
    for (size_t i = 0; i < sprites.size(); ++i, first += 6) glDrawArrays(GL_TRIANGLES, first, 6);
    glUniform1f(textured, 0.0f);
    for (const BenchRect &r : rects) {
      glVertexAttrib4f(2, static_cast<float>((r.argb >> 16) & 0xFF) / 255.0f,
                       static_cast<float>((r.argb >> 8) & 0xFF) / 255.0f, static_cast<float>(r.argb & 0xFF) / 255.0f,
                       1.0f);
      glDrawArrays(GL_TRIANGLES, first, 6);
      first += 6;
    }
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
    // The device's record of the GL state no longer holds: our renderer starts over.
    device->UseShaderProgram(nullptr);
    device->GetDrawState() = MGLOpenGLContext::DrawStateCache{};
    // Unit 0 is the one texture unit this method binds to, so its record alone is cleared.
    device->GetTextureUnit(0) = MGLOpenGLContext::TextureUnitRecord{};
  }

  // Returns what the last draw left in the window's framebuffer, so it must be called before the
  // other side draws. Rows come bottom first, 5120 bytes each without padding.
  std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, 0, kFrameWidth, kFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  SDL_Window *window = nullptr;
  SDL_GLContext context = nullptr;
  RendererBenchDevice *device = nullptr;
  MGLSmartImage atlas;
  std::vector<BenchSprite> sprites;
  // references[i] belongs to sprites[i]; DrawOurs walks both with one index.
  std::vector<std::unique_ptr<MGLImageObject>> references;
  std::vector<BenchRect> rects;
  std::unique_ptr<S3DOpenGLBufferedRenderer> renderer;
  GLuint program = 0, texture = 0, vertices = 0;
  bool ready = false;
};

RendererBench &Bench() {
  // Built on first use and then shared by main and both benchmarks, so both sides draw one scene
  // on one context.
  static RendererBench bench;
  return bench;
}

void BM_OursBufferedRenderer(benchmark::State &state) {
  RendererBench &bench = Bench();
  if (!bench.ready) {
    state.SkipWithError("no GL context");
    return;
  }
  for (auto _ : state) bench.DrawOurs();
}
// The repetitions are set here because this main doesn't call AddPeerDefaults; PrintRatio takes
// the median of them.
BENCHMARK(BM_OursBufferedRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_BareGLES(benchmark::State &state) {
  RendererBench &bench = Bench();
  if (!bench.ready) {
    state.SkipWithError("no GL context");
    return;
  }
  for (auto _ : state) bench.DrawBare();
}
BENCHMARK(BM_BareGLES)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RendererBench &bench = Bench();
  if (!bench.ready) {
    std::fprintf(stderr, "no GL context for the renderer benchmark\n");
    return 1;
  }
  bench.DrawOurs();
  const std::vector<uint8_t> ours = bench.ReadFrame();
  bench.DrawBare();
  const std::vector<uint8_t> bare = bench.ReadFrame();
  size_t off = 0;
  int worst = 0;
  for (size_t i = 0; i < ours.size(); i += 4) {
    int d = 0;
    // Takes the largest difference over red, green and blue; alpha is left out. For (10, 20, 30)
    // against (12, 20, 33) d is 3, so the pixel counts as off.
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(ours[i + k]) - int(bare[i + k])));
    worst = std::max(worst, d);
    if (d > 2) ++off;
  }
  const double share = static_cast<double>(off) / (ours.size() / 4);
  // Written before the verdict, so the pictures are there to look at when the comparison fails.
  if (const char *dump = std::getenv("RUXAL_RENDERER_BENCH_DUMP")) {
    if (FILE *f = std::fopen(dump, "wb")) {
      std::fwrite(ours.data(), 1, ours.size(), f);
      std::fwrite(bare.data(), 1, bare.size(), f);
      std::fclose(f);
    }
  }
  std::printf("pictures: %zu pixels differ by more than 2 (%.4f %%), worst %d\n", off, share * 100.0, worst);
  // Of 921600 pixels up to 921 may be off. Beyond that the program ends before timing, since a
  // ratio between different pictures would mean nothing.
  if (share > 0.001) {
    std::fprintf(stderr, "the pictures disagree\n");
    return 1;
  }
  peer_bench::PeerRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("BM_OursBufferedRenderer", "BM_BareGLES", true);
  benchmark::Shutdown();
  return 0;
}
