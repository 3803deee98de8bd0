#include "window_rig.h"

#include <chrono>
#include <thread>

#include "platform/sdl/window/sdl_main_thread_tasks.h"
#include "sdl3/internal/sdl_keyboard_c.h"
#include "sdl3/internal/sdl_main_thread.h"
#include "sdl3/internal/sdl_mouse_c.h"
#include "sdl3/internal/sdl_sysvideo.h"
#include "sdl3/internal/sdl_video_testing.h"
#include "system/thread/system_locks.h"

namespace windowrig {

namespace {

DriverKnobs g_rig_knobs;

bool RigVideoInit(SDL_VideoDevice *) {
  SDL_DisplayMode mode;
  SDL_zero(mode);
  mode.format = SDL_PIXELFORMAT_XRGB8888;
  mode.w = g_rig_knobs.displayWidth;
  mode.h = g_rig_knobs.displayHeight;
  mode.refresh_rate = g_rig_knobs.refreshRate;
  if (!SDL_AddBasicVideoDisplay(&mode)) return false;
  SDL_AddKeyboard(1, "Rig keyboard", false);
  SDL_AddMouse(1, "Rig pointer", false);
  return true;
}

void RigVideoQuit(SDL_VideoDevice *) {}
void RigPumpEvents(SDL_VideoDevice *) {}

// The rig keeps nothing per window.
bool RigCreateWindow(SDL_VideoDevice *, SDL_Window *, SDL_PropertiesID) { return true; }

void RigDestroyWindow(SDL_VideoDevice *, SDL_Window *) { ++g_rig_knobs.destroyedWindows; }

void RigPixelSize(SDL_VideoDevice *, SDL_Window *window, int *w, int *h) {
  *w = window->w * g_rig_knobs.pixelScale;
  *h = window->h * g_rig_knobs.pixelScale;
}

void RigShow(SDL_VideoDevice *, SDL_Window *) { g_rig_knobs.slots.push_back("show"); }
void RigHide(SDL_VideoDevice *, SDL_Window *) { g_rig_knobs.slots.push_back("hide"); }
void RigMinimize(SDL_VideoDevice *, SDL_Window *window) {
  g_rig_knobs.slots.push_back("minimize");
  SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_MINIMIZED, 0, 0);
}
void RigMaximize(SDL_VideoDevice *, SDL_Window *window) {
  g_rig_knobs.slots.push_back("maximize");
  SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_MAXIMIZED, 0, 0);
}
void RigRestore(SDL_VideoDevice *, SDL_Window *window) {
  g_rig_knobs.slots.push_back("restore");
  SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_RESTORED, 0, 0);
}
bool RigStartText(SDL_VideoDevice *, SDL_Window *, SDL_PropertiesID) {
  g_rig_knobs.slots.push_back("start text");
  return true;
}
bool RigStopText(SDL_VideoDevice *, SDL_Window *) {
  g_rig_knobs.slots.push_back("stop text");
  return true;
}

bool RigGLLoad(SDL_VideoDevice *, const char *) { return true; }
SDL_FunctionPointer RigGLProc(SDL_VideoDevice *, const char *) { return nullptr; }
void RigGLUnload(SDL_VideoDevice *) {}

SDL_GLContext RigCreateContext(SDL_VideoDevice *, SDL_Window *) { return reinterpret_cast<SDL_GLContext>(new int(7)); }

bool RigMakeCurrent(SDL_VideoDevice *, SDL_Window *, SDL_GLContext context) {
  if (context != nullptr && g_rig_knobs.failMakeCurrent) return SDL_SetError("rig context lost");
  return true;
}

int g_rig_interval = 0;
bool RigSetInterval(SDL_VideoDevice *, int interval) {
  g_rig_interval = interval;
  return true;
}
bool RigGetInterval(SDL_VideoDevice *, int *interval) {
  *interval = g_rig_knobs.retainedInterval != 0 ? g_rig_knobs.retainedInterval : g_rig_interval;
  return true;
}
bool RigSwap(SDL_VideoDevice *, SDL_Window *) {
  ++g_rig_knobs.swaps;
  return true;
}
bool RigDestroyContext(SDL_VideoDevice *, SDL_GLContext context) {
  delete reinterpret_cast<int *>(context);
  ++g_rig_knobs.destroyedContexts;
  if (g_rig_knobs.failDestroyContext) return SDL_SetError("rig refuses to destroy the context");
  return true;
}
void RigProfile(SDL_VideoDevice *, int *mask, int *major, int *minor) {
  *mask = SDL_GL_CONTEXT_PROFILE_ES;
  *major = 3;
  *minor = 0;
}
void RigFree(SDL_VideoDevice *device) { delete device; }

