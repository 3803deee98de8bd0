// The scene road end to end, through the code of the ruxal_scene_render tool: the checked-in
// scene file read, its composition played on the fake clock and drawn through OpenGL (EGL
// pbuffer) and the software renderer; goldens, determinism, the scene written back and as an
// archive, and the tool's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_scenario_module_manager.h"
#include "scene3d/composer/s3d_calmeth_hooks.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/composer/s3d_script_condition_hooks.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "scene3d/items/canvas/s3d_canvas_serializer.h"
#include "system/file/file_confinement.h"
#include "system/platform/processor_count.h"
#include "tests/support/golden_png.h"
#include "tools/scene_render/scene_render.h"

namespace {

namespace fs = std::filesystem;
using scene_render::Frame;
using scene_render::RunOptions;
using scene_render::RunResult;
using scene_render::RunSceneRender;

constexpr uint32_t kWidth = 320, kHeight = 180;
const std::vector<int64_t> kGoldenFrames = {0, 30, 59};

fs::path FixtureFolder() { return fs::path(RUXAL_FIXTURE_DIR) / "scene3d" / "end_to_end"; }
fs::path GoldenFolder() { return fs::path(RUXAL_SOURCE_DIR) / "tests" / "scene3d" / "end_to_end" / "golden"; }

// A fresh folder of the running test.
fs::path MakeWorkFolder() {
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path folder = fs::temp_directory_path() /
                    ("ruxal_e2e_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                     std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::string Bytes(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::wstring Wide(const fs::path &path) { return path.wstring(); }

// The composition's chosen frames on both renderers, kept in memory.
RunResult Render(const fs::path &scene, const fs::path &out, const std::string &composition = "main",
                 const std::vector<int64_t> &frames = kGoldenFrames) {
  RunOptions options;
  options.keepFrames = true;
  options.onlyFrames = frames;
  std::ostringstream err;
  std::vector<std::string> arguments = {scene.string(), "--out", out.string()};
  if (!composition.empty()) arguments.insert(arguments.end(), {"--composition", composition});
  RunResult result = RunSceneRender(arguments, err, options);
  EXPECT_EQ(result.exitCode, 0) << err.str();
  EXPECT_EQ(result.gl.size(), frames.size()) << "no OpenGL frames (EGL missing?)\n" << err.str();
  EXPECT_EQ(result.software.size(), frames.size()) << err.str();
  return result;
}

// The frame's pixel, 0 outside.
uint32_t At(const Frame &frame, int x, int y) {
  if (x < 0 || y < 0 || x >= static_cast<int>(frame.width) || y >= static_cast<int>(frame.height)) return 0;
  return frame.pixels[static_cast<size_t>(y) * frame.width + x];
}

// The arm's orange texels (the floor is grey, the background dark blue).
bool IsArm(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return r > b + 24 && r >= g && r > 40;
}

// The topmost arm pixel: the tip of the bending upper half.
bool ArmTip(const Frame &frame, int &x, int &y) {
  for (int row = 0; row < static_cast<int>(frame.height); ++row) {
    for (int column = 0; column < static_cast<int>(frame.width); ++column) {
      if (IsArm(At(frame, column, row))) {
        x = column;
        y = row;
        return true;
      }
    }
  }
  return false;
}

// Writes the frame and a picture of where it differs from the golden into the test's folder.
void KeepDifference(const Frame &frame, const std::vector<uint32_t> &golden, const std::string &name) {
  const fs::path folder = fs::temp_directory_path() / "ruxal_e2e_failures";
  fs::create_directories(folder);
  std::vector<uint32_t> difference(frame.pixels.size(), 0xFF000000u);
  for (size_t i = 0; i < frame.pixels.size() && i < golden.size(); ++i) {
    if (golden_png::DifferingPixels({frame.pixels[i]}, {golden[i]}, 0) != 0) difference[i] = 0xFFFF00FFu;
  }
  golden_png::WriteARGB((folder / (name + "_frame.png")).string(), frame.width, frame.height, frame.pixels);
  golden_png::WriteARGB((folder / (name + "_difference.png")).string(), frame.width, frame.height, difference);
  ADD_FAILURE() << name << " differs from its golden; the frame and the difference are in " << folder;
}

// RUXAL_WRITE_SCENE_E2E_GOLDEN=1 writes the goldens again after a deliberate change.
void CheckGolden(const Frame &frame, const std::string &name, int tolerance) {
  const std::string path = (GoldenFolder() / (name + ".png")).string();
  if (golden_png::RewriteRequested("RUXAL_WRITE_SCENE_E2E_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, frame.width, frame.height, frame.pixels)) << path;
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, kWidth, kHeight);
  ASSERT_EQ(golden.size(), frame.pixels.size()) << path;
  if (golden_png::DifferingPixels(frame.pixels, golden, tolerance) != 0) KeepDifference(frame, golden, name);
}

// Each case works in a folder of its own, removed when it passes.
class SceneRoad : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!folder_.empty() && !HasFailure()) fs::remove_all(folder_);
  }
  fs::path WorkFolder() {
    if (folder_.empty()) folder_ = MakeWorkFolder();
    return folder_;
  }

 private:
  fs::path folder_;
};

TEST_F(SceneRoad, TheToolWritesEveryFrameOfTheFirstCompositionOnBothRenderers) {
  const fs::path out = WorkFolder() / "frames";
  std::ostringstream err;
  const int code = scene_render::SceneRenderMain({(FixtureFolder() / "scene.xml").string(), "--out", out.string()}, err);
  ASSERT_EQ(code, 0) << err.str();
  for (const char *renderer : {"gl", "software"}) {
    for (int k = 0; k < 60; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%04d.png", k);
      const fs::path file = out / renderer / name;
      EXPECT_EQ(golden_png::ReadARGB(file.string(), kWidth, kHeight).size(), size_t{kWidth} * kHeight) << file;
    }
    EXPECT_FALSE(fs::exists(out / renderer / "frame_0060.png"));
  }
}

TEST_F(SceneRoad, MainFramesDrawAsTheirGoldensOnEachRenderer) {
  const RunResult run = Render(FixtureFolder() / "scene.xml", WorkFolder());
  ASSERT_EQ(run.gl.size(), kGoldenFrames.size());
  ASSERT_EQ(run.software.size(), kGoldenFrames.size());
  for (size_t i = 0; i < kGoldenFrames.size(); ++i) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%04lld", static_cast<long long>(kGoldenFrames[i]));
    CheckGolden(run.gl[i], std::string("gl") + suffix, 2);
    CheckGolden(run.software[i], std::string("software") + suffix, 1);
  }
  // The arm bends: its tip moves more than 10 pixels from frame 0 to frame 30.
  int x0 = 0, y0 = 0, x30 = 0, y30 = 0;
  ASSERT_TRUE(ArmTip(run.gl[0], x0, y0));
  ASSERT_TRUE(ArmTip(run.gl[1], x30, y30));
  EXPECT_GT(std::hypot(x30 - x0, y30 - y0), 10.0) << x0 << "," << y0 << " to " << x30 << "," << y30;
}

