/* Shared declarations of the test host's files. */
#ifndef RUXAL_TEST_HOST_H
#define RUXAL_TEST_HOST_H

#include <stddef.h>
#include <stdio.h>
#include <stdint.h>

#include "host/include/pdruxal.h"

/* Command line of the test host. */
typedef struct th_options {
  const char *library, *out, *game, *default_game, *save, *cache, *input;
  const char *font_dir; /* the create record's fallback font folder (NULL: none) */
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
/* A file written to a new temporary beside `path` (`temporary` receives its name) and renamed
 * over it by th_finish_staged once whole. The open gives the temporary opened for writing, or
 * NULL. */
FILE *th_open_staged(const char *path, char *temporary, size_t size);
/* Closes the temporary and, when every write went through (rc 0) and f is there, syncs it,
 * renames it over `path` and syncs the folder; otherwise removes it and counts the failure. The
 * result: 0 or -1. */
int th_finish_staged(FILE *f, const char *temporary, const char *path, int rc);
/* How many output files could not be written so far, and the first of them. */
int th_output_failures(const char **first);

/* frames.txt: one line a written frame, its file's name and the sequence number the library
 * published it with, so that frames the polling did not catch show as gaps. */
typedef struct th_frame_list {
  void *file; /* FILE *, null when it cannot be written (the frames are still counted) */
  long written;
  int failed; /* a line did not go through: the list is not put in place */
  char path[4096];
  char temporary[4112];
} th_frame_list;
void th_frame_list_open(th_frame_list *list, const char *dir);
void th_frame_list_add(th_frame_list *list, const char *name, uint64_t sequence);
void th_frame_list_close(th_frame_list *list);
/* Published frames (the newest sequence number: the library numbers them from 1) that no
 * written file holds. */
uint64_t th_frames_missed(const th_frame_list *list, uint64_t published);

/* Input script: one event per line, "<ms> <verb> [args]" or "+<ms> <verb> [args]" (that long
 * after the previous event). */
typedef struct th_event {
  long at_ms;
  int relative; /* at_ms counts from the previous event */
  int line;     /* in the script file */
  char verb[16];
  int a, b;
  char text[256];
} th_event;

typedef struct th_script {
  th_event *events;
  size_t count;
} th_script;

/* The longest script line, its newline included. */
#define TH_SCRIPT_LINE_MAX 511

/* 0, -1 when the file cannot be read or memory runs out, or the number (> 0) of a line longer
 * than TH_SCRIPT_LINE_MAX (nothing is kept). */
int th_read_script(const char *path, th_script *out);

/* What a run has seen so far, handed to the script each round. */
typedef struct th_round {
  long now_ms;          /* since the session started */
  const char *layout;   /* the latest non-empty text-layout document, or NULL */
  long last_frame_ms;   /* when the latest new frame arrived, -1 before any */
  const uint8_t *frame; /* the latest frame (RGBA), or NULL */
  int width, height, stride;
  size_t audio_frames;  /* audio frames pulled so far */
} th_round;

/* Sends one input event to the session; 0, or -1 when it cannot be sent. */
typedef int (*th_send_fn)(void *user, const th_event *event);

/* Walks a script through a run: input events go to `send`, waits hold the events after them,
 * shots are written into `out_dir`. */
typedef struct th_script_run {
  const th_script *script;
  const char *out_dir;
  th_send_fn send;
  void *user;
  size_t next;
  long previous_ms; /* when the previous event was done */
  int failed;       /* a wait ran out or a shot could not be written */
} th_script_run;

void th_script_begin(th_script_run *run, const th_script *script, const char *out_dir, th_send_fn send, void *user);
/* Does every event that is due and not held by a wait. */
void th_script_step(th_script_run *run, const th_round *round);
/* At the end of the run: a wait still pending has run out (logged). 0, or 1 when a wait ran out
 * or a shot failed. */
int th_script_finish(th_script_run *run, const th_round *round);
/* Keeps a copy of a new frame for the rounds; returns 0, -1 when memory runs out. */
typedef struct th_frame_copy {
  uint8_t *pixels;
  size_t capacity;
  int width, height;
  long at_ms;
} th_frame_copy;
int th_keep_frame(th_frame_copy *copy, const uint8_t *rgba, int width, int height, int stride, long now_ms);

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
  int (*copy_text_layout)(pdruxal_session *, uint64_t *, char *, size_t);
} th_api;

/* Applies one script event to the session; returns 0, or -1 for an unknown verb. */
int th_apply_event(const th_api *api, pdruxal_session *session, const th_event *event);

/* --plugin mode: runs the whole session through the plug-in table; returns the exit status. */
int th_run_plugin(void *library, const th_options *options, const char *game, const char *save,
                  const char *cache, const th_script *script);

#endif
