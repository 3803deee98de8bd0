// The "sound" processor driven by scenario modules through the host, on recording audio
// players: channels, volume lines, play lists and their saved form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "recording_audio.h"
#include "scenario/sound/ngl_sound_processor.h"
#include "scenario_host_fixture.h"

namespace {

using SellundraGL::NGLSoundProcessor;
using scenario_test::AudioLedger;
using scenario_test::RecordingPlayer;

std::string List(const std::string &order, const std::vector<std::string> &sources) {
  std::string media;
  for (const std::string &src : sources) media += "<media src=\"" + src + "\"/>";
  return "<?xml version=\"1.0\"?><smil><head/><body><seq" + (order.empty() ? "" : " play_order=\"" + order + "\"") +
         ">" + media + "</seq><seq><media src=\"never.zph\"/></seq></body></smil>";
}

class Sound : public scenario_test::ScenarioHost {
 protected:
  AudioLedger audio;

  void SetUp() override {
    ScenarioHost::SetUp();
    Wire(*host);
    audio.sounds = {L"a.zph", L"b.zph", L"c.zph", L"bgm.ogg", L"zph"};
  }
  // A game the next player made, or the next play list opened, loads first (once): a host
  // whose factory or file opener loads a save.
  SSystem::SXMLDocument *loadOnMake = nullptr;
  SSystem::SXMLDocument *loadOnOpen = nullptr;

  void Wire(SellundraGL::NGLKernelHost &of) {
    NGLSoundProcessor *sound = Find<NGLSoundProcessor>(of);
    sound->SetPlayerFactory([this, &of] {
      if (SSystem::SXMLDocument *saved = std::exchange(loadOnMake, nullptr)) of.LoadState(*saved);
      return audio.NewPlayer();
    });
    sound->SetFileOpener([this, &of](const wchar_t *path) {
      if (SSystem::SXMLDocument *saved = std::exchange(loadOnOpen, nullptr)) of.LoadState(*saved);
      return audio.OpenList(path);
    });
  }
  void Fresh() {
    host = MakeHost();
    Wire(*host);
    trace.text.clear();
    audio.opened.clear();
    audio.listsOpened.clear();
  }
  NGLSoundProcessor *S() { return Find<NGLSoundProcessor>(*host); }
  NGLSoundProcessor::SoundChannel *Channel(int64_t n) { return S()->FindChannel(n); }
  RecordingPlayer *Playing(int64_t n) {
    NGLSoundProcessor::SoundChannel *channel = Channel(n);
    return channel != nullptr ? AudioLedger::Inner(channel->player.get()) : nullptr;
  }
};

TEST_F(Sound, LinesOfTheChannelAndItsPlayer) {
  struct Row {
    const char *line;
    uint32_t channelMask;
    const char16_t *trace;
  } rows[] = {
      {nullptr, 0x10, u""},
      {"voice", 0x40, u""},
      {"total", 0x1, u""},
      {"bgm2", 0x200, u""},
      {"xyz", 0x10, u"undefined sound volume line id: 'xyz'\n"},
      {"beyond", 0x10, u"undefined sound volume line id: 'beyond'\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.line != nullptr ? row.line : "(none)");
    Fresh();
    Configure(*host,
              "<configuration><sound><volume_lines><line num=\"2\" id=\"bgm2\"/><line num=\"3\" id=\"\"/>"
              "<line num=\"40\" id=\"beyond\"/></volume_lines></sound></configuration>");
    const std::string line = row.line != nullptr ? std::string(" line=\"") + row.line + "\"" : "";
    Start("<sound_play channel=\"1\" src=\"a\"" + line + "/>");
    Step(16);
    NGLSoundProcessor::SoundChannel *channel = Channel(1);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->lineMask, row.channelMask);
    ASSERT_NE(channel->player, nullptr);
    EXPECT_EQ(channel->player->GetVolumeLineMask(), row.channelMask | 3u);
    EXPECT_EQ(trace.text, row.trace);
  }
}

TEST_F(Sound, SourcesOpenAsFilesOrPlayLists) {
  struct Row {
    const char *src;
    const wchar_t *opened;  // the sound path asked for, or the play list read
    bool list, playing;
  } rows[] = {
      {"a", L"a.zph", false, true},        {"a.", L"a.zph", false, true},     {"bgm.ogg", L"bgm.ogg", false, true},
      {"X.WPL", L"X.WPL", true, true},     {"d.Xml", L"d.Xml", true, false},  {"missing", L"missing.zph", false, false},
      {"dir.d/b", L"dir.d/b.zph", false, false},
  };
  audio.lists[L"X.WPL"] = List("", {"a.zph", "b.zph"});
  audio.lists[L"d.Xml"] = "<smil><body/></smil>";
  for (const Row &row : rows) {
    SCOPED_TRACE(row.src);
    Fresh();
    Start(std::string("<sound_play src=\"") + row.src + "\"/>");
    Step(16);
    if (row.list) {
      ASSERT_EQ(audio.listsOpened.size(), 1u);
      EXPECT_EQ(audio.listsOpened[0], row.opened);
    } else {
      ASSERT_EQ(audio.opened.size(), 1u);
      EXPECT_EQ(audio.opened[0], row.opened);
    }
    NGLSoundProcessor::SoundChannel *channel = Channel(0);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->playing, row.playing);
  }
  // A sequence without media is a list that plays nothing; an entry past its end is only noted.
  audio.lists[L"e.xml"] = "<smil><body><seq play_order=\"random\"/></body></smil>";
  NGLSoundProcessor::SoundChannel *channel = S()->GetChannel(7);
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(S()->OpenSoundSource(*channel, SSystem::SString(L"e.xml")));
  ASSERT_NE(channel->playList, nullptr);
  EXPECT_TRUE(channel->playList->entries.empty());
  EXPECT_EQ(channel->playList->order, NGLSoundProcessor::orderRandom);
  audio.lists[L"x.wpl"] = List("", {"a.zph"});
  EXPECT_TRUE(S()->OpenSoundSource(*channel, SSystem::SString(L"x.wpl")));
  S()->PlayListEntry(*channel, 1);
  EXPECT_EQ(channel->current, 1);
  EXPECT_EQ(channel->player, nullptr);
}

