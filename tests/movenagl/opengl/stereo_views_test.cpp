// The window producer's views without GL: stereo display modes, the side-by-side layout and
// its lens mesh, and the mapping of points between the eye image and the window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/opengl/device/stereo_view_layout.h"
#include "common/movenagl/opengl/effect/mgl_opengl_simple_effect_shaders.h"
#include "common/movenagl/opengl/shader/program_cache.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::MGLOpenGLWindowProducer;
using MovenaGL::StereoViewLayout;

// Pins the window producer's stereo modes and error log, and the arithmetic of the side-by-side
// layout. Mode tests drive a producer by name and read back its view mode, size and point mapping.
// Layout tests call Update on a StereoViewLayout directly, so each expected number follows from
// the window size, eye size and flags in the row. Tests that need composition shaders or a context
// probe build a rig; the others make do with a bare producer or a layout alone. The log tests
// stand outside the fixture and redirect the global program cache folder, which they put back at
// the end.
class StereoViews : public ::testing::Test {
 protected:
  // Runs before each fixture test because several of them construct a producer without a rig.
  void SetUp() override { gltest::EnsureSystemLocks(); }
};

// One producer goes through all the rows, so their order matters: each row starts from the mode
// the previous one left. The quad buffer name returns 0 both times but leaves the view as it was,
// mono before SideBySide and stereo after it. The lower-case name fails, which shows that names
// are case-sensitive and that a refused name drops the view back to mono.
TEST_F(StereoViews, ModeNames) {
  MGLOpenGLWindowProducer producer;
  const struct {
    const wchar_t *name;
    int32_t result;
    bool stereo, supported;
  } rows[] = {{nullptr, 0, false, true},          {L"", 0, false, true},
              {L"Stereo", -1, false, false},      {L"OpenGLQuadBuffer", 0, false, false},
              {L"SideBySide", 0, true, true},
              {L"OpenGLQuadBuffer", 0, true, false},  // the view mode stays
              {L"sidebyside", -1, false, false},
              {L"AnaglyphView", -1, false, true},  // no composition shader can be made here
              {L"InterleavedView", -1, false, true}};
  for (const auto &row : rows) {
    const std::wstring name = row.name ? row.name : L"(null)";
    EXPECT_EQ(producer.SetStereoDisplayMode(nullptr, row.name, 0), row.result) << std::string(name.begin(), name.end());
    EXPECT_EQ(producer.IsStereoView(), row.stereo) << std::string(name.begin(), name.end());
    EXPECT_EQ(producer.IsSupportedStereoDisplayMode(nullptr, row.name), row.supported)
        << std::string(name.begin(), name.end());
  }
}

// The composers are the device's registered shaders: changing modes keeps them there.
TEST_F(StereoViews, CompositionModesUseTheDevicesComposers) {
  gltest::Rig rig;
  MGLOpenGLWindowProducer &producer = *rig.producer;
  EXPECT_EQ(producer.SetStereoDisplayMode(rig.window, L"AnaglyphView", 2), 0);
  EXPECT_EQ(producer.GetViewMode(), MovenaGL::viewAnaglyph);
  EXPECT_TRUE(producer.IsStereoView());
  // Kept so that the later lookups can compare addresses: an equal pointer means the composer was
  // neither rebuilt nor replaced by the mode changes between.
  MovenaGL::S3DCustomShader *anaglyph = producer.GetCustomShaderAs(L"ANAGLYPH");
  EXPECT_NE(anaglyph, nullptr);
  EXPECT_EQ(producer.SetStereoDisplayMode(rig.window, L"InterleavedView", 1), 0);
  EXPECT_EQ(producer.GetViewMode(), MovenaGL::viewInterleaved);
  EXPECT_NE(producer.GetCustomShaderAs(L"INTERLEAVE"), nullptr);
  EXPECT_EQ(producer.SetStereoDisplayMode(rig.window, L"SideBySide", 0), 0);
  EXPECT_EQ(producer.GetCustomShaderAs(L"ANAGLYPH"), anaglyph);
  // The same composer serves the mode again.
  EXPECT_EQ(producer.SetStereoDisplayMode(rig.window, L"AnaglyphView", 0), 0);
  EXPECT_EQ(producer.GetCustomShaderAs(L"ANAGLYPH"), anaglyph);
}

