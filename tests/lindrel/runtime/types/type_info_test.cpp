// Type descriptors over the value classes that exist: naked layout and value codes, texts,
// argument scores, prototypes (scope, matching, copying, the naked form, declaration text)
// and the function value.
#include <gtest/gtest.h>

#include <string>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_function.h"
#include "lindrel/runtime/types/bvs_type_info.h"
#include "support/layout_check.h"

namespace {

// Takes the range first and the value second, the reverse of BVSInteger's own constructor. Both
// are 64-bit integers, so swapped arguments would still compile. With the value left out the
// object holds 0.
BVSObject* Int(std::int64_t range, std::int64_t value = 0) { return new BVSInteger(value, range); }
BVSObject* Real(std::int32_t kind = BVSReal::kPlain) { return new BVSReal(0.0, kind); }
BVSObject* Str() { return new BVSString(L"x"); }

// Copies by explicit length, so a character count that is wrong shows up as a mismatch instead of
// being hidden by a terminator.
std::wstring Text(const EWideString& s) { return std::wstring(s.GetText(), s.GetLength()); }

// Takes over the object: the local record drops its type object on return, so a caller that still
// needs the object must pass a duplicate.
std::wstring TypeText(std::uint32_t flags, BVSObject* object) {
  BVSTypeInfo type(flags, object);
  EWideString out;
  type.GetTypeText(out);
  return Text(out);
}

// Describes value objects as they would lie in naked memory. A null object stands for void and is
// refused with its own message, different from the one for a String. The reference row targets an
// int8 yet expects the same numbers as uint64, so the result belongs to the reference and not to
// what it points at.
TEST(TypeInfo, NakedLayoutAndValueCodes) {
  struct Case {
    BVSObject* object;
    // The leading string labels the row. The last entry is the expected error text, or null where
    // the layout must succeed.
    runtime_test::LayoutExpectation expected;
  } cases[] = {
      {Int(BVSInteger::kBoolean), {"boolean", 1, 0, 1, 10, nullptr}},
      {Int(BVSInteger::kUInt64), {"uint64", 8, 0, 8, 4, nullptr}},
      {Int(BVSInteger::kFull), {"Integer", 8, 0, 8, 4, nullptr}},
      {Int(BVSInteger::kInt16), {"int16", 2, 0, 2, 13, nullptr}},
      {Int(BVSInteger::kUInt32), {"uint32", 4, 0, 4, 16, nullptr}},
      {Real(BVSReal::kFloat), {"float", 4, 0, 4, 19, nullptr}},
      {Real(BVSReal::kDouble), {"double", 8, 0, 8, 20, nullptr}},
      {MakeTypeReference(Int(BVSInteger::kInt8)), {"reference", 8, 0, 8, 4, nullptr}},
      {new BVSFunction, {"function", 8, 0, 8, 4, nullptr}},
      {Str(), {"String", 8, 1, 8, 0, "naked メモリ上に配置できないデータです"}},
      {nullptr, {"void", 0, 0, 8, 0, "void はメモリ上に配置できません"}},
  };
  for (const Case& c : cases) runtime_test::ExpectLayout(c.object, c.expected);
}

TEST(TypeInfo, Texts) {
  // Builds a new function on every call, because each record that receives one drops it at the end
  // of its row. The argument names a and b do not show up in the expected texts, just their types.
  auto function = [] {
    auto* f = new BVSFunction;
    BVSPrototypeInfo& p = f->GetPrototype();
    p.ResultType.SetTypeObject(Int(BVSInteger::kFull));
    p.AddArgument(new BVSTypeInfo(0, Int(BVSInteger::kFull)), L"a");
    p.AddArgument(new BVSTypeInfo(0, Real()), L"b");
    // This flag is what puts the trailing " naked" into the text. It belongs to the prototype,
    // unlike the kNaked flag of a record, which is printed in front as in "naked const int32".
    p.Flags = BVSPrototypeInfo::kNakedCall;
    return f;
  };
  struct Case {
    const char* name;
    // For a function type the record's const is printed inside the parentheses, "Integer (
    // const)(Integer,Real) naked", whereas for a plain value it leads the text.
    std::uint32_t flags;
    BVSObject* object;
    std::wstring text;
  } cases[] = {
      {"void", 0, nullptr, L"void"},
      {"reference to Real", 0, MakeTypeReference(Real()), L"Real&"},
      {"untyped reference", 0, MakeTypeReference(nullptr), L"Reference"},
      {"naked const", BVSTypeInfo::kConst | BVSTypeInfo::kNaked, Int(BVSInteger::kInt32), L"naked const int32"},
      {"reference to String", 0, MakeTypeReference(Str()), L"String&"},
      {"naked function", 0, function(), L"Integer ()(Integer,Real) naked"},
      {"const function", BVSTypeInfo::kConst, function(), L"Integer ( const)(Integer,Real) naked"},
  };
  for (const Case& c : cases) EXPECT_EQ(TypeText(c.flags, c.object), c.text) << c.name;

  BVSPrototypeInfo draw;
  // The two flags land at opposite ends of the declaration: virtual leads it, const follows the
  // argument list.
  draw.Flags = BVSPrototypeInfo::kVirtual | BVSPrototypeInfo::kConst;
  draw.ResultType.SetTypeObject(Int(BVSInteger::kInt32));
  draw.SetName(L"Draw");
  // The declaration uses the full name, so the text has Sprite::Draw and not Draw. The argument's
  // name x is left out.
  draw.SetFullName(L"Sprite::Draw");
  draw.AddArgument(new BVSTypeInfo(0, Int(BVSInteger::kInt32)), L"x");
  EWideString declaration;
  draw.GetDeclarationText(declaration);
  EXPECT_EQ(Text(declaration), L"virtual int32 Sprite::Draw(int32) const");
}

// The scope cannot be found by cutting at the first "::", which would turn Array<Foo::Bar>::Add
// into "Array<Foo". Nor can a fixed "::" plus name be cut from the end: Array<Foo::Bar>::Add@1 has
// 22 characters, and dropping the 5 of "::Add" would leave "Array<Foo::Bar>::". A name without a
// scope gives an empty text.
TEST(TypeInfo, ScopeNames) {
  struct Case {
    const wchar_t* name;
    const wchar_t* full;
    std::wstring scope;
  } cases[] = {
      {L"Add", L"Array<Foo::Bar>::Add", L"Array<Foo::Bar>"},
      {L"Add", L"Array<Foo::Bar>::Add@1", L"Array<Foo::Bar>"},
      {L"f", L"f", L""},
      {L"g", L"A::B::g", L"A::B"},
  };
  for (const Case& c : cases) {
    BVSPrototypeInfo p;
    p.SetName(c.name);
    p.SetFullName(c.full);
    EWideString scope;
    p.GetScopeName(scope);
    EXPECT_EQ(Text(scope), c.scope) << Text(EWideString(c.full));
  }
}

// Scores one argument against one parameter, lower being the better fit. In this table 0 is a
// direct match, 1 a standard conversion, 3 a conversion that may lose something and 4 no fit.
TEST(TypeInfo, ArgumentScores) {
  constexpr std::uint32_t kConstant = BVSTypeInfo::kConstant;
  constexpr std::uint32_t kConst = BVSTypeInfo::kConst;
  struct Case {
    const char* name;
    // Flags and object of the parameter come first, those of the argument second. The order
    // matters: Integer to Real scores 1, but Real to Integer scores 3.
    std::uint32_t pFlags;
    BVSObject* p;
    // kConstant makes the argument's value count. A constant 200 fits uint8 (0 to 255) and scores
    // 1, while a plain Integer going to int8 scores 3 even though the object here happens to hold
    // 0.
    std::uint32_t aFlags;
    // The constant rows sit on both sides of a limit: -128 fits int8 and -129 does not, 65535 fits
    // uint16 and 65536 does not. Boolean accepts -1, its true value, so a constant 1 counts as
    // lossy.
    BVSObject* a;
    // A const argument scores 4 against a typed non-const reference, since the const would be
    // lost, but 0 against an untyped one. Equal integer types score 1 here, not 0, which is the
    // difference to GetConversionLevel in the next test.
    std::int32_t score;
  } cases[] = {
      {"constant -1 to boolean", 0, Int(BVSInteger::kBoolean), kConstant, Int(BVSInteger::kFull, -1), 1},
      {"constant 1 to boolean", 0, Int(BVSInteger::kBoolean), kConstant, Int(BVSInteger::kFull, 1), 3},
      {"constant 200 to uint8", 0, Int(BVSInteger::kUInt8), kConstant, Int(BVSInteger::kFull, 200), 1},
      {"int32 to int32 is never exact", 0, Int(BVSInteger::kInt32), 0, Int(BVSInteger::kInt32), 1},
      {"Integer to int8 may lose", 0, Int(BVSInteger::kInt8), 0, Int(BVSInteger::kFull), 3},
      {"Real to Integer", 0, Int(BVSInteger::kFull), 0, Real(), 3},
      {"Integer to Real", 0, Real(), 0, Int(BVSInteger::kFull), 1},
      {"String to String", 0, Str(), 0, Str(), 0},
      {"String to Real", 0, Real(), 0, Str(), 4},
      {"void argument", 0, Int(BVSInteger::kFull), 0, nullptr, 4},
      {"const argument to typed non-const reference", 0, MakeTypeReference(Str()), kConst, Str(), 4},
      {"const argument to untyped reference", 0, MakeTypeReference(nullptr), kConst, Str(), 0},
      {"null reference constant to typed reference", 0, MakeTypeReference(Str()), kConstant,
       MakeTypeReference(nullptr), 0},
      {"reference argument to its type", 0, Real(), 0, MakeTypeReference(Real()), 0},
      {"constant -128 to int8", 0, Int(BVSInteger::kInt8), kConstant, Int(BVSInteger::kFull, -128), 1},
      {"constant -129 to int8", 0, Int(BVSInteger::kInt8), kConstant, Int(BVSInteger::kFull, -129), 3},
      {"constant 65535 to uint16", 0, Int(BVSInteger::kUInt16), kConstant, Int(BVSInteger::kFull, 65535), 1},
      {"constant 65536 to uint16", 0, Int(BVSInteger::kUInt16), kConstant, Int(BVSInteger::kFull, 65536), 3},
      {"naked pointer to Integer", 0, Int(BVSInteger::kFull), BVSTypeInfo::kNaked,
       MakeTypePointer(Int(BVSInteger::kInt32), false), 3},
      {"object pointer to Integer", 0, Int(BVSInteger::kFull), 0, MakeTypePointer(Int(BVSInteger::kInt32), false), 4},
  };
  for (const Case& c : cases) {
    // Each object in the table is used for one record and goes with it at the end of the pass, so
    // a row must not share an object with another row.
    BVSTypeInfo p(c.pFlags, c.p);
    BVSTypeInfo a(c.aFlags, c.a);
    EXPECT_EQ(BVSTypeInfo::MatchArgument(p, a, 4), c.score) << c.name;
  }
}

// Overload choice: an Integer reaching an Integer of its own type beats Integer to Real.
TEST(TypeInfo, ConversionLevelsOfIntegers) {
  // GetConversionLevel tells integer types apart where MatchArgument gives 1 for equal ones.
  // Without that, Integer to Integer and Integer to Real would tie at 1 and an overload could not
  // be chosen between them.
  constexpr std::uint32_t kConstant = BVSTypeInfo::kConstant;
  struct Case {
    const char* name;
    BVSObject* p;
    // The flag changes the level for the same pair of types: an int8 variable widens to Integer at
    // level 1, while a constant 5 stored as int8 reaches Integer at level 0. Going to int8, a
    // constant 5 gets 1 and an Integer variable 3.
    std::uint32_t aFlags;
    BVSObject* a;
    std::int32_t level;
  } cases[] = {
      {"Integer to Integer", Int(BVSInteger::kFull), 0, Int(BVSInteger::kFull), 0},
      {"int32 to int32", Int(BVSInteger::kInt32), 0, Int(BVSInteger::kInt32), 0},
      {"int8 to Integer widens", Int(BVSInteger::kFull), 0, Int(BVSInteger::kInt8), 1},
      {"constant 5 to Integer", Int(BVSInteger::kFull), kConstant, Int(BVSInteger::kInt8, 5), 0},
      {"constant 5 to int8", Int(BVSInteger::kInt8), kConstant, Int(BVSInteger::kFull, 5), 1},
      {"constant 5 to Real", Real(), kConstant, Int(BVSInteger::kFull, 5), 1},
      {"Integer to int8 may lose", Int(BVSInteger::kInt8), 0, Int(BVSInteger::kFull), 3},
      {"reference to Integer", Int(BVSInteger::kFull), 0, MakeTypeReference(Int(BVSInteger::kFull)), 0},
  };
  for (const Case& c : cases) {
    BVSTypeInfo p(0, c.p);
    BVSTypeInfo a(c.aFlags, c.a);
    EXPECT_EQ(BVSTypeInfo::GetConversionLevel(p, a, 4), c.level) << c.name;
  }
  // The prototype level takes the worst argument.
  BVSPrototypeInfo f;
  // Two arguments that equal the parameter types give level 0, yet MatchArguments gives 1 for the
  // same list, because its Integer to Integer step already scores 1.
  f.AddArgument(new BVSTypeInfo(0, Int(BVSInteger::kFull)), L"a");
  f.AddArgument(new BVSTypeInfo(0, Real()), L"b");
  EObjArray<BVSTypeInfo> exact;
  exact.Add(new BVSTypeInfo(0, Int(BVSInteger::kFull)));
  exact.Add(new BVSTypeInfo(0, Real()));
  EXPECT_EQ(f.GetMatchLevel(exact, 4), 0);
  EXPECT_EQ(f.MatchArguments(exact, 4), 1);
  // A third argument for a prototype of two parameters is a misfit, whatever its type, as long as
  // the prototype is not variadic.
  exact.Add(new BVSTypeInfo(0, Real()));
  EXPECT_EQ(f.GetMatchLevel(exact, 4), 4);
}

TEST(TypeInfo, PrototypeMatchingAndDefaults) {
  EObjArray<BVSTypeInfo> none;
  EObjArray<BVSTypeInfo> oneInteger;
  oneInteger.Add(new BVSTypeInfo(0, Int(BVSInteger::kFull)));

  BVSPrototypeInfo empty;
  // An empty prototype fits an empty list exactly and rejects one argument. Once it is variadic
  // the surplus argument is accepted and adds nothing to the score: the result is 0, not the 1 an
  // Integer parameter would give.
  EXPECT_EQ(empty.MatchArguments(none, 4), 0);
  EXPECT_EQ(empty.MatchArguments(oneInteger, 4), 4);
  empty.Flags = BVSPrototypeInfo::kVariadic;
  EXPECT_EQ(empty.MatchArguments(oneInteger, 4), 0);

  // f(Integer a, int8 b = <constant 5>, Real c): c is required.
  BVSPrototypeInfo f;
  // A missing argument is allowed if its parameter has a default, which may sit in either of two
  // places: a constant in the parameter's type, as for b, or an entry in DefaultValues, as for c
  // further down.
  f.AddArgument(new BVSTypeInfo(0, Int(BVSInteger::kFull)), L"a");
  f.AddArgument(new BVSTypeInfo(BVSTypeInfo::kConstant, Int(BVSInteger::kInt8, 5)), L"b");
  EXPECT_EQ(f.MatchArguments(oneInteger, 4), 1);  // b's default is in its type
  f.AddArgument(new BVSTypeInfo(0, Real()), L"c");
  EXPECT_EQ(f.MatchArguments(oneInteger, 4), 4);
  // A default value that needs a lossy conversion raises the score to 3.
  f.DefaultValues.Add(nullptr);
  // Entries in DefaultValues line up with the arguments by index, so a and b need null entries
  // before c's default can take index 2. A null entry does not cancel b's default, which is still
  // taken from its constant type.
  f.DefaultValues.Add(nullptr);
  f.DefaultValues.Add(Str());
  EXPECT_EQ(f.MatchArguments(oneInteger, 4), 4);  // String to Real does not fit
  // Index 2 is c's entry. Removing it and adding again puts the Integer 7 in the same place, with
  // the entries of a and b untouched.
  f.DefaultValues.RemoveAt(2);
  f.DefaultValues.Add(Int(BVSInteger::kFull, 7));
  EXPECT_EQ(f.MatchArguments(oneInteger, 4), 1);  // Integer to Real: a standard conversion adds nothing
  BVSPrototypeInfo h;  // h(Real c = 7), called without arguments: still an exact fit
  h.AddArgument(new BVSTypeInfo(0, Real()), L"c");
  h.DefaultValues.Add(Int(BVSInteger::kFull, 7));
  EXPECT_EQ(h.MatchArguments(none, 4), 0);
  BVSPrototypeInfo g;  // g(int8 a = 1000): the default needs a lossy conversion
  g.AddArgument(new BVSTypeInfo(0, Int(BVSInteger::kInt8)), L"a");
  // 1000 lies outside int8's -128 to 127, so the score is 3 although the caller passed nothing.
  // The 7 for a Real above left the score at 0.
  g.DefaultValues.Add(Int(BVSInteger::kFull, 1000));
  EXPECT_EQ(g.MatchArguments(none, 4), 3);

  // Copying rebuilds defaults to the source's length, a null entry from a constant type.
  BVSPrototypeInfo copy(f);
  ASSERT_EQ(copy.DefaultValues.GetLength(), 3u);
  // The null for a stays null since its type holds no constant, while the null for b is filled
  // with the 5 from its type. The copied list keeps the length 3 either way.
  EXPECT_EQ(copy.DefaultValues.GetAt(0), nullptr);
  ASSERT_NE(copy.DefaultValues.GetAt(1), nullptr);
  EXPECT_EQ(static_cast<BVSInteger*>(copy.DefaultValues.GetAt(1))->GetValue(), 5);
  // Type objects are duplicated, not shared. Each record drops its own, so a shared one would be
  // dropped twice.
  EXPECT_NE(copy.ArgumentTypes.GetAt(0)->TypeObject, f.ArgumentTypes.GetAt(0)->TypeObject);
  BVSPrototypeInfo noDefaults;
  noDefaults.AddArgument(new BVSTypeInfo(BVSTypeInfo::kConstant, Int(BVSInteger::kInt8, 5)), nullptr);
  BVSPrototypeInfo copied(noDefaults);
  // A source with no default list gives a copy with none: defaults are rebuilt up to the source's
  // length, here 0. The call without arguments still fits, because the constant was copied along
  // with the type.
  EXPECT_EQ(copied.DefaultValues.GetLength(), 0u);
  EXPECT_EQ(copied.MatchArguments(none, 4), 0);
}

// Turns a prototype into its naked form in place. A String argument, which has no naked layout,
// becomes String&; a reference to int32 becomes a reference to a naked int32; a plain int32 stays
// as it is. A global's full name gets the prefix "naked ", and a scoped one such as Foo::g is
// kept.
TEST(TypeInfo, MakeNaked) {
  BVSPrototypeInfo p;
  p.SetName(L"f");
  p.SetFullName(L"f");
  p.AddArgument(new BVSTypeInfo(0, Str()), L"s");
  p.AddArgument(new BVSTypeInfo(0, MakeTypeReference(Int(BVSInteger::kInt32))), L"r");
  p.AddArgument(new BVSTypeInfo(0, Int(BVSInteger::kInt32)), L"i");
  p.MakeNaked();
  EXPECT_EQ(Text(p.FullName), L"naked f");
  EWideString arguments;
  p.GetArgumentText(arguments);
  EXPECT_EQ(Text(arguments), L"String&,naked int32&,int32");

  BVSPrototypeInfo member;
  member.SetName(L"g");
  member.SetFullName(L"Foo::g");
  member.MakeNaked();
  EXPECT_EQ(Text(member.FullName), L"Foo::g");

  // A native global keeps its name; a conversion operator named after its reference result
  // is named after the naked result.
  BVSPrototypeInfo native;
  native.SetName(L"n");
  native.SetFullName(L"n");
  native.Flags = BVSPrototypeInfo::kNative;
  native.MakeNaked();
  EXPECT_EQ(Text(native.FullName), L"n");
  BVSPrototypeInfo conversion;
  conversion.SetName(L"operator int32&");
  conversion.SetFullName(L"Foo::operator int32&");
  // The result type must be set before MakeNaked, since the operator is renamed just when its name
  // matches the text of its reference result, here "int32&".
  conversion.SetResultType(BVSTypeInfo(0, MakeTypeReference(Int(BVSInteger::kInt32))));
  conversion.MakeNaked();
  // Both names are rewritten, and the full name keeps its scope in front.
  EXPECT_EQ(Text(conversion.Name), L"operator naked int32&");
  EXPECT_EQ(Text(conversion.FullName), L"Foo::operator naked int32&");
}

TEST(FunctionValue, ConversionsAssignmentDumpAndSaving) {
  BVSFunction f;
  f.SetAddress(0x12AB);
  EStreamBuffer dump;
  ASSERT_EQ(f.DumpObject(&dump, 0, nullptr), nullptr);
  // The dump supplies 16 hexadecimal digits, and the zeroed 17th byte ends the string for the
  // comparison. The address is padded to full width, so 0x12AB comes out as twelve zeros and 12AB.
  char text[17] = {};
  dump.Read(text, 16);
  EXPECT_STREQ(text, "00000000000012AB");
  // Starts at 0 so that a conversion that wrote nothing would fail the check. True is -1 here, as
  // in the boolean range.
  std::int32_t truth = 0;
  f.ToBoolean(&truth);
  EXPECT_EQ(truth, -1);
  // Operations answer with an error text, or null on success, so the unsupported ones are checked
  // by their message.
  EXPECT_STREQ(f.UnaryOperation(nullptr, 0), "定義されていない単項演算子です");
  EXPECT_STREQ(f.Compare(nullptr, &truth, 1, &f), "定義されていない比較演算子です");
  // A match gives back the object itself, and a null name gives null.
  EXPECT_EQ(f.IsTypeOf(L"Function"), &f);
  EXPECT_EQ(f.IsTypeOf(nullptr), nullptr);

  // Assigning an Integer sets the address and keeps the prototype.
  f.GetPrototype().SetName(L"kept");
  BVSInteger address(4096);
  ASSERT_EQ(f.Assign(nullptr, &address), nullptr);
  EXPECT_EQ(f.GetAddress(), 4096u);
  EXPECT_EQ(Text(f.GetPrototype().Name), L"kept");
  // Through a reference to a reference to a function: address and prototype.
  auto* source = new BVSFunction;
  source->SetAddress(77);
  source->GetPrototype().SetName(L"g");
  BVSReference inner;
  inner.Assign(nullptr, source);
  // Declared after inner and so destroyed before it, which keeps outer from pointing at a dead
  // object. Assign has to follow two references before it meets the function.
  BVSReference outer(&inner);
  ASSERT_EQ(f.Assign(nullptr, &outer), nullptr);
  EXPECT_EQ(f.GetAddress(), 77u);
  EXPECT_EQ(Text(f.GetPrototype().Name), L"g");
  BVSReference nothing;
  EXPECT_STREQ(f.Assign(nullptr, &nothing), "代入元オブジェクトが存在しません。");
  // A source with no integer form answers with its own conversion message; the address stays.
  BVSObject opaque;
  EXPECT_STREQ(f.Assign(nullptr, &opaque), "定義されていない整数への型変換です");
  EXPECT_EQ(f.GetAddress(), 77u);

  // Saved: the address only; a short read is reported and changes nothing.
  EMemoryFile file;
  file.SetBufferLength(16);
  ASSERT_EQ(f.Serialize(&file, nullptr), nullptr);
  // Writing moved the file position, so it goes back to the start before the address is read.
  file.Seek(0, BSLFileObject::kSeekBegin);
  BVSFunction loaded;
  ASSERT_EQ(loaded.Deserialize(&file, nullptr), nullptr);
  EXPECT_EQ(loaded.GetAddress(), 77u);
  // The source's prototype was named g at this point. The empty name after loading shows that the
  // prototype is not part of the saved data.
  EXPECT_EQ(loaded.GetPrototype().Name.GetLength(), 0u);
  // Starting at byte 4 leaves too little of the saved address for a full read. The 77 loaded
  // before must survive the failure.
  file.Seek(4, BSLFileObject::kSeekBegin);
  EXPECT_STREQ(loaded.Deserialize(&file, nullptr), "オブジェクトの読み込みに失敗しました。");
  EXPECT_EQ(loaded.GetAddress(), 77u);
}

}  // namespace

