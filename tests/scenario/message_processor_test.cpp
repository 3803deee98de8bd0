// The message processor's rules, configuration, voices and standard window and menu, driven
// through a host with the engine's processors.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"
#include "message_test_support.h"
#include "sdl3/internal/sdl_clock.h"
#include "system/file/s_file_opener.h"
#include "system/string/s_string_parser.h"

namespace {

using SellundraGL::NGLMessageProcessor;
using SellundraGL::NGLStdMessageProcessor;
using scenario_test::MessageHost;
using scenario_test::Narrow;

// A clock that stands still; its delays really wait, so a thread that paces itself by it idles.
uint64_t FrozenNow() { return 5000000000u; }
void RealDelay(uint64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }
constexpr sdl3::ClockSource kFrozenClock = {FrozenNow, RealDelay};

class MessageProcessor : public MessageHost {
 protected:
  void Configure(const std::string &xml) {
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *root = message_test::ParseElementText(document, "<config>" + xml + "</config>", L"config");
    ASSERT_NE(root, nullptr);
    message->LoadConfiguration(const_cast<SSystem::SXMLDocument *>(root));
  }
};

TEST_F(MessageProcessor, WaitRulesFollowButtonsMasksAndClicks) {
  EXPECT_EQ(message->GetMessageFlags(), 0x71E1Eu);
  ASSERT_NE(message->GetWindow(), nullptr);  // the reset took the default window
  EXPECT_EQ(message->ScaleEffectTime(1000, 2), 1000);
  message->skipEffectSpeed_ = 25;
  buttons.on[1] = true;
  EXPECT_EQ(message->ScaleEffectTime(1000, 2), 250);
  EXPECT_TRUE(message->CheckWaitSkip(1));
  message->buttonsDisabled_ = 0x2;  // skip on but disabled: only a click ends the wait
  EXPECT_FALSE(message->CheckWaitSkip(1));
  Click();
  EXPECT_TRUE(message->CheckWaitSkip(1));
  message->clickDisabled_ = 0x2;
  EXPECT_FALSE(message->CheckWaitSkip(1));
  message->buttonsDisabled_ = 0;
  buttons.on[2] = true;
  EXPECT_EQ(message->ScaleEffectTime(1000, 2), 0);
  buttons.on[4] = true;
  message->skipDisabled_ = 0x2;  // nothing ends a wait whose type skipping may not end
  EXPECT_FALSE(message->CheckWaitSkip(1));

  // A click ends the wait, turns auto, skip and fast skip off and is used up, unless kept.
  buttons = {};
  buttons.on[0] = buttons.on[1] = buttons.on[2] = true;
  buttons.click = true;
  message->clickKept_ = 0x2;
  message->OnWaitEnd(1);
  EXPECT_FALSE(buttons.on[0] || buttons.on[1] || buttons.on[2]);
  EXPECT_TRUE(message->IsClickTriggered(0));
  message->OnWaitEnd(0);
  EXPECT_FALSE(message->IsClickTriggered(0));
}

// Each skip button ends the waits its own flag bits name, and shortens effects its own way.
TEST_F(MessageProcessor, EachSkipButtonEndsTheWaitsOfItsFlags) {
  struct Row {
    const char *name;
    int button;
    uint32_t flags;
    uint32_t disabledButtons;
    int32_t waitType;
    bool ends;
    int64_t effectTime;  // of 1000 ms at a skip effect speed of 25
  } rows[] = {
      {"fast skip ends event waits by the log bit", 2, 0x71E1E, 0, 3, true, 0},
      {"fast skip without the log bit keeps event waits", 2, 0x71E1E & ~0x1000u, 0, 3, false, 0},
      {"skip ends event waits by its own bit", 1, 0x71E1E & ~0x1000u, 0, 3, true, 250},
      {"skip without its bit keeps event waits", 1, 0x71E1E & ~0x10u, 0, 3, false, 250},
      {"key skip ends every wait and every effect", 4, 0, 0, 1, true, 0},
      {"a disabled key skip ends nothing", 4, 0x71E1E, 0x10, 1, false, 1000},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    buttons = {};
    buttons.on[row.button] = true;
    message->messageFlags_ = row.flags;
    message->buttonsDisabled_ = row.disabledButtons;
    message->skipEffectSpeed_ = 25;
    EXPECT_EQ(message->CheckWaitSkip(row.waitType), row.ends);
    EXPECT_EQ(message->ScaleEffectTime(1000, row.waitType), row.effectTime);
  }
}

// Each tick gives the window the wait mode the buttons and the message ask for; the buttons
// are enabled from the disabled mask, the scene skip button by its own switch alone.
TEST_F(MessageProcessor, TheWindowShowsTheWaitModeAndTheButtonsItMayUse) {
  struct Row {
    const char *name;
    int button;  // -1 none
    uint8_t complete;
    int32_t mode;
  } rows[] = {
      {"skipping", 1, 1, 3}, {"auto advance", 0, 1, 2}, {"a complete message", -1, 1, 1}, {"nothing", -1, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    buttons = {};
    if (row.button >= 0) buttons.on[row.button] = true;
    message->messageComplete_ = row.complete;
    message->OnIdle();
    EXPECT_EQ(message->GetWindow()->GetWaitMode(), row.mode);
  }

  message->buttonsDisabled_ = 0x4;
  message->sceneSkipEnabled_ = false;
  message->ApplyButtonState();
  EXPECT_TRUE(buttons.enabled[1]);
  EXPECT_FALSE(buttons.enabled[2]);
  EXPECT_FALSE(buttons.enabled[3]);  // not disabled, but scene skip is off
  message->sceneSkipEnabled_ = true;
  message->ApplyButtonState();
  EXPECT_TRUE(buttons.enabled[3]);

  // Fading everything out hides a shown window over the given time.
  message->GetWindow()->ShowWindow(true, 0);
  message->windowShown_ = true;
  message->FadeOutAll(0);
  EXPECT_FALSE(message->GetWindow()->IsWindowVisible());
  EXPECT_FALSE(message->windowShown_);
}

TEST_F(MessageProcessor, ConfigurationReadsRulesAndCharacters) {
  Configure(
      "<character_definition>"
      "<character index='0' id='unfiltered' voice_file_lead='ab'/>"  // no filter: never the speaker
      "<character index='1' id='ab' name='Abe' name_jp='阿部' voice_file_lead='AB' volume_line='2' text_color='FF102030'>"
      "<voice_file_filter><filter usage='%s*'/></voice_file_filter>"
      "<voice_file_filter><filter usage='never'/></voice_file_filter>"
      "<voice_file_exception><filter usage='ab_900%s*'/></voice_file_exception></character>"
      // Anchored at the end: it reads the name as written, before the default extension.
      "<character index='3' id='cd' voice_file_lead='cd'>"
      "<voice_file_filter><filter usage='&amp;cd_&amp;%n\\'/></voice_file_filter></character>"
      "<character index='2' id='any'><voice_file_filter><filter usage='%s*'/></voice_file_filter></character>"
      "</character_definition>"
      "<message skip_effect_speed='250' base_char_vol_line='3' save_in_log='0' stop_skip_no_read='1'/>");
  EXPECT_EQ(message->skipEffectSpeed_, 100);
  EXPECT_EQ(message->baseCharacterVolumeLine_, 10);
  EXPECT_EQ(message->GetMessageFlags(), (0x71E1Eu & ~0x1000u) | 0x1u);
  ASSERT_EQ(message->GetCharacters().size(), 4u);
  const auto &abe = *message->GetCharacters()[1];
  EXPECT_EQ(abe.textColor, 0xFF102030u);
  ASSERT_NE(abe.FindName(0), nullptr);
  EXPECT_EQ(abe.voiceFileFilters.size(), 1u);  // only the first filter list counts
  Configure("<message skip_effect_speed='-5'/>");
  EXPECT_EQ(message->skipEffectSpeed_, 0);
  EXPECT_EQ(message->baseCharacterVolumeLine_, 10);  // kept when the attribute is missing
  EXPECT_EQ(message->GetCharacters().size(), 4u);   // kept without a definition element

  // The speaker of a voice file: lead without regard to case, exceptions passed over.
  struct Row {
    const wchar_t *path;
    const char *opened;
    int64_t character;  // -1 none
  } rows[] = {{L"v/ab_001", "v/ab_001.zph", 1},
              {L"v/Ab_002.zph", "v/Ab_002.zph", 1},
              {L"xab_003.", "xab_003..zph", 2},
              {L"ab_900", "ab_900.zph", 2},
              {L"v/cd_5", "v/cd_5.zph", 3},
              {L"v/cd_6.zph", "v/cd_6.zph", 2}};
  message->baseCharacterVolumeLine_ = 7;
  for (const Row &row : rows) {
    NGLMessageProcessor::Voice voice = message->PlayVoice(row.path, 0);
    ASSERT_NE(voice.Get(), nullptr) << row.opened;
    EXPECT_EQ(voices.opened.back(), row.opened);
    NGLMessageProcessor::Character *speaker = voice->character;
    EXPECT_EQ(speaker != nullptr ? speaker->index : -1, row.character) << row.opened;
    if (row.character == 1) {
      EXPECT_EQ(voice->audio->GetVolumeLineMask(), 0x243u) << row.opened;
    }
  }
  message->GetCharacters();
  Configure("<character_definition/>");
  NGLMessageProcessor::Voice plain = message->PlayVoice(L"nobody", 0);
  EXPECT_EQ(plain->audio->GetVolumeLineMask(), 3u);  // no speaker: the player's own lines
  voices.missing.insert("gone.zph");
  EXPECT_EQ(message->PlayVoice(L"gone", 0).Get(), nullptr);
}

TEST_F(MessageProcessor, ASceneSkipToNoThreadStaysArmed) {
  message->sceneSkipEnabled_ = true;
  message->sceneSkipThread_ = 99;
  message->sceneSkipLabel_ = SSystem::SString(L"out");
  buttons.on[3] = true;
  message->OnIdle();
  EXPECT_TRUE(message->sceneSkipEnabled_);
  EXPECT_TRUE(buttons.on[3]);  // the next idle turn tries again
}

TEST_F(MessageProcessor, ALoadKeepsMissingTextsAndEmptiesTheMenu) {
  message->face_ = SSystem::SString(L"f");
  message->selectorTimeout_ = 70;
  message->GetMenuItems().push_back(std::make_unique<NGLMessageProcessor::MenuItem>());
  SSystem::SXMLDocument saved;
  saved.SetAttrString(L"name", L"N");
  saved.SetAttrHexInteger(L"disable_button", 0x12);
  message->LoadState(&saved, &host->GetKernel());
  EXPECT_EQ(scenario_test::Utf8(message->face_), "f");
  EXPECT_EQ(scenario_test::Utf8(message->name_), "N");
  EXPECT_EQ(message->selectorTimeout_, 70);
  EXPECT_EQ(message->buttonsDisabled_, 0x12u);
  EXPECT_FALSE(message->windowShown_);  // flags read as 0
  EXPECT_TRUE(message->GetMenuItems().empty());
  // What a save writes is the window's own visibility, whatever the field says.
  Window()->ShowWindow(true, 0);
  SSystem::SXMLDocument again;
  message->SaveState(&again, &host->GetKernel());
  EXPECT_EQ(again.GetAttrInteger(L"show_msg_window", 0), 1);
}

TEST_F(MessageProcessor, ANewDefinitionUnhooksWhatPointsAtTheOldCharacters) {
  const std::string definition =
      "<character_definition><character index='1' name='Abe'>"
      "<voice_file_filter><filter usage='%s*'/></voice_file_filter></character></character_definition>";
  Configure(definition);
  Run("<msg char_idx='1' text='hi' voices='line'/><nop/>");
  Step();
  NGLMessageProcessor::Voice voice = message->PlayVoice(L"other", 0);
  ASSERT_NE(voice.Get(), nullptr);
  ASSERT_NE(voice->character, nullptr);
  ASSERT_EQ(message->GetLogCount(), 1u);
  ASSERT_NE(message->GetLogEntry(0)->character, nullptr);
  ASSERT_NE(Window()->GetCharacter(), nullptr);
  Configure(definition);  // the old records go: nothing may still point at them
  EXPECT_EQ(voice->character, nullptr);
  EXPECT_EQ(message->GetLogEntry(0)->character, nullptr);
  EXPECT_EQ(Window()->GetCharacter(), nullptr);
  Window()->AddMessage(L"more");  // no colour of a record that is gone
  EXPECT_EQ(message->GetCharacters().size(), 1u);
}

TEST_F(MessageProcessor, VoicesStopFadeAndPassMarks) {
  voices.marks["v\\a.wmk"] = "<marks><mark name='b' pos='0'/><mark pos='3'/><mark name='late' pos='99'/></marks>";
  NGLMessageProcessor::Voice a = message->PlayVoice(L"v\\a.zph", 0);
  ASSERT_NE(a.Get(), nullptr);
  ASSERT_NE(a->marks, nullptr);
  EXPECT_EQ(a->marks->size(), 2u);  // a mark without a name is skipped
  EXPECT_TRUE(message->IsAnyVoicePlaying());
  EXPECT_TRUE(message->IsVoiceMarkPassed(L"b"));
  EXPECT_FALSE(message->IsVoiceMarkPassed(L"late"));
  EXPECT_FALSE(message->IsVoiceMarkPassed(L"none"));

  NGLMessageProcessor::Voice held = message->PlayVoice(L"held", 0x10);
  EXPECT_TRUE(message->StopVoice(held, 0));  // in no list: refused and left alone
  EXPECT_EQ(message->GetPlayingVoiceCount(), 1u);
  EXPECT_FALSE(message->StartVoice(held));
  EXPECT_EQ(message->GetPlayingVoiceCount(), 2u);

  // The audio service thread advances fades by the SDL clock; frozen, a fade lasts until the
  // test ends it.
  const sdl3::ClockSource *fake = sdl3::SetClockSourceForTesting(&kFrozenClock);
  message->StopAllVoices(500);  // both fade out and stay until their sound ends
  EXPECT_EQ(message->GetFadingVoiceCount(), 2u);
  EXPECT_TRUE(message->IsVoiceMarkPassed(L"none"));  // nothing plays
  sound_test::Inner(a->audio)->playing = false;
  message->OnIdle();
  EXPECT_EQ(message->GetFadingVoiceCount(), 1u);
  EXPECT_EQ(a.Get(), nullptr);  // the handle empties with its player
  message->StopAllVoices(0);
  EXPECT_EQ(message->GetFadingVoiceCount(), 1u);
  EXPECT_FALSE(message->StartVoice(held));  // a fading voice started again plays once more
  EXPECT_EQ(message->GetFadingVoiceCount(), 0u);
  EXPECT_EQ(message->GetPlayingVoiceCount(), 1u);
  message->StopAllVoices(0);
  EXPECT_EQ(held.Get(), nullptr);
  EXPECT_EQ(voices.ledger.live, 0);
  sdl3::SetClockSourceForTesting(fake);
}

TEST_F(MessageProcessor, StandardWindowFacesTextAndIndicators) {
  NGLStdMessageProcessor::StdMessage *window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->ComputeAutoWaitTime(20), 1750);
  window->SetFace(L"face/a");
  MovenaGL::MGLSprite *a = window->GetFaceSprite();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetParent(), sprites->window);
  window->SetFace(L"face/a");  // the face shown already: nothing changes
  EXPECT_EQ(window->GetFaceSprite(), a);
  EXPECT_EQ(window->GetOutgoingFaceSprite(), nullptr);
  window->SetFace(L"face/b");
  EXPECT_EQ(window->GetOutgoingFaceSprite(), a);  // a fades out above the new face
  EXPECT_EQ(a->GetPriority(), 1);
  EXPECT_EQ(a->GetActionCount(), 1u);
  sprites->root->OnTimer(100);
  EXPECT_GT(a->GetParameter().nTransparency, 0);
  window->SetFace(L"face/a");  // back before its fade ended: opaque again and current
  EXPECT_EQ(window->GetFaceSprite(), a);
  EXPECT_EQ(window->GetOutgoingFaceSprite(), nullptr);
  EXPECT_EQ(a->GetParameter().nTransparency, 0);
  EXPECT_EQ(a->GetPriority(), 0);
  window->ClearFace();
  sprites->root->OnTimer(400);
  window->FinishFaceTransition();
  EXPECT_EQ(window->GetOutgoingFaceSprite(), nullptr);
  EXPECT_EQ(sprites->window->GetChildCount(), 5u);  // only the window's own parts remain

