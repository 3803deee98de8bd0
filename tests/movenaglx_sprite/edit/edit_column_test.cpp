// The edit column: the number area's width, the drawn numbers and their tint, and saving a
// column with its edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>
#include <memory>
#include <string>

#include "common/movenaglx/sprite/edit/mglx_sprite_edit_column.h"
#include "edit/edit_test_support.h"

namespace {

using MovenaGL::MGLSpriteEdit;
using MovenaGL::MGLSpriteEditColumn;

class ColumnTintListener : public MGLSpriteEditColumn::Listener {
 public:
  uint32_t colour = 0xFFFFFFFF;
  int calls = 0;
  std::vector<uint64_t> starts;  // the first character of each numbered paragraph
  uint32_t OnDrawLineNumber(MGLSpriteEditColumn *, MGLSpriteEdit *, uint64_t start, MovenaGL::MGLImage *,
                            int32_t) override {
    ++calls;
    starts.push_back(start);
    return colour;
  }
};

class EditColumnTest : public edit_test::EditTest {
 protected:
  // A column of 300 x 120 around a new edit with the text.
  MGLSpriteEditColumn *MakeColumn(const std::u16string &text, int32_t minWidth = 0) {
    auto *column = new MGLSpriteEditColumn();
    parent_.AddOwnedChild(column);
    MGLSpriteEditColumn::ColumnStyle style;
    style.face = L"Default";
    style.minWidth = minWidth;
    style.leftMargin = 2;
    style.rightMargin = 3;
    column->SetColumnStyle(style);
    auto *edit = new MGLSpriteEdit();
    column->TakeEdit(edit);
    SSystem::SString units;
    if (!text.empty()) units.AssignUTF16(text.data(), static_cast<int64_t>(text.size()));
    edit->SetText(units);
    column->SetLayoutSize(300, 120);
    return column;
  }

  // The largest value of one byte (0 blue ... 3 alpha) over the number image.
  static uint32_t MaxChannel(MovenaGL::MGLImage *image, int byte) {
    MovenaGL::MGLImageBufferInfo info{};
    auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockRead, nullptr));
    if (pixels == nullptr) return 0;
    uint32_t best = 0;
    for (uint32_t y = 0; y < info.height; ++y) {
      for (uint32_t x = 0; x < info.width; ++x) best = std::max<uint32_t>(best, pixels[y * info.pitchLine + 4 * x + byte]);
    }
    image->UnlockBuffer(MovenaGL::lockRead);
    return best;
  }
};

// The inked box (any alpha) of the number image between rows top and bottom (exclusive).
struct ColumnInk {
  int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

ColumnInk InkBetween(MovenaGL::MGLImage *image, int32_t top, int32_t bottom) {
  ColumnInk ink;
  MovenaGL::MGLImageBufferInfo info{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockRead, nullptr));
  if (pixels == nullptr) return ink;
  for (int32_t y = std::max(top, 0); y < std::min(bottom, static_cast<int32_t>(info.height)); ++y) {
    for (int32_t x = 0; x < static_cast<int32_t>(info.width); ++x) {
      if (pixels[y * info.pitchLine + 4 * x + 3] == 0) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  image->UnlockBuffer(MovenaGL::lockRead);
  return ink;
}

std::vector<uint8_t> ColumnBytes(MovenaGL::MGLImage *image) {
  MovenaGL::MGLImageBufferInfo info{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockRead, nullptr));
  if (pixels == nullptr) return {};
  std::vector<uint8_t> bytes;
  for (uint32_t y = 0; y < info.height; ++y) bytes.insert(bytes.end(), pixels + y * info.pitchLine, pixels + y * info.pitchLine + 4 * info.width);
  image->UnlockBuffer(MovenaGL::lockRead);
  return bytes;
}

std::u16string ColumnParagraphs(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) text += i == 0 ? u"x" : u"\nx";
  return text;
}