namespace {

TEST(TypeInfo, NarrowConstantRangeAndOperandDerivations) {
  struct Case {
    // The result depends on the starting range as well as the value: 200 held as Integer becomes
    // uint8, but held as int16 it stays int16. The range can also grow, as -(1ll << 40) does not
    // fit the int32 it is given and ends as a full Integer. 0xF0000000 is a positive 4026531840,
    // above int32's limit, hence uint32.
    std::int64_t value, range, narrowed;
  } cases[] = {
      {0, BVSInteger::kFull, BVSInteger::kBoolean},       {-1, BVSInteger::kInt32, BVSInteger::kBoolean},
      {5, BVSInteger::kFull, BVSInteger::kInt8},          {5, BVSInteger::kUInt8, BVSInteger::kUInt8},
      {200, BVSInteger::kFull, BVSInteger::kUInt8},       {200, BVSInteger::kInt16, BVSInteger::kInt16},
      {-300, BVSInteger::kFull, BVSInteger::kInt16},      {40000, BVSInteger::kFull, BVSInteger::kUInt16},
      {40000, BVSInteger::kInt32, BVSInteger::kInt32},    {-70000, BVSInteger::kFull, BVSInteger::kInt32},
      {0xF0000000, BVSInteger::kFull, BVSInteger::kUInt32}, {1ll << 40, BVSInteger::kUInt64, BVSInteger::kUInt64},
      {-(1ll << 40), BVSInteger::kInt32, BVSInteger::kFull},
  };
  for (const Case& c : cases) {
    BVSTypeInfo type(BVSTypeInfo::kConstant, new BVSInteger(c.value, c.range));
    type.NarrowConstantRange();
    // The mask read back is the range given to the constructor. The value is checked next to it
    // because a change of range must not alter the constant.
    EXPECT_EQ(static_cast<BVSInteger*>(type.TypeObject)->GetMask(), c.narrowed) << c.value;
    EXPECT_EQ(static_cast<BVSInteger*>(type.TypeObject)->GetValue(), c.value) << c.value;
  }
  BVSTypeInfo variable(0, new BVSInteger(5));
  variable.NarrowConstantRange();  // not a constant: unchanged
  EXPECT_EQ(static_cast<BVSInteger*>(variable.TypeObject)->GetMask(), BVSInteger::kFull);

  BVSTypeInfo source(BVSTypeInfo::kConst, new BVSReal(0.0, BVSReal::kFloat));
  BVSTypeInfo reference;
  // Any value other than -1 serves here: it shows that SetReference resets the location and does
  // not keep the old one.
  reference.LocationWord = 7;
  reference.SetReference(source);
  // TypeText drops the object it receives, so it gets a duplicate and the reference record keeps
  // its own. The const of the source stays in the record's flags and is printed in front.
  EXPECT_EQ(TypeText(reference.Flags, DuplicateTypeObject(reference.TypeObject)), L"const float&");
  EXPECT_EQ(reference.LocationWord, -1);
  BVSTypeInfo referent;
  referent.Dereference(reference);
  EXPECT_EQ(referent.TypeObject->GetKind(), BVSKind::kReal);
  // Dereference gives the record its own type object, so referent and source can be dropped
  // independently.
  EXPECT_NE(referent.TypeObject, source.TypeObject);
}

}  // namespace

