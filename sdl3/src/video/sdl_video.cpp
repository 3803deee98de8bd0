/*
 * Holds the one active video device with its displays and windows, and turns the public calls into
 * calls on the driver's optional hooks. SDL_VideoInit picks a driver from a table, publishes its
 * device in _this and lets it add displays; window calls then check the window against the live
 * set, record what was asked for and hand it to the hook. SDL_SendWindowEvent is the way back: it
 * updates the window's flags, position and size, drops reports that change nothing and queues the
 * event. SDL_VideoQuit undoes it all, windows first and the device last.
 */
#include <SDL3/SDL_video.h>

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>

#include "sdl3/internal/sdl_subsystems.h"
#include "sdl3/internal/sdl_sysvideo.h"
#include "sdl3/internal/sdl_video_testing.h"
#include "sdl3/src/events/sdl_input_private.h"
#include "sdl3/src/video/sdl_video_private.h"

namespace {

// Null means the subsystem is not running. It is set before the driver's VideoInit hook runs and
// cleared just before the device is freed.
SDL_VideoDevice *_this = nullptr;
// When not null, this replaces the built-in driver table. The loops over either list stop at a
// null entry, so the list must end with one.
const VideoBootStrap *const *g_test_bootstraps = nullptr;
// Process-wide state is made on first use and never destroyed: after a failed stop the host may
// exit while an engine thread still uses it, and no static destructor may pull it away.
std::set<SDL_Window *> &LiveWindows() {
  // The set holds bare pointer values, so asking whether a window is live compares addresses and
  // doesn't read the window's memory. That lets a pointer to a destroyed window be turned down
  // without touching it.
  static auto *state = new std::set<SDL_Window *>();
  return *state;
}
// The window registry (the live set and the device's window list) is changed by the thread that
// makes or destroys a window (a rendering thread may) while another looks a window up (an event
// loop): both go under this lock. Recursive: a destroy checks its window again inside.
std::recursive_mutex &WindowRegistryLock() {
  static auto *lock = new std::recursive_mutex();
  return *lock;
}
using RegistryHold = std::lock_guard<std::recursive_mutex>;
// IDs of windows and displays come from one counter that never restarts, so an old ID never
// names a new object.
std::atomic<Uint32> g_next_object_id{1};

// The flags a creator may set directly. Hidden, maximized and minimized are left out because the
// window is made hidden and reaches those states through the show, maximize and minimize calls; a
// focus or occlusion flag passed in is masked off too.
constexpr SDL_WindowFlags kCreateFlags =
    SDL_WINDOW_FULLSCREEN | SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE |
    SDL_WINDOW_HIGH_PIXEL_DENSITY | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_UTILITY | SDL_WINDOW_TOOLTIP |
    SDL_WINDOW_POPUP_MENU | SDL_WINDOW_VULKAN | SDL_WINDOW_METAL | SDL_WINDOW_TRANSPARENT | SDL_WINDOW_NOT_FOCUSABLE |
    SDL_WINDOW_EXTERNAL | SDL_WINDOW_MODAL;

const VideoBootStrap *const *Bootstraps() { return g_test_bootstraps ? g_test_bootstraps : sdl3::kVideoBootstraps; }

Uint32 NextObjectId() {
  Uint32 id = g_next_object_id.fetch_add(1);
  // Zero stands for "no object" in the lookups, so it is skipped when the 32-bit counter wraps.
  if (id == 0) id = g_next_object_id.fetch_add(1);
  return id;
}

// A null text becomes an empty string, so a null result means that memory ran out. The caller
// frees the copy with SDL_free.
char *CopyText(const char *text) { return SDL_strdup(text ? text : ""); }

// The rational form of the refresh rate, and the rate rounded to what that form says.
void FinalizeDisplayMode(SDL_DisplayMode *mode) {
  if (mode->pixel_density <= 0.0f) mode->pixel_density = 1.0f;
  // An exact fraction wins over the float rate, which is recomputed from it.
  if (mode->refresh_rate_numerator > 0) {
    if (mode->refresh_rate_denominator <= 0) mode->refresh_rate_denominator = 1;
    mode->refresh_rate = static_cast<float>(mode->refresh_rate_numerator) / mode->refresh_rate_denominator;
  } else if (mode->refresh_rate > 0.0f) {
    // With only a float given, the fraction is in thousandths: 59.94 becomes 59940/1000.
    mode->refresh_rate_numerator = static_cast<int>(std::lround(mode->refresh_rate * 1000.0f));
    mode->refresh_rate_denominator = 1000;
  } else {
    mode->refresh_rate = 0.0f;
    mode->refresh_rate_denominator = 0;
  }
  // The rate is cut, not rounded, to two decimals: 60000/1001 is 59.94005..., times 100 and
  // floored is 5994, so 59.94 is stored.
  if (mode->refresh_rate_numerator > 0)
    mode->refresh_rate = std::floor(100.0f * mode->refresh_rate_numerator / mode->refresh_rate_denominator) / 100.0f;
}

// Compares the current pixel size with the one last reported and sends an event only on a
// difference. The new size is stored before sending, so a nested check finds nothing left to
// report.
void CheckWindowPixelSizeChanged(SDL_Window *window) {
  int w = 0, h = 0;
  if (!SDL_GetWindowSizeInPixels(window, &w, &h)) return;
  if (w != window->last_pixel_w || h != window->last_pixel_h) {
    window->last_pixel_w = w;
    window->last_pixel_h = h;
    SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, w, h);
  }
}

