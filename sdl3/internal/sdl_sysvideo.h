/* The video driver interface of the layer: what a video driver (the host's, or a test's)
   fills in and what it may call. C-compatible, in SDL's own style: a driver provides one
   VideoBootStrap whose create function returns a zeroed, filled SDL_VideoDevice. */
#ifndef RUXAL_SDL3_INTERNAL_SYSVIDEO_H
#define RUXAL_SDL3_INTERNAL_SYSVIDEO_H

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_rect.h>
#include <SDL3/SDL_video.h>

#include "sdl3/internal/sdl_events_c.h"
#include "sdl3/internal/sdl_keyboard_c.h"
#include "sdl3/internal/sdl_mouse_c.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Driver-owned records; each driver defines the ones it uses. */
typedef struct SDL_VideoData SDL_VideoData;
typedef struct SDL_DisplayData SDL_DisplayData;
typedef struct SDL_WindowData SDL_WindowData;
typedef struct SDL_GLDriverData SDL_GLDriverData;
typedef struct SDL_MessageBoxData SDL_MessageBoxData;

typedef struct SDL_VideoDevice SDL_VideoDevice;

/* One window. The list runs from the newest window (device->windows) through `next`. */
struct SDL_Window {
  SDL_WindowID id;
  char *title;
  int x, y;                    /* position in screen coordinates */
  int w, h;                    /* size in window coordinates */
  int min_w, min_h, max_w, max_h;
  int last_pixel_w, last_pixel_h; /* the last size announced by a pixel-size event */
  SDL_WindowFlags flags;
  SDL_WindowFlags pending_flags; /* minimize/maximize asked for while hidden */
  SDL_Rect floating;           /* the windowed position and size last asked for */
  SDL_Rect pending;            /* the position and size handed to the driver (SetWindowSize reads w, h) */
  bool last_position_pending;
  bool last_size_pending;
  bool is_hiding;              /* inside SDL_HideWindow */
  bool is_destroying;          /* inside SDL_DestroyWindow: no further events */
  bool text_input_active;
  SDL_PropertiesID props;      /* made on first SDL_GetWindowProperties */
  SDL_WindowData *internal;    /* the driver's data */
  SDL_Window *prev;
  SDL_Window *next;
};

/* One display. */
typedef struct SDL_VideoDisplay {
  SDL_DisplayID id;
  char *name;
  SDL_DisplayMode desktop_mode;
  const SDL_DisplayMode *current_mode; /* the desktop mode unless a driver sets another */
  SDL_DisplayOrientation natural_orientation;
  SDL_DisplayOrientation current_orientation;
  float content_scale;
  SDL_VideoDevice *device;
  SDL_PropertiesID props;
  SDL_DisplayData *internal;
} SDL_VideoDisplay;

/* The GL attributes, as SDL_GL_SetAttribute stores them and GL_CreateContext reads them. */
typedef struct SDL_GLConfig {
  int red_size;
  int green_size;
  int blue_size;
  int alpha_size;
  int depth_size;
  int buffer_size;
  int stencil_size;
  int double_buffer;
  int accum_red_size;
  int accum_green_size;
  int accum_blue_size;
  int accum_alpha_size;
  int stereo;
  int multisamplebuffers;
  int multisamplesamples;
  int floatbuffers;
  int accelerated;
  int major_version;
  int minor_version;
  int flags;
  int profile_mask;
  int share_with_current_context;
  int release_behavior;
  int reset_notification;
  int framebuffer_srgb_capable;
  int no_error;
  int retained_backing;
  int egl_platform;
  int driver_loaded; /* load count of SDL_GL_LoadLibrary */
  char driver_path[256];
} SDL_GLConfig;

struct SDL_VideoDevice {
  const char *name; /* set by SDL from the bootstrap */

  /* Start and stop. VideoInit must add at least one display. */
  bool (*VideoInit)(SDL_VideoDevice *_this);
  void (*VideoQuit)(SDL_VideoDevice *_this);

  /* Windows. Every slot may be left null; SDL then reports the operation as unsupported or
     does what a driver without it would (see each public function). */
  bool (*CreateSDLWindow)(SDL_VideoDevice *_this, SDL_Window *window, SDL_PropertiesID create_props);
  void (*SetWindowTitle)(SDL_VideoDevice *_this, SDL_Window *window);
  bool (*SetWindowPosition)(SDL_VideoDevice *_this, SDL_Window *window);
  void (*SetWindowSize)(SDL_VideoDevice *_this, SDL_Window *window);
  void (*GetWindowSizeInPixels)(SDL_VideoDevice *_this, SDL_Window *window, int *w, int *h);
  void (*ShowWindow)(SDL_VideoDevice *_this, SDL_Window *window);
  void (*HideWindow)(SDL_VideoDevice *_this, SDL_Window *window);
  void (*RaiseWindow)(SDL_VideoDevice *_this, SDL_Window *window);
  void (*MaximizeWindow)(SDL_VideoDevice *_this, SDL_Window *window);
  void (*MinimizeWindow)(SDL_VideoDevice *_this, SDL_Window *window);
  void (*RestoreWindow)(SDL_VideoDevice *_this, SDL_Window *window);
  void (*DestroyWindow)(SDL_VideoDevice *_this, SDL_Window *window);

