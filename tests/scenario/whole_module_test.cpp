// A whole module through the runner's own code, every library registered: Sorvath conditions,
// an image layer, a message, a choice menu answered by a scripted click, the screens drawn
// through OpenGL and read back, and the state saved midway reaching the same end in a second run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "scenario/kernel/ngl_kernel_host.h"
#include "scenario_test_support.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "system/xml/s_xml_document.h"
#include "tools/gl_rig/gl_rig.h"
#include "tools/scenario_runner/scenario_runner.h"

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(RUXAL_FIXTURE_DIR) / "scenario" / "whole";

class WholeModule : public ::testing::Test {
 protected:
  std::filesystem::path folder_;

  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("ruxal_scenario_whole_" + std::to_string(::getpid()));
    for (const char *root : {"storage", "local", "game"}) std::filesystem::create_directories(folder_ / root);
    // The module's picture opens from the game folder, through the storage root.
    std::filesystem::copy_file(kFixtures / "red.bmp", folder_ / "game" / "red.bmp");
    SSystem::SystemPaths paths;
    paths.storage_root = (folder_ / "storage").string();
    paths.local_root = (folder_ / "local").string();
    paths.game_root = (folder_ / "game").string();
    ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
    SSystem::RegisterURLRoots();
    MovenaGL::MGLImage::RegisterStandardDecoders();
  }
  void TearDown() override {
    MovenaGL::MGLImage::ReleaseStandardDecoders();
    SSystem::ReleaseURLRoots();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  static ScenarioRunner::Options Story() {
    ScenarioRunner::Options options;
    options.module = (kFixtures / "story.xmlngl").string();
    options.sorvath = true;
    options.timeMs = 5000;
    return options;
  }
  static std::string At(ScenarioRunner::ModuleRun &run) {
    SellundraGL::NGLThread *main = run.GetHost().GetKernel().GetThreadAt(0);
    SellundraGL::NGLCode *element = main != nullptr ? main->GetCurrentElement() : nullptr;
    return element != nullptr ? scenario_test::Narrow(SSystem::SString(element->tag).GetWideCharArray()) : "";
  }
  // Red where the picture is, black elsewhere, in a 48 x 32 frame drawn through OpenGL.
  static std::string RedColumns(MovenaGL::MGLSprite &screens) {
    std::unique_ptr<MovenaGL::S3DRenderContextInterface> renderer(
        MovenaGL::mglCreateRenderContext(MovenaGL::renderModeStandard));
    if (renderer == nullptr) return "no renderer";
    MovenaGL::MGLImage target;
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = 48;
    info.height = 32;
    if (target.CreateBuffer(&info, 0, 1, 0) != 0 || renderer->AttachTargetImage(&target, nullptr, nullptr) != 0)
      return "no target";
    renderer->FillClearTarget(0xFF000000u, 0);
    screens.UpdateBufferImage(0);
    screens.Draw(renderer.get(), nullptr, 0);
    EXPECT_EQ(renderer->Finish(), 0);
    EXPECT_EQ(renderer->DetachTargetImage(), 0);
    // The columns of row 21 that are red, as "from-to" runs.
    std::string runs;
    int32_t from = -1;
    for (int32_t x = 0; x <= 48; ++x) {
      uint32_t argb = 0;
      if (x < 48) MovenaGL::MGLImage::GetPixelARGB(&target, &argb, x, 21);
      const bool red = x < 48 && (argb & 0xFFFFFFu) == 0xFF0000u;
      if (red && from < 0) from = x;
      if (!red && from >= 0) {
        runs += std::to_string(from) + "-" + std::to_string(x - 1) + " ";
        from = -1;
      }
    }
    return runs;
  }
  // The text of the message sprite below the window, wherever the window keeps it.
  static std::string Shown(MovenaGL::MGLSprite &screens) {
    for (uint32_t i = 0; i < screens.GetChildCount(); ++i) {
      MovenaGL::MGLSprite *window = screens.GetChildAt(i);
      for (uint32_t j = 0; j < window->GetChildCount(); ++j) {
        if (auto *text = dynamic_cast<MovenaGL::MGLSpriteMessage *>(window->GetChildAt(j)))
          return scenario_test::Narrow(text->GetPlainText().GetWideCharArray());
      }
    }
    return "no window";
  }
};

