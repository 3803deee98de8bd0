#include "tools/scenario_runner/scenario_runner.h"

#include <SDL3/SDL_timer.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>

#include "calmeth/interpreter/cm_virtual_machine.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "scenario/kernel/ngl_kernel_host.h"
#include "scenario/message/ngl_std_message.h"
#include "scenario/message/ngl_std_message_processor.h"
#include "scenario/script/ngl_this_map.h"
#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/thread/system_locks.h"
#include "sdl3/internal/sdl_clock.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_parser_error_interface.h"

namespace ScenarioRunner {

// The stage's parts: named, as the stage that holds them is a member of an exported class.
namespace stage_parts {

// Stepped time: the threads' clocks move with the steps, so a run gives the same trace on any
// machine however busy it is.
std::atomic<uint64_t> steppedNs{1000000000};
uint64_t SteppedNow() { return steppedNs.load(std::memory_order_relaxed); }
void SteppedDelay(uint64_t ns) { steppedNs.fetch_add(ns, std::memory_order_relaxed); }
constexpr sdl3::ClockSource kSteppedClock = {SteppedNow, SteppedDelay};

class SteppedClock {
 public:
  SteppedClock() : previous_(sdl3::SetClockSourceForTesting(&kSteppedClock)) {}
  ~SteppedClock() { sdl3::SetClockSourceForTesting(previous_); }
  SteppedClock(const SteppedClock &) = delete;
  SteppedClock &operator=(const SteppedClock &) = delete;

 private:
  const sdl3::ClockSource *previous_;
};

std::string Utf8(const wchar_t *text) {
  SSystem::SString wide(text != nullptr ? text : L"");
  SSystem::SByteArray bytes;
  const char *utf8 = wide.GetUTF8(bytes);
  return utf8 != nullptr ? utf8 : "";
}

// A file of the module's folder owning its bytes.
class OwnedMemoryFile : public SSystem::SMemoryReferenceFile {
 public:
  explicit OwnedMemoryFile(std::string bytes) : bytes_(std::move(bytes)) { AttachMemory(bytes_.data(), bytes_.size()); }

 private:
  std::string bytes_;
};

// Opens the names modules use, only inside the first module's folder: no absolute paths and
// no step out of it.
class ModuleFolder : public SellundraGL::NGLModuleManager {
 public:
  explicit ModuleFolder(std::filesystem::path root) : root_(std::move(root)) {}
  SSystem::SFileInterface *OpenModuleFile(const wchar_t *path) override {
    if (path == nullptr || *path == 0) return nullptr;
    std::wstring name(path);
    for (wchar_t &c : name) {
      if (c == L'\\') c = L'/';
    }
    const std::filesystem::path relative(name);
    if (relative.is_absolute() || relative.has_root_name()) return nullptr;
    for (const auto &part : relative) {
      if (part == "..") return nullptr;
    }
    std::ifstream in(root_ / relative, std::ios::binary);
    if (!in) return nullptr;
    std::string bytes;
    bytes.resize(SellundraGL::NGLModuleManager::kMaxModuleBytes + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return new OwnedMemoryFile(std::move(bytes));
  }

 private:
  std::filesystem::path root_;
};

// The module's trace lines as they are written; an error (a command's, an expression's) as a
// line of its own, whatever a trace line left open.
class TraceSink : public SSystem::SParserErrorInterface {
 public:
  std::string text;
  void ReportWarning(SSystem::SStringParser *, const wchar_t *message) override { text += Utf8(message); }
  void ReportError(SSystem::SStringParser *, const wchar_t *message) override {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += Utf8(message);
    if (text.empty() || text.back() != '\n') text += '\n';
  }
};

// The module's folder as the user named it, as the start of the places of its errors: "" for
// the current one, else ending in "/".
SSystem::SString ModuleFolderAsNamed(const std::string &module) {
  std::string folder = std::filesystem::path(module).parent_path().generic_string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return SSystem::SString(std::filesystem::path(folder).wstring().c_str());
}

// The message click of the wait rules, fired by the run's scripted clicks.
class ScriptedClick : public SellundraGL::NGLStdMessageProcessor::ClickSource {
 public:
  explicit ScriptedClick(bool *fired) : fired_(fired) {}
  bool HasFired() override { return *fired_; }
  void Reset() override { *fired_ = false; }

