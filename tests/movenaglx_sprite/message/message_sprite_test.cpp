// The message sprite's state, atlas and markup layout.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "message/message_test_support.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "sprite/sprite_test_support.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_map.h"
#include "system/string/s_string_parser.h"

namespace {

using MovenaGL::MGLSpriteMessage;
using message_test::MessageTest;

using MessageSpriteTest = MessageTest;

// Ruby is 40 % of the font size, rounded down: 16 gives 6.4 and so 6, 25 gives 10 and 5 gives 2.
TEST_F(MessageSpriteTest, NewMessageIsEmptyAndRubyFollowsTheFontSize) {
  MGLSpriteMessage message;
  EXPECT_FALSE(message.IsMessagePending());
  EXPECT_EQ(message.GetMessageCharacterCount(), 0);
  // Filled with sevens to show that a message without items returns false and leaves the caller's
  // rectangle untouched.
  MovenaGL::MGLSpriteRect rect{7, 7, 7, 7};
  EXPECT_FALSE(message.GetCircumscribedRect(&rect));
  EXPECT_EQ(rect.left, 7);
  EXPECT_EQ(std::wstring(message.GetStyle().font.strFace), L"Default");
  // Entry 1 is the focus look of a link, red by default.
  EXPECT_EQ(message.GetStyle().decoLink[1].rgbaBody, 0xFFFF0000u);

  struct RubyRow {
    uint32_t size, ruby;
  } rows[] = {{16, 6}, {25, 10}, {5, 2}};
  for (const RubyRow &row : rows) {
    message.SetTextStyle(Style(row.size, 100, 100));
    MGLSpriteMessage::FontStyle ruby{};
    message.GetRubyFontStyle(&ruby);
    EXPECT_EQ(ruby.nSize, row.ruby) << row.size;
    EXPECT_EQ(std::wstring(ruby.strFace), L"Default");
  }
}

// A glyph takes one more pixel on each side. In 64 pixels a width of 62 just fits and 63 does not.
// Two of 30 need 32 each and share a shelf, the second at 32 + 1 = 33. Two of 31 need 66, so the
// second starts a shelf below the first one's 22 rows, at y 23.
TEST_F(MessageSpriteTest, AtlasPacksShelvesWithABorder) {
  struct AtlasRow {
    const char *name;
    int32_t w, h;
    int count;
    int32_t expected[2][2];  // x, y of each; -1: kept out
  } rows[] = {
      {"too wide", 63, 10, 1, {{-1, -1}}},
      {"just fits", 62, 10, 1, {{1, 1}}},
      {"two share a shelf", 30, 20, 2, {{1, 1}, {33, 1}}},
      {"second starts a shelf", 31, 20, 2, {{1, 1}, {1, 23}}},
  };
  for (const AtlasRow &row : rows) {
    MGLSpriteMessage::CharacterAtlas atlas;
    // A new atlas for each row, so no packing carries over from the row before.
    ASSERT_EQ(atlas.Resize(64, 64), 0);
    MovenaGL::MGLImageObject *source = nullptr;
    std::unique_ptr<MovenaGL::MGLImage> glyph(sprite_test::MakeSolidImage(row.w, row.h, 0xFFFFFFFF));
    for (int i = 0; i < row.count; ++i) {
      // The caller owns the returned object; null means that the glyph did not fit.
      std::unique_ptr<MovenaGL::MGLImageObject> placed(atlas.AddGlyph(glyph.get()));
      if (row.expected[i][0] < 0) {
        EXPECT_EQ(placed, nullptr) << row.name;
        continue;
      }
      ASSERT_NE(placed, nullptr) << row.name;
      MovenaGL::MGLRect rect{};
      // Yields the shared atlas image and fills rect with the glyph's own area in it, without the
      // border.
      MovenaGL::MGLImageObject *from = placed->GetReferenceSource(&rect, 0);
      EXPECT_NE(from, nullptr) << row.name;
      if (source != nullptr) {
        EXPECT_EQ(from, source) << row.name;  // one source: one batch
      }
      source = from;
      EXPECT_EQ(rect.x, row.expected[i][0]) << row.name << " " << i;
      EXPECT_EQ(rect.y, row.expected[i][1]) << row.name << " " << i;
      EXPECT_EQ(rect.width, row.w) << row.name;
    }
  }
  // A full atlas refuses.
  MGLSpriteMessage::CharacterAtlas small;
  ASSERT_EQ(small.Resize(16, 16), 0);
  std::unique_ptr<MovenaGL::MGLImage> tall(sprite_test::MakeSolidImage(4, 10, 0xFFFFFFFF));
  std::unique_ptr<MovenaGL::MGLImageObject> first(small.AddGlyph(tall.get()));
  EXPECT_NE(first, nullptr);
  // The first glyph left a shelf 6 wide and 12 high. This one needs 16 by 12: beside the first it
  // would pass the width, and on a new shelf it would reach row 24 of 16.
  std::unique_ptr<MovenaGL::MGLImage> wide(sprite_test::MakeSolidImage(14, 10, 0xFFFFFFFF));
  EXPECT_EQ(std::unique_ptr<MovenaGL::MGLImageObject>(small.AddGlyph(wide.get())), nullptr);
}

// The 3 by 2 glyph lands at (1, 1), so glyph and ring together cover x 0 to 4 and y 0 to 3.
TEST_F(MessageSpriteTest, AtlasRingRepeatsTheGlyphEdges) {
  // A filtering renderer reads one texel past the glyph: there it finds the glyph's edge, as an
  // image of its own gives it, and past the ring the atlas stays empty.
  MGLSpriteMessage::CharacterAtlas atlas;
  ASSERT_EQ(atlas.Resize(8, 8), 0);
  std::unique_ptr<MovenaGL::MGLImage> glyph(sprite_test::MakeSolidImage(3, 2, 0));
  for (int32_t y = 0; y < 2; ++y) {
    // Gives the six pixels the alphas 10 to 60, all different, so a ring pixel copied from the
    // wrong neighbour is noticed.
    for (int32_t x = 0; x < 3; ++x) sprite_test::SetPixelAlpha(glyph.get(), x, y, static_cast<uint8_t>(10 * (y * 3 + x + 1)));
  }
  std::unique_ptr<MovenaGL::MGLImageObject> placed(atlas.AddGlyph(glyph.get()));
  ASSERT_NE(placed, nullptr);
  MovenaGL::MGLImageBufferInfo info{};
  const auto *pixels = static_cast<const uint8_t *>(atlas.image.LockBuffer(&info, MovenaGL::lockRead, nullptr));
  ASSERT_NE(pixels, nullptr);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      // Rows are pitchLine bytes apart, which need not be 4 times the width. The fourth byte of a
      // pixel is its alpha.
      const uint8_t *pixel = pixels + static_cast<int64_t>(info.pitchLine) * y + 4 * x;
      const bool inRing = x <= 4 && y <= 3;
      // Maps a ring position to the nearest glyph pixel: (4, 3) gives (2, 1) and so alpha 60, and
      // (0, 0) gives the first pixel with alpha 10.
      const int32_t gx = std::clamp(x - 1, 0, 2), gy = std::clamp(y - 1, 0, 1);
      EXPECT_EQ(pixel[3], inRing ? 10 * (gy * 3 + gx + 1) : 0) << x << "," << y;
    }
  }
  atlas.image.UnlockBuffer(MovenaGL::lockRead);
}

