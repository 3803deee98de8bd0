// The "pondrel" video driver on a real surfaceless EGL display.
#include <GLES3/gl3.h>
#include <SDL3/SDL.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "sdl3/drivers/pdsdl.h"
#include "sdl3/drivers/pdsdl_egl.h"
#include "host/engine_session.h"
#include "host/session_hooks.h"
#include "host/shader_source_hook.h"
#include "sdl3/internal/sdl_clock.h"
#include "host_test_support.h"
#include "sdl3/internal/sdl_sysvideo.h"

namespace {

// Filled by CaptureLog while a test has it installed as SDL's log output. SetUp empties it, so
// lines from an earlier case cannot satisfy a later search.
std::vector<std::string> g_log_lines;
void CaptureLog(void *, int, SDL_LogPriority, const char *text) { g_log_lines.emplace_back(text); }

// EGL table that records calls and can fail the next surface query with EGL_BAD_SURFACE.
PDSDL_EGLFunctions g_egl;
// Counts calls, not successes: the wrapper increments before it forwards. Tests therefore compare
// against a value read just before the step they check.
std::atomic<int> g_pbuffers_made{0};
std::atomic<bool> g_fail_next_query{false};
// Set when FailingQuery fails a query and cleared by the next InjectedError call, which answers
// EGL_BAD_SURFACE. This carries the failure from one EGL call to the next.
std::atomic<bool> g_report_bad_surface{false};
// Versions from the last request passed on to real EGL. An injected creation failure returns
// before the attributes are read and leaves both as they were.
EGLint g_last_major = -1, g_last_minor = -1;

// A make-current or a context creation that fails once with the given EGL error.
std::atomic<EGLint> g_fail_make_current{0};
std::atomic<EGLint> g_fail_create_context{0};
// Error code waiting for the next InjectedError call, which returns and clears it, much as
// eglGetError resets after being read. Zero can mean "nothing pending" because no EGL error code
// is 0.
std::atomic<EGLint> g_injected_error{0};
EGLContext g_last_share = EGL_NO_CONTEXT;
int g_last_pbuffer_w = -1, g_last_pbuffer_h = -1;
// EGL attribute lists are key and value pairs ended by EGL_NONE, hence the step of two. A null
// list is treated as empty, and a size that is not in the list leaves the recorded one unchanged.
EGLSurface CountingPbuffer(EGLDisplay d, EGLConfig c, const EGLint *attribs) {
  ++g_pbuffers_made;
  for (const EGLint *a = attribs; a && *a != EGL_NONE; a += 2) {
    if (a[0] == EGL_WIDTH) g_last_pbuffer_w = a[1];
    if (a[0] == EGL_HEIGHT) g_last_pbuffer_h = a[1];
  }
  return PDSDL_RealEGLFunctions().CreatePbufferSurface(d, c, attribs);
}
// The share context is recorded before the injected failure is tested. When a failed creation is
// retried, the second call overwrites the first, so a test sees what the retry shared with.
EGLContext RecordingCreateContext(EGLDisplay d, EGLConfig c, EGLContext share, const EGLint *attribs) {
  g_last_share = share;
  if (const EGLint error = g_fail_create_context.exchange(0)) {
    g_injected_error = error;
    return EGL_NO_CONTEXT;
  }
  for (const EGLint *a = attribs; a && *a != EGL_NONE; a += 2) {
    if (a[0] == EGL_CONTEXT_MAJOR_VERSION) g_last_major = a[1];
    if (a[0] == EGL_CONTEXT_MINOR_VERSION) g_last_minor = a[1];
  }
  return PDSDL_RealEGLFunctions().CreateContext(d, c, share, attribs);
}
// The exchange disarms the flag as it is read, so one armed failure hits one query and the
// recovery that follows runs on real EGL.
EGLBoolean FailingQuery(EGLDisplay d, EGLSurface s, EGLint attribute, EGLint *value) {
  if (g_fail_next_query.exchange(false)) {
    g_report_bad_surface = true;
    return EGL_FALSE;
  }
  return PDSDL_RealEGLFunctions().QuerySurface(d, s, attribute, value);
}
// A pending bad surface is reported first, then a pending injected code, then the real error. Each
// injected one is consumed by this call, so with both pending two calls are needed to drain them.
EGLint InjectedError() {
  if (g_report_bad_surface.exchange(false)) return EGL_BAD_SURFACE;
  if (const EGLint error = g_injected_error.exchange(0)) return error;
  return PDSDL_RealEGLFunctions().GetError();
}
// An injected failure returns without calling real EGL, so whatever the thread had current stays
// current.
EGLBoolean FailingMakeCurrent(EGLDisplay d, EGLSurface draw, EGLSurface read, EGLContext c) {
  if (const EGLint error = g_fail_make_current.exchange(0)) {
    g_injected_error = error;
    return EGL_FALSE;
  }
  return PDSDL_RealEGLFunctions().MakeCurrent(d, draw, read, c);
}

std::atomic<int> g_frames_seen{0};
void CountFrames(void *, SDL_Window *) { ++g_frames_seen; }

// Brings up SDL video on the "pondrel" driver with the recording EGL table in place, and takes it
// down after each case. SDL_Quit comes first in TearDown, so anything the driver still calls while
// shutting down finds the frame hook and g_egl in place.
class VideoDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every case counts from zero, also when the whole binary runs in one process.
    g_frames_seen = 0;
    g_pbuffers_made = 0;
    g_fail_next_query = false;
    g_report_bad_surface = false;
    g_log_lines.clear();
    // The whole table is copied afresh because a case may replace more slots, as the swap decision
    // test does. Without the copy those replacements would carry over into the next case.
    g_egl = PDSDL_RealEGLFunctions();
    g_egl.CreatePbufferSurface = CountingPbuffer;
    g_egl.CreateContext = RecordingCreateContext;
    g_egl.QuerySurface = FailingQuery;
    g_egl.GetError = InjectedError;
    g_egl.MakeCurrent = FailingMakeCurrent;
    g_fail_make_current = g_fail_create_context = g_injected_error = 0;
    PDSDL_SetEGLFunctionsForTesting(&g_egl);
    // The canvas is set before SDL_Init because the driver announces it as the desktop mode: 320 x
    // 200 at 60 Hz.
    PDSDL_SetCanvas(320, 200, 60.0f);
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "pondrel");
    // A fatal failure here makes GoogleTest skip the test body, so cases may assume that video is
    // running.
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  }
  void TearDown() override {
    SDL_Quit();
    PDSDL_SetFrameHook(nullptr, nullptr);
    PDSDL_SetEGLFunctionsForTesting(nullptr);
  }
};