TEST_F(EditColumnTest, NumberWidthGrowsWithTheDigitsOfTheParagraphCount) {
  const struct {
    int paragraphs;
    int32_t minWidth;
    uint64_t width;
  } rows[] = {{9, 0, 10}, {10, 0, 20}, {99, 0, 20}, {100, 0, 30}, {9, 50, 50}};
  for (const auto &row : rows) {
    MGLSpriteEditColumn *column = MakeColumn(ColumnParagraphs(row.paragraphs), row.minWidth);
    EXPECT_EQ(column->GetNumberWidth(), row.width) << row.paragraphs;
    // The edit sits right of the numbers and fills the rest.
    EXPECT_EQ(column->GetEdit()->GetParameter().vDst[0], static_cast<double>(row.width + 5)) << row.paragraphs;
    EXPECT_EQ(column->GetEdit()->GetImageSize().width, static_cast<int32_t>(300 - row.width - 5)) << row.paragraphs;
  }
  // Typing the tenth paragraph widens the area.
  MGLSpriteEditColumn *column = MakeColumn(ColumnParagraphs(9));
  column->GetEdit()->SetSel(-1, -1);
  column->GetEdit()->DoReplace(L"\ny");
  EXPECT_EQ(column->GetNumberWidth(), 20u);
}

TEST_F(EditColumnTest, NumbersAreDrawnAndTinted) {
  MGLSpriteEditColumn *empty = MakeColumn(u"");
  empty->RedrawLineNumbers();
  EXPECT_EQ(MaxChannel(empty->GetNumberImage(), 3), 0u);

  MGLSpriteEditColumn *column = MakeColumn(u"one\ntwo\n");
  ColumnTintListener listener;
  column->AttachColumnListener(&listener);
  column->RedrawLineNumbers();
  EXPECT_EQ(listener.calls, 2);  // the empty paragraph after the last break has no number
  EXPECT_EQ(MaxChannel(column->GetNumberImage(), 2), 255u);
  listener.colour = 0xFF808080;
  column->RedrawLineNumbers();
  for (int byte : {0, 1, 2}) EXPECT_EQ(MaxChannel(column->GetNumberImage(), byte), 127u) << byte;
  // Each channel is scaled by its own byte of the colour: red, green and blue do not trade places.
  listener.colour = 0xFF4080C0;
  column->RedrawLineNumbers();
  const uint32_t expected[] = {(0xC0 * 255) >> 8, (0x80 * 255) >> 8, (0x40 * 255) >> 8};
  for (int byte : {0, 1, 2}) EXPECT_EQ(MaxChannel(column->GetNumberImage(), byte), expected[byte]) << byte;
  column->AttachColumnListener(nullptr);
}