// Another kind of shader built under a composer's name composes nothing: the view stays mono.
TEST_F(StereoViews, AForeignShaderUnderTheComposersNameLeavesTheViewMono) {
  gltest::Rig rig;
  MGLOpenGLWindowProducer &producer = *rig.producer;
  MovenaGL::S3DRenderDevice::ShaderDescriptor descriptor;
  MovenaGL::MGLOpenGLInterleaveShader::Describe(&descriptor);
  // An interleave shader is registered under the anaglyph name, so a lookup by name finds
  // something and only a check of the shader's kind can refuse it.
  auto *foreign = new MovenaGL::MGLOpenGLInterleaveShader(&producer);
  ASSERT_EQ(producer.MakeCustomShader(L"ANAGLYPH", foreign, &descriptor, nullptr), 0);
  EXPECT_EQ(producer.SetStereoDisplayMode(rig.window, L"AnaglyphView", 0), -1);
  EXPECT_EQ(producer.GetViewMode(), MovenaGL::viewMono);
  EXPECT_FALSE(producer.IsStereoView());
  EXPECT_EQ(producer.GetCustomShaderAs(L"ANAGLYPH"), foreign) << "the script's shader keeps its name";
  EXPECT_EQ(producer.SetStereoDisplayMode(rig.window, L"InterleavedView", 0), 0) << "its own name is free";
  // A different pointer here shows that the interleaved mode made its own composer and did not
  // pick up the one registered under the other name.
  EXPECT_NE(producer.GetCustomShaderAs(L"INTERLEAVE"), foreign);
}

// Each half of the 800x600 window is 400x600. An 800x600 eye image fits at min(400/800, 600/600) =
// 0.5, giving 400x300, and the 300 rows left over are split evenly, hence the offset of 150.
TEST_F(StereoViews, SideBySideFitsTheEyeImageIntoItsHalf) {
  MGLOpenGLWindowProducer producer;
  ASSERT_EQ(producer.SetStereoDisplayMode(nullptr, L"SideBySide", MovenaGL::stereoFitAspect), 0);
  producer.SetViewSourceSize(nullptr, 800, 600);
  producer.SetViewTargetSize(nullptr, 800, 600);
  const StereoViewLayout &l = producer.GetStereoLayout();
  ASSERT_TRUE(l.IsValid());
  EXPECT_EQ(l.viewportWidth(), 400);
  EXPECT_EQ(l.viewportHeight(), 300);
  EXPECT_EQ(l.offsetX(), 0);
  EXPECT_EQ(l.offsetY(), 150);
  int32_t width = 0, height = 0;
  producer.GetViewSize(&width, &height);
  // The view counts both eye images next to each other: 2 * 800 wide, with the height unchanged.
  EXPECT_EQ(width, 1600);
  EXPECT_EQ(height, 600);
  int32_t rect[4] = {};
  EXPECT_TRUE(producer.GetStereoViewRectangle(rect));
  EXPECT_EQ(rect[2], 800);
  // The four view images follow the view's source size.
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_NE(producer.GetViewImage(0), nullptr);
  ASSERT_EQ(producer.GetViewImage(0)->GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 800u);
  EXPECT_EQ(info.height, 600u);
  // Points: eye image to window and back, in either half.
  double p[2] = {200, 300};
  // x is 200 * 0.5 = 100 and y is 300 * 0.5 + 150 = 300. The y value stays put because it is the
  // vertical middle of both the eye image and the window.
  producer.ViewToWindowPoint(p);
  EXPECT_DOUBLE_EQ(p[0], 100);
  EXPECT_DOUBLE_EQ(p[1], 300);
  // The right half starts at x = 400, so 500 is 100 pixels into it, and 100 / 0.5 gives 200 again.
  double right[2] = {500, 300};
  producer.WindowToViewPoint(right);
  EXPECT_NEAR(right[0], 200, 1e-4);
  EXPECT_NEAR(right[1], 300, 1e-4);
  // An eye image narrower than 2 keeps the layout but maps points through the view's own transform.
  producer.SetViewTargetSize(nullptr, 1, 600);
  EXPECT_EQ(producer.GetStereoLayout().viewportHeight(), 300);
  double q[2] = {200, 300};
  producer.ViewToWindowPoint(q);
  float own[6];
  producer.GetViewTransformation(own);
  // The six floats are an affine matrix stored by columns, with x' = m[0] * x + m[2] * y + m[4].
  // The retained layout would still give 100, so the inequality below proves that it was bypassed.
  EXPECT_DOUBLE_EQ(q[0], own[0] * 200 + own[2] * 300 + own[4]);
  EXPECT_NE(q[0], 100);
  // Back to mono: no stereo rectangle.
  producer.SetStereoDisplayMode(nullptr, nullptr, 0);
  EXPECT_FALSE(producer.GetStereoViewRectangle(rect));
}

