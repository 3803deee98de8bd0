// The "pondrel" video driver: every SDL window is an off-screen EGL pbuffer, GL contexts are
// EGL contexts for OpenGL ES, a buffer swap hands the frame to the session, and the event pump
// runs the session's input pump. One display, one keyboard and one mouse are announced.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <SDL3/SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sdl3/drivers/pdsdl.h"
#include "sdl3/drivers/pdsdl_egl.h"
#include "sdl3/internal/sdl_sysvideo.h"

namespace {

// Per window: its pbuffer and the size it was made for (the pbuffer is at least 1 x 1).
struct PDSDL_WindowData {
  EGLSurface surface = EGL_NO_SURFACE;
  int width = 0;
  int height = 0;
};

// Per GL context (what SDL hands around as the context).
struct PDSDL_ContextData {
  EGLContext context = EGL_NO_CONTEXT;
  int major = 3;
  int minor = 0;
};

int g_canvas_width = 1920;
int g_canvas_height = 1080;
float g_refresh_rate = 60.0f;
PDSDL_PumpHook g_pump_hook = nullptr;
void *g_pump_user = nullptr;
PDSDL_FrameHook g_frame_hook = nullptr;
void *g_frame_user = nullptr;
void *g_shader_source_hook = nullptr;
EGLDisplay g_display = EGL_NO_DISPLAY;
EGLConfig g_config = nullptr;
int g_swap_interval = 0;
std::atomic<std::uint64_t> g_context_generation{0};

const PDSDL_EGLFunctions kRealEGL = {
    eglGetPlatformDisplay, eglGetDisplay,     eglInitialize,     eglChooseConfig,
    eglCreatePbufferSurface, eglDestroySurface, eglBindAPI,      eglCreateContext,
    eglDestroyContext,     eglMakeCurrent,    eglQuerySurface,   eglGetCurrentContext,
    eglGetCurrentSurface,  eglGetError,       eglReleaseThread,  eglGetProcAddress,
};
std::atomic<const PDSDL_EGLFunctions *> g_egl{&kRealEGL};

const PDSDL_EGLFunctions &EGL() { return *g_egl.load(std::memory_order_acquire); }

PDSDL_WindowData *WindowData(SDL_Window *window) {
  return window ? reinterpret_cast<PDSDL_WindowData *>(window->internal) : nullptr;
}

bool EGLFailure(const char *what) { return SDL_SetError("%s failed (EGL 0x%x)", what, EGL().GetError()); }

EGLSurface MakePbuffer(int width, int height) {
  const EGLint attribs[] = {EGL_WIDTH, width > 1 ? width : 1, EGL_HEIGHT, height > 1 ? height : 1, EGL_NONE};
  return EGL().CreatePbufferSurface(g_display, g_config, attribs);
}

bool IsLostContextError(EGLint error) {
  return error == EGL_NOT_INITIALIZED || error == EGL_BAD_CONTEXT || error == EGL_CONTEXT_LOST;
}

void ContextAttributes(const PDSDL_ContextData *data, EGLint *attribs) {
  attribs[0] = EGL_CONTEXT_MAJOR_VERSION;
  attribs[1] = data->major < 2 ? 3 : data->major;
  attribs[2] = EGL_CONTEXT_MINOR_VERSION;
  attribs[3] = data->major < 2 ? 0 : data->minor;
  attribs[4] = EGL_NONE;
}

}  // namespace

bool PDSDL_InitEGL() {
  const PDSDL_EGLFunctions &egl = EGL();
  // Mesa's surfaceless platform on the build machine; the default display on the device.
  g_display = egl.GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (g_display == EGL_NO_DISPLAY) g_display = egl.GetDisplay(EGL_DEFAULT_DISPLAY);
  if (g_display == EGL_NO_DISPLAY) return EGLFailure("eglGetDisplay");
  if (!egl.Initialize(g_display, nullptr, nullptr)) {
    g_display = EGL_NO_DISPLAY;
    return EGLFailure("eglInitialize");
  }
  const EGLint common[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8};
  const EGLint depths[][2] = {{24, 8}, {16, 8}, {-1, -1}};
  for (const auto &depth : depths) {
    EGLint attribs[32];
    int n = 0;
    for (EGLint v : common) attribs[n++] = v;
    if (depth[0] >= 0) {
      attribs[n++] = EGL_DEPTH_SIZE;
      attribs[n++] = depth[0];
      attribs[n++] = EGL_STENCIL_SIZE;
      attribs[n++] = depth[1];
    }
    attribs[n] = EGL_NONE;
    EGLint count = 0;
    if (egl.ChooseConfig(g_display, attribs, &g_config, 1, &count) && count > 0) return true;
  }
  g_display = EGL_NO_DISPLAY;
  g_config = nullptr;
  return EGLFailure("eglChooseConfig");
}

