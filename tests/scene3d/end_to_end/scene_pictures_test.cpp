// Scene files written in the test from the item settings alone, drawn by the scene render tool on
// both renderers and read back: textured items at any world scale, canvas text in the default
// face, spot and point shadows, coloured ambient light and the renderers' agreement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/golden_png.h"
#include "tools/scene_render/scene_render.h"

namespace scene_pictures {

namespace fs = std::filesystem;
using scene_render::Frame;
using scene_render::RunOptions;
using scene_render::RunResult;

constexpr uint32_t kWidth = 160, kHeight = 120;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kYellow = 0xFFFFFF00u;

// A fresh folder of the running test, removed when the test passes.
struct WorkDir {
  WorkDir() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = fs::temp_directory_path() / ("ruxal_pictures_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~WorkDir() {
    if (!::testing::Test::HasFailure()) fs::remove_all(path);
  }
  WorkDir(const WorkDir &) = delete;
  WorkDir &operator=(const WorkDir &) = delete;
  fs::path path;
};

// 16 x 16 texels in four quadrants: red, green over blue, yellow.
void WriteQuadrantImage(const fs::path &path) {
  std::vector<uint32_t> pixels(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) pixels[y * 16 + x] = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kYellow);
  ASSERT_TRUE(golden_png::WriteARGB(path.string(), 16, 16, pixels));
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// A scene of one 160 x 120 composition "main" whose camera "eye" stands at `eye` and looks at the
// origin; the near and far planes are a tenth and ten times its distance.
std::string SceneFile(const std::string &assets, const std::string &children, const double eye[3],
                      uint32_t back = 0xFF000000u) {
  const double distance = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
  char backText[16];
  std::snprintf(backText, sizeof backText, "%08X", back);
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scene><assets>" << assets << "</assets><compositions>"
    << "<composition screen_width=\"160\" screen_height=\"120\" pars_center_x=\"80\" pars_center_y=\"60\" "
       "screen_z=\"138.564\" projection_zoom=\"1\" projection_pixel_aspect=\"1\" perspective_near=\""
    << Number(distance / 10) << "\" perspective_far=\"" << Number(distance * 10)
    << "\" visible_near_distance=\"0\" visible_far_distance=\"1e30\" fill_back_color=\"true\" back_color=\""
    << backText
    << "\" total_frames=\"60\" frames_per_sec=\"60\" frame_scale=\"1\" default_camera=\"eye\" id=\"main\">"
    << "<space id=\"\"><children><dynamic_camera id=\"eye\"><position value=\"" << Number(eye[0]) << " "
    << Number(eye[1]) << " " << Number(eye[2]) << "\"/><camera_target value=\"0 0 0\"/></dynamic_camera>" << children
    << "</children></space></composition></compositions></scene>\n";
  return s.str();
}

// The scene's first frame on both renderers (or one), with what the tool said.
RunResult RenderScene(const fs::path &folder, const std::string &name, const std::string &scene, std::string *said,
                      uint32_t renderers = scene_render::rendererBoth, int frames = 1) {
  const fs::path file = folder / (name + ".xml");
  std::ofstream(file, std::ios::binary) << scene;
  RunOptions options;
  options.keepFrames = true;
  options.renderers = renderers;
  // Only the last frame is kept.
  options.onlyFrames = {frames - 1};
  std::ostringstream err;
  RunResult run = scene_render::RunSceneRender(
      {file.string(), "--frames", std::to_string(frames), "--out", (folder / name).string()}, err, options);
  if (said != nullptr) *said = err.str();
  EXPECT_EQ(run.exitCode, 0) << name << ": " << err.str();
  if ((renderers & scene_render::rendererSoftware) != 0) {
    EXPECT_EQ(run.software.size(), 1u) << name << err.str();
  }
  if ((renderers & scene_render::rendererOpenGL) != 0) {
    EXPECT_EQ(run.gl.size(), 1u) << name << ": no OpenGL frame (EGL missing?)\n" << err.str();
  }
  return run;
}

uint32_t At(const Frame &frame, int x, int y) {
  if (x < 0 || y < 0 || x >= static_cast<int>(frame.width) || y >= static_cast<int>(frame.height)) return 0;
  return frame.pixels[static_cast<size_t>(y) * frame.width + x];
}

int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// The largest channel difference of two colours.
int Apart(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
  return most;
}

std::string Hex(uint32_t argb) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", argb);
  return text;
}