TEST_F(SceneRoad, FramesDoNotDependOnTheRunOrOnTheNumberOfProcessors) {
  const fs::path folder = WorkFolder();
  const fs::path scene = FixtureFolder() / "scene.xml";
  SSystem::SetLogicalProcessorCountForTesting(1);
  const RunResult one = Render(scene, folder / "one");
  SSystem::SetLogicalProcessorCountForTesting(4);
  const RunResult four = Render(scene, folder / "four");
  const RunResult again = Render(scene, folder / "again");
  SSystem::SetLogicalProcessorCountForTesting(0);
  ASSERT_EQ(one.software.size(), kGoldenFrames.size());
  for (size_t i = 0; i < kGoldenFrames.size(); ++i) {
    EXPECT_EQ(one.software[i].pixels, four.software[i].pixels) << "software frame " << kGoldenFrames[i];
    EXPECT_EQ(four.software[i].pixels, again.software[i].pixels) << "software frame " << kGoldenFrames[i];
    if (i < one.gl.size() && i < four.gl.size() && i < again.gl.size()) {
      EXPECT_EQ(one.gl[i].pixels, four.gl[i].pixels) << "OpenGL frame " << kGoldenFrames[i];
      EXPECT_EQ(four.gl[i].pixels, again.gl[i].pixels) << "OpenGL frame " << kGoldenFrames[i];
    }
  }
}

