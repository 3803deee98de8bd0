/* --plugin mode of the test host: the session is driven only through the table that
 * pd_android_engine_plugin_v1 returns, the way the Android host application drives it. The
 * outputs are those of the flat mode (frames as PNG, audio.wav, log.txt) plus inspect.json,
 * info.txt, error.txt, summary.json and the last text layout (text_layout.json), each when the
 * engine gave one. */
#ifndef _DEFAULT_SOURCE
#define _DEFAULT_SOURCE
#endif
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host/include/pd_android_engine_plugin.h"
#include "tools/test_host.h"

/* A growable text buffer; on allocation failure it stops growing and reports it. */
typedef struct text_buf {
  char *data;
  size_t length, capacity;
  int failed;
} text_buf;

static void tb_append(text_buf *b, const char *bytes, size_t n) {
  if (b->failed) return;
  if (b->length + n + 1 > b->capacity) {
    size_t capacity = b->capacity ? b->capacity : 256;
    while (capacity < b->length + n + 1) capacity *= 2;
    char *grown = realloc(b->data, capacity);
    if (!grown) {
      b->failed = 1;
      return;
    }
    b->data = grown;
    b->capacity = capacity;
  }
  memcpy(b->data + b->length, bytes, n);
  b->length += n;
  b->data[b->length] = '\0';
}

static void tb_puts(text_buf *b, const char *text) { tb_append(b, text, strlen(text)); }

/* A JSON string literal: quotes, backslashes and control bytes escaped; UTF-8 passes. */
static void tb_json_string(text_buf *b, const char *text) {
  tb_puts(b, "\"");
  for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
    char escaped[8];
    switch (*p) {
      case '"': tb_puts(b, "\\\""); break;
      case '\\': tb_puts(b, "\\\\"); break;
      case '\n': tb_puts(b, "\\n"); break;
      case '\r': tb_puts(b, "\\r"); break;
      case '\t': tb_puts(b, "\\t"); break;
      default:
        if (*p < 0x20) {
          snprintf(escaped, sizeof escaped, "\\u%04x", *p);
          tb_puts(b, escaped);
        } else {
          tb_append(b, (const char *)p, 1);
        }
    }
  }
  tb_puts(b, "\"");
}

static void tb_member(text_buf *b, const char *key, const char *value) {
  tb_puts(b, b->length > 1 ? "," : "");
  tb_json_string(b, key);
  tb_puts(b, ":");
  tb_json_string(b, value);
}

/* The create options from the command line. The PSB key is a secret: with_key 0 gives the copy
 * that may be logged. */
static char *build_options(const th_options *o, int with_key) {
  text_buf b = {NULL, 0, 0, 0};
  tb_puts(&b, "{");
  if (o->config_name) tb_member(&b, "config_name", o->config_name);
  if (o->disc_root) tb_member(&b, "disc_root", o->disc_root);
  if (o->psb_key && with_key) tb_member(&b, "psb_key", o->psb_key);
  if (o->custom_font) tb_member(&b, "custom_font_path", o->custom_font);
  if (o->fallback_font_count > 0) {
    tb_puts(&b, b.length > 1 ? "," : "");
    tb_puts(&b, "\"system_fallback_fonts\":[");
    for (int i = 0; i < o->fallback_font_count; ++i) {
      if (i > 0) tb_puts(&b, ",");
      tb_json_string(&b, o->fallback_fonts[i]);
    }
    tb_puts(&b, "]");
  }
  tb_puts(&b, "}");
  if (b.failed) {
    free(b.data);
    return NULL;
  }
  return b.data;
}

/* What the host callbacks saw; they run on the polling thread except the log. */
typedef struct host_state {
  char *request; /* the last "host_request" not yet answered */
  int ended_error, ended_exit;
} host_state;

static void on_log(void *user, int32_t level, const char *tag, const char *text) {
  (void)user;
  th_log("%d [%s] %s\n", level, tag ? tag : "", text ? text : "");
}

static void on_event(void *user, const char *name, const char *json) {
  host_state *state = user;
  if (!name || !json) return;
  th_log("event %s %s\n", name, json);
  if (strcmp(name, "host_request") == 0) {
    free(state->request);
    state->request = strdup(json);
  } else if (strcmp(name, "error") == 0) {
    state->ended_error = 1;
  } else if (strcmp(name, "request_exit") == 0) {
    state->ended_exit = 1;
  }
}

static void on_open_url(void *user, const char *url) {
  (void)user;
  th_log("open-url %s\n", url ? url : "");
}

