// Message and selector commands as modules run them: through the host, with the standard
// window on sprites, a fake clock and clicks and buttons pressed by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "game_natives.h"
#include "message_test_support.h"
#include "scenario_host_fixture.h"
#include "scenario/thread/ngl_thread.h"
#include "system/environment/localized_text.h"

namespace {

using SellundraGL::NGLMessageProcessor;
using SellundraGL::NGLStdMessageProcessor;
using SellundraGL::NGLThread;
using scenario_test::MessageHost;
using scenario_test::Utf8;

class MessageCommands : public MessageHost {
 protected:
  NGLThread *Main() { return host->GetKernel().GetThreadAt(0); }
  // The thread's element after the step, by tag ("" when it halted).
  std::string At() {
    NGLThread *thread = Main();
    if (thread == nullptr || thread->GetStatus() == NGLThread::statusHalt) return "";
    SellundraGL::NGLCode *element = thread->GetCurrentElement();
    return element != nullptr ? Utf8(element->tag) : "";
  }
  void StepFor(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 16) Step(16);
  }
  // A fresh host that has read the configuration.
  void MakeHostKeeping(SSystem::SXMLDocument &configuration) {
    MakeHost();
    message->LoadConfiguration(&configuration);
  }
  // Steps until the thread has left the element (at most the given time).
  void StepWhileAt(const std::string &tag, uint32_t limitMs = 20000) {
    for (uint32_t t = 0; t < limitMs && At() == tag; t += 16) Step(16);
  }
};

TEST_F(MessageCommands, FirstClickCompletesTheTextSecondEndsTheWait) {
  Run("<msg text='Hello there' name='Ann' voices='v1|v2'/><trace text='after'/><nop/>");
  Step();
  EXPECT_EQ(At(), "msg");
  NGLStdMessageProcessor::StdMessage *window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsWindowVisible());
  EXPECT_TRUE(window->IsMessagePlaying());
  EXPECT_EQ(Utf8(message->name_), "Ann");
  EXPECT_EQ(message->GetPlayingVoiceCount(), 2u);
  ASSERT_EQ(message->GetLogCount(), 1u);
  EXPECT_NE(message->GetLogEntry(0)->save, nullptr);  // "save_in_log" is on at first
  Click();
  Step();
  EXPECT_EQ(At(), "msg");
  EXPECT_FALSE(window->IsMessagePlaying());
  EXPECT_EQ(Shown(), "Hello there");
  Step();
  EXPECT_EQ(window->GetWaitMode(), NGLMessageProcessor::modeClickWait);
  Click();
  Step();
  EXPECT_EQ(trace.text, "after");
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(message->GetPlayingVoiceCount(), 0u);  // the voices fade out with the message
  EXPECT_TRUE(Main()->GetLocalState().GetChildCount() == 0);
}

TEST_F(MessageCommands, TimeoutAutoAsyncAndFadeout) {
  Run("<msg text='abc' timeout='3000'/><trace text='t'/>"
      "<msg text='x' async='1'/><trace text='a'/>"
      "<msg text='fade' fadeout='500'/><trace text='f'/><nop/>");
  Step();
  StepWhileAt("msg", 2900);
  EXPECT_EQ(At(), "msg");
  for (uint32_t t = 0; t < 400 && trace.text.empty(); t += 16) Step(16);
  EXPECT_EQ(trace.text, "ta");  // the async message finished in the same step
  EXPECT_EQ(message->GetLogCount(), 3u);
  EXPECT_EQ(At(), "msg");
  StepFor(400);  // the third text is complete now
  Click();
  Step();
  EXPECT_EQ(At(), "msg");  // the text fades out first
  EXPECT_TRUE(Window()->IsMessageClearing());
  StepWhileAt("msg", 1000);
  EXPECT_EQ(trace.text, "taf");
}

