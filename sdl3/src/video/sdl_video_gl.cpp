/*
 * Implements SDL's public OpenGL calls on top of the video device. The calls check arguments and
 * state, then work on the device's gl_config or go to the driver's GL_ function pointers, which
 * may be null. Setting an attribute only stores it. The current window and context are kept per
 * thread in t_current, stamped with a device generation, so a record from an earlier device counts
 * as nothing current. Attributes are set before a context is created, and a new context is current
 * at once.
 */
#include <SDL3/SDL_video.h>

#include <SDL3/SDL_error.h>

#include <atomic>
#include <cstring>

#include "sdl3/internal/sdl_sysvideo.h"
#include "sdl3/src/video/sdl_video_private.h"

namespace {

// What is current on this thread, for the device of the given generation.
struct CurrentGL {
  // Zero never matches g_generation, which starts at 1 and only goes up, so a thread that has made
  // nothing current reads as empty.
  Uint64 generation = 0;
  SDL_Window *window = nullptr;
  SDL_GLContext context = nullptr;
};

thread_local CurrentGL t_current;
// Changed on the main thread when a device comes or goes; read by any thread.
std::atomic<Uint64> g_generation{1};

}  // namespace

namespace sdl3 {

// Call it only after the driver has made the pair current. The device fields are shared by all
// threads and hold whatever was set last on any of them, while CurrentGLWindow and
// CurrentGLContext read this thread's own record.
void SetCurrentGL(SDL_Window *window, SDL_GLContext context) {
  t_current = CurrentGL{g_generation.load(), window, context};
  if (SDL_VideoDevice *video = SDL_GetVideoDevice()) {
    video->current_glwin = window;
    video->current_glctx = context;
  }
}

// A record stamped 1 stops matching once the counter reaches 2, so a pointer that belonged to the
// earlier device is no longer handed out.
SDL_Window *CurrentGLWindow() { return t_current.generation == g_generation ? t_current.window : nullptr; }

SDL_GLContext CurrentGLContext() { return t_current.generation == g_generation ? t_current.context : nullptr; }

// Raising the counter makes the records of all threads stale at once; one thread could not clear
// another's thread_local record directly.
void ForgetCurrentGL() { g_generation.fetch_add(1); }

}  // namespace sdl3

extern "C" {

// Counts loads: the driver is called for the first one, and later ones only raise driver_loaded.
// Two loads therefore need two calls of SDL_GL_UnloadLibrary before the driver unloads.
bool SDL_GL_LoadLibrary(const char *path) {
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!video) return sdl3::UninitializedVideo();
  SDL_GLConfig &config = video->gl_config;
  if (config.driver_loaded) {
    // A null path accepts whatever is loaded; a different path is refused and the count stays as
    // it was.
    if (path && std::strcmp(path, config.driver_path) != 0) return SDL_SetError("OpenGL library already loaded");
  } else {
    if (!video->GL_LoadLibrary) return SDL_SetError("No dynamic %s support in current SDL video driver (%s)", "OpenGL", video->name);
    if (!video->GL_LoadLibrary(video, path)) {
      // A failed load may leave the driver half set up, so its unload hook runs here;
      // driver_loaded is still 0, and SDL_GL_UnloadLibrary would not call it.
      if (video->GL_UnloadLibrary) video->GL_UnloadLibrary(video);
      return false;
    }
    std::strncpy(config.driver_path, path ? path : "", sizeof config.driver_path - 1);
    // strncpy writes no terminator when the path is too long for the space it is given, and the
    // strcmp above relies on one.
    config.driver_path[sizeof config.driver_path - 1] = '\0';
  }
  ++config.driver_loaded;
  return true;
}

SDL_FunctionPointer SDL_GL_GetProcAddress(const char *proc) {
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!video) return sdl3::UninitializedVideo(), nullptr;
  if (!video->GL_GetProcAddress) {
    SDL_SetError("No dynamic GL support in current SDL video driver (%s)", video->name);
    return nullptr;
  }
  if (!video->gl_config.driver_loaded) {
    SDL_SetError("No GL driver has been loaded");
    return nullptr;
  }
  if (!proc) return SDL_InvalidParamError("proc"), nullptr;
  return video->GL_GetProcAddress(video, proc);
}