bool PDSDL_RecoverContext(SDL_VideoDevice *device, SDL_Window *window, PDSDL_ContextData *data) {
  const PDSDL_EGLFunctions &egl = EGL();
  EGLint attribs[5];
  ContextAttributes(data, attribs);
  if (g_display != EGL_NO_DISPLAY) egl.MakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (!PDSDL_InitEGL()) return false;
  for (SDL_Window *w = device->windows; w; w = w->next) {
    PDSDL_WindowData *wd = WindowData(w);
    if (!wd) continue;
    if (wd->surface != EGL_NO_SURFACE) egl.DestroySurface(g_display, wd->surface);
    wd->surface = MakePbuffer(wd->width, wd->height);
  }
  PDSDL_WindowData *wd = WindowData(window);
  if (wd && wd->surface == EGL_NO_SURFACE) wd->surface = MakePbuffer(wd->width, wd->height);
  if (!wd || wd->surface == EGL_NO_SURFACE) return EGLFailure("eglCreatePbufferSurface(recover)");
  if (data->context != EGL_NO_CONTEXT) {
    egl.DestroyContext(g_display, data->context);
    data->context = EGL_NO_CONTEXT;
  }
  egl.BindAPI(EGL_OPENGL_ES_API);
  EGLContext context = egl.CreateContext(g_display, g_config, EGL_NO_CONTEXT, attribs);
  if (context == EGL_NO_CONTEXT) return EGLFailure("eglCreateContext(recover)");
  if (!egl.MakeCurrent(g_display, wd->surface, wd->surface, context)) {
    const bool result = EGLFailure("eglMakeCurrent(recover)");
    egl.DestroyContext(g_display, context);
    return result;
  }
  data->context = context;
  const std::uint64_t generation = g_context_generation.fetch_add(1) + 1;
  SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "PDSDL recovered EGL pbuffer context after context loss (gen=%llu)",
              static_cast<unsigned long long>(generation));
  return true;
}

namespace {

bool PDSDL_VideoInit(SDL_VideoDevice *) {
  if (!PDSDL_InitEGL()) return false;
  SDL_DisplayMode mode;
  SDL_zero(mode);
  mode.format = SDL_PIXELFORMAT_XRGB8888;
  mode.w = g_canvas_width;
  mode.h = g_canvas_height;
  mode.refresh_rate = g_refresh_rate;
  if (SDL_AddBasicVideoDisplay(&mode) == 0) return false;
  SDL_AddKeyboard(1, "Pondrel keyboard", false);
  SDL_AddMouse(1, "Pondrel pointer", false);
  return true;
}

void PDSDL_VideoQuit(SDL_VideoDevice *) {
  if (g_display == EGL_NO_DISPLAY) return;
  EGL().MakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  EGL().ReleaseThread();
  g_display = EGL_NO_DISPLAY;
  g_config = nullptr;
}

void PDSDL_PumpEvents(SDL_VideoDevice *) {
  if (g_pump_hook) g_pump_hook(g_pump_user);
}

bool PDSDL_CreateSDLWindow(SDL_VideoDevice *, SDL_Window *window, SDL_PropertiesID) {
  auto *data = new (std::nothrow) PDSDL_WindowData;
  if (!data) return SDL_OutOfMemory();
  data->width = window->w;
  data->height = window->h;
  data->surface = MakePbuffer(window->w, window->h);
  if (data->surface == EGL_NO_SURFACE) {
    delete data;
    return EGLFailure("eglCreatePbufferSurface");
  }
  window->internal = reinterpret_cast<SDL_WindowData *>(data);
  SDL_SetMouseFocus(window);
  SDL_SetKeyboardFocus(window);
  return true;
}

void PDSDL_SetWindowSize(SDL_VideoDevice *, SDL_Window *window) {
  PDSDL_WindowData *data = WindowData(window);
  const int w = window->pending.w, h = window->pending.h;
  if (data && (w != data->width || h != data->height)) {
    EGLSurface grown = MakePbuffer(w, h);
    if (grown != EGL_NO_SURFACE) {
      if (EGL().GetCurrentSurface(EGL_DRAW) == data->surface) {
        EGL().MakeCurrent(g_display, grown, grown, EGL().GetCurrentContext());
      }
      EGL().DestroySurface(g_display, data->surface);
      data->surface = grown;
      data->width = w;
      data->height = h;
    }
  }
  SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_RESIZED, w, h);
}