// A message that fades out after its click leaves its voice speaking; a click while the text
// fades ends the message at once with the window emptied.
TEST_F(MessageCommands, AFadingMessageKeepsItsVoiceAndAClickCutsTheFadeShort) {
  Run("<msg text='fade' voices='v' fadeout='500'/><trace text='f'/>"
      "<msg text='long' fadeout='5000'/><trace text='g'/><nop/>");
  Step();
  StepFor(400);  // the text is complete
  Click();
  Step();
  EXPECT_EQ(At(), "msg");
  EXPECT_TRUE(Window()->IsMessageClearing());
  StepWhileAt("msg", 1000);
  EXPECT_EQ(trace.text, "f");
  EXPECT_EQ(message->GetPlayingVoiceCount(), 1u);

  StepFor(400);
  Click();
  Step();
  ASSERT_EQ(At(), "msg");
  ASSERT_TRUE(Window()->IsMessageClearing());
  Click();
  Step();
  Step();
  EXPECT_EQ(trace.text, "fg");
  EXPECT_FALSE(Window()->IsMessageClearing());
  EXPECT_EQ(Shown(), "");
}

TEST_F(MessageCommands, AutoAdvanceWaitsForTheAutoTimeAndASecond) {
  Run("<msg text='auto'/><trace text='!'/>");
  buttons.on[0] = true;
  uint32_t waited = 0;
  while (trace.text.empty() && waited < 5000) {
    Step(16);
    waited += 16;
  }
  EXPECT_GE(waited, 1000u);
  EXPECT_LT(waited, 1500u);
}

TEST_F(MessageCommands, LogLimitSkipRulesAndReadMarks) {
  SSystem::SXMLDocument configuration;
  configuration.AddElement(L"message")->SetAttrInteger(L"nosave_in_skip", 1);
  configuration.GetChildAt(0)->SetAttrInteger(L"msg_log_limit", 3);
  configuration.GetChildAt(0)->SetAttrInteger(L"stop_skip_no_read", 1);
  message->LoadConfiguration(&configuration);
  buttons.on[1] = true;
  Run("<msg text='one' voices='a|b|c'/><msg index='4' text='two'/><msg text='three'/><msg text='four'/>"
      "<wait time='100000'/>");
  StepFor(64);
  // Skip ends the first message (its text shown whole first); the second was never read:
  // skip stops there.
  EXPECT_FALSE(buttons.on[1]);
  EXPECT_EQ(At(), "msg");
  ASSERT_EQ(message->GetLogCount(), 2u);
  EXPECT_EQ(message->GetLogEntry(0)->voices.size(), 3u);
  EXPECT_EQ(message->GetLogEntry(0)->save, nullptr);  // made while skipping
  EXPECT_NE(message->GetLogEntry(1)->save, nullptr);
  EXPECT_EQ(voices.opened.size(), 0u);  // skipping plays no voice
  EXPECT_TRUE(variables->IsRead(Main()->GetCurrentModuleName(), 4));
  buttons.on[1] = true;
  StepFor(160);  // skip ends the rest, the timed wait too
  EXPECT_EQ(message->GetLogCount(), 2u);  // a limit of 3 keeps at most 2
  EXPECT_EQ(Utf8(message->GetLogEntry(1)->text), "four");
}

TEST_F(MessageCommands, SelectorJumpsStoresAndTimesOut) {
  Run("<begin_selector/>"
      "<add_menu_item text='a' jump='A'/><add_menu_item text='skip' cond='false' jump='B'/>"
      "<add_menu_item text='b' jump='B' msg_index='7'/><add_menu_item text='c'/>"
      "<end_selector/><trace text='fell'/>"
      "<label id='A'/><trace text='A'/><jump label='end'/>"
      "<label id='B'/><trace text='B'/>"
      "<label id='end'/><begin_selector timeout='5000'/><add_menu_item text='x' jump='A'/><end_selector/>"
      "<trace text='late'/><nop/>");
  Step();
  ASSERT_EQ(message->GetMenuItems().size(), 3u);
  EXPECT_EQ(message->GetMenuItems()[2]->value, 2);  // a skipped item takes no number
  auto *selector = static_cast<NGLStdMessageProcessor::StdSelector *>(message->GetSelector());
  ASSERT_NE(selector, nullptr);
  StepWhileAt("end_selector", 400);
  EXPECT_EQ(selector->GetState(), NGLStdMessageProcessor::StdSelector::stateOpen);
  selector->GetItemAt(1)->CheckSpriteButton(L"btn", true);
  for (uint32_t t = 0; t < 2000 && trace.text.empty(); t += 16) Step(16);
  EXPECT_EQ(trace.text, "B");
  EXPECT_TRUE(variables->IsRead(Main()->GetCurrentModuleName(), 7));
  // The second menu: no choice, closed after 5000 ms, no jump.
  uint32_t waited = 0;
  while (At() == "end_selector" && waited < 8000) {
    Step(16);
    waited += 16;
  }
  EXPECT_GE(waited, 5000u);
  EXPECT_EQ(trace.text, "Blate");
  EXPECT_FALSE(message->selectorActive_);
}