/* Windows virtual keys of the script to the USB keyboard usages the input-record slot takes. */
static int usage_of_virtual_key(int vk) {
  static const struct {
    int vk, usage;
  } keys[] = {{13, 40}, {27, 41}, {8, 42}, {9, 43},  {32, 44}, {48, 39}, {45, 73}, {36, 74},
              {33, 75}, {46, 76}, {35, 77}, {34, 78}, {39, 79}, {37, 80}, {40, 81}, {38, 82},
              {17, 224}, {16, 225}, {18, 226}};
  if (vk >= 'A' && vk <= 'Z') return vk - 61;
  if (vk >= '1' && vk <= '9') return vk - 19;
  if (vk >= 112 && vk <= 123) return vk - 54;
  for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
    if (keys[i].vk == vk) return keys[i].usage;
  }
  return -1;
}

typedef int (*copy_text_layout_fn)(pd_plugin_instance *, uint64_t *, char *, size_t);

typedef struct driver {
  const pd_android_engine_plugin *table;
  pd_plugin_instance *instance;
  float pointer_x, pointer_y;
  copy_text_layout_fn copy_text_layout; /* optional export */
  uint64_t layout_sequence;
  char *layout; /* the latest non-empty text layout */
  th_frame_list frames;
  uint64_t newest_sequence; /* of the newest frame the plug-in offered */
} driver;

/* Keeps the latest non-empty layout document: the session clears it when the game ends. */
static void take_text_layout(driver *d) {
  if (!d->copy_text_layout) return;
  uint64_t sequence = 0;
  const int length = d->copy_text_layout(d->instance, &sequence, NULL, 0);
  if (length <= 0 || sequence == d->layout_sequence) return;
  char *text = malloc((size_t)length + 1);
  if (text && d->copy_text_layout(d->instance, &sequence, text, (size_t)length + 1) == length) {
    free(d->layout);
    d->layout = text;
    d->layout_sequence = sequence;
  } else {
    free(text); /* changed in between: taken on the next round */
  }
}

static void send_record(driver *d, int type, int code, int action, float value) {
  pd_plugin_input_record r;
  memset(&r, 0, sizeof r);
  r.type = type;
  r.code = code;
  r.action = action;
  r.x = d->pointer_x;
  r.y = d->pointer_y;
  r.value = value;
  d->table->input_record(d->instance, &r);
}

/* One script event through the input slots; -1 for a verb or key this mode cannot send. */
static int apply_event(driver *d, const th_event *e) {
  const char *verb = e->verb;
  if (strcmp(verb, "pointer") == 0 || strcmp(verb, "click") == 0) {
    d->pointer_x = (float)e->a;
    d->pointer_y = (float)e->b;
    send_record(d, 0, 0, 0, 0.0f);
    if (verb[0] == 'c') {
      send_record(d, 2, 0, 1, 0.0f);
      send_record(d, 2, 0, 0, 0.0f);
    }
  } else if (strcmp(verb, "rclick") == 0) {
    send_record(d, 2, 1, 1, 0.0f);
    send_record(d, 2, 1, 0, 0.0f);
  } else if (strcmp(verb, "key") == 0) {
    const int usage = usage_of_virtual_key(e->a);
    if (usage < 0) return -1;
    send_record(d, 4, usage, e->b, 0.0f);
  } else if (strcmp(verb, "text") == 0) {
    d->table->key_or_text(d->instance, e->text);
  } else if (strcmp(verb, "wheel") == 0) {
    send_record(d, 3, 0, 0, (float)e->a);
  } else if (strcmp(verb, "command") == 0) {
    d->table->command(d->instance, e->a, e->b);
  } else if (strcmp(verb, "pause") == 0) {
    d->table->lifecycle_notice(d->instance, 2);
  } else if (strcmp(verb, "resume") == 0) {
    d->table->lifecycle_notice(d->instance, 1);
  } else {
    return -1;
  }
  return 0;
}

/* Copies the current frame into *pixels (grown as needed); returns the byte count or 0. */
static int copy_frame(driver *d, uint8_t **pixels, size_t *capacity, int *width, int *height) {
  /* A newer, larger frame may arrive between the size query and the copy: ask again once. */
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int need = d->table->copy_frame_pixels(d->instance, NULL, 0, width, height);
    if (need <= 0) return 0;
    if ((size_t)need > *capacity) {
      uint8_t *grown = realloc(*pixels, (size_t)need);
      if (!grown) return 0;
      *pixels = grown;
      *capacity = (size_t)need;
    }
    const int copied = d->table->copy_frame_pixels(d->instance, *pixels, *capacity, width, height);
    if (copied > 0) return copied;
    if (copied != -2) return 0;
  }
  return 0;
}

