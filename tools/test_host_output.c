/* PNG, WAV and text files of the test host. Each is written to a temporary of its own beside its
 * place, synced and renamed over it once whole, so a failed write keeps what the path held;
 * failures are counted for the run's exit status. (The test host only loads the library, so it
 * stages its files itself.) */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "tools/test_host.h"

/* The number of failed writes and the path of the first, kept for the whole process;
   th_finish_staged is the one place that changes them. */
static int g_failures;
static char g_first_failure[4096];

int th_output_failures(const char **first) {
  const int failures = __atomic_load_n(&g_failures, __ATOMIC_ACQUIRE);
  if (first) *first = g_first_failure;
  return failures;
}

/* A temporary of its own beside the target (created, never an existing name or link followed),
 * readable as the output will be. */
FILE *th_open_staged(const char *path, char *temporary, size_t size) {
  /* A path too long for the buffer is refused here, since a cut-off name would put the temporary
     somewhere else. */
  if (snprintf(temporary, size, "%s.tmp-XXXXXX", path) >= (int)size) return NULL;
  const int fd = mkstemp(temporary);
  if (fd < 0) {
    temporary[0] = '\0';
    return NULL;
  }
  (void)fchmod(fd, 0644);
  FILE *f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(temporary);
    temporary[0] = '\0';
  }
  return f;
}

/* Makes a rename in the target's folder durable. */
static int sync_folder_of(const char *path) {
  char folder[4096];
  if (snprintf(folder, sizeof folder, "%s", path) >= (int)sizeof folder) return -1;
  /* "out/a.png" gives "out", "/a.png" gives "/" and a bare "a.png" gives ".". */
  char *slash = strrchr(folder, '/');
  if (!slash) {
    strcpy(folder, ".");
  } else if (slash == folder) {
    folder[1] = '\0';
  } else {
    *slash = '\0';
  }
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int rc = fsync(fd);
  close(fd);
  return rc == 0 ? 0 : -1;
}

/* Takes a null f too, so callers can pass on a failed open unchecked: it counts as a failure, and
   temporary, which may be unset, is not touched. */
int th_finish_staged(FILE *f, const char *temporary, const char *path, int rc) {
  if (!f) {
    rc = -1;
  } else {
    /* The bytes must be on the disk before the rename, or a crash could leave path naming an
       incomplete file. The fclose below runs whatever happened here, since it frees the stream. */
    if (rc == 0 && (fflush(f) != 0 || fsync(fileno(f)) != 0)) rc = -1;
    if (fclose(f) != 0) rc = -1;
  }
  if (rc == 0 && rename(temporary, path) != 0) rc = -1;
  if (rc == 0 && sync_folder_of(path) != 0) rc = -1;
  if (rc != 0) {
    if (f) unlink(temporary);
    /* The old count comes back, so only the failure that moves it from 0 to 1 stores its path. */
    if (__atomic_fetch_add(&g_failures, 1, __ATOMIC_ACQ_REL) == 0) {
      snprintf(g_first_failure, sizeof g_first_failure, "%s", path);
    }
  }
  return rc;
}

static void put_be32(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
}

/* Writes length, type, data and checksum. The checksum covers type and data but not the length. A
   chunk without data, such as IEND, skips the second crc32 call, as zlib restarts the checksum
   when given a null buffer. */
static int write_chunk(FILE *f, const char *type, const uint8_t *data, uint32_t size) {
  uint8_t head[8];
  put_be32(head, size);
  memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, (const Bytef *)type, 4);
  if (size) crc = crc32(crc, data, size);
  uint8_t tail[4];
  put_be32(tail, (uint32_t)crc);
  return fwrite(head, 1, 8, f) == 8 && (size == 0 || fwrite(data, 1, size, f) == size) &&
                 fwrite(tail, 1, 4, f) == 4
             ? 0
             : -1;
}

int th_write_png(const char *path, const uint8_t *rgba, int width, int height, int stride) {
  if (width <= 0 || height <= 0) return -1;
  /* Each row gets a filter byte in front, so an image 2 wide and 3 high packs 3 rows of 9 bytes,
     27 in all. */
  const size_t row = (size_t)width * 4 + 1;
  const size_t raw_size = row * (size_t)height;
  uint8_t *raw = malloc(raw_size);
  uLongf packed_size = compressBound((uLong)raw_size);
  uint8_t *packed = malloc(packed_size);
  if (!raw || !packed) {
    free(raw);
    free(packed);
    return -1;
  }
  for (int y = 0; y < height; ++y) {
    raw[row * (size_t)y] = 0; /* filter: none */
    /* stride may be larger than width * 4; the padding at a row's end is left out. */
    memcpy(raw + row * (size_t)y + 1, rgba + (size_t)stride * (size_t)y, (size_t)width * 4);
  }
  int rc = compress2(packed, &packed_size, raw, (uLong)raw_size, 6) == Z_OK ? 0 : -1;
  char temporary[4096];
  /* After a failed compression no temporary is made, but th_finish_staged still runs and counts
     the failure. */
  FILE *f = rc == 0 ? th_open_staged(path, temporary, sizeof temporary) : NULL;
  if (f) {
    static const uint8_t sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    uint8_t ihdr[13];
    put_be32(ihdr, (uint32_t)width);
    put_be32(ihdr + 4, (uint32_t)height);
    ihdr[8] = 8; /* bits */
    ihdr[9] = 6; /* RGBA */
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    rc = fwrite(sig, 1, 8, f) == 8 ? 0 : -1;
    if (rc == 0) rc = write_chunk(f, "IHDR", ihdr, 13);
    if (rc == 0) rc = write_chunk(f, "IDAT", packed, (uint32_t)packed_size);
    if (rc == 0) rc = write_chunk(f, "IEND", NULL, 0);
  }
  rc = th_finish_staged(f, temporary, path, rc);
  free(raw);
  free(packed);
  return rc;
}

static void put_le32(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

int th_write_wav(const char *path, const int16_t *samples, size_t frames, int sample_rate) {
  const uint32_t data_size = (uint32_t)(frames * 4);
  uint8_t h[44];
  memcpy(h, "RIFF", 4);
  /* The RIFF size leaves out its own first 8 bytes, so 36 of the 44 header bytes count: 480 frames
     of two 16-bit samples are 1920 bytes of data and give 1956. */
  put_le32(h + 4, 36 + data_size);
  memcpy(h + 8, "WAVEfmt ", 8);
  put_le32(h + 16, 16);
  h[20] = 1; h[21] = 0; /* PCM */
  h[22] = 2; h[23] = 0; /* stereo */
  put_le32(h + 24, (uint32_t)sample_rate);
  put_le32(h + 28, (uint32_t)sample_rate * 4);
  h[32] = 4; h[33] = 0;
  h[34] = 16; h[35] = 0;
  memcpy(h + 36, "data", 4);
  put_le32(h + 40, data_size);
  char temporary[4096];
  FILE *f = th_open_staged(path, temporary, sizeof temporary);
  int rc = f && fwrite(h, 1, 44, f) == 44 && (frames == 0 || fwrite(samples, 4, frames, f) == frames) ? 0 : -1;
  return th_finish_staged(f, temporary, path, rc);
}

int th_write_text(const char *path, const char *text) {
  char temporary[4096];
  FILE *f = th_open_staged(path, temporary, sizeof temporary);
  size_t n = strlen(text);
  /* The closing null byte is not written, and an empty text gives an empty file. */
  int rc = f && fwrite(text, 1, n, f) == n ? 0 : -1;
  return th_finish_staged(f, temporary, path, rc);
}
