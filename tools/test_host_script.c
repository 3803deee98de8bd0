/* The test host's input script: "<ms> <verb> [args]" per line, or "+<ms> <verb> [args]" for a
 * time after the previous event; '#' starts a comment.
 * Input verbs: pointer X Y, click X Y, rclick, key VK 1|0, text WORD, wheel N, command C FLAG,
 * pause, resume.
 * Run verbs: wait-text TEXT (until the text-layout document holds TEXT), wait-still MS (until a
 * frame came and then no new one for MS since the wait began), shot NAME (the latest frame as
 * NAME.png, and the latest text-layout document, if any, as NAME.text_layout.json). An event
 * after a wait is done only once the wait is over; a wait still pending when the run ends has
 * run out. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tools/test_host.h"

static int is_text_verb(const char *verb) {
  return strcmp(verb, "text") == 0 || strcmp(verb, "wait-text") == 0 || strcmp(verb, "shot") == 0;
}

int th_read_script(const char *path, th_script *out) {
  out->events = NULL;
  out->count = 0;
  FILE *f = fopen(path, "r");
  if (!f) return -1;
  char line[TH_SCRIPT_LINE_MAX + 1];
  size_t capacity = 0;
  int number = 0;
  while (fgets(line, sizeof line, f)) {
    ++number;
    const size_t length = strlen(line);
    /* A line the buffer cannot hold is refused whole: splitting it would make events of its
     * tail. */
    if (length == sizeof line - 1 && line[length - 1] != '\n' && !feof(f)) {
      fclose(f);
      free(out->events);
      out->events = NULL;
      out->count = 0;
      return number;
    }
    if (line[0] == '#' || line[0] == '\n') continue;
    th_event e;
    memset(&e, 0, sizeof e);
    e.line = number;
    const char *p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+') {
      e.relative = 1;
      ++p;
    }
    if (*p < '0' || *p > '9') continue;
    int used = 0;
    if (sscanf(p, "%ld %15s%n", &e.at_ms, e.verb, &used) != 2) continue;
    const char *args = p + used;
    if (is_text_verb(e.verb)) {
      sscanf(args, " %255[^\r\n]", e.text);
    } else {
      sscanf(args, "%d %d", &e.a, &e.b);
    }
    if (out->count == capacity) {
      capacity = capacity ? capacity * 2 : 16;
      th_event *grown = realloc(out->events, capacity * sizeof *grown);
      if (!grown) {
        fclose(f);
        return -1;
      }
      out->events = grown;
    }
    out->events[out->count++] = e;
  }
  /* A read that failed (a folder named as the script) is no end of the script. */
  const int failed = ferror(f);
  fclose(f);
  if (failed) {
    free(out->events);
    out->events = NULL;
    out->count = 0;
    return -1;
  }
  return 0;
}

int th_apply_event(const th_api *api, pdruxal_session *s, const th_event *e) {
  if (strcmp(e->verb, "pointer") == 0) {
    api->pointer(s, e->a, e->b);
  } else if (strcmp(e->verb, "click") == 0) {
    api->pointer(s, e->a, e->b);
    api->command(s, 0, 0);
  } else if (strcmp(e->verb, "rclick") == 0) {
    api->command(s, 2, 0);
  } else if (strcmp(e->verb, "key") == 0) {
    api->input(s, (unsigned)e->a, e->b);
  } else if (strcmp(e->verb, "text") == 0) {
    api->text(s, e->text);
  } else if (strcmp(e->verb, "wheel") == 0) {
    api->wheel(s, e->a);
  } else if (strcmp(e->verb, "command") == 0) {
    api->command(s, e->a, e->b);
  } else if (strcmp(e->verb, "pause") == 0) {
    api->set_paused(s, 1);
  } else if (strcmp(e->verb, "resume") == 0) {
    api->set_paused(s, 0);
  } else {
    return -1;
  }
  return 0;
}

void th_script_begin(th_script_run *run, const th_script *script, const char *out_dir, th_send_fn send, void *user) {
  memset(run, 0, sizeof *run);
  run->script = script;
  run->out_dir = out_dir;
  run->send = send;
  run->user = user;
}

/* The layout document holds `text` as it is or as a JSON string writes it. */
static int layout_holds(const char *layout, const char *text) {
  if (!layout) return 0;
  if (strstr(layout, text)) return 1;
  char escaped[2 * sizeof ((th_event *)0)->text];
  size_t n = 0;
  for (const char *p = text; *p && n + 2 < sizeof escaped; ++p) {
    if (*p == '"' || *p == '\\') escaped[n++] = '\\';
    escaped[n++] = *p;
  }
  escaped[n] = '\0';
  return strstr(layout, escaped) != NULL;
}

