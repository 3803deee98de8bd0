// The text sprite: where its image is placed in the writable box, the letter boxes and their
// generation counter, text beyond the basic plane, the face operations and the saved body.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../movenagl/font/fake_font_face.h"
#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/multiview/mglx_sprite_multi_view.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
#include "sprite/sprite_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::MGLSpriteText;
using TextStyle = MovenaGL::MGLSpriteTextStyle::TextStyle;

// Checks the sprite that owns a style, a text and the image rendered from them. Setting a text or
// loading a saved body renders at once, replacing the image, the letter boxes and the sprite's
// centre together, and a generation counter records the change. The tests set the style first and
// the text second, then compare these results. The saving tests pass bytes through memory streams
// and also feed in damaged or cut bodies, which must be refused.
class TextSpriteTest : public sprite_test::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // "Default" is the face a fresh style record names, so a sprite can render without being given
    // one. "Gothic" is a second name for the tests that change or save the face.
    MovenaGL::MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace);
    MovenaGL::MGLFont::RegisterFontFace(L"Gothic", new fonttest::FakeFontFace);
  }
  void TearDown() override { MovenaGL::MGLFont::ReleaseAllFonts(); }

  // A 200 x 100 writable box at the origin.
  static TextStyle BoxStyle(int32_t boxAlign) {
    TextStyle style;
    style.boxAlign = boxAlign;
    // Both edges are inclusive: 0 to 199 is 200 across and 0 to 99 is 100 down.
    style.context.rectWritable = {0, 0, 199, 99};
    return style;
  }

  static std::vector<uint8_t> SaveTextSprite(MGLSpriteText &sprite) {
    sprite_test::MemoryStream stream;
    // An ASSERT cannot be used in a function that returns a value, so a failed save is reported
    // and the bytes written so far are still returned.
    EXPECT_EQ(sprite.SaveObject(&stream.file), 0);
    return stream.Written();
  }
};

TEST_F(TextSpriteTest, BoxAlignmentMovesTheRevolutionCentre) {
  // "ABCDE" in the fake face: an image of 50 x 16 whose top-left lies at (0, 2).
  struct AlignRow {
    int32_t boxAlign;
    double dx, dy;
  };
  // The low digit of boxAlign places the image across and the high digit down. For 0x22 the free
  // space is 150 x 84 and half of it is 75 x 42. The digit 3 matches neither right nor centre, so
  // it moves nothing.
  const AlignRow rows[] = {
      {0x22, -75, -42},    // centre, vcenter: half of (200 - 50) and of (100 - 16)
      {0x11, -150, -84},   // right, bottom
      {0x00, 0, 0},        // left, top
      {0x03, 0, 0},        // right and centre together: like left
  };
  for (const AlignRow &row : rows) {
    MGLSpriteText sprite;
    // The style comes first because SetText renders with the style in force.
    sprite.SetTextStyle(BoxStyle(row.boxAlign));
    sprite.SetText(SSystem::SString(L"ABCDE"));
    ASSERT_NE(sprite.GetTextImage(), nullptr) << row.boxAlign;
    int32_t offset[2];
    sprite.GetImageOffset(offset);
    EXPECT_EQ(offset[0], 0);
    EXPECT_EQ(offset[1], 2);
    const double *centre = sprite.GetParameter().vCenter;
    // The centre cancels the image offset and then takes the alignment shift: for 0x22 it is (0 -
    // 75, -2 - 42) = (-75, -44). A negative centre moves the picture right and down, since the
    // sprite is placed by its centre.
    EXPECT_DOUBLE_EQ(centre[0], -offset[0] + row.dx) << row.boxAlign;
    EXPECT_DOUBLE_EQ(centre[1], -offset[1] + row.dy) << row.boxAlign;
    EXPECT_EQ(sprite.GetImage(), sprite.GetTextImage()) << "the sprite shows its text image";
  }
}

