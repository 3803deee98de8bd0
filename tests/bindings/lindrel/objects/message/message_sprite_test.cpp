// The script MessageSprite through its method table: the canvas and writable rectangle, timing,
// pending and flush, speeds, the escapes of OutputMessage, styles from a skin and the style
// document's colours.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "bindings/lindrel/objects/message/bvs_message_sprite.h"
#include "system/memory/script_limits.h"
#include "bindings/lindrel/objects/translation/translation_tables.h"
#include "sprite/sprite_method_fixture.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/movenagl/font/fake_font_face.h"

namespace {

using spritetest::SpriteMethodFixture;

// A skin whose declared styles are given as XML text.
class StyleSkin : public MovenaGL::MGLSkinManager {
 public:
  // Parses the text at once, while the local string is alive. Each document has its own heap
  // block, so elements handed out by FindStyle stay where they are when the list grows.
  void Declare(const std::wstring &id, std::string xml) {
    auto document = std::make_unique<SSystem::SXMLDocument>();
    SSystem::SMemoryReferenceFile file(xml.data(), xml.size());
    document->ReadDocument(&file, document.get(), 1);
    styles.emplace_back(id, std::move(document));
  }
  // Takes the first entry with this name, so a second declaration of the same id has no effect.
  // Null for an unknown name is what leads to the "not found" results in the style test.
  SSystem::SXMLDocument *FindStyle(const wchar_t *id) override {
    for (auto &style : styles) {
      if (style.first == id) return style.second->FindElement(SSystem::SXMLDocument::xmlTag, L"style");
    }
    return nullptr;
  }
  std::vector<std::pair<std::wstring, std::unique_ptr<SSystem::SXMLDocument>>> styles;
};

class MessageSpriteTest : public SpriteMethodFixture {
 protected:
  // The face is registered before a test can make a message, so layout does not depend on fonts
  // installed on the machine.
  MessageSpriteTest() { MovenaGL::MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace); }
  ~MessageSpriteTest() override { MovenaGL::MGLFont::ReleaseAllFonts(); }

  // Goes through the script's CreateMessage without a rectangle, so the page is as wide as the
  // canvas and has no real lower limit.
  std::unique_ptr<BVSMessageSprite> NewMessage(int32_t width = 640, int32_t height = 480) {
    auto message = std::make_unique<BVSMessageSprite>();
    EXPECT_EQ(Call(*message, L"CreateMessage", {Int(width), Int(height)}).Integer(), 0);
    return message;
  }
  // OutputMessage's count, or INT64_MIN with the error in lastError.
  int64_t Output(BVSMessageSprite &message, const std::wstring &text) {
    // The count is in characters of the text passed in, escapes included, not in letters shown.
    // Zero is a valid count for a page that is already full, so errors need a value of their own.
    MethodResult result = Call(message, L"OutputMessage", {Text(text.c_str())});
    lastError = result.Error();
    return result.error == nullptr ? result.Integer() : INT64_MIN;
  }
  // Items are numbered from 0 in the order in which they were laid out, and blanks have none.
  static const MovenaGL::MGLSpriteMessage::MessageItem *Item(BVSMessageSprite &message, uint32_t index) {
    return message.GetBridge()->GetItem(index);
  }
  std::string lastError;
};

TEST_F(MessageSpriteTest, CreateMessageSetsTheWritableRectangleOrRefusesTheCanvas) {
  auto message = std::make_unique<BVSMessageSprite>();
  // A reference into the live output state, so the later CreateMessage calls show through it
  // without being fetched again.
  const MovenaGL::MGLLetteringRect &rect = message->GetBridge()->OutputContext().rectWritable;
  EXPECT_EQ(Call(*message, L"CreateMessage", {Int(640), Int(480)}).Integer(), 0);
  EXPECT_EQ(message->writableRect.left, 0);
  EXPECT_EQ(message->writableRect.right, 639);
  // Without a rectangle the right edge is the last column, 640 - 1 = 639. The bottom is 32767 and
  // not 479, so the text may run on below the canvas.
  EXPECT_EQ(message->writableRect.bottom, 32767);
  EXPECT_EQ(rect.right, 639);
  EXPECT_EQ(rect.bottom, 32767);
  EXPECT_EQ(message->createdWidth, 640);

  struct RectRow {
    int32_t limited;
    int32_t bottom;
  } rows[] = {{1, 400}, {0, 32767}};
  // The fourth argument decides about the bottom edge alone: 1 takes 400 from the record and 0
  // leaves it at 32767. The other three edges come from the record both times, and the pen starts
  // at its left edge.
  for (const RectRow &row : rows) {
    BVSStructure *area = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 10}, {L"top", 20}, {L"right", 600}, {L"bottom", 400}}));
    EXPECT_EQ(Call(*message, L"CreateMessage", {Int(640), Int(480), area, Int(row.limited)}).Integer(), 0);
    EXPECT_EQ(rect.left, 10) << row.limited;
    EXPECT_EQ(rect.top, 20) << row.limited;
    EXPECT_EQ(rect.right, 600) << row.limited;
    EXPECT_EQ(rect.bottom, row.bottom) << row.limited;
    EXPECT_EQ(message->GetBridge()->OutputContext().penX, 10) << row.limited;
  }

  struct CanvasRow {
    int32_t width, height;
    int64_t result;
  } canvases[] = {{0, 480, 3}, {16385, 10, 3}, {-1, 10, 3}, {INT32_MIN, INT32_MIN, 3}, {16384, 1, 0}};
  // A side may be 1 to 16384. The value 16384 is accepted while 0, -1 and 16385 give 3 together
  // with a log line.
  for (const CanvasRow &row : canvases) {
    // Cleared for each row, so that the line looked for can only come from this call.
    log.Clear();
    EXPECT_EQ(Call(*message, L"CreateMessage", {Int(row.width), Int(row.height)}).Integer(), row.result) << row.width;
    const std::string line = "Legacy Message CreateMessage invalid canvas " + std::to_string(row.width) + "x" +
                             std::to_string(row.height);
    EXPECT_EQ(log.Has(line), row.result == 3) << log.All();
  }
  // A wrong type or number of arguments is an error of the call, while a bad size is a normal
  // result of 3.
  EXPECT_EQ(Call(*message, L"CreateMessage", {Keep(spritetest::MakeRecord(L"Rect", {})), Int(1)}).Error(), "整数型引数に不正な型のオブジェクトが渡されました。");
  EXPECT_EQ(Call(*message, L"CreateMessage", {Int(1)}).Error(), "関数の引数の数が一致しません。");
}

