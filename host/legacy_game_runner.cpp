#include "host/legacy_game_runner.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/movenagl/object/mgl_deferred_ends.h"
#include "common/movenaglx/sprite/edit/mglx_legacy_game_mode.h"
#include "host/engine_services.h"
#include "host/game_context.h"
#include "host/legacy_runtime_status.h"
#include "launcher/game_launch_config.h"
#include "lindrel/compiler/front/runtime_hooks.h"
#include "lindrel/runtime/control/legacy_run_control.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/image/image_format.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "lindrel/runtime/paths/mounted_archives.h"
#include "bindings/lindrel/objects/resources/system_functions.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "system/memory/script_limits.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_callback.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "bindings/lindrel/objects/window/bvs_window.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "system/file/game_file_miss_log.h"
#include "system/file/legacy_file_adapter.h"
#include "system/file/s_smart_buffer.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "platform/sdl/fonts/font_provider.h"
#include "platform/sdl/fonts/stock_font_alias.h"
#include "system/platform/port_log.h"
#include "system/platform/system_paths.h"
#include "system/thread/script_system_lock.h"

namespace PDRuxalTez {

namespace {

constexpr const char *kProfile = "kestrin-vantle-r18";

// The game whose fonts are being registered: its own file opening serves them.
thread_local BVSEnvironment *g_fontEnvironment = nullptr;

SSystem::SFileInterface *OpenGameFontFile(const wchar_t *path) {
  return g_fontEnvironment != nullptr ? static_cast<BVSMovena2::StandardVM *>(g_fontEnvironment)->OpenFile(path, 18) : nullptr;
}
bool DefaultLoadFont(const std::string &path, const std::string &face, std::string &reason) {
  std::wstring widePath, wideFace;
  if (!kestrin::platform::sdl::WidenUtf8(path, widePath) || !kestrin::platform::sdl::WidenUtf8(face, wideFace)) {
    reason = "font path or face name is not valid UTF-8";
    return false;
  }
  kestrin::platform::sdl::FontRegistrationResult result;
  kestrin::platform::sdl::RegisterFontFile(result, widePath, L"", OpenGameFontFile, wideFace, false);
  if (!result.success) reason = result.error;
  return result.success;
}
bool DefaultAlias(const std::string &alias, const std::string &target) {
  std::wstring wideAlias, wideTarget;
  return kestrin::platform::sdl::WidenUtf8(alias, wideAlias) && kestrin::platform::sdl::WidenUtf8(target, wideTarget) &&
         kestrin::platform::sdl::RegisterFontAlias(wideAlias, wideTarget);
}
const LegacyFontSeam kDefaultFonts = {DefaultLoadFont, DefaultAlias,
                                      kestrin::platform::sdl::ApplyCompatibilityProfileFonts};
const LegacyFontSeam *g_fonts = &kDefaultFonts;

std::wstring Wide(const std::string &utf8) {
  std::wstring out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= utf8.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(L'?');
      ++i;
      continue;
    }
    std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(static_cast<wchar_t>(cp));
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

bool IsDiagnosticProbe(const std::wstring &argument) {
  for (const wchar_t *probe : {L"--self-test", L"--image-export-probe", L"--opening-probe",
                               L"--opening-full-probe", L"--mimic-probe", L"--window-probe"}) {
    if (argument == probe) return true;
  }
  return false;
}

// Counted runtime set-up and the per-run reset; torn down in reverse on every exit.
class RuntimeRun {
 public:
  RuntimeRun() {
    LegacyStatus().ResetForRun();
    SSystem::ClearScriptStop();
    SSystem::ResetScriptLimitNotes();
    BVSRuntime::ClearMountedArchives();
    kestrin::platform::sdl::ClearRecentFileMisses();
    BVSRuntime::InstallRecentOperationsDescriber(FormatRecentOps);
    // The run-time compiler serves String.Calculate; the runtime reaches it through its hook.
    BVSCompilerHooks::InstallRuntimeHooks();
    BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
    LegacyStatus().runtime_active.store(1);
    BVSRuntime::EnableObjectLinkMutex(true);
    BVSWindow::HoldAllPaint(false);
  }
  ~RuntimeRun() {
    BVSRuntime::FinalizeScriptRuntime();
    BVSWindow::HoldAllPaint(false);
    BVSRuntime::InstallRecentOperationsDescriber(nullptr);
    SSystem::ClearScriptStop();
  }
  RuntimeRun(const RuntimeRun &) = delete;
  RuntimeRun &operator=(const RuntimeRun &) = delete;
};

// Everything built for the game, released in the clean-up order whatever step was reached.
struct GameParts {
  BVSEnvironment *environment = nullptr;
  std::unique_ptr<LegacyFileAdapter> file;
  std::unique_ptr<BVSExecutionImage> image;
  std::unique_ptr<GameContext> context;
  ObjectList arguments;

