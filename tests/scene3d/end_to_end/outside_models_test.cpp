// Models that other programs wrote (Blender's glTF exporter, gltfpack, Assimp), each loaded into a
// dynamic_model of a scene and drawn by the scene tool on both renderers beside its twin: the
// same model written by hand in the form the engine has always read. A model drawn as its twin
// is drawn as the program that wrote it shows it. The fixtures come from
// tools/make_blender_gltf_fixtures.py and tools/make_assimp_gltf_fixtures.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/scene_render/scene_render.h"

namespace {

namespace fs = std::filesystem;
using scene_render::Frame;
using scene_render::RunOptions;
using scene_render::RunResult;

constexpr uint32_t kBackground = 0xFF182030;

fs::path OutsideFixture(const std::string &name) { return fs::path(RUXAL_FIXTURE_DIR) / "gltf" / "outside" / name; }

// One model seen from the front (glTF +Z), lit from the camera, on a dark background.
std::string SceneText(const std::string &pose) {
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scene><assets><model id=\"m\" src=\"m.glb\"/></assets>"
       "<compositions><composition screen_width=\"128\" screen_height=\"128\" pars_center_x=\"64\" "
       "pars_center_y=\"64\" screen_z=\"110.851\" projection_zoom=\"1\" projection_pixel_aspect=\"1\" "
       "perspective_near=\"10\" perspective_far=\"2000\" visible_near_distance=\"0\" "
       "visible_far_distance=\"100000\" fill_back_color=\"true\" back_color=\"FF182030\" total_frames=\"1\" "
       "frames_per_sec=\"60\" frame_scale=\"1\" default_camera=\"eye\" id=\"main\"><space id=\"\"><children>"
       "<dynamic_camera id=\"eye\"><position value=\"0 -10 -80\"/><camera_target value=\"0 -10 0\"/>"
       "</dynamic_camera>"
       "<light id=\"ambient\"><light_type value=\"ambient\"/><light_brightness value=\"1\"/>"
       "<light_color value=\"255 255 255\"/></light>"
       "<light id=\"sun\"><light_type value=\"vector\"/><light_brightness value=\"1\"/>"
       "<light_color value=\"255 255 255\"/><light_direction value=\"0.3 0.4 1\"/></light>"
       "<dynamic_model id=\"m\"><model value=\"m\"/>";
  if (!pose.empty()) s << "<pose value=\"" << pose << "\"/>";
  s << "</dynamic_model></children></space></composition></compositions></scene>\n";
  return s.str();
}

struct Drawn {
  Frame software, gl;
};

// Each case works in a folder of its own, removed when it passes.
class OutsideModels : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!folder_.empty() && !HasFailure()) fs::remove_all(folder_);
  }
  // The model drawn in its pose ("Name,seconds", or none) on both renderers.
  Drawn Draw(const std::string &model, const std::string &pose) {
    if (folder_.empty()) {
      const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
      folder_ = fs::temp_directory_path() / ("ruxal_outside_" + std::string(info->name()) + "_" + std::to_string(getpid()));
      fs::remove_all(folder_);
    }
    const fs::path folder = folder_ / std::to_string(runs_++);
    fs::create_directories(folder);
    fs::copy_file(OutsideFixture(model), folder / "m.glb");
    std::ofstream(folder / "scene.xml", std::ios::binary) << SceneText(pose);
    RunOptions options;
    options.keepFrames = true;
    std::ostringstream err;
    const RunResult run = scene_render::RunSceneRender(
        {(folder / "scene.xml").string(), "--frames", "1", "--out", (folder / "frames").string()}, err, options);
    EXPECT_EQ(run.exitCode, 0) << model << ": " << err.str();
    EXPECT_EQ(run.gl.size(), 1u) << "no OpenGL frame (EGL missing?)\n" << err.str();
    EXPECT_EQ(run.software.size(), 1u) << err.str();
    Drawn drawn;
    if (!run.software.empty()) drawn.software = run.software[0];
    if (!run.gl.empty()) drawn.gl = run.gl[0];
    return drawn;
  }

 private:
  fs::path folder_;
  int runs_ = 0;
};

size_t Covered(const Frame &frame) {
  size_t n = 0;
  for (uint32_t p : frame.pixels) n += p != kBackground ? 1 : 0;
  return n;
}