// The fixture copied into a folder of the test's own, where the composer may write.
fs::path CopiedScene(const fs::path &folder) {
  for (const fs::directory_entry &entry : fs::directory_iterator(FixtureFolder())) {
    fs::copy_file(entry.path(), folder / entry.path().filename());
  }
  return folder / "scene.xml";
}

void ExpectSameFrames(const RunResult &a, const RunResult &b, const char *what) {
  ASSERT_EQ(a.software.size(), b.software.size()) << what;
  ASSERT_EQ(a.gl.size(), b.gl.size()) << what;
  for (size_t i = 0; i < a.software.size(); ++i) EXPECT_EQ(a.software[i].pixels, b.software[i].pixels) << what << " software " << i;
  for (size_t i = 0; i < a.gl.size(); ++i) EXPECT_EQ(a.gl[i].pixels, b.gl[i].pixels) << what << " OpenGL " << i;
}

TEST_F(SceneRoad, TheSceneWrittenBackAndItsArchiveRenderTheSameFrames) {
  const fs::path folder = WorkFolder();
  const fs::path scene = CopiedScene(folder);
  {
    SSystem::SetConfinementRoots({}, {folder.string()});
    MovenaGL::S3DCompositionManager manager;
    MovenaGL::S3DSceneComposer composer(&manager);
    ASSERT_EQ(composer.LoadFile(Wide(scene).c_str()), 0u);
    ASSERT_EQ(composer.SaveFile(Wide(folder / "written.xml").c_str()), 0u);
    ASSERT_EQ(composer.SaveArchiveFile(Wide(folder / "archive.xmlprs").c_str()), 0u);
    MovenaGL::S3DSceneComposer reread(&manager);
    ASSERT_EQ(reread.LoadFile(Wide(folder / "written.xml").c_str()), 0u);
    ASSERT_EQ(reread.SaveFile(Wide(folder / "again.xml").c_str()), 0u);
    SSystem::ClearConfinementRoots();
  }
  const std::string written = Bytes(folder / "written.xml");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(Bytes(folder / "again.xml"), written) << "writing the written scene again changed it";

  const RunResult original = Render(scene, folder / "original");
  ExpectSameFrames(original, Render(folder / "written.xml", folder / "written"), "the written scene");
  ExpectSameFrames(original, Render(folder / "archive.xmlprs", folder / "archive"), "the archive");
}

struct Refusal {
  const char *name;
  std::vector<std::string> arguments;  // %S is the fixture scene
  const char *line;                    // part of the line on stderr
};