// Items sharing a value: the first in menu order is the one marked; without a jump the thread
// goes on, and the result target still receives the value.
TEST_F(MessageCommands, SelectorChoiceWithoutJumpStoresIntoTheTarget) {
  host->GetKernel().GetDefaultValue() = SellundraGL::NGLScriptValue::NewMap(cm);
  Run("<eval src=\"this.choice = -1;\"/><begin_selector result_target='this.choice'/>"
      "<add_menu_item text='a' value='3' msg_index='11'/><add_menu_item text='b' value='3' msg_index='12' jump='B'/>"
      "<end_selector/><trace text='on %(this.choice)'/><wait time='100000'/><label id='B'/><trace text='B'/><nop/>");
  Step();
  auto *selector = static_cast<NGLStdMessageProcessor::StdSelector *>(message->GetSelector());
  ASSERT_NE(selector, nullptr);
  StepWhileAt("end_selector", 400);
  selector->GetItemAt(1)->CheckSpriteButton(L"btn", true);
  StepWhileAt("end_selector", 2000);
  EXPECT_EQ(trace.text, "on 3");
  EXPECT_TRUE(variables->IsRead(Main()->GetCurrentModuleName(), 11));
  EXPECT_FALSE(variables->IsRead(Main()->GetCurrentModuleName(), 12));
  EXPECT_TRUE(message->GetMenuItems().empty());
}

// With no window the menu cannot open: "end_selector" goes on at once and keeps its items, which
// the next "begin_selector" discards.
TEST_F(MessageCommands, SelectorWithoutAWindowKeepsItsItemsUntilTheNextMenu) {
  Run("<msg_window_id id='none'/><begin_selector/><add_menu_item text='a'/><add_menu_item text='b'/>"
      "<end_selector/><trace text='on'/><wait time='1000'/><begin_selector/><trace text='!'/><nop/>");
  Step();
  EXPECT_EQ(trace.text, "on");
  EXPECT_EQ(message->GetMenuItems().size(), 2u);
  EXPECT_FALSE(message->selectorActive_);
  EXPECT_EQ(Main()->GetLocalState().FindElement(SSystem::SXMLDocument::xmlTag, L"end_selector"), nullptr);
  StepFor(1100);
  EXPECT_EQ(trace.text, "on!");
  EXPECT_TRUE(message->GetMenuItems().empty());
}

TEST_F(MessageCommands, SavedWaitsResumeInASecondHost) {
  const std::string code =
      "<msg_set_face face='f1'/><msg text='first' name='N'/>"
      "<begin_selector/><add_menu_item text='p' jump='P'/><add_menu_item text='q' jump='Q'/><end_selector/>"
      "<label id='P'/><trace text='P'/><nop/><label id='Q'/><trace text='Q'/><nop/>";
  Run(code);
  Step();
  Step();
  SSystem::SXMLDocument saved;
  host->SaveState(saved);
  const SSystem::SXMLDocument *state = saved.FindElement(SSystem::SXMLDocument::xmlTag, L"message");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(Utf8(state->GetAttrString(L"message", L"")), "first");
  EXPECT_EQ(state->GetAttrInteger(L"show_msg_window", 0), 1);

  MakeHost();
  host->LoadState(saved);
  EXPECT_EQ(Utf8(Window()->GetFaceName()), "f1");
  EXPECT_EQ(Shown(), "first");
  EXPECT_FALSE(Window()->IsMessagePlaying());  // shown complete at once
  EXPECT_TRUE(Window()->IsWindowVisible());
  Click();
  Step();
  EXPECT_EQ(At(), "end_selector");

  // Saved with the menu open: the reloaded menu has the same items and goes on.
  StepWhileAt("end_selector", 400);
  SSystem::SXMLDocument withMenu;
  host->SaveState(withMenu);
  MakeHost();
  host->LoadState(withMenu);
  auto *selector = static_cast<NGLStdMessageProcessor::StdSelector *>(message->GetSelector());
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->GetItemCount(), 2u);
  StepFor(400);
  selector->GetItemAt(1)->CheckSpriteButton(L"btn", true);
  StepWhileAt("end_selector", 2000);
  EXPECT_EQ(trace.text, "Q");
}