  window->SetWaitMode(3);
  EXPECT_TRUE(sprites->skip->IsVisible());
  EXPECT_FALSE(sprites->autoMark->IsVisible() || sprites->clickWait->IsVisible());
  sprites->autoMark->SetVisible(true);
  window->SetWaitMode(3);  // unchanged mode: nothing is touched
  EXPECT_TRUE(sprites->autoMark->IsVisible());

  window->AddMessage(L"abcd");
  EXPECT_TRUE(window->IsMessagePlaying());
  EXPECT_EQ(window->GetAutoWaitTime(), ((4 * 100 + 500) * 128 >> 8) + 500);
  window->ClearMessage(500);
  EXPECT_TRUE(window->IsMessageClearing());
  sprites->root->OnTimer(600);
  EXPECT_FALSE(window->IsMessageClearing());
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(sprites->text->GetParameter().nTransparency, 0);
  // Text added while the old text fades out replaces it.
  window->AddMessage(L"old");
  window->ClearMessage(500);
  window->AddMessage(L"ef");
  window->FlushMessage();
  EXPECT_EQ(Narrow(window->GetMessageText().GetWideCharArray()), "ef");
  EXPECT_FALSE(window->IsMessageClearing());

  // Showing a shown window at once settles the show still running.
  window->ShowWindow(true, 300);
  EXPECT_TRUE(window->IsWindowAnimating());
  window->ShowWindow(true, 0);
  EXPECT_FALSE(window->IsWindowAnimating());
  EXPECT_EQ(sprites->window->GetParameter().nTransparency, 0);
  // A window hidden from outside is not shown, and stays so when it is made visible again.
  EXPECT_TRUE(window->IsWindowVisible());
  sprites->window->SetVisible(false);
  EXPECT_FALSE(window->IsWindowVisible());
  sprites->window->SetVisible(true);
  EXPECT_FALSE(window->IsWindowVisible());
}