TEST_F(MessageSpriteTest, LettersAppearOnTheSpeedAndFlushShowsThemAtOnce) {
  auto message = NewMessage();
  // 30 ms from letter to letter and 100 ms for the fade. Three letters start at 0, 30 and 60, and
  // the text is complete at 3 * 30 + 100 = 190.
  EXPECT_EQ(Call(*message, L"SetDefaultMsgSpeed", {Int(30), Int(100)}).Integer(), 0);
  EXPECT_EQ(Output(*message, L"abc"), 3);
  ASSERT_EQ(Call(*message, L"GetCharacterCount").Integer(), 3);
  const uint32_t starts[] = {0, 30, 60};
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Item(*message, i)->timeStart, starts[i]);
  EXPECT_EQ(message->GetBridge()->GetTimeEnd(), 190u);
  EXPECT_EQ(message->messageText, L"abc");
  // -1 is the script's true here and 0 its false. At 100 ms the answer is still -1, because the
  // text ends at 190.
  EXPECT_EQ(Call(*message, L"IsMessagePending").Integer(), -1);
  message->GetBridge()->OnTimer(100);
  EXPECT_EQ(Call(*message, L"IsMessagePending").Integer(), -1);
  EXPECT_EQ(Call(*message, L"FlushMessage").Integer(), 0);
  EXPECT_EQ(Call(*message, L"IsMessagePending").Integer(), 0);
  // The next text starts when the previous one has fully appeared.
  EXPECT_EQ(Output(*message, L"d"), 1);
  EXPECT_EQ(Item(*message, 3)->timeStart, 190u);
  // The text is collected over several calls, and ClearMessage empties it together with the items.
  EXPECT_EQ(message->messageText, L"abcd");
  EXPECT_EQ(Call(*message, L"ClearMessage").Integer(), 0);
  EXPECT_EQ(Call(*message, L"GetCharacterCount").Integer(), 0);
  EXPECT_EQ(message->messageText, L"");

  struct SpeedRow {
    int32_t speed, fade, ratio;
    int64_t result;
    int32_t msPerChar;
  } rows[] = {{40, 100, 256, 0, 40}, {40, 100, 128, 0, 20}, {-1, 0, 256, 3, 20}, {0, -1, 256, 3, 20}};
  // The third argument scales the speed in parts of 256: 40 * 128 / 256 = 20. The two refused rows
  // give 3 and leave the 20 of the row before them.
  for (const SpeedRow &row : rows) {
    EXPECT_EQ(Call(*message, L"SetDefaultMsgSpeed", {Int(row.speed), Int(row.fade), Int(row.ratio)}).Integer(),
              row.result)
        << row.speed << " " << row.ratio;
    EXPECT_EQ(message->GetBridge()->OutputAction().msecPerChar, row.msPerChar) << row.speed << " " << row.ratio;
  }
  // The fade is still the 100 of the accepted rows, so the ratio does not scale it and the refused
  // fade of -1 was not stored.
  EXPECT_EQ(message->GetBridge()->OutputAction().msecFade, 100);
  // GetMessageRect resolves to 3088, so this is the index right after it.
  EXPECT_EQ(CallIndex(*message, 3089).Error(), "Invalid MessageSprite method index");
}