TEST_F(MessageSpriteTest, AtlasHoldsTheGlyphsAndSurvivesItsOwnSize) {
  auto message = MakeMessage();
  message->SetCharacterAtlas(64, 64);
  message->AddMessageText(L"AB");
  ASSERT_EQ(message->GetItemCount(), 2u);
  const MGLSpriteMessage::CharacterAtlas *atlas = message->GetAtlas();
  ASSERT_NE(atlas, nullptr);
  // Two 10-pixel letters with their borders take 12 columns each. The second glyph therefore
  // begins at 12 + 1 = 13, which is checked below.
  EXPECT_EQ(atlas->cursorX, 24);
  message->SetCharacterAtlas(64, 64);  // the same size keeps the packing
  EXPECT_EQ(message->GetAtlas()->cursorX, 24);
  MovenaGL::MGLRect rect{};
  EXPECT_NE(Item(*message, 1).image->GetReferenceSource(&rect, 0), nullptr);
  EXPECT_EQ(rect.x, 13);

  // The speed ratio is a setting and outlives ClearMessage, while the items, the atlas packing and
  // the pen all go back to their start.
  message->SetMessageSpeedRatio(512);
  message->AddMessageText(L"C");
  message->ClearMessage();
  EXPECT_EQ(message->GetItemCount(), 0u);
  EXPECT_EQ(message->GetAtlas()->cursorX, 0);
  EXPECT_EQ(message->GetSpeedRatio(), 512u);
  int32_t pen[2] = {-1, -1};
  message->GetNextMessagePoint(pen);
  EXPECT_EQ(pen[0], 0);
  EXPECT_EQ(pen[1], 0);

  // A buffer that cannot be made leaves no atlas.
  message->SetCharacterAtlas(0, 64);
  EXPECT_EQ(message->GetAtlas(), nullptr);
}

TEST_F(MessageSpriteTest, FontSizesAndLineHeights) {
  // Inside the element: "A" then a line break then "B"; the glyph's height is the size and
  // the line step is the line height.
  struct SizeRow {
    const wchar_t *attributes;
    // The glyph height, 0 where nothing is drawn, and the distance from "A" down to "B".
    int32_t size, lineStep;
  } rows[] = {
      {L"size=\"200%\"", 32, 32},
      {L"size=\"+4\"", 20, 20},
      {L"size=\"12\"", 12, 16},
      {L"size=\" 2 4px\"", 24, 24},
      {L"line_height=\"150%\"", 16, 24},
      {L"size=\"-20\"", 0, 16},
      {L"size=\"-9223372036854775808%\"", 0, 16},  // no overflow: the number is held to 32 bits
  };
  for (const SizeRow &row : rows) {
    auto message = MakeMessage(16);
    message->AddMessageXML((std::wstring(L"<font ") + row.attributes + L">A<br/>B</font>C").c_str());
    if (row.size == 0) {
      // Just the "C" after the element remains, as it is back at size 16.
      EXPECT_EQ(message->GetItemCount(), 1u) << row.attributes;  // a size of nothing draws nothing
      continue;
    }
    ASSERT_EQ(message->GetItemCount(), 3u) << row.attributes;
    EXPECT_EQ(Item(*message, 0).size[1], row.size) << row.attributes;
    EXPECT_EQ(Item(*message, 1).position[1] - Item(*message, 0).position[1], row.lineStep) << row.attributes;
    EXPECT_EQ(Item(*message, 2).size[1], 16) << row.attributes;  // restored after the element
  }
}