// A newer move or resize makes older queued ones of the same window and type pointless.
bool SDLCALL KeepUnsuperseded(void *userdata, SDL_Event *event) {
  const SDL_Event *newer = static_cast<const SDL_Event *>(userdata);
  // SDL_FilterEvents removes a queued event when this returns false. Both type and window must
  // match: a newer resize of window 5 removes the older resizes of window 5, but keeps its moves
  // and the resizes of window 6.
  return !(event->type == newer->type && event->window.windowID == newer->window.windowID);
}

void DestroyDisplays() {
  if (!_this) return;
  // Each display was allocated on its own and owns its name and properties, so those go before the
  // struct. The array of pointers is freed last.
  for (int i = 0; i < _this->num_displays; ++i) {
    SDL_VideoDisplay *display = _this->displays[i];
    SDL_DestroyProperties(display->props);
    SDL_free(display->name);
    SDL_free(display);
  }
  SDL_free(_this->displays);
  _this->displays = nullptr;
  _this->num_displays = 0;
}

}  // namespace

namespace sdl3 {

// The pointer is kept, not copied, so the list must outlive its use. Driver listing sees it at
// once, but a running device stays until the next SDL_VideoInit. Null brings the built-in table
// back.
void SetVideoBootstrapsForTesting(const VideoBootStrap *const *list) { g_test_bootstraps = list; }

// Gives back SDL_SetError's false, so a bool function can return this call directly and others can
// put it before a comma.
bool UninitializedVideo() { return SDL_SetError("Video subsystem has not been initialized"); }

// The gate for the window functions below: a stopped subsystem is reported first, then a null or
// unknown window. The lock covers the lookup alone, so a caller must itself see to it that the
// window isn't destroyed while it goes on using it.
bool CheckWindow(SDL_Window *window) {
  if (!_this) return UninitializedVideo();
  bool live = false;
  if (window) {
    RegistryHold hold(WindowRegistryLock());
    live = LiveWindows().count(window) != 0;
  }
  if (!live) return SDL_SetError("Invalid window");
  return true;
}

}  // namespace sdl3

bool SDL_VideoInit(const char *driver_name) {
  // Starting again while running is a full restart: the old device's windows and displays are gone
  // afterwards.
  if (_this) SDL_VideoQuit();
  // Both are started before any driver is tried, so the path where no driver is found has to stop
  // them again itself; later failures leave that to SDL_VideoQuit.
  sdl3::InitKeyboard();
  sdl3::InitMouse();

  // A name from the caller wins over the hint. If the result is null or empty, the table is tried
  // in its own order.
  if (!driver_name) driver_name = SDL_GetHint(SDL_HINT_VIDEO_DRIVER);
  const VideoBootStrap *const *list = Bootstraps();
  SDL_VideoDevice *video = nullptr;
  const VideoBootStrap *chosen = nullptr;
  if (driver_name && *driver_name) {
    // A comma-separated list of names, tried in order.
    std::string names = driver_name;
    size_t start = 0;
    // For "x11,,dummy" (10 characters) start goes 0, 4, 5: "x11" is tried, the empty name is
    // skipped, "dummy" is tried, and start becomes 11, past the size, which ends the loop.
    while (!video && start <= names.size()) {
      size_t end = names.find(',', start);
      if (end == std::string::npos) end = names.size();
      const std::string name = names.substr(start, end - start);
      for (int i = 0; list[i] && !video && !name.empty(); ++i) {
        // Names match without regard to case. A create that returns null is not final: the search
        // goes on with the next entry and then the next name.
        if (strcasecmp(list[i]->name, name.c_str()) == 0) {
          video = list[i]->create();
          if (video) chosen = list[i];
        }
      }
      start = end + 1;
    }
  } else {
    // Table order is the order of preference: the first driver whose create gives a device is
    // taken.
    for (int i = 0; list[i] && !video; ++i) {
      video = list[i]->create();
      if (video) chosen = list[i];
    }
  }
  if (!video) {
    if (driver_name && *driver_name)
      SDL_SetError("%s not available", driver_name);
    else
      SDL_SetError("No available video device");
    sdl3::QuitMouse();
    sdl3::QuitKeyboard();
    return false;
  }

  // Published before VideoInit runs because the driver adds its displays from there, and
  // SDL_AddVideoDisplay refuses to work while _this is null.
  _this = video;
  _this->name = chosen->name;
  // GL state is process-wide, so what an earlier device left behind is dropped before the new one
  // starts.
  sdl3::ForgetCurrentGL();
  SDL_GL_ResetAttributes();
  if (!_this->VideoInit || !_this->VideoInit(_this)) {
    // The driver's message is copied out first, since the teardown may set errors of its own, and
    // is put back afterwards.
    std::string error = SDL_GetError();
    SDL_VideoQuit();
    SDL_SetError("%s", error.c_str());
    return false;
  }
  // At least one display is required: placing a new window and finding the primary display both
  // rely on it.
  if (_this->num_displays == 0) {
    SDL_VideoQuit();
    return SDL_SetError("The video driver did not add any displays");
  }
  return true;
}

// The order matters. Windows are destroyed while the driver's hooks still work, each destroy
// unlinking the list's head so that the loop ends; then the driver shuts down, and then the
// displays are freed. Calling this with no device does nothing.
void SDL_VideoQuit() {
  if (!_this) return;
  sdl3::QuitMouse();
  sdl3::QuitKeyboard();
  while (_this->windows) SDL_DestroyWindow(_this->windows);
  if (_this->VideoQuit) _this->VideoQuit(_this);
  DestroyDisplays();
  sdl3::ForgetCurrentGL();
  // _this is cleared before the device's memory goes, so the free hook has to work from its
  // argument alone.
  SDL_VideoDevice *device = _this;
  _this = nullptr;
  if (device->free) device->free(device);
}