TEST_F(MessageCommands, SkipSceneSkipAndWindowCommands) {
  Run("<disable_skip button='all' click='message'/><msg_window_id id='none'/><msg text='no window'/>"
      "<msg_window_id/><enable_skip button='all'/><scene_skip jump='out'/><msg text='skippable'/>"
      "<trace text='missed'/><label id='out'/><trace text='out'/><msg_show_window show='0'/><nop/>");
  Step();
  // A window id without a configuration: no window, the message waits for its skip alone.
  EXPECT_EQ(message->GetWindow(), nullptr);
  EXPECT_EQ(message->buttonsDisabled_, 0x17u);
  EXPECT_FALSE(buttons.enabled[0]);
  EXPECT_EQ(At(), "msg");
  Click();
  Step();
  EXPECT_EQ(At(), "msg");  // clicks may not end message waits now
  message->clickDisabled_ = 0;
  Step();
  Step();
  EXPECT_EQ(At(), "msg");
  EXPECT_EQ(message->buttonsDisabled_, 0u);
  EXPECT_TRUE(buttons.enabled[3]);  // scene skip armed
  buttons.on[3] = true;
  Step();
  EXPECT_FALSE(message->sceneSkipEnabled_);  // the interrupt is queued; the message goes on
  StepFor(800);
  Click();
  Step();
  EXPECT_EQ(trace.text, "out");  // taken when the message finished
  EXPECT_FALSE(message->sceneSkipEnabled_);
  EXPECT_FALSE(buttons.on[3]);
  EXPECT_FALSE(Window()->IsWindowVisible());
}

TEST_F(MessageCommands, VoicesWaitForTheirMarkOrTheirEnd) {
  voices.marks["a.wmk"] = "<marks><mark name='late' pos='5'/></marks>";
  Run("<voices src0='a' src2='c'/><voice_sync id='late'/><trace text='m'/>"
      "<voice src='b'/><voice_sync/><trace text='v'/><nop/>");
  Step();
  EXPECT_EQ(voices.opened, std::vector<std::string>{"a.zph"});  // the numbers stop at the first gap
  EXPECT_EQ(At(), "voice_sync");
  Step();
  EXPECT_EQ(At(), "voice_sync");  // playing, short of its mark
  sound_test::Inner(voices.players["a.zph"])->playing = false;
  Step();
  EXPECT_EQ(trace.text, "m");  // nothing plays: every mark counts as passed
  EXPECT_EQ(At(), "voice_sync");
  EXPECT_EQ(message->GetPlayingVoiceCount(), 1u);  // "voice" stopped the first one
  Click();  // an event skip: the voices stop and the wait ends
  Step();
  EXPECT_EQ(trace.text, "mv");
  EXPECT_EQ(message->GetPlayingVoiceCount(), 0u);
}