// The letters are 8 pixels wide, and the border adds its width on both sides. The message's own
// border of 1 gives "C" a width of 10, the hexadecimal "10" gives "B" 8 + 32 = 40, and the
// oversized value on "D" is cut to 32 and gives 72.
TEST_F(MessageSpriteTest, FontColoursAreHexadecimal) {
  auto message = std::make_unique<MGLSpriteMessage>();
  auto style = Style(16, 640, 400);
  style.decoration.nFlags = MovenaGL::MGLLetteringDecoration::flagBorder;
  style.decoration.widthBorder = 1;
  message->SetTextStyle(style);
  message->AddMessageXML(L"<font body_argb=\"FF00FF00\" border_argb=\"FF0000FF\" border_width=\"2\">A</font>"
                         L"<font border_argb=\"FF0000FF\" border_width=\"10\">B</font>C"
                         L"<font border_width=\"FFFFFFFF\">D</font>");
  ASSERT_EQ(message->GetItemCount(), 4u);
  MovenaGL::MGLImageBufferInfo wide{};
  ASSERT_EQ(Item(*message, 3).image->GetImageInfo(&wide), 0);
  EXPECT_EQ(wide.width, 8u + 2 * 32);  // a border is held to 32 pixels: each pixel is a pass
  MovenaGL::MGLImageBufferInfo first{}, second{}, plain{};
  ASSERT_EQ(Item(*message, 0).image->GetImageInfo(&first), 0);
  ASSERT_EQ(Item(*message, 1).image->GetImageInfo(&second), 0);
  ASSERT_EQ(Item(*message, 2).image->GetImageInfo(&plain), 0);
  EXPECT_EQ(plain.width, 8u + 2);
  EXPECT_EQ(first.width, 8u + 2 * 2);
  EXPECT_EQ(second.width, 8u + 2 * 16);  // "10" is sixteen pixels
  uint32_t argb = 0;
  // With a border of 2 the body of "A" covers columns 2 to 9, so column 4 shows the body colour
  // and not the border.
  ASSERT_EQ(MovenaGL::MGLImage::GetPixelARGB(Item(*message, 0).image.get(), &argb, 4, 8), 0);
  EXPECT_EQ(argb, 0xFF00FF00u);
  // The colours and the border width of the elements end with them; the message's decoration is as
  // it was set.
  EXPECT_EQ(message->GetDecoration().rgbaBody, 0xFFFFFFFFu);
  EXPECT_EQ(message->GetDecoration().widthBorder, 1u);
}

// A break marks the next letter with 2, a space or an ideographic space with 1. The marks sit on
// the letter that follows, and the blanks make no items.
TEST_F(MessageSpriteTest, SeparatorsComeFromBlanksAndBreaks) {
  auto message = MakeMessage(16);
  message->AddMessageXML(L"A<br/>B C\u3000D");
  ASSERT_EQ(message->GetItemCount(), 4u);
  EXPECT_EQ(Item(*message, 0).separatorBefore, 0);
  EXPECT_EQ(Item(*message, 1).separatorBefore, 2);
  EXPECT_EQ(Item(*message, 1).position[0], 0);
  EXPECT_EQ(Item(*message, 1).position[1], 16);
  EXPECT_EQ(Item(*message, 2).separatorBefore, 1);
  EXPECT_EQ(Item(*message, 3).separatorBefore, 1);
  EXPECT_EQ(Item(*message, 3).charCode, int32_t{'D'});
  // The plain text keeps the blanks but has nothing in place of the break.
  EXPECT_EQ(std::wstring(message->GetPlainText().GetWideCharArray()), L"AB C\u3000D");
}

// "ABC" take 50 ms each and "D" the style's 10, which makes 160; the wait moves the next start to
// 660. The end stays where "D" finishes fading, 160 + 100 = 260.
TEST_F(MessageSpriteTest, SpeedAndWaitSetStartTimes) {
  auto message = MakeMessage(16);
  MGLSpriteMessage::ViewActionStyle action;
  action.msecPerChar = 10;
  action.msecFade = 100;
  message->SetViewActionStyle(action);
  message->AddMessageXML(L"<speed ms_per_char=\"50\">ABC</speed>D<wait time=\"500\"/>");
  ASSERT_EQ(message->GetItemCount(), 4u);
  const uint32_t expected[] = {0, 50, 100, 150};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Item(*message, i).timeStart, expected[i]) << i;
  EXPECT_EQ(message->GetTimeNext(), 660u);
  EXPECT_EQ(message->GetTimeEnd(), 260u);  // the wait alone does not move the end
  message->AddMessageText(L"E");
  EXPECT_EQ(Item(*message, 4).timeStart, 660u);
  // "E" starts after the wait at 660. Its 10 ms and the fade of 100 bring the end to 770.
  EXPECT_EQ(message->GetTimeEnd(), 770u);
  EXPECT_TRUE(message->IsMessagePending());
  message->FlushMessage();
  EXPECT_FALSE(message->IsMessagePending());
}

// Each of the three readings gets a third of the 30-pixel base, so their centres lie at 5, 15 and
// 25. A reading glyph is 12 high, 40 % of the base size.
TEST_F(MessageSpriteTest, RubyCentresOnShares) {
  auto message = MakeMessage(30);
  message->AddMessageXML(L"<ruby reading=\"abc\">\u6F22</ruby>");
  ASSERT_EQ(message->GetItemCount(), 4u);
  const MGLSpriteMessage::MessageItem &base = Item(*message, 0);
  EXPECT_EQ(base.size[0], 30);
  for (uint32_t i = 0; i < 3; ++i) {
    const MGLSpriteMessage::MessageItem &ruby = Item(*message, 1 + i);
    EXPECT_EQ(ruby.isRuby, 1);
    EXPECT_EQ(ruby.position[1], base.position[1]);
    EXPECT_EQ(ruby.position[0] + ruby.size[0] / 2 - base.position[0], int32_t(5 + 10 * i)) << i;
    EXPECT_EQ(ruby.size[1], 12);
  }
  EXPECT_EQ(message->GetTimeNext(), 0u);
}