// A plain TEST, because the fixture's SetUp would already have initialised video with "pondrel".
// The x11 hint left behind does no harm to later cases, since SetUp sets the hint again.
TEST(VideoDriverSelection, OnlyPondrelIsAvailable) {
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
  EXPECT_FALSE(SDL_Init(SDL_INIT_VIDEO));
  EXPECT_STREQ(SDL_GetError(), "x11 not available");
}

TEST_F(VideoDriver, AnnouncesDisplayKeyboardAndMouse) {
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "pondrel");
  int count = 0;
  SDL_DisplayID *displays = SDL_GetDisplays(&count);
  ASSERT_EQ(count, 1);
  const SDL_DisplayMode *mode = SDL_GetDesktopDisplayMode(displays[0]);
  // The array from SDL_GetDisplays belongs to the caller, while the mode belongs to SDL and stays
  // readable after the array is freed.
  SDL_free(displays);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->w, 320);
  EXPECT_EQ(mode->h, 200);
  EXPECT_EQ(mode->refresh_rate, 60.0f);
  EXPECT_EQ(mode->format, SDL_PIXELFORMAT_XRGB8888);
  EXPECT_STREQ(SDL_GetKeyboardNameForID(1), "Pondrel keyboard");
  EXPECT_STREQ(SDL_GetMouseNameForID(1), "Pondrel pointer");
}

