// Integers and Reals: normalisation to the kind, division, mixing with reals, members and
// the text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

struct BinaryRow {
  const char *name;
  int64_t mask, left;
  uint32_t code;
  int64_t right, expected;
};

TEST(Integer, BinaryOperationsNormaliseToTheKind) {
  ContextDouble context;
  const BinaryRow rows[] = {
      {"int8 127+1", BVSInteger::kInt8, 127, BVSOp::kAdd, 1, 0},
      {"int8 100*3", BVSInteger::kInt8, 100, BVSOp::kMultiply, 3, 44},
      {"int8 -128-1", BVSInteger::kInt8, -128, BVSOp::kSubtract, 1, -1},
      {"uint8 0-1", BVSInteger::kUInt8, 0, BVSOp::kSubtract, 1, 255},
      {"uint64 0-1", BVSInteger::kUInt64, 0, BVSOp::kSubtract, 1, INT64_MAX},
      {"7 / -2", BVSInteger::kFull, 7, BVSOp::kDivide, -2, -3},
      {"7 mod -2", BVSInteger::kFull, 7, BVSOp::kRemainder, -2, 1},
      {"-7 mod 2", BVSInteger::kFull, -7, BVSOp::kRemainder, 2, -1},
      {"min / -1", BVSInteger::kFull, INT64_MIN, BVSOp::kDivide, -1, INT64_MIN},
      {"min mod -1", BVSInteger::kFull, INT64_MIN, BVSOp::kRemainder, -1, 0},
      {"shift left 65", BVSInteger::kFull, 1, BVSOp::kShiftLeft, 65, 2},
      {"shift right -1", BVSInteger::kFull, INT64_MIN, BVSOp::kShiftRight, -1, -1},
  };
  for (const BinaryRow &row : rows) {
    BVSInteger left(row.left, row.mask);
    auto *right = new BVSInteger(row.right);
    ASSERT_EQ(left.BinaryOperation(&context, row.code, right), nullptr) << row.name;
    EXPECT_EQ(left.GetValue(), row.expected) << row.name;
  }
}

TEST(Integer, DivisionByZeroAndUnknownCodesLeaveTheValue) {
  ContextDouble context;
  BVSInteger value(7);
  BVSInteger zero(0);
  EXPECT_STREQ(value.BinaryOperation(&context, BVSOp::kDivide, &zero), "零除算エラー。\n");
  EXPECT_STREQ(value.BinaryOperation(&context, 99, &zero), "未定義の二項演算子です。");
  EXPECT_EQ(value.GetValue(), 7);
}

TEST(Integer, LogicalNotGivesTheKindsTruth) {
  ContextDouble context;
  BVSInteger u8zero(0, BVSInteger::kUInt8);
  ASSERT_EQ(u8zero.UnaryOperation(&context, BVSOp::kLogicalNot), nullptr);
  EXPECT_EQ(u8zero.GetValue(), 255);
  EXPECT_EQ(u8zero.GetMask(), BVSInteger::kBoolean);
  BVSInteger postIncrement(255, BVSInteger::kUInt8);
  ASSERT_EQ(postIncrement.UnaryOperation(&context, BVSOp::kPostIncrement), nullptr);
  EXPECT_EQ(postIncrement.GetValue(), 0);
  std::unique_ptr<BVSObject> old(postIncrement.TakeResult());
  EXPECT_EQ(static_cast<BVSInteger *>(old.get())->GetValue(), 255);
  EXPECT_EQ(static_cast<BVSInteger *>(old.get())->GetMask(), BVSInteger::kFull);
}

TEST(Integer, RealOperandLeavesARealResult) {
  ContextDouble context;
  BVSInteger one(1);
  auto *half = new BVSReal(0.5);
  ASSERT_EQ(one.BinaryOperation(&context, BVSOp::kAdd, half), nullptr);
  EXPECT_EQ(one.GetValue(), 1);
  std::unique_ptr<BVSObject> result(one.TakeResult());
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->GetKind(), BVSKind::kReal);
  EXPECT_EQ(static_cast<BVSReal *>(result.get())->GetValue(), 1.5);
}