TEST_F(MessageSpriteTest, LinesAlignInsideTheWritableRectangle) {
  auto message = MakeMessage(20, 640, 400);
  message->AddMessageXML(L"<center>AAAAAAAAAA</center>");
  ASSERT_EQ(message->GetItemCount(), 10u);
  EXPECT_EQ(Item(*message, 0).position[0], 269);  // (639 - 100 - 0) / 2
  int32_t pen[2];
  message->GetNextMessagePoint(pen);
  EXPECT_EQ(pen[0], 369);  // the pen follows the aligned text

  auto right = MakeMessage(20, 640, 400);
  right->AddMessageXML(L"<font align=\"right\">AA<br/>A</font>");
  // The inner right edge is 639. Two letters of 10 start at 619, and the single one on the second
  // line starts at 629.
  EXPECT_EQ(Item(*right, 0).position[0], 619);
  EXPECT_EQ(Item(*right, 2).position[0], 629);

  // Vertical centring of the whole message: text 0..99 in a rectangle 0..399.
  auto centred = std::make_unique<MGLSpriteMessage>();
  auto style = Style(25, 640, 400);
  // Centres the text block as a whole, after the lines have been laid out: (399 - 99) / 2 moves
  // the first line to 150, and the fourth follows 75 lower at 225.
  style.boxAlign = 0x20;
  centred->SetTextStyle(style);
  centred->AddMessageXML(L"A<br/>A<br/>A<br/>A");
  ASSERT_EQ(centred->GetItemCount(), 4u);
  EXPECT_EQ(Item(*centred, 0).position[1], 150);
  EXPECT_EQ(Item(*centred, 3).position[1], 225);
}

// Six letters fill 60 of 100 pixels. The phrase needs 50 more and would break after its fourth
// letter, so all five letters go to the start of the second line.
TEST_F(MessageSpriteTest, PhraseMovesWholeToTheNextLine) {
  auto message = MakeMessage(20, 100, 200);
  message->AddMessageXML(L"AAAAAA<phrase>BBBBB</phrase>");
  ASSERT_EQ(message->GetItemCount(), 11u);
  EXPECT_EQ(Item(*message, 6).position[0], 0);
  EXPECT_EQ(Item(*message, 6).position[1], 20);
  EXPECT_EQ(Item(*message, 10).position[1], 20);

  auto fits = MakeMessage(20, 100, 200);
  fits->AddMessageXML(L"AA<phrase>BBB</phrase>");
  // 20 + 30 pixels fit, so the phrase stays behind the text on the first line.
  EXPECT_EQ(Item(*fits, 2).position[0], 20);
  EXPECT_EQ(Item(*fits, 2).position[1], 0);
}

TEST_F(MessageSpriteTest, DeepMarkupFinishes) {
  // Nested phrases crossing a line end: only the outermost lays out again.
  std::wstring nested = L"AAAAAA";
  // If every level laid its content out a second time, the work would double with each of the 40
  // levels, to about 2 to the power 40 passes. The time limit below catches that.
  for (int i = 0; i < 40; ++i) nested += L"<phrase>";
  nested += L"BBBBB";
  for (int i = 0; i < 40; ++i) nested += L"</phrase>";
  auto message = MakeMessage(20, 100, 200);
  const auto start = std::chrono::steady_clock::now();
  message->AddMessageXML(nested.c_str());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_EQ(message->GetItemCount(), 11u);
  EXPECT_EQ(Item(*message, 6).position[1], 20);

  // 300 nested phrases built by hand (the parser stops at its own depth): layout stops at 256.
  SSystem::SXMLDocument root;
  SSystem::SXMLDocument *at = &root;
  for (int i = 0; i < 300; ++i) at = at->AddElement(L"phrase");
  // The letter sits below the 300th phrase and so beyond the layout's limit, which is why no item
  // is expected.
  at->AddTextElement(L"Z");
  auto deep = MakeMessage(20, 100, 200);
  deep->AddMessageElement(&root);
  EXPECT_EQ(deep->GetItemCount(), 0u);
  std::wstring parsed;
  for (int i = 0; i < 300; ++i) parsed += L"<phrase>";
  parsed += L"Z";
  deep->AddMessageXML(parsed.c_str());  // finishes, whatever part was parsed
}

