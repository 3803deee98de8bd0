// Drawing into the sprite's buffer: FillRect, DrawImage, AttachImage and DrawText, with the
// letter boxes the host's text layout export reads.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "bindings/lindrel/objects/sprite/sprite_text_layout.h"
#include "bindings/lindrel/objects/translation/translation_tables.h"
#include "sprite/sprite_method_fixture.h"
#include "tests/platform_sdl/fonts/font_test_files.h"

namespace {

using SpritePaintTest = spritetest::SpriteMethodFixture;

// A failed read is reported as a nonfatal failure here, so the calling test still runs on with
// whatever argb holds, which starts at 0.
uint32_t PaintPixel(BVSSprite &sprite, int32_t x, int32_t y) {
  uint32_t argb = 0;
  EXPECT_EQ(MovenaGL::MGLImage::GetPixelARGB(sprite.GetImage(), &argb, x, y), 0);
  return argb;
}


// Boxes of one pixel whose centres lie at the given points.
void PutLetterBoxes(BVSSprite &sprite, std::initializer_list<std::pair<float, float>> centres) {
  // The true asks for a layout to be made when the sprite has none; the 2048 box test passes an
  // empty list just to get one. Boxes are pushed straight into the vector, so the layout's
  // revision does not move here.
  BVSSpriteObjects::LegacySpriteTextLayout *layout = BVSSpriteObjects::FindSpriteTextLayout(sprite.GetNative(), true);
  for (const auto &centre : centres) {
    MovenaGL::MGLLetterBox box;
    box.code = 'a';
    // A centre of (2, 1) gives a box from (1.5, 0.5) to (2.5, 1.5). Halves are exact in float, so
    // BoxCentres returns the very numbers put in and the tests may compare them with plain
    // equality.
    box.x = centre.first - 0.5f;
    box.y = centre.second - 0.5f;
    box.width = 1.0f;
    box.height = 1.0f;
    layout->boxes.push_back(box);
  }
}

std::vector<std::pair<float, float>> BoxCentres(BVSSprite &sprite) {
  std::vector<std::pair<float, float>> centres;
  // Only looks, without making a layout. A sprite that has none answers an empty list, the same as
  // one whose boxes are all gone.
  BVSSpriteObjects::LegacySpriteTextLayout *layout = BVSSpriteObjects::FindSpriteTextLayout(sprite.GetNative(), false);
  if (layout == nullptr) return centres;
  for (const auto &box : layout->boxes) centres.push_back({box.x + box.width / 2, box.y + box.height / 2});
  return centres;
}

TEST_F(SpritePaintTest, FillRectPaintsTheBufferWithinItsRules) {
  auto sprite = NewSprite();
  // The right and bottom edges belong to the rectangle: it spans columns 2 to 5 and rows 1 to 3.
  // That is why (5, 3) is painted below while (6, 3) and (5, 4) are not.
  BVSStructure *rect = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 2}, {L"top", 1}, {L"right", 5}, {L"bottom", 3}}));
  // A missing buffer is a status the script can read, 1, while wrong arguments further down end in
  // a script error.
  EXPECT_EQ(Call(*sprite, L"FillRect", {rect, Int(0xFF00FF00)}).Integer(), 1) << "no buffer";
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(8), Int(8)}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"FillRect", {Int(1), Int(0)}).Error(), "FillRect requires Rect");
  // The range of the transparency is closed at 256: 257 is an error, 256 is accepted and paints
  // nothing.
  EXPECT_EQ(Call(*sprite, L"FillRect", {rect, Int(0xFF00FF00), Int(257)}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"FillRect", {rect, Int(0xFF00FF00), Int(0), Int(8)}).Error(),
            "Unsupported legacy Sprite drawing flags");
  EXPECT_EQ(Call(*sprite, L"FillRect", {rect, Int(0xFF00FF00), Int(256)}).Integer(), 0);
  // The mask leaves the alpha byte out of the comparison, so only the colour has to be still
  // black.
  EXPECT_EQ(PaintPixel(*sprite, 3, 2) & 0x00FFFFFF, 0u) << "transparency 256 draws nothing";
  // Left 5 is past right 2. The call succeeds but paints nothing; the edges are not swapped into
  // order. The fill that does paint comes last, because the checks before it need pixel (3, 2)
  // untouched.
  BVSStructure *reversed = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 5}, {L"top", 1}, {L"right", 2}, {L"bottom", 3}}));
  EXPECT_EQ(Call(*sprite, L"FillRect", {reversed, Int(0xFF00FF00)}).Integer(), 0);
  EXPECT_EQ(PaintPixel(*sprite, 3, 2) & 0x00FFFFFF, 0u);
  ASSERT_EQ(Call(*sprite, L"FillRect", {rect, Int(0xFF00FF00)}).Integer(), 0);
  EXPECT_EQ(PaintPixel(*sprite, 2, 1), 0xFF00FF00u);
  EXPECT_EQ(PaintPixel(*sprite, 5, 3), 0xFF00FF00u);
  EXPECT_EQ(PaintPixel(*sprite, 6, 3) & 0x00FFFFFF, 0u);
  EXPECT_EQ(PaintPixel(*sprite, 5, 4) & 0x00FFFFFF, 0u);
}