TEST_F(Sound, PlayListsFollowTheirOrder) {
  struct Row {
    const char *name, *order;
    int loop;
    std::vector<std::wstring> played;
    bool stillPlaying;
  } rows[] = {
      {"in order", "in_order", 0, {L"a.zph", L"b.zph", L"c.zph"}, false},
      {"reverse", "reverse", 0, {L"c.zph", L"b.zph", L"a.zph"}, false},
      {"reverse, forced to loop", "reverse", 1, {L"c.zph", L"b.zph", L"a.zph", L"c.zph", L"b.zph"}, true},
      {"unknown order is in order", "sideways", 0, {L"a.zph", L"b.zph", L"c.zph"}, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    audio.lists[L"m.wpl"] = List(row.order, {"a.zph", "b.zph", "c.zph"});
    Start("<sound_play channel=\"2\" src=\"m.wpl\" loop=\"" + std::to_string(row.loop) +
          "\"/><sound_wait channel=\"2\"/><trace text=\"ended\"/>");
    for (size_t i = 0; i < row.played.size(); ++i) {
      Step(16);
      RecordingPlayer *player = Playing(2);
      ASSERT_NE(player, nullptr) << i;
      EXPECT_EQ(player->path, row.played[i]) << i;
      player->playing = false;  // the entry ends
    }
    Step(16);
    Step(16);
    EXPECT_EQ(Channel(2)->playing, row.stillPlaying);
    EXPECT_EQ(trace.text, row.stillPlaying ? u"" : u"ended");
  }
  Fresh();
  audio.lists[L"r.wpl"] = List("random", {"a.zph", "b.zph", "c.zph"});
  Run("<sound_play src=\"r.wpl\"/>", 1);
  EXPECT_EQ(audio.opened.size(), 1u);
  for (int i = 0; i < 5; ++i) {
    Playing(0)->playing = false;
    Step(16);
    EXPECT_TRUE(Channel(0)->playing);  // a random list never ends
  }
  EXPECT_EQ(audio.opened.size(), 6u);
}

// The audio service thread ends a fade on its own time: a faded-out player is either still in
// the fading list or was destroyed at silence, never cut off.
void ExpectFadedAside(NGLSoundProcessor *sound, AudioLedger &audio, const std::wstring &path) {
  if (RecordingPlayer *alive = audio.Last(path)) {
    EXPECT_EQ(sound->GetFadingCount(), 1u);
    EXPECT_EQ(alive->stops, 0);
    return;
  }
  EXPECT_EQ(sound->GetFadingCount(), 0u);
  ASSERT_FALSE(audio.ended.empty());
  const AudioLedger::Ended &last = audio.ended.back();
  EXPECT_EQ(last.path, path);
  EXPECT_EQ(last.stops, 0);
  EXPECT_EQ(last.volumes, (std::vector<float>{0, 0}));
}

TEST_F(Sound, ReplacedAndStoppedSoundsFadeOutAside) {
  Run("<sound_play channel=\"1\" src=\"a\" volume=\"0.5\"/><sound_play channel=\"1\" src=\"b\"/>", 1);
  ExpectFadedAside(S(), audio, L"a.zph");  // the old sound dies away while the new one starts
  EXPECT_EQ(Playing(1)->path, L"b.zph");
  EXPECT_DOUBLE_EQ(Channel(1)->leftVolume, 1.0);  // the new play without "volume" is at 1.0
  if (RecordingPlayer *first = audio.Last(L"a.zph")) first->playing = false;
  Step(16);
  EXPECT_EQ(S()->GetFadingCount(), 0u);
  EXPECT_EQ(audio.Last(L"a.zph"), nullptr);  // destroyed once silent

  Fresh();
  audio.ended.clear();
  Run("<sound_play channel=\"3\" src=\"a\" line=\"voice\"/><sound_stop channel=\"3\" fadeout=\"1000\"/>"
      "<sound_volume channel=\"3\" volume=\"0.25\"/><sound_stop channel=\"9\"/><sound_wait channel=\"9\"/>"
      "<sound_volume channel=\"300\"/><sound_play channel=\"-1\" src=\"a\"/>", 1);
  EXPECT_TRUE(host->AllHalted());
  NGLSoundProcessor::SoundChannel *fresh = Channel(3);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->lineMask, 0x10u);  // forgotten at once: a new channel of the defaults
  EXPECT_DOUBLE_EQ(fresh->leftVolume, 0.25);
  EXPECT_EQ(fresh->player, nullptr);
  ExpectFadedAside(S(), audio, L"a.zph");
  EXPECT_EQ(Channel(9), nullptr);
  EXPECT_EQ(Channel(300), nullptr);  // channels past the table's bound are refused
  EXPECT_EQ(audio.opened.size(), 1u);

  Fresh();
  audio.ended.clear();
  Run("<sound_play src=\"a\"/><sound_stop/>", 1);  // without a fade the sound is cut at once
  ASSERT_EQ(audio.ended.size(), 1u);
  EXPECT_EQ(audio.ended[0].stops, 1);
  EXPECT_EQ(S()->GetFadingCount(), 0u);
}