// Pixels both cover over pixels either covers.
double Overlap(const Frame &a, const Frame &b) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    const bool x = a.pixels[i] != kBackground, y = b.pixels[i] != kBackground;
    both += x && y ? 1 : 0;
    either += x || y ? 1 : 0;
  }
  return either != 0 ? static_cast<double>(both) / static_cast<double>(either) : 0.0;
}

// Pixels whose channels differ by more than the tolerance.
size_t DifferingPixels(const Frame &a, const Frame &b, int tolerance) {
  if (a.pixels.size() != b.pixels.size()) return a.pixels.size() + b.pixels.size();
  size_t n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF)) >
          tolerance) {
        ++n;
        break;
      }
    }
  }
  return n;
}

// The uppermost covered row: how far the bar's tip rose.
int TopRow(const Frame &frame) {
  for (uint32_t y = 0; y < frame.height; ++y)
    for (uint32_t x = 0; x < frame.width; ++x)
      if (frame.pixels[y * frame.width + x] != kBackground) return static_cast<int>(y);
  return static_cast<int>(frame.height);
}

// Blender's joints carry rest rotations (its bones point along their own Y); the twin's joints
// carry none and bend in world axes. Both bend the bar's tip upward by the same quarter turn.
TEST_F(OutsideModels, BlendersBarBendsAsItsTwinAtHalfASecondAndAtTheEnd) {
  const Drawn rest = Draw("bar_twin.glb", "");
  for (const char *seconds : {"0.5", "1"}) {
    SCOPED_TRACE(std::string("at ") + seconds + " s");
    const Drawn blender = Draw("bar_blender.glb", std::string("Bend,") + seconds);
    const Drawn twin = Draw("bar_twin.glb", std::string("Bend,") + seconds);
    // The twin bends at all: its tip rises well above the bar at rest.
    EXPECT_LT(TopRow(twin.software), TopRow(rest.software) - 10);
    EXPECT_GE(Overlap(blender.software, twin.software), 0.95);
    EXPECT_GE(Overlap(blender.gl, twin.gl), 0.95);
    EXPECT_GE(Overlap(twin.software, twin.gl), 0.95);
  }
}

// Blender's shape key, animated 0 -> 1 over half a second, against the cube whose base mesh
// already has the key's shape.
TEST_F(OutsideModels, BlendersShapeKeyAtWeightOneDrawsAsItsTwin) {
  const Drawn keyed = Draw("shape_key_blender.glb", "KeyAction,1");
  const Drawn twin = Draw("shape_key_twin.glb", "");
  const Drawn rest = Draw("shape_key_blender.glb", "KeyAction,0");
  ASSERT_GT(Covered(twin.software), Covered(rest.software) + 200) << "the key raises the cube's top";
  EXPECT_EQ(DifferingPixels(keyed.software, twin.software, 2), 0u);
  EXPECT_EQ(DifferingPixels(keyed.gl, twin.gl, 2), 0u);
}

// gltfpack packs weights into normalised bytes, and texture coordinates into normalised shorts:
// core glTF, which the importer reads as the floats they stand for.
TEST_F(OutsideModels, NormalisedIntegerWeightsAndTextureCoordinatesDrawAsTheirFloatOriginal) {
  const Drawn original = Draw("bar_blender.glb", "Bend,0.5");
  ASSERT_GT(Covered(original.software), 200u);
  for (const char *packed : {"bar_packed.glb", "bar_normalised.glb"}) {
    SCOPED_TRACE(packed);
    const Drawn drawn = Draw(packed, "Bend,0.5");
    EXPECT_EQ(DifferingPixels(drawn.software, original.software, 2), 0u);
    EXPECT_EQ(DifferingPixels(drawn.gl, original.gl, 2), 0u);
  }
}

// Blender writes a white base colour as no baseColorFactor at all: glTF's default (1, 1, 1, 1).
TEST_F(OutsideModels, AMaterialWithoutBaseColourFactorDrawsAsTheWhiteFactor) {
  const Drawn blender = Draw("white_blender.glb", "");
  const Drawn twin = Draw("white_twin.glb", "");
  ASSERT_GT(Covered(twin.software), 1000u);
  EXPECT_EQ(DifferingPixels(blender.software, twin.software, 0), 0u);
  EXPECT_EQ(DifferingPixels(blender.gl, twin.gl, 0), 0u);
}