void PDSDL_DestroyWindow(SDL_VideoDevice *, SDL_Window *window) {
  PDSDL_WindowData *data = WindowData(window);
  if (!data) return;
  if (data->surface != EGL_NO_SURFACE) {
    if (EGL().GetCurrentSurface(EGL_DRAW) == data->surface) {
      EGL().MakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL().GetCurrentContext());
    }
    EGL().DestroySurface(g_display, data->surface);
  }
  delete data;
  window->internal = nullptr;
}

bool PDSDL_GL_LoadLibrary(SDL_VideoDevice *, const char *) { return true; }
void PDSDL_GL_UnloadLibrary(SDL_VideoDevice *) {}

SDL_FunctionPointer PDSDL_GL_GetProcAddress(SDL_VideoDevice *, const char *name) {
  // Fragment shaders of the engine pass through the session's rewrite.
  if (std::strcmp(name, "glShaderSource") == 0 && g_shader_source_hook) {
    return reinterpret_cast<SDL_FunctionPointer>(g_shader_source_hook);
  }
  if (auto fn = EGL().GetProcAddress(name)) return reinterpret_cast<SDL_FunctionPointer>(fn);
  return reinterpret_cast<SDL_FunctionPointer>(dlsym(RTLD_DEFAULT, name));
}

bool PDSDL_GL_MakeCurrent(SDL_VideoDevice *device, SDL_Window *window, SDL_GLContext context) {
  auto *data = reinterpret_cast<PDSDL_ContextData *>(context);
  PDSDL_WindowData *wd = WindowData(window);
  EGLSurface surface = (data && wd) ? wd->surface : EGL_NO_SURFACE;
  EGLContext egl_context = data ? data->context : EGL_NO_CONTEXT;
  if (EGL().MakeCurrent(g_display, surface, surface, egl_context)) return true;
  const EGLint error = EGL().GetError();
  if (wd && data && IsLostContextError(error)) return PDSDL_RecoverContext(device, window, data);
  return SDL_SetError("eglMakeCurrent failed (EGL 0x%x)", error);
}

SDL_GLContext PDSDL_GL_CreateContext(SDL_VideoDevice *device, SDL_Window *window) {
  const PDSDL_EGLFunctions &egl = EGL();
  EGLContext share = device->gl_config.share_with_current_context ? egl.GetCurrentContext() : EGL_NO_CONTEXT;
  auto *data = new (std::nothrow) PDSDL_ContextData;
  if (!data) {
    SDL_OutOfMemory();
    return nullptr;
  }
  data->major = device->gl_config.major_version < 2 ? 3 : device->gl_config.major_version;
  data->minor = device->gl_config.major_version < 2 ? 0 : device->gl_config.minor_version;
  EGLint attribs[5];
  ContextAttributes(data, attribs);
  egl.BindAPI(EGL_OPENGL_ES_API);
  data->context = egl.CreateContext(g_display, g_config, share, attribs);
  if (data->context == EGL_NO_CONTEXT) {
    // Reading the error clears it: the text carries the code read, not a second reading.
    EGLint error = egl.GetError();
    if ((error == EGL_CONTEXT_LOST || error == EGL_NOT_INITIALIZED) && PDSDL_InitEGL()) {
      egl.BindAPI(EGL_OPENGL_ES_API);
      data->context = egl.CreateContext(g_display, g_config, EGL_NO_CONTEXT, attribs);
      if (data->context == EGL_NO_CONTEXT) error = egl.GetError();
    }
    if (data->context == EGL_NO_CONTEXT) {
      SDL_SetError("%s failed (EGL 0x%x)", "eglCreateContext", error);
      delete data;
      return nullptr;
    }
  }
  PDSDL_WindowData *wd = WindowData(window);
  EGLSurface surface = wd ? wd->surface : EGL_NO_SURFACE;
  if (!egl.MakeCurrent(g_display, surface, surface, data->context)) {
    const EGLint error = egl.GetError();
    if (wd && IsLostContextError(error) && PDSDL_RecoverContext(device, window, data)) {
      return reinterpret_cast<SDL_GLContext>(data);
    }
    SDL_SetError("eglMakeCurrent failed (EGL 0x%x)", error);
    egl.DestroyContext(g_display, data->context);
    delete data;
    return nullptr;
  }
  return reinterpret_cast<SDL_GLContext>(data);
}