// A name plate that is an item of a basic form is shown the way the wait indicators are: the
// form learns that it must draw again.
TEST(StandardMessageWindow, ANamePlateOnAFormIsShownAndRedrawn) {
  MovenaGL::MGLBasicForm form;
  auto *plate = new MovenaGL::MGLBasicForm::Image;
  plate->visible = false;
  form.AddItem(plate, L"plate");
  NGLStdMessageProcessor::StdMessageConfig config;
  config.namePlate.Attach(plate);
  NGLStdMessageProcessor::StdMessage window(nullptr, config);
  form.ClearDirty();
  window.SetName(L"Ayame");
  EXPECT_TRUE(plate->visible);
  EXPECT_TRUE(form.IsDirty());
}

// Notes the paths a load asks for and opens none of them.
class NotingOpener : public SSystem::SFileOpener {
 public:
  std::vector<std::string> asked;
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    asked.push_back(path != nullptr ? Narrow(path) : "");
    return nullptr;
  }
  bool IsExisting(const wchar_t *) override { return false; }
  int32_t GetFileStatus(const wchar_t *, SSystem::FileStatus &) override { return 1; }
  void EnumerateFiles(SSystem::SStringArray &, const wchar_t *) override {}
  void EnumerateDirectories(SSystem::SStringArray &, const wchar_t *) override {}
};

