// The edit column: the number area's width, the drawn numbers and their tint, and saving a
// column with its edit.
#include <gtest/gtest.h>

#include <algorithm>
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
  uint32_t OnDrawLineNumber(MGLSpriteEditColumn *, MGLSpriteEdit *, uint64_t, MovenaGL::MGLImage *, int32_t) override {
    ++calls;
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
  column->AttachColumnListener(nullptr);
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

}  // namespace
