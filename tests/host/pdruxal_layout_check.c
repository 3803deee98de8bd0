/* The public header must compile as C, and its records keep their binary layout. */
#include <stddef.h>

#include "host/include/pdruxal.h"

/* The numbers suit targets with 8-byte pointers; 4-byte pointers would place the fields elsewhere
   and stop the build. A host compiled against these records reads fields by offset, so moving,
   resizing or inserting one makes it read the wrong bytes. Compile-time assertions catch that
   before any test runs. */
_Static_assert(sizeof(pdruxal_config) == 80, "pdruxal_config size");
_Static_assert(offsetof(pdruxal_config, game_root) == 0, "game_root");
_Static_assert(offsetof(pdruxal_config, save_root) == 8, "save_root");
_Static_assert(offsetof(pdruxal_config, cache_root) == 16, "cache_root");
_Static_assert(offsetof(pdruxal_config, assets_root) == 24, "assets_root");
_Static_assert(offsetof(pdruxal_config, fallback_font_dir) == 32, "fallback_font_dir");
_Static_assert(offsetof(pdruxal_config, config_name) == 40, "config_name");
/* Six 8-byte members fill bytes 0 to 47. The members from here on start 4 bytes apart, at 48, 52,
   56 and 60. */
_Static_assert(offsetof(pdruxal_config, sample_rate) == 48, "sample_rate");
_Static_assert(offsetof(pdruxal_config, canvas_width) == 52, "canvas_width");
_Static_assert(offsetof(pdruxal_config, canvas_height) == 56, "canvas_height");
_Static_assert(offsetof(pdruxal_config, has_psb_key) == 60, "has_psb_key");
_Static_assert(offsetof(pdruxal_config, psb_key) == 64, "psb_key");
/* This member starts on a multiple of 8, as an 8-byte pointer needs, and its 8 bytes bring the
   record to 72 + 8 = 80, the size asserted above. */
_Static_assert(offsetof(pdruxal_config, disc_root) == 72, "disc_root");

/* The field at 80 takes the last 8 bytes of 88, so a field appended after it changes the size and
   fails here. */
_Static_assert(sizeof(pdruxal_info_record) == 88, "info size");
_Static_assert(offsetof(pdruxal_info_record, dialogPending) == 32, "dialogPending");
_Static_assert(offsetof(pdruxal_info_record, exitCode) == 44, "exitCode");
_Static_assert(offsetof(pdruxal_info_record, framesReadBack) == 48, "framesReadBack");
_Static_assert(offsetof(pdruxal_info_record, errors) == 80, "errors");

/* The room for each text follows from neighbouring offsets: lastError has 1472 - 960 = 512 bytes,
   messageName 2440 - 2184 = 256, and messageText the final 4488 - 2440 = 2048. Lengthening one
   text moves the fields behind it. */
_Static_assert(sizeof(pdruxal_diagnostics_record) == 4488, "diagnostics size");
_Static_assert(offsetof(pdruxal_diagnostics_record, gameId) == 256, "gameId");
_Static_assert(offsetof(pdruxal_diagnostics_record, entryScript) == 384, "entryScript");
_Static_assert(offsetof(pdruxal_diagnostics_record, configSource) == 640, "configSource");
_Static_assert(offsetof(pdruxal_diagnostics_record, compatibilityProfile) == 896, "profile");
_Static_assert(offsetof(pdruxal_diagnostics_record, lastError) == 960, "lastError");
_Static_assert(offsetof(pdruxal_diagnostics_record, lastWarning) == 1472, "lastWarning");
_Static_assert(offsetof(pdruxal_diagnostics_record, rendererName) == 1984, "rendererName");
_Static_assert(offsetof(pdruxal_diagnostics_record, windowCount) == 2112, "windowCount");
/* These 4 bytes, 2124 to 2127, bring framesReadBack to 2128, which is a multiple of 8. Removing
   them would not gain space for an 8-byte aligned counter; it would only hide the gap as padding. */
_Static_assert(offsetof(pdruxal_diagnostics_record, reserved) == 2124, "reserved");
_Static_assert(offsetof(pdruxal_diagnostics_record, framesReadBack) == 2128, "framesReadBack");
_Static_assert(offsetof(pdruxal_diagnostics_record, audibleFramesPulled) == 2144, "audible");
_Static_assert(offsetof(pdruxal_diagnostics_record, messageCount) == 2176, "messageCount");
_Static_assert(offsetof(pdruxal_diagnostics_record, messageName) == 2184, "messageName");
_Static_assert(offsetof(pdruxal_diagnostics_record, messageText) == 2440, "messageText");