// A link's text becomes one item for all its letters. The item has no image of its own; the three
// looks and the hit rectangles hang on its link part.
TEST_F(MessageSpriteTest, LinkItemsCarryHitRectsAndThreeLooks) {
  auto message = MakeMessage(16, 200, 200);
  MGLSpriteMessage::ViewActionStyle action;
  action.msecFade = 300;
  message->SetViewActionStyle(action);
  message->AddMessageXML(L"<a href=\"http://example.com/\">ab</a><a>no text<b/></a><a><b>x</b></a>");
  // The second link's text is its first text child; the third has none.
  ASSERT_EQ(message->GetItemCount(), 2u);
  const MGLSpriteMessage::MessageItem &link = Item(*message, 0);
  ASSERT_NE(link.link, nullptr);
  EXPECT_EQ(link.image, nullptr);
  ASSERT_EQ(link.link->hitRects.size(), 1u);
  const MovenaGL::MGLSpriteRect r = link.link->hitRects[0];
  // Two letters of 8 by 16 pixels, with inclusive corners: 0 to 15 both ways.
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 15);
  EXPECT_EQ(r.bottom, 15);
  ASSERT_NE(link.link->imageNormal, nullptr);
  ASSERT_NE(link.link->imageFocus, nullptr);
  ASSERT_NE(link.link->imagePushing, nullptr);
  uint32_t normal = 0, focus = 0, underline = 0;
  ASSERT_EQ(MovenaGL::MGLImage::GetPixelARGB(link.link->imageNormal.get(), &normal, 2, 2), 0);
  ASSERT_EQ(MovenaGL::MGLImage::GetPixelARGB(link.link->imageFocus.get(), &focus, 2, 2), 0);
  EXPECT_EQ(normal, 0xFF0000FFu);
  EXPECT_EQ(focus, 0xFFFF0000u);
  // No time per character is set, so the end is the fade alone.
  EXPECT_EQ(message->GetTimeEnd(), 300u);
  EXPECT_TRUE(message->IsMessagePending());
  // Row 14 below the second letter belongs to the underline, drawn in the colour of the normal
  // look.
  ASSERT_EQ(MovenaGL::MGLImage::GetPixelARGB(link.link->imageNormal.get(), &underline, 12, 14), 0);
  EXPECT_EQ(underline, 0xFF0000FFu);
}

TEST_F(MessageSpriteTest, LinkUnderlineBelowTheGlyphsGrowsTheImage) {
  auto message = MakeMessage(16, 200, 200);
  auto style = Style(16, 200, 200);
  // The line step is larger than the font, so the glyphs no longer begin at the top of the line.
  style.context.pitchLine = 24;
  message->SetTextStyle(style);
  message->AddMessageXML(L"<a href=\"mailto:a@b\">ab</a>");
  ASSERT_EQ(message->GetItemCount(), 1u);
  const MGLSpriteMessage::MessageItem &link = Item(*message, 0);
  ASSERT_EQ(link.link->hitRects.size(), 1u);
  // The hit rectangle spans the whole line step of 24 rows, not just the rows of the glyphs.
  EXPECT_EQ(link.link->hitRects[0].bottom, 23);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(link.link->imageNormal->GetImageInfo(&info), 0);
  // The glyphs sit on the line's baseline (rows 6..21), the underline one row below them.
  EXPECT_EQ(info.height, 17u);
  uint32_t underline = 0;
  // Row 16 is the last of the 17: sixteen glyph rows, then the underline.
  ASSERT_EQ(MovenaGL::MGLImage::GetPixelARGB(link.link->imageNormal.get(), &underline, 3, 16), 0);
  EXPECT_EQ(underline, 0xFF0000FFu);
  MovenaGL::MGLSpriteRect rect{};
  ASSERT_TRUE(message->GetCircumscribedRect(&rect));
  // The image starts at row 6 and is 17 rows high, so it ends at 22. This rectangle follows the
  // image, where the hit rectangle goes on to 23.
  EXPECT_EQ(rect.bottom, 22);
}

// A skin double: one style element from a document, one image through the resource table.
class MessageSkinDouble : public MovenaGL::MGLSkinManager {
 public:
  MessageSkinDouble() {
    message_test::ParseElementText(document_,
                                   "<style><font size=\"30\"/><arrange width=\"300\" height=\"300\"/></style>",
                                   L"style");
    SetResource(L"heart", sprite_test::MakeSolidImage(12, 14, 0xFFFF0000));
    // An object that is not an image, so that an xfont naming it has a resource to find but
    // nothing to draw.
    SetResource(L"sound", new MovenaGL::MGLObject);
  }
  // Knows the single id "big"; any other gives null, which stands for a style the skin does not
  // have. The returned element belongs to document_.
  SSystem::SXMLDocument *FindStyle(const wchar_t *id) override {
    return std::wstring(id) == L"big" ? document_.FindElement(SSystem::SXMLDocument::xmlTag, L"style") : nullptr;
  }

 private:
  // Keeps the parsed style alive for as long as the skin exists, since FindStyle hands out
  // pointers into it.
  SSystem::SXMLDocument document_;
};

