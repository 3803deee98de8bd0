/* Android's log interface, served by our stand-in: lines go to a replaceable sink. */
#ifndef RUXAL_PORT_ANDROID_LOG_H
#define RUXAL_PORT_ANDROID_LOG_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The values count up from 0 to 8 and index the letter table of the default sink, so a change of
   order must be made there too. */
typedef enum android_LogPriority {
  ANDROID_LOG_UNKNOWN = 0,
  ANDROID_LOG_DEFAULT,
  ANDROID_LOG_VERBOSE,
  ANDROID_LOG_DEBUG,
  ANDROID_LOG_INFO,
  ANDROID_LOG_WARN,
  ANDROID_LOG_ERROR,
  ANDROID_LOG_FATAL,
  ANDROID_LOG_SILENT
} android_LogPriority;

int __android_log_write(int prio, const char *tag, const char *text);
int __android_log_print(int prio, const char *tag, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
/* The 0 means that only the format string is checked, as a va_list hides its arguments. */
int __android_log_vprint(int prio, const char *tag, const char *fmt, va_list ap) __attribute__((format(printf, 3, 0)));

#ifdef __cplusplus
}
#endif

#endif
