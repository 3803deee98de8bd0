// The edit sprite's text model: line starts, selection, undo and redo, find, the input
// filter, read-only edits, the style readers and saving.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "edit/edit_test_support.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::MGLSpriteEdit;

// No test here calls SetView, so the edit has no image and each check reads its state back through
// the getters. What a test does not set itself is the default of a new edit, such as the flags
// 0x33.
class EditTextModelTest : public edit_test::EditTest {};

// A CR directly followed by LF is one break, while each other CR or LF breaks alone. In "\r\r\n\n"
// the breaks are CR, CR LF and LF, so paragraphs start at 0, 1, 3 and 4. Empty text still has one
// paragraph, at 0.
TEST_F(EditTextModelTest, LineStartsFollowEveryBreakKind) {
  const struct {
    std::u16string text;
    std::vector<uint32_t> starts;
  } rows[] = {
      {u"a\r\nb", {0, 3}}, {u"a\n", {0, 2}}, {u"a\rb\nc", {0, 2, 4}}, {u"", {0}}, {u"\r\r\n\n", {0, 1, 3, 4}},
  };
  for (const auto &row : rows) {
    SetText(row.text);
    EXPECT_EQ(edit_->GetLineStarts(), row.starts);
  }
  SetText(u"a\r\nb");
  // The range 1 to 3 is just the CR LF pair. Removing it must join the two paragraphs and drop the
  // second start.
  edit_->SetSel(1, 3);
  edit_->DoClear();
  EXPECT_EQ(Text(), u"ab");
  EXPECT_EQ(edit_->GetLineStarts(), std::vector<uint32_t>{0});
}

// The bounds come back in order, but the caret goes where the second argument points: (5, 2)
// selects 2 to 5 with the caret at 2, and (2, 5) puts it at 5. A -1 or a value past the end
// becomes the text length, here 6.
TEST_F(EditTextModelTest, SetSelOrdersAndClampsTheRange) {
  SetText(u"abcdef");
  const struct {
    int64_t first, second;
    uint64_t start, end, caret;
  } rows[] = {
      {5, 2, 2, 5, 2}, {2, 5, 2, 5, 5}, {-1, -1, 6, 6, 6}, {9, 9, 6, 6, 6}, {1, 9, 1, 6, 6}, {0, -1, 0, 6, 6},
  };
  for (const auto &row : rows) {
    edit_->SetSel(row.first, row.second);
    EXPECT_EQ(Sel(), std::make_pair(row.start, row.end)) << row.first << "," << row.second;
    EXPECT_EQ(edit_->GetCursorIndex(), row.caret) << row.first << "," << row.second;
  }
  // The end 100 is cut to 6, which leaves "ef"; equal bounds give an empty string.
  EXPECT_EQ(edit_->GetRangeText(4, 100).Compare(L"ef"), 0);
  EXPECT_TRUE(edit_->GetRangeText(3, 3).IsEmpty());
}

// Characters typed one after another extend the same record, so its range grows to 0 to 3 and one
// undo removes all three.
TEST_F(EditTextModelTest, TypingMergesIntoOneUndoEntry) {
  for (char c : {'a', 'b', 'c'}) edit_->OnChar(static_cast<uint16_t>(c));
  EXPECT_EQ(Text(), u"abc");
  ASSERT_EQ(edit_->GetUndoCount(), 1u);
  const auto *record = static_cast<const MGLSpriteEdit::UndoRecord *>(edit_->GetUndoAt(0));
  EXPECT_EQ(record->start, 0u);
  EXPECT_EQ(record->end, 3u);
  edit_->Undo();
  EXPECT_EQ(Text(), u"");
  EXPECT_EQ(edit_->GetRedoCount(), 1u);
  edit_->Redo();
  EXPECT_EQ(Text(), u"abc");
  // A deletion is its own entry, and a change after an undo empties the redo list.
  edit_->OnKeyDown(8, 0);
  EXPECT_EQ(edit_->GetUndoCount(), 2u);
  edit_->Undo();
  EXPECT_EQ(Text(), u"abc");
  EXPECT_EQ(edit_->GetRedoCount(), 1u);
  edit_->OnChar('d');
  // The undone deletion can no longer be redone, because the new character changed the text it
  // applied to.
  EXPECT_EQ(edit_->GetRedoCount(), 0u);
}