// "msg_sync" waits while the window still writes or a voice speaks, and no longer than its
// time-out; it keeps no state once it has finished.
TEST_F(MessageCommands, ASyncWaitsForTheTextAndTheVoiceOrItsTimeOut) {
  Run("<msg text='a text that takes its time' voices='v' async='1'/><msg_sync/><trace text='s'/>"
      "<msg text='x' voices='w' async='1'/><msg_sync timeout='100'/><trace text='t'/><nop/>");
  Step();
  EXPECT_EQ(At(), "msg_sync");
  ASSERT_TRUE(Window()->IsMessagePlaying());
  for (uint32_t t = 0; t < 5000 && Window()->IsMessagePlaying(); t += 16) Step(16);
  ASSERT_FALSE(Window()->IsMessagePlaying());
  Step();
  EXPECT_EQ(At(), "msg_sync");  // the text is out, the voice still speaks
  EXPECT_EQ(trace.text, "");
  sound_test::Inner(voices.players["v.zph"])->playing = false;
  Step();
  EXPECT_EQ(trace.text, "s");
  EXPECT_EQ(At(), "msg_sync");  // "w" speaks on: only the time-out ends this one
  StepFor(64);
  EXPECT_EQ(trace.text, "s");
  StepFor(64);
  EXPECT_EQ(trace.text, "st");
  EXPECT_EQ(message->GetPlayingVoiceCount(), 1u);  // the time-out leaves the voice speaking
  EXPECT_EQ(Main()->GetLocalState().GetChildCount(), 0u);
}

TEST_F(MessageCommands, TheCurrentLanguagePicksNameAndText) {
  SSystem::SXMLDocument configuration;
  SSystem::SXMLDocument *character = configuration.AddElement(L"character_definition")->AddElement(L"character");
  character->SetAttrInteger(L"index", 1);
  character->SetAttrString(L"id", L"c");  // a message without "char_id" names no one
  character->SetAttrString(L"name", L"Plain");
  character->SetAttrString(L"name_jp", L"Wamei");
  character->SetAttrString(L"name_en", L"English");
  struct Row {
    const wchar_t *language;
    const char *attributes;
    const char *name;
    const char *text;
  } rows[] = {
      {L"jp", "name='N' name_en='E' text='t' text_en='te'", "N", "t"},
      {L"en", "name='N' name_en='E' text='t' text_en='te'", "E", "te"},
      {L"en", "name='N' text='t' text_en=''", "", "t"},  // the text falls back, the name does not
      {L"en", "char_idx='1' text='t'", "English", "t"},   // the character's name of the language
      {L"jp", "char_idx='1' text='t'", "Wamei", "t"},
      {L"jp", "char_idx='1' name='' text='t'", "Wamei", "t"},  // an empty name counts as none
  };
  for (const Row &row : rows) {
    SSystem::SetCurrentLanguageCode(0, row.language);
    MakeHostKeeping(configuration);  // names by language are read with the codes of the time
    Run(std::string("<msg async='1' ") + row.attributes + "/><nop/>");
    Step();
    EXPECT_EQ(Utf8(message->name_), row.name) << row.attributes;
    EXPECT_EQ(Shown(), row.text) << row.attributes;
  }
  SSystem::SetCurrentLanguageCode(0, L"jp");
}

// The voices of a message replace those playing and hold an auto advance; a skipped message
// stops them at once; the id of the window in use changes nothing.
TEST_F(MessageCommands, VoicesAndWindowsAcrossMessages) {
  Run("<voice src='a'/><msg text='x' voices='b' async='1'/><msg text='auto'/><trace text='!'/><nop/>");
  buttons.on[0] = true;
  Step();
  EXPECT_EQ(message->GetPlayingVoiceCount(), 1u);  // "a" stopped for the message's own voice
  StepFor(3000);
  ASSERT_EQ(trace.text, "");  // auto advance waits while "b" speaks
  ASSERT_NE(voices.players["b.zph"], nullptr);
  sound_test::Inner(voices.players["b.zph"])->playing = false;
  StepFor(100);
  EXPECT_EQ(trace.text, "!");

  MakeHost();
  message->skipEffectSpeed_ = 50;
  buttons.on[0] = false;
  Run("<voice src='a'/><msg text='skipped'/><trace text='s'/><nop/>");
  Step();
  buttons.on[1] = true;
  StepFor(64);
  EXPECT_EQ(trace.text, "!s");
  EXPECT_EQ(message->GetPlayingVoiceCount() + message->GetFadingVoiceCount(), 0u);  // no fade while skipping

  MakeHost();
  buttons = {};
  message->SetWindowConfiguration(L"w", sprites->Config());
  Run("<msg_window_id id='w'/><msg text='kept' async='1'/><msg_window_id id='w'/><nop/>");
  Step();
  EXPECT_EQ(Utf8(message->message_), "kept");  // the window was not emptied
}

