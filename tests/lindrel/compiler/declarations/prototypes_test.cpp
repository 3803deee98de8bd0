// Function heads: names, parameters with defaults, modifiers, throw lists and their errors.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

// Compared whole with a recorded warning's message, so any change to the wording, even in the
// full-width punctuation, makes the warning test fail.
constexpr char kEqualDefault[] = "引数のデフォルト値に = が用いられています。:= を使ってください（推奨）。";

struct Head {
  std::string message;
  std::string name;
  std::string fullName;
  std::uint32_t arguments = 0;
  std::uint32_t flags = 0;
  // Stream position after the parse, which shows how much of the text the head consumed.
  std::uint32_t rest = 0;
};

// Each call gets a fresh prototype and stream, but the compiler is the caller's, so options, nests
// and warnings carry over between calls on the same one. The fields are copied even when parsing
// fails, so a caller should look at the message before relying on them.
Head Parse(BVSCompiler& c, const wchar_t* text) {
  BVSPrototypeInfo prototype;
  BVSSourceStream stream(text);
  const char* m = c.ParsePrototype(prototype, stream);
  Head head;
  // ParsePrototype returns null for an accepted head. A std::string must not be built from a null
  // pointer, so success becomes the empty message.
  head.message = m != nullptr ? m : "";
  head.name = NameToUTF8(prototype.Name.GetText());
  head.fullName = NameToUTF8(prototype.FullName.GetText());
  head.arguments = prototype.ArgumentTypes.GetLength();
  head.flags = prototype.Flags;
  head.rest = stream.GetPosition();
  return head;
}

}  // namespace

TEST(Prototypes, AcceptedHeads) {
  using P = BVSPrototypeInfo;
  // The ellipsis sets kVariadic but is not counted: "( Integer a, ... )" gives 1 argument and "(
  // ... )" gives 0, as does "( void )". A parameter without a default may follow one that has it.
  // Operator names come out in one spelling, so "operator [ ]" is stored as "operator []", and the
  // two rows that clear kVirtual expect it unset even where the word virtual is written.
  const struct {
    const wchar_t* text;
    const char* name;
    std::uint32_t arguments;
    std::uint32_t flagsSet;
    std::uint32_t flagsClear;
  } rows[] = {
      {L"Integer f( )", "f", 0, P::kVirtual, 0},
      {L"Integer f( void )", "f", 0, 0, 0},
      {L"Integer f( Integer, Real r )", "f", 2, 0, 0},
      {L"Integer f( Integer a := 1, Integer b )", "f", 2, 0, 0},
      {L"Integer f( Integer a, ... )", "f", 1, P::kVariadic, 0},
      {L"Integer f( ... )", "f", 0, P::kVariadic, 0},
      {L"static inline Integer f( ) naked", "f", 0, P::kStatic | P::kInline | P::kNakedCall, 0},
      {L"operator Integer ( )", "operator Integer", 0, 0, P::kVirtual},
      {L"virtual Integer operator + ( Integer a )", "operator +", 1, 0, P::kVirtual},
      {L"Integer operator [ ] ( Integer i )", "operator []", 1, 0, 0},
      {L"Integer operator == ( Integer i )", "operator ==", 1, 0, 0},
      {L"Integer f( ) throw( )", "f", 0, 0, 0},
      {L"f( Integer a )", "f", 1, 0, 0},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.WarningLevel = 0;
    const Head head = Parse(c, row.text);
    const std::string what = NameToUTF8(row.text);
    EXPECT_EQ(head.message, "") << what;
    EXPECT_EQ(head.name, row.name) << what;
    EXPECT_EQ(head.arguments, row.arguments) << what;
    // Comparing with the whole mask requires every listed bit; for "static inline ... naked" all
    // three must be set. A zero in either column checks nothing, so other flags may be set without
    // failing the row.
    EXPECT_EQ(head.flags & row.flagsSet, row.flagsSet) << what;
    EXPECT_EQ(head.flags & row.flagsClear, 0u) << what;
  }
}