TEST_F(TextSpriteTest, EveryRenderingCountsAGenerationAndEmptyingOnlyWithBoxes) {
  MGLSpriteText sprite;
  EXPECT_EQ(sprite.GetLayoutGeneration(), 0u);
  EXPECT_NE(sprite.GetUIFlags() & MovenaGL::MGLSprite::uiHitTransparent, 0u) << "mouse events pass through";
  sprite.SetTextStyle(BoxStyle(0));
  EXPECT_EQ(sprite.GetLayoutGeneration(), 0u) << "no text: nothing laid out";
  // Set twice on purpose: the second call must not be skipped because the text is equal.
  sprite.SetText(SSystem::SString(L"AB C"));
  sprite.SetText(SSystem::SString(L"AB C"));
  EXPECT_EQ(sprite.GetLayoutGeneration(), 2u) << "the same text renders again";
  const std::vector<MovenaGL::MGLLetterBox> boxes = sprite.CopyLetterBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_FLOAT_EQ(boxes[0].x, 0) << "boxes are relative to the image's top-left";
  // The letter's box starts at 0 in the writable box and the image at 2, so relative to the image
  // the box begins 2 above its top.
  EXPECT_FLOAT_EQ(boxes[0].y, -2);
  EXPECT_EQ(boxes[2].code, uint32_t{'C'});

  // Taking away a text that had boxes is a change of layout and is counted. Doing it again finds
  // no boxes and leaves the counter alone.
  sprite.SetText(SSystem::SString());
  EXPECT_EQ(sprite.GetImage(), nullptr);
  EXPECT_TRUE(sprite.CopyLetterBoxes().empty());
  EXPECT_EQ(sprite.GetLayoutGeneration(), 3u);
  sprite.SetText(SSystem::SString());
  EXPECT_EQ(sprite.GetLayoutGeneration(), 3u) << "nothing to empty: no generation";

  sprite.SetText(SSystem::SString(L"AB"));
  // Not an empty text, yet it renders to nothing, so the image and boxes of "AB" have to be
  // dropped on this path as well.
  sprite.SetText(SSystem::SString(L"   "));  // nothing visible
  EXPECT_EQ(sprite.GetImage(), nullptr);
  EXPECT_EQ(sprite.GetTextImage(), nullptr) << "the previous image is gone";
  EXPECT_TRUE(sprite.CopyLetterBoxes().empty());
}

TEST_F(TextSpriteTest, CharactersBeyondTheBasicPlaneStayPairs) {
  MGLSpriteText sprite;
  sprite.SetTextStyle(BoxStyle(0));
  sprite.SetText(SSystem::SString(L"a\U0001F600"));
  const SSystem::SString text = sprite.GetText();
  // The string holds UTF-16 units whatever the width of wchar_t. 0x1F600 less 0x10000 is 0xF600:
  // its upper bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
  ASSERT_EQ(text.GetLength(), 3u);
  EXPECT_EQ(text.GetText()[1], 0xD83D);
  EXPECT_EQ(text.GetText()[2], 0xDE00);
  const std::vector<MovenaGL::MGLLetterBox> boxes = sprite.CopyLetterBoxes();
  ASSERT_EQ(boxes.size(), 3u) << "the letterer gets the two units as two characters";
  EXPECT_EQ(boxes[1].code, 0xD83Du);

  MGLSpriteText loaded;
  SSystem::SByteBuffer file;
  sprite_test::LoadStream(&file, SaveTextSprite(sprite));
  ASSERT_EQ(loaded.LoadObject(&file), 0);
  const SSystem::SString back = loaded.GetText();
  ASSERT_EQ(back.GetLength(), 3u);
  // The second half of the pair is checked after loading, so neither unit was merged, replaced or
  // cut off in the file.
  EXPECT_EQ(back.GetText()[2], 0xDE00);
}

