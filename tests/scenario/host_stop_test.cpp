// Ending a host: a stop posted from another thread ends whatever each thread waits for at the
// next step, and a host destroyed while its threads wait gives every module use back once.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "message_test_support.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/resource/s3d_scenario_sub_manager.h"
#include "scenario/module/ngl_module_ptr.h"
#include "tests/scene3d/composer/composer_files_support.h"

namespace {

using SellundraGL::NGLModule;
using SellundraGL::NGLThread;
using scenario_test::ModuleXml;

class HostStop : public scenario_test::MessageHost {
 protected:
  MovenaGL::MGLSprite screens;  // the graphics screens' parent; outlives every host
  void TearDown() override {
    MessageHost::TearDown();
    MovenaGL::InstallScenarioHooks(nullptr);
  }
  static std::string At(NGLThread *thread) {
    SellundraGL::NGLCode *element = thread->GetCurrentElement();
    return element != nullptr ? scenario_test::Utf8(element->tag) : "";
  }
};

TEST_F(HostStop, AStopEndsEveryWaitAtTheNextStepAndHaltsEveryThread) {
  const std::string kLayerMove =
      "<screen_init layer_type='layer'/><screen_select/><layer_create class='layer' id='a'/>"
      "<layer_pre_move layer='a'/><layer_add_move layer='a' x='10' time='100000'/><layer_start_move layer='a'/>";
  struct Row {
    const char *name;
    std::string code;
    const char *waitsAt;
  } rows[] = {
      {"timer", "<wait time='100000'/>", "wait"},
      {"msg", "<msg text='hello'/>", "msg"},
      {"effect", kLayerMove + "<layer_wait_move layer='a'/>", "layer_wait_move"},
      {"wait_for", "<wait_for timeout='100000'/>", "wait_for"},
      {"voice_sync", "<voices src0='a'/><voice_sync/>", "voice_sync"},
      {"selector", "<begin_selector/><add_menu_item text='a' jump='A'/><end_selector/><label id='A'/>", "end_selector"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    buttons = {};
    MakeHost();
    host->SetSpriteRoot(&screens);
    // A second thread waits in a called block: two frames, two uses of the module.
    Run(row.code + "<trace text='late'/><nop/><label id='other'/><call label='deep'/><nop/>"
                   "<label id='deep'/><wait time='100000'/><trace text='other late'/>");
    NGLThread *other = host->Start(L"main", L"other", L"other");
    ASSERT_NE(other, nullptr);
    for (int i = 0; i < 10; ++i) Step();
    NGLThread *main = host->GetKernel().GetThreadAt(0);
    ASSERT_EQ(At(main), row.waitsAt);
    ASSERT_EQ(At(other), "wait");
    const NGLModule *module = main->GetPosition().block->module;
    EXPECT_EQ(host->GetModules().GetUseCount(module), 3);

    std::thread poster([this] { host->Stop(); });
    poster.join();
    EXPECT_FALSE(Step());
    for (NGLThread *thread : {main, other}) {
      EXPECT_EQ(thread->GetStatus(), NGLThread::statusHalt);
      EXPECT_EQ(thread->GetPosition().block, nullptr);
      EXPECT_TRUE(thread->GetStack().empty());
      EXPECT_EQ(thread->GetLocalState().GetChildCount(), 0u);  // no wait left half done
    }
    EXPECT_EQ(host->GetModules().GetUseCount(module), 0);  // each frame's use given back once
    // A stopped host runs nothing more, a thread started after the stop included.
    buttons.click = true;
    NGLThread *late = host->Start(L"main");
    ASSERT_NE(late, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Step());
    EXPECT_EQ(late->GetStatus(), NGLThread::statusHalt);
    EXPECT_EQ(trace.text, "");
  }
}

// Threads waiting in a menu, a called block and a voice, and a composer holding the same
// module file through its assets: the host ends first, then the assets; under ASan nothing is
// read after it was freed and no hold is given back twice.
TEST_F(HostStop, AHostDestroyedWhileItsThreadsWaitGivesEachHoldBackOnce) {
  composer_test::MemoryFolder files;
  files.files[L"chapter.xmlngl"] = ModuleXml(
      "<begin_selector/><add_menu_item text='a' jump='A'/><end_selector/><label id='A'/><nop/>"
      "<label id='two'/><call label='deep'/><nop/><label id='deep'/><wait time='100000'/><nop/>"
      "<label id='three'/><voices src0='a'/><voice_sync/><nop/>");
  composer_test::RecordingComposer composer(nullptr);
  composer.SetCurrentFileSource(&files);
  const std::string scene =
      "<scene><assets><script_sellundra id=\"a\" src=\"chapter\"/><script_sellundra id=\"b\" src=\"Chapter\"/>"
      "</assets></scene>";
  SSystem::SMemoryReferenceFile sceneFile(const_cast<char *>(scene.data()), scene.size());
  ASSERT_EQ(composer.LoadStream(&sceneFile, nullptr), 0u);
  MovenaGL::S3DSceneComposer::ResourceAssets &assets = composer.GetResourceAssets();
  MovenaGL::S3DSceneComposer::ResourceContainer *asset = assets.FindResource(L"a");
  ASSERT_NE(asset, nullptr);
  NGLModule *held = static_cast<SellundraGL::NGLModulePtr *>(asset->GetObject())->GetModule();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->referenceCount, 2);

  // The host reads its module files through the composer's module table.
  MakeHost(assets.GetModuleManager());
  ASSERT_NE(host->Start(L"chapter"), nullptr);
  ASSERT_NE(host->Start(L"chapter", L"two", L"two"), nullptr);
  ASSERT_NE(host->Start(L"chapter", L"three", L"three"), nullptr);
  for (int i = 0; i < 10; ++i) Step();
  SellundraGL::NGLKernel &kernel = host->GetKernel();
  ASSERT_EQ(kernel.GetThreadCount(), 3u);
  EXPECT_EQ(At(kernel.GetThreadAt(0)), "end_selector");
  EXPECT_EQ(At(kernel.GetThreadAt(1)), "wait");
  EXPECT_EQ(At(kernel.GetThreadAt(2)), "voice_sync");
  EXPECT_EQ(message->GetPlayingVoiceCount(), 1u);
  EXPECT_EQ(host->GetModules().GetUseCount(kernel.GetThreadAt(0)->GetPosition().block->module), 4);

  host.reset();  // threads waiting, menu open, voice playing
  EXPECT_EQ(held->referenceCount, 2);  // the composer's holds are its own
  while (assets.GetEntryCount() > 0) assets.RemoveResourceRange(0, 1);
  EXPECT_EQ(held->referenceCount, 0);
  EXPECT_EQ(trace.text, "");
}

}  // namespace
