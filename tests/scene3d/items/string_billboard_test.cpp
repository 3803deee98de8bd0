// The text billboard: its character-set expression, the glyphs it cuts from tile and single
// images, the layout of its string and its per-image parameters.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "scene3d/items/billboards/s3d_string_billboard_serializer.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using composer_test::FirstElement;
using composer_test::XmlText;
using MovenaGL::S3DStringBillboardRenderer;
using MovenaGL::S3DSceneComposer;
using Text = MovenaGL::S3DStringBillboardSerializer;

// The length goes in beside the pointer, so the expression's end comes from its size. Returning a
// string lets the tests compare order and repeats as well as membership.
std::u16string Expanded(const std::u16string &expr) {
  const std::vector<char16_t> list = S3DStringBillboardRenderer::ExpandCharset(expr.data(), expr.size());
  return std::u16string(list.begin(), list.end());
}

// A character is added as soon as it is read, and a minus then adds what follows it up to the next
// character. So "z-a" keeps its z and loses even the a. In the last row the escaped minus is code
// 0x2D, and the range on to the slash at 0x2F adds 0x2E and 0x2F.
TEST(StringBillboardCharset, RangesAndEscapesExpandInOrder) {
  const struct {
    const char *name;
    std::u16string expr, expected;
  } rows[] = {
      {"ranges", u"0-9A-F", u"0123456789ABCDEF"},
      {"escaped minus and backslash", u"\\-\\\\", u"-\\"},
      {"a trailing backslash adds nothing", u"ab\\", u"ab"},
      {"a trailing minus adds nothing", u"a-", u"a"},
      {"a range not going up adds nothing", u"z-a", u"z"},
      {"the range after an escape starts there", u"\\--/", u"-./"},
  };
  for (const auto &row : rows) EXPECT_EQ(Expanded(row.expr), row.expected) << row.name;
  // A leading minus starts from code 1.
  EXPECT_EQ(Expanded(u"-z").size(), size_t{u'z'});
  // However often a full range repeats, the set stops at its bound.
  std::u16string huge;
  // Each pass appends three code units that ask for 65535 characters, so eight passes ask for
  // 524280. Without a bound, a short expression could grow the list without end.
  for (int i = 0; i < 8; ++i) huge += u"\u0001-\uFFFF";
  EXPECT_EQ(Expanded(huge).size(), S3DStringBillboardRenderer::kMaxCharset);
}

class StringBillboard : public items_test::ComposedItems {
 protected:
  // Each call builds a new composition in place of the last, so a text returned by an earlier call
  // is gone. One number serves as both tile width and height. The "tiles" image must come from the
  // test itself through AddImage. Null means the build or the lookup failed, which is why callers
  // assert on it.
  Text *Make(const wchar_t *charset, int32_t tile) {
    composition = Build("<string_billboard id=\"t\"/>");
    Text *text = composition != nullptr ? Find<Text>(*composition, L"t") : nullptr;
    if (text == nullptr) return nullptr;
    text->SetStringValue(Text::indexCharsetExpr, charset);
    text->SetStringValue(Text::indexTileFontImage, L"tiles");
    text->SetIntegerValue(Text::indexTileWidth, tile);
    text->SetIntegerValue(Text::indexTileHeight, tile);
    return text;
  }
  // Holds the item that Make returns, so it has to stay until the test has finished with that
  // pointer.
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

TEST_F(StringBillboard, TilesAreAssignedLeftToRightTopToBottomThenSingleImages) {
  AddImage(L"tiles", 16, 16);
  AddImage(L"single", 5, 7);
  // A 16 by 16 image cut by 4 gives 4 columns and 4 rows, 16 cells in all, which 0-9A-F fills
  // exactly. G and H are left over for the single images.
  Text *text = Make(L"0-9A-FGH", 4);
  ASSERT_NE(text, nullptr);
  // The count is set ahead of the ids because the table holds as many image parameters as the
  // count says.
  text->SetIntegerValue(Text::indexCharImageCount, 2);
  text->SetStringValue(Text::indexCharImage0, L"missing");
  text->SetStringValue(Text::indexCharImage0 + 1, L"single");
  text->ResolveImages();
  // Sixteen tiles and the one single image that resolves.
  EXPECT_EQ(text->GetGlyphCount(), 17u);
  const S3DStringBillboardRenderer::Glyph *a = text->FindGlyph(u'A');
  ASSERT_NE(a, nullptr);
  // A is entry 10 of the set: row 10 / 4 = 2 and column 10 % 4 = 2, so its corner is at 2 * 4 = 8
  // both ways.
  EXPECT_EQ(a->x, 8);
  EXPECT_EQ(a->y, 8);
  EXPECT_EQ(a->width, 4);
  // The unresolved image takes no character: the resolved one gets G, H none.
  const S3DStringBillboardRenderer::Glyph *g = text->FindGlyph(u'G');
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->width, 5);
  EXPECT_EQ(g->height, 7);
  EXPECT_EQ(text->FindGlyph(u'H'), nullptr);
}