TEST_F(TextSpriteTest, FaceOperations) {
  MGLSpriteText sprite;
  sprite.SetTextFont(L"Gothic", 24);
  EXPECT_EQ(sprite.GetTextStyle().font.nSize, 24u);
  // Before the alias exists, "Empty" is merely an unregistered name, which face resolution
  // accepts. The same call is repeated once the alias leads to nothing, and only then must the
  // list move on to "Gothic".
  sprite.SetTextFont(L"Empty;Gothic", 0);
  MovenaGL::MGLFont::SetFontAlias(L"Empty", L"");
  sprite.SetTextFont(L"Empty;Gothic", 0);
  const TextStyle style = sprite.GetTextStyle();
  EXPECT_EQ(style.font.nSize, 24u) << "size 0 keeps the size";
  EXPECT_EQ(std::wstring(style.font.strFace), L"Gothic") << "only the chosen face is kept";

  // A style record is taken whole; its face is not resolved, and may be the sprite's own.
  TextStyle listed = style;
  listed.font.strFace = L"One;Two";
  sprite.SetTextStyle(listed);
  EXPECT_EQ(std::wstring(sprite.GetTextStyle().font.strFace), L"One;Two");
  // The record handed back refers to the sprite's own face string, so the setter receives a
  // pointer into the string it is about to replace and must still end up with the same name.
  sprite.SetTextStyle(sprite.GetTextStyle());
  EXPECT_EQ(std::wstring(sprite.GetTextStyle().font.strFace), L"One;Two");
}

TEST_F(TextSpriteTest, SavedBodyRoundTripsAndRestoresTheBuiltInProhibition) {
  MGLSpriteText sprite;
  TextStyle style = BoxStyle(0x21);
  style.font.strFace = L"Gothic";
  style.font.nSize = 20;
  style.context.pitchLine = 7;
  // The prohibition characters are not part of the saved body. A custom list is set here to show
  // that it does not come back.
  style.context.strProhibition = L"xyz";
  style.decoration.nFlags = 3;
  style.decoration.rgbaShadow = 0x80102030;
  style.decoration.ptShadowX = -2;
  sprite.SetTextStyle(style);
  sprite.SetText(SSystem::SString(L"Hi"));
  const std::vector<uint8_t> bytes = SaveTextSprite(sprite);

  // The body ends with the face and the text as counted UTF-16 strings.
  const std::vector<uint8_t> tail(bytes.end() - 4 - 4 - 12 - 4, bytes.end());
  // Counts are 32-bit, low byte first, and count units, not bytes: 6 units of "Gothic" take 12
  // bytes and 2 units of "Hi" take 4. With both counts that makes 24 bytes, and no terminator is
  // stored.
  const uint8_t expected[] = {6, 0, 0, 0, 'G', 0, 'o', 0, 't', 0, 'h', 0, 'i', 0, 'c', 0, 2, 0, 0, 0, 'H', 0, 'i', 0};
  ASSERT_EQ(tail.size(), sizeof(expected));
  EXPECT_EQ(std::memcmp(tail.data(), expected, sizeof(expected)), 0);

  MGLSpriteText loaded;
  TextStyle before;
  // Gives the target a third list, so the result tells loading the built-in one apart from leaving
  // the field alone.
  before.context.strProhibition = L"abc";
  loaded.SetTextStyle(before);
  SSystem::SByteBuffer file;
  sprite_test::LoadStream(&file, bytes);
  ASSERT_EQ(loaded.LoadObject(&file), 0);
  const TextStyle back = loaded.GetTextStyle();
  EXPECT_EQ(back.boxAlign, 0x21);
  EXPECT_EQ(back.font.nSize, 20u);
  EXPECT_EQ(std::wstring(back.font.strFace), L"Gothic");
  EXPECT_EQ(back.context.pitchLine, 7);
  // Compares addresses: the record must refer to the built-in table itself.
  EXPECT_EQ(back.context.strProhibition, MovenaGL::kDefaultLineStartProhibition);
  EXPECT_EQ(back.decoration.rgbaShadow, 0x80102030u);
  EXPECT_EQ(back.decoration.ptShadowX, -2);
  EXPECT_EQ(std::wstring(loaded.GetText().GetWideCharArray()), L"Hi");
  EXPECT_NE(loaded.GetTextImage(), nullptr) << "loading renders";
  // Saving again must reproduce each byte, which also covers fields not compared above, such as
  // the flags.
  EXPECT_EQ(SaveTextSprite(loaded), bytes);
}