// Undoes one load: from 2 the count drops to 1 and the library stays, from 1 it drops to 0 and the
// driver unloads. At 0 nothing happens, so a surplus call cannot make the count negative.
void SDL_GL_UnloadLibrary(void) {
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!video) {
    sdl3::UninitializedVideo();
    return;
  }
  if (video->gl_config.driver_loaded > 0) {
    if (--video->gl_config.driver_loaded > 0) return;
    if (video->GL_UnloadLibrary) video->GL_UnloadLibrary(video);
  }
}

void SDL_GL_ResetAttributes(void) {
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!video) return;
  SDL_GLConfig &c = video->gl_config;
  // The load count and path sit in the same struct as the attributes. If the assignment below
  // wiped them, a library still in use would look unloaded, and the matching SDL_GL_UnloadLibrary
  // would not reach the driver.
  const int loaded = c.driver_loaded;
  char path[sizeof c.driver_path];
  std::memcpy(path, c.driver_path, sizeof path);
  c = SDL_GLConfig{};
  c.driver_loaded = loaded;
  std::memcpy(c.driver_path, path, sizeof path);
  c.red_size = 8;
  c.green_size = 8;
  c.blue_size = 8;
  c.alpha_size = 8;
  c.depth_size = 24;
  c.double_buffer = 1;
  c.accelerated = -1;  // either is fine
  c.major_version = 2;  // OpenGL ES 2.0 unless the driver prefers otherwise
  c.minor_version = 0;
  c.profile_mask = SDL_GL_CONTEXT_PROFILE_ES;
  c.release_behavior = SDL_GL_CONTEXT_RELEASE_BEHAVIOR_FLUSH;
  c.reset_notification = SDL_GL_CONTEXT_RESET_NO_NOTIFICATION;
  // Runs last so that the driver can override the profile and version just set.
  if (video->GL_DefaultProfileConfig) video->GL_DefaultProfileConfig(video, &c.profile_mask, &c.major_version, &c.minor_version);
}

// Stores a request in gl_config without calling the driver. Only the context flags and the profile
// are checked, and a refused value leaves the old one in place.
bool SDL_GL_SetAttribute(SDL_GLAttr attr, int value) {
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!video) return sdl3::UninitializedVideo();
  SDL_GLConfig &c = video->gl_config;
  switch (attr) {
    case SDL_GL_RED_SIZE: c.red_size = value; break;
    case SDL_GL_GREEN_SIZE: c.green_size = value; break;
    case SDL_GL_BLUE_SIZE: c.blue_size = value; break;
    case SDL_GL_ALPHA_SIZE: c.alpha_size = value; break;
    case SDL_GL_BUFFER_SIZE: c.buffer_size = value; break;
    case SDL_GL_DOUBLEBUFFER: c.double_buffer = value; break;
    case SDL_GL_DEPTH_SIZE: c.depth_size = value; break;
    case SDL_GL_STENCIL_SIZE: c.stencil_size = value; break;
    case SDL_GL_ACCUM_RED_SIZE: c.accum_red_size = value; break;
    case SDL_GL_ACCUM_GREEN_SIZE: c.accum_green_size = value; break;
    case SDL_GL_ACCUM_BLUE_SIZE: c.accum_blue_size = value; break;
    case SDL_GL_ACCUM_ALPHA_SIZE: c.accum_alpha_size = value; break;
    case SDL_GL_STEREO: c.stereo = value; break;
    case SDL_GL_MULTISAMPLEBUFFERS: c.multisamplebuffers = value; break;
    case SDL_GL_MULTISAMPLESAMPLES: c.multisamplesamples = value; break;
    case SDL_GL_FLOATBUFFERS: c.floatbuffers = value; break;
    case SDL_GL_ACCELERATED_VISUAL: c.accelerated = value; break;
    case SDL_GL_RETAINED_BACKING: c.retained_backing = value; break;
    case SDL_GL_CONTEXT_MAJOR_VERSION: c.major_version = value; break;
    case SDL_GL_CONTEXT_MINOR_VERSION: c.minor_version = value; break;
    case SDL_GL_CONTEXT_FLAGS:
      // Any bit outside the four known flags is refused; known flags may be combined.
      if (value & ~(SDL_GL_CONTEXT_DEBUG_FLAG | SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG |
                    SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG | SDL_GL_CONTEXT_RESET_ISOLATION_FLAG))
        return SDL_SetError("Unknown OpenGL context flag %d", value);
      c.flags = value;
      break;
    case SDL_GL_CONTEXT_PROFILE_MASK:
      // Compared as whole values, not as bits: zero or exactly one profile passes, while core and
      // compatibility together are refused.
      if (value != 0 && value != SDL_GL_CONTEXT_PROFILE_CORE && value != SDL_GL_CONTEXT_PROFILE_COMPATIBILITY &&
          value != SDL_GL_CONTEXT_PROFILE_ES)
        return SDL_SetError("Unknown OpenGL context profile %d", value);
      c.profile_mask = value;
      break;
    case SDL_GL_SHARE_WITH_CURRENT_CONTEXT: c.share_with_current_context = value; break;
    case SDL_GL_FRAMEBUFFER_SRGB_CAPABLE: c.framebuffer_srgb_capable = value; break;
    case SDL_GL_CONTEXT_RELEASE_BEHAVIOR: c.release_behavior = value; break;
    case SDL_GL_CONTEXT_RESET_NOTIFICATION: c.reset_notification = value; break;
    case SDL_GL_CONTEXT_NO_ERROR: c.no_error = value; break;
    case SDL_GL_EGL_PLATFORM: c.egl_platform = value; break;
    default: return SDL_SetError("Unknown OpenGL attribute");
  }
  return true;
}

