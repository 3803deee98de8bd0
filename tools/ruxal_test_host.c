/* ruxal_test_host: loads the engine plug-in with dlopen, runs one game folder and writes what the
 * host received: frames as PNG, audio as WAV, info/diagnostics/error texts, the log, dialog
 * requests and URLs.
 *
 * usage: ruxal_test_host --library PATH --out DIR [--frames N] [--time-ms N] [--save DIR]
 *        [--cache DIR] [--sample-rate HZ] [--canvas WxH] [--input SCRIPT] [--answer ID]
 *        [--default-game DIR] [--log-priority debug|info] [--font-dir DIR]
 *        [--plugin [--config NAME] [--disc-root DIR] [--psb-key N] [--custom-font PATH]
 *         [--fallback-font PATH]... [--set KEY=VALUE]...] [GAME_DIR]
 *
 * Without GAME_DIR the --default-game folder runs. Saves and the cache go to save/ and cache/
 * in the output folder unless --save and --cache name others; the game folder is only read.
 * The files a run writes into the output folder are removed first, so that none is left from
 * an earlier run (save/ and cache/ stay).
 *
 * --font-dir names the folder of fonts the engine falls back on (the create record's fallback
 * font folder, in both modes).
 *
 * The input script's waits (test_host_script.c) make the exit status 1 when one runs out; the
 * latest text layout is written to text_layout.json, and each shot's beside its picture.
 *
 * --log-priority debug puts debug-level lines into log.txt too, among them what the game
 * writes with Trace.
 *
 * --plugin drives the session through the plug-in table (test_host_plugin.c) instead of the
 * pdruxal_ functions. */
#define _DEFAULT_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "tools/test_host.h"

typedef th_options options;

static FILE *g_log;
static pthread_mutex_t g_log_mutex = PTHREAD_MUTEX_INITIALIZER;

/* Engine threads log too: one lock keeps lines whole. */
void th_log(const char *format, ...) {
  va_list args;
  va_start(args, format);
  pthread_mutex_lock(&g_log_mutex);
  FILE *f = g_log ? g_log : stderr;
  vfprintf(f, format, args);
  fflush(f);
  pthread_mutex_unlock(&g_log_mutex);
  va_end(args);
}

static void log_line(void *user, int32_t level, const char *text) {
  (void)user;
  if (g_log) th_log("%d %s\n", level, text);
}

long th_now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void th_sleep_ms(long ms) {
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

static int usage(void) {
  fprintf(stderr,
          "usage: ruxal_test_host --library PATH --out DIR [--frames N] [--time-ms N] [--save DIR]\n"
          "       [--cache DIR] [--sample-rate HZ] [--canvas WxH] [--input SCRIPT] [--answer ID]\n"
          "       [--default-game DIR] [--log-priority debug|info] [--font-dir DIR]\n"
          "       [--plugin [--config NAME] [--disc-root DIR] [--psb-key N] [--custom-font PATH]\n"
          "        [--fallback-font PATH]... [--set KEY=VALUE]...] [GAME_DIR]\n");
  return 2;
}

/* A whole decimal number (a sign only where `negative` allows one), fitting an int: "5s" or
 * "fast" is a mistaken option, refused rather than read as 5 or 0. */
static int whole_number(const char *text, int negative, long *value) {
  if (!text || (!negative && text[0] == '-') || !(isdigit((unsigned char)text[0]) || text[0] == '-')) return -1;
  char *end = NULL;
  errno = 0;
  const long v = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < INT_MIN || v > INT_MAX) return -1;
  *value = v;
  return 0;
}

