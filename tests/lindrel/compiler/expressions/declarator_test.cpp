// Names and types as the source writes them: the split of scoped names, declarator names
// (C integer words, destructors, operator names), type names, function lookup, type suffixes
// and macro argument texts.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

// Pairs a compiler opened without an image with the result of the latest Read. Each Read
// overwrites record and rest, but options, nests and declared types in c stay from one Read to the
// next, so tests that vary them per row build a new Names each time.
struct Names {
  Names() { c.BeginModule(nullptr, "m"); }
  // Reads a declarator name from the text; the record and what is left of the source.
  std::string Read(const wchar_t* text, bool allowOperator = true, bool resolveScopes = false) {
    BVSSourceStream stream(text);
    // ParseDeclaratorName expects the first word already in the record and the stream standing
    // just behind it, so the token is taken here first.
    const EWideString first = stream.GetToken();
    record = BVSCompiler::DeclaratorNameRecord(first.GetText());
    const char* m = c.ParseDeclaratorName(record, stream, false, allowOperator, resolveScopes);
    // Taken from the stream position without trimming, so the blank after a name shows up:
    // "unsigned count" leaves " count".
    rest = NameToUTF8(stream.GetText() + stream.GetPosition());
    // A null message means success and becomes "", so callers compare with "" for success and with
    // the message text for failure.
    return m != nullptr ? m : "";
  }
  std::string Name() const { return NameToUTF8(record.Name.GetText()); }
  std::string Full() const { return NameToUTF8(record.FullName.GetText()); }
  std::string Scope() const { return NameToUTF8(record.Scope.GetText()); }
  RecordingCompiler c;
  BVSCompiler::EQualifiedName record;
  std::string rest;
};

}  // namespace

// In "Map<A::B,C>::f" the inner "::" lies between angle brackets and is passed over, so the split
// falls after ">". A single colon never splits. "::f" gives an empty scope, yet FullName keeps the
// leading colons as written.
TEST(QualifiedNames, SplitAtTheLastDoubleColonOutsideAngleBrackets) {
  const struct {
    const wchar_t* text;
    const char* scope;
    const char* name;
  } rows[] = {
      {L"A::B::f", "A::B", "f"},
      {L"Map<A::B,C>::f", "Map<A::B,C>", "f"},
      {L"::f", "", "f"},
      {L"a:b", "", "a:b"},
      {L"plain", "", "plain"},
  };
  for (const auto& row : rows) {
    BVSCompiler::EQualifiedName q;
    q.Set(row.text);
    EXPECT_EQ(NameToUTF8(q.Scope.GetText()), row.scope) << NameToUTF8(row.text);
    EXPECT_EQ(NameToUTF8(q.Name.GetText()), row.name) << NameToUTF8(row.text);
    EXPECT_EQ(NameToUTF8(q.FullName.GetText()), NameToUTF8(row.text));
  }
  // The record starts out filled so that the null Set has something to clear; all three parts must
  // end up empty.
  BVSCompiler::EQualifiedName q(L"x");
  q.Set(nullptr);
  EXPECT_EQ(q.FullName.GetLength() + q.Name.GetLength() + q.Scope.GetLength(), 0u);
}

TEST(QualifiedNames, TypeNamesResolveThroughBuiltinsClassesAndTheInnermostTemplate) {
  Names n;
  BVSCompiler::EQualifiedName q;
  q.Set(L"Anything::Integer");
  // ResolveTypeName returns false when the name resolves and true when it does not. "Anything" is
  // declared nowhere: the builtin is found by the last part alone, and the record is rewritten
  // without the scope.
  EXPECT_FALSE(n.c.ResolveTypeName(q, 0));
  EXPECT_EQ(NameToUTF8(q.FullName.GetText()), "Integer");
  EXPECT_EQ(q.Scope.GetLength(), 0u);

  n.c.DeclaredClassNames.AddTag(L"Outer::Inner");
  q.Set(L"Outer::Inner");
  EXPECT_FALSE(n.c.ResolveTypeName(q, 0));

  // A type parameter of the innermost template resolves; one of an outer template does not.
  auto* outer = new BVSCompiler::EControlNest;
  // Kind 54 marks a template's nest, and LocalTypes holds its type parameters. Nests are added
  // from the outside in, so the last one added is the innermost.
  outer->Kind = 54;
  outer->LocalTypes.InsertElement(L"U", new BVSTypeInfo);
  n.c.ControlNests.Add(outer);
  auto* inner = new BVSCompiler::EControlNest;
  inner->Kind = 54;
  inner->LocalTypes.InsertElement(L"T", new BVSTypeInfo);
  n.c.ControlNests.Add(inner);
  q.Set(L"T");
  EXPECT_FALSE(n.c.ResolveTypeName(q, 0));
  // Met by its last part, the parameter is known by that part alone.
  q.Set(L"Anything::T");
  EXPECT_FALSE(n.c.ResolveTypeName(q, 0));
  EXPECT_EQ(NameToUTF8(q.FullName.GetText()), "T");
  EXPECT_EQ(q.Scope.GetLength(), 0u);
  q.Set(L"U");
  // "U" is present in the outer nest, but the search looks at the innermost template only, so it
  // fails just like the unknown name below.
  EXPECT_TRUE(n.c.ResolveTypeName(q, 0));
  q.Set(L"Nothing");
  EXPECT_TRUE(n.c.ResolveTypeName(q, 0));
}