// The native sprite posts an update (and with it a redraw of a dynamic-mode parent) only when
// the text on the page changed since its last buffer update: a new sprite, new glyphs, or a
// timer tick that showed more of them.
TEST_F(MessageSpriteTest, TheNativeSpritePostsAnUpdateOnlyWhenTheShownTextChanged) {
  auto message = NewMessage();
  BVSMessageSprite::MessageBridge *bridge = message->GetBridge();
  // The counter is shared by all sprites and does not start at zero for a test, so just its growth
  // during the step is compared.
  const auto posts = [&](auto &&step) {
    const uint64_t before = MovenaGL::MGLSprite::GetPostedUpdateCount();
    step();
    return MovenaGL::MGLSprite::GetPostedUpdateCount() - before;
  };
  EXPECT_GT(posts([&] { bridge->UpdateBufferImage(0); }), 0u) << "first update after construction";
  EXPECT_EQ(posts([&] { bridge->UpdateBufferImage(0); }), 0u) << "nothing changed";
  // The page has no text yet, so time passing changes nothing that could be shown.
  EXPECT_EQ(posts([&] { bridge->OnTimer(50); }), 0u) << "a tick with nothing pending";

  EXPECT_EQ(Call(*message, L"SetDefaultMsgSpeed", {Int(30), Int(100)}).Integer(), 0);
  ASSERT_EQ(Output(*message, L"ab"), 2);
  EXPECT_GT(posts([&] { bridge->UpdateBufferImage(0); }), 0u) << "new glyphs";
  EXPECT_EQ(posts([&] { bridge->UpdateBufferImage(0); }), 0u) << "glyphs already shown";
  // Two letters need 2 * 30 + 100 = 160 ms, so at 20 ms part of the text is still on its way and
  // the tick has something to show.
  EXPECT_GT(posts([&] { bridge->OnTimer(20); }), 0u) << "a tick that shows more";
  EXPECT_GT(posts([&] { bridge->UpdateBufferImage(0); }), 0u) << "the time shown moved since the last update";
  EXPECT_EQ(posts([&] { bridge->UpdateBufferImage(0); }), 0u);
}

TEST_F(MessageSpriteTest, ColourShadowAndBorderMethods) {
  auto message = NewMessage();
  MovenaGL::MGLLetteringDecoration &d = message->GetBridge()->OutputDecoration();
  // Starts with a known alpha and colour, so the loop can show that the method replaces the top
  // byte and leaves the lower 24 bits alone.
  d.rgbaShadow = 0x11223344;
  struct ShadowRow {
    std::vector<int32_t> argument;
    uint32_t alpha;
  } rows[] = {{{}, 0}, {{0}, 255}, {{128}, 127}, {{-5}, 255}, {{300}, 0}};
  // The alpha is 255 minus the argument, held to 0 to 255: 128 gives 127, -5 gives 255 and 300
  // gives 0. A call without an argument makes the shadow fully transparent.
  for (const ShadowRow &row : rows) {
    if (row.argument.empty()) {
      Call(*message, L"SetShadowTransparency");
    } else {
      Call(*message, L"SetShadowTransparency", {Int(row.argument[0])});
    }
    EXPECT_EQ(d.rgbaShadow >> 24, row.alpha);
    EXPECT_EQ(d.rgbaShadow & 0xFFFFFF, 0x223344u);
  }
  // An alpha of 0x80 makes it visible that SetFontColor changes the colour bits alone, from
  // 80FFFFFF to 80123456.
  d.rgbaBody = 0x80FFFFFF;
  Call(*message, L"SetFontColor", {Int(0x123456), Int(0x654321)});
  EXPECT_EQ(d.rgbaBody, 0x80123456u);
  EXPECT_EQ(d.rgbaShadow & 0xFFFFFF, 0x654321u);
  Call(*message, L"SetFontBordering", {Int(1)});
  EXPECT_EQ(d.nFlags & 2, 2u);
  EXPECT_EQ(d.widthBorder, 2u);
  // Switching the border off clears its flag and leaves the width at 2, so the flag and not the
  // width tells whether there is a border.
  Call(*message, L"SetFontBordering", {Int(0)});
  EXPECT_EQ(d.nFlags & 2, 0u);
  EXPECT_EQ(d.widthBorder, 2u);
}

