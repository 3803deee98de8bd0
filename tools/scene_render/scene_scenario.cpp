#include "tools/scene_render/scene_scenario.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <SDL3/SDL_timer.h>

#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_rectangle.h"
#include "scenario/kernel/ngl_kernel_host.h"
#include "scenario/message/ngl_std_message_processor.h"
#include "scenario/module/ngl_module.h"
#include "scenario/script/ngl_this_map.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_scenario_sub_manager.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "sdl3/internal/sdl_clock.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string.h"
#include "tools/scene_render/tool_text.h"

namespace scene_render {

// The pieces of a run, named so that the run's own record may hold them.
namespace scenario_parts {

using MovenaGL::MGLSprite;
using SellundraGL::NGLStdMessageProcessor;

// The scenario's clock: the threads' ticks and the menu's motion read SDL's clock, which on the
// thread that steps the scenario moves with the steps only, so that a run draws the same frames
// however busy the machine is. Every other thread keeps the real clock: the renderers' workers
// end their idle waits by it, and the engine's loop its time limit, so the real clock goes on
// from where SDL's own was when the stepped one came in.
std::atomic<uint64_t> steppedNs{1000000000};
std::atomic<std::thread::id> steppedThread{};
std::atomic<int64_t> realOriginNs{0};

bool OnSteppedThread() { return steppedThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
uint64_t RealNs() { return static_cast<uint64_t>(SteadyNs() - realOriginNs.load(std::memory_order_relaxed)); }
uint64_t SteppedNow() { return OnSteppedThread() ? steppedNs.load(std::memory_order_relaxed) : RealNs(); }
void SteppedDelay(uint64_t ns) {
  if (OnSteppedThread()) {
    steppedNs.fetch_add(ns, std::memory_order_relaxed);
  } else {
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
  }
}
constexpr sdl3::ClockSource kSteppedClock = {SteppedNow, SteppedDelay};

// What the kernel traces, one line each, as it comes.
class TraceLines : public SSystem::SParserErrorInterface {
 public:
  explicit TraceLines(std::ostream &err) : err_(err) {}
  void ReportWarning(SSystem::SStringParser *, const wchar_t *message) override { Write(message); }
  void ReportError(SSystem::SStringParser *, const wchar_t *message) override { Write(message); }
  bool traced = false;

 private:
  void Write(const wchar_t *message) {
    traced = true;
    std::string text = Narrow(message);
    // A report that ends its own line (a Sorvath error) is not followed by an empty one.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    err_ << "ruxal_scene_render: scenario: " << text << "\n";
  }
  std::ostream &err_;
};

// Auto advance with no player: nobody turns it off, so a message moves on by itself.
class AlwaysOn : public NGLStdMessageProcessor::ButtonSource {
 public:
  bool IsOn() override { return true; }
  void SetOn(bool) override {}
  void Enable(bool) override {}
};

// The look of the screens, in proportion to their size.
struct Layout {
  int32_t width, height;
  int32_t Margin() const { return std::max(2, height / 32); }
  int32_t FontSize() const { return std::max(8, height / 8); }
  int32_t WindowHeight() const { return FontSize() * 2 + Margin() * 2; }
  int32_t ItemHeight() const { return FontSize() + Margin() * 2; }
};

constexpr uint32_t kWindowColour = 0xD0302060u;  // dark violet, mostly opaque
constexpr uint32_t kItemColour = 0xE0206040u;    // dark green

MGLSprite *MakeText(MGLSprite *sprite, const Layout &layout, int32_t width, int32_t height) {
  MovenaGL::MGLSpriteTextStyle::TextStyle style;
  style.font.nSize = static_cast<uint32_t>(layout.FontSize());
  style.context.rectWritable = {0, 0, width - 1, height - 1};
  if (auto *message = dynamic_cast<MovenaGL::MGLSpriteMessage *>(sprite)) message->SetTextStyle(style);
  if (auto *text = dynamic_cast<MovenaGL::MGLSpriteText *>(sprite)) text->SetTextStyle(style);
  sprite->SetPosition(layout.Margin(), layout.Margin());
  return sprite;
}

}  // namespace scenario_parts

namespace parts = scenario_parts;

// Members in the order they are needed: the clock and the machines' objects outlive the host,
// the screens' sprites (below the root) outlive the windows that point at them.
struct ScenarioRun::Stage {
  Stage(MovenaGL::S3DCompositionManager &m, MovenaGL::S3DSceneComposer &c, MovenaGL::MGLSprite &r, parts::Layout l, bool s,
        std::ostream &e)
      : manager(m), composer(c), root(r), layout(l), sorvath(s), err(e), trace(e) {}