// Assimp's export of Blender's files (tools/make_assimp_gltf_fixtures.sh) lays them out anew: its
// own buffer views and accessors, extensions listed as used that the importer does not know, an
// extra default material. The skinned bar bends and the white box draws as Blender's own.
TEST_F(OutsideModels, AssimpsCopiesOfBlendersFilesDrawAsTheOriginals) {
  for (const char *seconds : {"0.5", "1"}) {
    SCOPED_TRACE(std::string("bar at ") + seconds + " s");
    const Drawn original = Draw("bar_blender.glb", std::string("Bend,") + seconds);
    const Drawn copy = Draw("bar_assimp.glb", std::string("Bend,") + seconds);
    ASSERT_GT(Covered(original.software), 200u);
    EXPECT_EQ(DifferingPixels(copy.software, original.software, 2), 0u);
    EXPECT_EQ(DifferingPixels(copy.gl, original.gl, 2), 0u);
  }
  const Drawn white = Draw("white_assimp.glb", "");
  const Drawn twin = Draw("white_twin.glb", "");
  ASSERT_GT(Covered(twin.software), 1000u);
  EXPECT_EQ(DifferingPixels(white.software, twin.software, 0), 0u);
  EXPECT_EQ(DifferingPixels(white.gl, twin.gl, 0), 0u);
}

uint32_t Centre(const Frame &frame) { return frame.pixels[(frame.height / 2) * frame.width + frame.width / 2]; }

int MostApart(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return most;
}

// A translucent factor without a texture (0.2, 0.8, 0.3, 0.5), alphaMode BLEND: half of the
// background shows through on both renderers.
TEST_F(OutsideModels, ATranslucentUntexturedMaterialHasOneOpacityOnBothRenderers) {
  const Drawn drawn = Draw("translucent_blender.glb", "");
  const uint32_t software = Centre(drawn.software), gl = Centre(drawn.gl);
  // Lit head-on the green of 0.8 comes to about 180 opaque; half of it over the background's
  // 32 is about 106.
  const int green = (software >> 8) & 0xFF;
  EXPECT_GT(green, 80) << std::hex << software;
  EXPECT_LT(green, 130) << std::hex << software;
  EXPECT_LE(MostApart(software, gl), 6) << std::hex << software << " " << gl;
}

// The tool run as a user runs it on the model's scene: its exit code and what it wrote to stderr.
struct ToolRun {
  int status = -1;
  std::string err;
};

ToolRun RunToolOn(const fs::path &folder) {
  const std::string command = std::string(RUXAL_SCENE_RENDER_TOOL) + " '" + (folder / "scene.xml").string() +
                              "' --frames 1 --out '" + (folder / "frames").string() + "' 2>&1 >/dev/null";
  ToolRun run;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[4096];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) run.err.append(chunk, got);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// What the importer cannot read reaches the tool's stderr after the file's path: a required
// extension it does not read refuses the file at once; conversion errors of a file it reads.
TEST_F(OutsideModels, TheToolSaysWhichFileItCouldNotReadAndWhy) {
  const struct {
    const char *name;
    fs::path model;
    std::vector<std::string> lines;  // each after "ruxal_scene_render: FOLDER/m.glb : "
  } rows[] = {
      {"gltfpack's quantised file", OutsideFixture("bar_quantized.glb"),
       {"KHR_mesh_quantization：読み込めない必須拡張です", "読み込みに失敗しました"}},
      {"weights in a form glTF does not allow", OutsideFixture("bar_bad_weights.glb"), {"Bar：ウェイトマップ形式が不正です"}},
  };
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path root = fs::temp_directory_path() / ("ruxal_outside_" + std::string(info->name()) + "_" + std::to_string(getpid()));
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path folder = root / std::to_string(&row - rows);
    fs::create_directories(folder);
    fs::copy_file(row.model, folder / "m.glb");
    std::ofstream(folder / "scene.xml", std::ios::binary) << SceneText("");
    const ToolRun run = RunToolOn(folder);
    EXPECT_EQ(run.err.find('\\'), std::string::npos) << run.err;
    for (const std::string &line : row.lines) {
      const std::string wanted = "ruxal_scene_render: " + (folder / "m.glb").string() + " : " + line + "\n";
      EXPECT_NE(run.err.find(wanted), std::string::npos) << wanted << "\n" << run.err;
    }
  }
  if (!HasFailure()) fs::remove_all(root);
}

}  // namespace