TEST(QualifiedNames, GlobalFunctionsOfTheCurrentBackEndComeFirst) {
  Names n;
  auto* object = new BVSPrototypeInfo;
  object->SetName(L"f");
  auto* naked = new BVSPrototypeInfo;
  naked->SetName(L"f");
  n.c.ObjectFunctions.InsertElement(L"f", object);
  n.c.NakedFunctions.InsertElement(L"f", naked);
  // Both tables hold "f", so only the returned pointer tells which was searched first. NakedMode
  // makes that choice: unset gives the object table, 1 gives the naked one.
  EXPECT_EQ(n.c.FindFunctionPrototype(L"f", true), object);
  n.c.NakedMode = 1;
  EXPECT_EQ(n.c.FindFunctionPrototype(L"f", false), naked);
  EXPECT_EQ(n.c.FindFunctionPrototype(L"g", false), nullptr);
}

TEST(QualifiedNames, MemberFunctionsOfVisiblePrefixesComeFirstInTheNestsOrder) {
  BVSExecutionImage image;
  // Adds a class with one member function to the image. The function and its name go into two
  // parallel lists, so they are added together. The result is returned as the base type that
  // FindFunctionPrototype yields, ready for pointer comparison.
  const auto addClass = [&image](const wchar_t* name, const wchar_t* function) {
    auto* info = new BVSClassInfo;
    info->SetFullName(name);
    info->SetName(name);
    image.AddClassInfo(info);
    auto* member = new BVSClassInfo::MemberFunction;
    member->SetName(function);
    info->MemberFunctions.Add(member);
    info->MemberFunctionNames.AddTag(function);
    return static_cast<BVSPrototypeInfo*>(member);
  };
  BVSPrototypeInfo* outerF = addClass(L"Outer", L"f");
  BVSPrototypeInfo* innerF = addClass(L"Inner", L"f");
  BVSPrototypeInfo* otherG = addClass(L"Other", L"g");
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  auto* global = new BVSPrototypeInfo;
  global->SetName(L"f");
  c.ObjectFunctions.InsertElement(L"f", global);
  const auto nest = [&c](std::int32_t kind, const wchar_t* scope, const wchar_t* used) {
    auto* n = new BVSCompiler::EControlNest;
    n->Kind = kind;
    n->ScopeName = scope;
    if (used != nullptr) n->UsingNamespaces.Add(new EWideString(used));
    c.ControlNests.Add(n);
  };

  // With no nest and no using in place, the member functions named "f" are out of sight and the
  // global one is found.
  EXPECT_EQ(c.FindFunctionPrototype(L"f", false), global);
  c.UsingNamespaces.Add(new EWideString(L"Outer"));
  EXPECT_EQ(c.FindFunctionPrototype(L"f", false), outerF);
  // Passing true skips the member functions of visible prefixes, so the using of Outer no longer
  // matters.
  EXPECT_EQ(c.FindFunctionPrototype(L"f", true), global);
  // A nest's scope, then its own usings, come before the module's usings.
  nest(26, L"Other", L"Inner");
  EXPECT_EQ(c.FindFunctionPrototype(L"f", false), innerF);
  EXPECT_EQ(c.FindFunctionPrototype(L"g", false), otherG);
  // A template's nest hides the nests around it, not the module's usings.
  nest(54, L"Other", nullptr);
  EXPECT_EQ(c.FindFunctionPrototype(L"f", false), outerF);
  // A scoped name is looked up under each prefix, then as written.
  EXPECT_EQ(c.FindFunctionPrototype(L"Inner::f", false), innerF);
  EXPECT_EQ(c.FindFunctionPrototype(L"h", false), nullptr);
}