TEST_F(SceneRoad, TheToolRefusesWhatItCannotRenderWithALineOnStderr) {
  const std::string scene = (FixtureFolder() / "scene.xml").string();
  const std::string out = (WorkFolder() / "frames").string();
  const Refusal rows[] = {
      {"no arguments", {}, "usage: ruxal_scene_render SCENE"},
      {"unknown composition", {scene, "--composition", "nowhere"}, "no composition 'nowhere'"},
      {"missing scene", {(FixtureFolder() / "missing.xml").string()}, "cannot read the scene"},
      {"zero frames", {scene, "--frames", "0"}, "--frames wants a whole number"},
      {"frames not a number", {scene, "--frames", "3x"}, "--frames wants a whole number"},
      {"option without value", {scene, "--out"}, "--out needs a value"},
      {"unknown option", {scene, "--fast"}, "unknown option '--fast'"},
      {"not a scene file", {(FixtureFolder() / "spark.png").string()}, "cannot read the scene"},
      {"time limit not a number", {scene, "--time-ms", "soon"}, "--time-ms takes a whole number"},
      {"scenario without its label", {scene, "--scenario", "m.xmlngl#"}, "--scenario wants MODULE or MODULE#LABEL"},
      {"scenario the scene lacks", {scene, "--scenario", "missing.xmlngl", "--frames", "1"},
       "cannot start the scenario 'missing.xmlngl'"},
  };
  for (const Refusal &row : rows) {
    std::vector<std::string> arguments = row.arguments;
    if (!arguments.empty() && arguments.back() != "--out") arguments.insert(arguments.end(), {"--out", out});
    std::ostringstream err;
    EXPECT_EQ(scene_render::SceneRenderMain(arguments, err), 1) << row.name;
    EXPECT_NE(err.str().find(row.line), std::string::npos) << row.name << ": " << err.str();
  }
}

TEST_F(SceneRoad, AnAssetThatCannotBeOpenedFailsTheRunWithTheComposersMessage) {
  const fs::path folder = WorkFolder();
  fs::copy_file(FixtureFolder() / "scene.xml", folder / "scene.xml");
  fs::copy_file(FixtureFolder() / "spark.png", folder / "spark.png");
  std::ostringstream err;
  RunOptions options;
  options.renderers = scene_render::rendererSoftware;
  const RunResult run = RunSceneRender({(folder / "scene.xml").string(), "--frames", "1", "--out", (folder / "f").string()},
                                       err, options);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(err.str().find("arm.glb : 開けませんでした"), std::string::npos) << err.str();
}

// The run sets the script languages up for itself: once it ends, composition managers the
// process makes reach what was installed before, as they did.
TEST_F(SceneRoad, TheRunPutsBackTheSceneScriptTablesItFound) {
  using MovenaGL::S3DScriptConditionHooks;
  const auto tables = [] {
    return std::vector<const void *>{
        MovenaGL::GetCalmethHooks(), MovenaGL::GetSorvathHooks(),
        MovenaGL::GetScriptConditionHooks(S3DScriptConditionHooks::languageCalmeth),
        MovenaGL::GetScriptConditionHooks(S3DScriptConditionHooks::languageSorvath), MovenaGL::GetScenarioHooks()};
  };
  const std::vector<const void *> before = tables();
  std::ostringstream err;
  RunOptions options;
  options.renderers = scene_render::rendererSoftware;
  const RunResult run = RunSceneRender(
      {(FixtureFolder() / "scene.xml").string(), "--frames", "1", "--out", (WorkFolder() / "f").string()}, err, options);
  ASSERT_EQ(run.exitCode, 0) << err.str();
  EXPECT_EQ(tables(), before);
}

}  // namespace