// A play without a source opens nothing, yet lets the channel's old sound go: one that has
// ended is destroyed, one that plays dies away aside; the channel keeps its settings.
TEST_F(Sound, APlayWithoutASourceReleasesTheChannelsSound) {
  Start("<sound_play channel=\"2\" src=\"a\" line=\"voice\" volume=\"0.5\"/><sound_wait channel=\"2\"/>"
        "<sound_play channel=\"2\"/><trace text=\"done\"/>");
  Step(16);
  RecordingPlayer *ended = Playing(2);
  ASSERT_NE(ended, nullptr);
  ended->playing = false;
  Step(16);
  EXPECT_EQ(trace.text, u"done");
  NGLSoundProcessor::SoundChannel *channel = Channel(2);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->player, nullptr);
  EXPECT_EQ(audio.Last(L"a.zph"), nullptr);
  EXPECT_EQ(S()->GetFadingCount(), 0u);
  EXPECT_FALSE(channel->playing);
  EXPECT_EQ(channel->lineMask, 0x40u);
  EXPECT_DOUBLE_EQ(channel->leftVolume, 0.5);

  Fresh();
  Run("<sound_play src=\"a\"/><sound_play/>", 1);
  ExpectFadedAside(S(), audio, L"a.zph");
  EXPECT_EQ(Channel(0)->player, nullptr);
}