static int parse(int argc, char **argv, options *o) {
  memset(o, 0, sizeof *o);
  o->time_ms = 3000;
  o->sample_rate = 48000;
  o->answer = -1;
  long number = 0;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    const char *v = i + 1 < argc ? argv[i + 1] : NULL;
    if (a[0] != '-') {
      o->game = a;
      continue;
    }
    if (!strcmp(a, "--plugin")) {
      o->plugin = 1;
      continue;
    }
    if (!v) return -1;
    ++i;
    if (!strcmp(a, "--library")) o->library = v;
    else if (!strcmp(a, "--out")) o->out = v;
    else if (!strcmp(a, "--frames")) {
      if (whole_number(v, 0, &number) != 0) return -1;
      o->frames = number;
    } else if (!strcmp(a, "--time-ms")) {
      if (whole_number(v, 0, &number) != 0) return -1;
      o->time_ms = number;
    }
    else if (!strcmp(a, "--default-game")) o->default_game = v;
    else if (!strcmp(a, "--font-dir")) o->font_dir = v;
    else if (!strcmp(a, "--log-priority")) {
      if (strcmp(v, "debug") != 0 && strcmp(v, "info") != 0) return -1;
      o->log_priority = v;
    }
    else if (!strcmp(a, "--save")) o->save = v;
    else if (!strcmp(a, "--cache")) o->cache = v;
    else if (!strcmp(a, "--sample-rate")) {
      if (whole_number(v, 0, &number) != 0) return -1;
      o->sample_rate = (int)number;
    }
    else if (!strcmp(a, "--canvas")) {
      if (sscanf(v, "%dx%d", &o->canvas_w, &o->canvas_h) != 2) return -1;
    } else if (!strcmp(a, "--input")) o->input = v;
    else if (!strcmp(a, "--answer")) {
      if (whole_number(v, 1, &number) != 0) return -1;
      o->answer = (int)number;
    }
    else if (!strcmp(a, "--config")) o->config_name = v;
    else if (!strcmp(a, "--disc-root")) o->disc_root = v;
    else if (!strcmp(a, "--psb-key")) o->psb_key = v;
    else if (!strcmp(a, "--custom-font")) o->custom_font = v;
    else if (!strcmp(a, "--fallback-font")) {
      if (o->fallback_font_count == (int)(sizeof o->fallback_fonts / sizeof o->fallback_fonts[0])) return -1;
      o->fallback_fonts[o->fallback_font_count++] = v;
    } else if (!strcmp(a, "--set")) {
      if (o->set_option_count == (int)(sizeof o->set_options / sizeof o->set_options[0]) || !strchr(v, '='))
        return -1;
      o->set_options[o->set_option_count++] = v;
    } else return -1;
  }
  if (!o->game) o->game = o->default_game;
  return o->library && o->out && o->game ? 0 : -1;
}

#define LOAD(field, name)                                              \
  do {                                                                 \
    *(void **)(&api->field) = dlsym(lib, name);                        \
    if (!api->field) {                                                 \
      fprintf(stderr, "ruxal_test_host: %s is missing\n", name);       \
      return -1;                                                       \
    }                                                                  \
  } while (0)

static int load_api(void *lib, th_api *api) {
  LOAD(create, "pdruxal_create");
  LOAD(start, "pdruxal_start");
  LOAD(shutdown, "pdruxal_shutdown");
  LOAD(destroy, "pdruxal_destroy");
  LOAD(pointer, "pdruxal_pointer");
  LOAD(input, "pdruxal_input");
  LOAD(wheel, "pdruxal_wheel");
  LOAD(text, "pdruxal_text");
  LOAD(command, "pdruxal_command");
  LOAD(set_paused, "pdruxal_set_paused");
  LOAD(frame, "pdruxal_frame");
  LOAD(mix_audio, "pdruxal_mix_audio");
  LOAD(info, "pdruxal_info");
  LOAD(diagnostics, "pdruxal_diagnostics");
  LOAD(frame_timing, "pdruxal_frame_timing");
  LOAD(error, "pdruxal_error");
  LOAD(version, "pdruxal_version");
  LOAD(dialog_request, "pdruxal_dialog_request");
  LOAD(answer_dialog, "pdruxal_answer_dialog");
  LOAD(take_open_url, "pdruxal_take_open_url");
  LOAD(copy_text_layout, "pdruxal_copy_text_layout_json");
  return 0;
}

void th_out_path(char *buf, size_t size, const char *dir, const char *name) {
  snprintf(buf, size, "%s/%s", dir, name);
}