TEST(Integer, MembersFormatAndTwiddleBits) {
  ContextDouble context;
  struct Row {
    const char *name;
    int64_t value, mask;
    const wchar_t *member;
    std::vector<int64_t> arguments;
    const wchar_t *expected;
    int64_t after;
  };
  const Row rows[] = {
      {"255 hex 4", 255, BVSInteger::kFull, L"Format", {16, 4}, L"00FF", 255},
      {"-255 signed hex", -255, BVSInteger::kFull, L"Format", {-16}, L"-FF", -255},
      {"71 radix 36", 71, BVSInteger::kFull, L"Format", {36}, L"1?", 71},
      {"-5 width 3", -5, BVSInteger::kFull, L"Format", {0, 3}, L"-05", -5},
      {"-1 hex", -1, BVSInteger::kFull, L"Format", {16}, L"FFFFFFFFFFFFFFFF", -1},
      {"12345 width 3 keeps the low digits", 12345, BVSInteger::kFull, L"Format", {0, 3}, L"345", 12345},
      {"width 257 is no width", -42, BVSInteger::kFull, L"Format", {0, 257}, L"-42", -42},
      {"radix 10 is unsigned", -5, BVSInteger::kFull, L"Format", {10, 3}, L"611", -5},
      {"1234 width 2", 1234, BVSInteger::kFull, L"Format", {10, 2}, L"34", 1234},
      {"SetBit 64", 0, BVSInteger::kFull, L"SetBit", {64}, L"1", 1},
      {"TestBit 64", 1, BVSInteger::kFull, L"TestBit", {64}, L"0", 1},
      {"RotateLeft uint8", 0x81, BVSInteger::kUInt8, L"RotateLeft", {1}, L"3", 3},
      {"RotateLeft uint16", 0x8001, BVSInteger::kUInt16, L"RotateLeft", {1}, L"3", 3},
      {"RotateRight negative", 0x81, BVSInteger::kUInt8, L"RotateRight", {-1}, nullptr, -1},
      {"Abs of min", INT64_MIN, BVSInteger::kFull, L"Abs", {}, L"-9223372036854775808", INT64_MIN},
      {"Char 65", 65, BVSInteger::kFull, L"Char", {}, L"A", 65},
      {"Char 0", 0, BVSInteger::kFull, L"Char", {}, L"", 0},
  };
  for (const Row &row : rows) {
    BVSInteger value(row.value, row.mask);
    std::vector<BVSObject *> arguments;
    for (int64_t a : row.arguments) arguments.push_back(new BVSInteger(a));
    int32_t index = -1;
    ASSERT_EQ(value.ResolveMemberFunction(&context, &index, row.member), nullptr) << row.name;
    ObjectList list;
    list.Add(&value);
    for (BVSObject *a : arguments) list.Add(a);
    ASSERT_EQ(value.InvokeMemberFunction(&context, index, list), nullptr) << row.name;
    list.Clear();
    for (BVSObject *a : arguments) delete a;
    std::unique_ptr<BVSObject> top(context.Pop());
    ASSERT_NE(top, nullptr) << row.name;
    if (row.expected != nullptr) {
      EWideString text;
      top->ToString(&text);
      EXPECT_STREQ(text.GetText(), row.expected) << row.name;
      EXPECT_EQ(value.GetValue(), row.after) << row.name;
      // A text result holds what it shows: the character 0 makes an empty String.
      if (top->GetKind() == BVSKind::kString) {
        EXPECT_EQ(static_cast<BVSString *>(top.get())->GetLength(), std::wcslen(row.expected)) << row.name;
      }
    }
  }
}