extern "C" {

// Null while the subsystem is stopped; no error is set for it.
SDL_VideoDevice *SDL_GetVideoDevice(void) { return _this; }

// The quiet form of CheckWindow: the same lookup, but a false answer leaves the error text alone.
bool SDL_IsValidWindow(SDL_Window *window) {
  if (!_this || !window) return false;
  RegistryHold hold(WindowRegistryLock());
  return LiveWindows().count(window) != 0;
}

// Counts the table's entries, so it works before SDL_VideoInit and includes drivers that may not
// start on this machine.
int SDL_GetNumVideoDrivers(void) {
  int n = 0;
  while (Bootstraps()[n]) ++n;
  return n;
}

const char *SDL_GetVideoDriver(int index) {
  if (index < 0 || index >= SDL_GetNumVideoDrivers()) {
    SDL_InvalidParamError("index");
    return nullptr;
  }
  return Bootstraps()[index]->name;
}

const char *SDL_GetCurrentVideoDriver(void) {
  if (!_this) {
    sdl3::UninitializedVideo();
    return nullptr;
  }
  return _this->name;
}

// No driver is asked, so the answer is the same with or without a device.
SDL_SystemTheme SDL_GetSystemTheme(void) { return SDL_SYSTEM_THEME_UNKNOWN; }

// Makes a display from the caller's template, which stays the caller's. The array holds pointers,
// so growing it moves no display, and display pointers handed out earlier stay good.
SDL_DisplayID SDL_AddVideoDisplay(const SDL_VideoDisplay *display, bool send_event) {
  if (!_this) return sdl3::UninitializedVideo(), 0;
  if (!display) return SDL_InvalidParamError("display"), 0;
  auto **displays = static_cast<SDL_VideoDisplay **>(
      SDL_realloc(_this->displays, (static_cast<size_t>(_this->num_displays) + 1) * sizeof(SDL_VideoDisplay *)));
  if (!displays) return SDL_OutOfMemory(), 0;
  // Stored at once because realloc may have moved the array. If the next allocation fails, the
  // device just has a spare slot and num_displays is still right.
  _this->displays = displays;
  auto *added = static_cast<SDL_VideoDisplay *>(SDL_calloc(1, sizeof(SDL_VideoDisplay)));
  if (!added) return SDL_OutOfMemory(), 0;
  *added = *display;
  // From here on, fields this layer owns replace those copied from the template: a fresh ID, a
  // private copy of the name and an empty property handle.
  added->id = NextObjectId();
  // An unnamed display is named after its index, so the first one becomes "0".
  added->name = display->name ? CopyText(display->name) : CopyText(std::to_string(_this->num_displays).c_str());
  added->device = _this;
  added->props = 0;
  if (added->content_scale <= 0.0f) added->content_scale = 1.0f;
  added->desktop_mode.displayID = added->id;
  FinalizeDisplayMode(&added->desktop_mode);
  // This must point into the new display, not at the template's mode, which may be gone once the
  // call returns.
  added->current_mode = &added->desktop_mode;
  displays[_this->num_displays++] = added;
  if (send_event && SDL_EventEnabled(SDL_EVENT_DISPLAY_ADDED)) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_DISPLAY_ADDED;
    event.display.displayID = added->id;
    SDL_PushEvent(&event);
  }
  return added->id;
}

// No event is sent, and the name falls back to the index. A null mode gives a display with zero
// width and height and a pixel density of 1.
SDL_DisplayID SDL_AddBasicVideoDisplay(const SDL_DisplayMode *desktop_mode) {
  SDL_VideoDisplay display;
  SDL_zero(display);
  if (desktop_mode) display.desktop_mode = *desktop_mode;
  return SDL_AddVideoDisplay(&display, false);
}

// The result belongs to the device and lasts until SDL_VideoQuit. An unknown ID, 0 included, sets
// "Invalid display"; the getters below pass that failure on with a neutral value.
SDL_VideoDisplay *SDL_GetVideoDisplay(SDL_DisplayID displayID) {
  if (!_this) {
    sdl3::UninitializedVideo();
    return nullptr;
  }
  for (int i = 0; i < _this->num_displays; ++i)
    if (_this->displays[i]->id == displayID) return _this->displays[i];
  SDL_SetError("Invalid display");
  return nullptr;
}

// The caller frees the array with SDL_free. It ends with a 0 ID, hence the extra element, and
// count is 0 on failure.
SDL_DisplayID *SDL_GetDisplays(int *count) {
  if (count) *count = 0;
  if (!_this) {
    sdl3::UninitializedVideo();
    return nullptr;
  }
  auto *ids = static_cast<SDL_DisplayID *>(SDL_malloc((static_cast<size_t>(_this->num_displays) + 1) * sizeof(SDL_DisplayID)));
  if (!ids) return SDL_OutOfMemory(), nullptr;
  for (int i = 0; i < _this->num_displays; ++i) ids[i] = _this->displays[i]->id;
  ids[_this->num_displays] = 0;
  if (count) *count = _this->num_displays;
  return ids;
}

// The display added first is the primary one, so a driver chooses it by the order of its
// SDL_AddVideoDisplay calls.
SDL_DisplayID SDL_GetPrimaryDisplay(void) {
  if (!_this || _this->num_displays == 0) return sdl3::UninitializedVideo(), 0;
  return _this->displays[0]->id;
}

// The set is made at the first request and destroyed with the display; the caller must not destroy
// it.
SDL_PropertiesID SDL_GetDisplayProperties(SDL_DisplayID displayID) {
  SDL_VideoDisplay *display = SDL_GetVideoDisplay(displayID);
  if (!display) return 0;
  if (!display->props) display->props = SDL_CreateProperties();
  return display->props;
}

const char *SDL_GetDisplayName(SDL_DisplayID displayID) {
  SDL_VideoDisplay *display = SDL_GetVideoDisplay(displayID);
  return display ? display->name : nullptr;
}

