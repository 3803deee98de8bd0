/* The table-based plug-in entry of the RuxalTez engine.
 *
 * pd_android_engine_plugin_v1 returns one constant table of function pointers; every slot takes
 * the opaque instance the create slot returned. No slot lets an exception escape. An instance
 * already destroyed is answered as a NULL one, except by last_error, whose text says so. */
#ifndef PD_ANDROID_ENGINE_PLUGIN_H
#define PD_ANDROID_ENGINE_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#include "host/include/pdruxal.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pd_plugin_instance pd_plugin_instance;

/* Record the host passes to the create slot (at least 96 bytes; read only during the call). */
typedef struct pd_plugin_create_params {
  const void *reserved0;
  const char *game_root;         /* required */
  const char *save_root;         /* required */
  const char *cache_root;        /* required */
  const char *fallback_font_dir; /* optional */
  const char *assets_root;       /* optional */
  const void *reserved1;
  const char *config_name;       /* optional */
  const char *options_json;      /* optional create options */
  int32_t sample_rate;           /* 0 or less: 48,000 */
  uint8_t reserved2[8];
  int32_t frame_rate_limit;      /* 0 or less: 60 */
  float text_scale;              /* used when finite and > 0 */
  int32_t muted;
} pd_plugin_create_params;

typedef void (*pd_plugin_log_fn)(void *user, int32_t level, const char *tag, const char *message);
typedef void (*pd_plugin_event_fn)(void *user, const char *name, const char *json);
typedef void (*pd_plugin_open_url_fn)(void *user, const char *url);

/* Host callbacks (48 bytes), copied into the instance at creation. */
typedef struct pd_plugin_host_callbacks {
  void *user;
  pd_plugin_log_fn log;     /* level 1 information, 2 warning, 3 error; tag "RuxalTez" */
  pd_plugin_event_fn event;
  void *reserved0;          /* copied, never called */
  void *reserved1;
  pd_plugin_open_url_fn open_url;
} pd_plugin_host_callbacks;

/* Frame record of the acquire-frame slot (48 bytes). */
typedef struct pd_plugin_frame {
  const void *pixels;
  int32_t width;
  int32_t height;
  int32_t stride;
  int32_t format; /* 1: 8-bit RGBA */
  uint64_t sequence;
  uint8_t reserved[16];
} pd_plugin_frame;

/* Input record of the input-record slot (the engine reads the first 24 bytes). */
typedef struct pd_plugin_input_record {
  int32_t type;
  int32_t code;
  int32_t action;
  float x;
  float y;
  float value;
} pd_plugin_input_record;

/* Frame-timing record (72 bytes). */
typedef struct pd_plugin_frame_timing {
  int32_t size; /* 72 */
  int32_t running;
  int32_t paused;
  int32_t status; /* 8 frames read back, 4 running, 0 otherwise */
  int32_t frame_width;
  int32_t frame_height;
  int32_t reserved0;
  int32_t skip_held;
  uint64_t frames_read_back;
  uint64_t interval_count;
  uint64_t interval_total_ns;
  uint64_t interval_estimate_ns;
  uint8_t intervals_valid;
  uint8_t reserved1[7];
} pd_plugin_frame_timing;

/* The plug-in table (288 bytes). Null words stay zero. */
typedef struct pd_android_engine_plugin {
  uint64_t version; /* 2 */
  const char *engine_id; /* "ruxaltez" */
  const char *plugin_version; /* "1.0.0" */
  int32_t api_pair[2]; /* 1, 1 */
  int (*inspect_game)(const char *game_root, const char *options_json, char *buffer, size_t size);
  void *reserved5;
  pd_plugin_instance *(*create)(const pd_plugin_create_params *params,
                                const pd_plugin_host_callbacks *callbacks);
  int (*start)(pd_plugin_instance *instance);
  int (*poll_host_requests)(pd_plugin_instance *instance);
  void (*lifecycle_notice)(pd_plugin_instance *instance, int type);
  int (*flush)(pd_plugin_instance *instance);
  void (*stop)(pd_plugin_instance *instance);
  /* From a callback the host gets during another slot, the instance goes when that slot returns
   * and the host hears nothing more from it; from a log line on a game thread, once the game has
   * ended. */
  void (*destroy)(pd_plugin_instance *instance);
  int (*acquire_frame)(pd_plugin_instance *instance, pd_plugin_frame *frame);
  void *reserved14;
  void *reserved15;
  void *reserved16;
  void (*mix_audio)(pd_plugin_instance *instance, int16_t *samples, void *unused, int frames);
  void (*input_record)(pd_plugin_instance *instance, const pd_plugin_input_record *record);
  void (*key_or_text)(pd_plugin_instance *instance, const char *utf8);
  void (*release_all_input)(pd_plugin_instance *instance);
  int (*command)(pd_plugin_instance *instance, int command, int flag);
  int (*display_settings)(pd_plugin_instance *instance, int unused0, int unused1, int frame_rate_limit,
                          float text_scale);
  int (*answer_dialog)(pd_plugin_instance *instance, void *unused, int choice, const char *answer_json);
  void *reserved24;
  void *reserved25;
  void *reserved26;
  int (*diagnostics)(pd_plugin_instance *instance, uint64_t *message_count, char *name, size_t name_size,
                     char *text, size_t text_size);
  void (*frame_timing)(pd_plugin_instance *instance, pd_plugin_frame_timing *record);
  int (*copy_summary_json)(pd_plugin_instance *instance, char *buffer, size_t size);
  int (*copy_frame_pixels)(pd_plugin_instance *instance, void *destination, size_t size, int *width,
                           int *height);
  const char *(*last_error)(pd_plugin_instance *instance);
  int (*set_option)(pd_plugin_instance *instance, const char *key, const char *value);
  void *reserved33;
  void *reserved34;
  void *reserved35;
} pd_android_engine_plugin;

PDRUXAL_API const pd_android_engine_plugin *pd_android_engine_plugin_v1(void);
PDRUXAL_API int pd_android_copy_text_layout_v1(pd_plugin_instance *instance, uint64_t *sequence,
                                               char *buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* PD_ANDROID_ENGINE_PLUGIN_H */
