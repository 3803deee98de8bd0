// Strings: operators, comparison, the UTF-16 image and memory, the saved form and the dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

// Tests BVSString on its own, without a machine. Operators either change the text in place or
// leave a separate object for TakeResult, and they return null or an error message. The text is
// held as wide characters, while the memory image and the saved form are UTF-16, so several tests
// compare exact bytes. This helper copies the text up to its first zero, so tests with zeros
// inside the text build their strings from pointer and length instead.
std::wstring TextOf(const BVSString &s) { return s.GetText(); }

TEST(String, RepetitionAndOperators) {
  ContextDouble context;
  struct Row {
    const wchar_t *text;
    int64_t count;
    const wchar_t *expected;
  };
  // A negative count repeats the reversed text: ab times -2 is ba twice. Just the low 32 bits of
  // the count matter, so 0x100000002 repeats twice.
  for (const Row &row : {Row{L"ab", 3, L"ababab"}, Row{L"ab", -2, L"baba"}, Row{L"ab", 0, L""},
                         Row{L"", 5, L""}, Row{L"ab", 0x100000002LL, L"abab"}}) {
    BVSString s(row.text);
    // A position other than 0 is needed to show that repetition resets it.
    s.Stream().SetPosition(1);
    ASSERT_EQ(s.BinaryOperation(&context, BVSOp::kMultiply, new BVSInteger(row.count)), nullptr);
    EXPECT_EQ(TextOf(s), row.expected) << row.count;
    EXPECT_EQ(s.Stream().GetPosition(), 0u);
  }
  BVSString ab(L"ab");
  BVSInteger one(1);
  // The failing operation must leave its operand alone, since this one lives on the stack. After a
  // success the operand belongs to the String, so the heap operands here are not deleted. Adding
  // an integer is undefined, although a real is appended as text.
  EXPECT_STREQ(ab.BinaryOperation(&context, BVSOp::kAdd, &one), "定義されていない String 型の演算です。");
  ASSERT_EQ(ab.BinaryOperation(&context, BVSOp::kAdd, new BVSReal(1.5)), nullptr);
  EXPECT_EQ(TextOf(ab), L"ab1.5");
}

TEST(String, LogicalAndOrTestTheTextAndLeaveItAsItWas) {
  ContextDouble context;
  struct Row {
    const wchar_t *text;
    uint32_t code;
    const wchar_t *otherText;  // null: the operand is the integer below
    int64_t otherValue;
    int64_t truth;
  };
  // A String counts as true when it is not empty, an integer when it is not 0. True is -1 and
  // false is 0.
  const Row rows[] = {
      {L"ab", BVSOp::kLogicalAnd, L"", 0, 0},  {L"ab", BVSOp::kLogicalOr, L"", 0, -1},
      {L"", BVSOp::kLogicalOr, L"", 0, 0},     {L"ab", BVSOp::kLogicalAnd, L"c", 0, -1},
      {L"ab", BVSOp::kLogicalAnd, nullptr, 0, 0}, {L"ab", BVSOp::kLogicalAnd, nullptr, 2, -1},
      {L"", BVSOp::kLogicalOr, nullptr, 0, 0},  {L"", BVSOp::kLogicalOr, nullptr, 3, -1},
  };
  for (const Row &row : rows) {
    BVSString s(row.text);
    BVSObject *operand = row.otherText != nullptr ? static_cast<BVSObject *>(new BVSString(row.otherText))
                                                  : new BVSInteger(row.otherValue);
    ASSERT_EQ(s.BinaryOperation(&context, row.code, operand), nullptr) << row.code;
    // The truth value is a new object that the caller owns once taken; the String keeps its text.
    std::unique_ptr<BVSObject> result(s.TakeResult());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(static_cast<BVSInteger *>(result.get())->GetValue(), row.truth)
        << std::wstring(row.text) << " " << row.code << " " << row.otherValue;
    EXPECT_EQ(TextOf(s), row.text);
  }
}