TEST(QualifiedNames, AMemberNameWithoutItsFunctionLeavesTheSearchToTheNextPrefix) {
  BVSExecutionImage image;
  auto* hollow = new BVSClassInfo;
  hollow->SetFullName(L"Hollow");
  hollow->SetName(L"Hollow");
  image.AddClassInfo(hollow);
  // The name list says "f" exists while the function entry beside it is null. The search must
  // treat this as no match and go on to the global function instead of returning null at once.
  hollow->MemberFunctions.Add(nullptr);
  hollow->MemberFunctionNames.AddTag(L"f");
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  auto* global = new BVSPrototypeInfo;
  global->SetName(L"f");
  c.ObjectFunctions.InsertElement(L"f", global);
  c.UsingNamespaces.Add(new EWideString(L"Hollow"));
  EXPECT_EQ(c.FindFunctionPrototype(L"f", false), global);
  // A scoped name does not fall back to the global function that shares its last part.
  EXPECT_EQ(c.FindFunctionPrototype(L"Hollow::f", false), nullptr);
}

TEST(DeclaratorNames, CIntegerWordsOnlyUnderTheirOption) {
  Names plain;
  // Without the option "unsigned" is an ordinary identifier, so the name is that one word and
  // "int" is not joined to it.
  ASSERT_EQ(plain.Read(L"unsigned int x"), "");
  EXPECT_EQ(plain.Name(), "unsigned");

  // Plain int is 64 bits wide, or 32 with the second option, while long stays at 64 and char is 16
  // either way. A lone "signed" or "unsigned" counts as int. "int int" is taken whole, but "long
  // long" takes one word and leaves " long".
  const struct {
    const wchar_t* text;
    bool int32;
    const char* name;
    const char* rest;
  } rows[] = {
      {L"unsigned count", false, "uint64", " count"},
      {L"signed char", false, "int16", ""},
      {L"char", false, "uint16", ""},
      {L"unsigned char", false, "uint16", ""},
      {L"long long", false, "int64", " long"},
      {L"short int", false, "int16", ""},
      {L"int int", false, "int64", ""},
      {L"int", true, "int32", ""},
      {L"signed x", true, "int32", " x"},
      {L"unsigned int", true, "uint32", ""},
      {L"long", true, "int64", ""},
  };
  for (const auto& row : rows) {
    // A new compiler for each row keeps the 32-bit option of one row from reaching the next.
    Names n;
    n.c.Options |= BVSCompiler::kCStyleBasicType | (row.int32 ? static_cast<decltype(n.c.Options)>(BVSCompiler::kCompatibleInt32) : 0);
    ASSERT_EQ(n.Read(row.text), "") << NameToUTF8(row.text);
    EXPECT_EQ(n.Name(), row.name) << NameToUTF8(row.text);
    EXPECT_EQ(n.Full(), row.name) << NameToUTF8(row.text);
    EXPECT_EQ(n.rest, row.rest) << NameToUTF8(row.text);
  }
}

TEST(DeclaratorNames, ScopesDestructorsAndOperatorNames) {
  Names n;
  ASSERT_EQ(n.Read(L"A::B::~B ( )"), "");
  EXPECT_EQ(n.Scope(), "A::B");
  EXPECT_EQ(n.Name(), "~B");
  EXPECT_EQ(n.Full(), "A::B::~B");

  // The stored spelling can differ from the source: "=" becomes ":=", the form to look the
  // operator up by, while "==" and "<<=" stay. A lone "(" is accepted and leaves "operator " with
  // its trailing blank.
  const struct {
    const wchar_t* text;
    const char* name;
  } operators[] = {
      {L"operator =", "operator :="},    {L"operator <<=", "operator <<="}, {L"operator sizeof", "operator sizeof"},
      {L"operator +", "operator +"},     {L"operator ==", "operator =="},   {L"operator []", "operator []"},
      {L"operator Integer", "operator Integer"}, {L"operator (", "operator "},
  };
  for (const auto& row : operators) {
    Names o;
    ASSERT_EQ(o.Read(row.text), "") << NameToUTF8(row.text);
    EXPECT_EQ(o.Name(), row.name) << NameToUTF8(row.text);
  }
  Names scoped;
  ASSERT_EQ(scoped.Read(L"C::operator +="), "");
  EXPECT_EQ(scoped.Full(), "C::operator +=");

  // Without operator names "operator" is a plain segment; a bad operator and a bad segment fail.
  Names word;
  ASSERT_EQ(word.Read(L"operator +", false), "");
  EXPECT_EQ(word.Name(), "operator");
  Names bad;
  // A closing parenthesis cannot start an operator name, so the read fails with a message instead
  // of giving a bare "operator".
  EXPECT_EQ(bad.Read(L"operator )"), "operator が不正です");
  Names digit;
  // A segment after "::" may not begin with a digit. Only the failure is checked here, not its
  // wording.
  EXPECT_NE(digit.Read(L"A::9x"), "");
}