// Without flags the image is stretched over its half. With a fit flag the smaller ratio wins: in
// the 1200x300 window a half is 600x300, the ratios are 0.75 and 0.5, so the view is 400x300 and
// (600 - 400) / 2 = 100 is the x offset. The half-width flag first halves the eye width, so
// 1600x600 is fitted as 800x600. Lens scale shrinks the viewport about the middle of its half.
TEST_F(StereoViews, LayoutRows) {
  const struct {
    const char *name;
    int32_t wf, hf, we, he;
    uint32_t flags;
    float scale;
    int32_t vw, vh, x, y;
  } rows[] = {
      {"plain halves", 800, 600, 800, 600, 0, 1.0f, 400, 600, 0, 0},
      {"aspect, wide half", 1200, 300, 800, 600, MovenaGL::stereoFitAspect, 1.0f, 400, 300, 100, 0},
      {"half width of a double image", 800, 600, 1600, 600, MovenaGL::stereoFitHalfWidth, 1.0f, 400, 300, 0, 150},
      {"half width, wide half", 2400, 300, 1600, 600, MovenaGL::stereoFitHalfWidth, 1.0f, 400, 300, 400, 0},
      {"lens scale 1.0 keeps the viewport", 800, 600, 800, 600, MovenaGL::stereoLensScale, 1.0f, 400, 600, 0, 0},
      {"lens scale 0.5", 800, 600, 800, 600, MovenaGL::stereoLensScale, 0.5f, 200, 300, 100, 150},
  };
  for (const auto &row : rows) {
    StereoViewLayout l;
    MovenaGL::StereoLensParameters lens;
    lens.scale = row.scale;
    ASSERT_TRUE(l.Update(row.wf, row.hf, row.we, row.he, row.flags, lens)) << row.name;
    EXPECT_EQ(l.viewportWidth(), row.vw) << row.name;
    EXPECT_EQ(l.viewportHeight(), row.vh) << row.name;
    EXPECT_EQ(l.offsetX(), row.x) << row.name;
    EXPECT_EQ(l.offsetY(), row.y) << row.name;
  }
}