TEST_F(MessageSpriteTest, EscapesOfOutputMessage) {
  // A row gives the text, the characters used up or an error, and the size or body colour wanted
  // afterwards. For "\s;20:\s;+4:" these are 6 + 6 = 12 characters and size 24, as a signed size
  // counts from the current one. Unknown escapes and a backslash at the end are used up without an
  // error.
  struct EscapeRow {
    const char *name;
    std::wstring text;
    int64_t consumed;      // INT64_MIN: an error
    std::string error;     // the error text, or "code 3"
    uint32_t fontSize;     // 0: not checked
    uint32_t body;         // 0: not checked
  } rows[] = {
      {"plain", L"Hello", 5, "", 0, 0},
      {"relative size", L"\\s;20:\\s;+4:", 12, "", 24, 0},
      {"size back to the style's", L"\\s;30:\\s:", 9, "", 16, 0},
      {"size out of range", L"\\s;0:", INT64_MIN, "code 3", 0, 0},
      {"size not a number", L"\\s;abc:", INT64_MIN, "Invalid MessageSprite size escape", 0, 0},
      {"size truncated", L"\\s", INT64_MIN, "Truncated MessageSprite size escape", 0, 0},
      {"size delimiter", L"\\sX", INT64_MIN, "Invalid MessageSprite size delimiter", 0, 0},
      {"colour keeps the alpha", L"\\c;FF0000:", 10, "", 0, 0x80FF0000},
      {"colour and shadow", L"\\c;00FF00;0000FF:", 17, "", 0, 0x8000FF00},
      {"colour delimiter", L"\\cX", INT64_MIN, "Invalid MessageSprite color delimiter", 0, 0},
      {"colour not a number", L"\\c;XYZ:", INT64_MIN, "Invalid MessageSprite color", 0, 0},
      {"tinted extension glyph", L"\\xc;1:", INT64_MIN, "Tinted MessageSprite extension glyphs have not been ported", 0, 0},
      {"extension glyph without a skin", L"\\x;1:", INT64_MIN, "MessageSprite extension glyph was not found", 0, 0},
      {"unterminated word group", L"\\n;abc", INT64_MIN, "Unterminated MessageSprite word group", 0, 0},
      {"style without a manager", L"\\style;b:", INT64_MIN, "MessageSprite has no attached style manager", 0, 0},
      {"negative speed", L"\\v;-1:", INT64_MIN, "code 3", 0, 0},
      {"unknown escapes and a trailing backslash", L"\\qa\\nXb\\", 8, "", 0, 0},
      {"word group", L"\\n;ab;;c:", 9, "", 0, 0},
      {"ruby", L"\\r;漢;かん:", 8, "", 0, 0},
      {"ruby delimiter", L"\\rX", INT64_MIN, "Invalid MessageSprite ruby escape", 0, 0},
      {"ruby truncated", L"\\r", INT64_MIN, "Invalid MessageSprite ruby escape", 0, 0},
      {"ruby without its reading", L"\\r;base;reading", INT64_MIN, "Unterminated MessageSprite ruby escape", 0, 0},
      {"font truncated", L"\\f", INT64_MIN, "Truncated MessageSprite font escape", 0, 0},
      {"font unterminated", L"\\f;Default", INT64_MIN, "Unterminated MessageSprite font escape", 0, 0},
      {"colour truncated", L"\\c", INT64_MIN, "Truncated MessageSprite color escape", 0, 0},
      {"colour unterminated", L"\\c;FF", INT64_MIN, "Unterminated MessageSprite color escape", 0, 0},
      {"shadow unterminated", L"\\c;FF;00", INT64_MIN, "Invalid MessageSprite shadow color", 0, 0},
      {"line height truncated", L"\\h", INT64_MIN, "Truncated MessageSprite size escape", 0, 0},
      {"style unterminated", L"\\style;b", INT64_MIN, "Unterminated MessageSprite style escape", 0, 0},
      {"speed truncated", L"\\v", INT64_MIN, "Truncated MessageSprite speed escape", 0, 0},
      {"speed not a number", L"\\v;x:", INT64_MIN, "Invalid MessageSprite speed", 0, 0},
      {"fade not a number", L"\\v;10;x:", INT64_MIN, "Invalid MessageSprite fade speed", 0, 0},
      {"negative fade", L"\\v;10;-1:", INT64_MIN, "code 3", 0, 0},
      {"extension glyph delimiter", L"\\xq", INT64_MIN, "Invalid MessageSprite extension glyph", 0, 0},
      {"extension glyph unterminated", L"\\x;1", INT64_MIN, "Unterminated MessageSprite extension glyph", 0, 0},
  };
  for (const EscapeRow &row : rows) {
    // Escapes change the output state for the text after them, so each row gets a message of its
    // own.
    auto message = NewMessage();
    // A body alpha of 0x80 lets the colour rows show that the escape keeps it: FF0000 becomes
    // 80FF0000.
    message->GetBridge()->OutputDecoration().rgbaBody = 0x80FFFFFF;
    EXPECT_EQ(Output(*message, row.text), row.consumed) << row.name;
    EXPECT_EQ(lastError, row.error) << row.name;
    if (row.fontSize != 0) { EXPECT_EQ(message->GetBridge()->GetFontStyle().nSize, row.fontSize) << row.name; }
    if (row.body != 0) { EXPECT_EQ(message->GetBridge()->GetDecoration().rgbaBody, row.body) << row.name; }
    // A text that ends in an error adds nothing to the collected text.
    if (row.consumed == INT64_MIN) { EXPECT_EQ(message->messageText, L"") << row.name; }
  }
}

