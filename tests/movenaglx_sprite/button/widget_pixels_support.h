// Pixel tests of the button and edit sprites: real Debian fonts registered through the SDL
// platform's font provider, a sprite drawn through a paint buffer onto an opaque target, and
// a comparison with a golden PNG of tests/fixtures/images/ (each channel within a tolerance).
// Setting RUXAL_WRITE_WIDGET_GOLDEN=1 rewrites the golden files from the current drawing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "sprite/sprite_test_support.h"
#include "tests/support/golden_png.h"

namespace widget_pixels {

inline const std::string kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kKonatuFontPath = "/usr/share/fonts/truetype/konatu/Konatu.ttf";

// Registers a host font file under the name; false when it cannot be read.
inline bool RegisterWidgetFont(const std::string &path, const std::wstring &name) {
  kestrin::platform::sdl::FontRegistrationResult result;
  const std::wstring wide(path.begin(), path.end());
  kestrin::platform::sdl::RegisterFontFile(result, wide, L"", kestrin::platform::sdl::OpenHostFontFile, name, false);
  return result.success;
}

// Draws the root through a paint buffer onto a width x height target of the background
// colour; straight RGBA rows.
inline std::vector<uint8_t> DrawWidgetRGBA(MovenaGL::MGLSprite &root, uint32_t width, uint32_t height,
                                           uint32_t background) {
  std::unique_ptr<MovenaGL::MGLImage> target(sprite_test::MakeSolidImage(width, height, background));
  if (!target) return {};
  root.UpdateBufferImage(0);
  MovenaGL::MGLPaintBuffer painter;
  if (painter.AttachTargetImage(target.get(), nullptr, nullptr) != 0) return {};
  root.Draw(&painter, nullptr, 0);
  painter.Finish();
  painter.DetachTargetImage();
  return sprite_test::ReadImageRGBA(target.get(), width, height);
}

// Compares with the golden file (rewriting it first when asked).
inline void ExpectWidgetGolden(const std::vector<uint8_t> &rgba, const std::string &file, uint32_t width,
                               uint32_t height, int tolerance) {
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/" + file;
  ASSERT_EQ(rgba.size(), static_cast<size_t>(width) * height * 4) << file;
  if (golden_png::RewriteRequested("RUXAL_WRITE_WIDGET_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteRGBA(path, width, height, rgba)) << path;
  }
  const std::vector<uint8_t> golden = golden_png::ReadRGBA(path, width, height);
  ASSERT_FALSE(golden.empty()) << path;
  int worst = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < rgba.size(); ++i) {
    const int d = std::abs(int{rgba[i]} - int{golden[i]});
    if (d > worst) {
      worst = d;
      worstAt = i;
    }
  }
  EXPECT_LE(worst, tolerance) << file << ": pixel " << (worstAt / 4) % width << "," << (worstAt / 4) / width;
}

}  // namespace widget_pixels