// A face named without an extension in its last component is loaded as an OLB image; one that
// does not load still stands as the current face.
TEST(StandardMessageWindow, AFaceWithoutExtensionIsLoadedAsOLB) {
  const struct {
    const wchar_t *face;
    const char *opened;
  } rows[] = {{L"face/a", "face/a.olb"},
              {L"face.d/a", "face.d/a.olb"},
              {L"face/a.png", "face/a.png"},
              {L"face\\a", "face\\a.olb"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.opened);
    NotingOpener opener;
    SSystem::SFileOpener *previous = SSystem::DefaultFileOpener.exchange(&opener);
    NGLStdMessageProcessor::StdMessageConfig config;
    NGLStdMessageProcessor::StdMessage window(nullptr, config);
    window.SetFace(row.face);
    SSystem::DefaultFileOpener.store(previous);
    ASSERT_FALSE(opener.asked.empty());
    EXPECT_EQ(opener.asked.front(), row.opened);
    EXPECT_NE(window.GetFaceSprite(), nullptr);
  }
}

TEST_F(MessageProcessor, SelectorStartsItemsByIntervalAndReportsTheCheckedOne) {
  auto &layout = message->GetSelectorConfiguration();
  layout.baseX = 10;
  layout.perCountX = 100;  // times the three items
  layout.stepY = 20;       // times the item's index
  layout.openOffset[0] = 5;
  layout.closeOffset[1] = -7;
  auto *selector = static_cast<NGLStdMessageProcessor::StdSelector *>(message->CreateSelector());
  std::unique_ptr<NGLMessageProcessor::UISelector> owned(selector);
  SSystem::SXMLDocument element;
  for (int64_t value : {10, 11, 12}) selector->AddItem(L"choice", value, false, element);
  selector->Open();
  EXPECT_EQ(sprites->menu->GetChildCount(), 1u);
  EXPECT_DOUBLE_EQ(selector->GetItemAt(0)->GetParameter().vDst[0], 10 + 3 * 100 + 5);  // starts off its place
  ruxal_test::FakeClock::AdvanceMs(99);
  selector->Update();
  EXPECT_EQ(sprites->menu->GetChildCount(), 1u);
  ruxal_test::FakeClock::AdvanceMs(1);
  selector->Update();
  EXPECT_EQ(sprites->menu->GetChildCount(), 2u);
  EXPECT_EQ(selector->GetState(), NGLStdMessageProcessor::StdSelector::stateOpening);
  ruxal_test::FakeClock::AdvanceMs(100);
  selector->Update();
  EXPECT_EQ(selector->GetState(), NGLStdMessageProcessor::StdSelector::stateOpen);
  EXPECT_DOUBLE_EQ(selector->GetItemAt(2)->GetParameter().vDst[1], 40);
  int64_t value = 0;
  EXPECT_FALSE(selector->GetChoice(&value));
  selector->GetItemAt(1)->CheckSpriteButton(L"btn", true);
  ASSERT_TRUE(selector->GetChoice(&value));
  EXPECT_EQ(value, 11);
  selector->Close();
  // Closing starts each item from the close offset, with its button no longer usable.
  EXPECT_DOUBLE_EQ(selector->GetItemAt(0)->GetParameter().vDst[1], -7);
  EXPECT_FALSE(selector->GetItemAt(0)->IsSpriteEnabled(L"btn"));
  ruxal_test::FakeClock::AdvanceMs(300);
  selector->Update();
  EXPECT_EQ(selector->GetState(), NGLStdMessageProcessor::StdSelector::stateIdle);
  EXPECT_FALSE(selector->IsBusy());  // detached items do not keep the menu busy
  EXPECT_EQ(sprites->menu->GetChildCount(), 0u);
  // Opening again forgets the earlier choice.
  selector->GetItemAt(1)->CheckSpriteButton(L"btn", false);
  selector->GetItemAt(2)->CheckSpriteButton(L"btn", true);
  selector->Open();
  ASSERT_TRUE(selector->GetChoice(&value));
  EXPECT_EQ(value, 12);

  // Opening or closing, a menu is busy although no item moves (here, with no parent to show them).
  layout.parent = nullptr;
  std::unique_ptr<NGLMessageProcessor::UISelector> bare(message->CreateSelector());
  for (int64_t item : {1, 2}) bare->AddItem(L"choice", item, false, element);
  bare->Open();
  EXPECT_TRUE(bare->IsBusy());
  ruxal_test::FakeClock::AdvanceMs(100);
  bare->Update();
  EXPECT_FALSE(bare->IsBusy());
}