// A boolean keeps only the sign, through assignment and through the naked-code interface.
TEST(Integer, BooleansKeepOnlyTheSign) {
  ContextDouble context;
  using Set = void (*)(void *, int64_t);
  using Get = int64_t (*)(void *);
  const struct {
    int64_t given, held;
  } rows[] = {{1, 0}, {-5, -1}, {0, 0}};
  for (const auto &row : rows) {
    BVSInteger assigned(7, BVSInteger::kBoolean);
    ASSERT_EQ(assigned.Assign(&context, new BVSInteger(row.given)), nullptr);  // the context takes it
    EXPECT_EQ(assigned.GetValue(), row.held) << "assigned " << row.given;

    BVSInteger set(7, BVSInteger::kBoolean);
    auto **functions = static_cast<void **>(set.QueryInterface(L"bvs_integer_interface"));
    ASSERT_NE(functions, nullptr);
    reinterpret_cast<Set>(functions[1])(functions, row.given);
    EXPECT_EQ(set.GetValue(), row.held) << "set " << row.given;
    EXPECT_EQ(reinterpret_cast<Get>(functions[2])(functions), row.held);
  }
  BVSInteger other(0);
  EXPECT_EQ(other.QueryInterface(L"BVS_INTEGER"), nullptr);
}

// Comparisons with a real operand follow IEEE rules; a code past the last writes nothing.
TEST(Integer, ComparisonsWithRealsAndUnknownCodes) {
  ContextDouble context;
  BVSInteger one(1);
  BVSReal nan(std::nan(""));
  BVSReal half(0.5);
  const struct {
    BVSObject *operand;
    uint32_t code;
    int32_t truth;
  } rows[] = {
      {&nan, 0, -1}, {&nan, 1, 0}, {&nan, 5, 0}, {&half, 4, -1}, {&half, 2, 0},
  };
  for (const auto &row : rows) {
    int32_t truth = 99;
    ASSERT_EQ(one.Compare(&context, &truth, row.code, row.operand), nullptr);
    EXPECT_EQ(truth, row.truth) << "code " << row.code;
  }
  int32_t untouched = 99;
  EXPECT_EQ(one.Compare(&context, &untouched, 6, &half), nullptr);
  EXPECT_EQ(untouched, 99);
}

TEST(Integer, TextFormsAndSavedForm) {
  EWideString text;
  BVSInteger min(INT64_MIN);
  min.ToString(&text);
  EXPECT_STREQ(text.GetText(), L"-9223372036854775808");
  BVSInteger offMember(0);
  ContextDouble context;
  int32_t index = 0;
  EXPECT_STREQ(offMember.ResolveMemberFunction(&context, &index, L"char"),
               "定義されていないメンバ関数を呼び出しています。");
  ObjectList list;
  list.Add(&offMember);
  EXPECT_STREQ(offMember.InvokeMemberFunction(&context, -1, list),
               "不正なメンバ関数を呼び出そうとしました。");
  list.Clear();
}

TEST(Integer, DumpTextIsDecimalNearZeroElseHexadecimal) {
  struct Row {
    int64_t value;
    const char *text;
  };
  for (const Row &row : {Row{65536, "65536"}, Row{-65536, "-65536"}, Row{65537, "010001H"},
                         Row{-65537, "0FFFFFFFFFFFEFFFFH"}}) {
    EStreamBuffer out;
    BVSInteger(row.value).DumpObject(&out, 0, nullptr);
    std::string text(out.GetTotal(), '\0');
    out.Read(text.data(), out.GetTotal());
    EXPECT_EQ(text, row.text) << row.value;
  }
}

TEST(Integer, LockMemoryChecksTheRangeWithoutOverflow) {
  BVSInteger value(0x0102030405060708);
  EXPECT_NE(value.LockMemory(0, 8, false), nullptr);
  EXPECT_NE(value.LockMemory(4, 4, false), nullptr);
  EXPECT_EQ(value.LockMemory(4, 5, false), nullptr);
  EXPECT_EQ(value.LockMemory(1, INT32_MAX, false), nullptr);
  EXPECT_EQ(value.LockMemory(-1, 1, false), nullptr);
  BVSReal real(1.0);
  EXPECT_EQ(real.LockMemory(INT32_MAX, INT32_MAX, false), nullptr);
}

