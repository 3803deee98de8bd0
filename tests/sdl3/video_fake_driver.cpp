/*
 * Stands in for a windowing system by filling the slots of an SDL_VideoDevice with functions that
 * note each request in one shared Record. Install hands SDL a bootstrap list holding only this
 * driver; SDL then calls Create, which clears the record and builds the device, and after that
 * reaches the other functions through the slots. Tests read the outcome through Driver(). The
 * record is a global and not part of the device, so it can still be read after SDL has freed the
 * device.
 */
#include "video_fake_driver.h"

#include <SDL3/SDL.h>

#include "sdl3/internal/sdl_video_testing.h"

// Defined at global scope because window->internal points to the global type of this name; inside
// the namespace it would be a different type.
struct SDL_WindowData {
  int w, h;
};

namespace fakevideo {
namespace {

Record g_record;

bool VideoInit(SDL_VideoDevice *) {
  g_record.calls.push_back("VideoInit");
  SDL_DisplayMode mode;
  // Fields left at zero, pixel_density among them, are for SDL to fill in; the display test
  // expects a density of 1.0.
  SDL_zero(mode);
  mode.format = SDL_PIXELFORMAT_XRGB8888;
  mode.w = 1920;
  mode.h = 1080;
  mode.refresh_rate = 60.0f;
  if (!SDL_AddBasicVideoDisplay(&mode)) return false;
  SDL_AddKeyboard(1, "Fake keyboard", false);
  SDL_AddMouse(1, "Fake pointer", false);
  return true;
}

void VideoQuit(SDL_VideoDevice *) { g_record.calls.push_back("VideoQuit"); }

void PumpEvents(SDL_VideoDevice *) {
  g_record.calls.push_back("PumpEvents");
  // Lets a test inject work at the moment SDL pumps events; an empty function is skipped, since
  // calling it would throw.
  if (g_record.on_pump) g_record.on_pump();
}

bool CreateSDLWindow(SDL_VideoDevice *, SDL_Window *window, SDL_PropertiesID) {
  g_record.calls.push_back("CreateSDLWindow");
  // Owned by the window until DestroyWindow deletes it.
  window->internal = new SDL_WindowData{window->w, window->h};
  // No window system exists to report focus, so the newest window takes mouse and keyboard focus
  // here.
  SDL_SetMouseFocus(window);
  SDL_SetKeyboardFocus(window);
  return true;
}

void SetWindowSize(SDL_VideoDevice *, SDL_Window *window) {
  g_record.calls.push_back("SetWindowSize");
  window->internal->w = window->pending.w;
  window->internal->h = window->pending.h;
  // The size is reported back as a real system would do it; this is what puts the resize event in
  // the queue.
  SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_RESIZED, window->pending.w, window->pending.h);
}

void DestroyWindow(SDL_VideoDevice *, SDL_Window *window) {
  g_record.calls.push_back("DestroyWindow");
  delete window->internal;
  window->internal = nullptr;
}

bool GL_LoadLibrary(SDL_VideoDevice *, const char *) { return true; }

void SDLCALL FakeProc(void) {}

SDL_FunctionPointer GL_GetProcAddress(SDL_VideoDevice *, const char *proc) {
  return std::string(proc) == "glFake" ? FakeProc : nullptr;
}

void GL_UnloadLibrary(SDL_VideoDevice *) { g_record.calls.push_back("GL_UnloadLibrary"); }

SDL_GLContext GL_CreateContext(SDL_VideoDevice *video, SDL_Window *window) {
  g_record.calls.push_back("GL_CreateContext");
  auto *c = new Context;
  c->major = video->gl_config.major_version;
  c->minor = video->gl_config.minor_version;
  // Asked before the new context becomes current, so this is the previously current one, and it is
  // recorded only when the share attribute is set.
  if (video->gl_config.share_with_current_context) c->shared_with = SDL_GL_GetCurrentContext();
  // A created context counts as current at once, without raising make_current_calls; the tests
  // rely on that count staying 0.
  g_record.driver_window = window;
  g_record.driver_context = reinterpret_cast<SDL_GLContext>(c);
  return reinterpret_cast<SDL_GLContext>(c);
}

bool GL_MakeCurrent(SDL_VideoDevice *, SDL_Window *window, SDL_GLContext context) {
  ++g_record.make_current_calls;
  // A release arrives here as a null window and context, which leaves driver_context null.
  g_record.driver_window = window;
  g_record.driver_context = context;
  return true;
}

bool GL_SetSwapInterval(SDL_VideoDevice *, int interval) {
  g_record.swap_interval = interval;
  return true;
}

bool GL_GetSwapInterval(SDL_VideoDevice *, int *interval) {
  *interval = g_record.swap_interval;
  return true;
}

bool GL_SwapWindow(SDL_VideoDevice *, SDL_Window *) {
  ++g_record.swap_calls;
  return true;
}

bool GL_DestroyContext(SDL_VideoDevice *, SDL_GLContext context) {
  ++g_record.destroy_context_calls;
  // Compared before the delete, and the flag stays set until the next Create, so one wrong order
  // at any point in a test remains visible.
  if (g_record.driver_context == context) g_record.destroyed_while_current = true;
  delete reinterpret_cast<Context *>(context);
  return true;
}

void GL_DefaultProfileConfig(SDL_VideoDevice *, int *mask, int *major, int *minor) {
  *mask = SDL_GL_CONTEXT_PROFILE_ES;
  *major = 3;
  *minor = 0;
}

void Free(SDL_VideoDevice *device) { delete device; }

SDL_VideoDevice *Create() {
  // Assigning over the global keeps references from Driver() valid, but it wipes the counts, calls
  // and on_pump hook of the run before.
  g_record = Record();
  auto *d = new SDL_VideoDevice();
  d->VideoInit = VideoInit;
  d->VideoQuit = VideoQuit;
  d->PumpEvents = PumpEvents;
  d->CreateSDLWindow = CreateSDLWindow;
  d->SetWindowSize = SetWindowSize;
  d->DestroyWindow = DestroyWindow;
  d->GL_LoadLibrary = GL_LoadLibrary;
  d->GL_GetProcAddress = GL_GetProcAddress;
  d->GL_UnloadLibrary = GL_UnloadLibrary;
  d->GL_CreateContext = GL_CreateContext;
  d->GL_MakeCurrent = GL_MakeCurrent;
  d->GL_SetSwapInterval = GL_SetSwapInterval;
  d->GL_GetSwapInterval = GL_GetSwapInterval;
  d->GL_SwapWindow = GL_SwapWindow;
  d->GL_DestroyContext = GL_DestroyContext;
  d->GL_DefaultProfileConfig = GL_DefaultProfileConfig;
  d->free = Free;
  return d;
}

const VideoBootStrap kBootstrap = {"fake", "Fake video for tests", Create, nullptr, false};
// The list ends with a null entry and has static storage, because Install passes only its address.
const VideoBootStrap *const kList[] = {&kBootstrap, nullptr};

}  // namespace

Record &Driver() { return g_record; }

void Install() { sdl3::SetVideoBootstrapsForTesting(kList); }

void Uninstall() { sdl3::SetVideoBootstrapsForTesting(nullptr); }

}  // namespace fakevideo
