/*
 * Tests the item store of SCustomDialog and the placeholder behaviour of SProgressiveDialog.
 * SetItems copies descriptions into the dialog, and the getters and setters then find an item by
 * id and act according to its type. The progress dialog is checked through the warnings it logs,
 * its fixed cancelled state and a hook that answers its message box.
 */
#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"
#include "system/platform/host_dialog.h"
#include "system/platform/s_custom_dialog.h"
#include "system/platform/s_progressive_dialog.h"
#include "system/thread/s_exception.h"

namespace {

using namespace SSystem;
using Info = SCustomDialog::ItemInfo;

// Fills in only the id, type, text and value; the remaining fields are zero or null.
Info Item(const wchar_t *id, int32_t type, const wchar_t *text, int32_t value = 0) {
  return Info{id, type, 0, 0, 0, text, value, 0, 0, nullptr, nullptr};
}

TEST(CustomDialogTest, ReadsIntegersFromTextItems) {
  // Leading white space is skipped, one sign is accepted, and blanks between digits are passed
  // over, so "12 34" gives 1234. Any other character ends the number: "7F" gives 7 and "3-4" gives
  // 3. In "--5" the second sign ends it before a digit, which gives 0. 4294967297 is 2^32 + 1 and
  // wraps to 1.
  struct Row {
    const wchar_t *text;
    int32_t expected;
  } rows[] = {
      {L" -42", -42}, {L"12 34", 1234}, {L"7F", 7},       {L"+", 0},        {L"3-4", 3},
      {L"", 0},       {L"\t5\n", 5},    {L"--5", 0},      {L"-+5", 0},      {L"x9", 0},
      {L"4294967297", 1},  // 32-bit arithmetic wraps
  };
  for (const Row &row : rows) {
    SCustomDialog dialog;
    const Info info = Item(L"edit", SCustomDialog::kItemEdit, row.text);
    dialog.SetItems(&info, 1);
    EXPECT_EQ(dialog.GetItemInteger(L"edit"), row.expected);
    // Item left the value at 0, so a nonzero number here can only have been stored by the
    // GetItemInteger call above.
    EXPECT_EQ(dialog.FindItem(L"edit")->info.value, row.expected);  // stored as the value
  }
}

TEST(CustomDialogTest, SetAndGetByKind) {
  SCustomDialog dialog;
  const Info infos[] = {
      Item(L"text", SCustomDialog::kItemText, L"hello"),
      Item(L"check", SCustomDialog::kItemCheck, L"label", 1),
      Item(L"null", SCustomDialog::kItemNull, L"n", 9),
      Item(L"odd", 42, L"o", 9),
  };
  dialog.SetItems(infos, 4);
  EXPECT_STREQ(dialog.GetItemText(L"text"), L"hello");
  EXPECT_EQ(dialog.GetItemText(L"check"), nullptr);
  EXPECT_EQ(dialog.GetItemInteger(L"check"), 1);
  // The stored value is 9, but this type has no integer to give, so the getter returns 0. The
  // unknown type 42 behaves the same way.
  EXPECT_EQ(dialog.GetItemInteger(L"null"), 0);
  EXPECT_EQ(dialog.GetItemInteger(L"odd"), 0);

  // A text item takes the number as decimal text, while the check box below keeps it as its value,
  // even one that is neither 0 nor 1.
  dialog.SetItemInteger(L"text", -5);
  EXPECT_STREQ(dialog.GetItemText(L"text"), L"-5");
  EXPECT_STREQ(dialog.FindItem(L"text")->info.text, L"-5");
  dialog.SetItemInteger(L"check", -5);
  EXPECT_EQ(dialog.GetItemInteger(L"check"), -5);

  // Check boxes take a text but never give it back; other types take none.
  dialog.SetItemText(L"check", L"new label");
  EXPECT_STREQ(dialog.FindItem(L"check")->info.text, L"new label");
  dialog.SetItemText(L"null", L"ignored");
  EXPECT_STREQ(dialog.FindItem(L"null")->info.text, L"n");
  dialog.SetItemText(L"odd", L"ignored");  // above the group box: no text either
  EXPECT_STREQ(dialog.FindItem(L"odd")->info.text, L"o");
  // Setting null makes the getter return null afterwards, so callers must be ready for a null text
  // on an item that exists.
  dialog.SetItemText(L"text", nullptr);
  EXPECT_EQ(dialog.GetItemText(L"text"), nullptr);

  EXPECT_EQ(dialog.GetItemInteger(L"missing"), 0);
  EXPECT_EQ(dialog.GetItemText(L"missing"), nullptr);
  dialog.SetItemText(L"missing", L"x");
  dialog.EnableItem(L"text", false);
}

TEST(CustomDialogTest, LooksItemsUpByExactId) {
  SCustomDialog dialog;
  std::wstring caller_id = L"dup";
  std::wstring caller_text = L"first";
  const Info infos[] = {
      Item(caller_id.c_str(), SCustomDialog::kItemText, caller_text.c_str()),
      Item(L"dup", SCustomDialog::kItemText, L"second"),
      Item(nullptr, SCustomDialog::kItemText, L"anonymous"),
      Item(L"\U0001F600", SCustomDialog::kItemText, L"emoji"),
  };
  dialog.SetItems(infos, 4);
  caller_id = L"zzz";  // the item keeps its own copies
  caller_text = L"changed";
  // With equal ids the first item wins. The setter follows the same rule, so only item 0 changes
  // and the second stays out of reach by id.
  EXPECT_STREQ(dialog.GetItemText(L"dup"), L"first");
  dialog.SetItemText(L"dup", L"updated");
  EXPECT_STREQ(dialog.GetItems()[0]->text.GetWideCharArray(), L"updated");
  EXPECT_STREQ(dialog.GetItems()[1]->text.GetWideCharArray(), L"second");
  EXPECT_EQ(dialog.GetItemText(L"du"), nullptr);
  EXPECT_EQ(dialog.GetItemText(L"dupe"), nullptr);
  EXPECT_STREQ(dialog.GetItemText(L""), L"anonymous");
  EXPECT_STREQ(dialog.GetItemText(nullptr), L"anonymous");
  // A stored surrogate pair never equals the wide character.
  EXPECT_EQ(dialog.GetItemText(L"\U0001F600"), nullptr);
}

TEST(CustomDialogTest, SetItemsReplacesAndRemoveItemsCuts) {
  SCustomDialog dialog;
  const Info first[] = {Item(L"a", 1, L"a"), Item(L"b", 1, L"b"), Item(L"c", 1, L"c")};
  dialog.SetItems(first, 3);
  const Info second[] = {Item(L"x", 1, L"x")};
  dialog.SetItems(second, 1);
  ASSERT_EQ(dialog.GetItems().GetLength(), 1u);
  EXPECT_EQ(dialog.GetItemText(L"a"), nullptr);

  SCustomDialog::ItemArray items;
  for (const Info &info : first) {
    items.Add(new SCustomDialog::Item{info, SString(info.id), SString(info.text)});
  }
  // The null entry makes the removal below pass over a slot that holds no item.
  items.Add(nullptr);
  SCustomDialog::RemoveItems(items, 5, 1);  // beyond the end: nothing
  EXPECT_EQ(items.GetLength(), 4u);
  // Only 3 entries follow index 0, so the count of 100 is cut to 3. The start of 5 above lay
  // beyond the 4 entries and removed nothing.
  SCustomDialog::RemoveItems(items, 1, 100);  // cut to what exists
  ASSERT_EQ(items.GetLength(), 1u);
  EXPECT_EQ(items[0]->id.Compare(L"a"), 0);
  SCustomDialog::RemoveItems(items, 0, 1);
  EXPECT_EQ(items.GetLength(), 0u);
  items.Free();
}

TEST(CustomDialogTest, EndDialogIsRefused) {
  SCustomDialog dialog;
  try {
    dialog.EndDialog(1);
    // Reached only if EndDialog returns normally, so a call that silently succeeds fails the test.
    FAIL() << "expected an exception";
  } catch (const SException &error) {
    EXPECT_EQ(error.GetCode(), -1);
    EXPECT_EQ(error.GetMessage().Compare(
                  L"Native custom dialog operation is not supported by the SDL backend"),
              0);
  }
  EXPECT_TRUE(dialog.IsKindOf(BSL_RUNTIME_CLASS(SCustomDialog)));
  EXPECT_STREQ(dialog.GetClassName(), "SSystem::SCustomDialog");
}

// Stands in for the host's dialog and always answers 3, so the test can tell that MessageBox
// passes the answer through unchanged.
int32_t AnswerNo(const char *, const char *, const HostDialogButton *, uint32_t) { return 3; }

TEST(ProgressiveDialogTest, WarnsForEveryCallAndIsAlwaysCancelled) {
  ruxal_test::LogCapture log;
  {
    // The inner scope destroys the dialog before the log is compared, since the destructor adds a
    // second Close warning. IsCanceled and MessageBox log nothing, so they have no entry in the
    // expected list.
    SProgressiveDialog dialog;
    dialog.Create();
    dialog.SetCaption(L"c");
    dialog.SetMessage(L"m");
    dialog.SetStatus(1, 2);
    dialog.Close();
    EXPECT_TRUE(dialog.IsCanceled());
    SetHostDialogHook(AnswerNo);
    EXPECT_EQ(dialog.MessageBox(L"m", nullptr, 2), 3);
    // The hook is global, so it is removed here to keep it from answering dialogs in later tests.
    SetHostDialogHook(nullptr);
    EXPECT_STREQ(dialog.GetClassName(), "SSystem::SProgressiveDialog");
    EXPECT_TRUE(dialog.IsKindOf(BSL_RUNTIME_CLASS(SProgressiveUserInterface)));
    EXPECT_TRUE(dialog.IsKindOf(BSL_RUNTIME_CLASS(BSLObject)));
    EXPECT_EQ(dialog.DynamicCast(BSL_RUNTIME_CLASS(SCustomDialog)), nullptr);
  }
  const std::vector<std::string> expected = {
      "SProgressiveDialog::Create: not supported by the SDL backend yet",
      "SProgressiveDialog::SetCaption: not supported by the SDL backend yet",
      "SProgressiveDialog::SetMessage: not supported by the SDL backend yet",
      "SProgressiveDialog::SetStatus: not supported by the SDL backend yet",
      "SProgressiveDialog::Close: not supported by the SDL backend yet",
      "SProgressiveDialog::Close: not supported by the SDL backend yet",  // the destructor
  };
  EXPECT_EQ(log.Texts(), expected);
  for (const auto &line : log.Lines()) EXPECT_EQ(line.priority, SDL_LOG_PRIORITY_WARN);
}

}  // namespace