bool SDL_GetDisplayBounds(SDL_DisplayID displayID, SDL_Rect *rect) {
  if (!rect) return SDL_InvalidParamError("rect");
  SDL_VideoDisplay *display = SDL_GetVideoDisplay(displayID);
  if (!display) return false;
  // Displays sit side by side from the origin, in the order they were added.
  int x = 0;
  // Sums the widths of the displays before this one: after displays 1920 and 1280 wide, the third
  // starts at x = 3200.
  for (int i = 0; i < _this->num_displays && _this->displays[i] != display; ++i) x += _this->displays[i]->current_mode->w;
  rect->x = x;
  rect->y = 0;
  rect->w = display->current_mode->w;
  rect->h = display->current_mode->h;
  return true;
}

// No space is taken off for panels or docks.
bool SDL_GetDisplayUsableBounds(SDL_DisplayID displayID, SDL_Rect *rect) { return SDL_GetDisplayBounds(displayID, rect); }

SDL_DisplayOrientation SDL_GetNaturalDisplayOrientation(SDL_DisplayID displayID) {
  SDL_VideoDisplay *display = SDL_GetVideoDisplay(displayID);
  return display ? display->natural_orientation : SDL_ORIENTATION_UNKNOWN;
}

SDL_DisplayOrientation SDL_GetCurrentDisplayOrientation(SDL_DisplayID displayID) {
  SDL_VideoDisplay *display = SDL_GetVideoDisplay(displayID);
  return display ? display->current_orientation : SDL_ORIENTATION_UNKNOWN;
}

float SDL_GetDisplayContentScale(SDL_DisplayID displayID) {
  SDL_VideoDisplay *display = SDL_GetVideoDisplay(displayID);
  return display ? display->content_scale : 0.0f;
}

// Points into the display itself, so it must not be freed and ends with SDL_VideoQuit.
const SDL_DisplayMode *SDL_GetDesktopDisplayMode(SDL_DisplayID displayID) {
  SDL_VideoDisplay *display = SDL_GetVideoDisplay(displayID);
  return display ? &display->desktop_mode : nullptr;
}

const SDL_DisplayMode *SDL_GetCurrentDisplayMode(SDL_DisplayID displayID) {
  SDL_VideoDisplay *display = SDL_GetVideoDisplay(displayID);
  return display ? display->current_mode : nullptr;
}

// With two displays 1920 wide, a window at x = 1800 and 400 wide has its centre at 2000 and
// belongs to the second. Right and bottom edges are exclusive, so a centre on the shared edge
// counts for one display only.
SDL_DisplayID SDL_GetDisplayForWindow(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return 0;
  // The display whose bounds hold the window's centre, else the primary one.
  const int cx = window->x + window->w / 2, cy = window->y + window->h / 2;
  for (int i = 0; i < _this->num_displays; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(_this->displays[i]->id, &r) && cx >= r.x && cx < r.x + r.w && cy >= r.y && cy < r.y + r.h)
      return _this->displays[i]->id;
  }
  return _this->num_displays ? _this->displays[0]->id : 0;
}

float SDL_GetWindowPixelDensity(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return 0.0f;
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GetWindowSizeInPixels(window, &pw, &ph);
  return w > 0 ? static_cast<float>(pw) / w : 1.0f;
}

// Pixel density times the display's content scale: 2.0 and 1.25 give 2.5.
float SDL_GetWindowDisplayScale(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return 0.0f;
  const SDL_DisplayID id = SDL_GetDisplayForWindow(window);
  return SDL_GetWindowPixelDensity(window) * SDL_GetDisplayContentScale(id);
}

SDL_Window **SDL_GetWindows(int *count) {
  if (count) *count = 0;
  if (!_this) {
    sdl3::UninitializedVideo();
    return nullptr;
  }
  // Held over both passes, so the count that sizes the array still fits when it is filled. The
  // caller frees the array, not the windows in it.
  RegistryHold hold(WindowRegistryLock());
  size_t n = 0;
  for (SDL_Window *w = _this->windows; w; w = w->next) ++n;
  auto **list = static_cast<SDL_Window **>(SDL_malloc((n + 1) * sizeof(SDL_Window *)));
  if (!list) return SDL_OutOfMemory(), nullptr;
  size_t i = 0;
  for (SDL_Window *w = _this->windows; w; w = w->next) list[i++] = w;  // newest first
  list[i] = nullptr;
  if (count) *count = static_cast<int>(n);
  return list;
}

// A wrapper that packs its arguments into properties, so that there is one creation path. An empty
// title is left out, which keeps the driver's title hook from being called.
SDL_Window *SDL_CreateWindow(const char *title, int w, int h, SDL_WindowFlags flags) {
  SDL_PropertiesID props = SDL_CreateProperties();
  if (title && *title) SDL_SetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, title);
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, w);
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, h);
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_FLAGS_NUMBER, static_cast<Sint64>(flags));
  SDL_Window *window = SDL_CreateWindowWithProperties(props);
  SDL_DestroyProperties(props);
  return window;
}