// Reads back what gl_config holds and does not ask the driver what a context really got. The
// output is zeroed before the device is looked up, so a missing device or an unknown attribute
// leaves 0 in it.
bool SDL_GL_GetAttribute(SDL_GLAttr attr, int *value) {
  if (!value) return SDL_InvalidParamError("value");
  *value = 0;
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!video) return sdl3::UninitializedVideo();
  const SDL_GLConfig &c = video->gl_config;
  switch (attr) {
    case SDL_GL_RED_SIZE: *value = c.red_size; break;
    case SDL_GL_GREEN_SIZE: *value = c.green_size; break;
    case SDL_GL_BLUE_SIZE: *value = c.blue_size; break;
    case SDL_GL_ALPHA_SIZE: *value = c.alpha_size; break;
    case SDL_GL_BUFFER_SIZE: *value = c.buffer_size; break;
    case SDL_GL_DOUBLEBUFFER: *value = c.double_buffer; break;
    case SDL_GL_DEPTH_SIZE: *value = c.depth_size; break;
    case SDL_GL_STENCIL_SIZE: *value = c.stencil_size; break;
    case SDL_GL_ACCUM_RED_SIZE: *value = c.accum_red_size; break;
    case SDL_GL_ACCUM_GREEN_SIZE: *value = c.accum_green_size; break;
    case SDL_GL_ACCUM_BLUE_SIZE: *value = c.accum_blue_size; break;
    case SDL_GL_ACCUM_ALPHA_SIZE: *value = c.accum_alpha_size; break;
    case SDL_GL_STEREO: *value = c.stereo; break;
    case SDL_GL_MULTISAMPLEBUFFERS: *value = c.multisamplebuffers; break;
    case SDL_GL_MULTISAMPLESAMPLES: *value = c.multisamplesamples; break;
    case SDL_GL_FLOATBUFFERS: *value = c.floatbuffers; break;
    case SDL_GL_ACCELERATED_VISUAL: *value = c.accelerated; break;
    case SDL_GL_RETAINED_BACKING: *value = c.retained_backing; break;
    case SDL_GL_CONTEXT_MAJOR_VERSION: *value = c.major_version; break;
    case SDL_GL_CONTEXT_MINOR_VERSION: *value = c.minor_version; break;
    case SDL_GL_CONTEXT_FLAGS: *value = c.flags; break;
    case SDL_GL_CONTEXT_PROFILE_MASK: *value = c.profile_mask; break;
    case SDL_GL_SHARE_WITH_CURRENT_CONTEXT: *value = c.share_with_current_context; break;
    case SDL_GL_FRAMEBUFFER_SRGB_CAPABLE: *value = c.framebuffer_srgb_capable; break;
    case SDL_GL_CONTEXT_RELEASE_BEHAVIOR: *value = c.release_behavior; break;
    case SDL_GL_CONTEXT_RESET_NOTIFICATION: *value = c.reset_notification; break;
    case SDL_GL_CONTEXT_NO_ERROR: *value = c.no_error; break;
    case SDL_GL_EGL_PLATFORM: *value = c.egl_platform; break;
    default: return SDL_SetError("Unknown OpenGL attribute");
  }
  return true;
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window *window) {
  // This also fails when there is no video device, which is why video is used below without a null
  // check.
  if (!sdl3::CheckWindow(window)) return nullptr;
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!(window->flags & SDL_WINDOW_OPENGL)) {
    SDL_SetError("The specified window isn't an OpenGL window");
    return nullptr;
  }
  if (!video->GL_CreateContext) {
    SDL_SetError("No dynamic GL support in current SDL video driver (%s)", video->name);
    return nullptr;
  }
  SDL_GLContext context = video->GL_CreateContext(video, window);
  // A driver's new context is current on this thread.
  if (context) sdl3::SetCurrentGL(window, context);
  return context;
}