  ~GameParts() {
    // The game is over: its script threads end with it, and none begins while its objects
    // are released.
    BVSThread::StopAllThreads();
    arguments.DeleteAll();
    // The state documents keep showing where the game ended.
    if (context) {
      const BVSRuntime::LegacyRunEnd end = BVSRuntime::ReadLegacyRunEnd(context.get());
      LegacyStatus().StoreCachedPosition(end.instructionPointer, end.executionState);
    }
    UnregisterGameContext();
    // The image goes: callbacks of its sprites fall silent and their context is released.
    if (image) BVSSpriteObjects::LegacySpriteCallback::ReleaseImage(image.get());
    if (context) {
      context->ReleaseContext(false);
      UnregisterGameContext();
      context.reset();
    }
    // A movie player the game let go of inside its own notification is deleted on another
    // thread; it reads the game's files until it has gone.
    MovenaGL::mglFinishDeferredEnds();
    image.reset();
    file.reset();
  }
};

void ApplyCompatibility(BVSExecutionImage &image) {
  ImageHeader &header = image.GetHeader();
  const std::uint32_t version = header.words[0];
  LegacyCompatibilitySettings &settings = LegacyCompatibility();
  settings.version_zero_image = version == 0;
  settings.version_zero_layout = version == 0;
  settings.enabled_a = true;
  settings.enabled_b = true;
  // Older images (no entry address in the header) give their windows a command queue; the
  // optional-function flag and the save-preview width start over for every game.
  BVSScriptObjects::ResetSystemObjectDefaults(version == 0);
  BVSSpriteObjects::ApplySpriteCompatibility(true, version == 0);
  if (version == 0) {
    header.words[4] = 4096;
    header.words[5] = 4096;
    header.words[6] = ImageHeader::kNoAddress;
    header.words[7] = ImageHeader::kNoAddress;
    header.words[8] = ImageHeader::kNoAddress;
  }
}

// A stop ends the run loop by its state, so the call itself reports nothing: a stopped game
// did not return from main, it was aborted. An instruction that the stop cut short (a long
// copy giving way) fails too; its failure is the stop's as well.
const char *StoppedOr(const GameContext &context, const char *result) {
  if (context.StopRequested()) return BVSContext::ResultCode(2);
  return result;
}

int RunGame(const std::wstring &argument, const ruxal::launcher::GameLaunchConfig &config,
            BVSEnvironment &environment) {
  // Step order matters: the exit code tells which step failed.
  const std::string &profile = config.compatibility_profile;
  if (!kestrin::platform::sdl::IsSupportedCompatibilityProfile(profile)) {
    ReportLegacyError("Unknown compatibility profile: " + profile);
    return 1;
  }
  if (!argument.empty() && profile != kProfile) {
    ReportLegacyError("These diagnostic probes require the kestrin-vantle-r18 compatibility profile");
    return 2;
  }
  {
    SSystem::SSmartBuffer document;
    document.Write(config.environment_xml.data(), config.environment_xml.size());
    document.Seek(0, SSystem::SeekBegin);
    if (environment.LoadEnvironment(&document, nullptr) != 0) {
      ReportLegacyError("Could not load game environment: " + config.config_source);
      return 1;
    }
  }
  if (!SSystem::GetDiscRoot().empty()) {
    for (const std::string &name : config.envvar_names) {
      environment.SetEnvironmentString(Wide(name).c_str(), L"Q:\\");
    }
  }
  g_fontEnvironment = &environment;
  for (const auto &[path, face] : config.fonts) {
    std::string reason;
    if (!g_fonts->load_font(path, face, reason)) {
      g_fontEnvironment = nullptr;
      ReportLegacyError("Cannot load font " + path + ": " + reason);
      return 38;
    }
  }
  g_fontEnvironment = nullptr;
  for (const auto &[alias, target] : config.font_aliases) {
    if (!g_fonts->register_alias(alias, target)) {
      ReportLegacyError("Cannot register font alias " + alias + " -> " + target);
      return 37;
    }
  }
  if (g_fonts->apply_profile != nullptr && !g_fonts->apply_profile(profile)) {
    ReportLegacyError("Compatibility font setup failed: " + profile);
    return 37;
  }
  // A probe is refused only once the game's fonts are in place: a font that fails is the
  // launch's fault whatever the argument.
  if (IsDiagnosticProbe(argument)) {
    ReportLegacyError("Diagnostic probes are disabled; build with RUXALTEZ_BUILD_DIAGNOSTICS=ON");
    return 2;
  }

  GameParts parts;
  SSystem::SFileInterface *opened = environment.BVSMovena2::StandardVM::OpenFile(Wide(config.entry_script).c_str(), 18);
  if (opened == nullptr) {
    ReportLegacyError("Entry script not found: " + config.entry_script);
    return 3;
  }
  parts.file = std::make_unique<LegacyFileAdapter>(opened, 2);
  parts.image = std::make_unique<BVSExecutionImage>();
  BVSExecutionImage &image = *parts.image;
  image.SetEnvironmentVM(&environment);
  if (const int failed = LoadExecutionImage(image, parts.file.get()); failed != 0) {
    FormatLegacyFailure("ReadExecution", BVSContext::ResultCode(failed), nullptr);
    return 4;
  }
  if (image.UsesLegacyPointerLayout()) {
    kestrin::platform::sdl::LogMessage(2, "KestrinVantle", "%s", "Legacy VKX uses the 2012 pointer type layout");
  }
  ApplyCompatibility(image);
  ImageHeader &header = image.GetHeader();
  if (header.words[6] == ImageHeader::kNoAddress) {
    if (const FunctionEntry *main = image.FindFunction(L"main")) header.words[6] = main->entry.address;
  }
  const std::uint32_t entry = header.words[6];
  if (entry >= image.GetCodeLength()) {
    ReportLegacyError("The script image has no valid entry point (main); this Lindrel format is not supported");
    return 4;
  }
  LegacyRuntimeStatus &status = LegacyStatus();
  status.image_code_size = image.GetCodeLength();
  status.image_version = header.words[0];
  status.image_entry = entry;
  status.image_classes = static_cast<std::uint32_t>(image.GetClasses().GetLength());
  status.image_strings = static_cast<std::uint32_t>(image.GetConstantStrings().GetLength());
  status.SetTraceCode(image.GetCodeStart(), image.GetCodeLength());
  kestrin::platform::sdl::LogMessage(2, "KestrinVantle", "Legacy VKX loaded: image=%u classes=%u strings=%u entry=0x%08x",
                                     status.image_code_size.load(), status.image_classes.load(),
                                     status.image_strings.load(), entry);

  parts.context = std::make_unique<GameContext>();
  GameContext &context = *parts.context;
  RegisterGameContext(&context);
  if (const char *failed = context.InitializeContext(&image, true)) {
    FormatLegacyFailure("InitializeContext", failed, &context);
    return 5;
  }
  kestrin::platform::sdl::LogMessage(2, "KestrinVantle", "%s",
                                     "Legacy globals and object/naked prologues complete; entering original main");
  parts.arguments.Add(new BVSString(argument.c_str()));
  const char *failed = nullptr;
  {
    // A system lock the game's script still holds as main ends (returning or failing) goes
    // back here, on the script thread, before the tear-down: as a script thread's and a
    // handler's runs give theirs back. Left to this thread, it would stall every other one.
    SSystem::ScriptSystemLockScope locks;
    if (header.words[7] != ImageHeader::kNoAddress) {
      ObjectList none;
      if ((failed = StoppedOr(context, context.CallFunction(header.words[7], none))) != nullptr) {
        FormatLegacyFailure("main", failed, &context);
        return 6;
      }
    }
    failed = StoppedOr(context, context.CallFunction(entry, parts.arguments));
  }
  // What follows tears the game down (its sprites, messages, windows): no frame shows that, and
  // the frames' paints no longer hold the sprites' lock against the tear-down.
  BVSWindow::HoldAllPaint(true);
  if (failed != nullptr) {
    FormatLegacyFailure("main", failed, &context);
    return 6;
  }
  kestrin::platform::sdl::LogMessage(2, "KestrinVantle", "Legacy main returned without uncaught error (ip=0x%08x)",
                                     context.ip);
  return 0;
}

}  // namespace

LegacyCompatibilitySettings &LegacyCompatibility() {
  static LegacyCompatibilitySettings settings;
  return settings;
}

void SetLegacyFontSeam(const LegacyFontSeam *seam) { g_fonts = seam != nullptr ? seam : &kDefaultFonts; }

int RunLegacyGame(const wchar_t *argument, const ruxal::launcher::GameLaunchConfig *config) {
  RuntimeRun run;
  BVSEnvironment environment;
  environment.AttachEnvironment();
  LogRuntime(2, "Starting traditional Lindrel runtime");
  MovenaGL::mglxSetLegacyGameMode();
  if (config == nullptr) {
    ReportLegacyError("Missing resolved game configuration");
    return 1;
  }
  return RunGame(argument != nullptr ? argument : L"", *config, environment);
}

int RunLegacyGameFromLaunch(const wchar_t *argument, const LaunchConfig *config) {
  if (config == nullptr) return RunLegacyGame(argument, nullptr);
  if (const auto *native = static_cast<const ruxal::launcher::GameLaunchConfig *>(config->native.get())) {
    // The launch text the session edited (saves under the host's save root, the install disc)
    // is the one the game runs with, never the launcher's original.
    if (native->environment_xml == config->launch_xml) return RunLegacyGame(argument, native);
    ruxal::launcher::GameLaunchConfig edited = *native;
    edited.environment_xml = config->launch_xml;
    return RunLegacyGame(argument, &edited);
  }
  // A configuration made without the launcher (tests, tools) carries its fields itself.
  ruxal::launcher::GameLaunchConfig record;
  record.environment_xml = config->launch_xml;
  record.entry_script = config->entry_script;
  record.title = config->title;
  record.game_id = config->game_id;
  record.compatibility_profile = config->compatibility_profile;
  record.config_source = config->config_source;
  return RunLegacyGame(argument, &record);
}

void FormatLegacyFailure(const char *stage, const char *result, BVSContext *context) {
  const char *message = result == nullptr ? nullptr
                        : BVSContext::IsResultCode(result)
                            ? BVSRuntime::GetLegacyErrorMessage(BVSContext::LegacyResultOf(result))
                            : result;
  LegacyRuntimeStatus &status = LegacyStatus();
  std::uint32_t ip = status.CachedIp();
  std::uint32_t state = status.CachedState();
  std::string detail;
  if (context != nullptr) {
    ip = context->ip;
    state = static_cast<std::uint32_t>(context->GetExecutionState());
    if (const char *text = context->GetErrorText()) detail = text;
  }
  char ops[512];
  FormatRecentOps(ops, sizeof ops);
  // A limit the script reached is the cause behind the runtime's generic text (out of
  // memory, stack overflow).
  const bool generic = message != nullptr && (std::strstr(message, "メモリが不足しています") != nullptr ||
                                               std::strstr(message, "スタックオーバーフロー") != nullptr);
  if (generic && (detail.empty() || detail == message)) {
    const std::string limit = SSystem::LastScriptLimitNote();
    if (!limit.empty()) detail = limit;
  }
  std::string text = std::string(stage) + ": " + (message != nullptr ? message : "unknown runtime error");
  // The detail is worth saying only when it adds something to the message.
  if (!detail.empty() && (message == nullptr || detail != message)) text += " (" + detail + ")";
  {
    std::lock_guard<std::mutex> lock(status.mutex);
    status.runtime_error = text;
  }
  kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "Legacy %s failed: %s (ip=0x%08x status=%s(%d) err=%s ops=[%s])",
                                     stage, message != nullptr ? message : "unknown error", ip,
                                     ExecutionStateName(state), static_cast<int>(state),
                                     detail.empty() ? "-" : detail.c_str(), ops[0] ? ops : "-");
}

}  // namespace PDRuxalTez
