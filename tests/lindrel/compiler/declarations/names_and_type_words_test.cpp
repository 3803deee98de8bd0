// User-defined names and built-in type words under the reserved-word and C options.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

// Messages are matched as whole texts, so the tables tell apart not only accepted from refused
// names but also the rule that refused them.
constexpr char kLeadingDigit[] = "数値シンボルがユーザー定義名として使用されています。";
constexpr char kBadCharacter[] = "ユーザー定義名に使用できない文字が使用されています。";
constexpr char kReserved[] = "予約語がユーザー定義名に指定されています。";
constexpr char kReservedMacro[] = "予約マクロ名がユーザー定義名に指定されています。";
constexpr char kOperator[] = "演算子がユーザー定義名に使用されています。";
// With kReal a word counts only in its own spelling: While is refused and while is free. With
// kSmall the lower-case spelling counts: int32 is refused and This is free. With neither, while,
// While and WHILE are all refused.
constexpr std::uint32_t kReal = BVSCompiler::kRealReservedWord;
constexpr std::uint32_t kSmall = BVSCompiler::kSmallReservedWord;
constexpr std::uint32_t kCMode = BVSCompiler::kCStyleCast | BVSCompiler::kCStyleBasicType |
                                 BVSCompiler::kCompatibleInt32 | BVSCompiler::kDefaultNaked;
// Codes a decoder can leave in a text that the image's UTF-16 names cannot hold.
constexpr wchar_t kBeyondUnicode[] = {L'a', static_cast<wchar_t>(0x110041), 0};
// 0xD841 is a high surrogate, and the terminator follows where a low one would have to stand, so
// the pair is incomplete. It is written as a cast because a surrogate cannot be spelled as a
// universal character name in a literal.
constexpr wchar_t kLoneSurrogate[] = {L'a', static_cast<wchar_t>(0xD841), 0};

}  // namespace

// Several rows guard against checks on a cut-down character code: U+10021 ends in 0x0021, which is
// '!', and 0x110041 ends in 0x0041, which is 'A', so a 16-bit check would wrongly pass the latter.
// U+20B9F shows that a character beyond 16 bits is not refused as such.
TEST(UserDefinedNames, Table) {
  const struct {
    const wchar_t* name;
    std::uint32_t options;
    const char* message;  // null: accepted
  } rows[] = {
      {L"Counter2", 0, nullptr},
      {L"2Counter", 0, kLeadingDigit},
      {L"my-name", 0, kBadCharacter},
      {L"A::B", 0, nullptr},
      {L"@name", 0, nullptr},
      {L"名前", 0, nullptr},
      {L"\U00010021", 0, kBadCharacter},  // low 16 bits are ASCII punctuation
      {L"\U00020B9F", 0, nullptr},
      {kBeyondUnicode, 0, kBadCharacter},
      {kLoneSurrogate, 0, kBadCharacter},
      {L"While", 0, kReserved},
      {L"while", 0, kReserved},
      {L"WHILE", 0, kReserved},
      {L"While", kReal, kReserved},
      {L"while", kReal, nullptr},
      {L"WHILE", kReal, nullptr},
      {L"@macro", 0, kReservedMacro},
      {L"static", 0, kReserved},
      {L"auto", kReal, kReserved},
      // Storage-class words are reserved only as written: the other spellings are free names.
      {L"Static", 0, nullptr},
      {L"GLOBAL", 0, nullptr},
      {L"This", kSmall, nullptr},
      {L"mod", 0, kOperator},
      {L"and", 0, kOperator},
      {L"Float", 0, nullptr},
      {L"Double", 0, nullptr},
      {L"int32", 0, kReserved},
      {L"int32", kSmall, kReserved},
      {L"int32", kReal, nullptr},
      {L"Int32", kReal, kReserved},
      {L"Integer", 0, nullptr},
      {L"String", 0, nullptr},
      {L"", 0, nullptr},
  };
  for (const auto& row : rows) {
    // A fresh compiler for each row keeps options and any recorded state from leaking into the
    // next one.
    RecordingCompiler c;
    c.Options = row.options;
    const char* m = c.CheckSymbolName(row.name);
    // Both sides become std::string so that the texts are compared and not the pointers; a null
    // pointer, which means accepted, cannot be passed to std::string and is replaced first.
    EXPECT_EQ(std::string(m != nullptr ? m : ""), std::string(row.message != nullptr ? row.message : ""))
        << NameToUTF8(row.name) << " options " << row.options;
  }
  RecordingCompiler c;
  // A null pointer is reported as an internal error, unlike the names in the table, which are
  // either accepted or refused by a naming rule.
  EXPECT_STREQ(c.CheckSymbolName(nullptr), "内部エラー：無名シンボルです。");
}