TEST_F(StringBillboard, TileSidesOfNoPixelsCutNoGlyphs) {
  AddImage(L"tiles", 16, 16);
  // Zero would divide by nothing, INT32_MIN has no positive counterpart in 32 bits, and 17 is one
  // pixel more than the image, so not one whole tile fits.
  for (int32_t side : {0, -4, INT32_MIN, 17}) {
    Text *text = Make(L"0-9", side);
    ASSERT_NE(text, nullptr);
    text->ResolveImages();
    EXPECT_EQ(text->GetGlyphCount(), 0u) << side;
  }
}

TEST_F(StringBillboard, LinesStepByThePitchAndAlignmentShiftsTheBlock) {
  AddImage(L"tiles", 16, 16);
  Text *text = Make(L"A-P", 4);
  ASSERT_NE(text, nullptr);
  text->SetStringValue(Text::indexString, L"AB\nB");
  text->SetStringValue(Text::indexHorzAlign, L"left");
  text->SetStringValue(Text::indexVertAlign, L"top");
  text->SetIntegerValue(Text::indexKerning, 1);
  // ResolveImages was not called here, so the quads have to come from the parameters alone. The
  // line break takes no quad: four characters give three.
  std::vector<Text::GlyphQuad> quads = text->BuildQuads();
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[0].penOffset[0], 0);
  EXPECT_EQ(quads[1].penOffset[0], -5);  // width 4 and kerning 1
  EXPECT_EQ(quads[2].penOffset[0], 0);
  // The pitch was never set in this test, so the step of 32 is the one the item starts with.
  EXPECT_EQ(quads[2].penOffset[1], -32);
  EXPECT_FLOAT_EQ(quads[0].scale[0], 0.01f);
  EXPECT_EQ(quads[0].rotation[3], 1);

  // "bottom" and "right" move the block by its extent; an unknown name keeps "right".
  text->SetStringValue(Text::indexVertAlign, L"bottom");
  // The second name differs from the first just by its capital, which shows that case counts.
  text->SetStringValue(Text::indexHorzAlign, L"right");
  text->SetStringValue(Text::indexHorzAlign, L"Right");
  EXPECT_STREQ(text->GetStringValue(Text::indexHorzAlign), L"right");
  quads = text->BuildQuads();
  ASSERT_EQ(quads.size(), 3u);
  // The block is one pitch and one tile high, 32 + 4 = 36, and the second line sits 32 below its
  // top, which leaves 4.
  EXPECT_EQ(quads[2].penOffset[1], 32 + 4 - 32);
  // The widest line is "AB": 4 + 1 + 4 = 9. Kerning counts between characters and not after the
  // last one.
  EXPECT_EQ(quads[0].penOffset[0], 9);

  // Pen steps past 32 bits stay there instead of wrapping.
  text->SetIntegerValue(Text::indexKerning, INT32_MAX);
  text->SetIntegerValue(Text::indexLinePitch, INT32_MAX);
  text->SetStringValue(Text::indexString, L"AAAA\n\n\nA");
  quads = text->BuildQuads();
  ASSERT_EQ(quads.size(), 5u);
  // Three steps of 4 + INT32_MAX pass 32 bits. A wrapped pen would jump back up, while a pen held
  // at its bound may repeat its value, hence "less or equal".
  EXPECT_LE(quads[3].penOffset[0], quads[2].penOffset[0]);
}