// A kept click survives its message until the mask is emptied, which drops it.
TEST_F(MessageCommands, EmptyingTheKeptMaskDropsTheClick) {
  Run("<keep_skip flags='message'/><msg text=''/><trace text='kept'/><keep_skip flags='0'/>"
      "<wait time='100000'/><trace text='late'/><nop/>");
  Click();
  Step();
  Step();
  EXPECT_EQ(trace.text, "kept");
}

TEST_F(MessageCommands, AKeptClickCountsForTheNextMessage) {
  Run("<keep_skip flags='message'/><msg text=''/><trace text='kept'/>"
      "<keep_skip flags='0'/><msg text=''/><trace text='new'/><nop/>");
  Click();  // before the message starts
  Step();
  EXPECT_EQ(trace.text, "kept");
  EXPECT_EQ(At(), "msg");  // with the default mask the earlier click is dropped
  EXPECT_FALSE(buttons.click);
  Click();
  Step();
  EXPECT_EQ(trace.text, "keptnew");
}

// A click that loads a game while a message or voice wait asks for its skip: the wait's thread
// is the loaded game's no more, and the wait goes no further. The loaded game (saved in a wait
// that takes no skip, its message shown and its voice playing) keeps the texts and the voice
// the load gave it.
TEST_F(MessageCommands, AWaitWhoseSkipAskLoadsAGameLeavesTheLoadedTextsAlone) {
  const struct {
    const char *wait;
    const char *name;  // what the wait's own game shows before the load
  } rows[] = {{"<msg text='Hi' name='Ann'/>", "Ann"}, {"<voice src='v2'/><voice_sync/>", "Bo"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.wait);
    MakeHost();
    SSystem::SXMLDocument saved;
    Run(std::string("<msg text='Saved' name='Bo' voices='v1' async='1'/><prohibit_skip flags='time'/>"
                    "<wait time='200'/><permit_skip flags='time'/>") +
        row.wait + "<trace text='after'/>");
    Step();
    ASSERT_EQ(At(), "wait");
    host->SaveState(saved);
    StepWhileAt("wait");
    StepFor(400);  // a text is all shown: the wait asks for its skip each step
    ASSERT_NE(At(), "wait");
    ASSERT_EQ(Utf8(message->name_), row.name);
    host->AddProcessor(new scenario_test::LoadOnSkip(*host, saved, true));
    Step();
    EXPECT_EQ(At(), "wait");
    EXPECT_EQ(Utf8(message->name_), "Bo");
    EXPECT_EQ(Utf8(message->message_), "Saved");
    EXPECT_EQ(message->GetPlayingVoiceCount(), 1u);
    EXPECT_EQ(trace.text, "");
  }
}