TEST_F(VideoDriver, ContextVersionsAndTheShaderSourceHook) {
  SDL_Window *window = SDL_CreateWindow("w", 16, 16, SDL_WINDOW_OPENGL);
  ASSERT_NE(window, nullptr);
  // Asking for major version 1 still reaches eglCreateContext as 3.0, whereas the 3.1 request
  // further down keeps its minor version.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  ASSERT_NE(context, nullptr) << SDL_GetError();
  EXPECT_EQ(g_last_major, 3);
  EXPECT_EQ(g_last_minor, 0);
  SDL_GL_DestroyContext(context);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  context = SDL_GL_CreateContext(window);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(g_last_minor, 1);

  PDSDL_SetShaderSourceHook(PDRuxalTez::GetShaderSourceHook());
  // With a hook set, the lookup of glShaderSource returns the hook itself, and other names such as
  // glClear still resolve.
  EXPECT_EQ(reinterpret_cast<void *>(SDL_GL_GetProcAddress("glShaderSource")), PDRuxalTez::GetShaderSourceHook());
  EXPECT_NE(SDL_GL_GetProcAddress("glClear"), nullptr);

  // The hook on a real context: the GL_ES block lands after the #version line.
  const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
  const char *source = "#version 100\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
  // Null lengths mean that the piece ends at its NUL. Besides inserting the block, the hook raises
  // the shader's own mediump statement to highp.
  PDRuxalTez::ShaderSourceHook(fragment, 1, &source, nullptr);
  char stored[512];
  glGetShaderSource(fragment, sizeof stored, nullptr, stored);
  EXPECT_STREQ(stored,
               "#version 100\n#ifdef GL_ES\nprecision highp float;\nprecision highp int;\n#endif\n"
               "precision highp float;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
  // Pieces joined by their lengths (negative: to the NUL), null pieces skipped; without a
  // #version line the block comes first.
  const char *pieces[] = {"precision lowp int;\nJUNK", nullptr, "void main() {}\n"};
  // The first piece is cut after 20 characters, which is "precision lowp int;" and its newline, so
  // JUNK is dropped. The length 3 belongs to the null piece and has no effect.
  const GLint lengths[] = {20, 3, -1};
  PDRuxalTez::ShaderSourceHook(fragment, 3, pieces, lengths);
  glGetShaderSource(fragment, sizeof stored, nullptr, stored);
  EXPECT_STREQ(stored,
               "#ifdef GL_ES\nprecision highp float;\nprecision highp int;\n#endif\n"
               "precision highp int;\nvoid main() {}\n");
  const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
  const char *vs = "precision mediump float;\nvoid main() { gl_Position = vec4(0.0); }\n";
  PDRuxalTez::ShaderSourceHook(vertex, 1, &vs, nullptr);
  glGetShaderSource(vertex, sizeof stored, nullptr, stored);
  EXPECT_STREQ(stored, vs) << "vertex shaders pass unchanged";
  glDeleteShader(fragment);
  glDeleteShader(vertex);
  SDL_GL_DestroyContext(context);
  SDL_DestroyWindow(window);
  // TearDown resets the frame hook and the EGL table but not this hook, so the test removes it
  // itself.
  PDSDL_SetShaderSourceHook(nullptr);
}

TEST_F(VideoDriver, AZeroSizedWindowGetsAOnePixelPbuffer) {
  // SDL itself never asks for 0 x 0, so the driver slot is called directly.
  SDL_VideoDevice *device = SDL_GetVideoDevice();
  ASSERT_NE(device, nullptr);
  // Value-initialised, so the size is 0 x 0 and internal is null. SDL does not know this window,
  // so it has to be destroyed through the driver slot and not with SDL_DestroyWindow.
  SDL_Window window{};
  const int before = g_pbuffers_made;
  ASSERT_TRUE(device->CreateSDLWindow(device, &window, 0)) << SDL_GetError();
  EXPECT_EQ(g_pbuffers_made, before + 1);
  EXPECT_EQ(g_last_pbuffer_w, 1);
  EXPECT_EQ(g_last_pbuffer_h, 1);
  EXPECT_EQ(window.w, 0) << "the window keeps its size";
  device->DestroyWindow(device, &window);
  EXPECT_EQ(window.internal, nullptr);
}

// A resize to the same size touches no pbuffer; a new size moves the current surface with it;
// destroying the current window leaves its context current with no surface.
TEST_F(VideoDriver, ResizeAndDestroyKeepTheContextCurrent) {
  SDL_Window *window = SDL_CreateWindow("w", 8, 8, SDL_WINDOW_OPENGL);
  ASSERT_NE(window, nullptr);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  ASSERT_NE(context, nullptr) << SDL_GetError();
  // Read after the window and context exist, so that only pbuffers made by the resizes are
  // counted.
  const int pbuffers = g_pbuffers_made;
  ASSERT_TRUE(SDL_SetWindowSize(window, 8, 8));
  EXPECT_EQ(g_pbuffers_made, pbuffers) << "same size";

  ASSERT_TRUE(SDL_SetWindowSize(window, 12, 6));
  EXPECT_EQ(g_pbuffers_made, pbuffers + 1);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  // Folds both sizes into one comparison: 12 * 100 + 6 = 1206. This is unambiguous while the
  // height stays below 100.
  EXPECT_EQ(w * 100 + h, 1206);
  EGLint drawn_w = 0, drawn_h = 0;
  // Asks EGL directly and not through g_egl, so this is the thread's real binding after the
  // resize.
  const EGLSurface current = eglGetCurrentSurface(EGL_DRAW);
  ASSERT_NE(current, EGL_NO_SURFACE) << "the new pbuffer is current";
  eglQuerySurface(eglGetCurrentDisplay(), current, EGL_WIDTH, &drawn_w);
  eglQuerySurface(eglGetCurrentDisplay(), current, EGL_HEIGHT, &drawn_h);
  EXPECT_EQ(drawn_w * 100 + drawn_h, 1206);

  // The driver's slot itself: SDL releases a current window's context before it gets there.
  const EGLContext egl_context = eglGetCurrentContext();
  SDL_VideoDevice *device = SDL_GetVideoDevice();
  device->DestroyWindow(device, window);
  EXPECT_EQ(eglGetCurrentContext(), egl_context);
  EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), EGL_NO_SURFACE);
  // SDL calls the driver's DestroyWindow slot again for the same window, so the slot has to accept
  // a window whose driver data is already gone.
  SDL_DestroyWindow(window);
  SDL_GL_DestroyContext(context);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << "destroying the current context releases it";
}

