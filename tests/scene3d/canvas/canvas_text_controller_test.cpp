// The canvas text controller: what it letters from its parameters (lines, decoration, the image
// with its margin and origin), when it letters again, and the sizes it refuses.
#include <gtest/gtest.h>

#include <string>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "scene3d/items/canvas/s3d_canvas_text_controller.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using MovenaGL::MGLDrawImageParamList;
using MovenaGL::MGLImageBufferInfo;
using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DCanvasTextController;
using MovenaGL::S3DSceneComposer;
using Vector3 = S3DSceneComposer::Vector3;
using T = S3DCanvasTextController;

// Letters text with a real font, registered for each test. A test calls BuildText first, then
// Draw, which makes the canvas letter what has changed, and then inspects the controller's image
// and decoration.
class CanvasText : public canvas_test::CanvasTest {
 protected:
  void SetUp() override {
    canvas_test::CanvasTest::SetUp();
    auto bytes = kestrin::platform::sdl::ReadFontFile(L"/usr/share/fonts/truetype/konatu/Konatu.ttf",
                                                      kestrin::platform::sdl::OpenHostFontFile);
    // A fatal failure here makes gtest skip the test body, so no test letters without its font;
    // TearDown still runs.
    ASSERT_NE(bytes, nullptr) << "fonts-konatu is missing (build.sh installs it)";
    MovenaGL::MGLFont::RegisterFontFace(L"Konatu", new kestrin::platform::sdl::OpenTypeFont(bytes, L"Konatu", false));
  }
  void TearDown() override {
    // The composition holds the controllers that use the font, so it goes before the fonts are
    // released.
    composition.reset();
    MovenaGL::MGLFont::ReleaseAllFonts();
    canvas_test::CanvasTest::TearDown();
  }

  // The text controller of a canvas holding one "canvas_text" with the given parameters.
  T *BuildText(const std::string &parameters) {
    // The caller's parameters come after the default font and size, so a second font_size in them
    // follows the 24. The test of refused sizes depends on that to replace it.
    canvas = BuildCanvas("<canvas id=\"c\"><controllers><canvas_text id=\"t\"><font value=\"Konatu\"/>"
                         "<font_size value=\"24\"/>" +
                         parameters + "</canvas_text></controllers></canvas>");
    if (canvas == nullptr || canvas->GetControllerCount() == 0) return nullptr;
    return BSLCast<T>(static_cast<BSLObject *>(canvas->GetControllerAt(0)));
  }
  // Draws the canvas list once; the entries it holds.
  uint32_t Draw(MGLDrawImageParamList &list) {
    canvas->BuildFormDrawList(&list);
    return list.GetCount();
  }
  // Gives an all-zero info when there is no image or its info cannot be read, so a missing image
  // shows up as width 0 in the checks.
  static MGLImageBufferInfo InfoOf(T *text) {
    MGLImageBufferInfo info{};
    if (text->GetImage() == nullptr || text->GetImage()->GetImageInfo(&info) != 0) return MGLImageBufferInfo{};
    return info;
  }

  // Borrowed from composition and set by BuildText. Another BuildText replaces the composition, so
  // canvas and text pointers from the earlier call must not be used after it.
  S3DCanvasSerializer *canvas = nullptr;
};