// Each number sits in its paragraph's row, right-aligned in the number area after the left
// margin; a tinted number covers exactly the pixels of the white one.
TEST_F(EditColumnTest, NumbersSitRightAlignedInTheirParagraphsRows) {
  MGLSpriteEditColumn *column = MakeColumn(ColumnParagraphs(10));
  MGLSpriteEdit *edit = column->GetEdit();
  MGLSpriteEdit::EditStyle style = edit->GetEditStyle();
  style.textStyle.context.pitchLine = 30;  // rows taller than the glyphs, so none overlap
  edit->SetEditStyle(style);
  column->SetLayoutSize(300, 400);
  column->RedrawLineNumbers();
  MovenaGL::MGLImage *image = column->GetNumberImage();
  const int32_t area = static_cast<int32_t>(column->GetNumberWidth());
  ASSERT_EQ(area, 20);
  std::vector<ColumnInk> inks;
  for (uint64_t i = 0; i < 10; ++i) {
    MGLSpriteEdit::CaretRect rect{};
    ASSERT_TRUE(edit->GetCaretRect(rect, edit->GetLineStarts()[i])) << i;
    const ColumnInk ink = InkBetween(image, rect.y, rect.y + rect.h);
    ASSERT_FALSE(ink.Empty()) << "no number in paragraph " << i + 1 << "'s row";
    EXPECT_GE(ink.left, 2) << i + 1;          // after the left margin
    EXPECT_LT(ink.right, 2 + area) << i + 1;  // within the number area
    // Centred in the row: the face's digits are 16 high drawn 2 below their origin, so in a
    // row of 30 they start (30 - 16) / 2 + 2 = 9 below its top.
    EXPECT_EQ(ink.top - rect.y, 9) << i + 1;
    EXPECT_EQ(ink.bottom - ink.top, 15) << i + 1;
    inks.push_back(ink);
  }
  // Right-aligned: every number ends at the same column, and "10" starts a digit further left.
  for (const ColumnInk &ink : inks) {
    EXPECT_NEAR(ink.right, inks[0].right, 1);
    EXPECT_EQ(ink.top - (&ink - inks.data()) * 30, inks[0].top) << "rows are not one line height apart";
  }
  EXPECT_GT(inks[0].right, 2 + area / 2) << "the numbers are not at the right of the area";
  EXPECT_LT(inks[9].left, inks[8].left - 4);
  // Nothing is drawn below the last paragraph's row.
  MGLSpriteEdit::CaretRect last{};
  ASSERT_TRUE(edit->GetCaretRect(last, edit->GetLineStarts()[9]));
  EXPECT_TRUE(InkBetween(image, last.y + last.h, 1 << 20).Empty());

  const std::vector<uint8_t> white = ColumnBytes(image);
  ColumnTintListener listener;
  listener.colour = 0xFF808080;
  column->AttachColumnListener(&listener);
  column->RedrawLineNumbers();
  const std::vector<uint8_t> tinted = ColumnBytes(image);
  column->AttachColumnListener(nullptr);
  ASSERT_EQ(tinted.size(), white.size());
  size_t wrong = 0;
  for (size_t i = 0; i < white.size(); ++i) {
    const uint32_t factor = i % 4 == 3 ? 0xFF : 0x80;  // the alpha byte keeps the colour's 0xFF
    if (tinted[i] != static_cast<uint8_t>((factor * white[i]) >> 8)) ++wrong;
  }
  EXPECT_EQ(wrong, 0u) << "the tinted numbers are not the white ones tinted in place";
}

// Without a lettering line height the edit's font size stands for it when a number is centred
// in its row: 16-high digits drawn 2 below their origin start (40 - 16) / 2 + 2 = 14 below it.
TEST_F(EditColumnTest, WithoutALineHeightTheFontSizeCentresTheNumbers) {
  MGLSpriteEditColumn *column = MakeColumn(u"x");
  MGLSpriteEdit *edit = column->GetEdit();
  MGLSpriteEdit::EditStyle style = edit->GetEditStyle();
  style.textStyle.context.pitchLine = 0;
  style.textStyle.font.nSize = 40;
  edit->SetEditStyle(style);
  column->RedrawLineNumbers();
  MGLSpriteEdit::CaretRect rect{};
  ASSERT_TRUE(edit->GetCaretRect(rect, 0));
  const ColumnInk ink = InkBetween(column->GetNumberImage(), rect.y - 40, rect.y + 80);
  ASSERT_FALSE(ink.Empty());
  EXPECT_EQ(ink.top - rect.y, 14);
}

// Scrolling the edit marks the numbers for the next buffer pass, which numbers from the edit's
// top paragraph on.
TEST_F(EditColumnTest, AScrolledEditIsNumberedFromItsTopParagraph) {
  MGLSpriteEditColumn *column = MakeColumn(ColumnParagraphs(10));
  MGLSpriteEdit *edit = column->GetEdit();
  ColumnTintListener listener;
  column->AttachColumnListener(&listener);
  edit->SetScrollPos(0, 3, 0, 0);
  column->UpdateChildBuffers(0);
  column->AttachColumnListener(nullptr);
  ASSERT_FALSE(listener.starts.empty()) << "scrolling did not redraw the numbers";
  EXPECT_EQ(listener.starts.front(), edit->GetLineStarts()[3]);
  for (size_t i = 0; i < listener.starts.size(); ++i) {
    EXPECT_EQ(listener.starts[i], edit->GetLineStarts()[3 + i]) << i;
  }
}

