/* The event queue: SDL3's event types and the 128-byte SDL_Event union. */
#ifndef RUXAL_SDL3_SDL_EVENTS_H
#define RUXAL_SDL3_SDL_EVENTS_H

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_keycode.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_scancode.h>
#include <SDL3/SDL_touch.h>
#include <SDL3/SDL_video.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Related events share a block of numbers, so a whole group can be selected with one minType and
   maxType pair. Names without a value count up from the one before: SDL_EVENT_WINDOW_EXPOSED is
   0x202 + 2 = 0x204. Inserting a name inside a block renumbers those after it and breaks agreement
   with SDL3's values. */
typedef enum SDL_EventType {
  SDL_EVENT_FIRST = 0,

  SDL_EVENT_QUIT = 0x100,
  SDL_EVENT_TERMINATING,
  SDL_EVENT_LOW_MEMORY,
  SDL_EVENT_WILL_ENTER_BACKGROUND,
  SDL_EVENT_DID_ENTER_BACKGROUND,
  SDL_EVENT_WILL_ENTER_FOREGROUND,
  SDL_EVENT_DID_ENTER_FOREGROUND,
  SDL_EVENT_LOCALE_CHANGED,
  SDL_EVENT_SYSTEM_THEME_CHANGED,

  SDL_EVENT_DISPLAY_ORIENTATION = 0x151,
  SDL_EVENT_DISPLAY_ADDED,
  SDL_EVENT_DISPLAY_REMOVED,
  SDL_EVENT_DISPLAY_MOVED,
  SDL_EVENT_DISPLAY_DESKTOP_MODE_CHANGED,
  SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED,
  SDL_EVENT_DISPLAY_CONTENT_SCALE_CHANGED,
  /* The two aliases bound the display block, 0x151 to 0x157, and add no events. A new display
     event at the end must also move the LAST alias, or range checks miss it. */
  SDL_EVENT_DISPLAY_FIRST = SDL_EVENT_DISPLAY_ORIENTATION,
  SDL_EVENT_DISPLAY_LAST = SDL_EVENT_DISPLAY_CONTENT_SCALE_CHANGED,

  SDL_EVENT_WINDOW_SHOWN = 0x202,
  SDL_EVENT_WINDOW_HIDDEN,
  SDL_EVENT_WINDOW_EXPOSED,
  SDL_EVENT_WINDOW_MOVED,
  SDL_EVENT_WINDOW_RESIZED,
  SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED,
  SDL_EVENT_WINDOW_METAL_VIEW_RESIZED,
  SDL_EVENT_WINDOW_MINIMIZED,
  SDL_EVENT_WINDOW_MAXIMIZED,
  SDL_EVENT_WINDOW_RESTORED,
  SDL_EVENT_WINDOW_MOUSE_ENTER,
  SDL_EVENT_WINDOW_MOUSE_LEAVE,
  SDL_EVENT_WINDOW_FOCUS_GAINED,
  SDL_EVENT_WINDOW_FOCUS_LOST,
  SDL_EVENT_WINDOW_CLOSE_REQUESTED,
  SDL_EVENT_WINDOW_HIT_TEST,
  SDL_EVENT_WINDOW_ICCPROF_CHANGED,
  SDL_EVENT_WINDOW_DISPLAY_CHANGED,
  SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED,
  SDL_EVENT_WINDOW_SAFE_AREA_CHANGED,
  SDL_EVENT_WINDOW_OCCLUDED,
  SDL_EVENT_WINDOW_ENTER_FULLSCREEN,
  SDL_EVENT_WINDOW_LEAVE_FULLSCREEN,
  SDL_EVENT_WINDOW_DESTROYED,
  SDL_EVENT_WINDOW_HDR_STATE_CHANGED,
  /* The window block runs from 0x202 to 0x21A. As with the display aliases, LAST has to follow the
     final window event. */
  SDL_EVENT_WINDOW_FIRST = SDL_EVENT_WINDOW_SHOWN,
  SDL_EVENT_WINDOW_LAST = SDL_EVENT_WINDOW_HDR_STATE_CHANGED,

  SDL_EVENT_KEY_DOWN = 0x300,
  SDL_EVENT_KEY_UP,
  SDL_EVENT_TEXT_EDITING,
  SDL_EVENT_TEXT_INPUT,
  SDL_EVENT_KEYMAP_CHANGED,
  SDL_EVENT_KEYBOARD_ADDED,
  SDL_EVENT_KEYBOARD_REMOVED,
  SDL_EVENT_TEXT_EDITING_CANDIDATES,

  SDL_EVENT_MOUSE_MOTION = 0x400,
  SDL_EVENT_MOUSE_BUTTON_DOWN,
  SDL_EVENT_MOUSE_BUTTON_UP,
  SDL_EVENT_MOUSE_WHEEL,
  SDL_EVENT_MOUSE_ADDED,
  SDL_EVENT_MOUSE_REMOVED,

  /* Joystick, gamepad, sensor, pen and camera values have no member of their own in SDL_Event, so
     just the type and the common fields can be read for them. */
  SDL_EVENT_JOYSTICK_AXIS_MOTION = 0x600,
  SDL_EVENT_GAMEPAD_AXIS_MOTION = 0x650,

  SDL_EVENT_FINGER_DOWN = 0x700,
  SDL_EVENT_FINGER_UP,
  SDL_EVENT_FINGER_MOTION,
  SDL_EVENT_FINGER_CANCELED,

  SDL_EVENT_CLIPBOARD_UPDATE = 0x900,

  SDL_EVENT_DROP_FILE = 0x1000,
  SDL_EVENT_DROP_TEXT,
  SDL_EVENT_DROP_BEGIN,
  SDL_EVENT_DROP_COMPLETE,
  SDL_EVENT_DROP_POSITION,

  SDL_EVENT_AUDIO_DEVICE_ADDED = 0x1100,
  SDL_EVENT_AUDIO_DEVICE_REMOVED,
  SDL_EVENT_AUDIO_DEVICE_FORMAT_CHANGED,

  SDL_EVENT_SENSOR_UPDATE = 0x1200,
  SDL_EVENT_PEN_PROXIMITY_IN = 0x1300,
  SDL_EVENT_CAMERA_DEVICE_ADDED = 0x1400,

  SDL_EVENT_RENDER_TARGETS_RESET = 0x2000,
  SDL_EVENT_RENDER_DEVICE_RESET,
  SDL_EVENT_RENDER_DEVICE_LOST,

  SDL_EVENT_PRIVATE0 = 0x4000,
  SDL_EVENT_PRIVATE1,
  SDL_EVENT_PRIVATE2,
  SDL_EVENT_PRIVATE3,

  SDL_EVENT_POLL_SENTINEL = 0x7F00,

  /* Application events take 0x8000 to 0xFFFF, which leaves room for 32768 types. SDL_EVENT_LAST
     closes that range and also serves as the upper bound when every event is wanted. */
  SDL_EVENT_USER = 0x8000,

  SDL_EVENT_LAST = 0xFFFF,

  /* Not an event: it makes the enum need 32 bits, so that an SDL_EventType field has the same size
     as the Uint32 type that overlaps it in the union. */
  SDL_EVENT_ENUM_PADDING = 0x7FFFFFFF
} SDL_EventType;