/* summary.json when the slot gives one; any failure writes nothing. */
/* The game's exit code, read from the summary document's "exit_code" member; 0 when there
 * is no summary. */
static int summary_exit_code(driver *d, int *code) {
  char *buffer = malloc(64 * 1024);
  if (!buffer) return 0;
  int found = 0;
  if (d->table->copy_summary_json(d->instance, buffer, 64 * 1024) >= 0) {
    const char *member = strstr(buffer, "\"exit_code\":");
    if (member) found = sscanf(member + strlen("\"exit_code\":"), "%d", code) == 1;
  }
  free(buffer);
  return found;
}

static void write_summary(driver *d, const char *dir) {
  size_t size = 64 * 1024;
  char *buffer = NULL;
  int rc = -2;
  while (rc == -2 && size <= 16u * 1024 * 1024) {
    char *grown = realloc(buffer, size);
    if (!grown) break;
    buffer = grown;
    rc = d->table->copy_summary_json(d->instance, buffer, size);
    size *= 2;
  }
  if (rc >= 0) {
    char path[4096];
    th_out_path(path, sizeof path, dir, "summary.json");
    th_write_text(path, buffer);
  }
  printf("summary=%d\n", rc);
  free(buffer);
}

static void write_inspection(const pd_android_engine_plugin *table, const char *game, const char *options,
                             const char *dir) {
  char *buffer = malloc(64 * 1024);
  if (!buffer) return;
  const int rc = table->inspect_game(game, options, buffer, 64 * 1024);
  printf("inspect=%d\n", rc);
  if (rc == 1) {
    char path[4096];
    th_out_path(path, sizeof path, dir, "inspect.json");
    th_write_text(path, buffer);
  } else {
    th_log("inspect failed: %s\n", table->last_error(NULL));
  }
  free(buffer);
}

static void write_info(driver *d, const char *dir, int start_rc, int end_rc, long frames, size_t audio_frames) {
  /* Frames published after the last look are missed too: one more look at the newest. */
  pd_plugin_frame newest;
  if (d->table->acquire_frame(d->instance, &newest) == 1 && newest.sequence > d->newest_sequence) {
    d->newest_sequence = newest.sequence;
  }
  pd_plugin_frame_timing t;
  d->table->frame_timing(d->instance, &t);
  uint64_t messages = 0;
  char name[256], message[1024];
  name[0] = message[0] = '\0';
  const int has_message = d->table->diagnostics(d->instance, &messages, name, sizeof name, message, sizeof message);
  char text[4096];
  snprintf(text, sizeof text,
           "start=%d\npoll=%d\nframesWritten=%ld\naudioFrames=%zu\nrunning=%d\npaused=%d\nstatus=%d\n"
           "frameWidth=%d\nframeHeight=%d\nframesReadBack=%llu\nintervalCount=%llu\nintervalTotalNs=%llu\n"
           "messageCount=%llu\nmessageName=%s\nmessageText=%s\nframesPublished=%llu\nframesMissed=%llu\n",
           start_rc, end_rc, frames, audio_frames, t.running, t.paused, t.status, t.frame_width, t.frame_height,
           (unsigned long long)t.frames_read_back, (unsigned long long)t.interval_count,
           (unsigned long long)t.interval_total_ns, (unsigned long long)messages, has_message ? name : "",
           has_message ? message : "", (unsigned long long)d->newest_sequence,
           (unsigned long long)th_frames_missed(&d->frames, d->newest_sequence));
  char path[4096];
  th_out_path(path, sizeof path, dir, "info.txt");
  th_write_text(path, text);
  snprintf(text, sizeof text, "%s\n", d->table->last_error(d->instance));
  th_out_path(path, sizeof path, dir, "error.txt");
  th_write_text(path, text);
}

static void apply_set_options(driver *d, const th_options *o) {
  for (int i = 0; i < o->set_option_count; ++i) {
    char key[256];
    const char *eq = strchr(o->set_options[i], '=');
    const size_t n = (size_t)(eq - o->set_options[i]);
    if (n >= sizeof key) continue;
    memcpy(key, o->set_options[i], n);
    key[n] = '\0';
    printf("set %s=%d\n", key, d->table->set_option(d->instance, key, eq + 1));
  }
}