TEST_F(EditTextModelTest, UndoListIsBoundedByTheLimit) {
  for (int i = 0; i < 300; ++i) {
    // Going back to the front before each insertion keeps the insertions from merging, so 300
    // calls ask for 300 entries.
    edit_->SetSel(0, 0);
    edit_->DoReplace(L"x");
  }
  // 257 of the 300 entries remain, so 300 - 257 = 43 insertions are beyond the reach of undo.
  EXPECT_EQ(edit_->GetUndoCount(), 257u);
  // The oldest entries went: undoing everything leaves 43 characters.
  while (edit_->CanUndo()) edit_->Undo();
  EXPECT_EQ(Text().size(), 43u);
}

// The rows show the flag bits at work: 0x1 searches backward, 0x2 ignores case and 0x4 accepts
// whole words only. A forward search passes over a match at the position itself, so "ab" from 0 in
// "abab" is found at 2. In "ab abc" the whole-word search from 0 therefore fails: the first "ab"
// is skipped and the second is part of "abc". The caret ends on the side the search was heading
// for, at the match's end going forward and at its start going backward.
TEST_F(EditTextModelTest, FindSkipsTheStartAndHonoursCaseAndWords) {
  const struct {
    std::u16string text;
    uint64_t from;
    const wchar_t *pattern;
    uint32_t flags;
    bool found;
    uint64_t start, end, caret;
  } rows[] = {
      {u"abab", 0, L"ab", 0, true, 2, 4, 4},
      {u"abab", 4, L"ab", 0x1, true, 2, 4, 2},
      {u"abab", 0, L"AB", 0x2, true, 2, 4, 4},
      {u"abab", 0, L"AB", 0, false, 0, 0, 0},
      {u"ab abc", 0, L"ab", 0x4, false, 0, 0, 0},
      {u"ab abc", 6, L"ab", 0x5, true, 0, 2, 0},
      // The next run's start right after the position is a candidate too.
      {u"foo bar", 0, L"bar", 0x4, true, 4, 7, 7},
      {u"foo barn", 0, L"bar", 0x4, false, 0, 0, 0},
      {u"a b", 0, L"b", 0x4, true, 2, 3, 3},
      {u"abab", 3, L"", 0, false, 0, 0, 0},
      // Backward from far past the end (a script's -1): from the end, at once.
      {u"abab", UINT64_MAX, L"ab", 0x1, true, 2, 4, 2},
      {u"ab abc", UINT64_MAX, L"ab", 0x5, true, 0, 2, 0},
      {u"abab", UINT64_MAX, L"x", 0x1, false, 0, 0, 0},
  };
  for (const auto &row : rows) {
    SetText(row.text);
    EXPECT_EQ(edit_->DoFindTextFrom(row.from, row.pattern, row.flags), row.found) << row.flags;
    // A failed search has only its result checked; the zeros in those rows are fillers.
    if (!row.found) continue;
    EXPECT_EQ(Sel(), std::make_pair(row.start, row.end)) << row.flags;
    EXPECT_EQ(edit_->GetCursorIndex(), row.caret) << row.flags;
  }
}