TEST_F(StringBillboard, CharacterImagesArePartsOfTheTableAndReadBack) {
  Text text;
  const uint64_t base = text.GetParameterCount();
  EXPECT_EQ(base, 32u);
  text.SetIntegerValue(Text::indexCharImageCount, 2);
  EXPECT_EQ(text.GetParameterCount(), 34u);
  // The image ids follow the 32 fixed parameters, so char_image0 is 32 and char_image1 is 33. A
  // new fixed parameter would shift the literal 33 used below.
  EXPECT_EQ(text.FindParameter(L"char_image1"), 33);
  text.SetStringValue(33, L"glyph_b");
  text.SetStringValue(Text::indexCharsetExpr, L"ab");
  SSystem::SXMLDocument element;
  ASSERT_EQ(text.WriteXML(nullptr, element, false), 0u);
  const std::string xml = XmlText(element);
  EXPECT_NE(xml.find("glyph_b"), std::string::npos) << xml;
  Text copy;
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *read = FirstElement(document, xml);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(copy.ReadXML(nullptr, nullptr, nullptr, *read), 0u);
  EXPECT_EQ(copy.GetIntegerValue(Text::indexCharImageCount), 2);
  EXPECT_STREQ(copy.GetStringValue(33), L"glyph_b");
  EXPECT_STREQ(copy.GetStringValue(Text::indexCharsetExpr), L"ab");
  // Nobody set this one, so the value shows that a default survives the write and the read.
  EXPECT_STREQ(copy.GetStringValue(Text::indexZbufOperation), L"no_write_z");

  // A smaller count hides the keys; counts out of range are bounded.
  text.SetIntegerValue(Text::indexCharImageCount, 1);
  EXPECT_EQ(text.FindParameter(L"char_image1"), -1);
  const struct {
    int32_t set, count;
  } rows[] = {{-1, 0}, {INT32_MAX, Text::kMaxCharImages}, {1000000000, Text::kMaxCharImages}, {3, 3}};
  for (const auto &row : rows) {
    text.SetIntegerValue(Text::indexCharImageCount, row.set);
    EXPECT_EQ(text.GetIntegerValue(Text::indexCharImageCount), row.count) << row.set;
    // The table grows by one entry for each image the bounded count allows, not for the number
    // that was asked for.
    EXPECT_EQ(text.GetParameterCount(), base + uint64_t(row.count)) << row.set;
  }
  // An id far past the bound is not stored.
  text.SetStringValue(Text::indexCharImage0 + 1000000, L"far");
  EXPECT_EQ(text.GetStringValue(Text::indexCharImage0 + 1000000), nullptr);
}

TEST_F(StringBillboard, TheStringDrawsItsGlyphs) {
  AddImage(L"tiles", 16, 16);
  Text *text = Make(L"A-P", 4);
  ASSERT_NE(text, nullptr);
  MovenaGL::S3DScene scene;
  scene_test::FrameContext context;
  text->Draw(&scene, &context, 0);
  // An empty string must reach the context with no call, so the calls seen after the second Draw
  // can come from the glyphs alone.
  EXPECT_TRUE(context.calls.empty());
  text->SetStringValue(Text::indexString, L"AB");
  text->Draw(&scene, &context, 0);
  EXPECT_FALSE(context.calls.empty());
}

}  // namespace