SDL_Window *SDL_CreateWindowWithProperties(SDL_PropertiesID props) {
  if (!_this) {
    if (!SDL_Init(SDL_INIT_VIDEO)) return nullptr;  // a window starts the video subsystem
    if (!_this) return nullptr;
  }
  // The string belongs to props and is copied only near the end, so props must live through the
  // whole call.
  const char *title = SDL_GetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, nullptr);
  int w = static_cast<int>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, 0));
  int h = static_cast<int>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, 0));
  int x = static_cast<int>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_CREATE_X_NUMBER, SDL_WINDOWPOS_UNDEFINED));
  int y = static_cast<int>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_CREATE_Y_NUMBER, SDL_WINDOWPOS_UNDEFINED));
  SDL_WindowFlags flags = static_cast<SDL_WindowFlags>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_CREATE_FLAGS_NUMBER, 0));
  // The boolean properties can only add to the flags number: a false one doesn't clear a bit set
  // there.
  if (SDL_GetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_OPENGL_BOOLEAN, false)) flags |= SDL_WINDOW_OPENGL;
  if (SDL_GetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_HIDDEN_BOOLEAN, false)) flags |= SDL_WINDOW_HIDDEN;
  if (SDL_GetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_RESIZABLE_BOOLEAN, false)) flags |= SDL_WINDOW_RESIZABLE;
  if (SDL_GetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_MAXIMIZED_BOOLEAN, false)) flags |= SDL_WINDOW_MAXIMIZED;
  if (SDL_GetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_MINIMIZED_BOOLEAN, false)) flags |= SDL_WINDOW_MINIMIZED;

  if (w < 1) w = 1;  // no platform makes an empty window
  if (h < 1) h = 1;
  if (w > 16384 || h > 16384) return SDL_SetError("Window is too large."), nullptr;
  if (flags & SDL_WINDOW_OPENGL) {
    if (!_this->GL_CreateContext)
      return SDL_SetError("OpenGL support is either not configured in SDL or not available in current SDL video driver (%s) or platform",
                          _this->name),
             nullptr;
    // Each OpenGL window takes one load of the library. It is given back in SDL_DestroyWindow, or
    // right below if the window can't be allocated.
    if (!SDL_GL_LoadLibrary(nullptr)) return nullptr;
  }

  SDL_Rect bounds{0, 0, 0, 0};
  SDL_GetDisplayBounds(SDL_GetPrimaryDisplay(), &bounds);
  // Undefined and centred positions are treated alike: on a display 1920 wide at the origin, a
  // window 800 wide gets x = (1920 - 800) / 2 = 560. A window wider than the display gets a
  // negative x.
  if (SDL_WINDOWPOS_ISUNDEFINED(x) || SDL_WINDOWPOS_ISCENTERED(x)) x = bounds.x + (bounds.w - w) / 2;
  if (SDL_WINDOWPOS_ISUNDEFINED(y) || SDL_WINDOWPOS_ISCENTERED(y)) y = bounds.y + (bounds.h - h) / 2;

  auto *window = static_cast<SDL_Window *>(SDL_calloc(1, sizeof(SDL_Window)));
  if (!window) {
    if (flags & SDL_WINDOW_OPENGL) SDL_GL_UnloadLibrary();
    return SDL_OutOfMemory(), nullptr;
  }
  window->id = NextObjectId();
  window->x = x;
  window->y = y;
  window->w = w;
  window->h = h;
  window->floating = SDL_Rect{x, y, w, h};
  window->pending = window->floating;
  // Starts from a density of 1, so on a denser display the check at the end of creation reports
  // the true pixel size.
  window->last_pixel_w = w;
  window->last_pixel_h = h;
  window->flags = (flags & kCreateFlags) | SDL_WINDOW_HIDDEN;  // shown below unless asked hidden
  {
    RegistryHold hold(WindowRegistryLock());
    // Registered before the driver's hook, so that functions that check the window accept it
    // inside the hook, and SDL_DestroyWindow can undo it if the hook fails.
    LiveWindows().insert(window);
    if (_this->windows) _this->windows->prev = window;
    window->next = _this->windows;
    _this->windows = window;
  }

  if (_this->CreateSDLWindow && !_this->CreateSDLWindow(_this, window, props)) {
    // Destroying the half-made window may overwrite the driver's message, so it is saved and set
    // again.
    std::string error = SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_SetError("%s", error.c_str());
    return nullptr;
  }
  window->title = CopyText(title);
  if (title && _this->SetWindowTitle) _this->SetWindowTitle(_this, window);

  // The window is still marked hidden here, so these two only note the wish in pending_flags;
  // SDL_ShowWindow carries it out. With SDL_WINDOW_HIDDEN asked for, it waits for a later show.
  if (flags & SDL_WINDOW_MAXIMIZED) SDL_MaximizeWindow(window);
  if (flags & SDL_WINDOW_MINIMIZED) SDL_MinimizeWindow(window);
  if (!(flags & SDL_WINDOW_HIDDEN)) SDL_ShowWindow(window);
  CheckWindowPixelSizeChanged(window);
  return window;
}

SDL_WindowID SDL_GetWindowID(SDL_Window *window) { return sdl3::CheckWindow(window) ? window->id : 0; }

// ID 0 is turned down without a search.
SDL_Window *SDL_GetWindowFromID(SDL_WindowID id) {
  if (!_this) {
    sdl3::UninitializedVideo();
    return nullptr;
  }
  if (id) {
    RegistryHold hold(WindowRegistryLock());
    for (SDL_Window *w = _this->windows; w; w = w->next)
      if (w->id == id) return w;
  }
  SDL_SetError("Invalid window ID");
  return nullptr;
}

SDL_PropertiesID SDL_GetWindowProperties(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return 0;
  // Made on first request and destroyed with the window.
  if (!window->props) window->props = SDL_CreateProperties();
  return window->props;
}

SDL_WindowFlags SDL_GetWindowFlags(SDL_Window *window) { return sdl3::CheckWindow(window) ? window->flags : 0; }