bool PDSDL_GL_SetSwapInterval(SDL_VideoDevice *, int interval) {
  g_swap_interval = interval;
  return true;
}

bool PDSDL_GL_GetSwapInterval(SDL_VideoDevice *, int *interval) {
  *interval = g_swap_interval;
  return true;
}

bool PDSDL_GL_SwapWindow(SDL_VideoDevice *device, SDL_Window *window) {
  PDSDL_WindowData *wd = WindowData(window);
  if (wd && wd->surface != EGL_NO_SURFACE && g_display != EGL_NO_DISPLAY) {
    EGLint width = 0;
    const bool queried = EGL().QuerySurface(g_display, wd->surface, EGL_WIDTH, &width);
    const bool has_context = EGL().GetCurrentContext() != EGL_NO_CONTEXT;
    if (!queried || !has_context) {
      const EGLint error = EGL().GetError();
      const bool lost = error == EGL_BAD_CONTEXT || error == EGL_BAD_SURFACE || error == EGL_CONTEXT_LOST;
      if (lost || !has_context) {
        if (SDL_GetVideoDevice() == nullptr) return SDL_SetError("Video subsystem has not been initialized");
        if (SDL_GLContext current = SDL_GL_GetCurrentContext()) {
          PDSDL_RecoverContext(device, window, reinterpret_cast<PDSDL_ContextData *>(current));
        }
        return false;
      }
    }
  }
  if (g_frame_hook) g_frame_hook(g_frame_user, window);
  return true;
}

bool PDSDL_GL_DestroyContext(SDL_VideoDevice *, SDL_GLContext context) {
  auto *data = reinterpret_cast<PDSDL_ContextData *>(context);
  if (!data) return true;
  bool ok = true;
  if (data->context != EGL_NO_CONTEXT && EGL().GetCurrentContext() == data->context) {
    EGL().MakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  EGLint error = EGL_SUCCESS;
  if (g_display != EGL_NO_DISPLAY && data->context != EGL_NO_CONTEXT) {
    ok = EGL().DestroyContext(g_display, data->context);
    if (!ok) error = EGL().GetError();
  }
  delete data;
  return ok ? true : SDL_SetError("%s failed (EGL 0x%x)", "eglDestroyContext", error);
}

void PDSDL_GL_DefaultProfileConfig(SDL_VideoDevice *, int *mask, int *major, int *minor) {
  *mask = SDL_GL_CONTEXT_PROFILE_ES;
  *major = 3;
  *minor = 0;
}

void PDSDL_DeleteDevice(SDL_VideoDevice *device) { SDL_free(device); }

SDL_VideoDevice *PDSDL_CreateDevice() {
  auto *device = static_cast<SDL_VideoDevice *>(SDL_calloc(1, sizeof(SDL_VideoDevice)));
  if (!device) {
    SDL_OutOfMemory();
    return nullptr;
  }
  device->VideoInit = PDSDL_VideoInit;
  device->VideoQuit = PDSDL_VideoQuit;
  device->PumpEvents = PDSDL_PumpEvents;
  device->CreateSDLWindow = PDSDL_CreateSDLWindow;
  device->SetWindowSize = PDSDL_SetWindowSize;
  device->DestroyWindow = PDSDL_DestroyWindow;
  device->GL_LoadLibrary = PDSDL_GL_LoadLibrary;
  device->GL_GetProcAddress = PDSDL_GL_GetProcAddress;
  device->GL_UnloadLibrary = PDSDL_GL_UnloadLibrary;
  device->GL_CreateContext = PDSDL_GL_CreateContext;
  device->GL_MakeCurrent = PDSDL_GL_MakeCurrent;
  device->GL_SetSwapInterval = PDSDL_GL_SetSwapInterval;
  device->GL_GetSwapInterval = PDSDL_GL_GetSwapInterval;
  device->GL_SwapWindow = PDSDL_GL_SwapWindow;
  device->GL_DestroyContext = PDSDL_GL_DestroyContext;
  device->GL_DefaultProfileConfig = PDSDL_GL_DefaultProfileConfig;
  device->free = PDSDL_DeleteDevice;
  return device;
}

}  // namespace

extern const VideoBootStrap PDSDL_bootstrap;
const VideoBootStrap PDSDL_bootstrap = {"pondrel", "Pondrel MetalANGLE pbuffer video", PDSDL_CreateDevice, nullptr, false};

const PDSDL_EGLFunctions &PDSDL_RealEGLFunctions() { return kRealEGL; }