TEST_F(MessageProcessor, WindowsAreMadeOncePerConfiguredId) {
  EXPECT_EQ(message->AcquireMessageWindow(L""), message->AcquireMessageWindow(nullptr));
  const uint64_t before = message->GetWindowCount();
  EXPECT_EQ(message->AcquireMessageWindow(L"side"), nullptr);
  EXPECT_EQ(message->GetWindowCount(), before);
  message->SetWindowConfiguration(L"side", sprites->Config());
  NGLMessageProcessor::UIMessage *side = message->AcquireMessageWindow(L"side");
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(message->AcquireMessageWindow(L"side"), side);
  message->ReleaseMessageWindow(L"other");
  EXPECT_EQ(message->GetWindowCount(), before + 1);
  message->SetWindow(side);
  message->ReleaseMessageWindow(L"side");
  EXPECT_EQ(message->GetWindow(), nullptr);  // the reference empties with the window
}

// A processor an embedding adds that hears of every voice and halves its volume.
class ListeningProcessor : public SellundraGL::NGLEpicFuncProcessor, public NGLMessageProcessor::VoiceListener {
 public:
  ListeningProcessor() : NGLEpicFuncProcessor(nullptr, L"listener") {}
  std::string heard;
  int32_t SaveState(SSystem::SXMLDocument *, SellundraGL::NGLKernel *) override { return 0; }
  int32_t LoadState(SSystem::SXMLDocument *, SellundraGL::NGLKernel *) override { return 0; }
  void OnLoaded(SellundraGL::NGLKernel *) override {}
  void OnVoiceSetup(const NGLMessageProcessor::Voice &) override { heard += "setup "; }
  void OnVoiceVolume(const NGLMessageProcessor::Voice &, float volumes[2]) override {
    heard += "volume ";
    volumes[0] *= 0.5f;
  }
  void OnVoiceStart(const NGLMessageProcessor::Voice &) override { heard += "start "; }
  void OnVoiceStop(const NGLMessageProcessor::Voice &voice) override {
    // Stopped voices are still whole while the listeners hear of them.
    heard += voice.Get() != nullptr ? "stop " : "gone ";
  }
};