static void write_state(const th_api *api, pdruxal_session *s, const char *dir, int start_rc, int shutdown_rc,
                        const th_frame_list *frames) {
  pdruxal_info_record i;
  pdruxal_diagnostics_record d;
  pdruxal_frame_timing_stats t;
  memset(&i, 0, sizeof i);
  memset(&d, 0, sizeof d);
  api->info(s, &i);
  api->diagnostics(s, &d);
  api->frame_timing(s, &t);
  char path[4096];
  char text[8192];
  snprintf(text, sizeof text,
           "start=%d\nshutdown=%d\nframeWidth=%d\nframeHeight=%d\nrunning=%d\npaused=%d\nexitCode=%d\n"
           "framesReadBack=%llu\nframeSequence=%llu\nsaveGeneration=%llu\nwarnings=%llu\nerrors=%llu\n"
           "framesWritten=%ld\nframesMissed=%llu\n",
           start_rc, shutdown_rc, i.frameWidth, i.frameHeight, i.running, i.paused, i.exitCode,
           (unsigned long long)i.framesReadBack, (unsigned long long)i.frameSequence,
           (unsigned long long)i.saveGeneration, (unsigned long long)i.warnings, (unsigned long long)i.errors,
           frames->written, (unsigned long long)th_frames_missed(frames, i.frameSequence));
  th_out_path(path, sizeof path, dir, "info.txt");
  th_write_text(path, text);
  snprintf(text, sizeof text,
           "title=%s\ngameId=%s\nentryScript=%s\nconfigSource=%s\ncompatibilityProfile=%s\nlastError=%s\n"
           "lastWarning=%s\nrendererName=%s\nwindowCount=%d\nexitCode=%d\nscriptRunning=%d\n"
           "framesPublished=%llu\naudibleFramesPulled=%llu\nmessageCount=%llu\nmessageName=%s\nmessageText=%s\n"
           "intervalCount=%llu\nintervalP50Ms=%.2f\nreadbackMeanMs=%.3f\n",
           d.title, d.gameId, d.entryScript, d.configSource, d.compatibilityProfile, d.lastError, d.lastWarning,
           d.rendererName, d.windowCount, d.exitCode, d.scriptRunning, (unsigned long long)d.framesPublished,
           (unsigned long long)d.audibleFramesPulled, (unsigned long long)d.messageCount, d.messageName,
           d.messageText, (unsigned long long)t.interval_count, t.interval_p50_ms, t.readback_mean_ms);
  th_out_path(path, sizeof path, dir, "diagnostics.txt");
  th_write_text(path, text);
  snprintf(text, sizeof text, "%s\n", api->error(s));
  th_out_path(path, sizeof path, dir, "error.txt");
  th_write_text(path, text);
}

/* True when `path` is `folder` or lies below it (both resolved). */
static int is_inside(const char *path, const char *folder) {
  const size_t n = strlen(folder);
  return strncmp(path, folder, n) == 0 && (path[n] == '\0' || path[n] == '/' || (n == 1 && folder[0] == '/'));
}

/* The game folder resolved; a clear message and 0 when it is missing or not a folder. */
static int resolve_game(const char *given, char *game, size_t size) {
  struct stat st;
  if (stat(given, &st) != 0) {
    fprintf(stderr, "ruxal_test_host: the game folder %s does not exist (%s)\n", given, strerror(errno));
    return 0;
  }
  if (!S_ISDIR(st.st_mode)) {
    fprintf(stderr, "ruxal_test_host: %s is a file, not a game folder: give the folder that holds the game\n",
            given);
    return 0;
  }
  char resolved[PATH_MAX];
  if (!realpath(given, resolved) || strlen(resolved) >= size) {
    fprintf(stderr, "ruxal_test_host: cannot resolve %s\n", given);
    return 0;
  }
  memcpy(game, resolved, strlen(resolved) + 1);
  return 1;
}

/* The absolute form of a folder that may not exist yet: its parent resolved, its name kept.
 * Falls back to the path as given when the parent cannot be resolved either. */
static void planned_path(const char *path, char *out, size_t size) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved)) {
    snprintf(out, size, "%s", resolved);
    return;
  }
  char parent[PATH_MAX];
  snprintf(parent, sizeof parent, "%s", path);
  char *slash = strrchr(parent, '/');
  const char *name = slash ? slash + 1 : parent;
  if (slash == parent) {
    snprintf(out, size, "/%s", name);
  } else if (slash) {
    *slash = '\0';
    if (!realpath(parent, resolved) || snprintf(out, size, "%s/%s", resolved, name) >= (int)size) {
      snprintf(out, size, "%s", path);
    }
  } else if (!realpath(".", resolved) || snprintf(out, size, "%s/%s", resolved, name) >= (int)size) {
    snprintf(out, size, "%s", path);
  }
}