 private:
  bool *fired_;
};

// A choice menu item: a text child and a button child the scripted clicks press.
MovenaGL::MGLSprite *MakeMenuItem(const wchar_t *) {
  auto *item = new MovenaGL::MGLSprite;
  auto *text = new MovenaGL::MGLSprite;
  text->SetId(SSystem::SString(L"text"));
  auto *button = new MovenaGL::MGLSpriteButton;
  button->SetId(SSystem::SString(L"btn"));
  item->AddOwnedChild(text);
  item->AddOwnedChild(button);
  return item;
}

}  // namespace stage_parts

using namespace stage_parts;

// Members in the order they are needed: the clock and the machines outlive the host, the
// screens' sprites outlive the windows that point at them.
struct ModuleRun::Stage {
  explicit Stage(const Options &given)
      : options(given),
        folder(std::filesystem::path(given.module).parent_path().empty()
                   ? std::filesystem::path(".")
                   : std::filesystem::path(given.module).parent_path()) {}

  Options options;
  std::unique_ptr<SteppedClock> clock = options.realTime ? nullptr : std::make_unique<SteppedClock>();
  ModuleFolder folder;
  TraceSink sink;
  Calmeth::CMVirtualMachine calmeth;
  Sorvath::LObjPtr sorvathMachine;
  Sorvath::LObjPtr task;
  MovenaGL::MGLSprite screens;
  MovenaGL::MGLSprite *menu = nullptr;
  bool clicked = false;
  size_t nextClick = 0;
  uint64_t nextStepNs = 0;  // on the clock: when the next step is due
  std::atomic<bool> stopRequested{false};
  std::unique_ptr<SellundraGL::NGLKernelHost> host;
  SellundraGL::NGLStdMessageProcessor *message = nullptr;