// Tab and return are dropped unless their accept flag is set, even with no other flag, and an
// accept flag wins over the denial of 8-bit characters. The number style keeps digits only, so the
// minus sign goes too, whereas denying letters and digits leaves it in place.
TEST_F(EditTextModelTest, InputFilterKeepsWhatTheFlagsAllow) {
  const struct {
    uint32_t flags;
    std::u16string in, out;
  } rows[] = {
      {MGLSpriteEdit::flagStyleNumber, u"a1-2", u"12"},
      {MGLSpriteEdit::flagDeny8BitChar, u"a\u3042\t", u"\u3042"},
      {MGLSpriteEdit::flagDeny8BitChar | MGLSpriteEdit::flagAcceptTab, u"a\u3042\t", u"\u3042\t"},
      {MGLSpriteEdit::flagDenyAlphabet | MGLSpriteEdit::flagDenyNumber, u"aB3-\u3042", u"-\u3042"},
      {MGLSpriteEdit::flagDenyMBChar | MGLSpriteEdit::flagAcceptReturn, u"a\u3042\r\n", u"a\r\n"},
      {MGLSpriteEdit::flagDeny8BitChar | MGLSpriteEdit::flagDenyMBChar | MGLSpriteEdit::flagAcceptReturn,
       u"a\u3042\n\t", u"\n"},
      {0, u"a\t\r", u"a"},
  };
  for (const auto &row : rows) {
    SetFlags(row.flags);
    SSystem::SString text;
    text.AssignUTF16(row.in.data(), static_cast<int64_t>(row.in.size()));
    edit_->FilterInputText(text);
    // The text pointer may be null when nothing is left, and a string must not be built from null;
    // the empty literal with length 0 stands in.
    EXPECT_EQ(std::u16string(text.GetText() != nullptr ? text.GetText() : u"", text.GetLength()), row.out)
        << row.flags;
  }
}

TEST_F(EditTextModelTest, ReadOnlyEditRefusesChanges) {
  SetText(u"abc");
  edit_->OnChar('x');
  // A deletion undone: both lists hold an entry, so only the flag can refuse them.
  edit_->OnKeyDown(8, 0);
  edit_->Undo();
  ASSERT_TRUE(edit_->CanUndo());
  ASSERT_TRUE(edit_->CanRedo());
  // The flag is set only now, since the typing, deletion and undo above need an edit that can
  // still change.
  SetFlags(0x33 | MGLSpriteEdit::flagReadOnly);
  edit_->SetSel(0, 2);
  edit_->DoReplace(L"zz");
  edit_->DoClear();
  edit_->DoCut();
  // Still the text from before the flag: the replace, the clear and the cut each left it alone.
  EXPECT_EQ(Text(), u"xabc");
  EXPECT_FALSE(edit_->CanCutText());
  EXPECT_FALSE(edit_->CanUndo());
  EXPECT_FALSE(edit_->CanRedo());
  EXPECT_TRUE(edit_->CanCopyText());
  EXPECT_FALSE(edit_->CanPasteText());
}

TEST_F(EditTextModelTest, CopyOfAnEmptySelectionTakesTheParagraph) {
  SetText(u"one\ntwo\nthree");
  // Index 5 is inside "two", whose paragraph runs from 4 to 8 with its line break, so the break is
  // copied as well.
  edit_->SetSel(5, 5);
  edit_->DoCopy();
  const std::vector<uint32_t> expected = {'t', 'w', 'o', '\n'};
  EXPECT_EQ(edit_->GetPreparedClipboardText(), expected);
}