/* The last anchor, cpu_max_ms at 144, leaves 8 bytes up to the end at 152. */
_Static_assert(sizeof(pdruxal_frame_timing_stats) == 152, "timing size");
_Static_assert(offsetof(pdruxal_frame_timing_stats, interval_p50_ms) == 24, "p50");
_Static_assert(offsetof(pdruxal_frame_timing_stats, interval_max_at_s) == 56, "max_at");
_Static_assert(offsetof(pdruxal_frame_timing_stats, intervals_over_250ms) == 80, "over250");
_Static_assert(offsetof(pdruxal_frame_timing_stats, readback_max_ms) == 96, "readback_max");
_Static_assert(offsetof(pdruxal_frame_timing_stats, cpu_count) == 104, "cpu_count");
_Static_assert(offsetof(pdruxal_frame_timing_stats, cpu_mean_ms) == 128, "cpu_mean");
_Static_assert(offsetof(pdruxal_frame_timing_stats, cpu_max_ms) == 144, "cpu_max");

/* Referenced by the C++ tests so that this translation unit is linked in. */
int pdruxal_layout_checked(void) { return 1; }

#include "host/include/pd_android_engine_plugin.h"

/* The table is 36 words of 8 bytes, 36 * 8 = 288. The PluginTable test copies it into an array of
   36 words and depends on this size. */
_Static_assert(sizeof(pd_android_engine_plugin) == 288, "plug-in table size");
/* Words 0 to 3 describe the plug-in, this pair being the last of them; the callable slots start at
   word 4. A slot is found by its word number, so a new one cannot be inserted between two others. */
_Static_assert(offsetof(pd_android_engine_plugin, api_pair) == 24, "word 3");
_Static_assert(offsetof(pd_android_engine_plugin, inspect_game) == 4 * 8, "word 4");
_Static_assert(offsetof(pd_android_engine_plugin, create) == 6 * 8, "word 6");
_Static_assert(offsetof(pd_android_engine_plugin, destroy) == 12 * 8, "word 12");
_Static_assert(offsetof(pd_android_engine_plugin, acquire_frame) == 13 * 8, "word 13");
_Static_assert(offsetof(pd_android_engine_plugin, mix_audio) == 17 * 8, "word 17");
_Static_assert(offsetof(pd_android_engine_plugin, answer_dialog) == 23 * 8, "word 23");
_Static_assert(offsetof(pd_android_engine_plugin, diagnostics) == 27 * 8, "word 27");
_Static_assert(offsetof(pd_android_engine_plugin, copy_summary_json) == 29 * 8, "word 29");
_Static_assert(offsetof(pd_android_engine_plugin, set_option) == 32 * 8, "word 32");
/* The last word: 35 * 8 + 8 = 288 closes the table. */
_Static_assert(offsetof(pd_android_engine_plugin, reserved35) == 35 * 8, "word 35");

_Static_assert(offsetof(pd_plugin_create_params, game_root) == 8, "game_root");
_Static_assert(offsetof(pd_plugin_create_params, fallback_font_dir) == 32, "fallback_font_dir");
_Static_assert(offsetof(pd_plugin_create_params, assets_root) == 40, "assets_root");
_Static_assert(offsetof(pd_plugin_create_params, config_name) == 56, "config_name");
_Static_assert(offsetof(pd_plugin_create_params, options_json) == 64, "options");
_Static_assert(offsetof(pd_plugin_create_params, sample_rate) == 72, "sample_rate");
_Static_assert(offsetof(pd_plugin_create_params, frame_rate_limit) == 84, "frame_rate_limit");
_Static_assert(offsetof(pd_plugin_create_params, text_scale) == 88, "text_scale");
_Static_assert(offsetof(pd_plugin_create_params, muted) == 92, "muted");
/* The 4-byte fields at 84, 88 and 92 end exactly at 96, so the record has no padding at its end. */
_Static_assert(sizeof(pd_plugin_create_params) == 96, "create record size");

/* open_url at 40 is the last pointer, 40 + 8 = 48. */
_Static_assert(sizeof(pd_plugin_host_callbacks) == 48, "callbacks size");
_Static_assert(offsetof(pd_plugin_host_callbacks, event) == 16, "event");
_Static_assert(offsetof(pd_plugin_host_callbacks, open_url) == 40, "open_url");

_Static_assert(sizeof(pd_plugin_frame) == 48, "frame record size");
_Static_assert(offsetof(pd_plugin_frame, format) == 20, "format");
_Static_assert(offsetof(pd_plugin_frame, sequence) == 24, "sequence");

/* The slot tests fill this record by position, with value as the sixth 4-byte field at 20, so the
   order matters to them as well as the size. */
_Static_assert(sizeof(pd_plugin_input_record) == 24, "input record size");
_Static_assert(offsetof(pd_plugin_input_record, value) == 20, "value");

/* The frame timing slot also reports this number in the record's own size field, and the slot test
   compares that with 72. */
_Static_assert(sizeof(pd_plugin_frame_timing) == 72, "timing record size");
_Static_assert(offsetof(pd_plugin_frame_timing, skip_held) == 28, "skip_held");
_Static_assert(offsetof(pd_plugin_frame_timing, frames_read_back) == 32, "frames_read_back");
_Static_assert(offsetof(pd_plugin_frame_timing, interval_estimate_ns) == 56, "estimate");
_Static_assert(offsetof(pd_plugin_frame_timing, intervals_valid) == 64, "valid");
