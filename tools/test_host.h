/* Shared declarations of the test host's files. */
#ifndef RUXAL_TEST_HOST_H
#define RUXAL_TEST_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "host/include/pdruxal.h"

/* Output files. */
int th_write_png(const char *path, const uint8_t *rgba, int width, int height, int stride);
int th_write_wav(const char *path, const int16_t *samples, size_t frames, int sample_rate);
int th_write_text(const char *path, const char *text);

/* Input script: one event per line, "<ms> <verb> [args]". */
typedef struct th_event {
  long at_ms;
  char verb[16];
  int a, b;
  char text[256];
} th_event;

typedef struct th_script {
  th_event *events;
  size_t count;
} th_script;

int th_read_script(const char *path, th_script *out);

/* The plug-in's functions, found by their exported names. */
typedef struct th_api {
  pdruxal_session *(*create)(const pdruxal_config *, pdruxal_log_fn, void *);
  int (*start)(pdruxal_session *);
  int (*shutdown)(pdruxal_session *, int);
  void (*destroy)(pdruxal_session *);
  void (*pointer)(pdruxal_session *, int, int);
  int (*input)(pdruxal_session *, unsigned, int);
  void (*wheel)(pdruxal_session *, int);
  void (*text)(pdruxal_session *, const char *);
  int (*command)(pdruxal_session *, int, int);
  void (*set_paused)(pdruxal_session *, int);
  const void *(*frame)(pdruxal_session *, int *, int *, int *, uint64_t *);
  void (*mix_audio)(pdruxal_session *, int16_t *, int);
  void (*info)(pdruxal_session *, pdruxal_info_record *);
  void (*diagnostics)(pdruxal_session *, pdruxal_diagnostics_record *);
  void (*frame_timing)(pdruxal_session *, pdruxal_frame_timing_stats *);
  const char *(*error)(pdruxal_session *);
  const char *(*version)(void);
  int (*dialog_request)(pdruxal_session *, char *, size_t);
  int (*answer_dialog)(pdruxal_session *, int);
  int (*take_open_url)(pdruxal_session *, char *, size_t);
} th_api;

/* Applies one script event to the session; returns 0, or -1 for an unknown verb. */
int th_apply_event(const th_api *api, pdruxal_session *session, const th_event *event);

#endif
