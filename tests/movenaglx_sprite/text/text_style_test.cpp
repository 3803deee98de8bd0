// The text style: its XML form, face-list resolution and rendering a string into one image.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../movenagl/font/fake_font_face.h"
#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/text/mglx_text_style.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace {

using MovenaGL::MGLSpriteTextStyle;
using TextStyle = MGLSpriteTextStyle::TextStyle;

// Drives the text style's static functions in three ways: XML snippets are read over a record and
// its fields compared, face lists are resolved to one name, and short strings are rendered into
// images whose size, offset and letter boxes are checked. Reading lays each element over what the
// record already holds, so many tests read twice into the same record to show which fields
// survive. The rendering tests register a fake face first, which makes every expected pixel
// position a small sum.
class TextStyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locks are process-wide while SetUp runs for each test, so they are created by the first
    // test that finds none and reused afterwards.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  }
  // Registered faces outlive a test body; releasing them here makes each test that renders
  // register its own.
  void TearDown() override { MovenaGL::MGLFont::ReleaseAllFonts(); }

  // Reads "<style>inner</style>" over the record.
  void ReadStyle(TextStyle &style, const std::string &inner) {
    // Kept in a named string because the file object is handed only a pointer and a size, so the
    // bytes must live until the document has been read.
    std::string text = "<style>" + inner + "</style>";
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    SSystem::SXMLDocument document;
    // A failed assertion returns from this helper only: the style stays as it was and the calling
    // test goes on to its own expectations.
    ASSERT_EQ(document.ReadDocument(&file, &document, 1), 0) << inner;
    const SSystem::SXMLDocument *element = document.FindElement(SSystem::SXMLDocument::xmlTag, L"style");
    ASSERT_NE(element, nullptr);
    MGLSpriteTextStyle::ReadTextStyle(style, face_, element);
  }

  // FontStep shows that strFace points at this string's characters, so it has to outlive each
  // record read through ReadStyle.
  SSystem::SString face_;
};

TEST_F(TextStyleTest, DefaultRecord) {
  const TextStyle style;
  EXPECT_EQ(style.boxAlign, 0);
  EXPECT_EQ(style.font.nSize, 16u);
  EXPECT_EQ(std::wstring(style.font.strFace), L"Default");
  // Box edges are inclusive, so with a left and top of 0 a right and bottom of -1 describe an
  // empty box.
  EXPECT_EQ(style.context.rectWritable.right, -1);
  EXPECT_EQ(style.context.rectWritable.bottom, -1);
  EXPECT_EQ(style.context.scalePitch, 0x10000);
  EXPECT_EQ(style.context.minHyphening, 7);
  EXPECT_EQ(style.context.maxProhibition, 3u);
  // Asserted, not just expected: building the std::wstring below from a null pointer would be
  // undefined.
  ASSERT_NE(style.context.strProhibition, nullptr);
  EXPECT_EQ(std::wstring(style.context.strProhibition).size(), 44u);
  EXPECT_EQ(style.decoration.rgbaBody, 0xFFFFFFFFu);
}