  /* OpenGL. */
  bool (*GL_LoadLibrary)(SDL_VideoDevice *_this, const char *path);
  SDL_FunctionPointer (*GL_GetProcAddress)(SDL_VideoDevice *_this, const char *proc);
  void (*GL_UnloadLibrary)(SDL_VideoDevice *_this);
  SDL_GLContext (*GL_CreateContext)(SDL_VideoDevice *_this, SDL_Window *window);
  bool (*GL_MakeCurrent)(SDL_VideoDevice *_this, SDL_Window *window, SDL_GLContext context);
  bool (*GL_SetSwapInterval)(SDL_VideoDevice *_this, int interval);
  bool (*GL_GetSwapInterval)(SDL_VideoDevice *_this, int *interval);
  bool (*GL_SwapWindow)(SDL_VideoDevice *_this, SDL_Window *window);
  bool (*GL_DestroyContext)(SDL_VideoDevice *_this, SDL_GLContext context);
  void (*GL_DefaultProfileConfig)(SDL_VideoDevice *_this, int *mask, int *major, int *minor);

  /* Events and text input. */
  void (*PumpEvents)(SDL_VideoDevice *_this);
  bool (*StartTextInput)(SDL_VideoDevice *_this, SDL_Window *window, SDL_PropertiesID props);
  bool (*StopTextInput)(SDL_VideoDevice *_this, SDL_Window *window);

  /* Data kept by SDL. */
  int num_displays;
  SDL_VideoDisplay **displays;
  SDL_Window *windows;          /* newest first */
  SDL_GLConfig gl_config;
  bool gl_allow_no_surface;     /* the driver can make a context current without a window */
  SDL_Window *current_glwin;    /* the last window made current, on any thread */
  SDL_GLContext current_glctx;

  /* Data of the driver. */
  SDL_VideoData *internal;
  SDL_GLDriverData *gl_data;

  /* Frees the device record (and whatever the driver hung on it). */
  void (*free)(SDL_VideoDevice *_this);
};

typedef struct VideoBootStrap {
  const char *name;
  const char *desc;
  SDL_VideoDevice *(*create)(void);
  bool (*ShowMessageBox)(const SDL_MessageBoxData *messageboxdata, int *buttonID);
  bool is_preferred;
} VideoBootStrap;

/* The running device, or null while the video subsystem is down. */
SDL_VideoDevice *SDL_GetVideoDevice(void);

/* Adds a display with the given desktop mode (a pixel density of 0 becomes 1, the refresh
   rate gets its rational form); returns its ID, 0 on failure. */
SDL_DisplayID SDL_AddBasicVideoDisplay(const SDL_DisplayMode *desktop_mode);
SDL_DisplayID SDL_AddVideoDisplay(const SDL_VideoDisplay *display, bool send_event);
SDL_VideoDisplay *SDL_GetVideoDisplay(SDL_DisplayID displayID);

/* Reports a window change: updates the window's flags, size or position as the event says,
   queues the event when it is enabled and changed something, and runs SDL's follow-ups
   (a pixel-size event after a resize, quit after the last window's close request). Returns
   whether an event was queued. */
bool SDL_SendWindowEvent(SDL_Window *window, SDL_EventType windowevent, int data1, int data2);

/* Whether a pointer names a live window. */
bool SDL_IsValidWindow(SDL_Window *window);

/* The application's life cycle, as a platform reports it: entering the background minimizes
   every window and clears the keyboard focus before SDL_EVENT_WILL_ENTER_BACKGROUND goes to
   the event watchers; entering the foreground hands SDL_EVENT_DID_ENTER_FOREGROUND to the
   watchers, then gives each window the keyboard focus and restores it. */
void SDL_OnApplicationWillTerminate(void);
void SDL_OnApplicationDidReceiveMemoryWarning(void);
void SDL_OnApplicationWillEnterBackground(void);
void SDL_OnApplicationDidEnterBackground(void);
void SDL_OnApplicationWillEnterForeground(void);
void SDL_OnApplicationDidEnterForeground(void);

#ifdef __cplusplus
}
#endif

#endif