TEST_F(CanvasText, AJapaneseLineIsLetteredIntoOneImageWithAClearMarginAndDrawnAtItsOrigin) {
  T *text = BuildText("<text value=\"こんにちは世界\"/><border_width1 value=\"2\"/>");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetImage(), nullptr) << "lettered only when drawn";
  MGLDrawImageParamList list;
  ASSERT_EQ(Draw(list), 1u);
  const MGLImageBufferInfo info = InfoOf(text);
  // Loose bounds that do not depend on exact glyph metrics: seven letters at half their size or
  // more give over 84 pixels, and a height between 12 and 48 means one line of 24, not two.
  ASSERT_GT(info.width, 7u * 24 / 2);
  ASSERT_GT(info.height, 12u);
  EXPECT_LT(info.height, 48u);
  EXPECT_EQ(info.format & 0xFFFFFFF, MovenaGL::formatARGB & 0xFFFFFFF);
  // Left aligned and centred vertically: the origin is the first line's left edge, half-way down.
  EXPECT_EQ(info.ptOriginY, static_cast<int32_t>(info.height - 2) / 2);
  EXPECT_EQ(list.GetEntries()[0].nFlags, 0x110u);
  // Painting at minus the origin puts the origin point itself on the controller's position, here
  // zero.
  EXPECT_EQ(list.GetEntries()[0].ptPaintX, -info.ptOriginX);
  EXPECT_EQ(list.GetEntries()[0].ptPaintY, -info.ptOriginY);
  EXPECT_EQ(list.GetImages()[0], text->GetImage());

  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<const uint8_t *>(text->GetImage()->LockBuffer(&locked, MovenaGL::lockRead, nullptr));
  ASSERT_NE(pixels, nullptr);
  uint32_t edgeAlpha = 0, white = 0, black = 0;
  for (uint32_t y = 0; y < info.height; ++y) {
    for (uint32_t x = 0; x < info.width; ++x) {
      const uint32_t argb = *reinterpret_cast<const uint32_t *>(pixels + y * locked.pitchLine + x * 4);
      const bool edge = x == 0 || y == 0 || x == info.width - 1 || y == info.height - 1;
      // OR-ing the alphas leaves a nonzero result if even one edge pixel is not clear.
      if (edge) edgeAlpha |= argb >> 24;
      // Only fully opaque pure white or black counts, so the blended pixels along the outlines add
      // to neither total.
      if ((argb >> 24) == 0xFF && (argb & 0xFFFFFF) == 0xFFFFFF) ++white;
      if ((argb >> 24) == 0xFF && (argb & 0xFFFFFF) == 0) ++black;
    }
  }
  text->GetImage()->UnlockBuffer(MovenaGL::lockRead);
  EXPECT_EQ(edgeAlpha, 0u) << "the one-pixel margin stays clear";
  EXPECT_GT(white, 100u) << "letter bodies";
  EXPECT_GT(black, 100u) << "the first border";
  EXPECT_EQ(text->GetDecoration().nFlags, 2u);

  // Each placement moves the same image's origin.
  const struct {
    const char *align;
    bool centre;
  } rows[] = {{"right", true}, {"center", true}, {"left", false}};
  for (const auto &row : rows) {
    // The temporary string lives until the end of this statement, so the pointer is valid for the
    // call only.
    text->SetStringValue(T::indexTextAlign, SSystem::SString(row.align).GetWideCharArray());
    text->SetBooleanValue(T::indexVertCenter, row.centre);
    MGLDrawImageParamList again;
    ASSERT_EQ(Draw(again), 1u);
    const MGLImageBufferInfo moved = InfoOf(text);
    EXPECT_EQ(moved.width, info.width) << row.align;
    const int32_t w = static_cast<int32_t>(moved.width), h = static_cast<int32_t>(moved.height);
    // Right alignment uses the full width, margin included, while centring leaves out the two
    // margin pixels: a width of 170 gives 170 and 84.
    if (std::string(row.align) == "right") { EXPECT_EQ(moved.ptOriginX, w); }
    if (std::string(row.align) == "center") { EXPECT_EQ(moved.ptOriginX, (w - 2) / 2); }
    if (std::string(row.align) == "left") { EXPECT_EQ(moved.ptOriginX, info.ptOriginX); }
    if (row.centre) {
      EXPECT_EQ(moved.ptOriginY, (h - 2) / 2) << row.align;
    }
    if (!row.centre) {
      EXPECT_NE(moved.ptOriginY, (h - 2) / 2) << "the first line's top at the origin";
    }
  }
}