// Pixels of a that no pixel of b within one pixel matches within the tolerance: edges may move by
// a pixel between the renderers' rasterisation rules, colours may not.
size_t UnmatchedPixels(const Frame &a, const Frame &b, int tolerance) {
  size_t unmatched = 0;
  for (int y = 0; y < static_cast<int>(a.height); ++y) {
    for (int x = 0; x < static_cast<int>(a.width); ++x) {
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx)
          matched = x + dx >= 0 && y + dy >= 0 && x + dx < static_cast<int>(b.width) &&
                    y + dy < static_cast<int>(b.height) && Apart(At(a, x, y), At(b, x + dx, y + dy)) <= tolerance;
      if (!matched) ++unmatched;
    }
  }
  return unmatched;
}

// Keeps a frame where a failed case can be looked at.
void KeepFrame(const Frame &frame, const std::string &name) {
  const fs::path folder = fs::temp_directory_path() / "ruxal_pictures_failures";
  fs::create_directories(folder);
  golden_png::WriteARGB((folder / (name + ".png")).string(), frame.width, frame.height, frame.pixels);
}

}  // namespace scene_pictures

namespace scene_pictures {
namespace {

// A billboard and a canvas in the 3D frame (a quadrant image over a lettered line) drawn at world
// scales from a hundredth to a hundred units a texel. The camera keeps its distance in the same
// units, so every scale must give the same picture: the billboard's quadrants centred at (128, 60),
// the canvas's image with its top-left corner at (16, 28) and its letter below it.
std::string ScaledScene(double s) {
  const std::string assets = "<image id=\"quad\" src=\"quad.png\"/>";
  const std::string children =
      "<billboard id=\"board\"><image value=\"quad\"/><billboard_center_x value=\"0.5\"/>"
      "<billboard_center_y value=\"0.5\"/><position value=\"" + Number(24 * s) + " 0 0\"/><billboard_zoom_x value=\"" +
      Number(16 * s) + "\"/><billboard_zoom_y value=\"" + Number(16 * s) + "\"/></billboard>"
      "<canvas id=\"card\"><canvas_width value=\"16\"/><canvas_height value=\"32\"/><coords_mode value=\"frame_3d\"/>"
      "<view3d_scale value=\"" + Number(1 / s) + "\"/><position value=\"" + Number(-24 * s) + " 0 0\"/><controllers>"
      "<canvas_image id=\"picture\"><image value=\"quad\"/></canvas_image>"
      "<canvas_text id=\"letter\"><text value=\"R\"/><font value=\"Konatu\"/><font_size value=\"14\"/>"
      "<text_color value=\"255 255 255\"/><position value=\"2 17 0\"/></canvas_text></controllers></canvas>";
  const double eye[3] = {0, 0, -69.282 * s};
  return SceneFile(assets, children, eye);
}

struct Probe {
  int x, y;
  uint32_t colour;
};

// Quadrant centres of the billboard (2 screen pixels a texel) and of the canvas image.
const Probe kQuadrantProbes[] = {
    {122, 54, kRed}, {134, 54, kGreen}, {122, 66, kBlue}, {134, 66, kYellow},
    {22, 34, kRed},  {42, 34, kGreen},  {22, 54, kBlue},  {42, 54, kYellow},
};

size_t LetterPixels(const Frame &frame) {
  size_t lit = 0;
  for (int y = 62; y < 92; ++y)
    for (int x = 16; x < 48; ++x)
      if (Channel(At(frame, x, y), 0) > 128 && Channel(At(frame, x, y), 8) > 128) ++lit;
  return lit;
}

TEST(ScenePictures, TexturedItemsDrawAlikeAtEveryWorldScaleOnBothRenderers) {
  const WorkDir work;
  const fs::path &folder = work.path;
  WriteQuadrantImage(folder / "quad.png");
  const double scales[] = {0.01, 0.1, 1, 10, 100};
  std::vector<RunResult> runs;
  for (double s : scales) runs.push_back(RenderScene(folder, "scale_" + Number(s), ScaledScene(s), nullptr));
  const RunResult &unit = runs[2];
  ASSERT_EQ(unit.software.size(), 1u);
  ASSERT_EQ(unit.gl.size(), 1u);
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].software.size() != 1 || runs[i].gl.size() != 1) continue;
    for (int r = 0; r < 2; ++r) {
      const Frame &frame = r == 0 ? runs[i].software[0] : runs[i].gl[0];
      const std::string name = std::string(r == 0 ? "software" : "OpenGL") + " at " + Number(scales[i]) + " a texel";
      bool fine = true;
      for (const Probe &probe : kQuadrantProbes) {
        const uint32_t seen = At(frame, probe.x, probe.y);
        EXPECT_LE(Apart(seen, probe.colour), 8) << name << " at " << probe.x << "," << probe.y << ": " << Hex(seen);
        fine = fine && Apart(seen, probe.colour) <= 8;
      }
      EXPECT_GE(LetterPixels(frame), 12u) << name << ": the canvas letter is missing";
      // The same picture as at one unit a texel, on the same renderer.
      const Frame &same = r == 0 ? unit.software[0] : unit.gl[0];
      const size_t differing = golden_png::DifferingPixels(frame.pixels, same.pixels, 8);
      EXPECT_LE(differing, 40u) << name << ": " << differing << " pixels differ from one unit a texel";
      if (!fine || differing > 40) KeepFrame(frame, "scale_" + std::to_string(i) + (r == 0 ? "_software" : "_gl"));
    }
    // The renderers agree: edges within a pixel, colours within 24, the seams between the
    // quadrants filtered alike (the images are clamped, not tiled).
    const size_t apart = UnmatchedPixels(runs[i].software[0], runs[i].gl[0], 24);
    EXPECT_LE(apart, 8u) << Number(scales[i]) << " a texel: " << apart << " pixels apart by more than 24";
  }
}

}  // namespace
}  // namespace scene_pictures