TEST_F(StereoViews, LensMeshCellsAndCentre) {
  StereoViewLayout l;
  MovenaGL::StereoLensParameters lens;
  ASSERT_TRUE(l.Update(400, 200, 100, 50, MovenaGL::stereoLensMesh, lens));
  // The counts fit cells of 16 eye pixels, rounded up so that the mesh covers the edge: 100 / 16
  // gives 7 and 50 / 16 gives 4. Points outnumber cells by one each way, so each list holds 8 * 5
  // = 40.
  EXPECT_EQ(l.cellsAcross(), 7);
  EXPECT_EQ(l.cellsDown(), 4);
  EXPECT_EQ(l.GridPoints().size(), 40u);
  EXPECT_EQ(l.FirstHalfPoints().size(), 40u);
  EXPECT_EQ(l.SecondHalfPoints().size(), 40u);

  ASSERT_TRUE(l.Update(512, 256, 128, 64, MovenaGL::stereoLensMesh, lens));
  // A 128x64 eye image has 8 by 4 cells, and points are stored row by row. This index is the
  // middle of the mesh, which must land in the middle of the 256x256 half, at (128, 128).
  const size_t centre = 2 * 9 + 4;  // row 2, column 4 of 9 points a row
  EXPECT_FLOAT_EQ(l.GridPoints()[centre].x, 64.0f);
  EXPECT_FLOAT_EQ(l.GridPoints()[centre].y, 32.0f);
  EXPECT_FLOAT_EQ(l.FirstHalfPoints()[centre].x, 128.0f);
  EXPECT_FLOAT_EQ(l.FirstHalfPoints()[centre].y, 128.0f);
  // Through the mesh and back.
  const double samples[][2] = {{20.0, 10.0}, {64.0, 32.0}, {100.5, 40.25}, {5.0, 60.0}};
  for (const auto &sample : samples) {
    double p[2] = {sample[0], sample[1]};
    l.ViewToWindow(p);
    l.WindowToView(p);
    // The tolerance is looser than in the plain layout test because the point goes through the
    // mesh in both directions.
    EXPECT_NEAR(p[0], sample[0], 1e-2) << sample[0] << "," << sample[1];
    EXPECT_NEAR(p[1], sample[1], 1e-2) << sample[0] << "," << sample[1];
    // The same place in the right half maps to the same eye point.
    double q[2] = {sample[0], sample[1]};
    l.ViewToWindow(q);
    // Half of the 512-pixel window: the shift moves the point to the same spot in the second half.
    q[0] += 256.0;
    l.WindowToView(q);
    EXPECT_NEAR(q[0], sample[0], 1e-2) << "right half " << sample[0];
  }
}

TEST_F(StereoViews, DegenerateEyeImageKeepsThePreviousLayout) {
  StereoViewLayout l;
  MovenaGL::StereoLensParameters lens;
  // A valid layout comes first, so there is something to keep: 400x300 at half scale, without a
  // mesh.
  ASSERT_TRUE(l.Update(800, 600, 800, 600, MovenaGL::stereoFitAspect, lens));
  const struct {
    int32_t we, he;
  } rows[] = {{800, 0}, {1, 600}, {0, 0}};
  for (const auto &row : rows) {
    // The refused call asks for other flags as well, and none may leak in: the cell count stays 0
    // and x = 200 still maps to 100. The same layout serves all the rows, so one refusal must not
    // spoil the next.
    EXPECT_FALSE(l.Update(800, 600, row.we, row.he, MovenaGL::stereoFitHalfWidth | MovenaGL::stereoLensMesh, lens));
    EXPECT_EQ(l.viewportHeight(), 300) << row.we << "x" << row.he;
    EXPECT_EQ(l.cellsAcross(), 0);
    double p[2] = {200, 300};
    l.ViewToWindow(p);
    EXPECT_DOUBLE_EQ(p[0], 100);
  }
}

TEST_F(StereoViews, InverseAffineNeverDividesByATinyDeterminant) {
  // Scales by 2 and 4, then moves by (10, 20), so the inverse of (14, 28) is ((14 - 10) / 2, (28 -
  // 20) / 4) = (2, 2).
  const float scale[6] = {2, 0, 0, 4, 10, 20};
  double p[2] = {14, 28};
  MovenaGL::mglInverseAffinePoint(scale, p);
  EXPECT_DOUBLE_EQ(p[0], 2);
  EXPECT_DOUBLE_EQ(p[1], 2);
  const float flat[6] = {1e-5f, 0, 0, 1e-5f, 0, 0};  // determinant 1e-10
  double q[2] = {1, 1};
  MovenaGL::mglInverseAffinePoint(flat, q);
  EXPECT_TRUE(std::isfinite(q[0]));
  // For a tiny determinant the unscaled result, 1e-5 * 1, is multiplied by the determinant 1e-10
  // and gives about 1e-15; a division would have blown it up to 1e5.
  EXPECT_NEAR(q[0], 1e-10 * 1e-5, 1e-18);
}

}  // namespace

