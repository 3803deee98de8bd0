/*
 * Runs the variables processor in a kernel host with script machines attached and checks the read
 * marks, deeds and flags it keeps. The shared flags are a script map made by the fixture, with
 * read marks and deeds as members of it. Tests seed that map, call Configure, then ask the
 * processor directly or run a one-module scenario. Script values are handles, so one taken earlier
 * sees later changes to the same object.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "scenario/kernel/ngl_kernel_host.h"
#include "scenario/variables/ngl_variables_processor.h"
#include "scenario_test_support.h"
#include "script_machines.h"
#include "system/string/s_parser_error_interface.h"
#include "tests/system/fake_clock.h"

namespace {

using SellundraGL::NGLKernelHost;
using SellundraGL::NGLScriptValue;
using SellundraGL::NGLVariablesProcessor;
using scenario_test::ModuleXml;
using scenario_test::Utf8;

struct Errors : SSystem::SParserErrorInterface {
  int count = 0;
  void ReportError(SSystem::SStringParser *, const wchar_t *) override { ++count; }
  void ReportWarning(SSystem::SStringParser *, const wchar_t *) override { ++count; }
};

class Variables : public scenario_test::ScriptMachines {
 protected:
  ruxal_test::FakeClock clock;
  scenario_test::ModuleFolder folder;
  std::unique_ptr<NGLKernelHost> host;
  NGLVariablesProcessor *variables = nullptr;
  Errors errors;

  void SetUp() override {
    ScriptMachines::SetUp();
    host = std::make_unique<NGLKernelHost>(&folder);
    host->AddStandardProcessors();
    host->GetKernel().SetErrorTracer(&errors);
    host->GetKernel().SetCalmethMachine(&calmeth);
    host->GetKernel().GetScriptContext().language = 0;
    host->GetKernel().GetScriptContext().calmeth = cm.calmeth;
    variables = static_cast<NGLVariablesProcessor *>(host->GetKernel().FindProcessor(&NGLVariablesProcessor::kClassRecord));
    ASSERT_NE(variables, nullptr);
    variables->GetSharedFlags() = NGLScriptValue::NewMap(cm);
  }
  void TearDown() override {
    // The host goes before the machines because it still holds script values made with them. The
    // variables pointer is borrowed from the host and dangles from here on.
    host.reset();
    ScriptMachines::TearDown();
  }
  // Leaving shared_read out keeps the name .read, while an empty name turns read marks off. Tests
  // seed saved marks before this call.
  void Configure(const wchar_t *sharedRead = nullptr) {
    SSystem::SXMLDocument configuration;
    SSystem::SXMLDocument *element = configuration.AddElement(L"variables");
    if (sharedRead != nullptr) element->SetAttrString(L"shared_read", sharedRead);
    variables->LoadConfiguration(&configuration);
  }
  void Run(const std::string &code) {
    folder.files[L"main.xmlngl"] = ModuleXml(code);
    host->Start(L"main");
    for (int i = 0; i < 10 && host->Step(16); ++i) clock.AdvanceMs(16);
  }
  int64_t Shared(const wchar_t *name) {
    return NGLVariablesProcessor::IntegerOf(variables->GetSharedFlags().GetMember(cm, name));
  }
};

TEST_F(Variables, ReadMarksDecodeAndGrowWithinTheirBound) {
  NGLScriptValue marks = NGLScriptValue::NewMap(cm);
  marks.SetMember(cm, L"scene", NGLScriptValue::FromString(cm, L"gAE="));  // 0x80 0x01
  variables->GetSharedFlags().SetMember(cm, L".read", marks);
  Configure();
  // Marks run from the highest bit of each byte: index i is byte i / 8 under mask 0x80 >> (i % 8).
  // Index 15 is thus byte 1 under 0x01. Indices from 16 on lie behind the two bytes and count as
  // unread.
  for (uint64_t i = 0; i < 20; ++i) EXPECT_EQ(variables->IsRead(L"scene", i), i == 0 || i == 15) << i;
  variables->MarkRead(L"new", 20);
  EXPECT_TRUE(variables->IsRead(L"new", 20));
  EXPECT_FALSE(variables->IsRead(L"new", 19));
  EXPECT_EQ(Utf8(marks.GetMember(cm, L"new").ToString()), "");  // an empty text member, not written back
  EXPECT_FALSE(marks.GetMember(cm, L"new").IsNull());
  // An index past the bound is ignored, so a huge one cannot make the marks grow without limit.
  variables->MarkRead(L"new", NGLVariablesProcessor::kMaxReadIndex + 1);
  EXPECT_FALSE(variables->IsRead(L"new", NGLVariablesProcessor::kMaxReadIndex + 1));
  variables->MarkRead(L"scene", 3);
  EXPECT_TRUE(variables->IsRead(L"scene", 3));
  // The mark for 3 is in the decoded bytes only; the text in the shared flags is still the old
  // one.
  EXPECT_EQ(Utf8(marks.GetMember(cm, L"scene").ToString()), "gAE=");
}

TEST_F(Variables, AnEmptyReadMemberNameMeansNoReadMarks) {
  Configure(L"");
  variables->MarkRead(L"scene", 1);
  EXPECT_FALSE(variables->IsRead(L"scene", 1));
  // The deeds map is made when the shared flags have none.
  EXPECT_FALSE(variables->GetSharedFlags().GetMember(cm, L".deed").IsNull());
  EXPECT_TRUE(variables->GetSharedFlags().GetMember(cm, L".read").IsNull());
}

TEST_F(Variables, LabelsCountDeedsAndSharedFlagsAreSetAndAdded) {
  Configure();
  NGLScriptValue deeds = variables->GetDeeds();
  // Already the largest integer: the add_deed below must leave it there and not overflow.
  deeds.SetMember(cm, L"full", NGLScriptValue::FromInteger(cm, std::numeric_limits<int64_t>::max()));
  variables->GetSharedFlags().SetMember(cm, L"kept", NGLScriptValue::FromInteger(cm, 9));
  // An absent flag counts from 0, so count goes to 5 and then 7. As set_sflag turns kept from 9
  // into 4, the error count, not the value, shows that init_sflag left it alone.
  Run("<label id=\"start\"/><add_deed var=\"x\"/><add_deed var=\"x\"/><add_deed var=\"full\"/><add_deed var=\"\"/>"
      "<add_sflag var=\"count\" expr=\"5\"/><add_sflag var=\"count\" expr=\"2\"/>"
      "<init_sflag var=\"kept\" expr=\"undefinedName\"/><init_sflag var=\"fresh\" expr=\"3\"/>"
      "<set_sflag var=\"kept\" expr=\"4\"/><label id=\"start\"/>");
  EXPECT_EQ(NGLVariablesProcessor::IntegerOf(deeds.GetMember(cm, L"main#start")), 2);
  EXPECT_EQ(NGLVariablesProcessor::IntegerOf(deeds.GetMember(cm, L"x")), 2);
  EXPECT_EQ(NGLVariablesProcessor::IntegerOf(deeds.GetMember(cm, L"full")), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Shared(L"count"), 7);
  EXPECT_EQ(Shared(L"fresh"), 3);
  EXPECT_EQ(Shared(L"kept"), 4);
  EXPECT_EQ(errors.count, 0);  // "expr" of an existing flag is never evaluated
}

// The kernel's processor reset empties the game flags in place; the object stays theirs.
TEST_F(Variables, AResetEmptiesTheGameFlags) {
  NGLScriptValue flags = NGLScriptValue::NewMap(cm);
  flags.SetMember(cm, L"seen", NGLScriptValue::FromInteger(cm, 1));
  variables->GetGameFlags() = flags;
  // Checked through the test's own handle: had Reset put a new map in place, seen would still be
  // found here.
  variables->Reset();
  EXPECT_TRUE(flags.GetMember(cm, L"seen").IsNull());
  EXPECT_FALSE(variables->GetGameFlags().IsNull());
}

// A shared flag whose value cannot take an integer in place (a script stored a record there)
// is replaced by the sum, as a deed is; later additions count in place.
TEST_F(Variables, AddingToAFlagThatRefusesAnIntegerInPlaceStoresTheSum) {
  Configure();
  variables->GetSharedFlags().SetMember(cm, L"record", NGLScriptValue::NewMap(cm));
  // The record counts as 0: the first addition puts 2 in its place and the second makes it 5.
  Run("<add_sflag var=\"record\" expr=\"2\"/><add_sflag var=\"record\" expr=\"3\"/>");
  EXPECT_EQ(Shared(L"record"), 5);
}

}  // namespace