// Without a skin an unknown style still lays out its content in the current font. With one, the
// pen runs 0, 8, 23, 35, 75: an 8-pixel "A", a 15-pixel "A" at size 30, a heart 12 wide, a heart
// with pitch 40, then "B".
TEST_F(MessageSpriteTest, StyleAndExtensionGlyphsComeFromTheSkin) {
  MessageSkinDouble skin;
  auto message = MakeMessage(16, 200, 200);
  message->AddMessageXML(L"<style id=\"big\">A</style><xfont id=\"heart\" offset_y=\"2\"/><style id=\"x\">B</style>");
  EXPECT_EQ(message->GetItemCount(), 2u);  // no skin attached: the styles lay out, xfont nothing
  message->ClearMessage();
  message->AttachSkin(&skin);
  message->AddMessageXML(L"A<style id=\"big\">A</style><xfont id=\"heart\" offset_y=\"2\"/>"
                         L"<xfont id=\"missing\"/><xfont id=\"sound\"/><xfont id=\"heart\" pitch=\"40\"/>B");
  // The missing id and the resource that is not an image add no item and do not move the pen.
  ASSERT_EQ(message->GetItemCount(), 5u);
  EXPECT_EQ(Item(*message, 1).size[1], 30);
  EXPECT_EQ(Item(*message, 1).position[0], 8);  // the pen stays where it was
  EXPECT_EQ(Item(*message, 2).position[0], 23);
  EXPECT_EQ(Item(*message, 2).offset[1], 2);
  EXPECT_EQ(Item(*message, 2).size[0], 12);
  EXPECT_EQ(Item(*message, 3).position[0], 35);
  EXPECT_EQ(Item(*message, 4).position[0], 75);
  EXPECT_EQ(Item(*message, 4).size[1], 16);  // the current font comes back after the element
  EXPECT_EQ(message->GetStyle().font.nSize, 30u);  // but the message style changed for good

  // The skin's style replaces the message's gradation inside the element; the lettering after
  // it goes on with the colours it had before.
  MovenaGL::MGLSpriteTextStyle::TextStyle graded = Style(16, 200, 200);
  // The style refers to this array by pointer, so it stays in scope while the style is set and its
  // colours are compared.
  const uint32_t colours[2] = {0xFF102030, 0xFF405060};
  graded.decoration.gradationColors = colours;
  graded.decoration.gradationCount = 2;
  message->SetTextStyle(graded);
  message->ClearMessage();
  message->AddMessageXML(L"<style id=\"big\">A</style>B");
  MGLSpriteMessage::LetteringState state;
  // Taken after "B", so it shows the state that lettering continues with once the element has
  // closed.
  message->GetLetteringState(&state);
  ASSERT_EQ(state.decoration.gradationCount, 2u);
  EXPECT_EQ(state.decoration.gradationColors[0], colours[0]);
  EXPECT_EQ(state.decoration.gradationColors[1], colours[1]);
  // Detached while both the skin and the message still exist.
  message->AttachSkin(nullptr);
}