TEST_F(SpritePaintTest, FillRectRemovesTheLetterBoxesItCovers) {
  auto sprite = NewSprite();
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(16), Int(16)}).Integer(), 0);
  // Rect 2..5 x 1..3 covers centres in [2, 6] x [1, 4].
  PutLetterBoxes(*sprite, {{2, 1}, {6, 4}, {6.5f, 2}, {1.5f, 2}, {4, 4.5f}, {3, 2}});
  BVSStructure *rect = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 2}, {L"top", 1}, {L"right", 5}, {L"bottom", 3}}));
  // PutLetterBoxes has made the layout, so this lookup finds it. The pointer is kept over the
  // FillRect calls to watch the same layout's revision.
  BVSSpriteObjects::LegacySpriteTextLayout *layout = BVSSpriteObjects::FindSpriteTextLayout(sprite->GetNative(), false);
  const uint32_t revision = layout->revision;
  ASSERT_EQ(Call(*sprite, L"FillRect", {rect, Int(0xFF000000), Int(256)}).Integer(), 0);
  EXPECT_EQ(BoxCentres(*sprite).size(), 6u) << "nothing drawn, nothing removed";
  // 255 is the faintest fill that still draws, and it removes the boxes just as an opaque one
  // does. DrawImage is stricter and keeps them from 128 on.
  ASSERT_EQ(Call(*sprite, L"FillRect", {rect, Int(0xFF000000), Int(255)}).Integer(), 0);
  // The centres (2, 1) and (6, 4) lie on the border and count as covered, as does (3, 2) inside.
  // The far edges are 5 + 1 = 6 and 3 + 1 = 4, so 6.5 and 4.5 are outside. The boxes left keep
  // their order.
  EXPECT_EQ(BoxCentres(*sprite), (std::vector<std::pair<float, float>>{{6.5f, 2}, {1.5f, 2}, {4, 4.5f}}));
  // Three boxes went but the revision rises by one: it counts the calls that changed the list, not
  // the boxes.
  EXPECT_EQ(layout->revision, revision + 1);
  ASSERT_EQ(Call(*sprite, L"FillRect", {rect, Int(0xFF000000)}).Integer(), 0);
  EXPECT_EQ(layout->revision, revision + 1) << "nothing left to remove: the revision stays";
}