// The escapes of line height, font flags and alignment, and two backslashes met on a full page.
TEST_F(MessageSpriteTest, LineHeightFlagAndAlignmentEscapes) {
  auto message = NewMessage();
  // Taken before the first escape, as the value that both the relative and the bare form are
  // measured against.
  const int32_t styleLine = message->styleCopy.context.pitchLine;
  // A relative line height counts from the style's, not from the current one.
  EXPECT_EQ(Output(*message, L"\\h;40:\\h;+4:"), 12);
  EXPECT_EQ(message->GetBridge()->OutputContext().pitchLine, styleLine + 4);
  EXPECT_EQ(Output(*message, L"\\h;40:\\h:"), 9);
  EXPECT_EQ(message->GetBridge()->OutputContext().pitchLine, styleLine);

  constexpr uint32_t kBold = MovenaGL::MGLFontStyle::styleBold, kItalic = MovenaGL::MGLFontStyle::styleItalic;
  // Masks out the other style bits, so a further flag in the font's style does not upset these
  // checks.
  auto flags = [&] { return message->GetBridge()->GetFontStyle().nStyles & (kBold | kItalic); };
  // These two need no delimiter, so each takes just two characters.
  EXPECT_EQ(Output(*message, L"\\b\\i"), 4);
  EXPECT_EQ(flags(), kBold | kItalic);
  // The character after \n decides its meaning: b or i switches that flag off, a colon breaks the
  // line and a semicolon opens a word group.
  EXPECT_EQ(Output(*message, L"\\nb"), 3);
  EXPECT_EQ(flags(), kItalic);
  EXPECT_EQ(Output(*message, L"\\ni"), 3);
  EXPECT_EQ(flags(), 0u);

  // The run after \right: is right-aligned; the run after that is left-aligned again.
  auto aligned = NewMessage();
  EXPECT_EQ(Output(*aligned, L"\\right:ab"), 9);
  ASSERT_EQ(aligned->GetBridge()->GetItemCount(), 2u);
  // The page is 640 wide, so a second letter beyond 320 cannot come from a left-aligned line.
  EXPECT_GT(Item(*aligned, 1)->position[0], 320);
  EXPECT_EQ(aligned->GetBridge()->OutputContext().typeAlignment, 0);
  EXPECT_EQ(Output(*aligned, L"\\center:"), 8);
  // No letters follow this escape, so the alignment it set is still waiting for its run.
  EXPECT_EQ(aligned->GetBridge()->OutputContext().typeAlignment, 2);

  // One line fills this page: what follows its line break waits for the next page, two
  // backslashes included.
  auto page = std::make_unique<BVSMessageSprite>();
  // The page is 60 x 20, high enough for one line. The 1 in the call below makes the bottom count;
  // with 0 it would be 32767 and the page would not fill up.
  BVSStructure *area = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", 59}, {L"bottom", 19}}));
  ASSERT_EQ(Call(*page, L"CreateMessage", {Int(60), Int(20), area, Int(1)}).Integer(), 0);
  // The letters and the line break are 5 characters. The two backslashes and the f are left for
  // the caller to pass again.
  EXPECT_EQ(Output(*page, L"ab\\n:\\\\f"), 5);
  EXPECT_EQ(page->messageText, L"ab\\n:");
  Call(*page, L"ClearMessage");
  EXPECT_EQ(Output(*page, L"ab\\n:cd"), 5);
  EXPECT_EQ(page->GetBridge()->GetItemCount(), 2u);
  Call(*page, L"ClearMessage");
  // A doubled backslash is one literal backslash, so this shows two items, a backslash and an f,
  // and does not start a font escape.
  EXPECT_EQ(Output(*page, L"\\\\f"), 3);
  EXPECT_EQ(page->GetBridge()->GetItemCount(), 2u);
}

TEST_F(MessageSpriteTest, SpeedEscapesAndSeparators) {
  auto message = NewMessage();
  // The default speed becomes 40 * 128 / 256 = 20.
  Call(*message, L"SetDefaultMsgSpeed", {Int(40), Int(7), Int(128)});
  // A speed given in the text is taken as it stands, not scaled by the ratio, and with no second
  // number the fade stays at 7.
  EXPECT_EQ(Output(*message, L"\\v;30:a"), 7);
  EXPECT_EQ(message->GetBridge()->OutputAction().msecPerChar, 30);
  EXPECT_EQ(message->GetBridge()->OutputAction().msecFade, 7);
  // The bare form goes back to the scaled default, 20, and not to the 40 passed in.
  EXPECT_EQ(Output(*message, L"\\v:"), 3);
  EXPECT_EQ(message->GetBridge()->OutputAction().msecPerChar, 20);

  auto page = NewMessage();
  EXPECT_EQ(Output(*page, L"a b\\n:c"), 7);
  // The blank and the line break have no items. They are noted on the letter after them instead, 1
  // for the blank and 2 for the break.
  ASSERT_EQ(page->GetBridge()->GetItemCount(), 3u);
  EXPECT_EQ(Item(*page, 1)->separatorBefore, 1);
  EXPECT_EQ(Item(*page, 2)->separatorBefore, 2);
  EXPECT_GT(Item(*page, 2)->position[1], Item(*page, 0)->position[1]);
}

