#include "host/engine_services.h"

#include <atomic>
#include <exception>

#include "host/frame_interval.h"
#include "host/game_context.h"
#include "host/held_context_facts.h"
#include "host/legacy_game_runner.h"
#include "host/legacy_runtime_status.h"
#include "common/movenagl/audio/mgl_sound_player.h"
#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message_form_items.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text_form_item.h"
#include "common/movenaglx/sprite/window/mglx_sprite_window_paint.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite_hooks.h"
#include "host/plugin_create_options.h"
#include "host/text_layout_walk.h"
#include "launcher/game_discovery.h"
#include "platform/sdl/audio/mgl_sdl_sound_player.h"
#include "platform/sdl/fonts/font_provider.h"
#include "platform/sdl/image/mgl_sdl_image_codec.h"
#include "platform/sdl/window/sdl_window_state.h"
#include "lindrel/runtime/context/naked/naked_call_natives.h"
#include "lindrel/runtime/paths/mounted_archives.h"
#include "system/memory/script_limits.h"
#include "bindings/lindrel/objects/install_script_objects.h"
#include "bindings/lindrel/objects/motion/motion_psb_key.h"
#include "bindings/lindrel/objects/session_hooks.h"
#include "host/engine_text_hooks.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "bindings/lindrel/objects/translation/translation_patch_loader.h"
#include "bindings/lindrel/objects/translation/translation_tables.h"
#include "bindings/lindrel/objects/window/bvs_window.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "system/thread/s_thread.h"
#include "system/platform/open_url.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"

// The language bindings install themselves when they are linked in. The plug-in library links
// every subsystem whole, so they always are there; the host library itself does not depend on
// them, since the scene library below them must be linked whole wherever it is linked (its
// classes register in static initialisers), and test programs of the host leave it out.
namespace Calmeth {
void InstallEngineHooks() __attribute__((weak));
}  // namespace Calmeth
namespace Sorvath {
void InstallEngineHosting() __attribute__((weak));
}  // namespace Sorvath
// The scene's table of script classes, which the bindings fill; emptied when the engine ends.
namespace MovenaGL {
class S3DScriptClassRuntime;
void InstallScriptClassRuntime(std::uint32_t slot, S3DScriptClassRuntime *runtime) __attribute__((weak));
}  // namespace MovenaGL