TEST_F(SpritePaintTest, DrawImageRemovesCoveredBoxesOnlyWhenMostlyOpaque) {
  auto target = NewSprite();
  auto source = NewSprite();
  ASSERT_EQ(Call(*target, L"CreateSprite", {Int(1), Int(16), Int(16)}).Integer(), 0);
  ASSERT_EQ(Call(*source, L"CreateSprite", {Int(1), Int(4), Int(4)}).Integer(), 0);
  // With inclusive edges, 0 to 3 fills all 4 x 4 pixels of the source.
  BVSStructure *fill = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", 3}, {L"bottom", 3}}));
  ASSERT_EQ(Call(*source, L"FillRect", {fill, Int(0xFFFF0000)}).Integer(), 0);
  PutLetterBoxes(*target, {{9, 9}, {12, 12}, {12.5f, 12}});
  BVSStructure *param = Keep(spritetest::MakeRecord(L"SpriteParam", {{L"nFlags", 0x01}, {L"nTransparency", 128}}));
  param->AddMember(L"ptDstPos", spritetest::MakeRecord(L"Point", {{L"x", 8}, {L"y", 8}}));
  // The source has a single frame, 0, so index 1 is the first one out of range. It is answered
  // with status 3, not with a script error.
  EXPECT_EQ(Call(*target, L"DrawImage", {source.get(), param, Int(1)}).Integer(), 3) << "frame out of range";
  EXPECT_EQ(Call(*target, L"DrawImage", {Int(1), param}).Error(), "DrawImage requires image Resource and SpriteParam");
  ASSERT_EQ(Call(*target, L"DrawImage", {source.get(), param}).Integer(), 0);
  EXPECT_EQ(BoxCentres(*target).size(), 3u) << "transparency 128 keeps the boxes";
  // 127 and 128 are the two sides of the limit: the same image at the same place keeps all three
  // boxes at 128 and removes the covered ones at 127.
  param->SetMemberInteger(L"nTransparency", 127);
  ASSERT_EQ(Call(*target, L"DrawImage", {source.get(), param}).Integer(), 0);
  // The 4 x 4 image at (8, 8) covers [8, 12] x [8, 12], corners included.
  EXPECT_EQ(BoxCentres(*target), (std::vector<std::pair<float, float>>{{12.5f, 12}}));
}

TEST_F(SpritePaintTest, AttachImageChecksTheFrameAndAnimatesAllFrames) {
  auto sprite = NewSprite();
  auto source = NewSprite();
  // The source is a Sprite, but it has no buffer yet, so it does not count as an image.
  EXPECT_EQ(Call(*sprite, L"AttachImage", {source.get()}).Error(), "AttachImage requires an image Resource");
  ASSERT_EQ(Call(*source, L"CreateSprite", {Int(1), Int(6), Int(5)}).Integer(), 0);
  // -1 stands for all frames and is what a call without a frame gets, so -2 is the first negative
  // number refused.
  EXPECT_EQ(Call(*sprite, L"AttachImage", {source.get(), Int(-2)}).Integer(), 3);
  EXPECT_EQ(Call(*sprite, L"AttachImage", {source.get(), Int(1)}).Integer(), 3) << "frame = frame count";
  ASSERT_EQ(Call(*sprite, L"AttachImage", {source.get(), Int(0)}).Integer(), 0);
  // A named frame is shown as a still, without an animator; only the -1 case below makes one.
  EXPECT_EQ(sprite->GetNative()->GetImager(), nullptr);
  EXPECT_EQ(sprite->imageSourceFrame, 0);
  // The source rectangle holds inclusive edges: 6 x 5 pixels give right 5 and bottom 4.
  EXPECT_EQ(sprite->imageSourceRect[2], 5);
  EXPECT_EQ(sprite->imageSourceRect[3], 4);
  EXPECT_EQ(sprite->imageSourceRef.GetTarget(), source.get());
  ASSERT_EQ(Call(*sprite, L"AttachImage", {source.get()}).Integer(), 0);
  EXPECT_NE(sprite->GetNative()->GetImager(), nullptr) << "frame -1 makes an animator even for one frame";
  EXPECT_EQ(sprite->imageSourceFrame, -1);
}

