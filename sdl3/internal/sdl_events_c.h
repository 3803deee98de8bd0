/* Event senders of the layer that drivers call (not the public event API). */
#ifndef RUXAL_SDL3_INTERNAL_EVENTS_C_H
#define RUXAL_SDL3_INTERNAL_EVENTS_C_H

#include <SDL3/SDL_events.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The application events (SDL_EVENT_TERMINATING, LOW_MEMORY and the four background and
   foreground events) go to the event filter and watchers only, never into the queue; every
   other type is pushed. Nothing happens for a disabled type. Returns whether it was taken. */
bool SDL_SendAppEvent(SDL_EventType eventType);

/* Pushes SDL_EVENT_QUIT (time stamp now). */
bool SDL_SendQuit(void);

/* Hands an event to the filter, then the watchers; false when the filter refused it. */
bool SDL_CallEventWatchers(SDL_Event *event);

#ifdef __cplusplus
}
#endif

#endif