TEST_F(CanvasText, OnlyALookChangeLettersAgainAndEscapesBreakLinesOnlyInCStrings) {
  // The doubled backslash puts a backslash and an n into the text, not a line break. Plain usage
  // therefore letters four characters on one line.
  T *text = BuildText("<text value=\"あ\\nい\"/>");
  ASSERT_NE(text, nullptr);
  MGLDrawImageParamList list;
  ASSERT_EQ(Draw(list), 1u);
  MovenaGL::MGLImage *plain = text->GetImage();
  const MGLImageBufferInfo oneLine = InfoOf(text);

  // The same text and unchanged values keep the cached image.
  text->SetStringValue(T::indexText, L"あ\\nい");
  text->SetIntegerValue(T::indexFontSize, 24);
  text->SetStringValue(T::indexTextUsage, L"C_STRING");  // not a choice: ignored
  // A setter marks the controller dirty only if the stored value really changes; otherwise each
  // repeated setting would cost a new lettering.
  EXPECT_FALSE(text->IsDirty());
  MGLDrawImageParamList same;
  ASSERT_EQ(Draw(same), 1u);
  EXPECT_EQ(text->GetImage(), plain);
  EXPECT_STREQ(text->GetStringValue(T::indexTextUsage), L"plain");

  text->SetStringValue(T::indexTextUsage, L"c_string");
  EXPECT_TRUE(text->IsDirty());
  MGLDrawImageParamList decoded;
  ASSERT_EQ(Draw(decoded), 1u);
  EXPECT_NE(text->GetImage(), plain);
  const MGLImageBufferInfo twoLines = InfoOf(text);
  EXPECT_GT(twoLines.height, oneLine.height + 12) << "a second line";
  // The backslash, the n and one wide letter leave the first line, so the image narrows by more
  // than one letter size.
  EXPECT_LT(twoLines.width, oneLine.width - 24) << "one wide letter per line, not four letters";

  // A text without glyphs, or none at all, leaves no image.
  for (const wchar_t *empty : {L"  ", L""}) {
    text->SetStringValue(T::indexText, empty);
    MGLDrawImageParamList none;
    EXPECT_EQ(Draw(none), 0u);
    EXPECT_EQ(text->GetImage(), nullptr);
    // An empty result also counts as finished, so later draws do not try to letter it again.
    EXPECT_FALSE(text->IsDirty());
  }
}

