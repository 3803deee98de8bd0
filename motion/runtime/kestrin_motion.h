// The motion runtime's C entry points. One runtime per process; every call runs on the thread
// that created it (SDL's main thread). A failure returns 0 (or null) and leaves its text in the
// runtime, read with kestrin_motion_get_last_error; success returns 1 (or the value).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KestrinMotionRuntime KestrinMotionRuntime;

// Capability mask, loaded projects, live players.
typedef struct KestrinMotionStats {
  uint32_t capabilities;
  uint32_t projects;
  uint32_t players;
  uint32_t reserved;
} KestrinMotionStats;

// Base scale, user scale, scale controller, coordinate controller x and y, four published
// values (x, y, scale x, scale y) and the frame time.
typedef struct KestrinMotionTransform {
  double values[10];
} KestrinMotionTransform;

typedef struct KestrinMotionRenderOutput {
  uint32_t texture;
  uint32_t width;
  uint32_t height;
  uint32_t reserved;
  uint64_t serial;
  uint32_t complete;
  uint32_t synchronized;
} KestrinMotionRenderOutput;

// Storage reader: with data null an existence query; 1 present, 0 absent, negative an error
// whose text is in `error`. Every buffer returned through *data goes back to the release callback.
typedef int (*KestrinMotionReader)(void *user, const char *path, void **data, uint64_t *size, char *error,
                                   size_t errorSize);
typedef void (*KestrinMotionRelease)(void *user, void *data, size_t size);
// Key source of encrypted PSB data: writes at most keySize bytes and returns their number,
// negative on failure.
typedef int (*KestrinMotionKeySource)(void *user, const char *path, uint32_t value, unsigned char *key,
                                      size_t keySize);

KestrinMotionRuntime *kestrin_motion_create_runtime(char *error, size_t size);
int kestrin_motion_destroy_runtime(KestrinMotionRuntime *runtime, char *error, size_t size);
// The text of the last failure ("" after a success); null for a null runtime.
const char *kestrin_motion_get_last_error(KestrinMotionRuntime *runtime);
int kestrin_motion_get_stats(KestrinMotionRuntime *runtime, KestrinMotionStats *stats);
int kestrin_motion_set_reader(KestrinMotionRuntime *runtime, KestrinMotionReader reader, KestrinMotionRelease release,
                              void *user);
int kestrin_motion_set_psb_key_resolver(KestrinMotionRuntime *runtime, KestrinMotionKeySource source, void *user);
uint64_t kestrin_motion_load_project(KestrinMotionRuntime *runtime, const char *path, uint32_t keyValue);
int kestrin_motion_unload_project(KestrinMotionRuntime *runtime, uint64_t project);
int kestrin_motion_initialize_gles(KestrinMotionRuntime *runtime, void *window, void *context);
uint64_t kestrin_motion_create_player(KestrinMotionRuntime *runtime, uint64_t project);
uint64_t kestrin_motion_duplicate_player(KestrinMotionRuntime *runtime, uint64_t player);
int kestrin_motion_destroy_player(KestrinMotionRuntime *runtime, uint64_t player);
int kestrin_motion_advance_player(KestrinMotionRuntime *runtime, uint64_t player, double delta);
int kestrin_motion_set_variable(KestrinMotionRuntime *runtime, uint64_t player, const char *name, double value,
                                double time, double ease);
int kestrin_motion_play_timeline(KestrinMotionRuntime *runtime, uint64_t player, const char *label, int mode);
int kestrin_motion_stop_timeline(KestrinMotionRuntime *runtime, uint64_t player, const char *label);
int kestrin_motion_query_timeline(KestrinMotionRuntime *runtime, uint64_t player, const char *label, int *playing);
int kestrin_motion_blend_timeline(KestrinMotionRuntime *runtime, uint64_t player, const char *label, int flag,
                                  double ratio, double time, double ease);
int kestrin_motion_skip_timeline(KestrinMotionRuntime *runtime, uint64_t player);
int kestrin_motion_set_physics_weight(KestrinMotionRuntime *runtime, uint64_t player, double weight);
int kestrin_motion_set_controller_coordinate(KestrinMotionRuntime *runtime, uint64_t player, double x, double y,
                                             double duration, double ease);
int kestrin_motion_set_controller_scale(KestrinMotionRuntime *runtime, uint64_t player, double scale,
                                        double duration, double ease);
int kestrin_motion_get_player_transform(KestrinMotionRuntime *runtime, uint64_t player,
                                        KestrinMotionTransform *transform);
int kestrin_motion_get_player_bounds(KestrinMotionRuntime *runtime, uint64_t player, double *left, double *top,
                                     double *right, double *bottom);
int kestrin_motion_render_player(KestrinMotionRuntime *runtime, uint64_t player, int width, unsigned height,
                                 const double *transform, KestrinMotionRenderOutput *output);
int kestrin_motion_read_pixels(KestrinMotionRuntime *runtime, uint64_t player, unsigned char *buffer,
                               size_t length);

#ifdef __cplusplus
}
#endif
