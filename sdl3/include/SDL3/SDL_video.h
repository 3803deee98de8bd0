/* Displays, windows and OpenGL contexts. */
#ifndef RUXAL_SDL3_SDL_VIDEO_H
#define RUXAL_SDL3_SDL_VIDEO_H

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_pixels.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_rect.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0 stands for no display and is what lookups such as SDL_GetPrimaryDisplay return on failure. */
typedef Uint32 SDL_DisplayID;
typedef Uint32 SDL_WindowID;

typedef enum SDL_SystemTheme {
  SDL_SYSTEM_THEME_UNKNOWN,
  SDL_SYSTEM_THEME_LIGHT,
  SDL_SYSTEM_THEME_DARK
} SDL_SystemTheme;

typedef struct SDL_DisplayModeData SDL_DisplayModeData;

/* w and h are in window coordinates; multiplied by pixel_density they give pixels, so 1920 at a
   density of 2.0 is 3840 pixels across. */
typedef struct SDL_DisplayMode {
  SDL_DisplayID displayID;
  SDL_PixelFormat format;
  int w;
  int h;
  float pixel_density;
  float refresh_rate;
  /* The exact rate as a fraction, for rates that the float can only round: 60000 over 1001 is
     about 59.94 Hz. */
  int refresh_rate_numerator;
  int refresh_rate_denominator;
  SDL_DisplayModeData *internal;
} SDL_DisplayMode;

typedef enum SDL_DisplayOrientation {
  SDL_ORIENTATION_UNKNOWN,
  SDL_ORIENTATION_LANDSCAPE,
  SDL_ORIENTATION_LANDSCAPE_FLIPPED,
  SDL_ORIENTATION_PORTRAIT,
  SDL_ORIENTATION_PORTRAIT_FLIPPED
} SDL_DisplayOrientation;

/* Left incomplete so that callers can hold only pointers to a window and must go through the
   functions below. */
typedef struct SDL_Window SDL_Window;

/* The flags are single bits, joined with | and tested with &. The constants are 64 bits wide so
   that inverting one to clear a flag keeps the upper half: with a 32-bit constant, flags & ~flag
   would also zero bits 32 to 63. */
typedef Uint64 SDL_WindowFlags;

#define SDL_WINDOW_FULLSCREEN SDL_UINT64_C(0x0000000000000001)
#define SDL_WINDOW_OPENGL SDL_UINT64_C(0x0000000000000002)
#define SDL_WINDOW_OCCLUDED SDL_UINT64_C(0x0000000000000004)
#define SDL_WINDOW_HIDDEN SDL_UINT64_C(0x0000000000000008)
#define SDL_WINDOW_BORDERLESS SDL_UINT64_C(0x0000000000000010)
#define SDL_WINDOW_RESIZABLE SDL_UINT64_C(0x0000000000000020)
#define SDL_WINDOW_MINIMIZED SDL_UINT64_C(0x0000000000000040)
#define SDL_WINDOW_MAXIMIZED SDL_UINT64_C(0x0000000000000080)
#define SDL_WINDOW_MOUSE_GRABBED SDL_UINT64_C(0x0000000000000100)
#define SDL_WINDOW_INPUT_FOCUS SDL_UINT64_C(0x0000000000000200)
#define SDL_WINDOW_MOUSE_FOCUS SDL_UINT64_C(0x0000000000000400)
#define SDL_WINDOW_EXTERNAL SDL_UINT64_C(0x0000000000000800)
#define SDL_WINDOW_MODAL SDL_UINT64_C(0x0000000000001000)
#define SDL_WINDOW_HIGH_PIXEL_DENSITY SDL_UINT64_C(0x0000000000002000)
#define SDL_WINDOW_MOUSE_CAPTURE SDL_UINT64_C(0x0000000000004000)
#define SDL_WINDOW_MOUSE_RELATIVE_MODE SDL_UINT64_C(0x0000000000008000)
#define SDL_WINDOW_ALWAYS_ON_TOP SDL_UINT64_C(0x0000000000010000)
#define SDL_WINDOW_UTILITY SDL_UINT64_C(0x0000000000020000)
#define SDL_WINDOW_TOOLTIP SDL_UINT64_C(0x0000000000040000)
#define SDL_WINDOW_POPUP_MENU SDL_UINT64_C(0x0000000000080000)
#define SDL_WINDOW_KEYBOARD_GRABBED SDL_UINT64_C(0x0000000000100000)
#define SDL_WINDOW_VULKAN SDL_UINT64_C(0x0000000010000000)
#define SDL_WINDOW_METAL SDL_UINT64_C(0x0000000020000000)
#define SDL_WINDOW_TRANSPARENT SDL_UINT64_C(0x0000000040000000)
#define SDL_WINDOW_NOT_FOCUSABLE SDL_UINT64_C(0x0000000080000000)