TEST(String, OversizedRepetitionFailsAndKeepsTheText) {
  ContextDouble context;
  BVSString s(L"abcd");
  // Each count breaks a different 32-bit shortcut for four characters: INT32_MIN has no positive
  // counterpart, INT32_MAX times 4 overflows, and 0x40000000 times 4 wraps to 0. The last one is
  // the smallest count above the limit on repeated units.
  for (int64_t count : {int64_t{INT32_MIN}, int64_t{INT32_MAX}, int64_t{0x40000000},
                        int64_t{BVSString::kMaxRepeatedUnits / 4 + 1}}) {
    BVSInteger n(count);
    EXPECT_STREQ(s.BinaryOperation(&context, BVSOp::kMultiply, &n), "メモリが不足しています。") << count;
    EXPECT_EQ(TextOf(s), L"abcd");
  }
}

TEST(String, ComparisonOrder) {
  ContextDouble context;
  struct Row {
    const wchar_t *left, *right;
  };
  // Order follows character codes, so B (0x42) comes before a (0x61), and a prefix comes before
  // the longer text. Swapping the sides must give 0.
  for (const Row &row : {Row{L"abc", L"abd"}, Row{L"ab", L"abc"}, Row{L"", L"a"}, Row{L"B", L"a"}}) {
    BVSString left(row.left), right(row.right);
    int32_t truth = 0;
    ASSERT_EQ(left.Compare(&context, &truth, BVSOp::kLess, &right), nullptr);
    EXPECT_EQ(truth, -1) << std::wstring(row.left);
    ASSERT_EQ(right.Compare(&context, &truth, BVSOp::kLess, &left), nullptr);
    EXPECT_EQ(truth, 0);
  }
  BVSString s(L"a");
  BVSInteger n(1);
  int32_t truth = 0;
  // Even a test for equality with an integer is an error, not simply false.
  EXPECT_STREQ(s.Compare(&context, &truth, BVSOp::kEqual, &n), "定義されていない String 型の比較です。");
}

TEST(String, ImageAndMemory) {
  BVSString emoji(L"\U0001F600");
  BVSMovena2::SegmentDescriptor descriptor{};
  ASSERT_NE(emoji.GetMemoryBlock(descriptor), nullptr);
  // One wide character becomes the pair D83D DE00, low byte first, and a closing zero unit brings
  // the image to 6 bytes.
  EXPECT_EQ(descriptor.length, 6u);
  const std::vector<uint8_t> image(descriptor.host, descriptor.host + 6);
  EXPECT_EQ(image, (std::vector<uint8_t>{0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
  // 0x110000 is one past the last Unicode code point, so it has no UTF-16 form and the String
  // offers no memory block.
  const wchar_t bad[] = {static_cast<wchar_t>(0x110000), 0};
  BVSString outOfRange(bad);
  EXPECT_EQ(outOfRange.GetMemoryBlock(descriptor), nullptr);
  BVSString ab(L"ab");
  // Ranges are in bytes, and the two characters take 4. Offset 2 with length 3 ends at byte 5, and
  // offset 2 with INT32_MAX would overflow a signed 32-bit sum.
  EXPECT_NE(ab.LockMemory(0, 4, false), nullptr);
  EXPECT_EQ(ab.LockMemory(2, 3, false), nullptr);
  EXPECT_EQ(ab.LockMemory(2, INT32_MAX, false), nullptr);
  // Written back through UnlockMemory.
  auto *units = static_cast<uint8_t *>(ab.LockMemory(0, 4, true));
  units[0] = 'x';
  // The changed bytes reach the text when the same range is unlocked for writing.
  ab.UnlockMemory(0, 4, units, true);
  EXPECT_EQ(TextOf(ab), L"xb");
}

TEST(String, SavedFormRoundTrips) {
  ContextDouble context;
  BVSString s(L"a\U0001F600");
  s.Stream().SetPosition(1);
  EMemoryFile file;
  file.SetBufferLength(64);
  ASSERT_EQ(s.Serialize(&file, &context), nullptr);
  const std::vector<uint8_t> bytes(file.GetData(), file.GetData() + file.GetLength());
  // The count comes first and is in UTF-16 units, so two characters give 3. The units follow, then
  // the position 1, then four bytes that read as -1.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 0, 0, 0, 0x61, 0, 0x3D, 0xD8, 0x00, 0xDE, 1, 0, 0, 0,
                                         0xFF, 0xFF, 0xFF, 0xFF}));
  // Saving leaves the file at its end, so loading needs the rewind.
  file.Seek(0, 0);
  BVSString back;
  ASSERT_EQ(back.Deserialize(&file, &context), nullptr);
  EXPECT_EQ(TextOf(back), L"a\U0001F600");
  EXPECT_EQ(back.Stream().GetPosition(), 1u);
}