namespace scene_pictures {
namespace {

void WriteMaterials(const fs::path &path) {
  std::ofstream(path, std::ios::binary)
      << "<materials>"
         "<material id=\"floor\"><face><attribute flags=\"gouraud_shading\" color_mul=\"0\" color_add=\"A0A0A0\" "
         "ambient=\"64\" diffusion=\"256\" specular=\"0\"/></face></material>"
         "<material id=\"ball\"><face><attribute flags=\"gouraud_shading\" color_mul=\"0\" color_add=\"2040C0\" "
         "ambient=\"64\" diffusion=\"256\" specular=\"0\"/></face></material>"
         "<material id=\"marker\"><face><attribute flags=\"0\" color_mul=\"0\" color_add=\"FF0000\"/></face></material>"
         "</materials>";
}

std::string Sphere(const char *id, const char *material, const std::string &position, double size) {
  return std::string("<mesh_buffer id=\"") + id + "\"><dynamic_mesh value=\"static\"/><material value=\"" + material +
         "\"/><position value=\"" + position + "\"/><controllers><simple_mesh_builder id=\"shape\">"
         "<shape_type value=\"sphere\"/><horz_div value=\"16\"/><vert_div value=\"16\"/><zoom value=\"" +
         Number(size) + " " + Number(size) + " " + Number(size) + "\"/></simple_mesh_builder></controllers></mesh_buffer>";
}

const char kFloor[] =
    "<mesh_buffer id=\"floor\"><dynamic_mesh value=\"static\"/><material value=\"floor\"/><controllers>"
    "<simple_mesh_builder id=\"plane\"><shape_type value=\"plane\"/><horz_div value=\"8\"/><vert_div value=\"8\"/>"
    "<zoom value=\"200 1 200\"/></simple_mesh_builder></controllers></mesh_buffer>";

// A lamp 80 above the floor's centre (y grows downwards) with a shadow map at its defaults.
std::string Lamp(const char *kind, bool shadowMap) {
  return std::string("<light id=\"ambient\"><light_type value=\"ambient\"/><light_brightness value=\"1\"/>"
                     "<light_color value=\"255 255 255\"/></light><light id=\"lamp\"><light_type value=\"") +
         kind +
         "\"/><light_brightness value=\"1\"/><light_color value=\"255 255 255\"/><position value=\"0 -80 0\"/>"
         "<light_direction value=\"0 1 0\"/><light_attenuation value=\"0\"/><light_angle value=\"60\"/>"
         "<light_gradation value=\"5\"/><light_shadowmap value=\"" +
         (shadowMap ? "true" : "false") + "\"/><shadowmap_width value=\"512\"/><shadowmap_height value=\"512\"/></light>";
}

bool IsBallBlue(uint32_t c) { return Channel(c, 0) > Channel(c, 16) + 24; }
bool IsMarkerRed(uint32_t c) { return Channel(c, 16) > 200 && Channel(c, 8) < 60 && Channel(c, 0) < 60; }
int Luma(uint32_t c) { return (Channel(c, 16) + Channel(c, 8) + Channel(c, 0)) / 3; }

// A spot light's cone on the floor: both renderers light the same disk, whose size follows the
// light's angle (the light record carries the cone's cosine, not the angle itself).
std::string Spot(int angle) {
  return std::string("<light id=\"ambient\"><light_type value=\"ambient\"/><light_brightness value=\"1\"/>"
                     "<light_color value=\"255 255 255\"/></light><light id=\"lamp\"><light_type value=\"spot\"/>"
                     "<light_brightness value=\"1\"/><light_color value=\"255 255 255\"/><position value=\"0 -80 0\"/>"
                     "<light_direction value=\"0 1 0\"/><light_attenuation value=\"0\"/><light_angle value=\"") +
         std::to_string(angle) + "\"/><light_gradation value=\"2\"/></light>";
}

// Fine enough that the software renderer's lighting at the vertices follows the cone's edge.
const char kFineFloor[] =
    "<mesh_buffer id=\"floor\"><dynamic_mesh value=\"static\"/><material value=\"floor\"/><controllers>"
    "<simple_mesh_builder id=\"plane\"><shape_type value=\"plane\"/><horz_div value=\"64\"/><vert_div value=\"64\"/>"
    "<zoom value=\"200 1 200\"/></simple_mesh_builder></controllers></mesh_buffer>";

TEST(ScenePictures, ASpotLightsTheSameConeOnBothRenderers) {
  const WorkDir work;
  const fs::path &folder = work.path;
  WriteMaterials(folder / "materials.xml");
  const std::string assets = "<material_lib id=\"materials\" src=\"materials.xml\"/>";
  const double eye[3] = {0, -200, -1};
  const std::string ambientOnly = "<light id=\"ambient\"><light_type value=\"ambient\"/><light_brightness value=\"1\"/>"
                                  "<light_color value=\"255 255 255\"/></light>";
  const RunResult dark = RenderScene(folder, "ambient", SceneFile(assets, ambientOnly + kFineFloor, eye), nullptr);
  ASSERT_EQ(dark.software.size(), 1u);
  if (dark.gl.size() != 1) return;
  size_t previous[2] = {0, 0};
  for (int angle : {15, 30, 45}) {
    const RunResult run = RenderScene(folder, "spot_" + std::to_string(angle), SceneFile(assets, Spot(angle) + kFineFloor, eye),
                                      nullptr);
    if (run.software.size() != 1 || run.gl.size() != 1) continue;
    size_t lit[2] = {0, 0};
    for (int r = 0; r < 2; ++r) {
      const Frame &frame = r == 0 ? run.software[0] : run.gl[0];
      const Frame &unlit = r == 0 ? dark.software[0] : dark.gl[0];
      for (size_t i = 0; i < frame.pixels.size(); ++i) lit[r] += Luma(frame.pixels[i]) > Luma(unlit.pixels[i]) + 20 ? 1 : 0;
      // The lit disk's radius on the floor is 80 tan(angle); seen from 200 above with the screen 138.564 away.
      const double radius = 80 * std::tan(angle * M_PI / 180) * 138.564 / 200;
      const double expected = M_PI * radius * radius;
      EXPECT_NEAR(static_cast<double>(lit[r]), expected, 0.1 * expected + 30)
          << (r == 0 ? "software" : "OpenGL") << " at " << angle << " degrees";
      EXPECT_GT(lit[r], previous[r]) << "a wider angle lights no more floor";
      previous[r] = lit[r];
    }
    if (HasFailure()) KeepFrame(run.gl[0], "spot_" + std::to_string(angle));
  }
}

// A ball off the light's axis in both floor directions, under a spot and under a point light:
// the floor lights alike with and without the map, and the ball's shadow falls where the ray
// from the light through the ball's centre meets the floor (found by drawing a marker there),
// nowhere else.
TEST(ScenePictures, SpotAndPointShadowsFallWhereTheLightPutsThem) {
  const WorkDir work;
  const fs::path &folder = work.path;
  WriteMaterials(folder / "materials.xml");
  const std::string assets = "<material_lib id=\"materials\" src=\"materials.xml\"/>";
  const double eye[3] = {0, -200, -60};
  // Light (0, -80, 0), ball centre (10, -40, -12): the ray meets the floor at (20, 0, -24).
  const std::string ball = Sphere("ball", "ball", "10 -40 -12", 8);
  const std::string marker = Sphere("marker", "marker", "20 0 -24", 3);
  for (const char *kind : {"spot", "point"}) {
    SCOPED_TRACE(kind);
    const uint32_t gl = scene_render::rendererOpenGL;
    const std::string k = kind;
    const RunResult shaded = RenderScene(folder, k + "_ball", SceneFile(assets, Lamp(kind, true) + kFloor + ball, eye), nullptr, gl);
    const RunResult bare = RenderScene(folder, k + "_bare", SceneFile(assets, Lamp(kind, true) + kFloor, eye), nullptr, gl);
    const RunResult unmapped = RenderScene(folder, k + "_unmapped", SceneFile(assets, Lamp(kind, false) + kFloor, eye), nullptr, gl);
    const RunResult marked = RenderScene(folder, k + "_marker", SceneFile(assets, Lamp(kind, false) + kFloor + marker, eye), nullptr, gl);
    if (shaded.gl.size() != 1 || bare.gl.size() != 1 || unmapped.gl.size() != 1 || marked.gl.size() != 1) continue;
    // The floor alone throws no shadow on itself: not a half-plane, not the far side.
    const size_t selfShaded = golden_png::DifferingPixels(bare.gl[0].pixels, unmapped.gl[0].pixels, 16);
    EXPECT_LE(selfShaded, 20u) << selfShaded << " floor pixels change with the shadow map";
    if (selfShaded > 20) KeepFrame(bare.gl[0], k + "_bare");

    double mx = 0, my = 0, marks = 0;
    for (int y = 0; y < static_cast<int>(kHeight); ++y)
      for (int x = 0; x < static_cast<int>(kWidth); ++x)
        if (IsMarkerRed(At(marked.gl[0], x, y))) mx += x, my += y, ++marks;
    ASSERT_GE(marks, 4) << "the marker is not drawn";
    mx /= marks, my /= marks;
    double sx = 0, sy = 0;
    size_t dark = 0, far = 0;
    std::vector<std::pair<int, int>> darkened;
    for (int y = 0; y < static_cast<int>(kHeight); ++y) {
      for (int x = 0; x < static_cast<int>(kWidth); ++x) {
        const uint32_t c = At(shaded.gl[0], x, y);
        if (IsBallBlue(c) || Luma(At(bare.gl[0], x, y)) - Luma(c) < 40) continue;
        sx += x, sy += y, ++dark;
        darkened.emplace_back(x, y);
      }
    }
    ASSERT_GE(dark, 40u) << "the ball throws no shadow";
    sx /= static_cast<double>(dark), sy /= static_cast<double>(dark);
    for (const auto &[x, y] : darkened) far += std::hypot(x - mx, y - my) > 20 ? 1 : 0;
    EXPECT_LE(std::hypot(sx - mx, sy - my), 5.0) << "shadow centred at " << sx << "," << sy << ", the ray meets the floor at "
                                                 << mx << "," << my;
    EXPECT_LE(far * 20, dark) << far << " of " << dark << " shadowed pixels lie away from the ball's shadow";
    if (HasFailure()) KeepFrame(shaded.gl[0], k + "_ball");
  }
}

}  // namespace
}  // namespace scene_pictures