TEST_F(TextSpriteTest, MalformedBodiesFailWithoutLargeAllocations) {
  MGLSpriteText sprite;
  sprite.SetText(SSystem::SString(L"Hi"));
  const std::vector<uint8_t> bytes = SaveTextSprite(sprite);
  SSystem::SByteBuffer file;
  // The text's count claims almost 4 G units: refused against the bytes left.
  std::vector<uint8_t> huge = bytes;
  // "Hi" takes the last 4 bytes and its count the 4 before them.
  const size_t textCount = bytes.size() - 4 - 4;
  huge[textCount] = 0xFE;
  // Low byte first this reads 0xFFFFFFFE, or 4294967294 units, while only 4 bytes follow.
  huge[textCount + 1] = huge[textCount + 2] = huge[textCount + 3] = 0xFF;
  MGLSpriteText a;
  sprite_test::LoadStream(&file, huge);
  EXPECT_EQ(a.LoadObject(&file), 1);
  // Cut inside the decoration.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() - 40));
  // The two strings take 26 bytes: 4 + 14 for "Default" and 4 + 4 for "Hi". Cutting 40 removes
  // them and 14 bytes of the fields before them.
  MGLSpriteText b;
  sprite_test::LoadStream(&file, cut);
  EXPECT_EQ(b.LoadObject(&file), 1);
}

TEST_F(TextSpriteTest, AShortWriteAnywhereInTheBodyIsReported) {
  MGLSpriteText sprite;
  sprite.SetText(SSystem::SString(L"Hi"));
  const size_t whole = SaveTextSprite(sprite).size();
  sprite_test::MemoryStream baseOnly;
  // The qualified call bypasses the override and writes the base part alone. Its length tells
  // where the text sprite's own fields begin.
  ASSERT_EQ(sprite.MGLSprite::SaveObject(&baseOnly.file), 0);
  const size_t base = baseOnly.Written().size();
  // Each limit lies beyond the base part, so the write that fails is one of this class's own. The
  // last limit lacks a single byte, the final one of the text.
  for (size_t room : {base + 2, base + 30, base + 100, whole - 1}) {
    sprite_test::MemoryStream stream(static_cast<uint32_t>(room));
    EXPECT_EQ(sprite.SaveObject(&stream.file), 1) << "room for " << room << " of " << whole << " bytes";
  }
}

TEST_F(TextSpriteTest, VeryWideBordersAreDrawnAtABoundedWidth) {
  MGLSpriteText sprite;
  TextStyle style = BoxStyle(0);
  style.decoration.nFlags = MovenaGL::MGLLetteringDecoration::flagBorder;
  style.decoration.widthBorder = 2000;  // each pixel of border is a pass over the letter
  style.decoration.rgbaBorder = 0xFF000000;
  sprite.SetTextStyle(style);
  sprite.SetText(SSystem::SString(L"AB"));
  ASSERT_NE(sprite.GetTextImage(), nullptr);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(sprite.GetTextImage()->GetImageInfo(&info), 0);
  // Two letters of 10 and a border held to 32 on each side make 84, with 2 pixels of tolerance
  // either way.
  EXPECT_LE(info.width, 20u + 2 * 32u + 2u);
  EXPECT_GE(info.width, 20u + 2 * 32u - 2u);
  // The limit applies while drawing only. Storing the reduced width would change what is read
  // back.
  EXPECT_EQ(sprite.GetTextStyle().decoration.widthBorder, 2000u) << "the style keeps what it was given";
}