TEST_F(EditColumnTest, SavedColumnFindsItsEditAgain) {
  MGLSpriteEditColumn *column = MakeColumn(u"saved\ntext");
  edit_test::RecordingEditListener outside;
  sprite_test::MemoryStream stream;
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(column, &stream.file), 0);
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, stream.Written());
  std::unique_ptr<MovenaGL::MGLObject> loaded(MovenaGL::MGLObject::ReadObject(&in));
  auto *copy = BSLCast<MGLSpriteEditColumn>(loaded.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetEdit(), nullptr);
  EXPECT_EQ(copy->GetEdit()->GetTextUnits(), u"saved\ntext");
  EXPECT_EQ(copy->GetEdit()->GetEditListener(), static_cast<MovenaGL::MGLSpriteEditListener *>(copy));
  EXPECT_EQ(copy->GetLayoutWidth(), 0);
  EXPECT_EQ(copy->GetLayoutHeight(), 0);
  EXPECT_EQ(copy->GetColumnStyle().leftMargin, 2);
  EXPECT_EQ(std::wstring(copy->GetColumnStyle().face), L"Default");

  // A duplicate owns its own copy of the edit and listens to it.
  std::unique_ptr<MovenaGL::MGLObject> made(column->Duplicate());
  auto *duplicate = BSLCast<MGLSpriteEditColumn>(made.get());
  ASSERT_NE(duplicate, nullptr);
  ASSERT_NE(duplicate->GetEdit(), nullptr);
  EXPECT_NE(duplicate->GetEdit(), column->GetEdit());
  EXPECT_EQ(duplicate->GetEdit()->GetEditListener(), static_cast<MovenaGL::MGLSpriteEditListener *>(duplicate));
  // A listener the edit had before the column is told too.
  auto *fresh = new MGLSpriteEdit();
  fresh->AttachEditListener(&outside);
  column->TakeEdit(fresh);
  EXPECT_EQ(fresh->GetEditListener(), static_cast<MovenaGL::MGLSpriteEditListener *>(column));
  fresh->DoReplace(L"z");
  EXPECT_EQ(outside.textChanges, 1);
}

// Loading over a column lets its earlier edit go, whether the column took that edit or
// found it among loaded children; the loaded edit takes its place.
TEST_F(EditColumnTest, LoadingOverAColumnLetsItsEarlierEditGo) {
  sprite_test::MemoryStream saved;
  ASSERT_EQ(MakeColumn(u"second")->SaveObject(&saved.file), 0);
  sprite_test::MemoryStream framed;
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(MakeColumn(u"first"), &framed.file), 0);
  struct Case {
    const char *name;
    bool loaded;
  } cases[] = {{"an edit the column took", false}, {"an edit the column loaded", true}};
  for (const Case &c : cases) {
    MGLSpriteEditColumn *column = nullptr;
    std::unique_ptr<MovenaGL::MGLObject> read;
    if (c.loaded) {
      SSystem::SByteBuffer in;
      sprite_test::LoadStream(&in, framed.Written());
      read.reset(MovenaGL::MGLObject::ReadObject(&in));
      column = BSLCast<MGLSpriteEditColumn>(read.get());
    } else {
      column = MakeColumn(u"first");
    }
    ASSERT_NE(column, nullptr) << c.name;
    ASSERT_NE(column->GetEdit(), nullptr) << c.name;
    SSystem::SSyncReference earlier(column->GetEdit());
    SSystem::SByteBuffer in;
    sprite_test::LoadStream(&in, saved.Written());
    ASSERT_EQ(column->LoadObject(&in), 0) << c.name;
    EXPECT_EQ(earlier.GetTarget(), nullptr) << c.name;
    ASSERT_NE(column->GetEdit(), nullptr) << c.name;
    EXPECT_EQ(column->GetEdit()->GetTextUnits(), u"second") << c.name;
    EXPECT_EQ(column->GetEdit()->GetEditListener(), static_cast<MovenaGL::MGLSpriteEditListener *>(column)) << c.name;
  }
}

}  // namespace
