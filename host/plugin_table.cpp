// The constant plug-in table and the plug-in library's two exported entry points.
#include "host/plugin_call_scope.h"
#include "host/plugin_instance.h"
#include "host/plugin_json.h"

namespace PDRuxalTez {

// Takes no instance, so the table holds it directly, without a call scope.
int PluginInspectGame(const char *game_root, const char *options_json, char *buffer, std::size_t size) {
  try {
    std::string config_name;
    PluginJsonString(options_json, "config_name", config_name);
    // An empty name is passed as nullptr. The pointer from c_str lives only as long as the local
    // string, that is, for this call.
    return pdruxal_inspect_game(game_root, config_name.empty() ? nullptr : config_name.c_str(), buffer, size);
  } catch (...) {
    // The host calls through a plain function pointer, so an exception ends here as -1.
    return -1;
  }
}

namespace {

// Every slot that takes an instance runs in its call scope (a host may destroy the instance from
// a callback it gets during the slot).
const pd_android_engine_plugin kPluginTable = {
    2,
    "ruxaltez",
    "1.0.0",
    {1, 1},
    &PluginInspectGame,
    nullptr,
    &PluginCreate,
    &HeldSlot<&PluginStart>::Call,
    &HeldSlot<&PluginPollHostRequests>::Call,
    &HeldSlot<&PluginLifecycleNotice>::Call,
    &HeldSlot<&PluginFlush>::Call,
    &HeldSlot<&PluginStop>::Call,
    &PluginDestroy,
    &HeldSlot<&PluginAcquireFrame>::Call,
    nullptr,
    nullptr,
    nullptr,
    &HeldSlot<&PluginMixAudio>::Call,
    &HeldSlot<&PluginInputRecord>::Call,
    &HeldSlot<&PluginKeyOrText>::Call,
    &HeldSlot<&PluginReleaseAllInput>::Call,
    &HeldSlot<&PluginCommand>::Call,
    &HeldSlot<&PluginDisplaySettings>::Call,
    &HeldSlot<&PluginAnswerDialog>::Call,
    nullptr,
    nullptr,
    nullptr,
    &HeldSlot<&PluginDiagnostics>::Call,
    &HeldSlot<&PluginFrameTiming>::Call,
    &HeldSlot<&PluginCopySummaryJson>::Call,
    &HeldSlot<&PluginCopyFramePixels>::Call,
    &PluginLastErrorSlot,
    &HeldSlot<&PluginSetOption>::Call,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

}  // namespace PDRuxalTez

extern "C" {

// The table is a constant with static storage: each call returns the same pointer, which the host
// must not free.
PDRUXAL_API const pd_android_engine_plugin *pd_android_engine_plugin_v1(void) {
  return &PDRuxalTez::kPluginTable;
}

// Exported beside the table rather than through a slot, so it opens the call scope itself.
PDRUXAL_API int pd_android_copy_text_layout_v1(pd_plugin_instance *handle, uint64_t *sequence,
                                               char *buffer, size_t size) {
  try {
    // Declared before the instance is looked up and alive until the return, so the scope covers
    // the whole copy. The lookup uses the scope's handle, not the argument.
    PDRuxalTez::PluginCallScope scope(handle);
    PDRuxalTez::PluginInstance *instance = PDRuxalTez::PluginInstance::From(scope.handle());
    if (instance == nullptr || instance->session == nullptr) return -1;
    // The result is handed on unchanged, and sequence is passed without a check here.
    return pdruxal_copy_text_layout_json(instance->session->Handle(), sequence, buffer, size);
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