TEST_F(EditTextModelTest, StyleReadersFillFlagsAndColours) {
  // The bytes C2 A0 are a no-break space in UTF-8. It has to separate flag names like a plain
  // space, or "line_wrap" and "read_only" would be read as one unknown name. The unknown "bogus"
  // must not spoil the names before it.
  std::string text =
      "<style><edit flags=\"multi_line line_wrap\xC2\xA0read_only bogus\" caret_width=\"3\" caret_color=\"0xFF102030\"/>"
      "<sel_text color=\"0x112233\" transparency=\"128\"/><ime_font size=\"24\"/></style>";
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  SSystem::SXMLDocument document;
  ASSERT_EQ(document.ReadDocument(&file, &document, 1), 0);
  const SSystem::SXMLDocument *element = document.FindElement(SSystem::SXMLDocument::xmlTag, L"style");
  ASSERT_NE(element, nullptr);
  MGLSpriteEdit::EditStyle style;
  SSystem::SString face, faceIME;
  MGLSpriteEdit::ReadEditStyleXML(style, face, faceIME, element);
  EXPECT_EQ(style.nEditFlags, 0x1u | 0x2u | 0x100u | 0x10000000u);
  EXPECT_EQ(style.nCaretWidth, 3);
  // The element gives no blink interval, so this is the default.
  EXPECT_EQ(style.nCaretBlinkInterval, 1000u);
  EXPECT_EQ(style.rgbaCaretColor, 0xFF102030u);
  // Opacity 128: every channel halved, alpha (128 * 255) >> 8.
  EXPECT_EQ(style.decoSel.rgbaBody, 0x7F081119u);
  EXPECT_EQ(style.fontIME.nSize, 24u);

  MGLSpriteEdit::EditStyle legacy;
  MGLSpriteEdit::ReadLegacyEditStyleXML(legacy, face, faceIME, element);
  // The legacy reader gets the same element but does not take its flag list: the wrap bit 0x2 is
  // absent although "line_wrap" is named.
  EXPECT_EQ(legacy.nEditFlags, 0x31u);
  EXPECT_EQ(legacy.textStyle.context.rectWritable.right, 0x7FFF);
  EXPECT_EQ(legacy.rgbaSelBackColor, legacy.rgbaCaretColor);
}

TEST_F(EditTextModelTest, OptionElementSetsFlagsAndTabPitch) {
  std::string text = "<option deny=\"return number\" accept=\"tab\" wordwrap=\"0\" tab=\"0x20\" auto_indent=\"1\"/>";
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  SSystem::SXMLDocument document;
  ASSERT_EQ(document.ReadDocument(&file, &document, 1), 0);
  // The expected result for this element is 1, unlike the document reader above, which returns 0
  // on success.
  EXPECT_EQ(edit_->LoadXMLAttributes(document.FindElement(SSystem::SXMLDocument::xmlTag, L"option"), nullptr), 1);
  const MGLSpriteEdit::EditStyle style = edit_->GetEditStyle();
  // Denying return clears 0x10 and wordwrap="0" clears 0x2, while accepting tab adds nothing
  // because 0x20 is already in 0x33. The result is 0x21 | 0x2040 = 0x2061.
  EXPECT_EQ(style.nEditFlags, (0x33u & ~0x10u & ~0x2u) | 0x2000u | 0x40u);
  EXPECT_EQ(style.textStyle.context.pitchTab, 32);
}

// A style names an input-method face only with the flag that says it holds one; without it
// the edit keeps its own face, which is what a save writes and a binding reads back.
TEST_F(EditTextModelTest, TheInputMethodFaceIsTakenOnlyFromAStyleThatNamesOne) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named);
    MGLSpriteEdit edit;
    MGLSpriteEdit::EditStyle style = edit.GetEditStyle();
    // Copied into a string of its own, because the style's field is a bare pointer that the next
    // line replaces.
    const std::wstring own = style.fontIME.strFace;
    style.fontIME.strFace = L"Mincho";
    style.fontIME.nSize = 24;
    if (named) style.nEditFlags |= MGLSpriteEdit::flagIMEFont;
    edit.SetEditStyle(style);
    const MGLSpriteEdit::EditStyle set = edit.GetEditStyle();
    ASSERT_NE(set.fontIME.strFace, nullptr);
    EXPECT_EQ(std::wstring(set.fontIME.strFace), named ? std::wstring(L"Mincho") : own);
    // The size is taken in both cases; the flag decides only about the face.
    EXPECT_EQ(set.fontIME.nSize, 24u);
  }
}

