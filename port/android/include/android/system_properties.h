/* Android's system-property reader, served by our stand-in table. */
#ifndef RUXAL_PORT_ANDROID_SYSTEM_PROPERTIES_H
#define RUXAL_PORT_ANDROID_SYSTEM_PROPERTIES_H

#define PROP_NAME_MAX 32
#define PROP_VALUE_MAX 92

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the property's value (at most PROP_VALUE_MAX bytes with its NUL) and returns its
   length; a missing property reads as the empty string. */
int __system_property_get(const char *name, char *value);

#ifdef __cplusplus
}
#endif

#endif