TEST_F(TextStyleTest, ArrangeAttributes) {
  // The low digit holds the horizontal word and the high digit the vertical one: right is 1 and
  // center 2, bottom is 0x10 and vcenter 0x20, so "right vcenter" gives 0x21. Left, top and
  // unknown words add nothing. Any white space separates words, the tab included, and case counts.
  struct ArrangeRow {
    const char *xml;
    int32_t boxAlign;
  } rows[] = {
      {R"(<arrange box_align="right vcenter"/>)", 0x21},
      {R"(<arrange box_align=" center&#9;bottom "/>)", 0x12},
      {R"(<arrange box_align=""/>)", 0},
      {R"(<arrange box_align="left top"/>)", 0},
      {R"(<arrange box_align="Right"/>)", 0},
  };
  for (const ArrangeRow &row : rows) {
    TextStyle style;
    // Starts with both digits set, so a result of 0 proves that the attribute replaced the old
    // value and was not skipped.
    style.boxAlign = 0x22;
    ReadStyle(style, row.xml);
    EXPECT_EQ(style.boxAlign, row.boxAlign) << row.xml;
  }

  TextStyle style;
  // The word for align also chooses the writing direction: "top" turns vertical writing on, and
  // "center" in the next read turns it off again.
  ReadStyle(style, R"(<arrange align="top"/>)");
  EXPECT_EQ(style.context.flagVertical, 1);
  EXPECT_EQ(style.context.typeAlignment, 0);
  // Numbers may be hexadecimal or negative: 0x20 is stored as 32 and the indent as -3.
  ReadStyle(style, R"(<arrange align="center" line_height="0x20" indent="-3" pitch="12" tab_pitch="40"/>)");
  EXPECT_EQ(style.context.flagVertical, 0);
  EXPECT_EQ(style.context.typeAlignment, 2);
  EXPECT_EQ(style.context.pitchLine, 32);
  EXPECT_EQ(style.context.widthIndent, -3);
  EXPECT_EQ(style.context.pitchChar, 12);
  EXPECT_EQ(style.context.pitchTab, 40);
  ReadStyle(style, R"(<arrange align="justify"/>)");
  EXPECT_EQ(style.context.typeAlignment, 2);  // unknown keyword: unchanged

  TextStyle rect;
  rect.context.rectWritable = {0, 0, 99, 49};
  // The right edge is left + width - 1, here 10 + 200 - 1 = 209. No height is stated, so the
  // bottom stays at 49.
  ReadStyle(rect, R"(<arrange left="10" width="200"/>)");
  EXPECT_EQ(rect.context.rectWritable.left, 10);
  EXPECT_EQ(rect.context.rectWritable.right, 209);
  EXPECT_EQ(rect.context.rectWritable.bottom, 49);
  // Moving only the left and top edges shrinks the box and does not shift it: 20 to 209 is 190
  // across, and 5 to 49 is 45 down.
  ReadStyle(rect, R"(<arrange left="20" top="5"/>)");
  EXPECT_EQ(rect.context.rectWritable.right, 209);  // width taken against the new left
  EXPECT_EQ(rect.context.rectWritable.bottom, 49);
  // Left + width - 1 would be 4294967293, beyond a signed 32-bit value, so the edge stops at the
  // largest one.
  ReadStyle(rect, R"(<arrange left="2147483647" width="2147483647"/>)");
  EXPECT_EQ(rect.context.rectWritable.right, 2147483647);  // saturated, no overflow
}

TEST_F(TextStyleTest, ColourStepStoresPremultipliedOpacity) {
  // A transparency of 128 leaves an opacity of 0x7F, and each 0x80 channel is scaled by about a
  // half to 0x40. Values outside the range are held to its ends: -5 is opaque and 300 is clear,
  // which zeroes the channels too. Bits of the colour above the lowest 24 are dropped, so
  // 0x1FF0000 is plain red.
  struct ColourRow {
    const char *xml;
    uint32_t before;
    uint32_t body;
  } rows[] = {
      {R"(<text color="0x808080" transparency="128"/>)", 0xFFFFFFFF, 0x7F404040},
      {R"(<text color="0x123456" transparency="-5"/>)", 0, 0xFF123456},
      {R"(<text color="0x123456" transparency="300"/>)", 0xFFFFFFFF, 0},
      {R"(<text color="0x1FF0000"/>)", 0xFF000000, 0xFFFF0000},
      // Alpha 0 and no transparency: the default is 256 (unsigned arithmetic), fully clear.
      {R"(<text color="0xFFFFFF"/>)", 0x00FFFFFF, 0},
      {R"(<text/>)", 0xFF204060, 0xFF204060},
  };
  for (const ColourRow &row : rows) {
    TextStyle style;
    // The earlier value is part of the input: without a transparency attribute the opacity follows
    // the alpha already stored, so 0xFF000000 stays opaque under a new colour.
    style.decoration.rgbaBody = row.before;
    ReadStyle(style, row.xml);
    EXPECT_EQ(style.decoration.rgbaBody, row.body) << row.xml;
  }
}

TEST_F(TextStyleTest, ShadowAndBorderFollowTheirAlpha) {
  TextStyle style;
  // In nFlags, 1 is the shadow and 2 the border. Each bit follows the alpha that results from the
  // element's colour step, so stating a colour alone does not switch a part on.
  ReadStyle(style, R"(<shadow color="0x000000" transparency="0" x="2" y="3"/><border color="0xFF0000"/>)");
  EXPECT_EQ(style.decoration.nFlags, 1u);  // border's default transparency over alpha 0: off
  EXPECT_EQ(style.decoration.rgbaShadow, 0xFF000000u);
  EXPECT_EQ(style.decoration.ptShadowX, 2);
  EXPECT_EQ(style.decoration.ptShadowY, 3);
  EXPECT_EQ(style.decoration.widthBorder, 0u);

  // The same record is read again: the shadow becomes fully clear and loses its bit, while the
  // border becomes opaque and its width rises from 0 to 1 although none is stated.
  ReadStyle(style, R"(<shadow transparency="300"/><border color="0xFF0000" transparency="0"/>)");
  EXPECT_EQ(style.decoration.nFlags, 2u);
  EXPECT_EQ(style.decoration.widthBorder, 1u);
  EXPECT_EQ(style.decoration.ptShadowX, 2);  // absent x keeps the offset

  // A bare border keeps its colour and stays on.
  ReadStyle(style, R"(<border/>)");
  EXPECT_EQ(style.decoration.rgbaBorder, 0xFFFF0000u);
  EXPECT_EQ(style.decoration.nFlags, 2u);
  ReadStyle(style, R"(<border transparency="256"/>)");
  EXPECT_EQ(style.decoration.nFlags, 0u);
  EXPECT_EQ(style.decoration.widthBorder, 0u);
}

TEST_F(TextStyleTest, FontStep) {
  TextStyle style;
  // The 0x10000 bit belongs to neither attribute and must come through both reads untouched.
  style.font.nStyles = 0x10000 | MovenaGL::MGLFontStyle::styleBold;
  ReadStyle(style, R"(<font face="Mincho" size="24" italic="true"/>)");
  EXPECT_EQ(std::wstring(style.font.strFace), L"Mincho");
  // Compares addresses, not characters: the record refers to the caller's string.
  EXPECT_EQ(style.font.strFace, face_.GetWideCharArray());
  EXPECT_EQ(style.font.nSize, 24u);
  EXPECT_EQ(style.font.nStyles, 0x10000u | 3u);  // absent bold stays, other bits stay
  // Case counts for the value as well: "TRUE" is not "true", so bold is switched off and only the
  // italic bit remains of the 3. strFace already points into the string the reader is given for
  // its result, so the name must not be lost while that string is rewritten.
  ReadStyle(style, R"(<font bold="TRUE"/>)");
  EXPECT_EQ(style.font.nStyles, 0x10000u | 1u);
  EXPECT_EQ(std::wstring(style.font.strFace), L"Mincho");  // the face read from its own string
  EXPECT_EQ(style.font.nSize, 24u);
}

TEST_F(TextStyleTest, FaceListResolution) {
  MovenaGL::MGLFont::RegisterFontFace(L"Gothic", new fonttest::FakeFontFace);
  // "Empty" leads to nothing directly and "Hollow" leads there through "Empty", so a list has to
  // pass over both.
  MovenaGL::MGLFont::SetFontAlias(L"Empty", L"");
  MovenaGL::MGLFont::SetFontAlias(L"Hollow", L"Empty");
  // A registered face is accepted even when its name is also an alias of nothing.
  MovenaGL::MGLFont::RegisterFontFace(L"Twin", new fonttest::FakeFontFace);
  MovenaGL::MGLFont::SetFontAlias(L"Twin", L"");
  // A list is tried from left to right and the first accepted name replaces it whole. Only an
  // empty entry or an alias that ends in nothing is refused: "Empty;Hollow;Third;Fourth" stops at
  // "Third", though no such face is registered. When nothing is accepted, as in "Empty;", the
  // result is empty.
  struct FaceRow {
    const wchar_t *list;
    const wchar_t *face;
  } rows[] = {
      {L"NoSuchFont;Gothic", L"NoSuchFont"},  // no alias: accepted even though unregistered
      {L"Empty;Gothic", L"Gothic"},
      {L"Empty;Hollow;Third;Fourth", L"Third"},
      {L"Empty;Hollow;Unchecked", L"Unchecked"},
      {L";Gothic", L"Gothic"},
      {L"Empty;", L""},
      {L"Single", L"Single"},
      {L"Twin;Gothic", L"Twin"},
  };
  for (const FaceRow &row : rows) {
    SSystem::SString face(row.list);
    MGLSpriteTextStyle::ResolveFontFace(face);
    EXPECT_EQ(std::wstring(face.GetWideCharArray()), row.face) << row.list;
  }
}

TEST_F(TextStyleTest, CreateTextImagePlacesTheImageAndBoxes) {
  MovenaGL::MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace);
  TextStyle style;
  // A box of 200 x 100 with its corner at (5, 7), away from the origin so that a forgotten offset
  // shows.
  style.context.rectWritable = {5, 7, 204, 106};
  int32_t offset[2] = {-1, -1};
  // Filled beforehand: letters appended to these entries would make six boxes instead of three.
  std::vector<MovenaGL::MGLLetterBox> boxes(3);
  std::unique_ptr<MovenaGL::MGLImage> image(MGLSpriteTextStyle::CreateTextImage(offset, style, L"AB C", &boxes));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(offset[0], 5);
  EXPECT_EQ(offset[1], 9);  // the glyphs start 2 below the pen
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(image->GetImageInfo(&info), 0);
  // Four advances of 10, the blank included. The blank gets no box, and the C after it carries the
  // separator.
  EXPECT_EQ(info.width, 40u);
  EXPECT_EQ(info.height, 16u);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].x, 5.0f);
  // The box starts at the pen's top, 7, while the image starts at 9, where the glyphs begin.
  EXPECT_EQ(boxes[0].y, 7.0f);
  EXPECT_EQ(boxes[2].code, uint32_t{'C'});
  EXPECT_EQ(boxes[2].separator, 1);

  // Borders and shadows are held to what the letterer can draw in reasonable time.
  TextStyle heavy = style;
  heavy.decoration.nFlags = 3;
  heavy.decoration.widthBorder = 1u << 30;
  heavy.decoration.rgbaBorder = 0xFF000000;
  heavy.decoration.ptShadowX = 1 << 30;
  heavy.decoration.rgbaShadow = 0xFF000000;
  std::unique_ptr<MovenaGL::MGLImage> bounded(MGLSpriteTextStyle::CreateTextImage(offset, heavy, L"A", nullptr));
  ASSERT_NE(bounded, nullptr);
  ASSERT_EQ(bounded->GetImageInfo(&info), 0);
  // One glyph of 10, a border held to 32 on both sides and a shadow shift held to 256 make 330.
  EXPECT_EQ(info.width, 10u + 2 * 32 + 256);

  // Nothing visible: no image, no boxes.
  for (const wchar_t *text : {L"", L"   ", static_cast<const wchar_t *>(nullptr)}) {
    // Stale entries are put back before each text, so an empty vector afterwards shows that the
    // call cleared it.
    boxes.resize(2);
    EXPECT_EQ(MGLSpriteTextStyle::CreateTextImage(offset, style, text, &boxes), nullptr);
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(TextStyleTest, CreateTextImageAppliesTheBodyColour) {
  MovenaGL::MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace);
  TextStyle style;
  style.context.rectWritable = {0, 0, 99, 99};
  ReadStyle(style, R"(<text color="0x808080" transparency="128"/>)");
  int32_t offset[2];
  std::unique_ptr<MovenaGL::MGLImage> image(MGLSpriteTextStyle::CreateTextImage(offset, style, L"A", nullptr));
  ASSERT_NE(image, nullptr);
  uint32_t argb = 0;
  ASSERT_EQ(MovenaGL::MGLImage::GetPixel(image.get(), &argb, 3, 3), 0);
  EXPECT_NEAR(static_cast<int>(argb >> 24), 127, 1);
  // The stored body colour is already multiplied by its opacity. Multiplying it again while
  // drawing would give about 0x20 here.
  EXPECT_NEAR(static_cast<int>(argb & 0xFF), 0x40, 1);
}

}  // namespace