TEST(DeclaratorNames, TypenameInsideATemplateDefinitionAddsAnEmptyType) {
  Names n;
  auto* nest = new BVSCompiler::EControlNest;
  nest->Kind = 54;
  n.c.ControlNests.Add(nest);
  ASSERT_EQ(n.Read(L"typename T::value_type"), "");
  // The entry is keyed by the full scoped name. It has no type object, since T is not yet bound:
  // the name is known to be a type, but not which one.
  const BVSTypeInfo* added = nest->LocalTypes.FindValue(L"T::value_type");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->TypeObject, nullptr);

  // During instantiation the same text is still read successfully, but nothing is added to the
  // nest.
  nest->Instantiating = 1;
  ASSERT_EQ(n.Read(L"typename T::other"), "");
  EXPECT_EQ(nest->LocalTypes.FindValue(L"T::other"), nullptr);
}

// The expression reader's form (no operator names): a plain name with nothing of the general
// path after it is answered early, and every other form must still get the general path's reading.
TEST(DeclaratorNames, ExpressionNamesReadAsTheGeneralPathReadsThem) {
  // "::=" is not a scope separator, so "x ::= 3" ends at "x", whereas blanks around a real "::"
  // are dropped, giving "A::b". "typename" is skipped in either kind of nest but records a type
  // only in a template's.
  const struct {
    const wchar_t* text;
    bool templateNest;
    const char* full;
    const char* rest;
  } rows[] = {
      {L"x + 1", false, "x", " + 1"},
      {L"x", false, "x", ""},
      {L"x ::= 3", false, "x", " ::= 3"},
      {L"A :: b + 1", false, "A::b", " + 1"},
      {L"A::B::c", false, "A::B::c", ""},
      {L"typename x + 1", false, "x", " + 1"},
      {L"typename T::value_type", true, "T::value_type", ""},
  };
  for (const auto& row : rows) {
    Names n;
    auto* nest = new BVSCompiler::EControlNest;
    nest->Kind = row.templateNest ? 54 : 1;
    n.c.ControlNests.Add(nest);
    ASSERT_EQ(n.Read(row.text, false), "") << NameToUTF8(row.text);
    EXPECT_EQ(n.Full(), row.full) << NameToUTF8(row.text);
    EXPECT_EQ(n.rest, row.rest) << NameToUTF8(row.text);
    // The nest starts empty, so the count alone shows whether "typename" added an entry.
    EXPECT_EQ(nest->LocalTypes.GetLength(), row.templateNest ? 1u : 0u) << NameToUTF8(row.text);
  }
  // A record that arrives with a scope has it resolved when asked, with or without "::" after.
  Names scoped;
  scoped.c.DeclaredTypes.InsertElement(L"Short", new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kInt16)));
  BVSSourceStream stream(L" + 1");
  BVSCompiler::EQualifiedName record;
  record.Set(L"Short::x");
  // Called directly because Read would build the record from the stream's first token; here the
  // scope must already be in the record, with no "::" left in the stream.
  ASSERT_EQ(scoped.c.ParseDeclaratorName(record, stream, false, false, true), nullptr);
  EXPECT_EQ(NameToUTF8(record.FullName.GetText()), "int16::x");
  // Under the C words option the first word may be one of them.
  Names c;
  c.c.Options = BVSCompiler::kCStyleBasicType;
  ASSERT_EQ(c.Read(L"unsigned char + 1", false), "");
  EXPECT_EQ(c.Full(), "uint16");
  EXPECT_EQ(c.rest, " + 1");
}