// Adds a registered font to the sprite fixture. Fonts and their configuration live outside the
// sprites, so they are released and reset after each test and do not carry over into the next.
class SpriteTextTest : public SpritePaintTest {
 protected:
  void SetUp() override { ASSERT_TRUE(fonttest::RegisterHostFont(fonttest::kKonatuPath).success); }
  void TearDown() override {
    MovenaGL::MGLFont::ReleaseAllFonts();
    kestrin::platform::sdl::ResetFontConfiguration();
  }
  // Builds a new record at each call, so a test may change one without affecting another. The
  // inclusive area 0..255 x 0..63 matches the 256 x 64 buffers the tests create, and the face name
  // must be that of the font SetUp registers.
  BVSStructure *TextParam(int32_t flags) {
    BVSStructure *param = Keep(spritetest::MakeRecord(L"DrawTextParam", {{L"nFlags", flags}, {L"nFontSize", 16}}));
    param->AddMember(L"rcArea", spritetest::MakeRecord(L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", 255}, {L"bottom", 63}}));
    param->SetMemberText(L"strFontFace", L"Konatu");
    return param;
  }
};

TEST_F(SpriteTextTest, DrawTextChecksItsFlagsAndRecordsLetterBoxes) {
  auto sprite = NewSprite();
  // DrawText answers how many letters it took, so without a buffer the answer is 0, where FillRect
  // answers status 1.
  EXPECT_EQ(Call(*sprite, L"DrawText", {TextParam(0), Text(L"abc")}).Integer(), 0) << "no buffer";
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(256), Int(64)}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"DrawText", {TextParam(0x04), Text(L"abc")}).Error(), "Unsupported DrawText flags");
  EXPECT_EQ(Call(*sprite, L"DrawText", {Int(1), Text(L"abc")}).Error(), "DrawText requires DrawTextParam");
  for (const int32_t size : {0, -16, 2049}) {
    BVSStructure *sized = TextParam(0);
    sized->SetMemberInteger(L"nFontSize", size);
    EXPECT_EQ(Call(*sprite, L"DrawText", {sized, Text(L"abc")}).Error(), "code 3") << size;
  }
  // This record lacks the font size too, yet the missing area is what gets reported.
  BVSStructure *noArea = Keep(spritetest::MakeRecord(L"DrawTextParam", {}));
  EXPECT_EQ(Call(*sprite, L"DrawText", {noArea, Text(L"abc")}).Error(), "DrawTextParam.rcArea is missing");
  ASSERT_EQ(Call(*sprite, L"DrawText", {TextParam(0), Text(L"abc")}).Integer(), 3);
  BVSSpriteObjects::LegacySpriteTextLayout *layout = BVSSpriteObjects::FindSpriteTextLayout(sprite->GetNative(), false);
  ASSERT_NE(layout, nullptr);
  // Exactly three boxes also shows that the refused calls above recorded none.
  EXPECT_EQ(layout->boxes.size(), 3u);
  EXPECT_FALSE(layout->vertical);
  // Bit 0x01 makes the text vertical. The new letter joins the three already listed, 3 + 1 = 4,
  // while the one vertical flag of the layout follows the latest call.
  ASSERT_EQ(Call(*sprite, L"DrawText", {TextParam(0x31), Text(L"縦")}).Integer(), 1);
  EXPECT_TRUE(layout->vertical);
  EXPECT_EQ(layout->boxes.size(), 4u);
}

// Bits 0x30 pick the alignment along the line: 0x10 centre, 0x20 right, 0x30 justified (the
// letters spread until the last one ends at the area's far edge).
TEST_F(SpriteTextTest, DrawTextAlignmentBitsPlaceVerticalLetters) {
  struct Row {
    int32_t flags;
    const char *name;
  };
  // Each row has the vertical bit 0x01 plus the alignment bits, as in 0x21 = 0x01 + 0x20. The
  // order matters: the checks after the loop address the results by index.
  const Row rows[] = {{0x01, "start"}, {0x11, "centre"}, {0x21, "end"}, {0x31, "justified"}};
  std::vector<std::pair<float, float>> firstAndLastEnd;
  for (const Row &row : rows) {
    // A new sprite for each row, because DrawText appends to the list; a shared one would hold
    // four boxes after the second row.
    auto sprite = NewSprite();
    ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(256), Int(64)}).Integer(), 0);
    ASSERT_EQ(Call(*sprite, L"DrawText", {TextParam(row.flags), Text(L"縦書")}).Integer(), 2) << row.name;
    BVSSpriteObjects::LegacySpriteTextLayout *layout =
        BVSSpriteObjects::FindSpriteTextLayout(sprite->GetNative(), false);
    ASSERT_NE(layout, nullptr) << row.name;
    ASSERT_EQ(layout->boxes.size(), 2u) << row.name;
    EXPECT_TRUE(layout->vertical) << row.name;
    const auto &first = layout->boxes.front();
    const auto &last = layout->boxes.back();
    firstAndLastEnd.emplace_back(first.y, last.y + last.height);
  }
  // The start row gives the natural length of the two letters. A run of 32, for example, would put
  // the centred text at (64 - 32) / 2 = 16.
  const float run = firstAndLastEnd[0].second - firstAndLastEnd[0].first;
  EXPECT_EQ(firstAndLastEnd[0].first, 0.0f) << "start";
  EXPECT_NEAR(firstAndLastEnd[1].first, (64.0f - run) / 2.0f, 1.0f) << "centre";
  EXPECT_NEAR(firstAndLastEnd[2].second, 63.0f, 1.0f) << "end";
  EXPECT_EQ(firstAndLastEnd[3].first, 0.0f) << "justified starts at the edge";
  EXPECT_NEAR(firstAndLastEnd[3].second, 64.0f, 1.0f) << "justified ends at the far edge";
}

