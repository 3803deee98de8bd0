/* Shared declarations of the test host's files. */
#ifndef RUXAL_TEST_HOST_H
#define RUXAL_TEST_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "host/include/pdruxal.h"

/* Command line of the test host. */
typedef struct th_options {
  const char *library, *out, *game, *default_game, *save, *cache, *input;
  const char *log_priority; /* "debug" or "info" (NULL: the library's default) */
  long frames, time_ms;
  int sample_rate, canvas_w, canvas_h, answer;
  /* --plugin mode: the table entry instead of the pdruxal_ functions. */
  int plugin;
  const char *config_name, *disc_root, *psb_key, *custom_font;
  const char *fallback_fonts[8];
  int fallback_font_count;
  const char *set_options[16]; /* "KEY=VALUE" for the set-option slot */
  int set_option_count;
} th_options;

/* Shared helpers of main. */
long th_now_ms(void);
void th_sleep_ms(long ms);
void th_out_path(char *buf, size_t size, const char *dir, const char *name);
/* The log file of the run (may be null) and its writer, safe from any thread. */
void th_log(const char *format, ...) __attribute__((format(printf, 1, 2)));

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

/* --plugin mode: runs the whole session through the plug-in table; returns the exit status. */
int th_run_plugin(void *library, const th_options *options, const char *game, const char *save,
                  const char *cache, const th_script *script);

#endif