namespace scene_pictures {
namespace {

// Pixels bright in every channel: white letters on a dark ground.
size_t WhitePixels(const Frame &frame) {
  size_t white = 0;
  for (uint32_t p : frame.pixels) white += Channel(p, 16) > 160 && Channel(p, 8) > 160 && Channel(p, 0) > 160 ? 1 : 0;
  return white;
}

std::string TextCanvas(const char *id, const std::string &font, int y) {
  return std::string("<canvas id=\"") + id + "\"><canvas_width value=\"160\"/><canvas_height value=\"30\"/>"
         "<coords_mode value=\"view_2d\"/><controllers><canvas_text id=\"line\"><text value=\"Lettered 文字\"/>" + font +
         "<font_size value=\"18\"/><text_color value=\"255 255 255\"/><position value=\"10 " + std::to_string(y) +
         " 0\"/></canvas_text></controllers></canvas>";
}

// The fixture's "default_face" caption names no face: it draws in the face "Default" reaches.
TEST(ScenePictures, CanvasTextInTheDefaultFaceDrawsOnBothRenderers) {
  const WorkDir work;
  RunOptions options;
  options.keepFrames = true;
  std::ostringstream err;
  const fs::path fixture = fs::path(RUXAL_FIXTURE_DIR) / "scene3d" / "end_to_end" / "scene.xml";
  const RunResult run = scene_render::RunSceneRender(
      {fixture.string(), "--composition", "default_face", "--frames", "1", "--out", (work.path / "f").string()}, err,
      options);
  ASSERT_EQ(run.exitCode, 0) << err.str();
  ASSERT_EQ(run.software.size(), 1u);
  ASSERT_EQ(run.gl.size(), 1u) << "no OpenGL frame (EGL missing?)\n" << err.str();
  const size_t software = WhitePixels(run.software[0]), gl = WhitePixels(run.gl[0]);
  EXPECT_GE(software, 150u) << "no caption on the software renderer";
  EXPECT_GE(gl, 150u) << "no caption on OpenGL";
  EXPECT_LE(std::abs(static_cast<double>(software) - static_cast<double>(gl)), 0.3 * static_cast<double>(gl));
}

// "FixedDefault" is served too; a face nothing serves (the engine's fallback folder is empty:
// else the fallback serves every face, as in a game) draws no text and is told once, however
// many frames draw it, and fails the tool's run.
TEST(ScenePictures, AFaceNothingServesIsReportedOnceAndTheStandardFacesDraw) {
  const WorkDir work;
  const fs::path &folder = work.path;
  const double eye[3] = {0, 0, -100};
  std::string said;
  const RunResult fixed =
      RenderScene(folder, "fixed", SceneFile("", TextCanvas("a", "<font value=\"FixedDefault\"/>", 5), eye), &said);
  for (const std::vector<Frame> *frames : {&fixed.software, &fixed.gl})
    if (frames->size() == 1) {
      EXPECT_GE(WhitePixels((*frames)[0]), 100u) << (frames == &fixed.gl ? "OpenGL" : "software");
    }

  const fs::path file = folder / "nowhere.xml";  // three frames: told once
  std::ofstream(file, std::ios::binary) << SceneFile("", TextCanvas("a", "<font value=\"Nowhere\"/>", 5), eye);
  std::ostringstream err;
  RunOptions options;
  options.renderers = scene_render::rendererSoftware;
  fs::create_directories(folder / "no_fonts");
  const RunResult run = scene_render::RunSceneRender(
      {file.string(), "--frames", "3", "--out", (folder / "n").string(), "--font-dir", (folder / "no_fonts").string()},
      err, options);
  EXPECT_EQ(run.exitCode, 1);
  const std::string text = err.str(), line = "Nowhere : フォントを作成できませんでした";
  const size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "told more than once:\n" << text;
}

}  // namespace
}  // namespace scene_pictures