TEST(Prototypes, Errors) {
  // Which message appears depends on where parsing stops. A leading void must be followed by the
  // closing parenthesis, so "( void, Integer a )" reports the parenthesis, while a later void is
  // reported as void. Text that ends after a parameter or a throw element gives the separator
  // message, not the one for a missing parenthesis.
  const struct {
    const wchar_t* text;
    const char* message;
  } rows[] = {
      {L"Integer f( Integer a, void )", "関数の引数に void が指定されています。"},
      {L"Integer f( void, Integer a )", "関数の引数構文の閉じ括弧 ) が見つかりません。"},
      {L"Integer f( Integer a Integer b )", "関数の引数が , 記号で区切られていません。"},
      {L"Integer f( Integer a", "関数の引数が , 記号で区切られていません。"},
      {L"Integer f( ... , Integer a )", "関数引数の閉じ括弧 ) が見つかりません。"},
      {L"Integer f( Integer a := \"x\" )", "引数初期値の型が適合しません。"},
      {L"Integer f( ) const static", "関数修飾子として const と static は同時に指定することは出来ません。"},
      {L"Integer f( ) abstract inline", "関数修飾子として abstract と inline は同時に指定することは出来ません。"},
      {L"Integer f( ) naked objected", "関数修飾子として naked と objected は同時に指定することは出来ません。"},
      {L"Integer f( ) final", "不正な関数修飾子です。"},
      {L"Integer f", "関数プロトタイプ構文に引数が見つかりません。"},
      {L"Integer f( ) throw A", "throw 指定に '(' が見つかりません"},
      {L"Integer f( ) throw(", "throw 指定に '(' に対応する ')' が見つかりません"},
      {L"Integer f( ) throw( A", "throw 要素が ',' で区切られていません"},
      {L"Integer f( ) throw( A B )", "throw 要素が ',' で区切られていません"},
      {L"Integer f( ) throw( Missing )", "Missing は不正な型指定です"},
      {L"Integer operator ? ( )", "operator として使用できない演算子が指定されています。"},
      {L"Integer operator [ ( )", "[] 演算子の閉じ括弧 ] が見つかりません。"},
  };
  BVSExecutionImage image;
  // With A known, the rows naming it in a throw list get past the type lookup to the separator
  // error; Missing stays unregistered so that its own lookup fails.
  auto* a = new BVSClassInfo;
  a->SetName(L"A");
  a->SetFullName(L"A");
  image.AddClassInfo(a);
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.BeginModule(&image, "m");
    EXPECT_EQ(Parse(c, row.text).message, row.message) << NameToUTF8(row.text);
    // A failed parse must also close whatever scope it opened, or later statements would be
    // compiled inside a leftover nest.
    EXPECT_EQ(c.ControlNests.GetLength(), 0u) << NameToUTF8(row.text);
  }
}

TEST(Prototypes, EqualsBeforeADefaultWarnsUnlessSilenced) {
  // The same head is parsed three times: level 2 warns, level 1 is too low, and the option
  // silences the warning even at level 2.
  for (const auto& [options, level, warned] : {std::tuple{0u, 2, true}, std::tuple{0u, 1, false},
                                               std::tuple{static_cast<unsigned>(BVSCompiler::kNoWarningMoveByEqual), 2, false}}) {
    RecordingCompiler c;
    c.Options |= options;
    c.WarningLevel = level;
    BVSPrototypeInfo prototype;
    BVSSourceStream stream(L"Integer f( Integer a = 1 )");
    // Using = is accepted in all three cases; only the warning differs.
    ASSERT_EQ(c.ParsePrototype(prototype, stream), nullptr);
    // Stops the test here if no default was stored, since element 0 is read next.
    ASSERT_EQ(prototype.DefaultValues.GetLength(), 1u);
    std::int64_t value = 0;
    prototype.DefaultValues.GetAt(0)->ToInteger(&value);
    EXPECT_EQ(value, 1);
    // The emptiness test must come first, because it guards the access to element 0. The warning
    // has to be the first one recorded to count.
    EXPECT_EQ(!c.warnings.empty() && c.warnings[0].message == kEqualDefault, warned) << options << " " << level;
  }
}

TEST(Prototypes, StopsBeforeInitialisersAndQualifiedNamesKeepTheirScope) {
  BVSExecutionImage image;
  auto* foo = new BVSClassInfo;
  foo->SetName(L"Foo");
  foo->SetFullName(L"Foo");
  image.AddClassInfo(foo);
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  // Foo is registered, so the qualifier can open its scope while the parameters are read.
  const Head head = Parse(c, L"Integer Foo::Bar( Integer n ) : x(1)");
  EXPECT_EQ(head.message, "");
  EXPECT_EQ(head.name, "Bar");
  EXPECT_EQ(head.fullName, "Foo::Bar");
  // "Integer " takes 8 characters and "Foo::Bar" another 8, so the opening parenthesis is at 16
  // and the closing one at 28. Position 29 is just past it, leaving the initialiser list unread.
  EXPECT_EQ(head.rest, 29u) << "the stream stands before ' :'";
  EXPECT_EQ(c.ControlNests.GetLength(), 0u);
  EXPECT_EQ(c.CurrentBlock, -1);

  // Parsed on the same compiler, after the first head has given its scope back.
  BVSPrototypeInfo destructor;
  BVSSourceStream stream(L"void Foo::~Foo( )");
  ASSERT_EQ(c.ParsePrototype(destructor, stream), nullptr);
  EXPECT_EQ(NameToUTF8(destructor.Name.GetText()), "~Foo");
}

