// A kernel host with the engine's processors, Calmeth expressions, a fake clock, a sprite root
// for the screens and a trace that keeps every text whole (Japanese included).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "scenario/kernel/ngl_kernel_host.h"
#include "scenario_test_support.h"
#include "script_machines.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"
#include "tests/system/fake_clock.h"

namespace scenario_test {

struct WideTrace : SSystem::SParserErrorInterface {
  std::u16string text;
  void ReportWarning(SSystem::SStringParser *, const wchar_t *message) override {
    for (const wchar_t *c = message; c != nullptr && *c != 0; ++c) text += static_cast<char16_t>(*c);
  }
  void ReportError(SSystem::SStringParser *parser, const wchar_t *message) override { ReportWarning(parser, message); }
};

inline std::u16string U16(const wchar_t *text) {
  std::u16string out;
  for (const wchar_t *c = text; *c != 0; ++c) out += static_cast<char16_t>(*c);
  return out;
}

// An XML document from text (the configuration of a test).
inline std::unique_ptr<SSystem::SXMLDocument> ParseXml(const std::string &text) {
  auto document = std::make_unique<SSystem::SXMLDocument>();
  SSystem::SMemoryReferenceFile file(const_cast<char *>(text.data()), text.size());
  EXPECT_EQ(document->ReadDocument(&file, nullptr, -1), 0) << text;
  return document;
}

// A processor whose skip hook loads a game saved before, once, and grants the skip or not: a
// host whose click loads a save while a wait asks for it.
class LoadOnSkip : public SellundraGL::NGLEpicFuncProcessor {
 public:
  LoadOnSkip(SellundraGL::NGLKernelHost &host, SSystem::SXMLDocument &saved, bool grant)
      : NGLEpicFuncProcessor(nullptr, L"load_on_skip"), host_(host), saved_(saved), grant_(grant) {}
  int32_t SaveState(SSystem::SXMLDocument *, SellundraGL::NGLKernel *) override { return 0; }
  int32_t LoadState(SSystem::SXMLDocument *, SellundraGL::NGLKernel *) override { return 0; }
  void OnLoaded(SellundraGL::NGLKernel *) override {}
  bool CheckWaitSkip(int32_t) override {
    if (!loaded_) {
      loaded_ = true;
      host_.LoadState(saved_);
    }
    return grant_;
  }

 private:
  SellundraGL::NGLKernelHost &host_;
  SSystem::SXMLDocument &saved_;
  bool grant_;
  bool loaded_ = false;
};

class ScenarioHost : public ScriptMachines {
 protected:
  ruxal_test::FakeClock clock;
  ModuleFolder folder;
  MovenaGL::MGLSprite root;  // outlives the hosts
  std::unique_ptr<SellundraGL::NGLKernelHost> host;
  WideTrace trace;

  void SetUp() override {
    ScriptMachines::SetUp();
    host = MakeHost();
  }
  void TearDown() override {
    host.reset();
    ScriptMachines::TearDown();
  }
  std::unique_ptr<SellundraGL::NGLKernelHost> MakeHost() {
    auto made = std::make_unique<SellundraGL::NGLKernelHost>(&folder);
    made->SetSpriteRoot(&root);
    made->AddStandardProcessors();
    made->GetKernel().SetErrorTracer(&trace);
    made->GetKernel().SetCalmethMachine(&calmeth);
    made->GetKernel().GetScriptContext().language = 0;
    made->GetKernel().GetScriptContext().calmeth = cm.calmeth;
    return made;
  }
  template <class Processor>
  Processor *Find(SellundraGL::NGLKernelHost &of) {
    return static_cast<Processor *>(of.GetKernel().FindProcessor(&Processor::kClassRecord));
  }
  // Every processor reads the configuration; then the kernel resets them.
  void Configure(SellundraGL::NGLKernelHost &of, const std::string &xml) {
    std::unique_ptr<SSystem::SXMLDocument> document = ParseXml(xml);
    SSystem::SXMLDocument *top = document->FindElement(SSystem::SXMLDocument::xmlTag, L"configuration");
    ASSERT_NE(top, nullptr);
    for (SellundraGL::NGLEpicFuncProcessor *processor : of.GetKernel().GetProcessors()) processor->LoadConfiguration(top);
    of.GetKernel().ResetProcessors();
  }
  void Start(const std::string &code) {
    folder.files[L"main.xmlngl"] = ModuleXml(code);
    ASSERT_NE(host->Start(L"main"), nullptr);
  }
  void Step(int64_t ms) {
    host->Step(ms);
    clock.AdvanceMs(static_cast<uint64_t>(ms));
  }
  // Steps of 16 ms until every thread halted, at most `steps` of them.
  void Run(const std::string &code, int steps = 20) {
    Start(code);
    for (int i = 0; i < steps && host->Step(16); ++i) clock.AdvanceMs(16);
  }
};

}  // namespace scenario_test