// A text may hold zero characters (AppendString keeps them): saving, loading and repeating
// keep every character, not the text up to its first zero.
TEST(String, ZeroCharactersSurviveSavingAndRepetition) {
  ContextDouble context;
  const std::wstring held(L"a\0b", 3);
  BVSString s(L"");
  // The constructor sees just a pointer and would stop at the first zero; the explicit length
  // keeps all three characters.
  s.Stream().AssignChars(held.data(), 3);
  EMemoryFile file;
  file.SetBufferLength(64);
  ASSERT_EQ(s.Serialize(&file, &context), nullptr);
  const std::vector<uint8_t> bytes(file.GetData(), file.GetData() + file.GetLength());
  EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 0, 0, 0, 0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  file.Seek(0, 0);
  BVSString back;
  ASSERT_EQ(back.Deserialize(&file, &context), nullptr);
  EXPECT_EQ(std::wstring(back.GetText(), back.GetLength()), held);

  ASSERT_EQ(s.BinaryOperation(&context, BVSOp::kMultiply, new BVSInteger(2)), nullptr);
  EXPECT_EQ(std::wstring(s.GetText(), s.GetLength()), held + held);
  // The text is already doubled here, so -1 reverses six characters and not the original three.
  ASSERT_EQ(s.BinaryOperation(&context, BVSOp::kMultiply, new BVSInteger(-1)), nullptr);
  EXPECT_EQ(std::wstring(s.GetText(), s.GetLength()), std::wstring(L"b\0ab\0a", 6));
}

TEST(String, MalformedSavedFormsFail) {
  ContextDouble context;
  const std::vector<std::vector<uint8_t>> records = {
      {0xFF, 0xFF, 0xFF, 0x7F, 0x61, 0},                  // count beyond the data
      {1, 0, 0, 0, 0x61, 0, 0, 0},                         // short trailer
      {1, 0},                                              // short count
  };
  for (const auto &record : records) {
    EMemoryFile file;
    file.SetBufferLength(64);
    file.Write(record.data(), record.size());
    file.Seek(0, 0);
    BVSString s;
    // The first record claims 0x7FFFFFFF units but holds one. The second has two bytes left where
    // position and hint need eight.
    EXPECT_STREQ(s.Deserialize(&file, &context), "String load failed");
  }
  // A huge reserve hint is taken as a wish only up to a cap.
  const std::vector<uint8_t> hinted = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  EMemoryFile file;
  file.SetBufferLength(64);
  file.Write(hinted.data(), hinted.size());
  file.Seek(0, 0);
  BVSString s;
  ASSERT_EQ(s.Deserialize(&file, &context), nullptr);
  // The last four bytes of the record ask for 0x7FFFFFFF characters; loading succeeds, but the
  // capacity stays near the cap.
  EXPECT_LT(s.Stream().GetCapacity(), static_cast<uint32_t>(BVSString::kReserveHintCap) + 2);
}