static int send_plugin(void *user, const th_event *e) { return apply_event(user, e); }

/* Runs the game until it ends, the time is up or enough frames were written; returns the last
 * poll result (1 still running, 0 normal end, -1 error end). *script_status is 1 when a wait of
 * the script ran out, a shot failed or the audio could not be kept. */
static int run_loop(driver *d, const th_options *o, const th_script *script, host_state *state,
                    int16_t **audio, size_t *audio_frames, long *frames_written, int *script_status) {
  size_t audio_capacity = 0, pixel_capacity = 0;
  int audio_lost = 0;
  uint8_t *pixels = NULL;
  uint64_t last_sequence = 0;
  th_script_run run;
  th_script_begin(&run, script, o->out, send_plugin, d);
  th_round round;
  memset(&round, 0, sizeof round);
  round.last_frame_ms = -1;
  const long begin = th_now_ms();
  long next_audio = begin;
  const int chunk = o->sample_rate > 0 ? o->sample_rate / 100 : 480;
  int poll = 1;
  for (;;) {
    const long t = th_now_ms() - begin;
    pd_plugin_frame frame;
    if (d->table->acquire_frame(d->instance, &frame) == 1 && frame.sequence != last_sequence) {
      last_sequence = frame.sequence;
      if (frame.sequence > d->newest_sequence) d->newest_sequence = frame.sequence;
      int w = 0, h = 0;
      if (copy_frame(d, &pixels, &pixel_capacity, &w, &h) > 0) {
        char name[64], path[4096];
        snprintf(name, sizeof name, "frame_%04ld.png", *frames_written);
        th_out_path(path, sizeof path, o->out, name);
        th_write_png(path, pixels, w, h, w * 4);
        th_frame_list_add(&d->frames, name, frame.sequence);
        ++*frames_written;
        round.frame = pixels;
        round.width = w;
        round.height = h;
        round.stride = w * 4;
        round.last_frame_ms = t;
      }
    }
    if (th_now_ms() >= next_audio) {
      next_audio += 10;
      if (*audio_frames + (size_t)chunk > audio_capacity) {
        audio_capacity = (audio_capacity + (size_t)chunk) * 2;
        int16_t *grown = realloc(*audio, audio_capacity * 4);
        if (!grown) {
          fprintf(stderr, "ruxal_test_host: out of memory for the audio; the run ends here\n");
          audio_lost = 1;
          break;
        }
        *audio = grown;
      }
      d->table->mix_audio(d->instance, *audio + *audio_frames * 2, NULL, chunk);
      *audio_frames += (size_t)chunk;
    }
    take_text_layout(d);
    round.now_ms = t;
    round.layout = d->layout;
    round.audio_frames = *audio_frames;
    th_script_step(&run, &round);
    poll = d->table->poll_host_requests(d->instance);
    if (state->request) {
      th_log("dialog %s\n", state->request);
      if (o->answer >= 0) {
        char answer[64];
        snprintf(answer, sizeof answer, "{\"index\":%d}", o->answer);
        th_log("answer %d -> %d\n", o->answer, d->table->answer_dialog(d->instance, NULL, o->answer, answer));
      }
      free(state->request);
      state->request = NULL;
    }
    if (poll != 1) {
      printf("game ended: poll=%d reported=%s\n", poll,
             state->ended_error ? "error" : state->ended_exit ? "request_exit" : "none");
      int exit_code = 0;
      if (summary_exit_code(d, &exit_code)) printf("game ended: exit_code=%d\n", exit_code);
      break;
    }
    if ((o->frames > 0 && *frames_written >= o->frames) || t >= o->time_ms) break;
    th_sleep_ms(1);
  }
  take_text_layout(d);
  round.now_ms = th_now_ms() - begin;
  round.layout = d->layout;
  *script_status = th_script_finish(&run, &round);
  if (audio_lost) *script_status = 1;  /* the run did not go the whole way */
  free(pixels);
  return poll;
}

