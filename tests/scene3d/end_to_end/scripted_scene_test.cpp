// A scene's own scripts in the scene tool, read back by pixels on both renderers: the scripted
// item of the checked-in scene swings the arm at every update; with --scenario, the scene's
// scenario module shows its message (words it asks the scene's script for) and then its choice
// over the 3D frame; without it, the module is only loaded and nothing is shown. The whole stage
// turns its arm in the tool too; a script's error is reported with its file and line while the
// run goes on; the time limit ends a run as the script runners end theirs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/scene_render/scene_render.h"

namespace {

namespace fs = std::filesystem;
using scene_render::Frame;
using scene_render::RunOptions;
using scene_render::RunResult;

// The frames a run kept, by renderer.
using Kept = std::vector<Frame> RunResult::*;
const Kept kRenderers[] = {&RunResult::software, &RunResult::gl};

fs::path Fixtures() { return fs::path(RUXAL_FIXTURE_DIR) / "scene3d"; }

fs::path WorkFolder() {
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path folder = fs::temp_directory_path() / ("ruxal_scripted_" + std::string(info->name()) + "_" +
                                                 std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// The arm's brown (the floor is grey, the sky dark blue, the sparks cyan, the caption white).
bool IsArm(uint32_t c) { return Channel(c, 16) > Channel(c, 0) + 16 && Channel(c, 16) >= Channel(c, 8); }
// The message window's violet and its white letters; the choice menu's green items.
bool IsWindow(uint32_t c) { return Channel(c, 0) > Channel(c, 16) + 30 && Channel(c, 0) > Channel(c, 8) + 40; }
bool IsLetter(uint32_t c) { return Channel(c, 16) > 200 && Channel(c, 8) > 200 && Channel(c, 0) > 200; }
bool IsMenuItem(uint32_t c) { return Channel(c, 8) > Channel(c, 16) + 40 && Channel(c, 8) > Channel(c, 0) + 20; }

struct Census {
  int arm = 0, window = 0, letters = 0, menu = 0;
  double armX = 0;  // the arm's centroid column
};

// What a frame shows; the window and its letters count in the window's rows only (the caption
// is white too, the sparks against the sky bluish).
Census Count(const Frame &frame, uint32_t windowTop) {
  Census c;
  for (uint32_t y = 0; y < frame.height; ++y) {
    for (uint32_t x = 0; x < frame.width; ++x) {
      const uint32_t p = frame.pixels[y * frame.width + x];
      if (IsArm(p)) {
        ++c.arm;
        c.armX += x;
      }
      c.menu += IsMenuItem(p);
      if (y < windowTop) continue;
      c.window += IsWindow(p);
      c.letters += IsLetter(p);
    }
  }
  if (c.arm > 0) c.armX /= c.arm;
  return c;
}

RunResult Play(const std::vector<std::string> &arguments, const std::vector<int64_t> &frames, std::string &err) {
  RunOptions options;
  options.keepFrames = true;
  options.onlyFrames = frames;
  std::ostringstream lines;
  RunResult run = scene_render::RunSceneRender(arguments, lines, options);
  err = lines.str();
  return run;
}

// Frame 0, a second in (the swing's widest), and a frame after the message moved on by itself.
const std::vector<int64_t> kFrames = {0, 30, 42};
constexpr uint32_t kWindowTop = 60;  // the window covers the rows from here at 160 x 90

TEST(ScriptedScene, TheScriptSwingsTheArmAndTheScenarioShowsItsMessageThenItsChoiceOnBothRenderers) {
  const fs::path out = WorkFolder();
  const std::string scene = (Fixtures() / "scripted" / "scene.xml").string();
  std::string err, plainErr;
  const RunResult run =
      Play({scene, "--scenario", "welcome.xmlngl", "--sorvath", "--frames", "43", "--out", (out / "s").string()}, kFrames, err);
  ASSERT_EQ(run.exitCode, 0) << err;
  // Without the scenario: up to the swing's widest.
  const RunResult plain = Play({scene, "--frames", "31", "--out", (out / "p").string()}, {0, 30}, plainErr);
  ASSERT_EQ(plain.exitCode, 0) << plainErr;
  ASSERT_EQ(run.gl.size(), kFrames.size()) << "no OpenGL frames (EGL missing?)\n" << err;
  for (const Kept renderer : kRenderers) {
    const std::vector<Frame> &frames = run.*renderer;
    const std::vector<Frame> &alone = plain.*renderer;
    ASSERT_EQ(frames.size(), kFrames.size());
    ASSERT_EQ(alone.size(), 2u);
    const std::string name = renderer == &RunResult::gl ? "gl" : "software";
    const Census start = Count(frames[0], kWindowTop), swung = Count(frames[1], kWindowTop),
                 chosen = Count(frames[2], kWindowTop);
    // The script swung the arm aside at its updates, with the scenario or without it.
    EXPECT_GT(start.arm, 60) << name;
    EXPECT_GT(swung.arm, 60) << name;
    EXPECT_GT(std::abs(swung.armX - start.armX), 3.0) << name << ": " << start.armX << " to " << swung.armX;
    const Census aloneStart = Count(alone[0], kWindowTop), aloneSwung = Count(alone[1], kWindowTop);
    EXPECT_NEAR(aloneSwung.armX - aloneStart.armX, swung.armX - start.armX, 2.0) << name;
    // The message at once, in its window; the choice only once it moved on; neither without
    // the scenario, whose module the scene only loaded.
    EXPECT_GT(start.window, 1000) << name;
    EXPECT_GT(start.letters, 40) << name;
    EXPECT_EQ(start.menu, 0) << name;
    EXPECT_EQ(swung.menu, 0) << name;
    EXPECT_GT(chosen.menu, 1000) << name;
    EXPECT_GT(chosen.window, 1000) << name;
    for (const Frame &frame : alone) {
      const Census c = Count(frame, kWindowTop);
      EXPECT_EQ(c.window, 0) << name;
      EXPECT_EQ(c.menu, 0) << name;
    }
  }
}

// The whole stage's scripted item turns its arm in the tool: by about one radian in four
// updates of 16 to 17 ms.
TEST(ScriptedScene, TheWholeStageTurnsItsArmInTheTool) {
  const fs::path out = WorkFolder();
  std::string err;
  const RunResult run =
      Play({(Fixtures() / "whole_scene" / "stage.xml").string(), "--frames", "5", "--out", out.string()}, {0, 4}, err);
  ASSERT_EQ(run.exitCode, 0) << err;
  ASSERT_EQ(run.gl.size(), 2u) << err;
  for (const Kept renderer : kRenderers) {
    const std::vector<Frame> &frames = run.*renderer;
    ASSERT_EQ(frames.size(), 2u);
    int moved = 0, covered = 0;
    for (size_t i = 0; i < frames[0].pixels.size(); ++i) {
      const auto far = [](uint32_t c) {
        return std::abs(Channel(c, 16) - 0x18) + std::abs(Channel(c, 8) - 0x20) + std::abs(Channel(c, 0) - 0x30) > 60;
      };
      covered += far(frames[0].pixels[i]);
      moved += far(frames[0].pixels[i]) != far(frames[1].pixels[i]);
    }
    EXPECT_GT(covered, 100);
    EXPECT_GT(moved, covered / 2) << moved << " of " << covered;
  }
}

// Without --frames the tool draws a run a person would watch, not the 6,000 frames the whole
// stage's composition counts: its first 120.
TEST(ScriptedScene, ARunWithoutAFrameCountDrawsAtMostAHundredAndTwentyFrames) {
  const fs::path out = WorkFolder();
  RunOptions options;
  options.keepFrames = true;
  options.renderers = scene_render::rendererSoftware;
  options.onlyFrames = {119, 120};
  std::ostringstream err;
  const RunResult run = scene_render::RunSceneRender(
      {(Fixtures() / "whole_scene" / "stage.xml").string(), "--out", out.string()}, err, options);
  EXPECT_EQ(run.exitCode, 0) << err.str();
  EXPECT_EQ(run.software.size(), 1u);
}

// A scene whose item throws at every update: each throw is reported with the script's file and
// line, every frame is still drawn, and the run fails. A time limit that has passed before the
// first frame ends the run with the runners' status.
TEST(ScriptedScene, AScriptErrorIsReportedWithItsLineAndTheTimeLimitEndsTheRun) {
  const fs::path folder = WorkFolder();
  std::ifstream stage(Fixtures() / "whole_scene" / "stage.xml");
  std::ostringstream text;
  text << stage.rdbuf();
  std::string xml = text.str();
  xml.replace(xml.find("turner.svs"), 10, "thrower.svs");
  std::ofstream(folder / "stage.xml") << xml;
  fs::copy_file(Fixtures() / "whole_scene" / "arm.glb", folder / "arm.glb");
  std::ofstream(folder / "thrower.svs")
      << "class Turner extends RuxalTez4.SceneCustomItem {\n"
         "  public Turner() : SceneCustomItem(\"turner\") { }\n"
         "  public void onTimer(Object scene, uint ms) {\n"
         "    if (ms != 0) throw new Exception(\"no turn\");\n"
         "  }\n"
         "}\n"
         "RuxalTez4.SceneManager.getCurrent().setItemClass(\"turner\", Turner);\n";
  std::string err;
  const RunResult run = Play({(folder / "stage.xml").string(), "--frames", "3", "--out", (folder / "f").string()},
                             {}, err);
  EXPECT_EQ(run.exitCode, 1) << err;
  EXPECT_EQ(run.software.size(), 3u) << err;
  EXPECT_NE(err.find("thrower.svs:4: no turn"), std::string::npos) << err;

  const RunResult stopped = Play({(folder / "stage.xml").string(), "--time-ms", "0", "--out", (folder / "t").string()},
                                 {}, err);
  EXPECT_EQ(stopped.exitCode, 124) << err;
  EXPECT_TRUE(stopped.software.empty());
}

}  // namespace