TEST_F(MessageProcessor, ListenersHearEveryVoiceAndMayChangeItsVolume) {
  auto *listener = new ListeningProcessor;
  host->AddProcessor(listener);
  NGLMessageProcessor::Voice voice = message->PlayVoice(L"line", 0);
  ASSERT_NE(voice.Get(), nullptr);
  ASSERT_FALSE(voices.ledger.volumes.empty());
  EXPECT_FLOAT_EQ(voices.ledger.volumes.back()[0], 0.5f);
  EXPECT_FLOAT_EQ(voices.ledger.volumes.back()[1], 1.0f);
  EXPECT_FALSE(message->StopVoice(voice, 0));
  EXPECT_EQ(listener->heard, "setup volume start stop ");
  EXPECT_EQ(voice.Get(), nullptr);
}

// A processor that has no window for any id: every window step is skipped, its own fields
// still change.
class WindowlessProcessor : public NGLMessageProcessor {
 public:
  WindowlessProcessor() : NGLMessageProcessor(nullptr, L"message") {}
  UIMessage *GetMessageWindow(const wchar_t *) override { return nullptr; }
  bool IsClickTriggered(int32_t) override { return false; }
  void ResetClickTrigger(int32_t) override {}
};

TEST(MessageProcessorWithoutWindow, ResetEmptiesTheTextsAndALoadLeavesNoFaceClearPending) {
  WindowlessProcessor message;
  message.face_ = SSystem::SString(L"f.png");
  message.name_ = SSystem::SString(L"N");
  message.message_ = SSystem::SString(L"line");
  message.faceClearPending_ = true;
  message.Reset();
  SSystem::SXMLDocument saved;
  message.SaveState(&saved, nullptr);
  for (const wchar_t *text : {L"face", L"name", L"message"}) {
    EXPECT_EQ(scenario_test::Utf8(saved.GetAttrString(text, L"?")), "") << Narrow(text);
  }
  EXPECT_FALSE(message.faceClearPending_);

  // A load keeps its texts for a later window, with no clear of the face waiting.
  saved.SetAttrString(L"face", L"g.png");
  message.LoadState(&saved, nullptr);
  message.faceClearPending_ = true;
  message.OnLoaded(nullptr);
  EXPECT_EQ(scenario_test::Utf8(message.face_), "g.png");
  EXPECT_FALSE(message.faceClearPending_);
}

}  // namespace