TEST(DeclaratorNames, ScopesNamingATypeTakeItsText) {
  Names n;
  auto* alias = new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kInt16));
  n.c.DeclaredTypes.InsertElement(L"Short", alias);
  ASSERT_EQ(n.Read(L"Short::x", true, true), "");
  EXPECT_EQ(n.Full(), "int16::x");
  // The alias is still declared, so the differing result comes from the resolveScopes argument
  // alone.
  ASSERT_EQ(n.Read(L"Short::x", true, false), "");
  EXPECT_EQ(n.Full(), "Short::x");
}

TEST(TypeNames, KindsAndFailures) {
  Names n;
  BVSTypeInfo t;
  // Unlike ResolveTypeName, this returns null on success and a message on failure. The same t is
  // reused below on purpose, so that flags surviving a failed lookup can be seen.
  ASSERT_EQ(n.c.LookupTypeName(t, L"Integer"), nullptr);
  EXPECT_EQ(t.TypeObject->GetKind(), BVSKind::kInteger);
  EXPECT_EQ(t.Flags, 0u);

  // A stored type name keeps its flags; an unknown name leaves the record alone.
  n.c.DeclaredTypes.InsertElement(L"Fixed", new BVSTypeInfo(BVSTypeInfo::kConst, new BVSInteger));
  ASSERT_EQ(n.c.LookupTypeName(t, L"Fixed"), nullptr);
  EXPECT_EQ(t.Flags, BVSTypeInfo::kConst);
  EXPECT_STREQ(n.c.LookupTypeName(t, L"Nowhere"), "'Nowhere' は不正な型名です。");
  EXPECT_EQ(t.Flags, BVSTypeInfo::kConst);

  // The empty name is a structure resolved at run time.
  ASSERT_EQ(n.c.LookupTypeName(t, L""), nullptr);
  EXPECT_EQ(t.TypeObject->GetKind(), BVSKind::kByName);
  EXPECT_EQ(t.TypeObject->GetClassInfo(), nullptr);

  // Under the C-compatible options the object-mode names are refused as such.
  Names c;
  c.c.Options |= BVSCompiler::kCStyleBasicType | BVSCompiler::kCStyleCast | BVSCompiler::kCompatibleInt32 |
                 BVSCompiler::kDefaultNaked;
  // "Array" is a known name that these options forbid, so it gets its own message instead of the
  // one for an unknown type.
  EXPECT_STREQ(c.c.LookupTypeName(t, L"Array"), "'Array' は C 互換モードで使用できない型名です。");
}

TEST(TypeSuffixes, PointersAndArrayDimensions) {
  Names n;
  BVSTypeInfo t(0, new BVSInteger);
  // A const before a star belongs to what that pointer points at: the first one sets the flag of
  // the inner pointer, whose target is the Integer. Nothing stands between the stars, so the outer
  // flag is 0. The const after the last star lands in t.Flags.
  BVSSourceStream pointers(L"const * * const x");
  n.c.ReadPointerSuffix(t, pointers);
  ASSERT_EQ(t.TypeObject->GetKind(), BVSKind::kPointer);
  auto* outer = static_cast<BVSPointer*>(t.TypeObject);
  EXPECT_EQ(t.Flags & BVSTypeInfo::kConst, BVSTypeInfo::kConst);
  EXPECT_EQ(outer->GetFlag(), 0);
  ASSERT_EQ(outer->GetTarget()->GetKind(), BVSKind::kPointer);
  EXPECT_EQ(static_cast<BVSPointer*>(outer->GetTarget())->GetFlag(), 1);

  BVSTypeInfo a(0, new BVSInteger);
  // The first bracket is the outermost array: 3 elements, each an array of 4, each an array of
  // undeclared size. Empty brackets report 0x80000000, not 0.
  BVSSourceStream sizes(L"[3][4][]");
  ASSERT_EQ(n.c.ReadArrayDimensions(a, sizes), nullptr);
  auto* first = static_cast<BVSArray*>(a.TypeObject);
  EXPECT_EQ(first->GetDeclaredSize(), 3u);
  auto* second = static_cast<BVSArray*>(first->GetTemplate());
  EXPECT_EQ(second->GetDeclaredSize(), 4u);
  EXPECT_EQ(static_cast<BVSArray*>(second->GetTemplate())->GetDeclaredSize(), 0x80000000u);

  // Wrong type and wrong range have separate messages. 4294967296 is 2^32, one more than 32
  // unsigned bits can hold.
  const struct {
    const wchar_t* text;
    const char* message;
  } bad[] = {
      {L"[2.5]", "配列要素数 [] に Integer 型以外の値が指定されています。"},
      {L"[\"x\"]", "配列要素数 [] に Integer 型以外の値が指定されています。"},
      {L"[-1]", "配列要素数が範囲外です。"},
      {L"[4294967296]", "配列要素数が範囲外です。"},
  };
  for (const auto& row : bad) {
    BVSTypeInfo kept(0, new BVSInteger);
    BVSSourceStream s(row.text);
    EXPECT_STREQ(n.c.ReadArrayDimensions(kept, s), row.message) << NameToUTF8(row.text);
    // A failed read must leave the type as it was, not partly wrapped in an array.
    EXPECT_EQ(kept.TypeObject->GetKind(), BVSKind::kInteger);
  }
}