// The first word is a name or the result type: either way the function gets its own name,
// destructors with their "~", and only its own qualifier opens a scope for the parameters.
TEST(Prototypes, NamesComeFromTheFunctionsOwnWord) {
  BVSExecutionImage image;
  for (const wchar_t* names : {L"Foo", L"Foo::Inner"}) {
    auto* info = new BVSClassInfo;
    const std::wstring full = names;
    // The short name is what follows the last colon: in "Foo::Inner" that colon is at 4, so the
    // name starts at 5 and is "Inner". Without a colon the whole text is used.
    info->SetName(full.substr(full.rfind(L':') == std::wstring::npos ? 0 : full.rfind(L':') + 1).c_str());
    info->SetFullName(names);
    image.AddClassInfo(info);
  }
  // The two g rows that take an Inner differ only in the function's qualifier. Foo::g finds the
  // short name through Foo's scope, while plain g does not, although its result type mentions Foo.
  const struct {
    const wchar_t* text;
    const char* message;
    const char* name;
    const char* fullName;
  } rows[] = {
      {L"Integer f( )", "", "f", "f"},
      {L"f( Integer a )", "", "f", "f"},
      {L"~Foo( )", "", "~Foo", "~Foo"},
      {L"Integer ~Foo( )", "", "~Foo", "~Foo"},
      {L"Foo::Bar( )", "", "Bar", "Foo::Bar"},
      {L"operator Integer ( )", "", "operator Integer", "operator Integer"},
      {L"Foo::Inner Foo::g( Inner n )", "", "g", "Foo::g"},
      {L"Foo::Inner g( Integer n )", "", "g", "g"},
      // The result type's qualifier is not the function's: Inner is unknown outside Foo.
      {L"Foo::Inner g( Inner n )", "不正な型指定です", "", ""},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.WarningLevel = 0;
    c.BeginModule(&image, "m");
    const Head head = Parse(c, row.text);
    const std::string what = NameToUTF8(row.text);
    EXPECT_EQ(head.message, row.message) << what;
    // Names are compared only for accepted heads, so the empty names in the failing row are
    // placeholders that are never checked.
    if (head.message.empty()) {
      EXPECT_EQ(head.name, row.name) << what;
      EXPECT_EQ(head.fullName, row.fullName) << what;
    }
    EXPECT_EQ(c.ControlNests.GetLength(), 0u) << what;
  }
}

// The option sets kNakedCall on a head that has no modifier, and the word objected on the head
// overrides it. Both parses share one compiler, so the option is still on for the second.
TEST(Prototypes, DefaultNakedUnlessObjected) {
  RecordingCompiler c;
  c.Options |= BVSCompiler::kDefaultNaked;
  EXPECT_NE(Parse(c, L"Integer f( )").flags & BVSPrototypeInfo::kNakedCall, 0u);
  EXPECT_EQ(Parse(c, L"Integer f( ) objected").flags & BVSPrototypeInfo::kNakedCall, 0u);
}

// A script class passed by value is worth a warning at level 4; native classes and structures
// are meant to be passed so, and lower levels stay quiet.
TEST(Prototypes, AClassObjectByValueWarnsAtLevelFour) {
  constexpr char kPassByReference[] = "クラスオブジェクトは参照型で渡すことが推奨されます。";
  BVSExecutionImage image;
  const struct {
    const wchar_t* name;
    std::uint32_t flags;
  } classes[] = {{L"Plain", 0}, {L"Native", BVSClassInfo::kNative}, {L"Shape", BVSClassInfo::kStructure}};
  // The three classes differ only in their flags, so a different outcome between their rows comes
  // from kNative or kStructure.
  for (const auto& each : classes) {
    auto* info = new BVSClassInfo;
    info->SetName(each.name);
    info->SetFullName(each.name);
    info->Flags = each.flags;
    image.AddClassInfo(info);
  }
  const struct {
    const wchar_t* text;
    int level;
    bool warned;
  } rows[] = {
      {L"Integer f( Plain p )", 4, true},
      {L"Integer f( Plain p )", 3, false},
      {L"Integer f( Native n )", 4, false},
      {L"Integer f( Shape s )", 4, false},
      {L"Integer f( Integer i )", 4, false},
  };
  for (const auto& row : rows) {
    // A new compiler for each row keeps warnings recorded for one row from counting in the next.
    RecordingCompiler c;
    c.WarningLevel = row.level;
    c.BeginModule(&image, "m");
    const std::string what = NameToUTF8(row.text) + " at level " + std::to_string(row.level);
    // The head is accepted at either level; passing by value never becomes an error here.
    EXPECT_EQ(Parse(c, row.text).message, "") << what;
    bool warned = false;
    // Searches the whole list, so other warnings recorded before or after this one do not affect
    // the result.
    for (const auto& w : c.warnings) warned = warned || w.message == kPassByReference;
    EXPECT_EQ(warned, row.warned) << what;
  }
}