TEST(Real, MembersOperatorsAndText) {
  ContextDouble context;
  BVSReal one(1.0);
  int32_t index = -1;
  ASSERT_EQ(one.ResolveMemberFunction(&context, &index, L"Pi"), nullptr);
  ObjectList list;
  list.Add(&one);
  ASSERT_EQ(one.InvokeMemberFunction(&context, index, list), nullptr);
  list.Clear();
  std::unique_ptr<BVSObject> pi(context.Pop());
  EXPECT_EQ(static_cast<BVSReal *>(pi.get())->GetValue(), 3.14159265359);
  EXPECT_NE(static_cast<BVSReal *>(pi.get())->GetValue(), M_PI);

  EXPECT_STREQ(one.UnaryOperation(&context, BVSOp::kPreIncrement),
               "定義されていない Real 型の単項演算子です。");

  struct TextRow {
    double value;
    const wchar_t *text;
  };
  for (const TextRow &row : {TextRow{2.0, L"2."}, TextRow{1e10, L"10000000000."},
                             TextRow{0.5, L"0.5"}, TextRow{-1.05, L"-1.05"}}) {
    EWideString text;
    BVSReal(row.value).ToString(&text);
    EXPECT_STREQ(text.GetText(), row.text) << row.value;
  }
  int64_t n = 0;
  BVSReal(NAN).ToInteger(&n);
  EXPECT_EQ(n, 0);
  BVSReal(1e300).ToInteger(&n);
  EXPECT_EQ(n, INT64_MAX);
  BVSReal(-2.5).ToInteger(&n);
  EXPECT_EQ(n, -3);
}

// Each member by name on a receiver and an optional argument; Round and Floor give Integers.
TEST(Real, MemberResultsAndArgumentErrors) {
  ContextDouble context;
  BVSReference empty;  // a chain without an object: the member's default argument
  BVSReal zero(0.0), hundred(100.0), two(2.0);
  TestContainer container;  // no real value
  struct Row {
    const wchar_t *member;
    double receiver;
    BVSObject *argument;
    bool integer;
    double expected;
  };
  const Row rows[] = {
      {L"Abs", -0.0, nullptr, false, 0.0},
      {L"Log", 10000.0, &hundred, false, 2.0},
      {L"Log", 1000.0, &empty, false, 3.0},
      {L"Power", 3.0, &two, false, 9.0},
      {L"Power", 3.0, &empty, false, 3.0},
      {L"ATan", 1.0, &zero, false, M_PI / 2},
      {L"ATan", 1.0, nullptr, false, M_PI / 4},
      {L"Round", 2.5, nullptr, true, 3},
      {L"Round", -2.5, nullptr, true, -3},
      {L"Floor", -2.5, nullptr, true, -3},
  };
  for (const Row &row : rows) {
    BVSReal receiver(row.receiver);
    int32_t index = -1;
    ASSERT_EQ(receiver.ResolveMemberFunction(&context, &index, row.member), nullptr);
    ObjectList list;
    list.Add(&receiver);
    if (row.argument != nullptr) list.Add(row.argument);
    ASSERT_EQ(receiver.InvokeMemberFunction(&context, index, list), nullptr);
    list.Clear();
    std::unique_ptr<BVSObject> result(context.Pop());
    const std::string name = EString(row.member).GetText();
    if (row.integer) {
      auto *integer = dynamic_cast<BVSInteger *>(result.get());
      ASSERT_NE(integer, nullptr) << name;
      EXPECT_EQ(integer->GetValue(), static_cast<int64_t>(row.expected)) << name << " " << row.receiver;
    } else {
      auto *real = dynamic_cast<BVSReal *>(result.get());
      ASSERT_NE(real, nullptr) << name;
      EXPECT_DOUBLE_EQ(real->GetValue(), row.expected) << name << " " << row.receiver;
      if (row.receiver == -0.0) {
        EXPECT_FALSE(std::signbit(real->GetValue())) << name;
      }
    }
    EXPECT_EQ(receiver.GetValue(), row.receiver) << name;
  }

  BVSReal one(1.0);
  int32_t index = -1;
  EXPECT_STREQ(one.ResolveMemberFunction(&context, &index, L"pi"),
               "定義されていないメンバ関数を呼び出しています。");
  ObjectList list;
  list.Add(&one);
  EXPECT_STREQ(one.InvokeMemberFunction(&context, 13, list), "不正なメンバ関数を呼び出そうとしています。");
  ASSERT_EQ(one.ResolveMemberFunction(&context, &index, L"Power"), nullptr);
  EXPECT_STREQ(one.InvokeMemberFunction(&context, index, list), "関数の引数の数が一致しません。");
  ASSERT_EQ(one.ResolveMemberFunction(&context, &index, L"Sqrt"), nullptr);
  list.Add(&two);
  EXPECT_STREQ(one.InvokeMemberFunction(&context, index, list), "関数の引数の数が一致しません。");
  list.Clear();
  list.Add(&one);
  list.Add(&container);
  ASSERT_EQ(one.ResolveMemberFunction(&context, &index, L"Log"), nullptr);
  EXPECT_STREQ(one.InvokeMemberFunction(&context, index, list),
               "実数型引数に不正な型のオブジェクトが渡されました。");
  list.Clear();
}