// A message, voice, window or menu command whose "%( )" or expression calls the game's own load,
// or whose voice's opening loads a game (host code), goes no further: the loaded game (its texts,
// face, window, voices, log and open menu, saved in a wait) stays as loaded, no voice "v3" opens
// or plays for it, and the command's thread runs no more.
TEST_F(MessageCommands, ACommandWhoseExpressionLoadsAGameLeavesTheLoadedGameAlone) {
  scenario_test::DeclareGameNatives(calmeth);
  scenario_test::GameNatives game;
  scenario_test::CurrentGameNatives() = &game;
  SSystem::SXMLDocument saved;
  Run("<msg_set_face face='f1'/><msg text='Saved' name='Bo' async='1'/>"
      "<begin_selector/><add_menu_item text='p'/><end_selector/>");
  Step();
  host->SaveState(saved);
  auto look = [&]() {
    return "face=" + Utf8(message->face_) + " name=" + Utf8(message->name_) + " text=" + Utf8(message->message_) +
           " window=" + Utf8(message->windowId_) + " voices=" + std::to_string(message->GetPlayingVoiceCount()) +
           " log=" + std::to_string(message->GetLogCount()) + " menu=" + std::to_string(message->GetMenuItems().size()) +
           (message->selectorActive_ ? " open" : "");
  };
  MakeHost();
  host->LoadState(saved);
  const std::string loaded = look();
  ASSERT_EQ(loaded, "face=f1 name=Bo text=Saved window= voices=0 log=0 menu=1 open");
  const struct {
    const char *code;
    bool choose;  // the test picks the row's menu item
    bool openLoads = false;  // the voice source loads the game as it opens "v3"
    bool makerLoads = false;  // the menu's item maker loads the game as it makes the first item
  } rows[] = {
      {"<begin_selector/><add_menu_item text='x'/><add_menu_item text='y'/><end_selector/>", false, false, true},
      {"<voice src='v3'/>", false, true},
      {"<voices src0='v3' src1='v4'/>", false, true},
      {"<msg text='Hi' voices='v2|v3'/>", false, true},
      {"<msg text='%(Game.load())Hi' name='Ann'/>", false},
      {"<msg text='Hi' name='%(Game.load())Ann'/>", false},
      {"<msg text='Hi' face='%(Game.load())f2'/>", false},
      {"<msg text='Hi' voices='v2|%(Game.load())v3'/>", false},
      {"<voice src='%(Game.load())v3'/>", false},
      {"<voices src0='%(Game.load())v3'/>", false},
      {"<msg_window_id id='%(Game.load())w2'/>", false},
      {"<msg_set_face face='%(Game.load())f2'/>", false},
      {"<begin_selector/><add_menu_item text='%(Game.load())x'/>", false},
      {"<begin_selector/><add_menu_item cond='Game.load() == \"\"' text='x'/>", false},
      {"<begin_selector result_target='Game.load()'/><add_menu_item text='x'/><end_selector/>", true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.code);
    MakeHost();
    trace.text.clear();
    voices.opened.clear();
    game = {host.get(), &saved};
    if (row.makerLoads) {
      message->GetSelectorConfiguration().itemMaker = [&](const wchar_t *style) {
        if (std::exchange(game.saved, nullptr) != nullptr) {
          ++game.loads;
          host->LoadState(saved);
        }
        return scenario_test::MakeMenuItem(style);
      };
    }
    voices.onOpen = [&](const std::string &path) {
      if (row.openLoads && path == "v3.zph" && std::exchange(game.saved, nullptr) != nullptr) {
        ++game.loads;
        host->LoadState(saved);
      }
    };
    folder.files[L"row.xmlngl"] = scenario_test::ModuleXml(std::string(row.code) + "<trace text='after'/>");
    ASSERT_NE(host->Start(L"row"), nullptr);
    Step();
    if (row.choose) {
      EXPECT_EQ(game.loads, 0);
      StepFor(400);
      auto *selector = static_cast<NGLStdMessageProcessor::StdSelector *>(message->GetSelector());
      ASSERT_NE(selector, nullptr);
      selector->GetItemAt(0)->CheckSpriteButton(L"btn", true);
      StepFor(400);
    }
    EXPECT_EQ(game.loads, 1);
    EXPECT_EQ(look(), loaded);
    if (row.makerLoads) {
      auto *selector = static_cast<NGLStdMessageProcessor::StdSelector *>(message->GetSelector());
      ASSERT_NE(selector, nullptr);
      EXPECT_EQ(selector->GetItemCount(), 1u);  // the loaded game's "p"
    }
    EXPECT_EQ(std::count(voices.opened.begin(), voices.opened.end(), "v3.zph"), row.openLoads ? 1 : 0);
    EXPECT_EQ(std::count(voices.opened.begin(), voices.opened.end(), "v4.zph"), 0);
    EXPECT_EQ(trace.text.find("after"), std::string::npos);
  }
  voices.onOpen = nullptr;
  scenario_test::CurrentGameNatives() = nullptr;
}

}  // namespace