TEST_F(MessageSpriteTest, AWordThatDoesNotFitRollsBackToItsBackslash) {
  auto message = std::make_unique<BVSMessageSprite>();
  BVSStructure *area = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", 59}, {L"bottom", 19}}));
  ASSERT_EQ(Call(*message, L"CreateMessage", {Int(60), Int(20), area, Int(1)}).Integer(), 0);
  // The three letters before the group advance the pen by 10 each.
  const int32_t penBefore = 30;
  // The group does not fit behind abc, so what was laid out of it is taken back: items, pen and
  // time stand as they did after the c. The 3 is the offset of the backslash, from which the
  // caller passes the text again.
  EXPECT_EQ(Output(*message, L"abc\\n;defghijk;l:"), 3);
  EXPECT_EQ(lastError, "");
  EXPECT_EQ(message->GetBridge()->GetItemCount(), 3u);
  EXPECT_EQ(message->GetBridge()->OutputContext().penX, penBefore);
  EXPECT_EQ(message->GetBridge()->GetTimeNext(), 0u);
  EXPECT_EQ(message->messageText, L"abc");
  // The next page starts with that escape.
  Call(*message, L"ClearMessage");
  // On an empty page the same kind of group fits. All 11 characters are used up and the six
  // letters d to i become items.
  EXPECT_EQ(Output(*message, L"\\n;defgh;i:"), 11);
  EXPECT_EQ(message->GetBridge()->GetItemCount(), 6u);
}

// A game's page loop over a translated text: each call passes the untranslated text from the
// count the last one returned. A translation longer than the page goes on, page after page, for
// the tail; a translation that fits counts as the whole untranslated text.
TEST_F(MessageSpriteTest, ATranslationLongerThanThePageGoesOnForTheUntranslatedTail) {
  // The tables are installed outside the message, so they apply to every text it is given until
  // they are cleared at the end.
  BVSTranslation::TranslationTables tables;
  tables.byText[L"あいう"] = L"abcdefghijklmn";
  tables.byText[L"えお"] = L"short";
  BVSTranslation::InstallTranslationTables(std::move(tables));
  auto message = std::make_unique<BVSMessageSprite>();
  BVSStructure *area = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", 59}, {L"bottom", 19}}));
  ASSERT_EQ(Call(*message, L"CreateMessage", {Int(60), Int(20), area, Int(1)}).Integer(), 0);

  // Five letters a page: "abcde", "fghij", then "klmn", all for the last character's tail.
  struct PageRow {
    const wchar_t *passed;
    int64_t count;
    const wchar_t *shown;
  } pages[] = {{L"あいう", 2, L"abcde"}, {L"う", 0, L"fghij"}, {L"う", 1, L"klmn"}};
  // The 14 letters fill three pages as 5 + 5 + 4. The first call reports 2 of 3 characters, so the
  // loop comes back with the last one. The second reports 0, because letters remain, and the third
  // reports 1 and uses up the tail.
  for (const PageRow &page : pages) {
    Call(*message, L"ClearMessage");
    EXPECT_EQ(Output(*message, page.passed), page.count) << page.shown;
    EXPECT_EQ(message->messageText, page.shown);
  }
  // Nothing is left for the tail now: it is looked up as a text of its own (and has no
  // translation), and another text ends a cut translation.
  Call(*message, L"ClearMessage");
  EXPECT_EQ(Output(*message, L"う"), 1);
  EXPECT_EQ(message->messageText, L"う");
  Call(*message, L"ClearMessage");
  EXPECT_EQ(Output(*message, L"あいう"), 2);
  Call(*message, L"ClearMessage");
  // The translation has five letters, but the count is in characters of the text passed in, which
  // are two.
  EXPECT_EQ(Output(*message, L"えお"), 2);
  EXPECT_EQ(message->messageText, L"short");
  Call(*message, L"ClearMessage");
  EXPECT_EQ(Output(*message, L"う"), 1);
  EXPECT_EQ(message->messageText, L"う");
  // A cleared page keeps a cut translation (games clear between pages); a new canvas drops it.
  Call(*message, L"ClearMessage");
  EXPECT_EQ(Output(*message, L"あいう"), 2);
  // The page is set up again with the same rectangle, so the difference in the next result comes
  // from the dropped translation and not from the layout.
  ASSERT_EQ(Call(*message, L"CreateMessage", {Int(60), Int(20), area, Int(1)}).Integer(), 0);
  EXPECT_EQ(Output(*message, L"う"), 1);
  EXPECT_EQ(message->messageText, L"う");
  // The tables would otherwise still be installed for the tests that run after this one.
  BVSTranslation::ClearTranslationTable();
}