/* The header that the other event structs repeat: type at offset 0, reserved at 4 and timestamp at
   8. Code can therefore read these through `common` before it knows which member applies. A new
   event struct must begin with the same three fields. */
typedef struct SDL_CommonEvent {
  Uint32 type;
  Uint32 reserved;
  Uint64 timestamp; /* nanoseconds, SDL_GetTicksNS() */
} SDL_CommonEvent;

typedef struct SDL_DisplayEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_DisplayID displayID;
  Sint32 data1;
  Sint32 data2;
} SDL_DisplayEvent;

typedef struct SDL_WindowEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_WindowID windowID;
  /* The meaning of data1 and data2 depends on the type: for a move they are the new x and y, for a
     resize the new width and height. */
  Sint32 data1;
  Sint32 data2;
} SDL_WindowEvent;

typedef struct SDL_KeyboardDeviceEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_KeyboardID which;
} SDL_KeyboardDeviceEvent;

typedef struct SDL_KeyboardEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_WindowID windowID;
  SDL_KeyboardID which;
  /* The scancode names the physical key position, while `key` is what the layout makes of it. Use
     the scancode for position-based controls and `key` for shortcuts named by letter. */
  SDL_Scancode scancode;
  SDL_Keycode key;
  SDL_Keymod mod;
  Uint16 raw;
  bool down;
  /* True for the extra key-down events sent while a key is held; skip these where one press must
     act once. */
  bool repeat;
} SDL_KeyboardEvent;

