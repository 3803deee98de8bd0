/* The test host's list of the frames it wrote (frames.txt). */
#include <stdio.h>

#include "tools/test_host.h"

void th_frame_list_open(th_frame_list *list, const char *dir) {
  char path[4096];
  th_out_path(path, sizeof path, dir, "frames.txt");
  list->file = fopen(path, "wb");
  list->written = 0;
}

void th_frame_list_add(th_frame_list *list, const char *name, uint64_t sequence) {
  ++list->written;
  if (list->file) fprintf((FILE *)list->file, "%s %llu\n", name, (unsigned long long)sequence);
}

void th_frame_list_close(th_frame_list *list) {
  if (list->file) fclose((FILE *)list->file);
  list->file = NULL;
}

uint64_t th_frames_missed(const th_frame_list *list, uint64_t published) {
  const uint64_t written = list->written > 0 ? (uint64_t)list->written : 0;
  return published > written ? published - written : 0;
}
