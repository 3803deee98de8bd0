/*
 * Checks the path from a result code to the text of the exception raised for it, and the message
 * table behind that path. Messages are shared objects: a replacement text set on one stays in
 * force for later raises, so the tests that set one put null back before they end. The last test
 * covers a separate helper that maps a code position to a source position.
 */
#include <gtest/gtest.h>

#include <string>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_text_format.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::ErrorText;
using rxs2test::U8;

namespace {

TEST(RxsMessages, TextsAsRegistered) {
  ASSERT_EQ(MessageCount(), 70u);
  EXPECT_EQ(U8(AllMessages()[0]->GetId()), "RXSInternalError");
  EXPECT_EQ(U8(AllMessages()[69]->GetText()), "Not supported unpack 'p'");
  EXPECT_EQ(U8(RXSWarning().GetText()), "Warning: ");
  EXPECT_EQ(U8(RXSObjectCreationHistoryDelimiter().GetText()), " <-- ");
  EXPECT_EQ(U8(RXSMemberNotFound().GetText()), "Member \"%1\" does not exist");
  EXPECT_EQ(U8(RXSCurruptedObjectHashMapLog().GetText()), "Currupted Object Hash Map log");
  EXPECT_EQ(U8(RXSNullAccess().GetText()), "Accessing to nullptr object");
  EXPECT_EQ(tRXSMessageTable::EntryCount(), 70u);
  EXPECT_EQ(tRXSMessageTable::UserCount(), 70u);
  // Compares addresses: the table must hand back the very object that the accessor returns, not a
  // copy.
  EXPECT_EQ(tRXSMessageTable::Lookup(u"RXSDivideByZero"), &RXSDivideByZero());
}

// The same code is raised twice with a different text in force each time, so the text can't be
// fixed at registration. Setting null brings the registered text back.
TEST(RxsMessages, ReplacementTextIsReadWhenRaised) {
  auto &m = const_cast<tRXSMessage &>(RXSInvalidParam());
  m.SetReplacementText(u"bad argument");
  EXPECT_EQ(ErrorText([] { ThrowFromErrorCode(-1003); }), "bad argument");
  m.SetReplacementText(nullptr);
  EXPECT_EQ(ErrorText([] { ThrowFromErrorCode(-1003); }), "Invalid argument");
}

TEST(RxsMessages, ObjectWasNotFreedFillsBothSecondPlaceholders) {
  tRXSString text(RXSObjectWasNotFreed().GetText());
  ReplaceMessagePlaceholder(text, tRXSString(u"%1"), tRXSString(u"0x10"), true);
  // The text holds %2 twice, and this one call fills both places.
  ReplaceMessagePlaceholder(text, tRXSString(u"%2"), tRXSString(u"here"), true);
  EXPECT_EQ(U8(text), "Object 0x10 [here] wes not freed / The object was created at : here");
}

TEST(RxsMessages, RegisteringAnIdAgainReplacesItsRecord) {
  ASSERT_NE(AllMessages()[0], nullptr);  // the engine's records first
  tRXSMessage second(u"RXSSeekError", u"another seek");
  EXPECT_EQ(tRXSMessageTable::Lookup(u"RXSSeekError"), &second);
  // The count stays at 70 because the id was already there, although the look-up now yields the
  // new record.
  EXPECT_EQ(tRXSMessageTable::EntryCount(), 70u);
}

TEST(RxsErrors, ResultCodesToMessages) {
  // For -1001 a null name picks a text without quotes, while an empty name is still a name and is
  // quoted as "". Codes without a message of their own are shown as 32-bit two's complement in
  // hex: -1009 becomes FFFFFC0F.
  struct Row {
    int32_t code;
    const char16_t *name;
    const char *text;
  } rows[] = {
      {-1001, u"x", "Member \"x\" does not exist"},
      {-1001, u"", "Member \"\" does not exist"},
      {-1001, nullptr, "Member does not exist"},
      {-1002, nullptr, "Called method is not implemented"},
      {-1004, nullptr, "Invalid argument count"},
      {-1005, nullptr, "Not a function or invalid method/property type"},
      {-1006, nullptr, "The object is already invalidated"},
      {-1007, nullptr, "Invalid operation for Read-only or Write-only property"},
      {-1008, nullptr, "Invalid object context"},
      {-1, nullptr, "Unknown failure : FFFFFFFF"},
      {-1009, nullptr, "Unknown failure : FFFFFC0F"},
  };
  for (const Row &row : rows)
    EXPECT_EQ(ErrorText([&] { ThrowFromErrorCode(row.code, row.name); }), row.text) << row.code;
  // Zero and positive codes count as success, so nothing is raised.
  EXPECT_NO_THROW(ThrowFromErrorCode(0));
  EXPECT_NO_THROW(ThrowFromErrorCode(5));
}

TEST(RxsErrors, EmptyMessageIsNull) {
  try {
    ThrowError(u"");
  } catch (const eRXSError &e) {
    EXPECT_EQ(e.GetMessageText().Record(), nullptr);
    EXPECT_STREQ(e.what(), "");
    // Leaves before FAIL below, which is reached only if nothing was thrown.
    return;
  }
  FAIL();
}

TEST(RxsErrors, ABrokenReplacementFormatIsShownAsItStands) {
  auto &m = const_cast<tRXSMessage &>(RXSUnknownFailure());
  m.SetReplacementText(u"failed %s %s");
  EXPECT_EQ(ErrorText([] { ThrowFromErrorCode(-7); }), "failed %s %s");
  m.SetReplacementText(nullptr);
}

TEST(RxsErrors, SourcePositionSearch) {
  // The pairs start out of order. The first search sorts them in place and sets the flag, which
  // the later searches then pass in. The pair chosen is the last one at or before the code: 19
  // falls to 10 and gives 100, while 25 falls to 20 and gives 200. A code before the first pair,
  // such as 5, takes the first pair's source.
  tRXSSourcePositionPair pairs[] = {{30, 300}, {10, 100}, {20, 200}};
  bool sorted = false;
  struct Row {
    int32_t code, source;
  } rows[] = {{5, 100}, {10, 100}, {19, 100}, {20, 200}, {25, 200}, {30, 300}, {99, 300}};
  for (const Row &row : rows) EXPECT_EQ(FindSourcePosition(pairs, 3, sorted, row.code), row.source) << row.code;
  EXPECT_TRUE(sorted);
  EXPECT_EQ(FindSourcePosition(nullptr, 0, sorted, 4), 0);
}

}  // namespace