typedef struct SDL_TextEditingEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_WindowID windowID;
  /* The event holds just a pointer, so copying an SDL_Event does not copy the text. Code that
     needs the text later must duplicate it while handling the event. */
  const char *text;
  Sint32 start;
  Sint32 length;
} SDL_TextEditingEvent;

typedef struct SDL_TextEditingCandidatesEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_WindowID windowID;
  /* An array of num_candidates strings, shared in the same way as `text` above. A
     selected_candidate of -1 means that none is selected. */
  const char *const *candidates;
  Sint32 num_candidates;
  Sint32 selected_candidate;
  bool horizontal;
  Uint8 padding1;
  Uint8 padding2;
  Uint8 padding3;
} SDL_TextEditingCandidatesEvent;

typedef struct SDL_TextInputEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_WindowID windowID;
  const char *text;
} SDL_TextInputEvent;

typedef struct SDL_MouseDeviceEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_MouseID which;
} SDL_MouseDeviceEvent;

typedef struct SDL_MouseMotionEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_WindowID windowID;
  SDL_MouseID which;
  /* A mask of all buttons held during the motion, unlike the single button number in
     SDL_MouseButtonEvent. */
  SDL_MouseButtonFlags state;
  float x;
  float y;
  float xrel;
  float yrel;
} SDL_MouseMotionEvent;

typedef struct SDL_MouseButtonEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_WindowID windowID;
  SDL_MouseID which;
  Uint8 button;
  bool down;
  /* 1 for a single click, 2 for a double click, and so on. */
  Uint8 clicks;
  Uint8 padding;
  float x;
  float y;
} SDL_MouseButtonEvent;

typedef struct SDL_MouseWheelEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_WindowID windowID;
  SDL_MouseID which;
  float x;
  float y;
  /* Tells whether the system has reversed the scroll values; when flipped, multiply x and y by -1
     to get the usual direction. */
  SDL_MouseWheelDirection direction;
  float mouse_x;
  float mouse_y;
  /* Whole wheel steps for code that can't use fractions; x and y may hold partial steps from
     smooth scrolling. */
  Sint32 integer_x;
  Sint32 integer_y;
} SDL_MouseWheelEvent;

typedef struct SDL_AudioDeviceEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  Uint32 which; /* SDL_AudioDeviceID */
  bool recording;
  Uint8 padding1;
  Uint8 padding2;
  Uint8 padding3;
} SDL_AudioDeviceEvent;

typedef struct SDL_TouchFingerEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_TouchID touchID;
  SDL_FingerID fingerID;
  float x; /* normalised, 0...1 */
  float y;
  float dx;
  float dy;
  float pressure;
  SDL_WindowID windowID;
} SDL_TouchFingerEvent;

typedef struct SDL_QuitEvent {
  SDL_EventType type;
  Uint32 reserved;
  Uint64 timestamp;
} SDL_QuitEvent;