int th_run_plugin(void *library, const th_options *o, const char *game, const char *save, const char *cache,
                  const th_script *script) {
  const pd_android_engine_plugin *(*entry)(void) = NULL;
  *(void **)(&entry) = dlsym(library, "pd_android_engine_plugin_v1");
  if (!entry) {
    fprintf(stderr, "ruxal_test_host: pd_android_engine_plugin_v1 is missing\n");
    return 1;
  }
  const pd_android_engine_plugin *table = entry();
  if (!table || table->version != 2) {
    fprintf(stderr, "ruxal_test_host: plug-in table version %llu, expected 2\n",
            table ? (unsigned long long)table->version : 0ull);
    return 1;
  }
  printf("%s %s\n", table->engine_id, table->plugin_version);
  if (o->canvas_w > 0 || o->canvas_h > 0) fprintf(stderr, "ruxal_test_host: --canvas is ignored with --plugin\n");

  char *options = build_options(o, 1);
  char *logged = build_options(o, 0);
  if (!options || !logged) {
    free(options);
    free(logged);
    return 1;
  }
  th_log("options %s\n", logged);
  free(logged);
  write_inspection(table, game, options, o->out);

  pd_plugin_create_params params;
  memset(&params, 0, sizeof params);
  params.game_root = game;
  params.save_root = save;
  params.cache_root = cache;
  params.fallback_font_dir = o->font_dir;
  params.config_name = o->config_name;
  params.options_json = options;
  params.sample_rate = o->sample_rate;
  host_state state = {NULL, 0, 0};
  pd_plugin_host_callbacks callbacks;
  memset(&callbacks, 0, sizeof callbacks);
  callbacks.user = &state;
  callbacks.log = on_log;
  callbacks.event = on_event;
  callbacks.open_url = on_open_url;
  driver d = {.table = table, .instance = table->create(&params, &callbacks)};
  *(void **)(&d.copy_text_layout) = dlsym(library, "pd_android_copy_text_layout_v1");
  free(options);
  if (!d.instance) {
    const char *error = table->last_error(NULL);
    fprintf(stderr, "ruxal_test_host: create failed: %s\n", error);
    char path[4096];
    th_out_path(path, sizeof path, o->out, "error.txt");
    th_write_text(path, error);
    free(state.request);
    return 1;
  }
  printf("create=ok\n");
  apply_set_options(&d, o);

  const int start_rc = table->start(d.instance);
  printf("start=%d%s%s\n", start_rc, start_rc ? " error=" : "", start_rc ? table->last_error(d.instance) : "");
  int16_t *audio = NULL;
  size_t audio_frames = 0;
  long frames_written = 0;
  int script_status = 0;
  th_frame_list_open(&d.frames, o->out);
  int end_rc =
      start_rc == 0 ? run_loop(&d, o, script, &state, &audio, &audio_frames, &frames_written, &script_status) : -1;

  /* Stop waits only 250 ms: keep polling until the session reports its end (destroy would
   * otherwise take over with its own 5 s wait). */
  table->stop(d.instance);
  const long stop_begin = th_now_ms();
  int poll = table->poll_host_requests(d.instance);
  while (poll == 1 && th_now_ms() - stop_begin < 5000) {
    th_sleep_ms(5);
    poll = table->poll_host_requests(d.instance);
  }
  pd_plugin_frame_timing timing;
  table->frame_timing(d.instance, &timing);
  /* The session has stopped when the plug-in reports it no longer running, whatever way the
   * game ended (a game stopped at --time-ms ends with an error code). */
  const int stopped = poll != 1 && timing.running == 0;
  printf("session stopped: running=%d poll=%d\n", timing.running, poll);
  printf("session stopped: shutdown=%d\n", stopped ? 0 : -1);

  th_frame_list_close(&d.frames);
  write_info(&d, o->out, start_rc, end_rc, frames_written, audio_frames);
  write_summary(&d, o->out);
  char path[4096];
  th_out_path(path, sizeof path, o->out, "audio.wav");
  th_write_wav(path, audio, audio_frames, o->sample_rate > 0 ? o->sample_rate : 48000);
  printf("frames=%ld audio_frames=%zu error=%s\n", frames_written, audio_frames, table->last_error(d.instance));
  free(audio);
  if (d.layout) {
    th_out_path(path, sizeof path, o->out, "text_layout.json");
    th_write_text(path, d.layout);
    free(d.layout);
  }

  /* A destroy that cannot stop the session leaves its reason as the table's last error. */
  char *before = strdup(table->last_error(NULL));
  table->destroy(d.instance);
  const char *after = table->last_error(NULL);
  const int destroyed = before && strcmp(before, after) == 0;
  free(before);
  free(state.request);
  if (destroyed) {
    printf("destroyed\n");
  } else {
    printf("destroy failed: %s\n", after);
  }
  return start_rc == 0 && timing.running == 0 && destroyed && script_status == 0 ? 0 : 1;
}