TEST_F(SpriteTextTest, TheLayoutListStopsAt2048Boxes) {
  auto sprite = NewSprite();
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(256), Int(64)}).Integer(), 0);
  PutLetterBoxes(*sprite, {});
  BVSSpriteObjects::LegacySpriteTextLayout *layout = BVSSpriteObjects::FindSpriteTextLayout(sprite->GetNative(), false);
  // Leaves room for eight boxes. Of the ten letters drawn next, eight are recorded, yet the answer
  // is still 10, so a full list does not make the script repeat text.
  layout->boxes.resize(2040);
  const std::wstring ten = L"abcdefghij";
  ASSERT_EQ(Call(*sprite, L"DrawText", {TextParam(0), Text(ten.c_str())}).Integer(), 10);
  EXPECT_EQ(layout->boxes.size(), 2048u);
  const uint32_t revision = layout->revision;
  ASSERT_EQ(Call(*sprite, L"DrawText", {TextParam(0), Text(ten.c_str())}).Integer(), 10);
  EXPECT_EQ(layout->boxes.size(), 2048u);
  // A full list takes no box, and without a change the revision stays too.
  EXPECT_EQ(layout->revision, revision);
}

// A translation longer than the area: the script, which counts in its own text, passes the
// tail it was answered, and the sprite goes on with the rest of the translation.
TEST_F(SpriteTextTest, ATranslationLongerThanTheAreaGoesOnAtTheNextCall) {
  const std::wstring script = L"こんにちは", translation = L"abcdefghijklmnopqrstuvwxyz";
  BVSTranslation::TranslationTables patch;
  patch.byText[script] = translation;
  BVSTranslation::InstallTranslationTables(std::move(patch));
  auto sprite = NewSprite();
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(256), Int(64)}).Integer(), 0);
  BVSStructure *param = TextParam(0);
  param->SetMemberInteger(L"nLineHeight", 16);
  // Narrows the area to 40 x 16 pixels, which is one line at line height 16, so the 26 letters
  // need several calls.
  param->AddMember(L"rcArea", spritetest::MakeRecord(L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", 39}, {L"bottom", 15}}));
  size_t position = 0;
  int calls = 0;
  // The limit of 20 calls ends the loop should DrawText keep answering 0.
  for (; position < script.size() && calls < 20; ++calls) {
    const int64_t answered = Call(*sprite, L"DrawText", {param, Text(script.substr(position).c_str())}).Integer();
    ASSERT_GE(answered, 0);
    // The answer counts letters of the script's text, not of the translation. It must not exceed
    // what is left, or position would pass the end and the next substr would throw.
    ASSERT_LE(static_cast<size_t>(answered), script.size() - position);
    position += static_cast<size_t>(answered);
  }
  EXPECT_EQ(position, script.size());
  EXPECT_GT(calls, 2) << "the area holds a few letters at a time";
  BVSSpriteObjects::LegacySpriteTextLayout *layout = BVSSpriteObjects::FindSpriteTextLayout(sprite->GetNative(), false);
  ASSERT_NE(layout, nullptr);
  std::wstring drawn;
  for (const MovenaGL::MGLLetterBox &box : layout->boxes) drawn += static_cast<wchar_t>(box.code);
  EXPECT_EQ(drawn, translation) << "every letter of the translation, once";

  // Another text in between drops the rest: the tail is then looked up as it is.
  ASSERT_EQ(Call(*sprite, L"DrawText", {param, Text(script.c_str())}).Integer(), 4);
  // The call before answered 4 of 5 letters, so the tail は would continue the translation. Drawing
  // x first breaks that link, and は, which has no entry of its own, is drawn as itself.
  EXPECT_EQ(Call(*sprite, L"DrawText", {param, Text(L"x")}).Integer(), 1);
  EXPECT_EQ(Call(*sprite, L"DrawText", {param, Text(L"は")}).Integer(), 1);
  EXPECT_EQ(layout->boxes.back().code, static_cast<uint32_t>(L'は'));
  // The tables are installed for the program and not for this sprite, so they are cleared for the
  // tests that follow.
  BVSTranslation::ClearTranslationTable();
}

}  // namespace