// A context the platform lost is rebuilt where it is made current or created: the
// generation moves on and the call succeeds. Any other failure is reported as it is.
TEST_F(VideoDriver, ALostContextIsRebuiltAtMakeCurrentAndCreation) {
  SDL_Window *window = SDL_CreateWindow("w", 8, 8, SDL_WINDOW_OPENGL);
  ASSERT_NE(window, nullptr);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  ASSERT_NE(context, nullptr) << SDL_GetError();
  const std::uint64_t generation = PDSDL_GetContextGeneration();
  // The context is released first because SDL returns early when the same window and context are
  // already current, and the driver would not be called.
  ASSERT_TRUE(SDL_GL_MakeCurrent(window, nullptr));
  // Armed after the release, since a release goes through the same MakeCurrent slot and could use
  // up the failure.
  g_fail_make_current = EGL_CONTEXT_LOST;
  EXPECT_TRUE(SDL_GL_MakeCurrent(window, context)) << SDL_GetError();
  EXPECT_EQ(PDSDL_GetContextGeneration(), generation + 1);
  ASSERT_TRUE(SDL_GL_MakeCurrent(window, nullptr));
  // EGL_BAD_MATCH is 0x3009, the code expected in the message. It does not mean a lost context, so
  // the generation has to stay where it is.
  g_fail_make_current = EGL_BAD_MATCH;
  EXPECT_FALSE(SDL_GL_MakeCurrent(window, context));
  EXPECT_STREQ(SDL_GetError(), "eglMakeCurrent failed (EGL 0x3009)");
  EXPECT_EQ(PDSDL_GetContextGeneration(), generation + 1);
  // The injected failure was used up by the previous call, so the same request now succeeds and
  // leaves a current context for the sharing checks.
  ASSERT_TRUE(SDL_GL_MakeCurrent(window, context)) << SDL_GetError();

  // Sharing asks for the thread's current context; a creation that lost the display starts it
  // again and creates once more, sharing nothing.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  const EGLContext current = eglGetCurrentContext();
  SDL_GLContext shared = SDL_GL_CreateContext(window);
  ASSERT_NE(shared, nullptr) << SDL_GetError();
  EXPECT_EQ(g_last_share, current);
  // Two creations follow from this one call: the first is asked to share and fails, the second
  // shares nothing and succeeds. The share value checked below is the one from the second.
  g_fail_create_context = EGL_CONTEXT_LOST;
  SDL_GLContext again = SDL_GL_CreateContext(window);
  ASSERT_NE(again, nullptr) << SDL_GetError();
  EXPECT_EQ(g_last_share, EGL_NO_CONTEXT);
  g_fail_create_context = EGL_BAD_CONFIG;
  EXPECT_EQ(SDL_GL_CreateContext(window), nullptr);
  EXPECT_STREQ(SDL_GetError(), "eglCreateContext failed (EGL 0x3005)");
  // A new context that cannot be made current because the context was lost is rebuilt too.
  const std::uint64_t before = PDSDL_GetContextGeneration();
  // The creation itself succeeds here; the failure waits for the make-current that follows it
  // inside SDL_GL_CreateContext.
  g_fail_make_current = EGL_CONTEXT_LOST;
  SDL_GLContext recovered = SDL_GL_CreateContext(window);
  ASSERT_NE(recovered, nullptr) << SDL_GetError();
  EXPECT_EQ(PDSDL_GetContextGeneration(), before + 1);
  SDL_GL_DestroyContext(recovered);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  SDL_GL_DestroyContext(again);
  SDL_GL_DestroyContext(shared);
  SDL_GL_DestroyContext(context);
  SDL_DestroyWindow(window);
}