bool SDL_SetWindowTitle(SDL_Window *window, const char *title) {
  if (!sdl3::CheckWindow(window)) return false;
  // This is the string SDL_GetWindowTitle hands out; passing it back changes nothing, and the
  // driver isn't called.
  if (title == window->title) return true;
  // Copied before the old title is freed, because the new text may lie inside the old one. If
  // memory runs out, the old title stays.
  char *copy = CopyText(title);
  if (!copy) return SDL_OutOfMemory();
  SDL_free(window->title);
  window->title = copy;
  if (_this->SetWindowTitle) _this->SetWindowTitle(_this, window);
  return true;
}

const char *SDL_GetWindowTitle(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return "";
  return window->title ? window->title : "";
}

bool SDL_SetWindowPosition(SDL_Window *window, int x, int y) {
  if (!sdl3::CheckWindow(window)) return false;
  // Only the request is recorded here. window->x and y change when a moved event comes in, so
  // SDL_GetWindowPosition may still give the old place after a successful call.
  window->floating.x = x;
  window->floating.y = y;
  window->pending.x = x;
  window->pending.y = y;
  window->last_position_pending = true;
  if (_this->SetWindowPosition) return _this->SetWindowPosition(_this, window);
  SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_MOVED, x, y);  // nothing to move but the record
  return true;
}

bool SDL_GetWindowPosition(SDL_Window *window, int *x, int *y) {
  if (x) *x = 0;
  if (y) *y = 0;
  if (!sdl3::CheckWindow(window)) return false;
  if (x) *x = window->x;
  if (y) *y = window->y;
  return true;
}

bool SDL_SetWindowSize(SDL_Window *window, int w, int h) {
  if (!sdl3::CheckWindow(window)) return false;
  if (w <= 0) return SDL_InvalidParamError("w");
  if (h <= 0) return SDL_InvalidParamError("h");
  window->floating.w = w;
  window->floating.h = h;
  window->pending.w = w;
  window->pending.h = h;
  window->last_size_pending = true;
  // The hook gives no result to pass on, so true means the request was handed over. The size in
  // the record follows with the resized event.
  if (_this->SetWindowSize)
    _this->SetWindowSize(_this, window);
  else
    SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_RESIZED, w, h);  // nothing to resize but the record
  return true;
}

bool SDL_GetWindowSize(SDL_Window *window, int *w, int *h) {
  if (w) *w = 0;
  if (h) *h = 0;
  if (!sdl3::CheckWindow(window)) return false;
  if (w) *w = window->w;
  if (h) *h = window->h;
  return true;
}

bool SDL_GetWindowSizeInPixels(SDL_Window *window, int *w, int *h) {
  int fw = 0, fh = 0;
  // Lets either pointer be null: the code below can then write through both without further tests.
  if (!w) w = &fw;
  if (!h) h = &fh;
  *w = 0;
  *h = 0;
  if (!sdl3::CheckWindow(window)) return false;
  // The driver's own answer is used as it stands; the computation from the display's density is
  // for drivers without the hook.
  if (_this->GetWindowSizeInPixels) {
    _this->GetWindowSizeInPixels(_this, window, w, h);
    return true;
  }
  SDL_GetWindowSize(window, w, h);
  float density = 1.0f;
  for (int i = 0; i < _this->num_displays; ++i) {
    // The density comes from the display under the window's centre. The products are rounded up: a
    // width of 101 at 1.5 is 151.5 and becomes 152.
    if (_this->displays[i]->id == SDL_GetDisplayForWindow(window)) density = _this->displays[i]->desktop_mode.pixel_density;
  }
  *w = static_cast<int>(std::ceil(*w * density));
  *h = static_cast<int>(std::ceil(*h * density));
  return true;
}

bool SDL_ShowWindow(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return false;
  if (!(window->flags & SDL_WINDOW_HIDDEN)) return true;
  if (_this->ShowWindow) {
    _this->ShowWindow(_this, window);
  } else {
    // Without a driver hook no window system will report focus, so the new window takes mouse and
    // keyboard focus here.
    SDL_SetMouseFocus(window);
    SDL_SetKeyboardFocus(window);
  }
  // This clears the hidden flag, and so has to come before the pending requests: while the flag is
  // set, maximize and minimize would only queue themselves again.
  SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_SHOWN, 0, 0);
  // What was asked for while hidden happens now.
  const SDL_WindowFlags pending = window->pending_flags;
  // Cleared before the requests are carried out, so that a later hide and show doesn't repeat
  // them.
  window->pending_flags = 0;
  if (pending & SDL_WINDOW_MAXIMIZED) SDL_MaximizeWindow(window);
  if (pending & SDL_WINDOW_MINIMIZED) SDL_MinimizeWindow(window);
  return true;
}

bool SDL_HideWindow(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return false;
  if (window->flags & SDL_WINDOW_HIDDEN) return true;
  // Set only while the hook or the focus change runs, so code reached from there can tell that the
  // window is on its way to hidden.
  window->is_hiding = true;
  if (_this->HideWindow) {
    _this->HideWindow(_this, window);
  } else {
    if (SDL_GetMouseFocus() == window) SDL_SetMouseFocus(nullptr);
    if (SDL_GetKeyboardFocus() == window) SDL_SetKeyboardFocus(nullptr);
  }
  window->is_hiding = false;
  SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_HIDDEN, 0, 0);
  return true;
}

bool SDL_RaiseWindow(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return false;
  // Raising a hidden window counts as success but is not remembered for the next show.
  if (window->flags & SDL_WINDOW_HIDDEN) return true;
  if (_this->RaiseWindow) _this->RaiseWindow(_this, window);
  return true;
}

bool SDL_MaximizeWindow(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return false;
  if (!_this->MaximizeWindow) return SDL_Unsupported();
  if (!(window->flags & SDL_WINDOW_RESIZABLE))
    return SDL_SetError("A window without the 'SDL_WINDOW_RESIZABLE' flag can't be maximized");
  if (window->flags & SDL_WINDOW_HIDDEN) {
    // Kept for SDL_ShowWindow. The maximized flag itself is set only when the driver reports the
    // change through SDL_SendWindowEvent.
    window->pending_flags |= SDL_WINDOW_MAXIMIZED;
    return true;
  }
  _this->MaximizeWindow(_this, window);
  return true;
}