// The C options change the set of words as well as their meaning: int exists only with
// kCStyleBasicType, and is full width unless kCompatibleInt32 narrows it to kInt32. In C mode
// Integer and Array stop being type words, while Int32 and String remain.
TEST(BuiltinTypeWords, Table) {
  const struct {
    const wchar_t* word;
    std::uint32_t options;
    std::int32_t kind;  // -1: none
    // Read according to kind: the mask for integers, the real kind for reals. For the other kinds
    // it is 0 and not compared.
    std::int64_t rangeOrPrecision;
  } rows[] = {
      {L"Uint64", 0, BVSKind::kInteger, BVSInteger::kUInt64},
      {L"Boolean", 0, BVSKind::kInteger, BVSInteger::kBoolean},
      {L"integer", 0, BVSKind::kInteger, BVSInteger::kFull},
      {L"integer", kSmall, BVSKind::kInteger, BVSInteger::kFull},
      {L"integer", kReal, -1, 0},
      {L"Integer", kSmall, BVSKind::kInteger, BVSInteger::kFull},
      {L"Integer", kReal, BVSKind::kInteger, BVSInteger::kFull},
      {L"Int32", kSmall, -1, 0},
      {L"int32", kSmall, BVSKind::kInteger, BVSInteger::kInt32},
      {L"int", 0, -1, 0},
      {L"int", BVSCompiler::kCStyleBasicType, BVSKind::kInteger, BVSInteger::kFull},
      {L"int", BVSCompiler::kCStyleBasicType | BVSCompiler::kCompatibleInt32, BVSKind::kInteger, BVSInteger::kInt32},
      {L"char", BVSCompiler::kCStyleBasicType, BVSKind::kInteger, BVSInteger::kUInt16},
      {L"short", BVSCompiler::kCStyleBasicType, BVSKind::kInteger, BVSInteger::kInt16},
      {L"Array", kCMode, -1, 0},
      {L"Integer", kCMode, -1, 0},
      {L"Int32", kCMode, BVSKind::kInteger, BVSInteger::kInt32},
      {L"String", kCMode, BVSKind::kString, 0},
      {L"float", 0, BVSKind::kReal, BVSReal::kFloat},
      {L"double", 0, BVSKind::kReal, BVSReal::kPlain},
      {L"Real", 0, BVSKind::kReal, BVSReal::kPlain},
      {L"Hash", 0, BVSKind::kHash, 0},
      {L"Pointer", 0, BVSKind::kPointer, 0},
      {L"Reference", 0, BVSKind::kReference, 0},
      {L"Counter", 0, -1, 0},
      // Only the case of ASCII letters folds, the first one's too.
      {L"INTEGER", 0, BVSKind::kInteger, BVSInteger::kFull},
      {L"bOOLEAN", 0, BVSKind::kInteger, BVSInteger::kBoolean},
      {L"BOOLEAN", kSmall, -1, 0},
      {L"boolean", kSmall, BVSKind::kInteger, BVSInteger::kBoolean},
      {L"sTRING", 0, BVSKind::kString, 0},
      {L"\uFF33tring", 0, -1, 0},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.Options = row.options;
    // The caller owns the object that FindBuiltinType makes, so the unique_ptr frees it on every
    // path, including the early continue.
    std::unique_ptr<BVSObject> made(c.FindBuiltinType(row.word));
    const std::string what = NameToUTF8(row.word) + " options " + std::to_string(row.options);
    if (row.kind < 0) {
      EXPECT_EQ(made, nullptr) << what;
      continue;
    }
    // ASSERT is needed here because the checks below dereference the object; it also ends the
    // whole test, so later rows are not tried.
    ASSERT_NE(made, nullptr) << what;
    EXPECT_EQ(made->GetKind(), row.kind) << what;
    if (row.kind == BVSKind::kInteger) {
      EXPECT_EQ(static_cast<BVSInteger*>(made.get())->GetMask(), row.rangeOrPrecision) << what;
    }
    if (row.kind == BVSKind::kReal) {
      EXPECT_EQ(static_cast<BVSReal*>(made.get())->GetRealKind(), row.rangeOrPrecision) << what;
    }
  }
  RecordingCompiler c;
  // An absent word simply finds no type; it is not an error as it is for CheckSymbolName.
  EXPECT_EQ(c.FindBuiltinType(nullptr), nullptr);
  std::unique_ptr<BVSObject> array(c.FindBuiltinType(L"Array"));
  // The bare word Array says nothing about its elements, so the array it gives has no element
  // template.
  EXPECT_EQ(static_cast<BVSArray*>(array.get())->GetTemplate(), nullptr);
}