TEST_F(Sound, WaitLastsWhileTheSoundPlays) {
  Start("<sound_play src=\"a\" loop=\"1\"/><sound_wait/><trace text=\"done\"/>");
  Step(16);
  Step(16);
  RecordingPlayer *player = Playing(0);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->loops, std::vector<bool>{true});
  EXPECT_TRUE(trace.text.empty());
  player->playing = false;  // the flag stays set, the player has ended
  Step(16);
  EXPECT_EQ(trace.text, u"done");
  EXPECT_TRUE(Channel(0)->playing);
}

// The load lets the waited channel go: the wait reads nothing of it and ends, and the loaded
// thread plays and waits again (and is skipped or not).
TEST_F(Sound, AWaitWhoseSkipAskLoadsAGameReadsNothingOfTheChannelLetGo) {
  for (const bool grant : {true, false}) {
    SCOPED_TRACE(grant ? "skip granted" : "skip refused");
    Fresh();
    SSystem::SXMLDocument saved;
    host->AddProcessor(new scenario_test::LoadOnSkip(*host, saved, grant));
    Start("<sound_play src=\"a\" loop=\"1\"/><sound_wait/><trace text=\"done\"/>");
    host->SaveState(saved);
    Step(16);
    EXPECT_EQ(trace.text, grant ? u"done" : u"");
    ASSERT_NE(Channel(0), nullptr);
    EXPECT_EQ(Channel(0)->playing, !grant);
    EXPECT_EQ(host->Step(16), !grant);
  }
}