  Sorvath::LVirtualMachine &Sorvath() { return *static_cast<Sorvath::LVirtualMachine *>(sorvathMachine.Get()); }
  void SetUpMachines();
  void SetUpMessages();
  void ClickWhatIsDue();
};

void ModuleRun::Stage::SetUpMachines() {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  calmeth.Initialize(-1);
  sorvathMachine = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  Sorvath().Initialize();
  Sorvath::g_pCurrentMachine = &Sorvath();
  task = Sorvath::LObjPtr::Adopt(new Sorvath::LTaskObj(Sorvath().m_pTaskClass));
  SellundraGL::NGLKernel &kernel = host->GetKernel();
  kernel.SetCalmethMachine(&calmeth);
  kernel.GetScriptContext().calmeth = calmeth.GetMainContext();
  if (options.sorvath) {
    kernel.GetScriptContext().language = 1;
    kernel.GetScriptContext().sorvathObject = task;
    SellundraGL::NGLScriptContext context;
    context.language = 1;
    context.sorvathObject = task;
    kernel.GetDefaultValue() = SellundraGL::NGLScriptValue::NewMap(context);
    context.sorvathObject = Sorvath::LObjPtr();
  } else {
    kernel.GetScriptContext().language = 0;
    // Conditions without a thread value of their own get the kernel's map as "this", which
    // takes the members a module writes and leaves the machine's classes and globals seen.
    SellundraGL::NGLScriptContext context;
    context.language = 0;
    context.calmeth = calmeth.GetMainContext();
    kernel.GetDefaultValue() = SellundraGL::NewThisMap(context);
  }
  kernel.SetErrorTracer(&sink);
  kernel.SetSourcePrefix(ModuleFolderAsNamed(options.module));
}

// The standard window of the empty id on sprites below the screens, the message click, and
// the choice menu's items below their own parent; then the processors' reset.
void ModuleRun::Stage::SetUpMessages() {
  message = static_cast<SellundraGL::NGLStdMessageProcessor *>(
      host->GetKernel().FindProcessor(&SellundraGL::NGLStdMessageProcessor::kClassRecord));
  if (message != nullptr) {
    auto *window = new MovenaGL::MGLSprite;
    auto *text = new MovenaGL::MGLSpriteMessage;
    auto *name = new MovenaGL::MGLSprite;
    auto *clickWait = new MovenaGL::MGLSprite;
    window->SetVisible(true);
    screens.AddOwnedChild(window);
    window->AddOwnedChild(text);
    window->AddOwnedChild(name);
    window->AddOwnedChild(clickWait);
    menu = new MovenaGL::MGLSprite;
    screens.AddOwnedChild(menu);
    SellundraGL::NGLStdMessageProcessor::StdMessageConfig config;
    config.window.Attach(window);
    config.messageText.Attach(text);
    config.nameText.Attach(name);
    config.clickWaitIndicator.Attach(clickWait);
    message->SetWindowConfiguration(L"", config);
    message->SetClickSource(0, new ScriptedClick(&clicked));
    SellundraGL::NGLStdMessageProcessor::StdSelectorConfig &selector = message->GetSelectorConfiguration();
    selector.itemMaker = MakeMenuItem;
    selector.parent = menu;
    selector.textChild = SSystem::SString(L"text");
    selector.buttonChild = SSystem::SString(L"btn");
  }
  host->GetKernel().ResetProcessors();
}

void ModuleRun::Stage::ClickWhatIsDue() {
  while (nextClick < options.clicks.size() && options.clicks[nextClick].atMs <= host->GetElapsedMs()) {
    const Click &click = options.clicks[nextClick];
    if (click.item < 0) {
      clicked = true;
    } else {
      // A menu choice waits for its menu to be open with that many items.
      auto *selector = message != nullptr ? dynamic_cast<SellundraGL::NGLStdMessageProcessor::StdSelector *>(
                                                message->GetSelector())
                                          : nullptr;
      if (selector == nullptr || selector->GetState() != SellundraGL::NGLStdMessageProcessor::StdSelector::stateOpen ||
          static_cast<uint64_t>(click.item) >= selector->GetItemCount())
        return;
      selector->GetItemAt(static_cast<uint64_t>(click.item))->CheckSpriteButton(L"btn", true);
    }
    ++nextClick;
  }
}

ModuleRun::ModuleRun(const Options &options) : stage_(std::make_unique<Stage>(options)) {
  stage_->host = std::make_unique<SellundraGL::NGLKernelHost>(&stage_->folder);
  stage_->host->SetSpriteRoot(&stage_->screens);
  stage_->host->AddStandardProcessors();
  stage_->SetUpMachines();
  stage_->SetUpMessages();
}

ModuleRun::~ModuleRun() {
  // The host's threads and values go before the machines they live in.
  stage_->host.reset();
  stage_->task = Sorvath::LObjPtr();
  Sorvath::g_pCurrentMachine = nullptr;
  stage_->Sorvath().ReleaseAll();
  Sorvath::SetTypeClassHooks({});
  Sorvath::SetClassMakerHooks({});
  Sorvath::g_pfnOnReleaseObject = nullptr;
  stage_->calmeth.TerminateThreads();
}

bool ModuleRun::Start() {
  const std::wstring name = std::filesystem::path(stage_->options.module).filename().wstring();
  SellundraGL::NGLThread *thread = stage_->host->Start(name.c_str());
  if (thread == nullptr || thread->GetPosition().block == nullptr) {
    stage_->sink.text += "cannot start module: " + stage_->options.module + "\n";
    return false;
  }
  return true;
}

void ModuleRun::Load(SSystem::SXMLDocument &state) { stage_->host->LoadState(state); }

bool ModuleRun::Step() {
  stage_->ClickWhatIsDue();
  const bool running = stage_->host->Step(kStepMs);
  constexpr uint64_t kStepNs = static_cast<uint64_t>(kStepMs) * 1000000u;
  if (stage_->clock) {
    SteppedDelay(kStepNs);
  } else {
    // On the clock: the next step once its time has come, so that sounds and steps keep pace.
    const uint64_t now = SDL_GetTicksNS();
    if (stage_->nextStepNs == 0) stage_->nextStepNs = now;
    stage_->nextStepNs += kStepNs;
    if (stage_->nextStepNs > now) SDL_DelayNS(stage_->nextStepNs - now);
  }
  return running;
}

void ModuleRun::RequestStop() {
  stage_->stopRequested.store(true);
  stage_->calmeth.RequestStop();
}

int ModuleRun::RunToEnd() {
  while (!stage_->host->AllHalted() && stage_->host->GetElapsedMs() < stage_->options.timeMs &&
         !stage_->stopRequested.load()) {
    Step();
  }
  if (!stage_->host->AllHalted()) return 124;
  return stage_->sink.text.empty() ? 0 : 1;
}

SellundraGL::NGLKernelHost &ModuleRun::GetHost() { return *stage_->host; }
MovenaGL::MGLSprite &ModuleRun::GetScreens() { return stage_->screens; }
const std::string &ModuleRun::GetTrace() const { return stage_->sink.text; }
int64_t ModuleRun::GetElapsedMs() const { return stage_->host->GetElapsedMs(); }

int RunModule(const Options &options, std::string &trace) {
  int result = 1;
  {
    ModuleRun run(options);
    if (run.Start()) result = run.RunToEnd();
    trace = run.GetTrace();
  }
  return result;
}

namespace {

// A whole, non-negative decimal number of the argument, or false.
bool ParseCount(const std::string &text, int64_t &value) {
  try {
    size_t used = 0;
    value = std::stoll(text, &used);
    return used == text.size() && value >= 0;
  } catch (const std::exception &) {
    return false;
  }
}

// "MS" (the message click) or "MS:ITEM" (a menu item).
bool ParseClick(const std::string &text, Click &click) {
  const size_t colon = text.find(':');
  int64_t item = -1;
  if (!ParseCount(text.substr(0, colon), click.atMs)) return false;
  if (colon != std::string::npos && (!ParseCount(text.substr(colon + 1), item) || item > INT32_MAX)) return false;
  click.item = static_cast<int32_t>(item);
  return true;
}

}  // namespace

const char *Usage() { return "usage: ruxal_scenario MODULE [--time-ms N] [--sorvath] [--click MS[:ITEM]]... [OPTION...]\n"; }

bool ParseArguments(const std::vector<std::string> &arguments, Options &options, std::string &error) {
  const char *usage = Usage();
  for (size_t i = 0; i < arguments.size(); ++i) {
    bool ok = true;
    if (arguments[i] == "--time-ms" && i + 1 < arguments.size()) {
      ok = ParseCount(arguments[++i], options.timeMs);
    } else if (arguments[i] == "--click" && i + 1 < arguments.size()) {
      Click click;
      ok = ParseClick(arguments[++i], click);
      options.clicks.push_back(click);
    } else if (arguments[i] == "--sorvath") {
      options.sorvath = true;
    } else if (options.module.empty() && arguments[i].rfind("--", 0) != 0) {
      options.module = arguments[i];
    } else if (arguments[i] == "--time-ms" || arguments[i] == "--click") {
      error = "ruxal_scenario: " + arguments[i] + " needs a value\n" + usage;
      return false;
    } else if (arguments[i].rfind("-", 0) == 0) {
      error = "ruxal_scenario: unknown option '" + arguments[i] + "'\n" + usage;
      return false;
    } else {
      error = "ruxal_scenario: more than one module given ('" + arguments[i] + "')\n" + usage;
      return false;
    }
    if (!ok) {
      error = "ruxal_scenario: " + arguments[i - 1] + " cannot take '" + arguments[i] + "'\n" + usage;
      return false;
    }
  }
  if (options.module.empty()) error = usage;
  return !options.module.empty();
}

}  // namespace ScenarioRunner