// The shortcut that lets plain names skip the type-name path: it may answer true too often,
// never false for a name some type could be found by.
TEST(BuiltinTypeWords, OnlyNamesNoTypeCanHaveSkipTheTypeNamePath) {
  // A false answer must agree with the options in force: integer is a candidate by default but not
  // with kReal, where only the written spelling counts, and int becomes one only with
  // kCStyleBasicType. Widget is false here because no class of that name is declared yet.
  const struct {
    const wchar_t* name;
    std::uint32_t options;
    bool may;
  } rows[] = {
      {L"x", 0, false},
      {L"Integer", 0, true},
      {L"integer", 0, true},
      {L"integer", kReal, false},
      {L"int", 0, false},
      {L"int", BVSCompiler::kCStyleBasicType, true},
      {L"char", BVSCompiler::kCStyleBasicType, true},
      {L"Widget", 0, false},
      {L"A::x", 0, true},  // a scope part left in the name: no shortcut
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.Options = row.options;
    EXPECT_EQ(c.MayNameType(EWideString(row.name)), row.may) << NameToUTF8(row.name) << " options " << row.options;
  }
  // Declared class names count by their last part, also when declared after an earlier answer;
  // any local type of an open nest makes every name a candidate.
  RecordingCompiler c;
  // Asking before the class is declared matters: an answer remembered from this call would make
  // the next check fail.
  EXPECT_FALSE(c.MayNameType(EWideString(L"Widget")));
  c.DeclaredClassNames.AddTag(L"Ui::Widget");
  EXPECT_TRUE(c.MayNameType(EWideString(L"Widget")));
  // Only the last part of Ui::Widget counts, so the scope name alone is no candidate. This must be
  // checked before the nest is added, since after that every name is answered with true.
  EXPECT_FALSE(c.MayNameType(EWideString(L"Ui")));
  auto* nest = new BVSCompiler::EControlNest;
  // The local type is called T, yet x becomes a candidate, although the first row of the table
  // gave false for it: the names of local types are not compared, their presence is enough.
  nest->LocalTypes.InsertElement(L"T", new BVSTypeInfo());
  c.ControlNests.Add(nest);
  EXPECT_TRUE(c.MayNameType(EWideString(L"x")));
}
