/* The test host's input script: "<ms> <verb> [args]" per line, '#' starts a comment.
 * Verbs: pointer X Y, click X Y, rclick, key VK 1|0, text WORD, wheel N, command C FLAG,
 * pause, resume. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tools/test_host.h"

int th_read_script(const char *path, th_script *out) {
  out->events = NULL;
  out->count = 0;
  FILE *f = fopen(path, "r");
  if (!f) return -1;
  char line[512];
  size_t capacity = 0;
  while (fgets(line, sizeof line, f)) {
    if (line[0] == '#' || line[0] == '\n') continue;
    th_event e;
    memset(&e, 0, sizeof e);
    int fields = sscanf(line, "%ld %15s", &e.at_ms, e.verb);
    if (fields != 2) continue;
    const char *args = strstr(line, e.verb) + strlen(e.verb);
    if (strcmp(e.verb, "text") == 0) {
      sscanf(args, " %255[^\n]", e.text);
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
  fclose(f);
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
