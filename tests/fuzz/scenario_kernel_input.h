// One input of the scenario kernel target, run three ways: as the module "main.xmlngl" (which
// may name itself and "sub.xmlngl", served the same bytes), as a saved kernel state (the first
// element of the bytes read as XML, whatever its tag) and as the body of a kernel in the object stream. Each
// host has the engine's processors, Calmeth conditions under a statement budget, a standard
// message window on sprites, menu items with buttons, voices from a silent player, and a
// stepped clock; each is stepped a bounded number of times while clicks, buttons and menu
// choices follow a pattern taken from the input. The unit tests run the checked-in seeds
// through the same function.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "scenario/kernel/ngl_kernel_host.h"
#include "scenario/message/ngl_std_message.h"
#include "sdl3/internal/sdl_clock.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_parser_error_interface.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/items/sound_test_support.h"

namespace fuzz_scenario {

constexpr int kSteps = 48;
constexpr int64_t kStepMs = 40;
constexpr int64_t kStatementBudget = 20000;

inline std::atomic<uint64_t> steppedNs{1000000000};
inline uint64_t SteppedNow() { return steppedNs.load(std::memory_order_relaxed); }
inline void SteppedDelay(uint64_t ns) { steppedNs.fetch_add(ns, std::memory_order_relaxed); }
inline constexpr sdl3::ClockSource kSteppedClock = {SteppedNow, SteppedDelay};

class Folder : public SellundraGL::NGLModuleManager {
 public:
  Folder(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  SSystem::SFileInterface *OpenModuleFile(const wchar_t *path) override {
    const std::wstring name(path != nullptr ? path : L"");
    if (name != L"main.xmlngl" && name != L"sub.xmlngl") return nullptr;
    return new SSystem::SMemoryReferenceFile(const_cast<uint8_t *>(data_), size_);
  }

 private:
  const uint8_t *data_;
  size_t size_;
};

struct Inputs {
  uint32_t pattern = 0;
  int step = 0;
  bool Bit(int b) const { return ((pattern >> ((step + b) % 32)) & 1u) != 0; }
};

class Button : public SellundraGL::NGLStdMessageProcessor::ButtonSource {
 public:
  Button(Inputs *inputs, int index) : inputs_(inputs), index_(index) {}
  bool IsOn() override { return on_ || (index_ != 3 && inputs_->Bit(index_ * 5) && inputs_->Bit(index_ * 5 + 1)); }
  void SetOn(bool on) override { on_ = on; }
  void Enable(bool) override {}

 private:
  Inputs *inputs_;
  int index_;
  bool on_ = false;
};

class Click : public SellundraGL::NGLStdMessageProcessor::ClickSource {
 public:
  explicit Click(Inputs *inputs) : inputs_(inputs) {}
  bool HasFired() override { return !reset_ && (inputs_->step % 3) == 0; }
  void Reset() override { reset_ = true; }
  void Rearm() { reset_ = false; }