namespace {

// Vertical writing fills the box from its right edge, column by column to the left.
TEST_F(TextStyleTest, VerticalTextStartsAtTheRightEdge) {
  MovenaGL::MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace);
  TextStyle style;
  style.font.nSize = 20;  // the face's wide glyphs are 20 across
  // 41 rows hold two glyphs of 20 and leave one row over, which is what the justification below
  // spreads.
  style.context.rectWritable = {100, 0, 199, 40};  // two glyphs a column
  style.context.flagVertical = 1;
  int32_t offset[2] = {-1, -1};
  std::vector<MovenaGL::MGLLetterBox> boxes;
  std::unique_ptr<MovenaGL::MGLImage> image(
      MGLSpriteTextStyle::CreateTextImage(offset, style, L"\u3042\u3044\u3046\u3048", &boxes));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(boxes.size(), 4u);
  // The first column starts at 199 + 1 - 20 = 180 and the next one 20 further left.
  const float columns[4] = {180, 180, 160, 160};
  // In the first column the second glyph moves from 20 to 21 and ends on row 40. The last column
  // ends the text and keeps its natural spacing.
  const float rows[4] = {0, 21, 0, 20};  // a full column is justified: its last glyph ends at the bottom
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].x, columns[i]) << i;
    EXPECT_EQ(boxes[i].y, rows[i]) << i;
  }
  EXPECT_EQ(offset[0], 160) << "the image starts at the left column";
}

}  // namespace