TEST_F(VideoDriver, ReadBackComesOutTopRowFirst) {
  SDL_Window *window = SDL_CreateWindow("w", 8, 6, SDL_WINDOW_OPENGL);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  ASSERT_NE(context, nullptr);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 4, 8, 2);  // GL counts rows from the bottom: these are the two top rows
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  std::vector<std::uint8_t> pixels(8 * 6 * 4);
  ASSERT_TRUE(PDSDL_ReadPixels(window, 8, 6, pixels.data()));
  // Rows are 8 * 4 = 32 bytes, with red at byte 0 of a pixel and blue at byte 2. Row 1 starts at
  // 32 and row 2 at 64, and the blue byte of the last row is at 5 * 32 + 2 = 162.
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[2], 0);
  EXPECT_EQ(pixels[(1 * 8) * 4], 255) << "second row red too";
  EXPECT_EQ(pixels[(2 * 8) * 4], 0) << "third row blue";
  EXPECT_EQ(pixels[(5 * 8) * 4 + 2], 255);
  // An empty size and a null window are refused with false even though the buffer is large enough.
  EXPECT_FALSE(PDSDL_ReadPixels(window, 0, 6, pixels.data()));
  EXPECT_FALSE(PDSDL_ReadPixels(nullptr, 8, 6, pixels.data()));
  SDL_GL_DestroyContext(context);
  SDL_DestroyWindow(window);
}

