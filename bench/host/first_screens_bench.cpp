// The sample's first screens at 1280 x 720: a whole window pass of the engine (the paint of the
// background, the character, the frame and page 1 of the message window, the present and the
// host driver's read-back) against a bare GLES program drawing the same textured quads with the
// same blending, one draw each, and swapping through the same driver, in the same process.
//
// Ours runs the game folder sample-bench in-process with a frame period of 1 ns; the pass is
// timed by wrapping tick_windows in a copy of the default services, and only passes that
// handed a new frame over count (the character moves a pixel a frame once clicked). The bare
// program draws the background, the character, the frame and one quad per glyph rectangle of
// the text-layout document, with textures of the same sizes. Before the character moves both
// pictures are compared off the glyphs. At the end: ms per frame and ours / bare.
#include <GLES3/gl3.h>
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/engine_services.h"
#include "host/engine_session.h"
#include "host/frame_interval.h"
#include "host/include/pdruxal.h"
#include "sdl3/drivers/pdsdl.h"
#include "host/session_hooks.h"
#include "platform/sdl/image/mgl_sdl_image_codec.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr const char *kPage1 = "ようこそ。これはサンプルゲームの最初の画面です。クリックすると続きます。";
constexpr const char *kFontDir = "/usr/share/fonts/truetype/konatu";
const std::string kGame = std::string(RUXAL_BUILT_GAMES) + "/sample-bench";

using Clock = std::chrono::steady_clock;

struct Rect {
  double x, y, w, h;
};

// The glyph rectangles ("x", "y", "w", "h" of each cluster) of a text-layout document.
std::vector<Rect> GlyphRects(const std::string &doc) {
  std::vector<Rect> rects;
  auto number = [&](std::size_t from, const char *key) {
    const std::size_t at = doc.find(key, from);
    return at == std::string::npos ? 0.0 : std::strtod(doc.c_str() + at + std::strlen(key), nullptr);
  };
  for (std::size_t at = doc.find("{\"s\":"); at != std::string::npos; at = doc.find("{\"s\":", at + 1)) {
    rects.push_back({number(at, "\"x\":"), number(at, "\"y\":"), number(at, "\"w\":"), number(at, "\"h\":")});
  }
  return rects;
}

// The pictures' largest channel difference outside the glyph rectangles (grown by 2 pixels).
int DifferenceOffGlyphs(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b,
                        const std::vector<Rect> &glyphs) {
  std::vector<bool> masked(static_cast<std::size_t>(kWidth) * kHeight, false);
  for (const Rect &r : glyphs) {
    const int x0 = std::max(0, static_cast<int>(r.x) - 2), y0 = std::max(0, static_cast<int>(r.y) - 2);
    const int x1 = std::min(kWidth, static_cast<int>(r.x + r.w) + 3);
    const int y1 = std::min(kHeight, static_cast<int>(r.y + r.h) + 3);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) masked[static_cast<std::size_t>(y) * kWidth + x] = true;
  }
  int worst = 0;
  for (std::size_t i = 0; i < masked.size(); ++i) {
    if (masked[i]) continue;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[i * 4 + c]) - int(b[i * 4 + c])));
  }
  return worst;
}

std::string TempFolder() {
  char pattern[] = "/tmp/ruxal_bench_XXXXXX";
  return mkdtemp(pattern);
}

// The window passes the wrapped tick_windows reports: how long each took and whether it handed
// a new frame over.
struct Passes {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<double> painted_seconds;
  pdruxal_session *session = nullptr;
  std::uint64_t last_sequence = 0;
  bool counting = false;
};
Passes g_passes;
PDRuxalTez::EngineServices g_timed;

std::uint64_t FrameSequence(pdruxal_session *session) {
  pdruxal_info_record info{};
  pdruxal_info(session, &info);
  return info.frameSequence;
}