// A load from the host's factory or file opener while a channel opens its sound or a list moves
// on lets every channel go: the opening goes no further with the channel it had, and the
// channels are the loaded game's.
TEST_F(Sound, AFactoryOrOpenerThatLoadsAGameLeavesTheLoadedChannels) {
  audio.lists[L"m.wpl"] = List("", {"a.zph", "c.zph"});
  struct Row {
    const char *name;
    const char *code;
    bool onOpen;  // the list's opener loads, else the next player made
    bool tick;    // the load comes on a tick after the list's first entry ended
  } rows[] = {
      {"a single file's player", "<sound_play src=\"a\"/>", false, false},
      {"a list's first entry's player", "<sound_play src=\"m.wpl\"/>", false, false},
      {"a list's opener", "<sound_play src=\"m.wpl\"/>", true, false},
      {"a list's next entry's player", "<sound_play src=\"m.wpl\"/><sound_volume channel=\"1\"/>", false, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    Run("<sound_play channel=\"6\" src=\"b\" loop=\"1\"/>", 1);
    SSystem::SXMLDocument saved;
    host->SaveState(saved);
    Fresh();  // the load grows the table of the channels below
    SSystem::SXMLDocument *&trigger = row.onOpen ? loadOnOpen : loadOnMake;
    if (!row.tick) trigger = &saved;
    folder.files[L"next.xmlngl"] = scenario_test::ModuleXml(row.code);
    ASSERT_NE(host->Start(L"next"), nullptr);
    Step(16);
    if (row.tick) {
      ASSERT_NE(Playing(0), nullptr);
      Playing(0)->playing = false;
      trigger = &saved;
      Step(16);
    }
    EXPECT_EQ(trigger, nullptr) << "the load ran";
    EXPECT_EQ(Channel(0), nullptr);
    EXPECT_EQ(Channel(1), nullptr);
    ASSERT_NE(Playing(6), nullptr);
    EXPECT_EQ(Playing(6)->path, L"b.zph");
    EXPECT_TRUE(Playing(6)->playing);
  }
}

TEST_F(Sound, SavedChannelsResumeInAnotherHost) {
  audio.lists[L"m.wpl"] = List("", {"a.zph", "b.zph", "c.zph"});
  Run("<sound_play channel=\"1\" src=\"bgm.ogg\" loop=\"1\" line=\"sound\" volume=\"0.5\"/>"
      "<sound_play channel=\"4\" src=\"m.wpl\"/><sound_volume channel=\"6\" volume=\"0.75\"/>",
      1);
  Playing(1)->position = 1234;
  Playing(4)->playing = false;
  Step(16);  // the list moves on to its second entry
  SSystem::SXMLDocument saved;
  host->SaveState(saved);
  SSystem::SXMLDocument *sound = saved.FindElement(SSystem::SXMLDocument::xmlTag, L"sound");
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(sound->GetChildCount(), 3u);
  SSystem::SXMLDocument *first = sound->GetChildAt(0);
  EXPECT_EQ(first->GetAttrInteger(L"pos", 0), 1234);
  EXPECT_EQ(first->GetAttrString(L"loop").Compare(L"force"), 0);
  EXPECT_EQ(first->GetAttrHexInteger(L"vol_lines", 0), 0x20u);

  host.reset();
  auto other = MakeHost();
  Wire(*other);
  other->LoadState(saved);
  NGLSoundProcessor *loaded = Find<NGLSoundProcessor>(*other);
  NGLSoundProcessor::SoundChannel *music = loaded->FindChannel(1);
  ASSERT_NE(music, nullptr);
  RecordingPlayer *resumed = AudioLedger::Inner(music->player.get());
  ASSERT_NE(resumed, nullptr);
  EXPECT_EQ(resumed->path, L"bgm.ogg");
  EXPECT_EQ(resumed->position, 1234);
  EXPECT_TRUE(resumed->playing);
  EXPECT_EQ(resumed->loops.back(), true);
  EXPECT_EQ(music->player->GetVolumeLineMask(), 0x23u);
  EXPECT_FLOAT_EQ(resumed->volumes.at(0), 0.5f);
  NGLSoundProcessor::SoundChannel *list = loaded->FindChannel(4);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->current, 1);
  EXPECT_EQ(AudioLedger::Inner(list->player.get())->path, L"b.zph");
  EXPECT_TRUE(list->playing);
  ASSERT_NE(loaded->FindChannel(6), nullptr);
  EXPECT_EQ(loaded->FindChannel(6)->player, nullptr);
  EXPECT_DOUBLE_EQ(loaded->FindChannel(6)->rightVolume, 0.75);

  // A list that had ended comes back at its entry without sounding.
  std::unique_ptr<SSystem::SXMLDocument> ended =
      scenario_test::ParseXml("<sound><channel file=\"m.wpl\" current=\"2\" index=\"5\"/></sound>");
  auto third = MakeHost();
  Wire(*third);
  NGLSoundProcessor *quiet = Find<NGLSoundProcessor>(*third);
  quiet->LoadState(ended->FindElement(SSystem::SXMLDocument::xmlTag, L"sound"), nullptr);
  ASSERT_NE(quiet->FindChannel(5), nullptr);
  EXPECT_EQ(quiet->FindChannel(5)->current, 2);
  EXPECT_FALSE(quiet->FindChannel(5)->playing);
  EXPECT_EQ(quiet->FindChannel(5)->player, nullptr);
  third.reset();

  SSystem::SXMLDocument again;
  other->SaveState(again);
  SSystem::SXMLDocument *second = again.FindElement(SSystem::SXMLDocument::xmlTag, L"sound");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetChildAt(0)->GetAttrInteger(L"play", 0), 1);
  other.reset();
}

}  // namespace