TEST_F(VideoDriver, ABadSurfaceAtSwapRecoversEveryWindow) {
  SDL_SetLogOutputFunction(CaptureLog, nullptr);
  // Opens logging down to info level so that the recovery message reaches CaptureLog.
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_INFO);
  PDSDL_SetFrameHook(CountFrames, nullptr);
  SDL_Window *a = SDL_CreateWindow("a", 8, 8, SDL_WINDOW_OPENGL);
  // This window is not the one being swapped. It is there to show that a recovery replaces the
  // surfaces of all windows, which gives the two new pbuffers counted below.
  SDL_Window *b = SDL_CreateWindow("b", 4, 4, SDL_WINDOW_OPENGL);
  SDL_GLContext context = SDL_GL_CreateContext(a);
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(SDL_GL_SwapWindow(a));
  EXPECT_EQ(g_frames_seen, 1);
  const std::uint64_t generation = PDSDL_GetContextGeneration();
  const int pbuffers = g_pbuffers_made;

  // The swap's surface query fails, InjectedError names EGL_BAD_SURFACE, and the driver rebuilds
  // the context. The swap still returns false because its frame was lost.
  g_fail_next_query = true;
  EXPECT_FALSE(SDL_GL_SwapWindow(a));
  EXPECT_EQ(g_frames_seen, 1) << "the lost frame is not handed on";
  EXPECT_EQ(PDSDL_GetContextGeneration(), generation + 1);
  EXPECT_EQ(g_pbuffers_made, pbuffers + 2) << "both windows got a new pbuffer";
  bool logged = false;
  for (const auto &line : g_log_lines) {
    // The generation is process-wide: an earlier recovery in this process counts too.
    if (line == "PDSDL recovered EGL pbuffer context after context loss (gen=" + std::to_string(generation + 1) + ")") {
      logged = true;
    }
  }
  EXPECT_TRUE(logged);
  // Drawing starts without another SDL_GL_MakeCurrent, so recovery has to leave the new context
  // current on this thread.
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_TRUE(SDL_GL_SwapWindow(a)) << "the new context draws: " << SDL_GetError();
  EXPECT_EQ(g_frames_seen, 2);
  SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
  SDL_GL_DestroyContext(context);
  SDL_DestroyWindow(b);
  SDL_DestroyWindow(a);
}

// A surface query that fails with a chosen EGL error, and a thread that seems to have no
// current context, for the swap's decision between handing the frame on and recovering.
std::atomic<EGLint> g_query_error{0};
// Cleared by the lookup that reads it, so one armed value hides the context from one lookup. The
// real binding is untouched and later lookups see it again.
std::atomic<bool> g_hide_context{false};
// Unlike FailingQuery, the caller picks the error. The code travels through g_injected_error to
// the next InjectedError call.
EGLBoolean QueryFailingWith(EGLDisplay d, EGLSurface s, EGLint attribute, EGLint *value) {
  if (const EGLint error = g_query_error.exchange(0)) {
    g_injected_error = error;
    return EGL_FALSE;
  }
  return PDSDL_RealEGLFunctions().QuerySurface(d, s, attribute, value);
}
EGLContext MaybeHiddenContext() {
  if (g_hide_context.exchange(false)) return EGL_NO_CONTEXT;
  return PDSDL_RealEGLFunctions().GetCurrentContext();
}

TEST_F(VideoDriver, ASwapHandsTheFrameOnUnlessTheContextIsLost) {
  // The driver is already running, so these replacements work because it reads its functions
  // through the pointer to g_egl that SetUp handed over.
  g_egl.QuerySurface = QueryFailingWith;
  g_egl.GetCurrentContext = MaybeHiddenContext;
  PDSDL_SetFrameHook(CountFrames, nullptr);
  SDL_Window *window = SDL_CreateWindow("w", 8, 8, SDL_WINDOW_OPENGL);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  ASSERT_NE(context, nullptr) << SDL_GetError();
  struct Row {
    const char *name;
    EGLint query_error;  // 0: the query succeeds
    bool no_context;
    // Stands for three expectations at once: the swap returns true, the frame hook runs, and the
    // context generation does not move.
    bool handed_on;
  } rows[] = {
      {"a good query with a context", 0, false, true},
      {"another error while a context is current", EGL_BAD_ATTRIBUTE, false, true},
      {"another error without a context", EGL_BAD_ATTRIBUTE, true, false},
      {"a good query without a context", 0, true, false},
      {"a lost context", EGL_CONTEXT_LOST, false, false},
      {"a bad context", EGL_BAD_CONTEXT, false, false},
  };
  // The rows share one window and context, so a row that follows a rebuild also shows that the
  // rebuilt context can be swapped. EGL_BAD_ATTRIBUTE appears with and without a context because
  // there the current context decides the outcome.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const int frames = g_frames_seen;
    const std::uint64_t generation = PDSDL_GetContextGeneration();
    g_query_error = row.query_error;
    g_hide_context = row.no_context;
    EXPECT_EQ(SDL_GL_SwapWindow(window), row.handed_on) << SDL_GetError();
    EXPECT_EQ(g_frames_seen, frames + (row.handed_on ? 1 : 0));
    // A swap that found the context lost rebuilt it.
    EXPECT_EQ(PDSDL_GetContextGeneration(), generation + (row.handed_on ? 0 : 1));
    // If the driver decided without making one of the armed calls, its value would still be
    // pending and would fail the next row.
    g_query_error = 0;
    g_hide_context = false;
    g_injected_error = 0;
  }
  SDL_GL_DestroyContext(context);
  SDL_DestroyWindow(window);
}

}  // namespace