// A record drops its type object, a reference holding its target. When nothing else points
// at the target both go; when another reference points at it, that one inherits the target
// as a reference that outlives the record would.
TEST(TypeInfo, DroppedRecordsHandTheirTargetToAnotherReferrer) {
  {
    BVSTypeInfo alone(0, MakeTypeReference(Int(BVSInteger::kFull, 5)));
    ASSERT_NE(static_cast<BVSReference*>(alone.TypeObject)->GetHeld(), nullptr);
  }  // nothing to look at: a leak or double delete shows in the sanitizer builds
  BVSObject* target = Int(BVSInteger::kFull, 7);
  // Declared outside the block so that it outlives the record and can inherit the target.
  BVSReference other;
  {
    BVSTypeInfo record(0, MakeTypeReference(target));
    // Points at the target without holding it. While the record lives its reference is the sole
    // holder, as the two checks that follow show.
    other.SetReference(target, nullptr);
    ASSERT_EQ(static_cast<BVSReference*>(record.TypeObject)->GetHeld(), target);
    ASSERT_EQ(other.GetHeld(), nullptr);
  }
  EXPECT_EQ(other.GetTarget(), target);
  EXPECT_EQ(other.GetHeld(), target);
  std::int64_t value = 0;
  // Reading the 7 through the reference proves that the target is still alive, beyond the pointer
  // comparison above.
  EXPECT_EQ(other.ToInteger(&value), nullptr);
  EXPECT_EQ(value, 7);
  // Replacing the type object takes the same way.
  BVSObject* second = Int(BVSInteger::kFull, 9);
  BVSReference watcher;
  BVSTypeInfo replaced(0, MakeTypeReference(second));
  watcher.SetReference(second, nullptr);
  // Drops the old reference while watcher still points at its target, so the target passes to
  // watcher just as it does when a whole record goes away.
  replaced.SetTypeObject(Int(BVSInteger::kFull, 1));
  EXPECT_EQ(watcher.GetHeld(), second);
}