namespace {

// Grey and not the dark blue sky: the floor, lit or shaded.
bool IsFloorGrey(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return std::abs(r - g) <= 4 && std::abs(g - b) <= 4;
}

int Luma(uint32_t argb) { return (((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF)) / 3; }

// The arm's shadow on the floor of the main frame, against the same frame of "plain".
void ExpectArmShadow(const Frame &main, const Frame &plain) {
  // Floor points the sun leaves in the arm's shadow: at least 40 darker than the same point
  // without a shadow map, together as large as half the arm itself (a stray dot is no shadow).
  const int litX = 60, litY = 160;
  size_t shaded = 0, arm = 0;
  int darkX = -1, darkY = -1, dark = 256;
  for (int y = 0; y < static_cast<int>(kHeight); ++y) {
    for (int x = 0; x < static_cast<int>(kWidth); ++x) {
      const uint32_t lit = At(plain, x, y), c = At(main, x, y);
      if (IsArm(c)) ++arm;
      if (!IsFloorGrey(lit) || IsArm(lit) || Luma(lit) - Luma(c) < 40) continue;
      ++shaded;
      if (Luma(c) < dark) dark = Luma(c), darkX = x, darkY = y;
    }
  }
  ASSERT_GT(arm, 100u);
  EXPECT_GE(shaded * 2, arm) << shaded << " shaded floor pixels against " << arm << " of the arm";
  ASSERT_GE(darkX, 0);
  // Against a lit point of the same frame; without the shadow map that point is lit too.
  EXPECT_GE(Luma(At(main, litX, litY)) - dark, 40) << "shadow at " << darkX << "," << darkY;
  EXPECT_LT(Luma(At(plain, litX, litY)) - Luma(At(plain, darkX, darkY)), 40);
}

}  // namespace

namespace {

// The box of pixels that stand out from the sky by 16 or more in a channel, inside the patch
// of sky where the sparks rise at frame 30 (left of the arm, above the caption band).
struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

Box SparkBox(const Frame &frame) {
  const uint32_t sky = At(frame, 300, 5);
  Box box;
  for (int y = 10; y < 70; ++y) {
    for (int x = 50; x < 140; ++x) {
      const uint32_t c = At(frame, x, y);
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((sky >> shift) & 0xFF)));
      if (most < 16) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// The glow around the sparks of the main frame, against the same frame of "plain".
void ExpectGlowingSparks(const Frame &main, const Frame &plain) {
  const Box sharp = SparkBox(plain), glowing = SparkBox(main);
  // Without the glow the sparks are there, a cluster of several spark images.
  ASSERT_GE(sharp.right, 0) << "no sparks in the sky";
  EXPECT_GE(sharp.Width(), 12);
  EXPECT_GE(sharp.Height(), 12);
  EXPECT_GE(glowing.Width(), sharp.Width() + 2) << glowing.left << ".." << glowing.right << " against " << sharp.left
                                                << ".." << sharp.right;
  EXPECT_GE(glowing.Height(), sharp.Height() + 2) << glowing.top << ".." << glowing.bottom << " against " << sharp.top
                                                  << ".." << sharp.bottom;
}

// The box of the spark's pale yellow anywhere in the frame: bright, green near red (unlike the
// orange arm) and well above blue (unlike the sky, the floor and the caption).
Box SparkYellowBox(const Frame &frame) {
  Box box;
  for (int y = 0; y < static_cast<int>(frame.height); ++y) {
    for (int x = 0; x < static_cast<int>(frame.width); ++x) {
      const uint32_t c = At(frame, x, y);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (r <= 100 || g * 100 < r * 85 || b + 24 >= g) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// The sparks are round images facing the camera as its offset track carries it round: a third
// of the way and nearly half way round they still show as tall as wide, not turned edge-on.
TEST_F(SceneRoad, SparksFaceTheCameraWhereverItsTrackCarriesIt) {
  const RunResult run = Render(FixtureFolder() / "scene.xml", WorkFolder(), "plain", {20, 59});
  ASSERT_EQ(run.software.size(), 2u);
  ASSERT_EQ(run.gl.size(), 2u);
  for (const std::vector<Frame> *frames : {&run.gl, &run.software}) {
    for (const Frame &frame : *frames) {
      SCOPED_TRACE(frames == &run.gl ? "OpenGL" : "software");
      const Box sparks = SparkYellowBox(frame);
      ASSERT_GE(sparks.right, 0) << "no sparks";
      EXPECT_GE(sparks.Width(), 12);
      EXPECT_LE(std::abs(sparks.Width() - sparks.Height()), 2)
          << sparks.Width() << " x " << sparks.Height() << " at " << sparks.left << "," << sparks.top;
    }
  }
}

// The shadow map and the glow show on the OpenGL frames of "main" and not in "plain".
TEST_F(SceneRoad, MainAddsTheArmsShadowAndTheSparksGlowThatPlainLacks) {
  const fs::path folder = WorkFolder();
  RunOptions options;
  options.keepFrames = true;
  options.onlyFrames = {30};
  options.renderers = scene_render::rendererOpenGL;
  std::vector<RunResult> runs;
  for (const char *composition : {"main", "plain"}) {
    std::ostringstream err;
    runs.push_back(RunSceneRender({(FixtureFolder() / "scene.xml").string(), "--composition", composition, "--frames",
                                   "31", "--out", (folder / composition).string()},
                                  err, options));
    ASSERT_EQ(runs.back().exitCode, 0) << err.str();
    ASSERT_EQ(runs.back().gl.size(), 1u) << "no OpenGL frames (EGL missing?)\n" << err.str();
  }
  ExpectArmShadow(runs[0].gl[0], runs[1].gl[0]);
  ExpectGlowingSparks(runs[0].gl[0], runs[1].gl[0]);
}

}  // namespace

namespace {

// Where a 2D-layer canvas lands on the screen, from its own settings and the composition's
// projection: the layer is scaled by k about the projection centre and drawn about its centre.
struct Band {
  double left = 0, top = 0, width = 0, height = 0;
  int backAlpha = 0;
};

bool CanvasBand(const fs::path &scene, const wchar_t *composition, const wchar_t *canvasPath, Band &band) {
  SSystem::SetConfinementRoots({scene.parent_path().string()}, {});
  MovenaGL::S3DCompositionManager manager;
  MovenaGL::S3DSceneComposer composer(&manager);
  bool found = false;
  if (composer.LoadFile(Wide(scene).c_str()) == 0) {
    MovenaGL::S3DSceneComposer::CompositionInfo *info = composer.FindCompositionInfo(composition, false);
    std::unique_ptr<MovenaGL::S3DSceneComposer::Composition> made(
        info != nullptr ? composer.CreateComposition(info, nullptr, 0) : nullptr);
    BSLObject *item = made != nullptr ? made->FindItemByPath(canvasPath) : nullptr;
    auto *canvas = item != nullptr ? BSLCast<MovenaGL::S3DCanvasSerializer>(item) : nullptr;
    if (canvas != nullptr) {
      // The tangent the layer is drawn with (a file without "view2d_angle" keeps the default's).
      const double t = canvas->GetViewTangent();
      const double w = canvas->GetCanvasWidth(), h = canvas->GetCanvasHeight();
      const double k = 2 * info->parallaxCenterX * info->projectionZoom * (t / (info->parallaxCenterX / info->screenZ)) /
                       canvas->GetReferenceHeight();
      const double *centre = canvas->GetCanvasCenter();
      band = {info->parallaxCenterX - k * (w / 2 + centre[0]), info->parallaxCenterY - k * (h / 2 + centre[1]), k * w,
              k * h, canvas->GetBackAlpha()};
      found = true;
    }
  }
  SSystem::ClearConfinementRoots();
  return found;
}

int MostApart(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return most;
}

// What the canvas's back colour (black at its alpha) makes of the pixel under it.
uint32_t UnderBack(uint32_t argb, int alpha) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= static_cast<uint32_t>((((argb >> shift) & 0xFF) * (255 - alpha) + 127) / 255) << shift;
  return out;
}

// The caption's band lies where the canvas's settings put it, darkened by its back colour up to
// its edges and not beyond, and carries its line of text. Read on the OpenGL frame of "plain"
// against the same frame of the scene without the canvas.
TEST_F(SceneRoad, TheCaptionStandsWhereItsCanvasPutsItAndCarriesItsLine) {
  const fs::path folder = WorkFolder();
  const fs::path scene = CopiedScene(folder);
  std::string text = Bytes(scene);
  const std::string bare = std::regex_replace(text, std::regex("<canvas id=\"caption\">.*?</canvas>"), "");
  ASSERT_NE(bare, text);
  std::ofstream(folder / "bare.xml", std::ios::binary) << bare;
  Band band;
  ASSERT_TRUE(CanvasBand(scene, L"plain", L"caption", band));
  RunOptions options;
  options.keepFrames = true;
  options.onlyFrames = {30};
  options.renderers = scene_render::rendererOpenGL;
  std::vector<Frame> frames;
  for (const fs::path &file : {scene, folder / "bare.xml"}) {
    std::ostringstream err;
    const RunResult run = RunSceneRender(
        {file.string(), "--composition", "plain", "--frames", "31", "--out", (folder / file.stem()).string()}, err, options);
    ASSERT_EQ(run.exitCode, 0) << err.str();
    ASSERT_EQ(run.gl.size(), 1u) << "no OpenGL frames (EGL missing?)\n" << err.str();
    frames.push_back(run.gl[0]);
  }
  const Frame &shown = frames[0], &without = frames[1];
  const int left = static_cast<int>(std::lround(band.left)), top = static_cast<int>(std::lround(band.top));
  const int right = static_cast<int>(std::lround(band.left + band.width)) - 1;
  const int bottom = static_cast<int>(std::lround(band.top + band.height)) - 1;
  ASSERT_LT(left, right);
  ASSERT_LT(top, bottom);
  size_t inside = 0, backed = 0, lettered = 0;
  for (int y = std::max(top, 0); y <= std::min(bottom, static_cast<int>(kHeight) - 1); ++y) {
    for (int x = std::max(left, 0); x <= std::min(right, static_cast<int>(kWidth) - 1); ++x, ++inside) {
      const int apart = MostApart(At(shown, x, y), UnderBack(At(without, x, y), band.backAlpha));
      if (apart <= 12) ++backed;
      if (apart >= 64) ++lettered;
    }
  }
  ASSERT_GT(inside, 0u);
  EXPECT_GE(backed * 10, inside * 8) << backed << " of " << inside << " pixels show the back colour";
  EXPECT_GE(lettered * 100, inside) << lettered << " of " << inside << " pixels are letters";
  // Two pixels out from its edges the scene is untouched.
  size_t ring = 0, untouched = 0;
  for (int y = top - 2; y <= bottom + 2; ++y) {
    for (int x = left - 2; x <= right + 2; ++x) {
      if (y != top - 2 && y != bottom + 2 && x != left - 2 && x != right + 2) continue;
      if (x < 0 || y < 0 || x >= static_cast<int>(kWidth) || y >= static_cast<int>(kHeight)) continue;
      ++ring;
      if (MostApart(At(shown, x, y), At(without, x, y)) <= 8) ++untouched;
    }
  }
  ASSERT_GT(ring, 0u);
  EXPECT_EQ(untouched, ring) << "the band reaches past where its canvas puts it";
}

// The composition both renderers can draw alike: the same picture but for edges and filtering.
TEST_F(SceneRoad, PlainDrawsAlikeOnBothRenderers) {
  const RunResult run = Render(FixtureFolder() / "scene.xml", WorkFolder(), "plain");
  ASSERT_EQ(run.gl.size(), kGoldenFrames.size());
  ASSERT_EQ(run.software.size(), kGoldenFrames.size());
  for (size_t i = 0; i < kGoldenFrames.size(); ++i) {
    const size_t all = run.gl[i].pixels.size();
    const size_t differing = golden_png::DifferingPixels(run.gl[i].pixels, run.software[i].pixels, 8);
    EXPECT_LE(differing * 100, all * 2) << "frame " << kGoldenFrames[i] << ": " << differing << " of " << all
                                        << " pixels differ by more than 8";
  }
}

}  // namespace