/* The upper 16 bits mark a position as a request rather than a coordinate, and the lower 16 bits
   carry the display. The display ID must therefore fit in 16 bits, or it would change the mark. */
#define SDL_WINDOWPOS_UNDEFINED_MASK 0x1FFF0000u
#define SDL_WINDOWPOS_UNDEFINED_DISPLAY(X) (SDL_WINDOWPOS_UNDEFINED_MASK | (X))
#define SDL_WINDOWPOS_UNDEFINED SDL_WINDOWPOS_UNDEFINED_DISPLAY(0)
/* Masks the display away before comparing: for display 2 the value is 0x1FFF0002, which masks to
   0x1FFF0000 and matches. The centered form keeps 0x2FFF0000 and does not. */
#define SDL_WINDOWPOS_ISUNDEFINED(X) (((X) & 0xFFFF0000) == SDL_WINDOWPOS_UNDEFINED_MASK)
#define SDL_WINDOWPOS_CENTERED_MASK 0x2FFF0000u
#define SDL_WINDOWPOS_CENTERED_DISPLAY(X) (SDL_WINDOWPOS_CENTERED_MASK | (X))
#define SDL_WINDOWPOS_CENTERED SDL_WINDOWPOS_CENTERED_DISPLAY(0)
#define SDL_WINDOWPOS_ISCENTERED(X) (((X) & 0xFFFF0000) == SDL_WINDOWPOS_CENTERED_MASK)

typedef struct SDL_GLContextState *SDL_GLContext;
typedef void *SDL_EGLDisplay;
typedef void *SDL_EGLConfig;
typedef void *SDL_EGLSurface;

/* The values follow from the order, from SDL_GL_RED_SIZE as 0 to SDL_GL_CONTEXT_MAJOR_VERSION as
   17 and on. An entry put in the middle would renumber those after it and break callers already
   built against them. */
typedef enum SDL_GLAttr {
  SDL_GL_RED_SIZE,
  SDL_GL_GREEN_SIZE,
  SDL_GL_BLUE_SIZE,
  SDL_GL_ALPHA_SIZE,
  SDL_GL_BUFFER_SIZE,
  SDL_GL_DOUBLEBUFFER,
  SDL_GL_DEPTH_SIZE,
  SDL_GL_STENCIL_SIZE,
  SDL_GL_ACCUM_RED_SIZE,
  SDL_GL_ACCUM_GREEN_SIZE,
  SDL_GL_ACCUM_BLUE_SIZE,
  SDL_GL_ACCUM_ALPHA_SIZE,
  SDL_GL_STEREO,
  SDL_GL_MULTISAMPLEBUFFERS,
  SDL_GL_MULTISAMPLESAMPLES,
  SDL_GL_ACCELERATED_VISUAL,
  SDL_GL_RETAINED_BACKING,
  SDL_GL_CONTEXT_MAJOR_VERSION,
  SDL_GL_CONTEXT_MINOR_VERSION,
  SDL_GL_CONTEXT_FLAGS,
  SDL_GL_CONTEXT_PROFILE_MASK,
  SDL_GL_SHARE_WITH_CURRENT_CONTEXT,
  SDL_GL_FRAMEBUFFER_SRGB_CAPABLE,
  SDL_GL_CONTEXT_RELEASE_BEHAVIOR,
  SDL_GL_CONTEXT_RESET_NOTIFICATION,
  SDL_GL_CONTEXT_NO_ERROR,
  SDL_GL_FLOATBUFFERS,
  SDL_GL_EGL_PLATFORM
} SDL_GLAttr;