namespace {

// Test time in nanoseconds. It moves when a test adds to it or when ClockDelay is called, so a
// delay returns at once and intervals between frames are exact.
std::atomic<Uint64> g_clock_ns{2'000'000'000};
Uint64 ClockNow() { return g_clock_ns.load(); }
void ClockDelay(Uint64 ns) { g_clock_ns += ns; }
const sdl3::ClockSource kTestClock = {ClockNow, ClockDelay};

TEST_F(VideoDriver, TheFrameHookLogsStallsLongerThan100Ms) {
  sdl3::SetClockSourceForTesting(&kTestClock);
  host_test::Roots roots;
  host_test::LogCapture log;
  pdruxal_config config = roots.Config();
  pdruxal_session *handle = pdruxal_create(&config, host_test::LogCapture::Callback, &log);
  ASSERT_NE(handle, nullptr);
  PDSDL_SetFrameHook(PDRuxalTez::OnFrameRendered, PDRuxalTez::EngineSession::FromHandle(handle));
  SDL_Window *window = SDL_CreateWindow("w", 8, 8, SDL_WINDOW_OPENGL);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  ASSERT_NE(context, nullptr);
  // The first frame has no predecessor. The second comes exactly 100 ms later and is not over the
  // limit; the third comes 100.5 ms later and is.
  const Uint64 steps[] = {0, 100'000'000, 100'500'000};
  int shade = 0;
  for (Uint64 step : steps) {
    g_clock_ns += step;
    glClearColor(static_cast<float>(++shade) / 10.0f, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(SDL_GL_SwapWindow(window));
  }
  int stalls = 0;
  for (const auto &line : log.lines) {
    // A match at position 0 makes this a prefix test, which leaves the text after "at" open. The
    // stall of 100.5 ms is printed as 100 ms, and the read-back takes 0.0 ms because the test
    // clock stands still during it.
    if (line.second.rfind("Frame stall: 100 ms since the previous frame (read-back 0.0 ms) at ", 0) == 0) ++stalls;
  }
  EXPECT_EQ(stalls, 1) << "exactly 100 ms is no stall, 100.5 ms is";
  pdruxal_frame_timing_stats stats;
  pdruxal_frame_timing(handle, &stats);
  // Three frames have two intervals between them, while the sequence number below counts the
  // frames themselves.
  EXPECT_EQ(stats.interval_count, 2u);
  EXPECT_EQ(stats.intervals_over_100ms, 1u);
  uint64_t sequence = 0;
  pdruxal_frame(handle, nullptr, nullptr, nullptr, &sequence);
  EXPECT_EQ(sequence, 3u);
  SDL_GL_DestroyContext(context);
  SDL_DestroyWindow(window);
  // The hook holds a pointer to the session, so it is removed before the session is destroyed.
  // TearDown would remove it too late.
  PDSDL_SetFrameHook(nullptr, nullptr);
  pdruxal_destroy(handle);
  sdl3::SetClockSourceForTesting(nullptr);
}

}  // namespace