namespace scene_pictures {
namespace {

// A grey floor (160 in each channel, ambient level 128) under an ambient light alone: both
// renderers draw the light's colour times the material's ambient level times the surface colour.
TEST(ScenePictures, ColouredAmbientLightDrawsTheSameOnBothRenderers) {
  const WorkDir work;
  const fs::path &folder = work.path;
  std::ofstream(folder / "materials.xml", std::ios::binary)
      << "<materials><material id=\"floor\"><face><attribute flags=\"gouraud_shading\" color_mul=\"0\" "
         "color_add=\"A0A0A0\" ambient=\"128\" diffusion=\"256\" specular=\"0\"/></face></material></materials>";
  const std::string assets = "<material_lib id=\"materials\" src=\"materials.xml\"/>";
  const double eye[3] = {0, -100, -30};
  struct Row {
    const char *name;
    int r, g, b;
  };
  const Row rows[] = {{"warm", 255, 200, 150}, {"cool", 100, 150, 255}, {"white", 255, 255, 255}, {"dim", 60, 60, 60}};
  for (const Row &row : rows) {
    const std::string light = "<light id=\"ambient\"><light_type value=\"ambient\"/><light_brightness value=\"1\"/>"
                              "<light_color value=\"" + std::to_string(row.r) + " " + std::to_string(row.g) + " " +
                              std::to_string(row.b) + "\"/></light>";
    const RunResult run = RenderScene(folder, row.name, SceneFile(assets, light + kFloor, eye), nullptr);
    if (run.software.size() != 1 || run.gl.size() != 1) continue;
    const int expected[3] = {160 * row.r / 255 / 2, 160 * row.g / 255 / 2, 160 * row.b / 255 / 2};
    for (const Frame *frame : {&run.software[0], &run.gl[0]}) {
      const uint32_t seen = At(*frame, 80, 60);
      const char *renderer = frame == &run.gl[0] ? "OpenGL" : "software";
      EXPECT_NEAR(Channel(seen, 16), expected[0], 3) << row.name << " on " << renderer << ": " << Hex(seen);
      EXPECT_NEAR(Channel(seen, 8), expected[1], 3) << row.name << " on " << renderer << ": " << Hex(seen);
      EXPECT_NEAR(Channel(seen, 0), expected[2], 3) << row.name << " on " << renderer << ": " << Hex(seen);
    }
  }
}

// An ambient light alone over a model read from glTF and a ball of a material with an
// ambient level, on both renderers: the light's colour reaches the renderers, which light the
// ball by it times that level, and leave the glTF model black, since glTF gives a material no
// ambient level and the import keeps it at 0.
TEST(ScenePictures, AnAmbientLightLightsByTheMaterialsAmbientLevelAndAGltfModelHasNone) {
  const WorkDir work;
  const fs::path &folder = work.path;
  fs::copy_file(fs::path(RUXAL_SOURCE_DIR) / "tests" / "fixtures" / "scene3d" / "end_to_end" / "arm.glb", folder / "arm.glb");
  std::ofstream(folder / "materials.xml", std::ios::binary)
      << "<materials><material id=\"lit\"><face><attribute flags=\"gouraud_shading\" color_mul=\"0\" "
         "color_add=\"A0A0A0\" ambient=\"128\" diffusion=\"256\" specular=\"0\"/></face></material></materials>";
  const std::string assets = "<material_lib id=\"materials\" src=\"materials.xml\"/><model id=\"arm\" src=\"arm.glb\"/>";
  const double eye[3] = {0, -30, 160};
  const uint32_t back = 0xFF305070u;
  const std::string light = "<light id=\"ambient\"><light_type value=\"ambient\"/><light_brightness value=\"1\"/>"
                            "<light_color value=\"255 200 150\"/></light>";
  const std::string arm = "<dynamic_model id=\"arm\"><model value=\"arm\"/><pose value=\"Bend,0\"/></dynamic_model>";
  const RunResult run =
      RenderScene(folder, "ambient_gltf", SceneFile(assets, light + arm + Sphere("ball", "lit", "45 0 0", 12), eye, back), nullptr);
  ASSERT_EQ(run.software.size(), 1u);
  const int lit[3] = {160 * 255 / 255 / 2, 160 * 200 / 255 / 2, 160 * 150 / 255 / 2};
  for (const std::vector<Frame> *frames : {&run.software, &run.gl}) {
    if (frames->size() != 1) continue;
    const Frame &frame = (*frames)[0];
    const char *renderer = frames == &run.gl ? "OpenGL" : "software";
    const uint32_t litColour = 0xFF000000u | uint32_t(lit[0]) << 16 | uint32_t(lit[1]) << 8 | uint32_t(lit[2]);
    int armPixels = 0, ballPixels = 0, otherPixels = 0;
    uint32_t other = 0;
    for (uint32_t seen : frame.pixels) {
      if (Apart(seen, back) <= 8) continue;
      if (Luma(seen) <= 8) {
        ++armPixels;
      } else if (Apart(seen, litColour) <= 4) {
        ++ballPixels;
      } else {
        ++otherPixels;
        other = seen;
      }
    }
    EXPECT_GT(armPixels, 100) << renderer;
    EXPECT_GT(ballPixels, 50) << renderer;
    EXPECT_LE(otherPixels, 4) << renderer << " draws " << Hex(other);
  }
}

}  // namespace
}  // namespace scene_pictures