void TimedTickWindows() {
  const Clock::time_point start = Clock::now();
  PDRuxalTez::DefaultEngineServices().tick_windows();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::lock_guard<std::mutex> lock(g_passes.mutex);
  if (g_passes.session == nullptr) return;
  const std::uint64_t sequence = FrameSequence(g_passes.session);
  if (sequence != g_passes.last_sequence && g_passes.counting) {
    g_passes.painted_seconds.push_back(seconds);
    if (g_passes.painted_seconds.size() > 1000) g_passes.painted_seconds.pop_front();
    g_passes.cv.notify_all();
  }
  g_passes.last_sequence = sequence;
}

// The sample running in-process: page 1 shown and still (its picture and text layout kept),
// then clicked so the character moves.
struct Ours {
  std::string dir;
  pdruxal_session *session = nullptr;
  std::vector<std::uint8_t> still;
  std::string layout;
  std::string error;

  Ours() {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    dir = TempFolder();
    const std::string save = dir + "/save", cache = dir + "/cache";
    g_timed = PDRuxalTez::DefaultEngineServices();
    g_timed.tick_windows = TimedTickWindows;
    PDRuxalTez::SetEngineServices(&g_timed);
    pdruxal_config config{};
    config.game_root = kGame.c_str();
    config.save_root = save.c_str();
    config.cache_root = cache.c_str();
    config.fallback_font_dir = kFontDir;
    config.canvas_width = kWidth;
    config.canvas_height = kHeight;
    session = pdruxal_create(&config, nullptr, nullptr);
    if (session == nullptr) {
      error = std::string("create: ") + pdruxal_error(nullptr);
      return;
    }
    pdruxal_set_text_layout_tracking(session, 1);
    {
      std::lock_guard<std::mutex> lock(g_passes.mutex);
      g_passes.session = session;
    }
    if (pdruxal_start(session) != 0) {
      error = std::string("start: ") + pdruxal_error(session);
      return;
    }
    PDRuxalTez::SetFrameIntervalNs(1);
    if (!WaitForStillPage()) return;
    pdruxal_pointer(session, 640, 600);
    pdruxal_command(session, 0, 0);
    std::lock_guard<std::mutex> lock(g_passes.mutex);
    g_passes.counting = true;
  }

  // Until the layout holds page 1 and no new frame came for 1 s; keeps the picture and layout.
  bool WaitForStillPage() {
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(60);
    std::uint64_t sequence = 0;
    Clock::time_point since = Clock::now();
    while (Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const int length = pdruxal_copy_text_layout_json(session, nullptr, nullptr, 0);
      std::string doc(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
      if (length > 0 && pdruxal_copy_text_layout_json(session, nullptr, doc.data(), doc.size()) > 0) {
        doc.resize(static_cast<std::size_t>(length));
      } else {
        doc.clear();
      }
      const std::uint64_t now_sequence = FrameSequence(session);
      if (now_sequence != sequence || doc.find(kPage1) == std::string::npos) {
        sequence = now_sequence;
        since = Clock::now();
        continue;
      }
      if (Clock::now() - since < std::chrono::seconds(1)) continue;
      int w = 0, h = 0, stride = 0;
      const auto *pixels = static_cast<const std::uint8_t *>(pdruxal_frame(session, &w, &h, &stride, nullptr));
      if (pixels == nullptr || w != kWidth || h != kHeight) {
        error = "no 1280 x 720 frame";
        return false;
      }
      still.assign(pixels, pixels + static_cast<std::size_t>(stride) * h);
      layout = doc;
      return true;
    }
    error = "page 1 never stood still";
    return false;
  }

  void Stop() {
    if (session == nullptr) return;
    {
      std::lock_guard<std::mutex> lock(g_passes.mutex);
      g_passes.session = nullptr;
      g_passes.counting = false;
    }
    pdruxal_shutdown(session, 60000);
    pdruxal_destroy(session);
    session = nullptr;
    PDRuxalTez::SetEngineServices(nullptr);
    std::filesystem::remove_all(dir);
  }
};

Ours &TheOurs() {
  static Ours ours;
  return ours;
}

void BM_FirstScreensWindowPass(benchmark::State &state) {
  Ours &ours = TheOurs();
  if (!ours.error.empty()) return state.SkipWithError(ours.error.c_str());
  {
    std::lock_guard<std::mutex> lock(g_passes.mutex);
    g_passes.painted_seconds.clear();
  }
  for (auto _ : state) {
    std::unique_lock<std::mutex> lock(g_passes.mutex);
    if (!g_passes.cv.wait_for(lock, std::chrono::seconds(10), [] { return !g_passes.painted_seconds.empty(); })) {
      state.SkipWithError("no painted pass for 10 s");
      break;
    }
    state.SetIterationTime(g_passes.painted_seconds.front());
    g_passes.painted_seconds.pop_front();
  }
}
BENCHMARK(BM_FirstScreensWindowPass)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// The bare program on the host video driver, with the frame hook of an idle session reading each
// swapped frame back as the engine's window does.
struct Bare {
  std::string dir;
  pdruxal_session *session = nullptr;
  SDL_Window *window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint program = 0, buffer = 0;
  GLint offset_uniform = -1;
  struct Quad {
    GLuint texture = 0;
    float x, y, w, h;
    bool moves = false;
  };
  std::vector<Quad> quads;
  std::string error;

