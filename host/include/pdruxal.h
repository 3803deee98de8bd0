/* The C interface of the RuxalTez engine plug-in.
 *
 * One engine session per process runs one game folder. Every function takes the session
 * handle that pdruxal_create returned; none lets an exception escape. Unless said otherwise an
 * int result is 0 on success and -1 on failure, and pdruxal_error(handle) tells why. */
#ifndef PDRUXAL_H
#define PDRUXAL_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define PDRUXAL_API __attribute__((visibility("default")))
#else
#define PDRUXAL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pdruxal_session pdruxal_session;

/* Log callback: level 0 information, 1 warning, 2 error; text is UTF-8. Called on the engine
 * thread that produced the line, never under an engine lock. */
typedef void (*pdruxal_log_fn)(void *user, int32_t level, const char *text);

/* Configuration of pdruxal_create (80 bytes). Every string is copied during the call. */
typedef struct pdruxal_config {
  const char *game_root;         /* required, absolute */
  const char *save_root;         /* required, absolute, outside game_root */
  const char *cache_root;        /* required, absolute, outside game_root */
  const char *assets_root;       /* optional (NULL) */
  const char *fallback_font_dir; /* optional (NULL) */
  const char *config_name;       /* optional preferred launch configuration (NULL) */
  int32_t sample_rate;           /* Hz; 0 or less: no audio device */
  int32_t canvas_width;          /* both > 0, else 1920 x 1080 */
  int32_t canvas_height;
  int32_t has_psb_key;           /* nonzero: psb_key holds a key */
  uint32_t psb_key;
  uint32_t reserved0;            /* padding */
  const char *disc_root;         /* optional install-disc folder (NULL or "") */
} pdruxal_config;

/* Published state of the session (88 bytes). No consistent snapshot. */
typedef struct pdruxal_info_record {
  int32_t frameWidth;
  int32_t frameHeight;
  int32_t running;
  int32_t paused;
  int32_t skipHeld;
  int32_t pointerX;
  int32_t pointerY;
  int32_t cursorVisible;
  int32_t dialogPending;
  int32_t textInputActive;
  int32_t frameRateLimit;
  int32_t exitCode;
  uint64_t framesReadBack;
  uint64_t frameSequence;
  uint64_t saveGeneration;
  uint64_t warnings;
  uint64_t errors;
} pdruxal_info_record;

/* Identity, last texts and counters of the session (4,488 bytes). Texts are NUL-terminated
 * UTF-8, cut at a character boundary. */
typedef struct pdruxal_diagnostics_record {
  char title[256];
  char gameId[128];
  char entryScript[256];
  char configSource[256];
  char compatibilityProfile[64];
  char lastError[512];
  char lastWarning[512];
  char rendererName[128];
  int32_t windowCount;
  int32_t exitCode;
  int32_t scriptRunning;
  int32_t reserved;
  uint64_t framesReadBack;
  uint64_t framesPublished;
  uint64_t audibleFramesPulled;
  uint64_t saveGeneration;
  uint64_t warnings;
  uint64_t errors;
  uint64_t messageCount;
  char messageName[256];
  char messageText[2048];
} pdruxal_diagnostics_record;

/* Frame timing statistics (152 bytes). */
typedef struct pdruxal_frame_timing_stats {
  uint64_t interval_count;
  uint64_t readback_count;
  double interval_mean_ms;
  double interval_p50_ms;
  double interval_p95_ms;
  double interval_p99_ms;
  double interval_max_ms;
  double interval_max_at_s;
  uint64_t intervals_over_50ms;
  uint64_t intervals_over_100ms;
  uint64_t intervals_over_250ms;
  double readback_mean_ms;
  double readback_max_ms;
  uint64_t cpu_count;
  uint64_t cpu_over_16_7ms;
  uint64_t cpu_over_33_4ms;
  double cpu_mean_ms;
  double cpu_p95_ms;
  double cpu_max_ms;
} pdruxal_frame_timing_stats;

/* Lifecycle. */
PDRUXAL_API pdruxal_session *pdruxal_create(const pdruxal_config *config, pdruxal_log_fn log, void *user);
PDRUXAL_API int pdruxal_set_custom_font(pdruxal_session *session, const char *path, int force,
                                        const char *translation_font_path);
PDRUXAL_API int pdruxal_set_text_scale(pdruxal_session *session, float scale);
/* Once, and only before pdruxal_shutdown: a second start and a start after a shutdown return -1. */
PDRUXAL_API int pdruxal_start(pdruxal_session *session);
/* Called from the log callback on one of the game's threads, pdruxal_shutdown only requests the
 * stop and returns -1 at once (it cannot wait there for the game to end), and pdruxal_destroy
 * stops the game and returns: the session is destroyed when its game has ended, and the log
 * callback is not called for it again. A pdruxal_destroy called while another call on the
 * session is under way (from the log callback it made, or on another thread) returns at once,
 * the log callback is not called again, and the session is destroyed when the outermost of
 * those calls returns. */
