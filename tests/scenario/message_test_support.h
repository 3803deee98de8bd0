// A host with the engine's processors, Calmeth conditions, a standard message window on
// sprites (a message sprite with the scaled test face), buttons and a click the test presses,
// voices from a noting player, and a step that moves the fake clock, the sprites and the
// kernel together.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "scenario/kernel/ngl_kernel_host.h"
#include "scenario/message/ngl_message_voice.h"
#include "scenario/message/ngl_std_message.h"
#include "scenario/variables/ngl_variables_processor.h"
#include "scenario_test_support.h"
#include "script_machines.h"
#include "system/string/s_parser_error_interface.h"
#include "tests/movenaglx_sprite/message/message_test_support.h"
#include "tests/scene3d/items/sound_test_support.h"
#include "tests/system/fake_clock.h"

namespace scenario_test {

struct Buttons {
  bool on[5] = {};
  bool enabled[5] = {};
  bool click = false;
};

class TestButton : public SellundraGL::NGLStdMessageProcessor::ButtonSource {
 public:
  TestButton(Buttons *buttons, int index) : buttons_(buttons), index_(index) {}
  bool IsOn() override { return buttons_->on[index_]; }
  void SetOn(bool on) override { buttons_->on[index_] = on; }
  void Enable(bool enabled) override { buttons_->enabled[index_] = enabled; }

 private:
  Buttons *buttons_;
  int index_;
};

class TestClick : public SellundraGL::NGLStdMessageProcessor::ClickSource {
 public:
  explicit TestClick(Buttons *buttons) : buttons_(buttons) {}
  bool HasFired() override { return buttons_->click; }
  void Reset() override { buttons_->click = false; }

 private:
  Buttons *buttons_;
};

// Voices: every path opens as a noting player except those in `missing`; marks come from
// `marks` by path.
class TestVoices : public SellundraGL::NGLMessageProcessor::VoiceSource {
 public:
  sound_test::Ledger ledger;
  std::vector<std::string> opened;
  std::set<std::string> missing;
  std::map<std::string, std::string> marks;
  std::map<std::string, MovenaGL::MGLAudioPlayer *> players;  // the last one made by path, while it lives
  std::function<void(const std::string &)> onOpen;  // host code run as a voice opens
  MovenaGL::MGLAudioPlayer *OpenVoice(const wchar_t *path) override {
    opened.push_back(Narrow(path));
    if (onOpen) onOpen(Narrow(path));
    if (missing.count(Narrow(path)) != 0) return nullptr;
    return players[Narrow(path)] = sound_test::MakeSound(&ledger);
  }
  SSystem::SFileInterface *OpenMarks(const wchar_t *path) override {
    auto it = marks.find(Narrow(path));
    return it == marks.end() ? nullptr : new SSystem::SMemoryReferenceFile(it->second.data(), it->second.size());
  }
};

struct TraceLines : SSystem::SParserErrorInterface {
  std::string text;
  void ReportWarning(SSystem::SStringParser *, const wchar_t *message) override { text += Narrow(message); }
  void ReportError(SSystem::SStringParser *, const wchar_t *message) override { text += Narrow(message); }
};

// The sprites of one standard window, and the selector's item parent.
struct WindowSprites {
  std::unique_ptr<MovenaGL::MGLSprite> root = std::make_unique<MovenaGL::MGLSprite>();
  MovenaGL::MGLSprite *window = new MovenaGL::MGLSprite;
  MovenaGL::MGLSpriteMessage *text = new MovenaGL::MGLSpriteMessage;
  MovenaGL::MGLSprite *name = new MovenaGL::MGLSprite;
  MovenaGL::MGLSprite *clickWait = new MovenaGL::MGLSprite;
  MovenaGL::MGLSprite *skip = new MovenaGL::MGLSprite;
  MovenaGL::MGLSprite *autoMark = new MovenaGL::MGLSprite;
  MovenaGL::MGLSprite *menu = new MovenaGL::MGLSprite;