 private:
  Inputs *inputs_;
  bool reset_ = false;
};

class Voices : public SellundraGL::NGLMessageProcessor::VoiceSource {
 public:
  sound_test::Ledger ledger;
  MovenaGL::MGLAudioPlayer *OpenVoice(const wchar_t *) override { return sound_test::MakeSound(&ledger); }
  SSystem::SFileInterface *OpenMarks(const wchar_t *) override { return nullptr; }
};

class Quiet : public SSystem::SParserErrorInterface {
 public:
  void ReportWarning(SSystem::SStringParser *, const wchar_t *) override {}
  void ReportError(SSystem::SStringParser *, const wchar_t *) override {}
};

inline MovenaGL::MGLSprite *MakeItem(const wchar_t *) {
  auto *item = new MovenaGL::MGLSprite;
  auto *button = new MovenaGL::MGLSpriteButton;
  button->SetId(SSystem::SString(L"btn"));
  item->AddOwnedChild(button);
  return item;
}

// 0 module, 1 saved state, 2 object-stream body.
inline void RunOne(const uint8_t *data, size_t size, int mode) {
  Folder folder(data, size);
  Quiet quiet;
  Inputs inputs;
  for (size_t i = 0; i < size && i < 64; ++i) inputs.pattern = inputs.pattern * 31u + data[i];
  Voices voices;
  auto root = std::make_unique<MovenaGL::MGLSprite>();
  auto *window = new MovenaGL::MGLSprite;
  auto *text = new MovenaGL::MGLSpriteMessage;
  auto *menu = new MovenaGL::MGLSprite;
  root->AddOwnedChild(window);
  window->AddOwnedChild(text);
  root->AddOwnedChild(menu);
  auto *machine = new Calmeth::CMVirtualMachine();
  machine->Initialize(0);
  machine->GetMainContext()->SetStatementBudget(kStatementBudget);
  {
    SellundraGL::NGLKernelHost host(&folder);
    host.AddStandardProcessors();
    SellundraGL::NGLKernel &kernel = host.GetKernel();
    kernel.SetErrorTracer(&quiet);
    kernel.SetCalmethMachine(machine);
    kernel.GetScriptContext().language = 0;
    kernel.GetScriptContext().calmeth = machine->GetMainContext();
    auto *message = static_cast<SellundraGL::NGLStdMessageProcessor *>(
        kernel.FindProcessor(&SellundraGL::NGLStdMessageProcessor::kClassRecord));
    Click *click = nullptr;
    if (message != nullptr) {
      for (int b = 0; b < 5; ++b) message->SetButtonSource(static_cast<uint32_t>(b), new Button(&inputs, b));
      click = new Click(&inputs);
      message->SetClickSource(0, click);
      SellundraGL::NGLStdMessageProcessor::StdMessageConfig config;
      config.window.Attach(window);
      config.messageText.Attach(text);
      message->SetWindowConfiguration(L"", config);
      message->SetWindowConfiguration(L"side", config);
      auto &selector = message->GetSelectorConfiguration();
      selector.itemMaker = MakeItem;
      selector.parent = menu;
      selector.buttonChild = SSystem::SString(L"btn");
      message->SetVoiceSource(&voices);
    }
    kernel.ResetProcessors();
    if (mode == 0) {
      host.Start(L"main.xmlngl");
    } else if (mode == 1) {
      SSystem::SXMLDocument document;
      SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
      document.ReadDocument(&file, &quiet, 1);
      // The first element, whatever its tag (the kernel's own, a class name, is no XML name).
      for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
        SSystem::SXMLDocument *state = document.GetChildAt(i);
        if (state == nullptr || state->type != SSystem::SXMLDocument::xmlTag) continue;
        host.LoadState(*state);
        break;
      }
    } else {
      SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
      if (kernel.LoadObject(&file) == 0) kernel.OnLoaded(&kernel);
    }
    for (inputs.step = 0; inputs.step < kSteps && !host.AllHalted(); ++inputs.step) {
      if (click != nullptr) click->Rearm();
      // Now and then the first shown menu item is chosen.
      if (inputs.Bit(7) && menu->GetChildCount() != 0) menu->GetChildAt(0)->CheckSpriteButton(L"btn", true);
      SteppedDelay(static_cast<uint64_t>(kStepMs) * 1000000u);
      root->OnTimer(static_cast<uint32_t>(kStepMs));
      host.Step(kStepMs);
    }
    if (mode == 0) {
      // The state saved at the end reads into a second host.
      SSystem::SXMLDocument saved;
      host.SaveState(saved);
      SellundraGL::NGLKernelHost again(&folder);
      again.AddStandardProcessors();
      again.LoadState(saved);
      again.Step(kStepMs);
      again.GetKernel().Clear();
    }
    kernel.Clear();
  }
  machine->TerminateThreads();
  delete machine;
}

inline void RunScenarioInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const sdl3::ClockSource *previous = sdl3::SetClockSourceForTesting(&kSteppedClock);
  for (int mode = 0; mode < 3; ++mode) RunOne(data, size, mode);
  sdl3::SetClockSourceForTesting(previous);
}

}  // namespace fuzz_scenario