TEST_F(WholeModule, RunsToItsChoiceAndASavedRunReachesTheSameEnd) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext()) << rig.window->ContextError();
  SSystem::SXMLDocument saved;
  {
    ScenarioRunner::Options options = Story();
    // The message click at 200 ms, then the second item once the menu is open.
    options.clicks = {{200, -1}, {0, 1}};
    ScenarioRunner::ModuleRun run(options);
    ASSERT_TRUE(run.Start());
    while (At(run) != "msg" && run.GetElapsedMs() < 1000) run.Step();
    ASSERT_EQ(At(run), "msg");
    run.Step();
    EXPECT_EQ(Shown(run.GetScreens()), "Which way?");
    EXPECT_EQ(RedColumns(run.GetScreens()), "10-13 ");  // the Sorvath condition made the layer
    while (At(run) == "msg" && run.GetElapsedMs() < 1000) run.Step();
    ASSERT_EQ(At(run), "wait");  // clicked on, now waiting its 100 ms
    EXPECT_GE(run.GetElapsedMs(), 200);
    ASSERT_TRUE(run.GetHost().GetKernel().IsAtRest());
    run.GetHost().SaveState(saved);

    EXPECT_EQ(run.RunToEnd(), 1);  // traced
    EXPECT_EQ(run.GetTrace(), "right 5");
    EXPECT_EQ(RedColumns(run.GetScreens()), "30-33 ");  // the chosen branch moved the layer
  }
  // A second run from the saved state: the same menu answered the same way, the same end.
  ScenarioRunner::Options options = Story();
  options.clicks = {{0, 1}};
  ScenarioRunner::ModuleRun second(options);
  second.Load(saved);
  EXPECT_EQ(At(second), "wait");
  EXPECT_EQ(RedColumns(second.GetScreens()), "10-13 ");
  EXPECT_EQ(second.RunToEnd(), 1);
  EXPECT_EQ(second.GetTrace(), "right 5");
  EXPECT_EQ(RedColumns(second.GetScreens()), "30-33 ");
  EXPECT_TRUE(second.GetHost().AllHalted());
}

// Without the menu's click the run times out at the menu; the command line names the clicks.
TEST_F(WholeModule, AnUnansweredMenuTimesOutAndClicksParse) {
  ScenarioRunner::Options options = Story();
  options.clicks = {{0, -1}};
  options.timeMs = 800;
  std::string trace;
  EXPECT_EQ(ScenarioRunner::RunModule(options, trace), 124);
  EXPECT_EQ(trace, "");

  struct Row {
    std::vector<std::string> arguments;
    bool ok;
    int64_t atMs;
    int32_t item;
  } rows[] = {{{"m", "--click", "250"}, true, 250, -1}, {{"m", "--click", "40:2", "--sorvath"}, true, 40, 2},
              {{"m", "--click", "x"}, false, 0, 0},     {{"m", "--click", "5:-1"}, false, 0, 0},
              {{"m", "--click"}, false, 0, 0},          {{"m", "--click", "5:99999999999"}, false, 0, 0}};
  for (const Row &row : rows) {
    ScenarioRunner::Options parsed;
    std::string error;
    ASSERT_EQ(ScenarioRunner::ParseArguments(row.arguments, parsed, error), row.ok) << row.arguments.back();
    if (!row.ok) continue;
    ASSERT_EQ(parsed.clicks.size(), 1u);
    EXPECT_EQ(parsed.clicks[0].atMs, row.atMs);
    EXPECT_EQ(parsed.clicks[0].item, row.item);
  }
}

}  // namespace