  WindowSprites() {
    MovenaGL::MGLSpriteTextStyle::TextStyle style;
    style.font.nSize = 16;
    style.context.rectWritable = {0, 0, 639, 199};
    text->SetTextStyle(style);
    MovenaGL::MGLSpriteMessage::ViewActionStyle reveal;
    reveal.msecPerChar = 50;
    text->SetViewActionStyle(reveal);
    window->SetVisible(true);
    window->SetTransparency(256);
    root->AddOwnedChild(window);
    window->AddOwnedChild(text);
    window->AddOwnedChild(name);
    for (MovenaGL::MGLSprite *mark : {clickWait, skip, autoMark}) window->AddOwnedChild(mark);
    root->AddOwnedChild(menu);
  }
  SellundraGL::NGLStdMessageProcessor::StdMessageConfig Config() const {
    SellundraGL::NGLStdMessageProcessor::StdMessageConfig config;
    config.window.Attach(window);
    config.messageText.Attach(text);
    config.nameText.Attach(name);
    config.clickWaitIndicator.Attach(clickWait);
    config.skipIndicator.Attach(skip);
    config.autoIndicator.Attach(autoMark);
    return config;
  }
};

// A menu item: a sprite holding a text child "text" and a button child "btn".
inline MovenaGL::MGLSprite *MakeMenuItem(const wchar_t *) {
  auto *item = new MovenaGL::MGLSprite;
  auto *text = new MovenaGL::MGLSprite;
  text->SetId(SSystem::SString(L"text"));
  auto *button = new MovenaGL::MGLSpriteButton;
  button->SetId(SSystem::SString(L"btn"));
  item->AddOwnedChild(text);
  item->AddOwnedChild(button);
  return item;
}

class MessageHost : public ScriptMachines {
 protected:
  ruxal_test::FakeClock clock;
  ModuleFolder folder;
  Buttons buttons;
  TestVoices voices;
  TraceLines trace;
  std::unique_ptr<WindowSprites> sprites;
  std::unique_ptr<SellundraGL::NGLKernelHost> host;
  SellundraGL::NGLStdMessageProcessor *message = nullptr;
  SellundraGL::NGLVariablesProcessor *variables = nullptr;

  void SetUp() override {
    ScriptMachines::SetUp();
    MovenaGL::MGLFont::RegisterFontFace(L"Default", new message_test::ScaledTestFace);
    MakeHost();
  }
  void TearDown() override {
    host.reset();
    sprites.reset();
    MovenaGL::MGLFont::ReleaseAllFonts();
    ScriptMachines::TearDown();
  }
  // A new host (and window sprites) replacing the old one; module files open through the
  // test's folder unless another front is given.
  void MakeHost(MovenaGL::S3DScenarioModuleManager *front = nullptr) {
    host.reset();
    sprites = std::make_unique<WindowSprites>();
    host = std::make_unique<SellundraGL::NGLKernelHost>(front != nullptr ? front : &folder);
    host->AddStandardProcessors();
    SellundraGL::NGLKernel &kernel = host->GetKernel();
    kernel.SetErrorTracer(&trace);
    kernel.SetCalmethMachine(&calmeth);
    kernel.GetScriptContext().language = 0;
    kernel.GetScriptContext().calmeth = cm.calmeth;
    message = static_cast<SellundraGL::NGLStdMessageProcessor *>(
        kernel.FindProcessor(&SellundraGL::NGLStdMessageProcessor::kClassRecord));
    variables = static_cast<SellundraGL::NGLVariablesProcessor *>(
        kernel.FindProcessor(&SellundraGL::NGLVariablesProcessor::kClassRecord));
    ASSERT_NE(message, nullptr);
    ASSERT_NE(variables, nullptr);
    variables->GetReadMarks() = SellundraGL::NGLScriptValue::NewMap(cm);
    for (int b = 0; b < 5; ++b) message->SetButtonSource(b, new TestButton(&buttons, b));
    message->SetClickSource(0, new TestClick(&buttons));
    message->SetWindowConfiguration(L"", sprites->Config());
    auto &selector = message->GetSelectorConfiguration();
    selector.itemMaker = MakeMenuItem;
    selector.parent = sprites->menu;
    selector.textChild = SSystem::SString(L"text");
    selector.buttonChild = SSystem::SString(L"btn");
    message->SetVoiceSource(&voices);
    kernel.ResetProcessors();
  }
  void Run(const std::string &code) {
    folder.files[L"main.xmlngl"] = ModuleXml(code);
    ASSERT_NE(host->Start(L"main"), nullptr);
  }
  // Time moves for the threads, the sprites and the kernel together.
  bool Step(uint32_t ms = 16) {
    ruxal_test::FakeClock::AdvanceMs(ms);
    sprites->root->OnTimer(ms);
    return host->Step(ms);
  }
  void Click() { buttons.click = true; }
  SellundraGL::NGLStdMessageProcessor::StdMessage *Window() {
    return static_cast<SellundraGL::NGLStdMessageProcessor::StdMessage *>(message->GetWindow());
  }
  std::string Shown() { return Utf8(sprites->text->GetPlainText()); }
};

}  // namespace scenario_test