  explicit Bare(const std::vector<Rect> &glyphs) {
    dir = TempFolder();
    const std::string game = dir + "/game", save = dir + "/save", cache = dir + "/cache";
    std::filesystem::create_directories(game);
    pdruxal_config config{};
    config.game_root = game.c_str();
    config.save_root = save.c_str();
    config.cache_root = cache.c_str();
    session = pdruxal_create(&config, nullptr, nullptr);
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "pondrel");
    PDSDL_SetCanvas(kWidth, kHeight, 60.0f);
    if (!SDL_Init(SDL_INIT_VIDEO)) {
      error = SDL_GetError();
      return;
    }
    window = SDL_CreateWindow("bench", kWidth, kHeight, SDL_WINDOW_OPENGL);
    context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
      error = "no GL context";
      return;
    }
    SDL_GL_SetSwapInterval(0);
    PDSDL_SetFrameHook(PDRuxalTez::OnFrameRendered, PDRuxalTez::EngineSession::FromHandle(session));
    if (!MakeProgram()) return;
    const std::string assets = std::string(RUXAL_SAMPLE_ASSETS) + "/";
    if (!AddImage(assets + "background.png", 0, 0, false) || !AddImage(assets + "character.png", 120, 60, true) ||
        !AddImage(assets + "frame.png", 40, 480, false)) {
      return;
    }
    // Glyphs: a translucent white texture of each rectangle's size.
    for (const Rect &r : glyphs) {
      const int w = std::max(1, static_cast<int>(r.w + 0.5)), h = std::max(1, static_cast<int>(r.h + 0.5));
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4, 255);
      for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 160;
      quads.push_back({Upload(w, h, pixels.data()), float(r.x), float(r.y), float(w), float(h), false});
    }
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }

  ~Bare() {
    PDSDL_SetFrameHook(nullptr, nullptr);
    for (const Quad &q : quads) glDeleteTextures(1, &q.texture);
    if (context) SDL_GL_DestroyContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    pdruxal_destroy(session);
    std::filesystem::remove_all(dir);
  }

  bool MakeProgram() {
    const char *vertex =
        "#version 300 es\n"
        "in vec2 corner;\n"
        "uniform vec4 place;\n"  // x, y, w, h in pixels, top left origin
        "out vec2 uv;\n"
        "void main() {\n"
        "  vec2 p = place.xy + corner * place.zw;\n"
        "  uv = corner;\n"
        "  gl_Position = vec4(p.x / 640.0 - 1.0, 1.0 - p.y / 360.0, 0.0, 1.0);\n"
        "}\n";
    const char *fragment =
        "#version 300 es\n"
        "precision mediump float;\n"
        "in vec2 uv;\n"
        "uniform sampler2D image;\n"
        "out vec4 colour;\n"
        "void main() { colour = texture(image, uv); }\n";
    auto compile = [&](GLenum kind, const char *text) {
      const GLuint shader = glCreateShader(kind);
      glShaderSource(shader, 1, &text, nullptr);
      glCompileShader(shader);
      GLint ok = 0;
      glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
      if (!ok) error = "a shader did not compile";
      return shader;
    };
    program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    glBindAttribLocation(program, 0, "corner");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) error = "the program did not link";
    glUseProgram(program);
    offset_uniform = glGetUniformLocation(program, "place");
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    return error.empty();
  }

  static GLuint Upload(int w, int h, const std::uint8_t *rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return texture;
  }

  bool AddImage(const std::string &path, float x, float y, bool moves) {
    SDL_IOStream *file = SDL_IOFromFile(path.c_str(), "rb");
    kestrin::platform::sdl::RGBAImage image;
    const bool read = file != nullptr && kestrin::platform::sdl::ReadRGBAImage(file, image);
    if (file != nullptr) SDL_CloseIO(file);
    if (!read) {
      error = "cannot read " + path;
      return false;
    }
    quads.push_back({Upload(image.width, image.height, image.pixels.data()), x, y, float(image.width),
                     float(image.height), moves});
    return true;
  }

  // One frame with the character moved right by shift pixels, swapped through the driver.
  void Frame(int shift) {
    for (const Quad &q : quads) {
      glBindTexture(GL_TEXTURE_2D, q.texture);
      glUniform4f(offset_uniform, q.x + (q.moves ? float(shift) : 0.0f), q.y, q.w, q.h);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    SDL_GL_SwapWindow(window);
  }
};

