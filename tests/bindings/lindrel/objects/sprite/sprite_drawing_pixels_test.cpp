// Real pixels of the drawing methods: FillRect, a rotated DrawImage and a Konatu DrawText into a
// 256 x 64 buffer, read back and compared with a golden picture (each channel within 2).
//
// RUXAL_WRITE_SPRITE_GOLDEN=1 rewrites the golden file from the current output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "sprite/sprite_method_fixture.h"
#include "tests/platform_sdl/fonts/font_test_files.h"
#include "tests/support/golden_png.h"

namespace {

// The full-canvas rectangle below writes these sizes out as 255 and 63, and the golden file name
// carries them too, so a change here has to be made in all three places.
constexpr uint32_t kDrawingWidth = 256, kDrawingHeight = 64;

const std::string &DrawingGoldenPath() {
  static const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/script_sprite_drawing_256x64.png";
  return path;
}

class SpriteDrawingPixels : public spritetest::SpriteMethodFixture {
 protected:
  // The text step asks for Konatu by name, so the font has to be registered first; a failed
  // assertion here keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(fonttest::RegisterHostFont(fonttest::kKonatuPath).success); }
  void TearDown() override {
    MovenaGL::MGLFont::ReleaseAllFonts();
    kestrin::platform::sdl::ResetFontConfiguration();
  }

  // Flattens the sprite into RGBA bytes, row by row from the top, in the layout the golden reader
  // and writer are given. A pixel 0xFF203040 is pushed as 20 30 40 FF, and the whole canvas gives
  // 256 * 64 * 4 = 65536 bytes.
  std::vector<uint8_t> ReadBack(BVSSprite &sprite) {
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < kDrawingHeight; ++y) {
      for (uint32_t x = 0; x < kDrawingWidth; ++x) {
        uint32_t argb = 0;
        MovenaGL::MGLImage::GetPixelARGB(sprite.GetImage(), &argb, static_cast<int32_t>(x), static_cast<int32_t>(y));
        rgba.push_back(static_cast<uint8_t>(argb >> 16));
        rgba.push_back(static_cast<uint8_t>(argb >> 8));
        rgba.push_back(static_cast<uint8_t>(argb));
        rgba.push_back(static_cast<uint8_t>(argb >> 24));
      }
    }
    return rgba;
  }
};

TEST_F(SpriteDrawingPixels, FillImageAndTextMatchTheGoldenPicture) {
  auto canvas = NewSprite();
  auto stamp = NewSprite();
  ASSERT_EQ(Call(*canvas, L"CreateSprite", {Int(1), Int(kDrawingWidth), Int(kDrawingHeight)}).Integer(), 0);
  // Rect edges are inclusive: right 255 and bottom 63 reach the last column and row of a 256 x 64
  // canvas.
  BVSStructure *whole = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", 255}, {L"bottom", 63}}));
  ASSERT_EQ(Call(*canvas, L"FillRect", {whole, Int(static_cast<int32_t>(0xFF203040u))}).Integer(), 0);
  BVSStructure *band = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 4}, {L"top", 40}, {L"right", 251}, {L"bottom", 59}}));
  ASSERT_EQ(Call(*canvas, L"FillRect", {band, Int(static_cast<int32_t>(0xFFE0A020u)), Int(64), Int(0x01)}).Integer(), 0);

  ASSERT_EQ(Call(*stamp, L"CreateSprite", {Int(1), Int(20), Int(12)}).Integer(), 0);
  BVSStructure *stampAll = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", 19}, {L"bottom", 11}}));
  BVSStructure *stampHalf = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", 9}, {L"bottom", 11}}));
  ASSERT_EQ(Call(*stamp, L"FillRect", {stampAll, Int(static_cast<int32_t>(0xFF30C060u))}).Integer(), 0);
  // Painted over the full fill, so columns 0 to 9 end up in this colour and 10 to 19 keep the
  // first one. The order matters, and two different halves make a wrongly turned stamp show in the
  // picture.
  ASSERT_EQ(Call(*stamp, L"FillRect", {stampHalf, Int(static_cast<int32_t>(0xFFF04040u))}).Integer(), 0);
  BVSStructure *param = Keep(spritetest::MakeRecord(L"SpriteParam", {{L"nFlags", 0x01}}));
  param->AddMember(L"ptDstPos", spritetest::MakeRecord(L"Point", {{L"x", 220}, {L"y", 20}}));
  // The point 10,6 is the middle of the 20 x 12 stamp.
  param->AddMember(L"ptRevCenter", spritetest::MakeRecord(L"Point", {{L"x", 10}, {L"y", 6}}));
  param->SetMemberReal(L"rRevAngle", 30.0);
  param->SetMemberReal(L"rHorzUnit", 1.5);
  ASSERT_EQ(Call(*canvas, L"DrawImage", {stamp.get(), param}).Integer(), 0);

  BVSStructure *text = Keep(spritetest::MakeRecord(L"DrawTextParam", {{L"nFontSize", 24}, {L"rgbColor", 0xFFFFFF}}));
  text->AddMember(L"rcArea", spritetest::MakeRecord(L"Rect", {{L"left", 6}, {L"top", 6}, {L"right", 190}, {L"bottom", 38}}));
  text->AddMember(L"ptCurPos", spritetest::MakeRecord(L"Point", {{L"x", 6}, {L"y", 6}}));
  text->SetMemberText(L"strFontFace", L"Konatu");
  // The result is the number of characters drawn, and this string has seven.
  ASSERT_EQ(Call(*canvas, L"DrawText", {text, Text(L"吾輩は猫である")}).Integer(), 7);
  // ptCurPos started at x 6, so any larger value shows that the call moved it. The member is
  // looked up again through its references to read what the script record now holds.
  BVSStructure *position = static_cast<BVSStructure *>(FollowReferences(text->FindMember(L"ptCurPos")));
  EXPECT_GT(position->GetMemberInteger(L"x", 0), 6) << "the end position is written back";

  const std::vector<uint8_t> drawn = ReadBack(*canvas);
  // Writing comes before reading, so a rewriting run compares the output with the file it has just
  // produced. Only a run without the variable tests against an earlier picture.
  if (golden_png::RewriteRequested("RUXAL_WRITE_SPRITE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteRGBA(DrawingGoldenPath(), kDrawingWidth, kDrawingHeight, drawn));
  }
  const std::vector<uint8_t> golden = golden_png::ReadRGBA(DrawingGoldenPath(), kDrawingWidth, kDrawingHeight);
  // The loop below indexes both arrays with one counter, so unequal sizes must stop the test here.
  ASSERT_EQ(golden.size(), drawn.size()) << DrawingGoldenPath();
  int mismatches = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    // The operand order matters: the counter rises only for a difference above 2, and every such
    // channel is counted while just the first five are printed. 0x40 against 0x42 passes, against
    // 0x43 it counts.
    if (std::abs(int{drawn[i]} - int{golden[i]}) > 2 && ++mismatches <= 5) {
      // Turns the byte index back into a position: 1030 is pixel 257, so x 1, y 1, channel 2,
      // which is blue.
      ADD_FAILURE() << "pixel " << (i / 4) % kDrawingWidth << "," << (i / 4) / kDrawingWidth << " channel " << i % 4
                    << ": " << int{drawn[i]} << " vs " << int{golden[i]};
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