bool SDL_GL_MakeCurrent(SDL_Window *window, SDL_GLContext context) {
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!video) return sdl3::UninitializedVideo();
  // Compared with this thread's record, so a release when nothing is current also ends here and
  // succeeds without a driver call.
  if (window == sdl3::CurrentGLWindow() && context == sdl3::CurrentGLContext()) return true;  // nothing changes
  if (!context) {
    // A null context means release, so the window given with it is dropped unchecked.
    window = nullptr;
  } else if (window) {
    if (!sdl3::CheckWindow(window)) return false;
    if (!(window->flags & SDL_WINDOW_OPENGL)) return SDL_SetError("The specified window isn't an OpenGL window");
  } else if (!video->gl_allow_no_surface) {
    return SDL_SetError("Use of OpenGL without a window is not supported on this platform");
  }
  if (!video->GL_MakeCurrent) return SDL_SetError("No dynamic GL support in current SDL video driver (%s)", video->name);
  if (!video->GL_MakeCurrent(video, window, context)) return false;
  // Reached only after the driver succeeded; a failed switch leaves the old record in place.
  sdl3::SetCurrentGL(window, context);
  return true;
}

SDL_Window *SDL_GL_GetCurrentWindow(void) {
  if (!SDL_GetVideoDevice()) return sdl3::UninitializedVideo(), nullptr;
  return sdl3::CurrentGLWindow();
}

SDL_GLContext SDL_GL_GetCurrentContext(void) {
  if (!SDL_GetVideoDevice()) return sdl3::UninitializedVideo(), nullptr;
  return sdl3::CurrentGLContext();
}

bool SDL_GL_SetSwapInterval(int interval) {
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!video) return sdl3::UninitializedVideo();
  if (!sdl3::CurrentGLContext()) return SDL_SetError("No OpenGL context has been made current");
  if (!video->GL_SetSwapInterval) return SDL_SetError("Setting the swap interval is not supported");
  return video->GL_SetSwapInterval(video, interval);
}

bool SDL_GL_GetSwapInterval(int *interval) {
  if (!interval) return SDL_InvalidParamError("interval");
  *interval = 0;
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!video) return SDL_SetError("no video driver");
  if (!sdl3::CurrentGLContext()) return SDL_SetError("no current context");
  if (!video->GL_GetSwapInterval) return SDL_SetError("Getting the swap interval is not supported");
  return video->GL_GetSwapInterval(video, interval);
}

bool SDL_GL_SwapWindow(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return false;
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!(window->flags & SDL_WINDOW_OPENGL)) return SDL_SetError("The specified window isn't an OpenGL window");
  // Current here means on the calling thread, so a thread that did not make the window current
  // gets this error even while another thread has it.
  if (sdl3::CurrentGLWindow() != window) return SDL_SetError("The specified window has not been made current");
  if (!video->GL_SwapWindow) return SDL_Unsupported();
  return video->GL_SwapWindow(video, window);
}

bool SDL_GL_DestroyContext(SDL_GLContext context) {
  SDL_VideoDevice *video = SDL_GetVideoDevice();
  if (!video) return sdl3::UninitializedVideo();
  // Must come before the comparison below: with nothing current the record is also null and would
  // match.
  if (!context) return SDL_InvalidParamError("context");
  if (sdl3::CurrentGLContext() == context) SDL_GL_MakeCurrent(nullptr, nullptr);  // never leave a dead context current
  if (!video->GL_DestroyContext) return SDL_Unsupported();
  return video->GL_DestroyContext(video, context);
}

}  // extern "C"
