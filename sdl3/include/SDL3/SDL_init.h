/* Starting and stopping the layer's subsystems, and SDL's main thread. */
#ifndef RUXAL_SDL3_SDL_INIT_H
#define RUXAL_SDL3_SDL_INIT_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A mask of the bits below. The implied subsystems are not part of the constants: SDL_INIT_GAMEPAD
   is 0x2000 and lacks the joystick bit 0x200, so the initialising code has to add it, and then the
   events bit 0x4000. */
typedef Uint32 SDL_InitFlags;

#define SDL_INIT_AUDIO 0x00000010u    /* implies SDL_INIT_EVENTS */
#define SDL_INIT_VIDEO 0x00000020u    /* implies SDL_INIT_EVENTS */
#define SDL_INIT_JOYSTICK 0x00000200u /* implies SDL_INIT_EVENTS */
#define SDL_INIT_HAPTIC 0x00001000u
#define SDL_INIT_GAMEPAD 0x00002000u /* implies SDL_INIT_JOYSTICK */
#define SDL_INIT_EVENTS 0x00004000u
#define SDL_INIT_SENSOR 0x00008000u /* implies SDL_INIT_EVENTS */
#define SDL_INIT_CAMERA 0x00010000u /* implies SDL_INIT_EVENTS */

typedef enum SDL_AppResult {
  SDL_APP_CONTINUE,
  SDL_APP_SUCCESS,
  SDL_APP_FAILURE
} SDL_AppResult;

typedef void(SDLCALL *SDL_MainThreadCallback)(void *userdata);

#define SDL_PROP_APP_METADATA_NAME_STRING "SDL.app.metadata.name"
#define SDL_PROP_APP_METADATA_VERSION_STRING "SDL.app.metadata.version"
#define SDL_PROP_APP_METADATA_IDENTIFIER_STRING "SDL.app.metadata.identifier"

bool SDL_Init(SDL_InitFlags flags);
bool SDL_InitSubSystem(SDL_InitFlags flags);
/* Subsystems are counted, so each successful SDL_InitSubSystem needs one matching call here before
   the subsystem really stops. */
void SDL_QuitSubSystem(SDL_InitFlags flags);
SDL_InitFlags SDL_WasInit(SDL_InitFlags flags);
void SDL_Quit(void);

bool SDL_IsMainThread(void);
/* Without wait_complete the call may return before the callback has run, so userdata must outlive
   it and must not be a local variable of the caller. */
bool SDL_RunOnMainThread(SDL_MainThreadCallback callback, void *userdata, bool wait_complete);

bool SDL_SetAppMetadata(const char *appname, const char *appversion, const char *appidentifier);
bool SDL_SetAppMetadataProperty(const char *name, const char *value);
const char *SDL_GetAppMetadataProperty(const char *name);

#ifdef __cplusplus
}
#endif

#endif