// An extension glyph advances the pen by its pitch; one that would pass the line's end starts
// the next line (column) at the indent, and the pen goes on behind it there.
TEST_F(MessageSpriteTest, AnExtensionGlyphPastTheLineEndStartsTheNextLine) {
  std::unique_ptr<MovenaGL::MGLImage> heart(sprite_test::MakeSolidImage(12, 14, 0xFFFF0000));
  const struct {
    const char *name;
    bool vertical;
    int32_t pitch;
    bool wraps;
  } rows[] = {
      {"fits the line", false, 20, false},
      {"passes the right edge", false, 40, true},
      {"fits the column", true, 10, false},
      {"passes the bottom", true, 40, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    MovenaGL::MGLSpriteTextStyle::TextStyle style = Style(16, 48, 48);  // right and bottom 47
    // Columns and lines are 20 apart, and the indent of 3 differs from both 0 and the pen, so the
    // start of a wrapped line can be told from the other positions.
    style.context.pitchLine = 20;
    style.context.widthIndent = 3;
    style.context.flagVertical = row.vertical ? 1 : 0;
    auto message = std::make_unique<MGLSpriteMessage>();
    message->SetTextStyle(style);
    message->AddMessageXML(L"AA");
    MGLSpriteMessage::LetteringState before;
    message->GetLetteringState(&before);
    // The pen is read back instead of computed, so the expectations hold for whatever room the two
    // letters took.
    const int32_t x = before.context.penX, y = before.context.penY;
    const uint32_t count = message->GetItemCount();
    message->AddExtensionGlyph(heart.get(), row.pitch, 1, 2);
    ASSERT_EQ(message->GetItemCount(), count + 1);
    const MGLSpriteMessage::MessageItem &glyph = Item(*message, count);
    // The item's box is the pitch in both directions; the 12 by 14 size of the image does not
    // enter it.
    EXPECT_EQ(glyph.size[0], row.pitch);
    EXPECT_EQ(glyph.size[1], row.pitch);
    EXPECT_EQ(glyph.offset[0], 1);
    EXPECT_EQ(glyph.offset[1], 2);
    MGLSpriteMessage::LetteringState after;
    message->GetLetteringState(&after);
    if (!row.vertical) {
      // Checks the row against the real pen: a row that no longer crosses the edge fails here
      // instead of testing the other branch unnoticed.
      ASSERT_EQ(x + row.pitch > 47, row.wraps);
      // On a wrap the glyph starts at the indent one line step lower, and the pen continues behind
      // it on that line.
      EXPECT_EQ(glyph.position[0], row.wraps ? 3 : x);
      EXPECT_EQ(glyph.position[1], row.wraps ? y + 20 : y);
      EXPECT_EQ(after.context.penX, glyph.position[0] + row.pitch);
      EXPECT_EQ(after.context.penY, glyph.position[1]);
    } else {
      ASSERT_EQ(y + row.pitch > 47, row.wraps);
      // Vertical columns run from right to left, so the next one is 20 to the left and starts at
      // the indent from the top.
      EXPECT_EQ(glyph.position[0], row.wraps ? x - 20 : x);
      EXPECT_EQ(glyph.position[1], row.wraps ? 3 : y);
      EXPECT_EQ(after.context.penX, glyph.position[0]);
      EXPECT_EQ(after.context.penY, glyph.position[1] + row.pitch);
    }
  }
}

// A skin whose style look-up ticks the message, as the sprite tree's thread may while a message
// is being laid out.
class TickingSkin : public MovenaGL::MGLSkinManager {
 public:
  // Null except while a driver lays out, so look-ups at any other time do not move the clock.
  MGLSpriteMessage *message = nullptr;
  SSystem::SXMLDocument *FindStyle(const wchar_t *) override {
    // Runs in the middle of a layout, when the letters before the style element are placed and
    // those after it are not.
    if (message != nullptr) message->OnTimer(1000);
    return nullptr;
  }
};

// Both ways into the layout get the same markup, whose style element calls back into the skin
// halfway. With an atlas the tick of 1000 ms must have no effect.
TEST_F(MessageSpriteTest, TheClockWaitsWhileAnyLayoutFillsTheAtlas) {
  struct Driver {
    const char *name;
    // Takes the message and the parsed markup; a driver uses what it needs. Lambdas without
    // captures convert to this plain pointer.
    void (*lay)(MGLSpriteMessage &, const SSystem::SXMLDocument &);
  };
  const Driver drivers[] = {
      {"added markup", [](MGLSpriteMessage &m, const SSystem::SXMLDocument &) {
         m.AddMessageXML(L"AB<style id=\"t\"/>CD");
       }},
      {"an element laid out by a script bridge",
       [](MGLSpriteMessage &m, const SSystem::SXMLDocument &markup) { m.LayoutElement(&markup); }},
  };
  for (const Driver &driver : drivers) {
    // Declared before the message and so destroyed after it.
    TickingSkin skin;
    auto message = MakeMessage(16, 400, 400);
    MGLSpriteMessage::ViewActionStyle action;
    action.msecPerChar = 100;
    message->SetViewActionStyle(action);
    message->SetCharacterAtlas(256, 256);
    message->AttachSkin(&skin);
    skin.message = message.get();
    SSystem::SXMLDocument markup;
    SSystem::SStringParser parser(L"AB<style id=\"t\"/>CD");
    SSystem::SStringMap entities;
    // Takes the parser's error reports without acting on them.
    SSystem::SParserErrorInterface ignore;
    markup.ParseElement(parser, entities, &ignore);
    driver.lay(*message, markup);
    // Disarmed at once, so the checks below see just the tick from inside the layout.
    skin.message = nullptr;
    EXPECT_EQ(message->GetItemCount(), 4u) << driver.name;
    // The tick did not advance the shown time, although the letters have start times up to 300 ms.
    EXPECT_EQ(message->GetTimeShown(), 0u) << driver.name;
    // Without an atlas nothing is filled, and the clock runs.
    message->ReleaseCharacterAtlas();
    message->ClearMessage();
    skin.message = message.get();
    driver.lay(*message, markup);
    skin.message = nullptr;
    EXPECT_GT(message->GetTimeShown(), 0u) << driver.name;
    message->AttachSkin(nullptr);
  }
}

TEST_F(MessageSpriteTest, StyleDocumentsFillTheMessageStyle) {
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *element = message_test::ParseElementText(
      document,
      "<style><font face=\"Mincho\" size=\"25\" bold=\"true\"/><ruby size=\"9\"/>"
      "<link><focus><text color=\"0x00FF00\" transparency=\"0\"/></focus></link>"
      "<action speed=\"40\"/></style>",
      L"style");
  ASSERT_NE(element, nullptr);
  MGLSpriteMessage::MessageStyle style;
  // Passed in beside the style and kept in scope for as long as the font names are read through
  // it.
  SSystem::SString face, rubyFace;
  MGLSpriteMessage::ReadStyleXML(style, face, rubyFace, element);
  EXPECT_EQ(std::wstring(style.font.strFace), L"Mincho");
  EXPECT_EQ(style.font.nSize, 25u);
  // The ruby element gives a size alone, so its face is the one of the main font.
  EXPECT_EQ(std::wstring(style.fontRuby.strFace), L"Mincho");
  EXPECT_EQ(style.fontRuby.nSize, 9u);
  EXPECT_EQ(style.fontRuby.nStyles, 2u);
  // The document changes just the focus look. The normal one keeps its blue, and a transparency of
  // 0 turns the given colour into a fully opaque one.
  EXPECT_EQ(style.decoLink[0].rgbaBody, 0xFF0000FFu);
  EXPECT_EQ(style.decoLink[1].rgbaBody, 0xFF00FF00u);
  EXPECT_EQ(style.viewAction.msecPerChar, 40);
  EXPECT_EQ(style.viewAction.msecFade, 0);
  // The action element names no zoom, and the full reader leaves both values at 0, where the base
  // reader below keeps the default of 1.
  EXPECT_EQ(style.viewAction.vZoom[0], 0.0f);
  EXPECT_EQ(style.viewAction.vZoom[1], 0.0f);

  // The base reader leaves the action; without a ruby child the ruby is 40 % of the font.
  MGLSpriteMessage::MessageStyle base;
  const SSystem::SXMLDocument *plain =
      message_test::ParseElementText(document, "<plain><font size=\"20\"/><action speed=\"9\"/></plain>", L"plain");
  MGLSpriteMessage::ReadBaseStyleXML(base, face, rubyFace, plain);
  // 40 % of 20. The action's speed of 9 is not taken over, so the time per character stays 0.
  EXPECT_EQ(base.fontRuby.nSize, 8u);
  EXPECT_EQ(base.viewAction.msecPerChar, 0);
  EXPECT_EQ(base.viewAction.vZoom[0], 1.0f);
}

TEST_F(MessageSpriteTest, SetTextFontLaysTheMarkupOutAgain) {
  auto message = MakeMessage(16, 400, 400);
  MGLSpriteMessage::ViewActionStyle action;
  action.msecPerChar = 20;
  message->SetViewActionStyle(action);
  message->AddMessageXML(L"AB<br/>C");
  // An alias to an empty name makes "Hollow" a face that cannot be used, so the list has to move
  // on to its second entry.
  MovenaGL::MGLFont::SetFontAlias(L"Hollow", L"");
  message->SetTextFont(L"Hollow;Default;Other", 24);
  ASSERT_EQ(message->GetItemCount(), 3u);
  EXPECT_EQ(Item(*message, 0).size[1], 24);
  // The line step follows the new size: "C" moves from row 16 to row 24.
  EXPECT_EQ(Item(*message, 2).position[1], 24);
  EXPECT_EQ(std::wstring(message->GetStyle().font.strFace), L"Default");
  // The letters had 20 ms each, but the new layout is shown at once and does not play again.
  EXPECT_FALSE(message->IsMessagePending());
  // The text comes back as markup written out anew, with every node on a line of its own.
  EXPECT_EQ(std::wstring(message->GetText().GetWideCharArray()), L"AB\r\n<br/>\r\nC\r\n");
}

// The new layout starts from the style's font, as one after clearing does: a font the lettering
// state left behind (bold, another size) is not carried into it.
TEST_F(MessageSpriteTest, SetTextFontLaysOutFromTheStyleFont) {
  auto message = MakeMessage(16, 400, 400);
  message->AddMessageXML(L"AB");
  MGLSpriteMessage::LetteringState state;
  message->GetLetteringState(&state);
  // Leaves a size and a weight behind that differ from the style, so that a carried-over font
  // would show in the new layout.
  state.fontStyle.nSize = 40;
  state.fontStyle.nStyles = MGLSpriteMessage::FontStyle::styleBold;
  message->SetLetteringState(state);
  MovenaGL::MGLFont::SetFontAlias(L"Hollow", L"");
  // A size of 0 keeps the style's own size of 16; just the face changes.
  message->SetTextFont(L"Hollow;Default", 0);
  ASSERT_EQ(message->GetItemCount(), 2u);
  EXPECT_EQ(Item(*message, 0).size[1], 16);
  MGLSpriteMessage::LetteringState after;
  message->GetLetteringState(&after);
  EXPECT_EQ(after.fontStyle.nSize, 16u);
  EXPECT_EQ(after.fontStyle.nStyles, 0u);
}

TEST_F(MessageSpriteTest, DuplicateCopiesTheMessageButNotTheSprite) {
  auto message = MakeMessage(16, 200, 200);
  // Belongs to the sprite and not to the message, so the copy is expected back at 0.
  message->SetPosition(100, 50);
  const uint32_t body[2] = {0xFF112233, 0xFF445566};
  const uint32_t focus[2] = {0xFF778899, 0xFFAABBCC};
  MGLSpriteMessage::MessageStyle graded;
  message->GetMessageStyle(&graded);
  // The message has colour arrays for the body and for the focus look. The checks below want equal
  // values at different addresses in the copy.
  graded.decoration.gradationColors = body;
  graded.decoration.gradationCount = 2;
  graded.decoLink[1].gradationColors = focus;
  graded.decoLink[1].gradationCount = 2;
  message->SetMessageStyle(graded);
  MGLSpriteMessage::FontStyle ruby{0, 7, L"RubyFace"};
  message->SetRubyFontStyle(ruby);
  message->AddMessageXML(L"A<a href=\"http://x/\">b</a>");
  // The point (9, 3) lies on "b", which covers columns 8 to 15. The returned value is left open;
  // what counts is the link state checked next.
  ASSERT_TRUE(message->OnMouseMove(9, 3, 0) || true);
  ASSERT_EQ(Item(*message, 1).link->state, 1);
  std::unique_ptr<MGLSpriteMessage> copy(static_cast<MGLSpriteMessage *>(message->Duplicate()));
  EXPECT_EQ(copy->GetParameter().vDst[0], 0.0);
  ASSERT_EQ(copy->GetItemCount(), 2u);
  // The hover does not travel with the copy: its link is back in the normal state and it has no
  // hovered link.
  EXPECT_EQ(Item(*copy, 1).link->state, 0);
  EXPECT_EQ(std::wstring(copy->GetStyle().fontRuby.strFace), L"RubyFace");
  // Different addresses show that the copy holds the face name itself; otherwise it would dangle
  // once the source is destroyed below.
  EXPECT_NE(copy->GetStyle().fontRuby.strFace, message->GetStyle().fontRuby.strFace);
  EXPECT_EQ(copy->GetHoverLink(), nullptr);
  EXPECT_NE(copy->GetStyle().decoration.gradationColors, message->GetStyle().decoration.gradationColors);
  EXPECT_NE(copy->GetStyle().decoLink[1].gradationColors, message->GetStyle().decoLink[1].gradationColors);
  message.reset();  // the copy owns its own references
  MovenaGL::MGLImageBufferInfo info{};
  EXPECT_EQ(Item(*copy, 0).image->GetImageInfo(&info), 0);
  EXPECT_EQ(std::wstring(copy->GetPlainText().GetWideCharArray()), L"Ab");
  const MGLSpriteMessage::MessageStyle &kept = copy->GetStyle();
  // Read after the source is gone, so the colours must come from arrays the copy owns.
  ASSERT_EQ(kept.decoration.gradationCount, 2u);
  EXPECT_EQ(kept.decoration.gradationColors[1], body[1]);
  ASSERT_EQ(kept.decoLink[1].gradationCount, 2u);
  EXPECT_EQ(kept.decoLink[1].gradationColors[1], focus[1]);
  copy->AddMessageXML(L"c");  // lettered with the kept gradation
  EXPECT_EQ(copy->GetItemCount(), 3u);
}

}  // namespace