  MovenaGL::S3DCompositionManager &manager;
  MovenaGL::S3DSceneComposer &composer;
  MovenaGL::MGLSprite &root;
  parts::Layout layout;
  bool sorvath;  // expressions in Sorvath, else in Calmeth
  std::ostream &err;
  parts::TraceLines trace;
  const sdl3::ClockSource *previousClock = nullptr;
  Sorvath::LObjPtr task;
  std::unique_ptr<SellundraGL::NGLKernelHost> host;

  void SetUpMachines();
  void SetUpMessages();
};

void ScenarioRun::Stage::SetUpMachines() {
  SellundraGL::NGLKernel &kernel = host->GetKernel();
  kernel.SetErrorTracer(&trace);
  if (Calmeth::CMVirtualMachine *calmeth = manager.GetCalmethMachine()) {
    kernel.SetCalmethMachine(calmeth);
    kernel.GetScriptContext().calmeth = calmeth->GetMainContext();
    kernel.GetScriptContext().language = 0;
    // As ruxal_scenario has them: conditions without a thread value of their own get the
    // kernel's map as "this", which keeps what a module writes into it.
    SellundraGL::NGLScriptContext made;
    made.language = 0;
    made.calmeth = calmeth->GetMainContext();
    if (!sorvath) kernel.GetDefaultValue() = SellundraGL::NewThisMap(made);
  }
  // With --sorvath, expressions are Sorvath's and see the scene's Sorvath classes.
  Sorvath::LVirtualMachine *machine = sorvath ? manager.GetSorvathMachine() : nullptr;
  if (Sorvath::LVirtualMachine *sorvath = machine) {
    task = Sorvath::LObjPtr::Adopt(new Sorvath::LTaskObj(sorvath->m_pTaskClass));
    SellundraGL::NGLScriptContext &context = kernel.GetScriptContext();
    context.language = 1;
    context.sorvathObject = task;
    SellundraGL::NGLScriptContext made;
    made.language = 1;
    made.sorvathObject = task;
    kernel.GetDefaultValue() = SellundraGL::NGLScriptValue::NewMap(made);
  }
}

// The default window on sprites below the root, across the foot of the screens; the choice
// menu's items stacked in the upper middle; then the processors' reset, and auto mode.
void ScenarioRun::Stage::SetUpMessages() {
  auto *message = static_cast<SellundraGL::NGLStdMessageProcessor *>(
      host->GetKernel().FindProcessor(&SellundraGL::NGLStdMessageProcessor::kClassRecord));
  if (message == nullptr) return;
  const parts::Layout l = layout;
  auto *window = new MovenaGL::MGLSpriteRectangle;
  window->SetRectangleSize(l.width - 2 * l.Margin(), l.WindowHeight());
  window->SetRectangleColor(parts::kWindowColour);
  window->SetPosition(l.Margin(), l.height - l.WindowHeight() - l.Margin());
  auto *text = parts::MakeText(new MovenaGL::MGLSpriteMessage, l, l.width - 4 * l.Margin(), l.WindowHeight() - 2 * l.Margin());
  auto *name = new MovenaGL::MGLSprite;
  auto *clickWait = new MovenaGL::MGLSprite;
  root.AddOwnedChild(window);
  window->AddOwnedChild(text);
  window->AddOwnedChild(name);
  window->AddOwnedChild(clickWait);
  auto *menu = new MovenaGL::MGLSprite;
  root.AddOwnedChild(menu);
  SellundraGL::NGLStdMessageProcessor::StdMessageConfig config;
  config.window.Attach(window);
  config.messageText.Attach(text);
  config.nameText.Attach(name);
  config.clickWaitIndicator.Attach(clickWait);
  message->SetWindowConfiguration(L"", config);
  message->SetButtonSource(SellundraGL::NGLStdMessageProcessor::buttonAuto, new parts::AlwaysOn);
  SellundraGL::NGLStdMessageProcessor::StdSelectorConfig &selector = message->GetSelectorConfiguration();
  const int32_t itemWidth = l.width / 2;
  selector.itemMaker = [l, itemWidth](const wchar_t *) {
    auto *item = new MovenaGL::MGLSpriteRectangle;
    item->SetRectangleSize(itemWidth, l.ItemHeight());
    item->SetRectangleColor(parts::kItemColour);
    MovenaGL::MGLSprite *label = parts::MakeText(new MovenaGL::MGLSpriteText, l, itemWidth - 2 * l.Margin(), l.FontSize() + 2);
    label->SetId(SSystem::SString(L"text"));
    auto *button = new MovenaGL::MGLSpriteButton;
    button->SetId(SSystem::SString(L"btn"));
    item->AddOwnedChild(label);
    item->AddOwnedChild(button);
    return static_cast<MovenaGL::MGLSprite *>(item);
  };
  selector.parent = menu;
  selector.textChild = SSystem::SString(L"text");
  selector.buttonChild = SSystem::SString(L"btn");
  selector.baseX = (l.width - itemWidth) / 2;
  selector.baseY = l.height / 3;
  selector.stepY = l.ItemHeight() + l.Margin();
  selector.motionTime = 100;
  selector.itemInterval = 50;
  host->GetKernel().ResetProcessors();
}

ScenarioRun::ScenarioRun(MovenaGL::S3DCompositionManager &manager, MovenaGL::S3DSceneComposer &composer, MovenaGL::MGLSprite &root,
                         uint32_t width, uint32_t height, bool sorvath, const std::wstring &typedFolder,
                         std::ostream &err)
    : stage_(std::make_unique<Stage>(manager, composer, root,
                                     parts::Layout{static_cast<int32_t>(width), static_cast<int32_t>(height)}, sorvath, err)) {
  parts::steppedThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  parts::realOriginNs.store(parts::SteadyNs() - static_cast<int64_t>(SDL_GetTicksNS()), std::memory_order_relaxed);
  stage_->previousClock = sdl3::SetClockSourceForTesting(&parts::kSteppedClock);
  stage_->host = std::make_unique<SellundraGL::NGLKernelHost>(composer.GetResourceAssets().GetModuleManager());
  stage_->host->SetSpriteRoot(&root);
  stage_->host->AddStandardProcessors();
  stage_->host->GetKernel().SetSourcePrefix(SSystem::SString(typedFolder.c_str()));
  stage_->SetUpMachines();
  stage_->SetUpMessages();
}

ScenarioRun::~ScenarioRun() {
  // The threads and their values go before the objects of the machines they live in.
  stage_->host.reset();
  stage_->task = Sorvath::LObjPtr();
  stage_->root.RemoveAllChildren();
  sdl3::SetClockSourceForTesting(stage_->previousClock);
  parts::steppedThread.store(std::thread::id(), std::memory_order_relaxed);
}

bool ScenarioRun::Start(const std::string &module, const std::string &label) {
  const std::wstring name = Wide(module), at = Wide(label);
  SellundraGL::NGLThread *thread = stage_->host->Start(name.c_str(), at.empty() ? nullptr : at.c_str());
  // A label the module lacks would start it from its top: refused instead.
  const bool labelFound = thread == nullptr || thread->GetPosition().block == nullptr || at.empty() ||
                          SellundraGL::NGLModule::FindLabel(thread->GetPosition().block, SSystem::SString(at.c_str())) >= 0;
  if (!labelFound) {
    stage_->err << "ruxal_scene_render: cannot start the scenario '" << module << "#" << label << "': the module has no label '"
                << label << "'\n";
    return false;
  }
  if (thread == nullptr || thread->GetPosition().block == nullptr) {
    stage_->err << "ruxal_scene_render: cannot start the scenario '" << module << (label.empty() ? "" : "#") << label
                << "': no such module in the scene's folder, or no such label in it\n";
    return false;
  }
  return true;
}

void ScenarioRun::Step(int64_t elapsedMs) {
  parts::SteppedDelay(static_cast<uint64_t>(std::max<int64_t>(elapsedMs, 0)) * 1000000u);
  stage_->host->Step(elapsedMs);
}

void ScenarioRun::Stop() { stage_->host->Stop(); }

bool ScenarioRun::Traced() const { return stage_->trace.traced; }

}  // namespace scene_render