PDRUXAL_API int pdruxal_shutdown(pdruxal_session *session, int timeout_ms);
PDRUXAL_API void pdruxal_destroy(pdruxal_session *session);

/* Input. Coordinates are pixels of the frames pdruxal_frame returns. */
PDRUXAL_API void pdruxal_pointer(pdruxal_session *session, int x, int y);
PDRUXAL_API int pdruxal_input(pdruxal_session *session, unsigned virtual_key, int down);
PDRUXAL_API void pdruxal_wheel(pdruxal_session *session, int amount);
PDRUXAL_API void pdruxal_text(pdruxal_session *session, const char *utf8);
PDRUXAL_API void pdruxal_reset_input(pdruxal_session *session);
/* Commands: 0 click, 1 skip (flag: held), 2 right click, 3 wheel, 4 close. */
PDRUXAL_API int pdruxal_command(pdruxal_session *session, int command, int flag);
PDRUXAL_API void pdruxal_set_paused(pdruxal_session *session, int paused);

/* Frames: RGBA, alpha 255, rows top first, stride width * 4. The pixels stay valid until the
 * next pdruxal_frame call. NULL and sequence 0 before the first frame. */
PDRUXAL_API const void *pdruxal_frame(pdruxal_session *session, int *width, int *height, int *stride,
                                      uint64_t *sequence);
PDRUXAL_API void pdruxal_set_frame_rate_limit(pdruxal_session *session, int fps);
PDRUXAL_API void pdruxal_frame_timing(pdruxal_session *session, pdruxal_frame_timing_stats *out);

/* Audio: fills frames * 2 interleaved signed 16-bit samples (left first). */
PDRUXAL_API void pdruxal_mix_audio(pdruxal_session *session, int16_t *out, int frames);

/* State and texts. */
PDRUXAL_API void pdruxal_info(pdruxal_session *session, pdruxal_info_record *out);
PDRUXAL_API void pdruxal_diagnostics(pdruxal_session *session, pdruxal_diagnostics_record *out);
/* The machine-state JSON document (schema "pondrel.engine_state.v1") and its NUL. Returns its
 * length; -2 when the buffer is NULL or too small (nothing copied, nothing kept: call again with
 * more room), -1 for a NULL session or a failure. Non-zero flags mark the document "redacted";
 * paths are redacted in every case. */
PDRUXAL_API int pdruxal_copy_machine_state_json(pdruxal_session *session, int flags, char *buffer, size_t size);
PDRUXAL_API int pdruxal_flush(pdruxal_session *session);
/* Never NULL. With a NULL session: the calling thread's create failure text. The text stays valid
 * until the next pdruxal_error call; read after a pdruxal_destroy, until this thread's next one. */
/* A handle that is no longer the live session (destroyed) is answered as a NULL one, except by
 * pdruxal_error, whose text says so. */
PDRUXAL_API const char *pdruxal_error(pdruxal_session *session);
PDRUXAL_API const char *pdruxal_version(void);

/* Game inspection without a session, on any thread. Writes one JSON object (title, game_id,
 * entry_script, config_source, compatibility_profile, archives, executables, warnings) and its
 * NUL into buffer. config_name NULL or "" lets discovery search. 1 when copied, -2 when the
 * buffer is NULL or too small (nothing copied), -1 on failure with pdruxal_error(NULL) telling
 * why on the calling thread. */
PDRUXAL_API int pdruxal_inspect_game(const char *game_root, const char *config_name, char *buffer, size_t size);

/* Dialogs and URLs. Text calls return 1 when copied, 0 when there is nothing, -2 when the buffer
 * is NULL or too small (nothing is copied or taken), -1 on failure. */
PDRUXAL_API int pdruxal_dialog_request(pdruxal_session *session, char *buffer, size_t size);
PDRUXAL_API int pdruxal_answer_dialog(pdruxal_session *session, int button_id);
PDRUXAL_API int pdruxal_take_open_url(pdruxal_session *session, char *buffer, size_t size);

/* Text layout: where the game's text stands on screen. Tracking is on by default. The copy writes
 * the layout document and its NUL and returns its length; with a NULL buffer it returns the
 * length only. 0 when there is no layout (an empty string is written), -2 when size is not larger
 * than the length (nothing copied), -1 on failure. *sequence (may be NULL) always receives the
 * layout's sequence number, which changes whenever the document does. */
PDRUXAL_API int pdruxal_set_text_layout_tracking(pdruxal_session *session, int32_t enabled);
PDRUXAL_API int pdruxal_copy_text_layout_json(pdruxal_session *session, uint64_t *sequence, char *buffer,
                                              size_t size);

#ifdef __cplusplus
}
#endif

#endif /* PDRUXAL_H */