namespace {

using MovenaGL::MGLOpenGLWindowProducer;

// Reads in binary mode so that the \r\n pairs survive for the comparisons. A file that cannot be
// opened yields an empty string, which the caller's size check catches.
std::string ErrorLogTestRead(const std::string &path) {
  std::string text;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

TEST(WindowProducerLog, LinesGoToTheCacheFolderAfterATimeHeader) {
  // This is a plain TEST without the fixture's SetUp, so it makes the call itself before
  // constructing a producer.
  gltest::EnsureSystemLocks();
  // mkdtemp writes the generated name over the X characters, so this has to be a writable array,
  // not a pointer to a literal.
  char folderTemplate[] = "/tmp/ruxal_glog_XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::string folder = folderTemplate, path = folder + "/opengl_error.log";
  const std::string saved = MovenaGL::mglGetProgramCacheFolder();
  {
    // The producer lives in its own scope, so it is already destroyed when the log is read back.
    MGLOpenGLWindowProducer producer;
    MovenaGL::mglSetProgramCacheFolder("");
    // The line is discarded, not held until a folder is set; the search for "dropped" at the end
    // checks that.
    producer.WriteErrorLog(L"dropped %d\r\n", 1);  // no cache folder: nothing is opened
    EXPECT_FALSE(producer.IsErrorLogOpen());
    MovenaGL::mglSetProgramCacheFolder(folder);
    producer.WriteErrorLog(L"max texture size: %d\r\n", 4096);
    producer.WriteErrorLog(L"supported VAO: %d\r\n", 1);
    EXPECT_TRUE(producer.IsErrorLogOpen());
  }
  const std::string text = ErrorLogTestRead(path);
  ASSERT_GE(text.size(), 2u);
  // rfind with position 0 can match only at the start, so this is a prefix test; the 20 is the
  // beginning of the four-digit year.
  EXPECT_EQ(text.rfind("\r\n20", 0), 0u);  // "\r\nYYYY/MM/DD hh:mm:ss\r\n\r\n"
  // The first blank line ends the header, and adding 4 skips its \r\n\r\n. What remains must be
  // exactly the two lines, in the order written.
  EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), "max texture size: 4096\r\nsupported VAO: 1\r\n");
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  std::remove(path.c_str());
  // rmdir removes only an empty folder, so the log has to be deleted first.
  rmdir(folder.c_str());
  MovenaGL::mglSetProgramCacheFolder(saved);
}

// The probe writes the GL information only into a log that is already open.
TEST(WindowProducerLog, ProbeWithTheLogClosedWritesNothing) {
  char folderTemplate[] = "/tmp/ruxal_glog_XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::string folder = folderTemplate, path = folder + "/opengl_error.log";
  const std::string saved = MovenaGL::mglGetProgramCacheFolder();
  // A usable folder is set before the rig exists, so a missing file cannot be put down to having
  // nowhere to write.
  MovenaGL::mglSetProgramCacheFolder(folder);
  {
    gltest::Rig rig;  // binding the window probes the context
    // A positive limit shows that the probe really ran; without it, the absence of a log would
    // prove nothing.
    EXPECT_GT(rig.producer->GetLimits().maxTextureSize, 0);
    EXPECT_FALSE(rig.producer->IsErrorLogOpen());
  }
  FILE *f = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
  std::remove(path.c_str());
  rmdir(folder.c_str());
  MovenaGL::mglSetProgramCacheFolder(saved);
}

}  // namespace