bool SDL_MinimizeWindow(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return false;
  if (!_this->MinimizeWindow) return SDL_Unsupported();
  if (window->flags & SDL_WINDOW_HIDDEN) {
    window->pending_flags |= SDL_WINDOW_MINIMIZED;
    return true;
  }
  _this->MinimizeWindow(_this, window);
  return true;
}

bool SDL_RestoreWindow(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return false;
  if (!_this->RestoreWindow) return SDL_Unsupported();
  if (window->flags & SDL_WINDOW_HIDDEN) {
    // Restoring a hidden window calls off a waiting maximize or minimize, so it will be shown at
    // its normal size.
    window->pending_flags &= ~(SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED);
    return true;
  }
  _this->RestoreWindow(_this, window);
  return true;
}

// Does not wait for the driver; it only checks the window.
bool SDL_SyncWindow(SDL_Window *window) { return sdl3::CheckWindow(window); }

// Teardown runs from the outside in: tell the application, hide, drop input and GL references, let
// the driver destroy its part, then unlink and free. The driver's hook still gets a registered
// window with its title in place.
void SDL_DestroyWindow(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return;
  // From now on events other than the destroyed one are dropped for this window, so the hide below
  // reaches the driver and the focus without queuing a hidden event.
  window->is_destroying = true;
  SDL_SendWindowEvent(window, SDL_EVENT_WINDOW_DESTROYED, 0, 0);
  SDL_DestroyProperties(window->props);
  window->props = 0;
  if (!(window->flags & SDL_WINDOW_EXTERNAL)) SDL_HideWindow(window);
  sdl3::OnWindowGone(window);

  // A window that is current for GL stops being so: SDL releases the context with it.
  if ((window->flags & SDL_WINDOW_OPENGL) && _this->current_glwin == window) SDL_GL_MakeCurrent(window, nullptr);
  if (_this->DestroyWindow) _this->DestroyWindow(_this, window);
  // Gives back the load taken at creation, after the driver's hook, which may still need the
  // library.
  if (window->flags & SDL_WINDOW_OPENGL) SDL_GL_UnloadLibrary();
  if (_this->current_glwin == window) _this->current_glwin = nullptr;
  if (sdl3::CurrentGLWindow() == window) sdl3::SetCurrentGL(nullptr, sdl3::CurrentGLContext());

  {
    // Leaving the live set and the list under one lock keeps other threads from seeing the window
    // in one but not the other. With no predecessor the window was the head, so the list's start
    // moves on.
    RegistryHold hold(WindowRegistryLock());
    LiveWindows().erase(window);
    if (window->next) window->next->prev = window->prev;
    if (window->prev)
      window->prev->next = window->next;
    else
      _this->windows = window->next;
  }
  SDL_free(window->title);
  SDL_free(window);
}

