/* The test host's list of the frames it wrote (frames.txt). */
#include <stdio.h>

#include "tools/test_host.h"

/* The list is written beside its place and put there at the close, as every output file is: a
 * list that cannot be written whole fails the run and keeps what the path held. */
void th_frame_list_open(th_frame_list *list, const char *dir) {
  th_out_path(list->path, sizeof list->path, dir, "frames.txt");
  list->file = th_open_staged(list->path, list->temporary, sizeof list->temporary);
  list->written = 0;
  list->failed = 0;
}

void th_frame_list_add(th_frame_list *list, const char *name, uint64_t sequence) {
  ++list->written;
  if (list->file && fprintf((FILE *)list->file, "%s %llu\n", name, (unsigned long long)sequence) < 0) list->failed = 1;
}

void th_frame_list_close(th_frame_list *list) {
  th_finish_staged((FILE *)list->file, list->temporary, list->path, list->failed ? -1 : 0);
  list->file = NULL;
}

uint64_t th_frames_missed(const th_frame_list *list, uint64_t published) {
  const uint64_t written = list->written > 0 ? (uint64_t)list->written : 0;
  return published > written ? published - written : 0;
}