typedef struct SDL_UserEvent {
  /* A plain Uint32 here, as types handed out at run time are not names in SDL_EventType. */
  Uint32 type;
  Uint32 reserved;
  Uint64 timestamp;
  SDL_WindowID windowID;
  Sint32 code;
  void *data1;
  void *data2;
} SDL_UserEvent;

/* The members overlap, so check `type` first and then read just the member that belongs to it. */
typedef union SDL_Event {
  Uint32 type;
  SDL_CommonEvent common;
  SDL_DisplayEvent display;
  SDL_WindowEvent window;
  SDL_KeyboardDeviceEvent kdevice;
  SDL_KeyboardEvent key;
  SDL_TextEditingEvent edit;
  SDL_TextEditingCandidatesEvent edit_candidates;
  SDL_TextInputEvent text;
  SDL_MouseDeviceEvent mdevice;
  SDL_MouseMotionEvent motion;
  SDL_MouseButtonEvent button;
  SDL_MouseWheelEvent wheel;
  SDL_AudioDeviceEvent adevice;
  SDL_QuitEvent quit;
  SDL_UserEvent user;
  SDL_TouchFingerEvent tfinger;
  /* Sets the size that callers are compiled against. The assertions below stop the build if a
     member grows past 128 bytes, which would change the layout of event arrays. */
  Uint8 padding[128];
} SDL_Event;

#ifdef __cplusplus
static_assert(sizeof(SDL_Event) == 128, "SDL_Event is 128 bytes");
#else
_Static_assert(sizeof(SDL_Event) == 128, "SDL_Event is 128 bytes");
#endif

/* Chooses what SDL_PeepEvents does with its array: add its events to the queue, copy matching
   events out and leave them queued, or copy them out and remove them. */
typedef enum SDL_EventAction {
  SDL_ADDEVENT,
  SDL_PEEKEVENT,
  SDL_GETEVENT
} SDL_EventAction;

/* For the filter set by SDL_SetEventFilter, returning false drops the event. For a watch the
   result is ignored. */
typedef bool(SDLCALL *SDL_EventFilter)(void *userdata, SDL_Event *event);

void SDL_PumpEvents(void);
/* Works on what is already queued and gathers nothing from the system, so call SDL_PumpEvents
   first if fresh input matters. */
int SDL_PeepEvents(SDL_Event *events, int numevents, SDL_EventAction action, Uint32 minType, Uint32 maxType);
bool SDL_HasEvent(Uint32 type);
bool SDL_HasEvents(Uint32 minType, Uint32 maxType);
void SDL_FlushEvent(Uint32 type);
void SDL_FlushEvents(Uint32 minType, Uint32 maxType);
bool SDL_PollEvent(SDL_Event *event);
bool SDL_WaitEvent(SDL_Event *event);
/* The timeout is in milliseconds, whereas event timestamps are in nanoseconds. */
bool SDL_WaitEventTimeout(SDL_Event *event, Sint32 timeoutMS);
bool SDL_PushEvent(SDL_Event *event);
void SDL_SetEventFilter(SDL_EventFilter filter, void *userdata);
bool SDL_GetEventFilter(SDL_EventFilter *filter, void **userdata);
bool SDL_AddEventWatch(SDL_EventFilter filter, void *userdata);
void SDL_RemoveEventWatch(SDL_EventFilter filter, void *userdata);
void SDL_FilterEvents(SDL_EventFilter filter, void *userdata);
void SDL_SetEventEnabled(Uint32 type, bool enabled);
bool SDL_EventEnabled(Uint32 type);
/* Returns the first of numevents consecutive types, or 0 when too few are left. If nothing is
   registered yet, asking for 3 gives 0x8000, and the caller also owns 0x8001 and 0x8002. */
Uint32 SDL_RegisterEvents(int numevents);
SDL_Window *SDL_GetWindowFromEvent(const SDL_Event *event);

#ifdef __cplusplus
}
#endif

#endif