TEST(MacroArguments, TextsAsWritten) {
  Names n;
  // Puts each argument in brackets so that blanks and argument counts can be seen; the message
  // goes out through the reference and is reset on each call.
  const auto read = [&](const wchar_t* text, std::string& message) {
    EObjArray<EWideString> arguments;
    BVSSourceStream s(text);
    const char* m = n.c.ReadMacroArguments(s, arguments);
    message = m != nullptr ? m : "";
    std::string joined;
    for (const EWideString* a : arguments) joined += "[" + NameToUTF8(a->GetText()) + "]";
    return joined;
  };
  std::string m;
  // Blanks before an argument are kept and those after it dropped. In the next case, commas within
  // nested parentheses or a string do not separate arguments.
  EXPECT_EQ(read(L"( x , y+1)", m), "[ x][ y+1]");
  EXPECT_EQ(m, "");
  EXPECT_EQ(read(L"(g(a,b), \"c,d\")", m), "[g(a,b)][ \"c,d\"]");
  // Blank parentheses mean no arguments at all; a single empty argument would show as "[]".
  EXPECT_EQ(read(L"( )", m), "");
  EXPECT_EQ(m, "");
  read(L"x", m);
  EXPECT_EQ(m, "マクロ引数が指定されていません。");
  // The inner parenthesis is never closed either, so the text runs out before the list ends.
  read(L"(a, (b", m);
  EXPECT_EQ(m, "マクロ引数が丸括弧で閉じられていません。");
}

TEST(QualifiedNames, ParentWalksVisitEachClassOnceAndKeepTheAccessLevel) {
  BVSExecutionImage image;
  auto* a = new BVSClassInfo;
  a->SetFullName(L"A");
  auto* b = new BVSClassInfo;
  b->SetFullName(L"B");
  auto* base = new BVSClassInfo;
  base->SetFullName(L"Base");
  image.AddClassInfo(a);
  image.AddClassInfo(b);
  image.AddClassInfo(base);
  // A and B name each other as parents (re-opened classes can do this); A derives Base privately.
  a->AddParentClass(new BVSClassInfo::ParentClass{0, b});
  b->AddParentClass(new BVSClassInfo::ParentClass{0, a});
  a->AddParentClass(new BVSClassInfo::ParentClass{0x200, base});
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  // The nested class is declared under Base only, so asking for it through A succeeds only by
  // walking the parents.
  c.DeclaredClassNames.AddTag(L"Base::Nested");

  BVSCompiler::EQualifiedName q;
  q.Set(L"A::Missing");
  // The walk goes from A to B, whose parent is A again. It must skip a class already visited, or
  // the cycle would never end.
  EXPECT_TRUE(c.ResolveTypeName(q, 0x300));  // ends, no endless walk
  q.Set(L"A::Nested");
  EXPECT_FALSE(c.ResolveTypeName(q, 0x300));
  // The record is rewritten to name the class that really holds the nested type, not the one it
  // was asked through.
  EXPECT_EQ(NameToUTF8(q.FullName.GetText()), "Base::Nested");
  // Through a private derivation the nested type is not seen from a derived class's level.
  q.Set(L"A::Nested");
  EXPECT_TRUE(c.ResolveTypeName(q, 0x100));
}