/* --save/--cache, or save/ and cache/ in the output folder. Refused (before anything is made)
 * when it would lie inside the game folder, which the engine only reads. */
static int writable_folder(char *buf, size_t size, const char *given, const char *out, const char *name,
                           const char *game) {
  if (given) {
    planned_path(given, buf, size);
  } else {
    char folder[PATH_MAX];
    planned_path(out, folder, sizeof folder);
    if (snprintf(buf, size, "%s/%s", folder, name) >= (int)size) {
      fprintf(stderr, "ruxal_test_host: the output folder's path is too long\n");
      return 0;
    }
  }
  if (is_inside(buf, game)) {
    fprintf(stderr,
            "ruxal_test_host: the %s folder %s lies inside the game folder %s, which the engine only reads: "
            "choose %s elsewhere\n",
            name, buf, game, given ? (strcmp(name, "save") == 0 ? "--save" : "--cache") : "--out");
    return 0;
  }
  return 1;
}

static int run_functions(void *lib, const options *o, const char *game, const char *save, const char *cache,
                         const th_script *script);

/* True for the name of a file that a run writes into the output folder. */
static int is_run_output(const char *name) {
  static const char *const fixed[] = {"info.txt",     "diagnostics.txt", "error.txt",        "log.txt",
                                      "audio.wav",    "inspect.json",    "summary.json",     "text_layout.json",
                                      "frames.txt"};
  for (size_t i = 0; i < sizeof fixed / sizeof fixed[0]; ++i) {
    if (strcmp(name, fixed[i]) == 0) return 1;
  }
  /* The frames (frame_NNNN.png) and the named shots of any script with their text layouts: a
   * shot an earlier script took would otherwise pass for this run's picture. */
  static const char layout[] = ".text_layout.json";
  const size_t n = strlen(name), l = sizeof layout - 1;
  return (n > 4 && strcmp(name + n - 4, ".png") == 0) || (n > l && strcmp(name + n - l, layout) == 0);
}

/* Marks a folder as one this host writes its runs into. */
#define RUN_OUTPUT_MARKER ".ruxal-test-host-output"

/* Removes the files of an earlier run (only those this host writes, only plain files, and only
 * in a folder that an earlier run marked: a folder of the user's own keeps its log.txt), then
 * marks the folder. */
static void clear_run_output(const char *dir) {
  char marker[4096];
  th_out_path(marker, sizeof marker, dir, RUN_OUTPUT_MARKER);
  struct stat mark;
  const int marked = lstat(marker, &mark) == 0 && S_ISREG(mark.st_mode);
  if (!marked) {
    th_write_text(marker, "Output of ruxal_test_host: its files are replaced on every run.\n");
    return;
  }
  DIR *d = opendir(dir);
  if (!d) return;
  struct dirent *entry;
  char path[4096];
  while ((entry = readdir(d)) != NULL) {
    if (!is_run_output(entry->d_name)) continue;
    th_out_path(path, sizeof path, dir, entry->d_name);
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISREG(st.st_mode)) unlink(path);
  }
  closedir(d);
}