// IEEE division and NaN comparisons; the precision code survives arithmetic but not a reload.
TEST(Real, DivisionNaNAndTheSavedFormDropThePrecision) {
  ContextDouble context;
  // A successful operation hands its operand back to the context.
  BVSReal inf(1.0);
  ASSERT_EQ(inf.BinaryOperation(&context, BVSOp::kDivide, new BVSReal(0.0)), nullptr);
  EXPECT_TRUE(std::isinf(inf.GetValue()) && inf.GetValue() > 0);
  BVSReal nan(0.0);
  ASSERT_EQ(nan.BinaryOperation(&context, BVSOp::kDivide, new BVSReal(0.0)), nullptr);
  ASSERT_TRUE(std::isnan(nan.GetValue()));
  BVSReal other(std::nan(""));
  int32_t truth = 99;
  ASSERT_EQ(nan.Compare(&context, &truth, BVSOp::kEqual, &other), nullptr);
  EXPECT_EQ(truth, 0);
  ASSERT_EQ(nan.Compare(&context, &truth, BVSOp::kNotEqual, &other), nullptr);
  EXPECT_EQ(truth, -1);
  BVSInteger three(3);
  BVSReal zero(0.0);
  EXPECT_STREQ(zero.BinaryOperation(&context, 4, &three), "定義されていない Real 型の演算です。");
  EXPECT_EQ(zero.GetValue(), 0.0);

  BVSReal single(1.5, BVSReal::kFloat);
  int64_t size = 0;
  single.SizeOf(&size);
  EXPECT_EQ(size, 4);
  EXPECT_STREQ(single.GetValueTypeName(), L"float");
  ASSERT_EQ(single.BinaryOperation(&context, BVSOp::kAdd, new BVSInteger(3)), nullptr);
  EXPECT_STREQ(single.GetValueTypeName(), L"float");
  EMemoryFile file;
  file.SetBufferLength(16);
  ASSERT_EQ(single.Serialize(&file, &context), nullptr);
  file.Seek(0, 0);
  BVSReal reloaded(0.0, BVSReal::kFloat);
  ASSERT_EQ(reloaded.Deserialize(&file, &context), nullptr);
  EXPECT_EQ(reloaded.GetValue(), 4.5);
  EXPECT_STREQ(reloaded.GetValueTypeName(), L"Real");
  reloaded.SizeOf(&size);
  EXPECT_EQ(size, 8);
  EXPECT_STREQ(reloaded.Deserialize(&file, &context), "実数値の読み込みに失敗しました。");
  EXPECT_EQ(reloaded.GetValue(), 4.5);
}

}  // namespace