TEST_F(MessageSpriteTest, StylesComeFromTheSkinAndKeepSpeedAndCursor) {
  auto skin = std::make_shared<StyleSkin>();
  skin->Declare(L"a", "<style><font size=\"30\"/><text color=\"255\"/><action speed=\"10\"/></style>");
  skin->Declare(L"b", "<style><font size=\"12\"/></style>");
  auto message = NewMessage();
  // Set before the style is attached, because the test shows that the action speed of 10 in style
  // a does not replace it.
  Call(*message, L"SetDefaultMsgSpeed", {Int(40), Int(0)});
  // A null manager is refused with 3. A missing style fails as well, and neither one changes the
  // style copy.
  EXPECT_EQ(message->AttachStyleManager(nullptr, L"a"), 3);
  EXPECT_NE(message->AttachStyleManager(skin, L"missing"), 0);
  EXPECT_EQ(message->styleCopy.font.nSize, 16u);  // the failed apply left the copy alone
  // On success the style goes both into the output state and into the copy that the bare escapes
  // return to.
  ASSERT_EQ(message->AttachStyleManager(skin, L"a"), 0);
  EXPECT_EQ(message->GetBridge()->GetFontStyle().nSize, 30u);
  EXPECT_EQ(message->styleCopy.font.nSize, 30u);
  EXPECT_EQ(message->GetBridge()->OutputAction().msecPerChar, 40);
  // The colour attribute is a decimal number: 255 is 0x0000FF, pure blue.
  EXPECT_EQ(message->GetBridge()->GetDecoration().rgbaBody & 0xFFFFFF, 0x0000FFu);
  // A named style changes the look; \s: goes back to the attached style's size.
  EXPECT_EQ(Output(*message, L"x\\style;b:"), 10);
  EXPECT_EQ(message->GetBridge()->GetFontStyle().nSize, 12u);
  EXPECT_NE(message->GetBridge()->OutputContext().penX, 0);  // the cursor stayed after x
  EXPECT_EQ(Output(*message, L"\\s:"), 3);
  EXPECT_EQ(message->GetBridge()->GetFontStyle().nSize, 30u);
  // An unknown name is a plain result of 1 from this method, while the escape with an unknown name
  // ends the whole OutputMessage with an error.
  EXPECT_EQ(Call(*message, L"SetFontStyle", {Text(L"b")}).Integer(), 0);
  EXPECT_EQ(Call(*message, L"SetFontStyle", {Text(L"nope")}).Integer(), 1);
  EXPECT_EQ(Output(*message, L"\\style;nope:"), INT64_MIN);
  EXPECT_EQ(lastError, "MessageSprite style was not found");
}

TEST_F(MessageSpriteTest, StyleDocumentCarriesColoursWithTheirAlpha) {
  auto message = NewMessage();
  // Alpha 0x80 and red. The document carries them twice: split into colour and transparency in the
  // text element, and as one number in android_style.
  message->GetBridge()->OutputDecoration().rgbaBody = 0x80FF0000;
  SSystem::SXMLDocument document;
  message->BuildStyleDocument(&document);
  const SSystem::SXMLDocument *text = document.FindElement(SSystem::SXMLDocument::xmlTag, L"text");
  const SSystem::SXMLDocument *android = document.FindElement(SSystem::SXMLDocument::xmlTag, L"android_style");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(android, nullptr);
  // 16711680 is 0xFF0000, the colour without its alpha.
  EXPECT_EQ(text->GetAttrInteger(L"color", -1), 16711680);
  // The transparency is 255 - 128 = 127.
  EXPECT_EQ(text->GetAttrInteger(L"transparency", -1), 127);
  // 2164195328 is 0x80FF0000 read as an unsigned number. Stored through a signed 32-bit integer it
  // would be negative.
  EXPECT_EQ(android->GetAttrInteger(L"body", -1), 2164195328);
  struct AlphaRow {
    uint32_t alpha;
    int64_t transparency;
  } rows[] = {{255, 0}, {0, 256}, {128, 127}};
  // The transparency is 255 minus the alpha, as in 255 - 128 = 127, except that an alpha of 0
  // gives 256 and not 255.
  for (const AlphaRow &row : rows) {
    message->GetBridge()->OutputDecoration().rgbaShadow = row.alpha << 24;
    // The same document is used for each row, so building it again must replace the earlier
    // content, or the search would find the old shadow.
    message->BuildStyleDocument(&document);
    EXPECT_EQ(document.FindElement(SSystem::SXMLDocument::xmlTag, L"shadow")->GetAttrInteger(L"transparency", -1),
              row.transparency)
        << row.alpha;
  }
  auto restored = NewMessage();
  message->BuildStyleDocument(&document);
  ASSERT_EQ(BVSMessageSprite::ReadAndroidStyle(document, restored->GetBridge()), 0);
  // The body's alpha comes back exactly, as android_style holds the whole number.
  EXPECT_EQ(restored->GetBridge()->GetDecoration().rgbaBody, 0x80FF0000u);
}