TEST_F(TextSpriteTest, DuplicateRendersItsOwnImage) {
  MGLSpriteText sprite;
  sprite.SetTextStyle(BoxStyle(0x22));
  sprite.SetText(SSystem::SString(L"ABCDE"));
  std::unique_ptr<MovenaGL::MGLObject> copy(sprite.Duplicate());
  auto *text = BSLCast<MGLSpriteText>(copy.get());
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->GetTextImage(), nullptr);
  // Each sprite must have its own image, because a new text on one replaces that sprite's image
  // and must not touch the other's.
  EXPECT_NE(text->GetTextImage(), sprite.GetTextImage());
  EXPECT_EQ(text->GetImage(), text->GetTextImage());
  EXPECT_EQ(text->GetTextStyle().boxAlign, 0x22);
  // The pointers are compared, not the names: a shared string would tie the copy to the life of
  // the original.
  EXPECT_NE(text->GetTextStyle().font.strFace, sprite.GetTextStyle().font.strFace) << "its own face string";
  EXPECT_DOUBLE_EQ(text->GetParameter().vCenter[0], sprite.GetParameter().vCenter[0]);
}

// The object records the fuzz target's seeds are: each reads back as its class through the
// object stream. RUXAL_WRITE_FUZZ_SEEDS=1 writes them into the target's seed corpus.
TEST_F(TextSpriteTest, ObjectRecordsReadBackAsTheirClass) {
  MGLSpriteText text;
  TextStyle style = BoxStyle(0x22);
  style.decoration.nFlags = 3;
  text.SetTextStyle(style);
  text.SetText(SSystem::SString(L"AB C\U0001F600"));
  MovenaGL::MGLSpriteMultiView multi;
  ASSERT_EQ(multi.CreateBuffer(16, 8, MovenaGL::formatARGB, 32, 0, false, true, 1), 0);
  auto *own = BSLCast<MovenaGL::MGLSpriteMultiView::SecondaryBuffer>(multi.GetOwnBuffer());
  ASSERT_NE(own, nullptr);
  // Moves the view by (4, 5), so that the record carries a transform other than the identity.
  own->firstAffine = {1, 0, 0, 1, 4, 5};
  auto *child = new MGLSpriteText();
  child->SetText(SSystem::SString(L"x"));
  // The parent takes over the child, which is why it is made with new and not deleted here, unlike
  // the two sprites on the stack.
  multi.AddOwnedChild(child);
  struct SeedRow {
    const char *name;
    MovenaGL::MGLObject *object;
  };
  const SeedRow rows[] = {{"gen_text", &text}, {"gen_multi_view", &multi}};
  for (const SeedRow &row : rows) {
    sprite_test::MemoryStream stream;
    ASSERT_EQ(MovenaGL::MGLObject::WriteObject(row.object, &stream.file), 0) << row.name;
    const std::vector<uint8_t> bytes = stream.Written();
    SSystem::SByteBuffer file;
    sprite_test::LoadStream(&file, bytes);
    std::unique_ptr<MovenaGL::MGLObject> back(MovenaGL::MGLObject::ReadObject(&file));
    ASSERT_NE(back, nullptr) << row.name;
    EXPECT_EQ(back->GetRuntimeClass(), row.object->GetRuntimeClass()) << row.name;
    // A reader that stops early would still return an object of the right class; the position
    // shows that the whole record was consumed.
    EXPECT_EQ(file.GetPosition(), bytes.size()) << row.name;
    // Off in a normal run, so that testing does not alter the source tree. The row's name becomes
    // the file name.
    if (golden_png::RewriteRequested("RUXAL_WRITE_FUZZ_SEEDS")) {
      std::ofstream out(std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/text_sprite_objects/" + row.name,
                        std::ios::binary);
      out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      ASSERT_TRUE(out.good()) << row.name;
    }
  }
}

}  // namespace