/* Values for SDL_GL_CONTEXT_PROFILE_MASK. */
typedef Uint32 SDL_GLProfile;
#define SDL_GL_CONTEXT_PROFILE_CORE 0x0001
#define SDL_GL_CONTEXT_PROFILE_COMPATIBILITY 0x0002
#define SDL_GL_CONTEXT_PROFILE_ES 0x0004

/* Bits that may be joined with | as the value of SDL_GL_CONTEXT_FLAGS. */
typedef Uint32 SDL_GLContextFlag;
#define SDL_GL_CONTEXT_DEBUG_FLAG 0x0001
#define SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG 0x0002
#define SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG 0x0004
#define SDL_GL_CONTEXT_RESET_ISOLATION_FLAG 0x0008

/* Values for SDL_GL_CONTEXT_RELEASE_BEHAVIOR: whether the old context is flushed when another is
   made current. */
typedef Uint32 SDL_GLContextReleaseFlag;
#define SDL_GL_CONTEXT_RELEASE_BEHAVIOR_NONE 0x0000
#define SDL_GL_CONTEXT_RELEASE_BEHAVIOR_FLUSH 0x0001

typedef Uint32 SDL_GLContextResetNotification;
#define SDL_GL_CONTEXT_RESET_NO_NOTIFICATION 0x0000
#define SDL_GL_CONTEXT_RESET_LOSE_CONTEXT 0x0001

/* Names to set on a property group before handing it to SDL_CreateWindowWithProperties. The last
   word of each macro tells which setter fits: _NUMBER goes with SDL_SetNumberProperty, _BOOLEAN
   with SDL_SetBooleanProperty. */
#define SDL_PROP_WINDOW_CREATE_FLAGS_NUMBER "SDL.window.create.flags"
#define SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER "SDL.window.create.height"
#define SDL_PROP_WINDOW_CREATE_HIDDEN_BOOLEAN "SDL.window.create.hidden"
#define SDL_PROP_WINDOW_CREATE_MAXIMIZED_BOOLEAN "SDL.window.create.maximized"
#define SDL_PROP_WINDOW_CREATE_MINIMIZED_BOOLEAN "SDL.window.create.minimized"
#define SDL_PROP_WINDOW_CREATE_OPENGL_BOOLEAN "SDL.window.create.opengl"
#define SDL_PROP_WINDOW_CREATE_RESIZABLE_BOOLEAN "SDL.window.create.resizable"
#define SDL_PROP_WINDOW_CREATE_TITLE_STRING "SDL.window.create.title"
#define SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER "SDL.window.create.width"
#define SDL_PROP_WINDOW_CREATE_X_NUMBER "SDL.window.create.x"
#define SDL_PROP_WINDOW_CREATE_Y_NUMBER "SDL.window.create.y"

int SDL_GetNumVideoDrivers(void);
const char *SDL_GetVideoDriver(int index);
const char *SDL_GetCurrentVideoDriver(void);
SDL_SystemTheme SDL_GetSystemTheme(void);

/* The caller releases the returned array with SDL_free; the IDs in it are plain numbers. */
SDL_DisplayID *SDL_GetDisplays(int *count);
SDL_DisplayID SDL_GetPrimaryDisplay(void);
SDL_PropertiesID SDL_GetDisplayProperties(SDL_DisplayID displayID);
const char *SDL_GetDisplayName(SDL_DisplayID displayID);
bool SDL_GetDisplayBounds(SDL_DisplayID displayID, SDL_Rect *rect);
/* The display's bounds less what the system keeps for itself, such as a taskbar or dock. */
bool SDL_GetDisplayUsableBounds(SDL_DisplayID displayID, SDL_Rect *rect);
SDL_DisplayOrientation SDL_GetNaturalDisplayOrientation(SDL_DisplayID displayID);
SDL_DisplayOrientation SDL_GetCurrentDisplayOrientation(SDL_DisplayID displayID);
float SDL_GetDisplayContentScale(SDL_DisplayID displayID);
/* The mode belongs to SDL: read it, but do not free it. */
const SDL_DisplayMode *SDL_GetDesktopDisplayMode(SDL_DisplayID displayID);
const SDL_DisplayMode *SDL_GetCurrentDisplayMode(SDL_DisplayID displayID);
SDL_DisplayID SDL_GetDisplayForWindow(SDL_Window *window);
/* Pixels per window coordinate: a window 800 wide with 1600 pixels across has a density of 2.0. */
float SDL_GetWindowPixelDensity(SDL_Window *window);
/* How large content should be drawn in pixels; this joins the pixel density with the display's
   content scale, so do not multiply by the density again. */