int main(int argc, char **argv) {
  options o;
  if (parse(argc, argv, &o) != 0) return usage();
  char game[PATH_MAX];
  if (!resolve_game(o.game, game, sizeof game)) return 1;
  char save[PATH_MAX], cache[PATH_MAX];
  if (!writable_folder(save, sizeof save, o.save, o.out, "save", game) ||
      !writable_folder(cache, sizeof cache, o.cache, o.out, "cache", game)) {
    return 1;
  }
  mkdir(o.out, 0755);
  struct stat out_folder;
  if (stat(o.out, &out_folder) != 0 || !S_ISDIR(out_folder.st_mode)) {
    fprintf(stderr, "ruxal_test_host: cannot make the output folder %s\n", o.out);
    return 1;
  }
  clear_run_output(o.out);
  mkdir(save, 0755);
  mkdir(cache, 0755);
  /* The library reads it when the session starts. */
  if (o.log_priority) setenv("RUXALTEZ_LOG_PRIORITY", o.log_priority, 1);
  char path[4096];
  th_out_path(path, sizeof path, o.out, "log.txt");
  g_log = fopen(path, "w");
  if (!g_log) {
    fprintf(stderr, "ruxal_test_host: cannot write %s\n", path);
    return 1;
  }

  int status = 1;
  th_script script = {NULL, 0};
  void *lib = dlopen(o.library, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "ruxal_test_host: %s\n", dlerror());
  } else {
    const int read = o.input ? th_read_script(o.input, &script) : 0;
    if (read > 0) {
      fprintf(stderr, "ruxal_test_host: %s line %d is longer than %d bytes\n", o.input, read, TH_SCRIPT_LINE_MAX);
      th_log("input script %s line %d is longer than %d bytes: refused\n", o.input, read, TH_SCRIPT_LINE_MAX);
    } else if (read < 0) {
      /* A run without the events asked for would pass for one that had them. */
      fprintf(stderr, "ruxal_test_host: cannot read %s\n", o.input);
      th_log("input script %s cannot be read: refused\n", o.input);
    }
    if (read == 0) {
      status = o.plugin ? th_run_plugin(lib, &o, game, save, cache, &script)
                        : run_functions(lib, &o, game, save, cache, &script);
    }
  }
  free(script.events);
  if (g_log && fclose(g_log) != 0) {
    fprintf(stderr, "ruxal_test_host: cannot write %s\n", path);
    if (status == 0) status = 1;
  }
  const char *first = NULL;
  const int failures = th_output_failures(&first);
  if (failures > 0) {
    fprintf(stderr, "ruxal_test_host: %d output file(s) could not be written, the first %s\n", failures, first);
    if (status == 0) status = 1;
  }
  /* The run's report is on stdout: one the caller never got is a failed run. */
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "ruxal_test_host: cannot write the standard output\n");
    if (status == 0) status = 1;
  }
  return status;
}

/* The latest non-empty text layout of the session: it clears the document when the game ends. */
typedef struct layout_copy {
  char *text;
  uint64_t sequence;
} layout_copy;

static void take_layout(const th_api *api, pdruxal_session *s, layout_copy *layout) {
  uint64_t sequence = 0;
  const int length = api->copy_text_layout(s, &sequence, NULL, 0);
  if (length <= 0 || sequence == layout->sequence) return;
  char *text = malloc((size_t)length + 1);
  if (text && api->copy_text_layout(s, &sequence, text, (size_t)length + 1) == length) {
    free(layout->text);
    layout->text = text;
    layout->sequence = sequence;
  } else {
    free(text); /* changed in between: taken on the next round */
  }
}

typedef struct direct_sender {
  const th_api *api;
  pdruxal_session *session;
} direct_sender;

static int send_direct(void *user, const th_event *e) {
  const direct_sender *d = user;
  return th_apply_event(d->api, d->session, e);
}