namespace PDRuxalTez {

namespace {

// The launcher's errors (ConfigError, a std::runtime_error) pass through unchanged: their text
// is the one the host shows.
std::shared_ptr<const LaunchConfig> Discover(const std::string &game_root, const std::string &config_name) {
  auto found = std::make_shared<ruxal::launcher::GameLaunchConfig>(
      ruxal::launcher::DiscoverGame(game_root, config_name));
  auto config = std::make_shared<LaunchConfig>();
  config->launch_xml = found->environment_xml;
  config->entry_script = found->entry_script;
  config->title = found->title;
  config->game_id = found->game_id;
  config->compatibility_profile = found->compatibility_profile;
  config->config_source = found->config_source;
  config->warnings = found->warnings;
  config->native = std::move(found);
  return config;
}
// The loader reports rather than throws; anything unexpected (memory) becomes a warning here,
// never an exception on the SDL thread.
TranslationPatchResult LoadPatch(const std::string &game_root, const std::string &source,
                                 const std::string &entry) {
  TranslationPatchResult result;
  try {
    BVSTranslation::TranslationPatchReport report =
        BVSTranslation::LoadTranslationPatch(game_root, source, entry);
    result.files_loaded = report.filesLoaded;
    result.entries = report.entries;
    result.file_names = std::move(report.loadedFiles);
    result.warnings = std::move(report.skipMessages);
  } catch (const std::exception &e) {
    result.warnings.push_back(std::string("Accelerator translation patch not loaded: ") + e.what());
  }
  return result;
}
bool ConfigurePaths(const SystemPaths &p) {
  SSystem::SystemPaths paths;
  paths.assets_root = p.assets_root;
  paths.storage_root = p.storage_root;
  paths.local_root = p.local_root;
  paths.game_root = p.game_root;
  paths.sd_root = p.sd_root;
  paths.data_root = p.data_root;
  paths.disc_root = p.disc_root;
  return SSystem::ConfigureSystemPaths(paths);
}
void OpenUrlHook(OpenUrlHookFn hook, void *user) { SSystem::SetOpenURLHook(hook, user); }
void Resolver(SymbolResolverFn resolver, void *user) { SSystem::SetSymbolResolver(resolver, user); }
std::string DiscRoot() { return SSystem::GetDiscRoot(); }
// The machine's natives of graphics, windows and players fill their rows before any machine
// resolves one; the script objects above the graphics library fill theirs before any script
// creates one.
void InitializeEngine() {
  SSystem::InitializeEngine();
  // The image layer keeps its own budget; the script limits hand it on.
  SSystem::InstallImageBudgetHook(&MovenaGL::mglSetImageMemoryBudget);
  BVSMovena2::InstallGraphicsNatives();
  MovenaGL::mglxRegisterMessageFormItems();
  MovenaGL::mglxRegisterTextFormItem();
  MovenaGL::mglxInstallWindowSpriteHooks();
  BVSScriptObjects::InstallScriptObjects();
  // Calmeth machines build the engine's classes with the bindings' makers; Sorvath machines
  // open files, evaluate and compile scene scripts through the hosting.
  if (&Calmeth::InstallEngineHooks != nullptr) Calmeth::InstallEngineHooks();
  if (&Sorvath::InstallEngineHosting != nullptr) Sorvath::InstallEngineHosting();
}
void FinalizeEngine() {
  // Scenes made from here on bind no script class (slots 0 and 1: Sorvath's, Calmeth's).
  if (&MovenaGL::InstallScriptClassRuntime != nullptr) {
    for (std::uint32_t slot = 0; slot < 2; ++slot) MovenaGL::InstallScriptClassRuntime(slot, nullptr);
  }
  SSystem::FinalizeEngine();
}
void SetFontTextScale(float scale) { kestrin::platform::sdl::SetTextScale(scale); }
void SetFontSettings(const std::string &custom, const std::string &translation, bool force) {
  MovenaGL::mglInstallFontHooks();
  kestrin::platform::sdl::InstallFontProvider();
  kestrin::platform::sdl::SetFontSettings(custom, translation, force);
}
std::vector<std::string> RegisterGameFonts(const std::string &fallback_font_dir) {
  kestrin::platform::sdl::SetSystemFallbackFonts(SystemFallbackFonts());
  return kestrin::platform::sdl::ConfigureFonts(fallback_font_dir);
}
void ResetGameFonts() { kestrin::platform::sdl::ResetFontConfiguration(); }
// The host's PSB key setting goes to the motion service unchanged; a service built meanwhile
// keeps its own copy for its runtime's life. The roots are not part of it: the service reads
// the game's files through its environment.
void SetMotionKeys(const std::string &, const std::string &, bool has_key, std::uint32_t key) {
  BVSMotionObjects::SetMotionPsbKey(
      has_key ? std::make_shared<const BVSMotionObjects::MotionPsbKey>(BVSMotionObjects::MotionPsbKey{key})
              : nullptr);
}
void ClearMotionKeys() { BVSMotionObjects::SetMotionPsbKey(nullptr); }
std::uint64_t HostFramePeriod() {
  const std::int64_t ns = FrameIntervalNs();
  return ns > 0 ? static_cast<std::uint64_t>(ns) : 16666667u;
}
// Sound players play through SDL; the windows pace their presents by the host's frame interval.
// Script windows paint through the window paint hook, which skips frozen windows. PNG and JPEG decode through the platform's decoder.
// Each paint of a window sprite hands its tree to the text layout.
void InstallBackends() {
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(MovenaGL::MGLSDLSoundPlayer::Create, nullptr);
  BVSScriptObjects::SessionHooks session;
  session.message_text = PDRuxalTez::OnMessageSpriteText;
  session.item_text = PDRuxalTez::OnSpriteItemText;
  session.copy_latest_frame_scaled = PDRuxalTez::CopyLatestFrameScaled;
  session.copy_window_pixels_scaled = PDRuxalTez::CopyWindowPixelsScaled;
  BVSScriptObjects::InstallSessionHooks(session);
  kestrin::platform::sdl::InstallImageDecoder();
  kestrin::platform::sdl::SetFramePeriodSource(HostFramePeriod);
  kestrin::platform::sdl::SetWindowPaintHook(&BVSWindow::PaintHook);
  MovenaGL::mglxSetTextLayoutCaptureHook(CaptureTextLayout);
}
void RemoveBackends() {
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
  BVSScriptObjects::InstallSessionHooks({});
  kestrin::platform::sdl::SetWindowPaintHook(nullptr);
  MovenaGL::mglxSetTextLayoutCaptureHook(nullptr);
  kestrin::platform::sdl::CancelQueuedRenderingRequests();
  kestrin::platform::sdl::SetFramePeriodSource(nullptr);
}
void InterruptContext(void *context) { static_cast<GameContext *>(context)->Interrupt(); }
void *NakedCall(int index) { return BVSNaked::NakedCallAddress(index); }
void ReleaseThreadStorage() { SSystem::SThread::ReleaseThreadLocalStorage(); }
std::vector<std::string> MountedArchives() { return BVSRuntime::CopyMountedArchives(); }
std::uint32_t LiveScriptThreads() { return static_cast<std::uint32_t>(BVSThread::LiveCount()); }
int EnterSafepoint(void *context, int timeout_ms) {
  return static_cast<GameContext *>(context)->Suspend(static_cast<std::uint32_t>(timeout_ms));
}
void LeaveSafepoint(void *context) { static_cast<GameContext *>(context)->Resume(); }

const EngineServices kDefaults = {
    .discover_game = Discover,
    .load_translation_patch = LoadPatch,
    .clear_translation_table = BVSTranslation::ClearTranslationTable,
    .configure_system_paths = ConfigurePaths,
    .set_open_url_hook = OpenUrlHook,
    .set_symbol_resolver = Resolver,
    .disc_root = DiscRoot,
    .initialize_engine_libraries = InitializeEngine,
    .finalize_engine_libraries = FinalizeEngine,
    .install_backends = InstallBackends,
    .remove_backends = RemoveBackends,
    .set_process_text_scale = SetFontTextScale,
    .set_font_settings = SetFontSettings,
    .register_game_fonts = RegisterGameFonts,
    .reset_game_fonts = ResetGameFonts,
    .set_motion_keys = SetMotionKeys,
    .motion_fatal = BVSMotionObjects::MotionFatal,
    .motion_fatal_text = BVSMotionObjects::MotionFatalText,
    .clear_motion_keys = ClearMotionKeys,
    .dispatch_event = kestrin::platform::sdl::DispatchWindowEvent,
    .tick_windows = kestrin::platform::sdl::RenderWindows,
    .release_closed_windows = kestrin::platform::sdl::PurgeRetiredWindows,
    .run_game = RunLegacyGameFromLaunch,
    .interrupt_context = InterruptContext,
    .naked_call_address = NakedCall,
    .release_thread_storage = ReleaseThreadStorage,
    .copy_mounted_archives = MountedArchives,
    .live_script_thread_count = LiveScriptThreads,
    .enter_safepoint = EnterSafepoint,
    .leave_safepoint = LeaveSafepoint,
    .read_held_context = ReadHeldContext,
};

std::atomic<const EngineServices *> g_services{&kDefaults};

}  // namespace

const EngineServices &DefaultEngineServices() { return kDefaults; }

const EngineServices &Services() { return *g_services.load(std::memory_order_acquire); }

void SetEngineServices(const EngineServices *services) {
  g_services.store(services ? services : &kDefaults, std::memory_order_release);
}

}  // namespace PDRuxalTez