TEST_F(EditTextModelTest, SaveAndLoadKeepTextFacesAndFlagsWithStableBytes) {
  SetText(u"line one\r\nline two");
  SetFlags(0x33 | MGLSpriteEdit::flagStylePassword);
  edit_->SetTextFont(L"Gothic;Default", 20);
  MGLSpriteEdit::EditStyle style = edit_->GetEditStyle();
  style.nEditFlags |= MGLSpriteEdit::flagIMEFont;
  style.fontIME.strFace = L"Mincho";
  style.fontIME.nSize = 24;
  edit_->SetEditStyle(style);
  // Leaves an undo entry behind, so the check for an empty undo list after loading shows that
  // history is not saved.
  edit_->OnChar('x');
  sprite_test::MemoryStream first, second;
  ASSERT_EQ(edit_->SaveObject(&first.file), 0);
  ASSERT_EQ(edit_->SaveObject(&second.file), 0);
  const std::vector<uint8_t> bytes = first.Written();
  EXPECT_EQ(bytes, second.Written());
  // The saved body holds no addresses: the same bytes in every process
  // (RUXAL_WRITE_EDIT_GOLDEN=1 rewrites the file).
  const std::string goldenPath = std::string(RUXAL_FIXTURE_DIR) + "/edit/edit_saved_body.bin";
  if (golden_png::RewriteRequested("RUXAL_WRITE_EDIT_GOLDEN")) {
    // The temporary stream closes at the end of this statement, so the read below sees the
    // complete file.
    std::ofstream(goldenPath, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
  }
  std::ifstream goldenFile(goldenPath, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> golden((std::istreambuf_iterator<char>(goldenFile)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, golden) << goldenPath;

  MGLSpriteEdit loaded;
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, bytes);
  ASSERT_EQ(loaded.LoadObject(&in), 0);
  EXPECT_EQ(loaded.GetTextUnits(), edit_->GetTextUnits());
  EXPECT_EQ(loaded.GetEditStyle().nEditFlags, 0x33u | MGLSpriteEdit::flagStylePassword | MGLSpriteEdit::flagIMEFont);
  EXPECT_EQ(loaded.GetEditStyle().textStyle.font.nSize, 20u);
  EXPECT_EQ(std::wstring(loaded.GetEditStyle().textStyle.font.strFace),
            std::wstring(edit_->GetEditStyle().textStyle.font.strFace));
  EXPECT_EQ(std::wstring(loaded.GetEditStyle().fontIME.strFace), L"Mincho");
  EXPECT_EQ(loaded.GetEditStyle().fontIME.nSize, 24u);
  // This string was never set by the test, so the loaded edit must come back with the default one.
  EXPECT_EQ(std::wstring(loaded.GetEditStyle().textStyle.context.strProhibition),
            std::wstring(MovenaGL::kDefaultLineStartProhibition));
  EXPECT_EQ(loaded.GetUndoCount(), 0u);
  // "line one" and its CR LF take 10 units and the typed x moves the second paragraph on by one,
  // to 11.
  EXPECT_EQ(loaded.GetLineStarts(), (std::vector<uint32_t>{0, 11}));
  // Saving the loaded edit gives the same bytes.
  sprite_test::MemoryStream again;
  ASSERT_EQ(loaded.SaveObject(&again.file), 0);
  EXPECT_EQ(again.Written(), bytes);

  // A text length past the bytes left fails before anything grows.
  std::vector<uint8_t> cut = bytes;
  // The body ends with a four-byte length and then the text at two bytes a unit. With 19 units the
  // length starts 38 + 4 = 42 bytes before the end. A field saved after the text would shift this
  // position.
  const size_t lengthAt = cut.size() - 2 * edit_->GetTextLength() - 4;
  // The length is little-endian, so this is its top byte, and the count becomes more than two
  // billion.
  cut[lengthAt + 3] = 0x7F;
  SSystem::SByteBuffer bad;
  sprite_test::LoadStream(&bad, cut);
  MGLSpriteEdit refused;
  EXPECT_EQ(refused.LoadObject(&bad), 1);
  // A refused load must leave no part of the text behind.
  EXPECT_TRUE(refused.GetTextUnits().empty());
}

}  // namespace