// Drivers and this layer report window changes here. The record is updated first, and a report
// that changes nothing ends early with false; true means that an event was queued, so false is not
// in itself an error.
bool SDL_SendWindowEvent(SDL_Window *window, SDL_EventType windowevent, int data1, int data2) {
  if (!window) return false;
  if (window->is_destroying && windowevent != SDL_EVENT_WINDOW_DESTROYED) return false;
  switch (windowevent) {
    case SDL_EVENT_WINDOW_SHOWN:
      if (!(window->flags & SDL_WINDOW_HIDDEN)) return false;
      window->flags &= ~(SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED);
      break;
    case SDL_EVENT_WINDOW_HIDDEN:
      if (window->flags & SDL_WINDOW_HIDDEN) return false;
      window->flags |= SDL_WINDOW_HIDDEN;
      break;
    case SDL_EVENT_WINDOW_EXPOSED:
      window->flags &= ~SDL_WINDOW_OCCLUDED;
      break;
    case SDL_EVENT_WINDOW_MOVED:
      // Cleared even if the position is the same, because the request has been answered either
      // way.
      window->last_position_pending = false;
      if (data1 == window->x && data2 == window->y) return false;
      window->x = data1;
      window->y = data2;
      break;
    case SDL_EVENT_WINDOW_RESIZED:
      window->last_size_pending = false;
      if (data1 == window->w && data2 == window->h) {
        // The size in window units can stay the same while the pixel size differs, for example
        // after a move to a denser display, so the pixels are checked before the report is
        // dropped.
        CheckWindowPixelSizeChanged(window);
        return false;
      }
      window->w = data1;
      window->h = data2;
      break;
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
      window->last_pixel_w = data1;
      window->last_pixel_h = data2;
      break;
    case SDL_EVENT_WINDOW_MINIMIZED:
      if (window->flags & SDL_WINDOW_MINIMIZED) return false;
      // Minimized and maximized exclude each other, so setting one clears the other.
      window->flags &= ~SDL_WINDOW_MAXIMIZED;
      window->flags |= SDL_WINDOW_MINIMIZED;
      break;
    case SDL_EVENT_WINDOW_MAXIMIZED:
      if (window->flags & SDL_WINDOW_MAXIMIZED) return false;
      window->flags &= ~SDL_WINDOW_MINIMIZED;
      window->flags |= SDL_WINDOW_MAXIMIZED;
      break;
    case SDL_EVENT_WINDOW_RESTORED:
      if (!(window->flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))) return false;
      window->flags &= ~(SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED);
      break;
    case SDL_EVENT_WINDOW_MOUSE_ENTER:
      if (window->flags & SDL_WINDOW_MOUSE_FOCUS) return false;
      window->flags |= SDL_WINDOW_MOUSE_FOCUS;
      break;
    case SDL_EVENT_WINDOW_MOUSE_LEAVE:
      if (!(window->flags & SDL_WINDOW_MOUSE_FOCUS)) return false;
      window->flags &= ~SDL_WINDOW_MOUSE_FOCUS;
      break;
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
      if (window->flags & SDL_WINDOW_INPUT_FOCUS) return false;
      window->flags |= SDL_WINDOW_INPUT_FOCUS;
      break;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      if (!(window->flags & SDL_WINDOW_INPUT_FOCUS)) return false;
      window->flags &= ~SDL_WINDOW_INPUT_FOCUS;
      break;
    case SDL_EVENT_WINDOW_OCCLUDED:
      if (window->flags & SDL_WINDOW_OCCLUDED) return false;
      window->flags |= SDL_WINDOW_OCCLUDED;
      break;
    default:
      break;
  }

  bool posted = false;
  // A disabled event type skips only the queue; the record above has been updated already.
  if (SDL_EventEnabled(windowevent)) {
    SDL_Event event;
    SDL_zero(event);
    event.type = windowevent;
    event.window.windowID = window->id;
    event.window.data1 = data1;
    event.window.data2 = data2;
    if (windowevent == SDL_EVENT_WINDOW_MOVED || windowevent == SDL_EVENT_WINDOW_RESIZED ||
        windowevent == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED || windowevent == SDL_EVENT_WINDOW_EXPOSED ||
        windowevent == SDL_EVENT_WINDOW_OCCLUDED)
      SDL_FilterEvents(KeepUnsuperseded, &event);
    posted = SDL_PushEvent(&event);
  }

  switch (windowevent) {
    case SDL_EVENT_WINDOW_RESIZED:
      // Run after the push, so the application gets the resize before the pixel size change that
      // follows from it.
      CheckWindowPixelSizeChanged(window);
      break;
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
      if (SDL_GetHintBoolean(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, true)) {
        // Tooltips, popup menus and windows being destroyed don't count: closing the main window
        // with just a tooltip left sends the quit event. The closing window itself is still
        // listed, so it is skipped by pointer.
        bool others = false;
        {
          RegistryHold hold(WindowRegistryLock());
          for (SDL_Window *w = _this ? _this->windows : nullptr; w; w = w->next)
            if (w != window && !w->is_destroying && !(w->flags & (SDL_WINDOW_TOOLTIP | SDL_WINDOW_POPUP_MENU))) others = true;
        }
        if (!others) SDL_SendQuit();
      }
      break;
    default:
      break;
  }
  return posted;
}

void SDL_OnApplicationWillTerminate(void) { SDL_SendAppEvent(SDL_EVENT_TERMINATING); }

void SDL_OnApplicationDidReceiveMemoryWarning(void) { SDL_SendAppEvent(SDL_EVENT_LOW_MEMORY); }

void SDL_OnApplicationWillEnterBackground(void) {
  if (_this) {
    // Marks the windows minimized in the record and tells the application; the driver's minimize
    // hook is not called. Window events and the loss of focus come before the application event.
    for (SDL_Window *w = _this->windows; w; w = w->next) SDL_SendWindowEvent(w, SDL_EVENT_WINDOW_MINIMIZED, 0, 0);
    SDL_SetKeyboardFocus(nullptr);
  }
  SDL_SendAppEvent(SDL_EVENT_WILL_ENTER_BACKGROUND);
}

void SDL_OnApplicationDidEnterBackground(void) { SDL_SendAppEvent(SDL_EVENT_DID_ENTER_BACKGROUND); }

void SDL_OnApplicationWillEnterForeground(void) { SDL_SendAppEvent(SDL_EVENT_WILL_ENTER_FOREGROUND); }

void SDL_OnApplicationDidEnterForeground(void) {
  // The reverse order of going to the background: the application hears first, then its windows. A
  // window that is neither minimized nor maximized gets focus here but no restored event.
  SDL_SendAppEvent(SDL_EVENT_DID_ENTER_FOREGROUND);
  if (_this) {
    for (SDL_Window *w = _this->windows; w; w = w->next) {
      SDL_SetKeyboardFocus(w);
      SDL_SendWindowEvent(w, SDL_EVENT_WINDOW_RESTORED, 0, 0);
    }
  }
}

bool SDL_StartTextInput(SDL_Window *window) { return SDL_StartTextInputWithProperties(window, 0); }

// The properties matter only when input starts: on a window already taking text they are ignored
// and true is returned. If the hook fails, the window stays inactive and the call can be repeated.
bool SDL_StartTextInputWithProperties(SDL_Window *window, SDL_PropertiesID props) {
  if (!sdl3::CheckWindow(window)) return false;
  if (!window->text_input_active) {
    if (_this->StartTextInput && !_this->StartTextInput(_this, window, props)) return false;
    window->text_input_active = true;
  }
  return true;
}

bool SDL_TextInputActive(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return false;
  return window->text_input_active;
}

bool SDL_StopTextInput(SDL_Window *window) {
  if (!sdl3::CheckWindow(window)) return false;
  if (window->text_input_active) {
    // Called only for an active window, so starts and stops reach the driver in pairs.
    if (_this->StopTextInput) _this->StopTextInput(_this, window);
    window->text_input_active = false;
  }
  return true;
}

// Checks the window and has no composition text to clear.
bool SDL_ClearComposition(SDL_Window *window) { return sdl3::CheckWindow(window); }

bool SDL_HasScreenKeyboardSupport(void) { return false; }

bool SDL_ScreenKeyboardShown(SDL_Window *) { return false; }

}  // extern "C"