const PDSDL_EGLFunctions *PDSDL_SetEGLFunctionsForTesting(const PDSDL_EGLFunctions *functions) {
  return g_egl.exchange(functions ? functions : &kRealEGL);
}

void PDSDL_SetCanvas(int width, int height, float refresh_rate) {
  g_canvas_width = width;
  g_canvas_height = height;
  g_refresh_rate = refresh_rate;
}

void PDSDL_SetPumpHook(PDSDL_PumpHook hook, void *user) {
  g_pump_hook = hook;
  g_pump_user = user;
}

void PDSDL_SetFrameHook(PDSDL_FrameHook hook, void *user) {
  g_frame_hook = hook;
  g_frame_user = user;
}

void PDSDL_SetShaderSourceHook(void *hook) { g_shader_source_hook = hook; }

std::uint64_t PDSDL_GetContextGeneration() { return g_context_generation.load(std::memory_order_relaxed); }

namespace {

// Reads the window's pbuffer bottom row first; `native` allows the BGRA read when the
// implementation names it as its preferred read format (a plain copy on Mesa's llvmpipe,
// where an RGBA read reorders every pixel). *bgra tells which order came back.
bool ReadFramebuffer(SDL_Window *window, int width, int height, std::uint8_t *destination, bool native, bool *bgra) {
  PDSDL_WindowData *wd = WindowData(window);
  if (!wd || width <= 0 || height <= 0 || !destination || wd->surface == EGL_NO_SURFACE ||
      EGL().GetCurrentContext() == EGL_NO_CONTEXT) {
    return false;
  }
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  GLenum format = GL_RGBA;
  if (native) {
    GLint preferred = 0, type = 0;
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &preferred);
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
    if (preferred == GL_BGRA_EXT && type == GL_UNSIGNED_BYTE) format = GL_BGRA_EXT;
  }
  glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, destination);
  const GLenum error = glGetError();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  // A refused read leaves the buffer as it was: no frame.
  if (error != GL_NO_ERROR) return SDL_SetError("failed to %s (%08X)", "read pixels", static_cast<unsigned>(error));
  *bgra = format == GL_BGRA_EXT;
  return true;
}

}  // namespace

bool PDSDL_ReadPixelsNative(SDL_Window *window, int width, int height, std::uint8_t *destination, bool *bgra) {
  return ReadFramebuffer(window, width, height, destination, true, bgra);
}

bool PDSDL_ReadPixels(SDL_Window *window, int width, int height, std::uint8_t *destination) {
  bool bgra = false;
  if (!ReadFramebuffer(window, width, height, destination, false, &bgra)) return false;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  auto *scratch = static_cast<std::uint8_t *>(std::malloc(row));
  if (!scratch) return SDL_OutOfMemory();
  for (int k = 0; k < height / 2; ++k) {
    std::uint8_t *a = destination + row * static_cast<std::size_t>(k);
    std::uint8_t *b = destination + row * static_cast<std::size_t>(height - 1 - k);
    std::memcpy(scratch, a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, scratch, row);
  }
  std::free(scratch);
  return true;
}

SDL_Window *PDSDL_GetMainWindow() {
  SDL_VideoDevice *device = SDL_GetVideoDevice();
  SDL_Window *found = nullptr;
  for (SDL_Window *w = device ? device->windows : nullptr; w; w = w->next) {
    if ((w->flags & SDL_WINDOW_OPENGL) && !(w->flags & SDL_WINDOW_HIDDEN) && !w->is_destroying) found = w;
  }
  return found;
}

SDL_Window *PDSDL_GetInputWindow() {
  SDL_Window *candidate = SDL_GetKeyboardFocus();
  if (!candidate) candidate = PDSDL_GetMainWindow();
  if (!candidate) return nullptr;
  if (SDL_GetMouseFocus() != candidate) SDL_SetMouseFocus(candidate);
  if (SDL_GetKeyboardFocus() != candidate) SDL_SetKeyboardFocus(candidate);
  return candidate;
}

void PDSDL_SendWindowCode(int code) {
  switch (code) {
    case 0:
      SDL_OnApplicationWillEnterBackground();
      break;
    case 1:
      SDL_SendAppEvent(SDL_EVENT_DID_ENTER_BACKGROUND);
      break;
    case 2:
      SDL_SendAppEvent(SDL_EVENT_WILL_ENTER_FOREGROUND);
      break;
    case 3:
      SDL_OnApplicationDidEnterForeground();
      break;
    case 4:
      SDL_SendQuit();
      break;
    default:
      break;
  }
}