TEST(String, DumpTextCutsAt32Characters) {
  struct Row {
    std::wstring text;
    std::string expected;
  };
  // The stated length is the full one even when the text is cut. The ellipsis, three bytes in
  // UTF-8, appears for 40 characters but not for exactly 32, and the Thai letter is shown as a
  // question mark.
  const Row rows[] = {
      {std::wstring(40, L'x'), "length = 40, \"" + std::string(32, 'x') + "\xE2\x80\xA6\""},
      {std::wstring(32, L'y'), "length = 32, \"" + std::string(32, 'y') + "\""},
      {L"\u0E01", "length = 1, \"?\""},
  };
  for (const Row &row : rows) {
    BVSString s(row.text.c_str());
    EStreamBuffer out;
    s.DumpObject(&out, 0, nullptr);
    std::string dumped(out.GetTotal(), '\0');
    out.Read(dumped.data(), out.GetTotal());
    EXPECT_EQ(dumped, row.expected);
  }
}

TEST(String, APlugInWritesTheTextThroughItsInterface) {
  BVSString text(L"ab");
  using Buffer = wchar_t *(*)(void *);
  using Reserve = wchar_t *(*)(void *, uint32_t);
  using SetLength = BVSString *(*)(void *, int32_t);
  // The interface is a table of plain functions, each taking the table's own address first; the
  // word before the table leads back to the String. Entry 0 gives the storage, entry 1 reserves
  // room and entry 2 sets the length.
  auto **functions = static_cast<void **>(text.QueryInterface(L"bvs_string_interface"));
  ASSERT_NE(functions, nullptr);
  EXPECT_EQ(*reinterpret_cast<BVSString **>(functions - 1), &text);  // the owner word before it
  EXPECT_EQ(text.QueryInterface(L"BVS_STRING"), nullptr);
  wchar_t *storage = reinterpret_cast<Reserve>(functions[1])(functions, 10);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage, reinterpret_cast<Buffer>(functions[0])(functions));
  // Ten characters need room for a closing zero as well, so the capacity has to exceed 10.
  EXPECT_GT(text.Stream().GetCapacity(), 10u);
  EXPECT_EQ(std::wstring(storage, 2), L"ab");  // the text is kept
  const wchar_t written[] = L"xyz\0tail";
  // Nine characters are copied: xyz, a zero, tail and the literal's closing zero, which fits the
  // room just reserved.
  std::copy(written, written + 9, storage);
  EXPECT_EQ(reinterpret_cast<SetLength>(functions[2])(functions, -1), &text);
  EXPECT_EQ(text.Stream().GetLength(), 3u);  // up to the first zero
  EXPECT_STREQ(text.GetText(), L"xyz");
  // A length that is given outright cuts the text there, with no search for a zero.
  reinterpret_cast<SetLength>(functions[2])(functions, 2);
  EXPECT_STREQ(text.GetText(), L"xy");
  // A length past the storage is clamped: nothing is written beyond it.
  reinterpret_cast<SetLength>(functions[2])(functions, 1 << 30);
  EXPECT_LE(text.Stream().GetLength(), text.Stream().GetCapacity());
}

TEST(String, UnaryAndConversions) {
  ContextDouble context;
  BVSString s(L"ab");
  ASSERT_EQ(s.UnaryOperation(&context, BVSOp::kNegate), nullptr);
  EXPECT_EQ(TextOf(s), L"ba");
  BVSString empty(L"");
  // The negation of a String is an integer: an empty text is false, so its opposite is -1.
  ASSERT_EQ(empty.UnaryOperation(&context, BVSOp::kLogicalNot), nullptr);
  std::unique_ptr<BVSObject> truth(empty.TakeResult());
  EXPECT_EQ(static_cast<BVSInteger *>(truth.get())->GetValue(), -1);
  BVSString number(L"  42");
  int64_t value = 0;
  number.ToInteger(&value);
  EXPECT_EQ(value, 42);
  // Reading a number skips leading spaces and does not move the position. It starts at the
  // position, so from index 3 of the four characters just the 2 is left.
  EXPECT_EQ(number.Stream().GetPosition(), 0u);
  number.Stream().SetPosition(3);
  number.ToInteger(&value);
  EXPECT_EQ(value, 2);
}

}  // namespace