SDL_VideoDevice *RigCreateDevice() {
  auto *d = new SDL_VideoDevice();
  d->VideoInit = RigVideoInit;
  d->VideoQuit = RigVideoQuit;
  d->PumpEvents = RigPumpEvents;
  d->CreateSDLWindow = RigCreateWindow;
  d->DestroyWindow = RigDestroyWindow;
  d->GetWindowSizeInPixels = RigPixelSize;
  d->ShowWindow = RigShow;
  d->HideWindow = RigHide;
  d->MinimizeWindow = RigMinimize;
  d->MaximizeWindow = RigMaximize;
  d->RestoreWindow = RigRestore;
  d->StartTextInput = RigStartText;
  d->StopTextInput = RigStopText;
  d->GL_LoadLibrary = RigGLLoad;
  d->GL_GetProcAddress = RigGLProc;
  d->GL_UnloadLibrary = RigGLUnload;
  d->GL_CreateContext = RigCreateContext;
  d->GL_MakeCurrent = RigMakeCurrent;
  d->GL_SetSwapInterval = RigSetInterval;
  d->GL_GetSwapInterval = RigGetInterval;
  d->GL_SwapWindow = RigSwap;
  d->GL_DestroyContext = RigDestroyContext;
  d->GL_DefaultProfileConfig = RigProfile;
  d->free = RigFree;
  return d;
}

const VideoBootStrap kRigBootstrap = {"rig", "Window rig video", RigCreateDevice, nullptr, false};
const VideoBootStrap *const kRigList[] = {&kRigBootstrap, nullptr};

}  // namespace

DriverKnobs &Knobs() { return g_rig_knobs; }

void InstallDriver() { sdl3::SetVideoBootstrapsForTesting(kRigList); }
void UninstallDriver() { sdl3::SetVideoBootstrapsForTesting(nullptr); }

void RecordingProducer::Note(std::string call) {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.push_back(std::move(call));
}
std::vector<std::string> RecordingProducer::Calls() {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}
void RecordingProducer::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.clear();
}
int32_t RecordingProducer::AttachGLCurrent(SSystem::SObject *) {
  Note("attach gl");
  return attachAnswer.load();
}
int32_t RecordingProducer::DetachGLCurrent(SSystem::SObject *) {
  Note("detach gl");
  return 0;
}
int32_t RecordingProducer::AttachWindow(SSystem::SObject *) {
  Note("attach");
  return 0;
}
void RecordingProducer::DetachWindow(SSystem::SObject *) { Note("detach"); }
void RecordingProducer::SetViewTargetSize(SSystem::SObject *, int32_t width, int32_t height) {
  Note("target " + std::to_string(width) + "x" + std::to_string(height));
}
void RecordingProducer::SetViewSourceSize(SSystem::SObject *, int32_t width, int32_t height) {
  Note("source " + std::to_string(width) + "x" + std::to_string(height));
}
void RecordingProducer::ViewToWindowPoint(double *point) {
  point[0] *= viewScale.load();
  point[1] *= viewScale.load();
}
void RecordingProducer::WindowToViewPoint(double *point) {
  point[0] /= viewScale.load();
  point[1] /= viewScale.load();
}
void *RecordingProducer::GetRenderContext(SSystem::SObject *, bool onScreen) {
  Note(onScreen ? "context on-screen" : "context");
  return &context_;
}
void RecordingProducer::ReleaseRenderContext(SSystem::SObject *, void *, bool) { Note("release context"); }
void RecordingProducer::PresentView(SSystem::SObject *, uint64_t, bool frameEnd) {
  Note(frameEnd ? "present frame" : "present");
}

void SdlWindowTest::SetUp() {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  g_rig_knobs.displayWidth = 1920;
  g_rig_knobs.displayHeight = 1080;
  g_rig_knobs.refreshRate = 60.0f;
  g_rig_knobs.pixelScale = 1;
  g_rig_knobs.retainedInterval = 0;
  g_rig_knobs.failMakeCurrent = false;
  g_rig_knobs.failDestroyContext = false;
  g_rig_knobs.swaps = 0;
  g_rig_knobs.destroyedWindows = 0;
  g_rig_knobs.destroyedContexts = 0;
  g_rig_knobs.slots.clear();
  InstallDriver();
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
}

void SdlWindowTest::TearDown() {
  kestrin::platform::sdl::RetiredWindows().clear();
  SDL_Quit();
  UninstallDriver();
}

void SdlWindowTest::PumpUntil(const std::function<bool()> &done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the other thread never finished";
    sdl3::RunMainThreadCallbacks();
    std::this_thread::yield();
  }
}

std::shared_ptr<kestrin::platform::sdl::SDLWindowState> SdlWindowTest::StateOf(MovenaGL::MGLGenericWindow &window) {
  return kestrin::platform::sdl::FindWindowState(&window);
}

SDL_WindowID SdlWindowTest::WindowIdOf(MovenaGL::MGLGenericWindow &window) {
  auto state = StateOf(window);
  return state ? SDL_GetWindowID(state->window) : 0;
}

}  // namespace windowrig