TEST_F(CanvasText, DecorationAndLayoutValuesAreStoredInTheLettererForm) {
  T *text = BuildText("<text value=\"字\"/><pitch_scale value=\"1.5\"/><shadow_alpha value=\"0.5\"/>");
  ASSERT_NE(text, nullptr);
  // The scale is kept as 16.16 fixed point: 1.5 * 65536 = 98304.
  EXPECT_EQ(text->GetLetteringContext().scalePitch, 98304);
  EXPECT_DOUBLE_EQ(text->GetRealValue(T::indexPitchScale), 1.5);
  // 0.5 * 255 = 127.5 is rounded up to 128, which is why the value reads back as 128 / 255 and not
  // as 0.5.
  EXPECT_EQ(text->GetDecoration().rgbaShadow, 0x80000000u);
  EXPECT_DOUBLE_EQ(text->GetRealValue(T::indexShadowAlpha), 128.0 / 255.0);
  // The shadow colour keeps the alpha; the others are opaque and read back as components.
  text->SetVectorValue(T::indexShadowColor, Vector3{{300, -4, 16.5}});
  // Components are clamped and rounded: 300 becomes 0xFF, -4 becomes 0 and 16.5 becomes 0x11,
  // while the alpha 0x80 set earlier stays.
  EXPECT_EQ(text->GetDecoration().rgbaShadow, 0x80FF0011u);
  text->SetVectorValue(T::indexBorderColor1, Vector3{{1, 2, 3}});
  EXPECT_EQ(text->GetDecoration().rgbaBorder, 0xFF010203u);
  EXPECT_EQ(text->GetVectorValue(T::indexBorderColor1).v[2], 3);
  EXPECT_EQ(text->GetVectorValue(T::indexGradationColor).v[0], 0);
  EXPECT_EQ(text->GetVectorValue(T::indexGradationColor).v[1], 255);

  // Flags add up: 1 shadow, 2 first border, 4 second border, 8 gradation, so both borders give 6.
  // A shadow counts as soon as its alpha or its colour is nonzero, as the two rows with flag 1
  // show; only all zero turns it off.
  const struct {
    int32_t border1, border2;
    uint32_t shadow;
    bool gradation;
    uint32_t flags;
  } rows[] = {
      {0, 3, 0, false, 4},          {2, 0, 0, false, 2},          {2, 3, 0, false, 6},
      {0, 0, 0x000000FF, false, 1}, {0, 0, 0xFF000000, false, 1}, {0, 0, 0, true, 8},
      {0, 0, 0, false, 0},
  };
  // The gradation starts from the text colour as it is when lettering.
  text->SetVectorValue(T::indexTextColor, Vector3{{255, 0, 0}});
  // All rows share one controller, so each row sets every value again; anything left out would
  // carry over from the row before.
  for (const auto &row : rows) {
    text->SetIntegerValue(T::indexBorderWidth1, row.border1);
    text->SetIntegerValue(T::indexBorderWidth2, row.border2);
    // The top byte of the row's shadow becomes the alpha as a fraction, and the low byte becomes
    // blue below; 0xFF000000 gives alpha 1 and black.
    text->SetRealValue(T::indexShadowAlpha, (row.shadow >> 24) / 255.0);
    text->SetVectorValue(T::indexShadowColor, Vector3{{0, 0, static_cast<double>(row.shadow & 0xFF)}});
    text->SetBooleanValue(T::indexUseGradation, row.gradation);
    ASSERT_TRUE(text->IsDirty()) << row.flags;
    MGLDrawImageParamList list;
    ASSERT_EQ(Draw(list), 1u) << row.flags;
    EXPECT_EQ(text->GetDecoration().nFlags, row.flags) << row.border1 << " " << row.border2 << " " << row.shadow;
    if (row.gradation) {
      ASSERT_EQ(text->GetDecoration().gradationCount, 2u);
      EXPECT_EQ(text->GetDecoration().gradationColors[0], 0xFFFF0000u);
      // The second colour is the default gradation colour read above, 0, 255, 255, made opaque.
      EXPECT_EQ(text->GetDecoration().gradationColors[1], 0xFF00FFFFu);
    }
  }

  SSystem::SStringArray fonts;
  ASSERT_TRUE(text->ListValueChoices(T::indexFont, fonts));
  ASSERT_GE(fonts.count, 3u);
  EXPECT_EQ(fonts[0]->Compare(L"Default"), 0);
  EXPECT_EQ(fonts[1]->Compare(L"FixedDefault"), 0);
  bool konatu = false;
  // The two default names hold the first places. The search for the registered font starts after
  // them and does not rely on its position.
  for (uint32_t i = 2; i < fonts.count; ++i) konatu = konatu || fonts[i]->Compare(L"Konatu") == 0;
  EXPECT_TRUE(konatu);
  SSystem::SStringArray none;
  EXPECT_FALSE(text->ListValueChoices(T::indexFontSize, none));
  EXPECT_STREQ(text->GetParameterCategoryName(3), L"文字配置設定");
  // Category 3 is the last one; the next index gives null instead of a name.
  EXPECT_EQ(text->GetParameterCategoryName(4), nullptr);
}

TEST_F(CanvasText, SizesNoCanvasCouldShowMakeNoImage) {
  // Four hundred 24-pixel letters on one line are wider than any canvas.
  std::string wide;
  // 400 letters of 24 pixels come to about 9600 pixels in width.
  for (int i = 0; i < 400; ++i) wide += "あ";
  const struct {
    std::string parameters;
  } rows[] = {
      {"<text value=\"" + wide + "\"/>"},
      {"<text value=\"あ\"/><font_size value=\"100000\"/>"},
      {"<text value=\"あ\"/><font_size value=\"-24\"/>"},
  };
  for (const auto &row : rows) {
    // Each build destroys the previous row's composition, so the controller is fetched anew for
    // every row.
    T *text = BuildText(row.parameters);
    ASSERT_NE(text, nullptr);
    MGLDrawImageParamList list;
    EXPECT_EQ(Draw(list), 0u) << row.parameters.substr(0, 40);
    EXPECT_EQ(text->GetImage(), nullptr);
    // A refused size is settled like a finished lettering: the controller stays clean until a
    // value changes, instead of failing again at every draw.
    EXPECT_FALSE(text->IsDirty());
  }
}

}  // namespace
