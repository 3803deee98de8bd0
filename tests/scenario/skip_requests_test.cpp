// Skips of layer moves (type 2, "effect") and of sound waits (type 3, "event"): a processor that
// stands for the message window requests them; the waiting command ends its wait and takes the
// request.
#include <gtest/gtest.h>

#include <string>

#include "recording_audio.h"
#include "scenario/graphics/ngl_graphics_layer.h"
#include "scenario/graphics/ngl_graphics_processor.h"
#include "scenario/sound/ngl_sound_processor.h"
#include "scenario_host_fixture.h"

namespace {

using SellundraGL::NGLGraphicsLayer;
using SellundraGL::NGLGraphicsProcessor;
using SellundraGL::NGLSoundProcessor;

// Requests a skip of one wait type until a command takes it.
class SkipRequester : public SellundraGL::NGLEpicFuncProcessor {
 public:
  SkipRequester() : NGLEpicFuncProcessor(nullptr, L"skipper") {}
  int32_t SaveState(SSystem::SXMLDocument *, SellundraGL::NGLKernel *) override { return 0; }
  int32_t LoadState(SSystem::SXMLDocument *, SellundraGL::NGLKernel *) override { return 0; }
  void OnLoaded(SellundraGL::NGLKernel *) override {}
  bool CheckWaitSkip(int32_t type) override { return type == requested; }
  void OnWaitEnd(int32_t type) override {
    if (type == requested) {
      requested = -1;
      ++taken;
    }
  }
  int32_t requested = -1;
  int taken = 0;
};

class SkipRequests : public scenario_test::ScenarioHost {
 protected:
  scenario_test::AudioLedger audio;
  SkipRequester *skipper = nullptr;

  void SetUp() override {
    ScenarioHost::SetUp();
    skipper = new SkipRequester;
    host->AddProcessor(skipper);
    Find<NGLSoundProcessor>(*host)->SetPlayerFactory([this] { return audio.NewPlayer(); });
    audio.sounds = {L"a.zph"};
  }
};

TEST_F(SkipRequests, PermittedSkipsEndMovesAndSoundWaits) {
  Start("<prohibit_skip flags=\"all\"/><screen_init layer_type=\"layer\"/><screen_select/>"
        "<layer_create class=\"layer\" id=\"a\"/>"
        "<layer_create class=\"layer\" layer=\"a\" id=\"b\"/>"
        "<layer_pre_move layer=\"a.b\"/><layer_add_move layer=\"a.b\" x=\"80\" time=\"5000\"/><layer_start_move layer=\"a.b\"/>"
        "<layer_wait_move layer=\"a\" all_layer=\"1\"/><trace text=\"1\"/>"
        "<sound_play src=\"a\" loop=\"1\"/><sound_wait/><trace text=\"2\"/>");
  Step(16);
  NGLGraphicsLayer *b = BSLCast<NGLGraphicsLayer>(
      NGLGraphicsLayer::FindLayerByPath(Find<NGLGraphicsProcessor>(*host)->GetCurrentScreen(), L"a.b"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(trace.text, u"");  // the child's move holds the thread
  skipper->requested = SellundraGL::waitEffect;
  Step(16);
  EXPECT_EQ(trace.text, u"");  // not permitted yet
  EXPECT_EQ(skipper->taken, 0);
  skipper->requested = -1;
  b->FlushAction();
  Step(16);
  EXPECT_EQ(trace.text, u"1");
  skipper->requested = SellundraGL::waitEvent;
  Step(16);
  EXPECT_EQ(trace.text, u"1");  // the sound plays on: its wait may not be skipped

  // Same move again, now skippable: the wait ends the child's move at once.
  host = MakeHost();
  skipper = new SkipRequester;
  host->AddProcessor(skipper);
  Find<NGLSoundProcessor>(*host)->SetPlayerFactory([this] { return audio.NewPlayer(); });
  trace.text.clear();
  folder.files[L"second.xmlngl"] = scenario_test::ModuleXml(
      "<screen_init layer_type=\"layer\"/><screen_select/><layer_create class=\"layer\" id=\"a\"/>"
      "<layer_create class=\"layer\" layer=\"a\" id=\"b\"/><permit_skip flags=\"effect|event\"/>"
      "<layer_pre_move layer=\"a.b\"/><layer_add_move layer=\"a.b\" x=\"80\" time=\"5000\"/><layer_start_move layer=\"a.b\"/>"
      "<layer_wait_move layer=\"a\" all_layer=\"1\"/><trace text=\"2\"/>"
      "<sound_play src=\"a\" loop=\"1\"/><sound_wait/><trace text=\"4\"/>");
  ASSERT_NE(host->Start(L"second"), nullptr);
  Step(16);
  EXPECT_EQ(trace.text, u"");
  skipper->requested = SellundraGL::waitEffect;
  Step(16);
  EXPECT_EQ(trace.text, u"2");
  EXPECT_EQ(skipper->taken, 1);
  b = BSLCast<NGLGraphicsLayer>(
      NGLGraphicsLayer::FindLayerByPath(Find<NGLGraphicsProcessor>(*host)->GetCurrentScreen(), L"a.b"));
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b->GetParameter().vDst[0], 80.0);  // ended at its last key
  NGLSoundProcessor::SoundChannel *channel = Find<NGLSoundProcessor>(*host)->FindChannel(0);
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(channel->playing);  // a forced loop waits for a skip
  skipper->requested = SellundraGL::waitEvent;
  Step(16);
  EXPECT_EQ(trace.text, u"24");
  EXPECT_EQ(skipper->taken, 2);
  EXPECT_FALSE(channel->playing);
  EXPECT_FALSE(scenario_test::AudioLedger::Inner(channel->player.get())->playing);
  EXPECT_TRUE(host->AllHalted());
}

}  // namespace