/* A shot's name stays a plain file name in the output folder. */
static int is_plain_name(const char *name) {
  if (!name[0] || strlen(name) > 64) return 0;
  for (const char *p = name; *p; ++p) {
    const int ok = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_' ||
                   *p == '-';
    if (!ok) return 0;
  }
  return 1;
}

/* 1 when the wait is over. */
static int wait_over(const th_event *e, const th_round *round, long began_ms) {
  if (strcmp(e->verb, "wait-text") == 0) return layout_holds(round->layout, e->text);
  /* wait-still: a frame has come, then no new one for MS within the wait. A frame from before the
   * wait began counts from the wait's start: the picture it shows may be about to change (a screen
   * restored from a save has its text laid out before its first picture is drawn). Nothing drawn
   * yet is not a still screen: a slow start-up is waited for. */
  if (round->last_frame_ms < 0) return 0;
  const long since = round->last_frame_ms > began_ms ? round->last_frame_ms : began_ms;
  return round->now_ms - since >= (long)e->a;
}

static int is_wait(const th_event *e) { return strcmp(e->verb, "wait-text") == 0 || strcmp(e->verb, "wait-still") == 0; }

static void take_shot(th_script_run *run, const th_event *e, const th_round *round) {
  if (!is_plain_name(e->text)) {
    th_log("script line %d: shot %s: the name may hold only letters, digits, '_' and '-'\n", e->line, e->text);
    run->failed = 1;
    return;
  }
  if (!round->frame) {
    th_log("script line %d: shot %s: no frame yet\n", e->line, e->text);
    run->failed = 1;
    return;
  }
  char name[288], path[4096]; /* a plain name (255 at most) and its longest suffix */
  snprintf(name, sizeof name, "%s.png", e->text);
  th_out_path(path, sizeof path, run->out_dir, name);
  if (th_write_png(path, round->frame, round->width, round->height, round->stride) != 0) {
    th_log("script line %d: shot %s: cannot write %s\n", e->line, e->text, path);
    run->failed = 1;
    return;
  }
  /* The document beside the picture: the last one alone says nothing of earlier pages. */
  if (round->layout) {
    snprintf(name, sizeof name, "%s.text_layout.json", e->text);
    th_out_path(path, sizeof path, run->out_dir, name);
    if (th_write_text(path, round->layout) != 0) {
      th_log("script line %d: shot %s: cannot write %s\n", e->line, e->text, path);
      run->failed = 1;
      return;
    }
  }
  th_log("script line %d: shot %s at %ld ms\n", e->line, e->text, round->now_ms);
}

void th_script_step(th_script_run *run, const th_round *round) {
  while (run->next < run->script->count) {
    const th_event *e = &run->script->events[run->next];
    const long due = e->relative ? run->previous_ms + e->at_ms : e->at_ms;
    if (round->now_ms < due) return;
    if (is_wait(e)) {
      if (!wait_over(e, round, due)) return;
      th_log("script line %d: %s done at %ld ms\n", e->line, e->verb, round->now_ms);
    } else if (strcmp(e->verb, "shot") == 0) {
      take_shot(run, e, round);
    } else {
      if (run->send(run->user, e) != 0) {
        fprintf(stderr, "ruxal_test_host: cannot send input %s %d (script line %d)\n", e->verb, e->a, e->line);
      }
      /* The audio frame index places the input in audio.wav. */
      th_log("script line %d: %s %d %d at %ld ms, audio frame %zu\n", e->line, e->verb, e->a, e->b, round->now_ms,
             round->audio_frames);
    }
    run->previous_ms = round->now_ms;
    ++run->next;
  }
}

int th_script_finish(th_script_run *run, const th_round *round) {
  th_script_step(run, round);
  if (run->next < run->script->count) {
    const th_event *e = &run->script->events[run->next];
    if (is_wait(e)) {
      th_log("script line %d: %s %s ran out at %ld ms\n", e->line, e->verb,
             strcmp(e->verb, "wait-text") == 0 ? e->text : "", round->now_ms);
      fprintf(stderr, "ruxal_test_host: script line %d: %s ran out\n", e->line, e->verb);
      run->failed = 1;
    }
  }
  return run->failed ? 1 : 0;
}

int th_keep_frame(th_frame_copy *copy, const uint8_t *rgba, int width, int height, int stride, long now_ms) {
  if (width <= 0 || height <= 0 || stride < width * 4) return -1;
  const size_t need = (size_t)width * (size_t)height * 4;
  if (need > copy->capacity) {
    uint8_t *grown = realloc(copy->pixels, need);
    if (!grown) return -1;
    copy->pixels = grown;
    copy->capacity = need;
  }
  for (int y = 0; y < height; ++y) {
    memcpy(copy->pixels + (size_t)y * (size_t)width * 4, rgba + (size_t)y * (size_t)stride, (size_t)width * 4);
  }
  copy->width = width;
  copy->height = height;
  copy->at_ms = now_ms;
  return 0;
}
