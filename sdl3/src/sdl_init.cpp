#include <SDL3/SDL_init.h>

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_log.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "sdl3/internal/sdl_main_thread.h"
#include "sdl3/internal/sdl_subsystems.h"

namespace {

constexpr int kSubsystemCount = 32;

// Process-wide state is made on first use and never destroyed: after a failed stop the host may
// exit while an engine thread still uses it, and no static destructor may pull it away.
// Start and stop are serialised; the counts are atomic so that SDL_WasInit never waits on
// a start or stop in progress (an audio thread may ask while the main thread joins it).
std::recursive_mutex &InitMutex() {
  static auto *state = new std::recursive_mutex();
  return *state;
}
std::atomic<int> g_counts[kSubsystemCount];
bool g_in_main_quit = false;  // under InitMutex

int Index(SDL_InitFlags subsystem) { return __builtin_ctz(subsystem); }

bool ShouldInit(SDL_InitFlags subsystem) { return g_counts[Index(subsystem)].load() == 0; }

bool ShouldQuit(SDL_InitFlags subsystem) {
  int count = g_counts[Index(subsystem)].load();
  return count > 0 && (count == 1 || g_in_main_quit);
}

void Increment(SDL_InitFlags subsystem) { ++g_counts[Index(subsystem)]; }

void Decrement(SDL_InitFlags subsystem) {
  std::atomic<int> &count = g_counts[Index(subsystem)];
  if (count.load() <= 0) return;
  if (g_in_main_quit)
    count.store(0);
  else
    --count;
}

// Starts one subsystem (or takes one more reference on it); false with the error set.
template <typename Start>
bool Take(SDL_InitFlags subsystem, Start start) {
  if (ShouldInit(subsystem)) {
    Increment(subsystem);
    if (!start()) {
      Decrement(subsystem);
      return false;
    }
  } else {
    Increment(subsystem);
  }
  return true;
}

const char *Unsupported(SDL_InitFlags subsystem) {
  switch (subsystem) {
    case SDL_INIT_JOYSTICK: return "joystick";
    case SDL_INIT_HAPTIC: return "haptic";
    case SDL_INIT_GAMEPAD: return "gamepad";
    case SDL_INIT_SENSOR: return "sensor";
    case SDL_INIT_CAMERA: return "camera";
    default: return nullptr;
  }
}

std::mutex &MetadataMutex() {
  static auto *state = new std::mutex();
  return *state;
}
std::map<std::string, std::string> &Metadata() {
  static auto *state = new std::map<std::string, std::string>();
  return *state;
}

}  // namespace

extern "C" {

bool SDL_InitSubSystem(SDL_InitFlags flags) {
  std::lock_guard lock(InitMutex());
  sdl3::InitMainThread();

  if (flags & SDL_INIT_GAMEPAD) flags |= SDL_INIT_JOYSTICK;
  if (flags & (SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK | SDL_INIT_SENSOR | SDL_INIT_CAMERA))
    flags |= SDL_INIT_EVENTS;

  for (SDL_InitFlags s : {SDL_INIT_JOYSTICK, SDL_INIT_HAPTIC, SDL_INIT_GAMEPAD, SDL_INIT_SENSOR, SDL_INIT_CAMERA}) {
    if (flags & s) return SDL_SetError("SDL not built with %s support", Unsupported(s));
  }

  SDL_InitFlags done = 0;
  bool ok = true;
  if (ok && (flags & SDL_INIT_EVENTS)) {
    ok = Take(SDL_INIT_EVENTS, [] { return SDL_InitEvents(); });
    if (ok) done |= SDL_INIT_EVENTS;
  }
  if (ok && (flags & SDL_INIT_VIDEO)) {
    ok = Take(SDL_INIT_VIDEO, [] { return SDL_VideoInit(nullptr); });
    if (ok) done |= SDL_INIT_VIDEO;
  }
  if (ok && (flags & SDL_INIT_AUDIO)) {
    ok = Take(SDL_INIT_AUDIO, [] { return SDL_InitAudio(nullptr); });
    if (ok) done |= SDL_INIT_AUDIO;
  }
  if (!ok) {
    // Undo this call's references; the first failure's text is what the caller sees.
    std::string error = SDL_GetError();
    SDL_QuitSubSystem(done);
    SDL_SetError("%s", error.c_str());
    return false;
  }
  return true;
}

bool SDL_Init(SDL_InitFlags flags) { return SDL_InitSubSystem(flags); }

void SDL_QuitSubSystem(SDL_InitFlags flags) {
  std::lock_guard lock(InitMutex());
  // Each dependent subsystem holds one reference on the events subsystem.
  if (flags & SDL_INIT_AUDIO) {
    if (ShouldQuit(SDL_INIT_AUDIO)) SDL_QuitAudio();
    if (g_counts[Index(SDL_INIT_AUDIO)].load() > 0) {
      Decrement(SDL_INIT_AUDIO);
      flags |= SDL_INIT_EVENTS;
    }
  }
  if (flags & SDL_INIT_VIDEO) {
    if (ShouldQuit(SDL_INIT_VIDEO)) SDL_VideoQuit();
    if (g_counts[Index(SDL_INIT_VIDEO)].load() > 0) {
      Decrement(SDL_INIT_VIDEO);
      flags |= SDL_INIT_EVENTS;
    }
  }
  if (flags & SDL_INIT_EVENTS) {
    if (ShouldQuit(SDL_INIT_EVENTS)) SDL_QuitEvents();
    Decrement(SDL_INIT_EVENTS);
  }
}

SDL_InitFlags SDL_WasInit(SDL_InitFlags flags) {
  if (flags == 0) flags = ~0u;
  SDL_InitFlags initialized = 0;
  for (int i = 0; i < kSubsystemCount; ++i) {
    SDL_InitFlags bit = 1u << i;
    if ((flags & bit) && g_counts[i].load() > 0) initialized |= bit;
  }
  return initialized;
}

void SDL_Quit(void) {
  std::lock_guard lock(InitMutex());
  g_in_main_quit = true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  sdl3::CancelMainThreadCallbacks();
  for (auto &count : g_counts) count.store(0);
  g_in_main_quit = false;
  SDL_ResetLogPriorities();
  sdl3::QuitMainThread();
}

bool SDL_SetAppMetadata(const char *appname, const char *appversion, const char *appidentifier) {
  SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_NAME_STRING, appname);
  SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_VERSION_STRING, appversion);
  SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_IDENTIFIER_STRING, appidentifier);
  return true;
}

bool SDL_SetAppMetadataProperty(const char *name, const char *value) {
  if (!name || !*name) return SDL_InvalidParamError("name");
  std::lock_guard lock(MetadataMutex());
  if (value)
    Metadata()[name] = value;
  else
    Metadata().erase(name);
  return true;
}

const char *SDL_GetAppMetadataProperty(const char *name) {
  if (!name || !*name) {
    SDL_InvalidParamError("name");
    return nullptr;
  }
  std::lock_guard lock(MetadataMutex());
  auto it = Metadata().find(name);
  if (it != Metadata().end()) return it->second.c_str();
  if (std::strcmp(name, SDL_PROP_APP_METADATA_NAME_STRING) == 0) return "SDL Application";
  return nullptr;
}

}  // extern "C"