/* Runs the session through the pdruxal_ functions; returns the exit status. */
static int run_functions(void *lib, const options *opts, const char *game, const char *save, const char *cache,
                         const th_script *script) {
  const options o = *opts;
  char path[4096];
  th_api api;
  if (load_api(lib, &api) != 0) return 1;
  printf("%s\n", api.version());
  pdruxal_config config;
  memset(&config, 0, sizeof config);
  config.game_root = game;
  config.save_root = save;
  config.cache_root = cache;
  config.fallback_font_dir = o.font_dir;
  config.sample_rate = o.sample_rate;
  config.canvas_width = o.canvas_w;
  config.canvas_height = o.canvas_h;
  pdruxal_session *s = api.create(&config, log_line, NULL);
  if (!s) {
    fprintf(stderr, "ruxal_test_host: create failed: %s\n", api.error(NULL));
    th_out_path(path, sizeof path, o.out, "error.txt");
    th_write_text(path, api.error(NULL));
    return 1;
  }

  const int start_rc = api.start(s);
  printf("start=%d%s%s\n", start_rc, start_rc ? " error=" : "", start_rc ? api.error(s) : "");
  int16_t *audio = NULL;
  size_t audio_frames = 0, audio_capacity = 0;
  int audio_lost = 0;
  long frames_written = 0;
  uint64_t last_sequence = 0;
  th_frame_list frame_list;
  th_frame_list_open(&frame_list, o.out);
  direct_sender sender = {&api, s};
  th_script_run run;
  th_script_begin(&run, script, o.out, send_direct, &sender);
  th_frame_copy latest = {NULL, 0, 0, 0, -1};
  layout_copy layout = {NULL, 0};
  const long begin = th_now_ms();
  long next_audio = begin;
  const int chunk = o.sample_rate > 0 ? o.sample_rate / 100 : 0;
  char buffer[2048];
  th_round round;
  memset(&round, 0, sizeof round);
  round.last_frame_ms = -1;
  while (start_rc == 0) {
    const long t = th_now_ms() - begin;
    int w = 0, h = 0, stride = 0;
    uint64_t seq = 0;
    const void *pixels = api.frame(s, &w, &h, &stride, &seq);
    if (pixels && seq != last_sequence) {
      last_sequence = seq;
      snprintf(buffer, sizeof buffer, "frame_%04ld.png", frames_written);
      th_out_path(path, sizeof path, o.out, buffer);
      th_write_png(path, pixels, w, h, stride);
      th_frame_list_add(&frame_list, buffer, seq);
      ++frames_written;
      if (th_keep_frame(&latest, pixels, w, h, stride, t) == 0) round.last_frame_ms = t;
    }
    if (chunk > 0 && th_now_ms() >= next_audio) {
      next_audio += 10;
      if (audio_frames + (size_t)chunk > audio_capacity) {
        audio_capacity = (audio_capacity + (size_t)chunk) * 2;
        int16_t *grown = realloc(audio, audio_capacity * 4);
        if (!grown) {
          fprintf(stderr, "ruxal_test_host: out of memory for the audio; the run ends here\n");
          audio_lost = 1;
          break;
        }
        audio = grown;
      }
      api.mix_audio(s, audio + audio_frames * 2, chunk);
      audio_frames += (size_t)chunk;
    }
    take_layout(&api, s, &layout);
    round.now_ms = t;
    round.layout = layout.text;
    round.frame = latest.pixels;
    round.width = latest.width;
    round.height = latest.height;
    round.stride = latest.width * 4;
    round.audio_frames = audio_frames;
    th_script_step(&run, &round);
    if (api.dialog_request(s, buffer, sizeof buffer) == 1) {
      th_log("dialog %s\n", buffer);
      if (o.answer >= 0) api.answer_dialog(s, o.answer);
    }
    while (api.take_open_url(s, buffer, sizeof buffer) == 1) {
      th_log("open-url %s\n", buffer);
    }
    pdruxal_info_record info;
    api.info(s, &info);
    pdruxal_diagnostics_record d;
    api.diagnostics(s, &d);
    if (info.running == 0 && d.scriptRunning == 0 && t > 50) {
      printf("game ended: exit_code=%d\n", info.exitCode);
      break;
    }
    if ((o.frames > 0 && frames_written >= o.frames) || t >= o.time_ms) break;
    th_sleep_ms(1);
  }
  round.now_ms = th_now_ms() - begin;
  const int script_status = th_script_finish(&run, &round);

  const int shutdown_rc = api.shutdown(s, 5000);
  th_frame_list_close(&frame_list);
  write_state(&api, s, o.out, start_rc, shutdown_rc, &frame_list);
  th_out_path(path, sizeof path, o.out, "audio.wav");
  th_write_wav(path, audio, audio_frames, o.sample_rate > 0 ? o.sample_rate : 48000);
  if (layout.text) {
    th_out_path(path, sizeof path, o.out, "text_layout.json");
    th_write_text(path, layout.text);
  }
  printf("frames=%ld audio_frames=%zu error=%s\n", frames_written, audio_frames, api.error(s));
  printf("session stopped: shutdown=%d\n", shutdown_rc);
  api.destroy(s);
  free(audio);
  free(latest.pixels);
  free(layout.text);
  return start_rc == 0 && shutdown_rc == 0 && script_status == 0 && !audio_lost ? 0 : 1;
}