// Built once, after the sample has stopped (the driver serves one session's SDL at a time), with
// the glyph rectangles of the sample's page 1; compares its first frame with the sample's.
struct BareRun {
  std::unique_ptr<Bare> bare;
  std::string error;

  BareRun() {
    Ours &ours = TheOurs();
    if (!ours.error.empty()) {
      error = ours.error;
      return;
    }
    const std::vector<Rect> glyphs = GlyphRects(ours.layout);
    ours.Stop();
    bare = std::make_unique<Bare>(glyphs);
    if (!bare->error.empty()) {
      error = bare->error;
      return;
    }
    bare->Frame(0);
    int w = 0, h = 0, stride = 0;
    const auto *pixels = static_cast<const std::uint8_t *>(pdruxal_frame(bare->session, &w, &h, &stride, nullptr));
    if (pixels == nullptr || w != kWidth || h != kHeight) {
      error = "the bare frame was not read back";
      return;
    }
    const int difference =
        DifferenceOffGlyphs(ours.still, std::vector<std::uint8_t>(pixels, pixels + std::size_t(stride) * h), glyphs);
    double x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
    for (const Rect &r : glyphs) {
      x0 = std::min(x0, r.x), y0 = std::min(y0, r.y), x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
    }
    std::printf("The pictures off the glyphs (%zu glyph rectangles within (%.0f, %.0f)-(%.0f, %.0f)): largest "
                "difference %d\n", glyphs.size(), x0, y0, x1, y1, difference);
    if (difference > 2) error = "the pictures differ off the glyphs by more than 2";
  }
};

BareRun &TheBare() {
  static BareRun run;
  return run;
}

void BM_BareQuads(benchmark::State &state) {
  BareRun &run = TheBare();
  if (!run.error.empty()) return state.SkipWithError(run.error.c_str());
  int shift = 0;
  for (auto _ : state) run.bare->Frame(shift = (shift + 1) % 641);
  glFinish();
}
BENCHMARK(BM_BareQuads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char **argv) {
  // llvmpipe rasterises on every core.
  setenv("LP_NUM_THREADS", std::to_string(std::max(1u, std::thread::hardware_concurrency())).c_str(), 0);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  TheOurs().Stop();
  const auto &times = reporter.time_per_iteration;
  const double ratio = bench::RatioReporter::Ratio(times, "BM_FirstScreensWindowPass", "BM_BareQuads");
  if (ratio > 0) {
    std::printf("BM_FirstScreensWindowPass / BM_BareQuads: %.3f (%.2f ms against %.2f ms a frame; goal 1.5)\n",
                ratio, times.at("BM_FirstScreensWindowPass"), times.at("BM_BareQuads"));
  }
  benchmark::Shutdown();
  return 0;
}