float SDL_GetWindowDisplayScale(SDL_Window *window);

/* Only the array is the caller's to release with SDL_free; the windows in it stay alive and belong
   to SDL. */
SDL_Window **SDL_GetWindows(int *count);
SDL_Window *SDL_CreateWindow(const char *title, int w, int h, SDL_WindowFlags flags);
SDL_Window *SDL_CreateWindowWithProperties(SDL_PropertiesID props);
SDL_WindowID SDL_GetWindowID(SDL_Window *window);
/* Keeping an ID and looking it up here is sturdier than keeping a pointer, which dangles once the
   window is destroyed. */
SDL_Window *SDL_GetWindowFromID(SDL_WindowID id);
SDL_PropertiesID SDL_GetWindowProperties(SDL_Window *window);
SDL_WindowFlags SDL_GetWindowFlags(SDL_Window *window);
bool SDL_SetWindowTitle(SDL_Window *window, const char *title);
const char *SDL_GetWindowTitle(SDL_Window *window);
/* x and y may also be the SDL_WINDOWPOS_ values above. The window system may apply the change
   later or adjust it, so the position read straight afterwards can differ. */
bool SDL_SetWindowPosition(SDL_Window *window, int x, int y);
bool SDL_GetWindowPosition(SDL_Window *window, int *x, int *y);
bool SDL_SetWindowSize(SDL_Window *window, int w, int h);
bool SDL_GetWindowSize(SDL_Window *window, int *w, int *h);
/* Use this, not SDL_GetWindowSize, for a GL viewport: on a high-density display the two differ. */
bool SDL_GetWindowSizeInPixels(SDL_Window *window, int *w, int *h);
bool SDL_ShowWindow(SDL_Window *window);
bool SDL_HideWindow(SDL_Window *window);
bool SDL_RaiseWindow(SDL_Window *window);
bool SDL_MaximizeWindow(SDL_Window *window);
bool SDL_MinimizeWindow(SDL_Window *window);
bool SDL_RestoreWindow(SDL_Window *window);
/* Waits for pending changes of size, position or state to settle; false means the wait ran out
   before they did. */
bool SDL_SyncWindow(SDL_Window *window);
void SDL_DestroyWindow(SDL_Window *window);

bool SDL_GL_LoadLibrary(const char *path);
/* Cast the result to the entry point's true signature before calling it. A non-null result does
   not prove that the context supports the function, so check the version or extension too. */
SDL_FunctionPointer SDL_GL_GetProcAddress(const char *proc);
void SDL_GL_UnloadLibrary(void);
void SDL_GL_ResetAttributes(void);
/* Set attributes before the window and context they are meant for are created; existing ones do
   not change. They are requests, and SDL_GL_GetAttribute tells what was granted. */
bool SDL_GL_SetAttribute(SDL_GLAttr attr, int value);
bool SDL_GL_GetAttribute(SDL_GLAttr attr, int *value);
SDL_GLContext SDL_GL_CreateContext(SDL_Window *window);
/* A context is current per thread, and GL calls act on the calling thread's one, so this must come
   before any of them. */
bool SDL_GL_MakeCurrent(SDL_Window *window, SDL_GLContext context);
SDL_Window *SDL_GL_GetCurrentWindow(void);
SDL_GLContext SDL_GL_GetCurrentContext(void);
/* 0 swaps at once, 1 waits for the vertical refresh, and -1 asks for adaptive sync, which may be
   refused; fall back to 1 then. Applies to the current context. */
bool SDL_GL_SetSwapInterval(int interval);
bool SDL_GL_GetSwapInterval(int *interval);
bool SDL_GL_SwapWindow(SDL_Window *window);
bool SDL_GL_DestroyContext(SDL_GLContext context);

#ifdef __cplusplus
}
#endif

#endif