TEST_F(MessageSpriteTest, TheClassAnswersItsNamesAndPassesSpriteMethodsOn) {
  auto message = NewMessage();
  EXPECT_NE(message->IsTypeOf(L"MessageSprite"), nullptr);
  EXPECT_NE(message->IsTypeOf(L"Sprite"), nullptr);
  EXPECT_EQ(message->IsTypeOf(L"Window"), nullptr);
  int32_t index = 0;
  ASSERT_EQ(message->ResolveMemberFunction(&context, &index, L"GetMessageRect"), nullptr);
  EXPECT_EQ(index, 3088);
  // SetVisible is a method of the plain sprite, so this call shows that names the message does not
  // have itself still work.
  EXPECT_EQ(Call(*message, L"SetVisible", {Int(0)}).error, nullptr);
  EXPECT_FALSE(message->GetNative()->IsVisible());
  Output(*message, L"abc");
  // The copy has the same class but none of the text: its page is empty although the source has
  // three letters. The caller owns it.
  std::unique_ptr<BVSObject> copy(message->Duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->IsTypeOf(L"MessageSprite"), nullptr);
  EXPECT_EQ(static_cast<BVSMessageSprite *>(copy.get())->GetBridge()->GetItemCount(), 0u);
}

}  // namespace

namespace {

// A long plain run is laid out a slice at a time: the letters land as from one call, and
// once the host asks for the stop the slice under way is the last, so one enormous message
// cannot hold the script thread past the stop.
TEST_F(MessageSpriteTest, LongRunIsLaidOutInSlicesThatSeeTheStop) {
  // A line has 25 characters: 20 letters, 4 blanks and the line end. 1600 of them make 40000
  // characters and 32000 items.
  std::wstring text;
  while (text.size() < 40000) text += L"abcd abcd abcd abcd abcd\n";
  auto message = NewMessage();
  const int64_t whole = Output(*message, text);
  ASSERT_EQ(whole, static_cast<int64_t>(text.size())) << lastError;
  const uint32_t items = message->GetBridge()->GetItemCount();
  EXPECT_EQ(items, text.size() / 25 * 20) << "one item per letter, none for a blank";
  // The same text laid out by the page in one call is the reference: slices end after a
  // line end, so every letter lands where it would have.
  auto reference = NewMessage();
  uint32_t laidOut = 0;
  // Goes straight to the page's layout function, past OutputMessage and its slices.
  ASSERT_EQ(reference->GetBridge()->LayoutMessageRun(text.c_str(), &laidOut), 0);
  ASSERT_EQ(laidOut, text.size());
  ASSERT_EQ(reference->GetBridge()->GetItemCount(), items);
  for (uint32_t i = 0; i < items; ++i) {
    ASSERT_EQ(Item(*message, i)->position[0], Item(*reference, i)->position[0]) << i;
    ASSERT_EQ(Item(*message, i)->position[1], Item(*reference, i)->position[1]) << i;
  }

  auto stopped = NewMessage();
  // The stop is asked for before the call, so just the first slice is laid out. The count is
  // therefore above 0 but at most 16384, far short of the 40000 characters.
  SSystem::RequestScriptStop();
  const int64_t cut = Output(*stopped, text);
  // The request is not tied to this message, so it is taken back before other script calls are
  // made.
  SSystem::ClearScriptStop();
  EXPECT_GT(cut, 0) << lastError;
  EXPECT_LE(cut, 16384);
}

}  // namespace

namespace {

// Gives an empty text for a null face, since a std::wstring must not be made from a null pointer.
std::wstring FaceOf(BVSMessageSprite &message) {
  const wchar_t *face = message.GetBridge()->GetFontStyle().strFace;
  return face != nullptr ? face : L"";
}

// The escapes that go back to the attached style: \c: for the whole decoration, \f: for the
// face, and a shadow colour given after the body's.
TEST_F(MessageSpriteTest, EscapesGoBackToTheStyleCopy) {
  auto message = NewMessage();
  // A copy by value, so the later checks compare with the style as it was before any escape.
  const MovenaGL::MGLLetteringDecoration style = message->styleCopy.decoration;
  // A shadow alpha of 0x40 that differs from the colour given below shows that the escape replaces
  // only the lower 24 bits.
  message->GetBridge()->OutputDecoration().rgbaShadow = 0x40000000;
  EXPECT_EQ(Output(*message, L"\\c;123456;654321:"), 17);
  EXPECT_EQ(message->GetBridge()->GetDecoration().rgbaShadow, 0x40654321u) << "the shadow keeps its alpha";
  EXPECT_EQ(message->GetBridge()->GetDecoration().rgbaBody & 0xFFFFFFu, 0x123456u);
  // With no colour behind it the escape brings back body and shadow with their alpha, unlike the
  // form above.
  EXPECT_EQ(Output(*message, L"\\c:"), 3);
  EXPECT_EQ(message->GetBridge()->GetDecoration().rgbaBody, style.rgbaBody);
  EXPECT_EQ(message->GetBridge()->GetDecoration().rgbaShadow, style.rgbaShadow);

  const std::wstring styleFace = message->styleCopy.font.strFace != nullptr ? message->styleCopy.font.strFace : L"";
  // The name runs up to the colon and may hold a blank: 3 + 10 + 1 = 14 characters.
  EXPECT_EQ(Output(*message, L"\\f;Other Face:"), 14);
  EXPECT_EQ(FaceOf(*message), L"Other Face");
  EXPECT_EQ(Output(*message, L"\\f:"), 3);
  EXPECT_EQ(FaceOf(*message), styleFace);
}

}  // namespace