namespace scene_pictures {
namespace {

// A scene of the item kinds both renderers draw: a lit floor under a warm ambient and a sun, a
// billboard, an emitter's sprites, and a frame-buffered canvas in the 3D frame with an image and
// a line of text. Outside edges (a pixel) the two renderers agree within 24 on all but 1 % of
// the pixels.
TEST(ScenePictures, AnItemOfEachKindDrawsAlikeOnBothRenderers) {
  const WorkDir work;
  const fs::path &folder = work.path;
  WriteQuadrantImage(folder / "quad.png");
  WriteMaterials(folder / "materials.xml");
  // An additively blended ball: what is behind it shows through, brightened.
  std::ofstream(folder / "glow.xml", std::ios::binary)
      << "<materials><material id=\"glow\"><face><attribute flags=\"blend_add\" color_mul=\"0\" "
         "color_add=\"603010\"/></face></material></materials>";
  const std::string assets = "<material_lib id=\"materials\" src=\"materials.xml\"/><material_lib id=\"glow\" "
                             "src=\"glow.xml\"/><image id=\"quad\" src=\"quad.png\"/>";
  const std::string children =
      "<light id=\"ambient\"><light_type value=\"ambient\"/><light_brightness value=\"1\"/>"
      "<light_color value=\"255 200 150\"/></light>"
      "<light id=\"sun\"><light_type value=\"vector\"/><light_brightness value=\"1\"/>"
      "<light_color value=\"255 255 255\"/><light_direction value=\"0.3 1 0.4\"/></light>"
      "<light id=\"spot\"><light_type value=\"spot\"/><light_brightness value=\"1\"/>"
      "<light_color value=\"120 160 255\"/><position value=\"20 -60 10\"/><light_direction value=\"0 1 0\"/>"
      "<light_attenuation value=\"0\"/><light_angle value=\"30\"/><light_gradation value=\"10\"/></light>" +
      std::string(kFineFloor) +
      "<billboard id=\"board\"><image value=\"quad\"/><billboard_center_x value=\"0.5\"/>"
      "<billboard_center_y value=\"0.5\"/><position value=\"-30 -20 0\"/><billboard_zoom_x value=\"24\"/>"
      "<billboard_zoom_y value=\"24\"/></billboard>"
      "<billboard id=\"spark\"><image value=\"quad\"/><billboard_visible value=\"false\"/>"
      "<billboard_zoom_x value=\"6\"/><billboard_zoom_y value=\"6\"/></billboard>"
      "<particle_emitter id=\"sparks\"><render_target value=\"spark\"/><position value=\"0 -30 0\"/>"
      "<emission_direction value=\"0 -1 0\"/><emission_angle value=\"25\"/><emission_count value=\"20\"/>"
      "<emission_speed value=\"15\"/><emission_scale value=\"4\"/><life_duration value=\"1\"/>"
      "<use_duration value=\"true\"/></particle_emitter>"
      "<canvas id=\"card\"><canvas_width value=\"32\"/><canvas_height value=\"40\"/><canvas_framebuffer value=\"true\"/>"
      "<coords_mode value=\"frame_3d\"/><view3d_scale value=\"1\"/><position value=\"30 -25 0\"/><controllers>"
      "<canvas_image id=\"picture\"><image value=\"quad\"/></canvas_image>"
      "<canvas_text id=\"letter\"><text value=\"AB\"/><font_size value=\"14\"/>"
      "<text_color value=\"255 255 255\"/><position value=\"2 20 0\"/></canvas_text></controllers></canvas>" +
      Sphere("glowing", "glow", "0 -12 -20", 10) +
      // A text billboard cutting its glyphs from the quadrant image: "0312" is red, yellow,
      // green, blue.
      "<string_billboard id=\"label\"><charset_expr value=\"0-3\"/><tile_font_image value=\"quad\"/>"
      "<tile_width value=\"8\"/><tile_height value=\"8\"/><billboard_string value=\"0312\"/>"
      "<pixel_density value=\"1\"/><position value=\"-20 -50 0\"/></string_billboard>";
  const double eye[3] = {0, -60, -140};
  // Half a second in, the emitter's sprites have risen.
  const RunResult run =
      RenderScene(folder, "kinds", SceneFile(assets, children, eye, 0xFF102030u), nullptr, scene_render::rendererBoth, 30);
  ASSERT_EQ(run.software.size(), 1u);
  ASSERT_EQ(run.gl.size(), 1u);
  // The sprites: red, green, blue or yellow texels above the emitter, between the billboard and
  // the canvas.
  for (const Frame *frame : {&run.software[0], &run.gl[0]}) {
    size_t sprites = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 60; x < 100; ++x) {
        const uint32_t c = At(*frame, x, y);
        for (uint32_t q : {kRed, kGreen, kBlue, kYellow}) sprites += Apart(c, q) <= 40 ? 1 : 0;
      }
    EXPECT_GE(sprites, 10u) << (frame == &run.gl[0] ? "OpenGL" : "software") << ": no sprites";
    for (uint32_t q : {kRed, kYellow, kGreen, kBlue}) {
      size_t glyph = 0;
      for (int y = 0; y < 25; ++y)
        for (int x = 30; x < 90; ++x) glyph += Apart(At(*frame, x, y), q) <= 40 ? 1 : 0;
      EXPECT_GE(glyph, 8u) << (frame == &run.gl[0] ? "OpenGL" : "software") << ": the text billboard lacks " << Hex(q);
    }
  }
  const size_t apart = UnmatchedPixels(run.software[0], run.gl[0], 24);
  EXPECT_LE(apart * 100, size_t{kWidth} * kHeight) << apart << " pixels apart by more than 24";
  if (apart * 100 > size_t{kWidth} * kHeight) {
    KeepFrame(run.software[0], "kinds_software");
    KeepFrame(run.gl[0], "kinds_gl");
  }
}

}  // namespace
}  // namespace scene_pictures
