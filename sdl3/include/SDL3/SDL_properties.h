/* Property groups: named values (pointer, string, number, float, boolean) under one ID. */
#ifndef RUXAL_SDL3_SDL_PROPERTIES_H
#define RUXAL_SDL3_SDL_PROPERTIES_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0 is never a group; it is what SDL_CreateProperties returns on failure. */
typedef Uint32 SDL_PropertiesID;

typedef enum SDL_PropertyType {
  SDL_PROPERTY_TYPE_INVALID,
  SDL_PROPERTY_TYPE_POINTER,
  SDL_PROPERTY_TYPE_STRING,
  SDL_PROPERTY_TYPE_NUMBER,
  SDL_PROPERTY_TYPE_FLOAT,
  SDL_PROPERTY_TYPE_BOOLEAN
} SDL_PropertyType;

/* Lets a group own what a pointer property refers to: it runs with the stored value when the
   property is overwritten or cleared, or its group destroyed, so the caller must not free that
   value as well. */
typedef void(SDLCALL *SDL_CleanupPropertyCallback)(void *userdata, void *value);
typedef void(SDLCALL *SDL_EnumeratePropertiesCallback)(void *userdata, SDL_PropertiesID props, const char *name);

SDL_PropertiesID SDL_GetGlobalProperties(void);
SDL_PropertiesID SDL_CreateProperties(void);
bool SDL_CopyProperties(SDL_PropertiesID src, SDL_PropertiesID dst);
/* A single get or set needs no lock. Hold one to make several of them act as one step against
   other threads, and pair each successful lock with an SDL_UnlockProperties. */
bool SDL_LockProperties(SDL_PropertiesID props);
void SDL_UnlockProperties(SDL_PropertiesID props);
bool SDL_SetPointerPropertyWithCleanup(SDL_PropertiesID props, const char *name, void *value,
                                       SDL_CleanupPropertyCallback cleanup, void *userdata);
bool SDL_SetPointerProperty(SDL_PropertiesID props, const char *name, void *value);
bool SDL_SetStringProperty(SDL_PropertiesID props, const char *name, const char *value);
bool SDL_SetNumberProperty(SDL_PropertiesID props, const char *name, Sint64 value);
bool SDL_SetFloatProperty(SDL_PropertiesID props, const char *name, float value);
bool SDL_SetBooleanProperty(SDL_PropertiesID props, const char *name, bool value);
bool SDL_HasProperty(SDL_PropertiesID props, const char *name);
SDL_PropertyType SDL_GetPropertyType(SDL_PropertiesID props, const char *name);
/* default_value comes back when the name is not set, so a stored null and a missing name look
   alike with a null default; SDL_HasProperty tells them apart. */
void *SDL_GetPointerProperty(SDL_PropertiesID props, const char *name, void *default_value);
/* The string belongs to the group: do not free it, and copy it if it must outlive the property. */
const char *SDL_GetStringProperty(SDL_PropertiesID props, const char *name, const char *default_value);
Sint64 SDL_GetNumberProperty(SDL_PropertiesID props, const char *name, Sint64 default_value);
float SDL_GetFloatProperty(SDL_PropertiesID props, const char *name, float default_value);
bool SDL_GetBooleanProperty(SDL_PropertiesID props, const char *name, bool default_value);
bool SDL_ClearProperty(SDL_PropertiesID props, const char *name);
bool SDL_EnumerateProperties(SDL_PropertiesID props, SDL_EnumeratePropertiesCallback callback, void *userdata);
void SDL_DestroyProperties(SDL_PropertiesID props);

#ifdef __cplusplus
}
#endif

#endif
