/*
 * Compiles short source texts on a virtual machine and checks what the class model, the static
 * data and the diagnostics list hold afterwards. A shared fixture replaces the machine between
 * texts, so pointers into the class model have to be looked up again after each compile. Most
 * tests begin with a text whose results are inspected in detail, then run a table pairing further
 * texts with the diagnostics they should give, in report order. Several texts also check
 * themselves: their top-level code compares computed values and throws on a mismatch, and the test
 * then expects no errors to have been reported.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine_codegen_fixture.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_enumerative_class.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;

// Whole sources compiled as a script's top level; what they declare is read back from the
// class model.
class SorvathDeclarations : public sorvath_test::MachineCodegenTest {
 protected:
  void SetUp() override {
    MachineCodegenTest::SetUp();
    // The class model reports its refusals to the compiler.
    InstallCompilerReportHooks();
  }
  // Each source on a machine of its own.
  void Compile(const char32_t *text) {
    // The first call in a test uses the machine that SetUp prepared; each later call tears that
    // one down and builds another. Table rows can therefore reuse names such as C or P without
    // code 26 or 25 for a repeated name. Class, namespace and function pointers taken before a
    // second call refer to the earlier machine and must not be used after it.
    if (m_bCompiled) {
      TearDown();
      m_holder = LObjPtr::Adopt(new LVirtualMachine());
      MachineCodegenTest::SetUp();
    }
    m_bCompiled = true;
    // The compiler object outlives the machines, so its context is dropped here; otherwise scopes
    // left by the previous text could carry over into the next one.
    m_compiler.m_spContext.reset();
    // Some expectations include diagnostics of level 4, such as code 176 for a variable whose
    // value is computed at run time, so the level has to be high enough to let them through.
    m_compiler.m_nWarningLevel = 4;
    // The source is kept in a member because the compile also writes to it: the test of body
    // ranges reads m_vecCodeRanges from it afterwards.
    m_source = LSourceFile(text);
    m_compiler.CompileSource(m_source);
  }
  // Takes every level in report order, so an expected empty list rules out warnings and notes as
  // well as errors. Use Errors() where a warning is acceptable.
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const auto &d : Diagnostics()) codes.push_back(d.code);
    return codes;
  }
  // Keeps level 0 alone. Code 176 at level 4 or an override mismatch at level 2 is left out, so an
  // empty result here is a weaker claim than an empty Codes().
  std::vector<int> Errors() {
    std::vector<int> codes;
    for (const auto &d : Diagnostics()) {
      if (d.level == 0) codes.push_back(d.code);
    }
    return codes;
  }
  LNamespace &Global() { return *vm().GetGlobal(); }
  // A null second argument stands for the global namespace. The result is null when the name is
  // not found, since dynamic_cast passes a null pointer through.
  LNamespace *Scope(const char32_t *name, LNamespace *in = nullptr) {
    return dynamic_cast<LNamespace *>((in != nullptr ? in : &Global())->GetClassAs(name).Get());
  }
  // Null means either that the name is missing or that it is a plain namespace, as N is in the
  // qualified names test. A non-null result does not prove that a body was compiled: a forward
  // declaration or a refused class is found too, and m_bComplete tells them apart.
  LClass *Class(const char32_t *name, LNamespace *in = nullptr) {
    LNamespace *ns = Scope(name, in);
    return ns != nullptr ? ns->AsClass() : nullptr;
  }
  // The member's description, or a type of kind "unused" when there is none.
  static LArrangement::Desc Member(const LArrangement &layout, const char32_t *name) {
    LArrangement::Desc desc;
    desc.type = LType(LType::typeUnused);
    layout.GetDescAs(name, desc);
    return desc;
  }
  // Reads a member's bytes straight from the layout's buffer. At most eight bytes are copied into
  // a zeroed value, so larger members are cut and smaller ones fill just its first bytes, which
  // are the low ones on a little-endian machine.
  static int64_t ReadInt(LArrangementBuffer &layout, const char32_t *name) {
    const LArrangement::Desc desc = Member(layout, name);
    int64_t value = 0;
    auto buffer = layout.GetBuffer();
    std::memcpy(&value, buffer->data() + desc.offset, std::min<uint64_t>(desc.size, 8));
    // Four bytes copied into a zeroed 64-bit value lose their sign: an int of -1 would read as
    // 4294967295. The cast restores it; eight-byte values need no such step.
    if (desc.size == 4) value = static_cast<int32_t>(value);
    return value;
  }
  // Looks in the class's own virtual table and returns the first slot under that name, so for an
  // overloaded name the other overloads are not seen. Static functions have no slot there and give
  // null; they are found through GetFunctionListAs instead.
  static LFunctionObj *Method(LClass &cls, const char32_t *name) {
    const auto *slots = cls.m_vtable.GetLocalFunctionsAs(name);
    return slots == nullptr || slots->empty() ? nullptr : cls.m_vtable.GetFunctionAt((*slots)[0]);
  }
  LSourceFile m_source;
  bool m_bCompiled = false;
};

// Rows compare the complete list of codes, so a follow-up diagnostic caused by poor recovery fails
// a row just as a wrong code does.
TEST_F(SorvathDeclarations, ClassStatementFailuresAreReportedOncePerStatement) {
  struct Row {
    const char *name;
    const char32_t *text;
    std::vector<int> codes;
  };
  // Rows with two codes show where reading resumes. In "class { int a; } int b;" the missing name
  // gives 57 and the skip ends at the ";" after a, so the "}" left over gives 56. A base that is
  // declared but has no body yet gives 15, not the 133 of an unknown name, even though its body
  // follows later in the text.
  const Row rows[] = {
      {"a second body", U"class A { } class A { }", {25}},
      {"a structure as class base", U"struct S { } class C extends S { }", {133}},
      {"a class as structure base", U"class C { } struct T extends C { }", {135}},
      {"a base declared, its body later", U"class B; class C extends B { } class B { }", {15}},
      {"an unknown base", U"class C extends Nowhere { }", {133}},
      {"an interface with members", U"class I { String s; } class C implements I { }", {17}},
      {"a class where a namespace is", U"namespace N { } class N { }", {133}},
      {"a namespace where a class is", U"class C { } namespace C { }", {136}},
      {"two bases for a class", U"class A { } class B { } class C extends A, B { }", {129}},
      {"a bad name", U"class 1X { } int a;", {57}},
      {"a bad name ends at once", U"class ;", {57}},
      {"a brace for a name skips to the first end", U"class { int a; } int b;", {57, 56}},
      {"inside a function body", U"void f() { class X { } }", {46}},
      {"no body brace", U"class X int a;", {129}},
      {"members report each", U"class X { int a b; String s; String s; }", {129, 26}},
      {"a bad name ends at once, the next statement is read", U"class ; class 2Y;", {57, 57}},
      {"a class without a generic prototype as base", U"class C extends String { }", {134}},
      {"a structure implemented", U"struct S { } class C implements S { }", {133}},
      {"a class without a generic prototype implemented", U"class C implements String { }", {134}},
      {"a body left open", U"class X { int a;", {62}},
  };
  for (const Row &row : rows) {
    // Names the row in a failure message, since all rows share the same expectation line.
    SCOPED_TRACE(row.name);
    Compile(row.text);
    EXPECT_EQ(Codes(), row.codes);
  }
  // A refused implementation skips the body: the class stays undefined.
  Compile(U"class C implements C { int x; }");
  EXPECT_EQ(Codes(), std::vector<int>{16});
  // The refused class is still entered under its name, so the lookup succeeds and the missing body
  // shows in m_bComplete.
  ASSERT_NE(Class(U"C"), nullptr);
  EXPECT_FALSE(Class(U"C")->m_bComplete);
  // After the bad name nothing of "int a;" is declared either.
  Compile(U"class 1X { } int a;");
  EXPECT_EQ(Member(Global().m_arrangeStatic, U"a").type.m_type, LType::typeUnused);
}

TEST_F(SorvathDeclarations, ImplementedClassesAndQualifiedNamesAreKept) {
  Compile(U"class I { String s; } class C implements I { }");
  LClass *c = Class(U"C");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->m_vecImplements.size(), 1u);
  EXPECT_EQ(c->m_vecImplements[0], Class(U"I"));
  // Without an extends clause a class gets the machine's object class as its base; a structure
  // gets the structure class, as P shows further down.
  EXPECT_EQ(c->m_pSuperClass, vm().m_pObjectClass);

  // Naming A merely as a qualifier creates it as a class without a body, so A is found but
  // incomplete while B inside it is complete. The second "namespace N" reopens the first, so both
  // a and b end up in one set of statics.
  Compile(U"class A::B { int x; }\nnamespace N { int a; }\nnamespace N { int b; }\nstruct P { }\n");
  EXPECT_TRUE(Codes().empty());
  LClass *a = Class(U"A");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->m_bComplete);
  LClass *b = Class(U"B", a);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->m_bComplete);
  EXPECT_NE(Member(b->m_arrange, U"x").type.m_type, LType::typeUnused);
  LNamespace *n = Scope(U"N");
  ASSERT_NE(n, nullptr);
  // A namespace is reachable as a scope but is no class, which is why N is fetched with Scope and
  // not with Class.
  EXPECT_EQ(n->AsClass(), nullptr);
  EXPECT_EQ(Member(n->m_arrangeStatic, U"a").type.m_type, LType::typeInt32);
  EXPECT_EQ(Member(n->m_arrangeStatic, U"b").type.m_type, LType::typeInt32);
  LClass *p = Class(U"P");
  ASSERT_NE(dynamic_cast<LStructureClass *>(p), nullptr);
  EXPECT_EQ(p->m_pSuperClass, vm().m_pStructureClass);
}

TEST_F(SorvathDeclarations, VariablesTakeTheirScopesDefaultsAndPlaces) {
  Compile(U"namespace N { int a; }\n"
          U"class C { int a; protected int b; static int c; String s = \"x\"; }\n"
          U"struct S { int a; }\n");
  ASSERT_TRUE(Codes().empty());
  // Limits the comparisons to the access and static bits, so other modifier bits cannot disturb
  // them. Comparing the masked value with modPrivate alone thus also shows that the static bit is
  // clear.
  const uint32_t kAccessAndStatic = LType::modAccessMask | LType::modStatic;
  // With no modifier written, a namespace variable is public and static, a class member is private
  // and a structure member is public.
  EXPECT_EQ(Member(Scope(U"N")->m_arrangeStatic, U"a").type.m_accMod & kAccessAndStatic,
            LType::modPublic | LType::modStatic);
  LClass *c = Class(U"C");
  EXPECT_EQ(Member(c->m_arrange, U"a").type.m_accMod & kAccessAndStatic, LType::modPrivate);
  EXPECT_EQ(Member(c->m_arrange, U"b").type.m_accMod & kAccessAndStatic, LType::modProtected);
  // A static member lives with the class's statics, not in its instances.
  EXPECT_EQ(Member(c->m_arrange, U"c").type.m_type, LType::typeUnused);
  EXPECT_EQ(Member(c->m_arrangeStatic, U"c").type.m_type, LType::typeInt32);
  {
    // An object member is an element of the prototype, with its constant value.
    LObjPtr s = LObjPtr::Adopt(c->m_pPrototype->GetElementAs(U"s"));
    auto *text = dynamic_cast<LStringObj *>(s.Get());
    ASSERT_NE(text, nullptr);
    LString got;
    text->ToString(got);
    EXPECT_EQ(got.Text(), U"x");
  }
  // The prototype keeps the declared type beside the value, so the element's class can be checked
  // without going through the string object.
  EXPECT_EQ(c->m_pPrototype->GetElementTypeAs(U"s").GetClass(), vm().m_pStringClass);
  EXPECT_EQ(Member(Class(U"S")->m_arrange, U"a").type.m_accMod & LType::modAccessMask, LType::modPublic);

  // A statement's comment documents its first variable only.
  Compile(U"class D {\n  /** the first */\n  int a = 1, b;\n}\n");
  ASSERT_NE(Member(Class(U"D")->m_arrange, U"a").type.m_pComment, nullptr);
  EXPECT_NE(Member(Class(U"D")->m_arrange, U"a").type.m_pComment->Text().find(U"the first"), std::u32string::npos);
  EXPECT_EQ(Member(Class(U"D")->m_arrange, U"b").type.m_pComment, nullptr);
  // A comment taken is spent: the next declaration on its line, and a documented class's or
  // enumeration's first member, have none of it.
  Compile(U"class F { /** one */ int a; int b; }\n/** the class */ class G { int c; }\n/** the kinds */ enum K { A, B }\n");
  EXPECT_NE(Member(Class(U"F")->m_arrange, U"a").type.m_pComment, nullptr);
  EXPECT_EQ(Member(Class(U"F")->m_arrange, U"b").type.m_pComment, nullptr);
  EXPECT_EQ(Member(Class(U"G")->m_arrange, U"c").type.m_pComment, nullptr);
  // Enumerators are static members of their enumeration, hence the static layout here and the
  // instance layout for the classes above.
  EXPECT_EQ(Member(Class(U"K")->m_arrangeStatic, U"A").type.m_pComment, nullptr);
  // A forward declaration takes its comment; the body's comment replaces it.
  Compile(U"/** ahead */ class H;\n");
  ASSERT_NE(Class(U"H")->m_pComment, nullptr);
  EXPECT_NE(Class(U"H")->m_pComment->Text().find(U"ahead"), std::u32string::npos);
  Compile(U"/** ahead */ class H;\n/** the body */ class H { }\n");
  ASSERT_NE(Class(U"H")->m_pComment, nullptr);
  EXPECT_NE(Class(U"H")->m_pComment->Text().find(U"the body"), std::u32string::npos);

  struct Row {
    const char *name;
    const char32_t *text;
    // Whole diagnostics are compared: code, level and the texts that go with them. For "int a b"
    // the text is the token that was expected, so the row fails if 129 is reported for some other
    // token.
    std::vector<Diagnostic> diagnostics;
  };
  const Row rows[] = {
      {"an object in a structure", U"struct T { String s; }", {{20, 0, U"s", U"String"}}},
      {"two names in one declaration", U"class D { int a b; }", {{129, 0, U","}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Compile(row.text);
    EXPECT_EQ(Diagnostics(), row.diagnostics);
  }
}

TEST_F(SorvathDeclarations, ConstantDataIsWrittenIntoTheLayout) {
  // The list {7,} sets x and leaves y at the structure's own value, here 0; the trailing comma
  // adds no member. An empty list is accepted as well and sets nothing.
  Compile(U"int i = 3.9; double d = 2; boolean b = true; long n = -5;\n"
          U"struct P { int x; int y; }\n"
          U"P whole = {1, 2}; P part = {7,}; P none = {};\n");
  // 3.9 narrows with a warning only.
  ASSERT_EQ(Errors(), std::vector<int>{});
  LArrangementBuffer &statics = Global().m_arrangeStatic;
  EXPECT_EQ(ReadInt(statics, U"i"), 3);
  EXPECT_EQ(ReadInt(statics, U"n"), -5);
  // A boolean is judged by its lowest byte, so the check does not depend on how many bytes the
  // layout gives it.
  EXPECT_EQ(ReadInt(statics, U"b") & 0xFF, 1);
  double d = 0;
  // ReadInt would return the bit pattern of a double as an integer, so the bytes are copied into a
  // double directly.
  std::memcpy(&d, statics.GetBuffer()->data() + Member(statics, U"d").offset, sizeof d);
  EXPECT_EQ(d, 2.0);
  const uint64_t whole = Member(statics, U"whole").offset;
  const uint64_t part = Member(statics, U"part").offset;
  const uint8_t *bytes = statics.GetBuffer()->data();
  // Receives x and y in one copy, which relies on the two int members lying side by side from the
  // structure's offset on.
  int32_t xy[2];
  std::memcpy(xy, bytes + whole, sizeof xy);
  EXPECT_EQ(xy[0], 1);
  EXPECT_EQ(xy[1], 2);
  std::memcpy(xy, bytes + part, sizeof xy);
  EXPECT_EQ(xy[0], 7);
  EXPECT_EQ(xy[1], 0);

  // A structure variable starts as its structure's initial image, then takes its own values.
  Compile(U"struct Q { int x = 3; int y = 4; }\nQ plain;\nQ first = {8};\n");
  EXPECT_EQ(Errors(), std::vector<int>{});
  LArrangementBuffer &image = Global().m_arrangeStatic;
  std::memcpy(xy, image.GetBuffer()->data() + Member(image, U"plain").offset, sizeof xy);
  EXPECT_EQ(xy[0], 3);
  EXPECT_EQ(xy[1], 4);
  std::memcpy(xy, image.GetBuffer()->data() + Member(image, U"first").offset, sizeof xy);
  EXPECT_EQ(xy[0], 8);
  EXPECT_EQ(xy[1], 4);

  struct Row {
    const char *name;
    const char32_t *text;
    std::vector<int> codes;
  };
  // Code 40 marks one value too many, 80 a missing comma between two lists. Code 39 covers both a
  // value that does not open with a brace where a list is needed and a value that is missing
  // altogether.
  const Row rows[] = {
      {"too many members", U"struct P { int x; } P p = {1, 2};", {40}},
      {"no comma", U"struct P { int x; } struct Q { P a; P b; } Q q = {{1} {2}};", {80}},
      {"no braces", U"struct P { int x; } P p = 1;", {39}},
      // A global's value known only at run time is stored by the top-level code; a member of
      // a structure's constant image has no such code.
      {"a global not constant", U"long f() { return 1; } long n = f();", {176}},
      {"a member not constant", U"int f() { return 1; } struct P { int x; } P p = {f()};", {88}},
      {"a value missing", U"long n = ;", {39}},
      {"a name twice", U"long n; long n;", {26}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Compile(row.text);
    EXPECT_EQ(Codes(), row.codes);
  }
}

TEST_F(SorvathDeclarations, ObjectVariablesComputedAtRunTimeAreSetByTheTopLevelRun) {
  // Compiling also runs the top-level code, so s already holds the result of f() when it is read.
  // A single diagnostic is expected: t has a constant value and needs no code of its own, so 176
  // names s alone.
  Compile(U"String f() { return \"made\"; }\nString s = f();\nString t = \"now\";\n");
  ASSERT_EQ(Diagnostics(), (std::vector<Diagnostic>{{176, 4, U"s"}}));
  LObjPtr s = Global().GetObjectAs(U"s");
  auto *made = dynamic_cast<LStringObj *>(s.Get());
  ASSERT_NE(made, nullptr);
  LString got;
  made->ToString(got);
  EXPECT_EQ(got.Text(), U"made");
  LObjPtr t = Global().GetObjectAs(U"t");
  ASSERT_NE(dynamic_cast<LStringObj *>(t.Get()), nullptr);
}

TEST_F(SorvathDeclarations, FunctionsMethodsAndOperatorsAreRegisteredWhenDeclared) {
  // Each member takes a different route: methods go to the virtual table, static functions to the
  // class's function list, and operators with a fitting number of arguments also to an operator
  // table. The abstract method has no body and must not cause a diagnostic.
  Compile(U"class C {\n"
          U"  int get() { return 1; }\n"
          U"  static int make() { return 2; }\n"
          U"  C() { }\n"
          U"  public C operator + (C b) { return this; }\n"
          U"  public C operator - () { return this; }\n"
          U"  public C operator / () { return this; }\n"
          U"  public int operator [] (int i) { return i; }\n"
          U"  public static C operator * (C a) { return a; }\n"
          U"  abstract void later();\n"
          U"}\n");
  ASSERT_EQ(Codes(), std::vector<int>{});
  LClass *c = Class(U"C");
  ASSERT_NE(c, nullptr);
  LFunctionObj *get = Method(*c, U"get");
  ASSERT_NE(get, nullptr);
  // The prototype's this-class separates the two kinds of function: it is the class for an
  // instance method and null for the static make and operator * below.
  EXPECT_EQ(get->m_spPrototype->m_pThisClass, c);
  EXPECT_EQ(get->GetAccessLevel(), LType::modPrivate);
  EXPECT_NE(get->m_spCode, nullptr);  // its body was compiled after the class
  EXPECT_EQ(Method(*c, U"make"), nullptr);
  LFunctionVariation *make = c->GetFunctionListAs(U"make");
  ASSERT_NE(make, nullptr);
  ASSERT_EQ(make->m_vecFunctions.size(), 1u);
  EXPECT_EQ(static_cast<LFunctionObj *>(make->m_vecFunctions[0].Get())->m_spPrototype->m_pThisClass, nullptr);
  // Constructors are filed under the name "<init>", not under the name of the class.
  EXPECT_NE(Method(*c, U"<init>"), nullptr);
  EXPECT_NE(Method(*c, U"operator []"), nullptr);
  // Although "/" without an argument is no usable operator, it stays an ordinary method under its
  // full name.
  ASSERT_NE(Method(*c, U"operator /"), nullptr);

  // Counts records for one operator that have a function attached; entries with a null function
  // are passed over. The operator numbers used below are 0 for "+", 1 for "-", 2 for "*" and 3 for
  // "/".
  auto binary = [&](int32_t op) {
    int n = 0;
    for (const auto &record : c->m_vecBinaryOperators) n += record.m_op == op && record.m_pFunction ? 1 : 0;
    return n;
  };
  auto unary = [&](int32_t op) {
    int n = 0;
    for (const auto &record : c->m_vecUnaryOperators) n += record.m_op == op && record.m_pFunction ? 1 : 0;
    return n;
  };
  EXPECT_EQ(binary(0), 1);  // "+" with C on the right
  // The record keeps the type of the right operand, which must be the class itself because the
  // parameter was declared as C.
  for (const auto &record : c->m_vecBinaryOperators) {
    if (record.m_op == 0 && record.m_pFunction) {
      EXPECT_EQ(record.m_typeRight.GetClass(), c);
    }
  }
  EXPECT_EQ(unary(1), 1);   // "-" without arguments
  // Adding both tables shows that the method landed in neither the binary nor the unary one.
  EXPECT_EQ(binary(3) + unary(3), 0);  // "/" takes one argument to be an operator
  // A static operator is a static function of the class, no operator of it.
  EXPECT_EQ(binary(2) + unary(2), 0);
  LFunctionVariation *times = c->GetFunctionListAs(U"operator *");
  ASSERT_NE(times, nullptr);
  ASSERT_EQ(times->m_vecFunctions.size(), 1u);
  EXPECT_EQ(static_cast<LFunctionObj *>(times->m_vecFunctions[0].Get())->m_spPrototype->m_pThisClass, nullptr);
}

TEST_F(SorvathDeclarations, FunctionDeclarationFailures) {
  struct Row {
    const char *name;
    const char32_t *text;
    std::vector<Diagnostic> diagnostics;
  };
  // The second number is the level: 0 is what Errors() counts, while the override findings are
  // level 2 and the fetch_addr note is level 3. Equal parameters with another result type give 178
  // with or without @override, and the marker does not add 174. Changing the parameter from int to
  // double makes it an overload, which is accepted silently. An int member in a constructor's list
  // gives 140, whereas structure members are accepted there in a later test.
  const Row rows[] = {
      {"no body", U"void f();", {{105, 0, U"f"}}},
      {"a body without braces", U"void f() return;", {{105, 0, U"f"}}},
      {"a constructor's list without a braced body", U"class B { public B() { } } class C extends B { C() : B() ; }",
       {{31, 0, U";"}, {105, 0, U"C"}}},
      {"abstract without a body", U"class C { abstract void f(); }", {}},
      {"a body for an abstract", U"class C { abstract void f() { } }", {{106, 0, U"f", U"abstract"}}},
      {"an override of nothing", U"class C { @override void f() { } }", {{174, 2, U"f"}}},
      {"a base's parameters with another result type", U"class B { public boolean f(int x) { return true; } }\n"
       U"class C extends B { public void f(int x) { } }", {{178, 2, U"f"}}},
      {"the same, marked as an override", U"class B { public boolean f(int x) { return true; } }\n"
       U"class C extends B { @override public void f(int x) { } }", {{178, 2, U"f"}}},
      {"an override of the same result type", U"class B { public boolean f(int x) { return true; } }\n"
       U"class C extends B { public boolean f(int x) { return false; } }", {}},
      {"an overload with other parameters", U"class B { public boolean f(int x) { return true; } }\n"
       U"class C extends B { public void f(double x) { } }", {}},
      {"fetch_addr on a function", U"fetch_addr void f() { }", {{173, 3, U"f", U"fetch_addr"}}},
      {"an unclosed subscript operator", U"class C { public int operator [ (int i); }",
       {{129, 0, U"]"}}},
      {"no operator text", U"class C { public int operator @@ () { } }", {{31, 0, U"@@"}}},
      {"no operator arguments", U"class C { public int operator + { } }", {{78, 0, U"operator +"}}},
      {"an initialiser on a method", U"class C { void m() : x { } }", {{31, 0}}},
      {"a member initialised by a constructor", U"class C { int n; C() : n(1) { } }", {{140, 0, U"n"}}},
      {"a base initialised twice", U"class B { public B() { } } class C extends B { C() : B(), B() { } }",
       {{28, 0, U"B"}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Compile(row.text);
    EXPECT_EQ(Diagnostics(), row.diagnostics);
  }
}

TEST_F(SorvathDeclarations, LocalsAreBuiltByTheirArgumentsAndLists) {
  // In f, x is 5, y is 6 and z is 12, so a declarator can use one declared before it in the same
  // statement. In built, the constructor stores 1 and 2 * 10, giving 21. In listed, the braces
  // fill members directly without P's constructor: 1 + 2 * 10 + 3 * 100 + 7 * 1000 = 7321. Had the
  // constructor run for {1, 2}, a.y would be 20 and the sum 7501.
  Compile(U"long f() { long x(5); long y = x + 1, z(y * 2); return z; }\n"
          U"if (f() != 12) throw \"f\";\n"
          U"struct P { int x; int y; public P(int a, int b) { x = a; y = b * 10; } }\n"
          U"struct R { P a; P b; long n; }\n"
          U"long built() { P p(1, 2); return p.x + p.y; }\n"
          U"long listed() { R r = {{1, 2}, {3,}, 7}; return r.a.x + r.a.y * 10 + r.b.x * 100 + r.n * 1000; }\n"
          U"if (built() != 21) throw \"built\";\n"
          U"if (listed() != 7321) throw \"listed\";\n");
  EXPECT_EQ(Errors(), std::vector<int>{});

  struct Row {
    const char *name;
    const char32_t *text;
    std::vector<int> codes;
  };
  // Lists for locals give the same codes as constant data at global scope: 40, 39 and 80. Code 100
  // appears when constructors exist but none takes the arguments given.
  const Row rows[] = {
      {"too many members", U"struct P { int x; } void f() { P p = {1, 2}; }", {40}},
      {"no braces", U"struct P { int x; } void f() { P p = 3; }", {39}},
      {"no comma between lists", U"struct P { int x; } struct Q { P a; P b; } void f() { Q q = {{1} {2}}; }", {80}},
      {"no constructor fits", U"struct P { int x; public P(int a) { x = a; } } void f() { P p(1, 2); }", {100}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Compile(row.text);
    EXPECT_EQ(Errors(), row.codes);
  }
}

TEST_F(SorvathDeclarations, InitialiserListsNameGenericBasesAndBuildOwnStructureMembers) {
  // Each value can come from one initialiser alone, so swapped or skipped entries show up. For Q,
  // z is 7 + 8 = 15, which needs p to be built before the constructor's body runs. The generic
  // base is named with its arguments, as Box<long>, and passes 42 on to v.
  Compile(U"struct P { public long x; public long y; public P(long a, long b) { x = a; y = b; } }\n"
          U"class B { public long k; public B(long v) { k = v; } }\n"
          U"class C extends B { public P m; public P n; public C() : B(9), m(3, 4), n(5, 6) { } }\n"
          U"struct Q { public P p; public long z; public Q() : p(7, 8) { z = p.x + p.y; } }\n"
          U"C c = new C();\n"
          U"if (c.k != 9 || c.m.x != 3 || c.m.y != 4 || c.n.x != 5 || c.n.y != 6) throw \"class\";\n"
          U"long q() { Q v; return v.z; }\n"
          U"if (q() != 15) throw \"structure\";\n"
          U"class Box<T> { public T v; public Box(T a) { v = a; } }\n"
          U"class G extends Box<long> { public G() : Box<long>(42) { } }\n"
          U"if (new G().v != 42) throw \"generic base\";\n");
  EXPECT_EQ(Errors(), std::vector<int>{});

  struct Row {
    const char *name;
    const char32_t *text;
    std::vector<int> codes;
  };
  // A list may build the class's own structure members but not inherited ones, which give 140.
  // Naming a target twice gives 28 for a member as for a base, and Box<long> counts as the same
  // base both times.
  const Row rows[] = {
      {"an inherited member", U"class A { public P m; } class D extends A { D() : m(1, 2) { } }", {140}},
      {"a member initialised twice", U"class D { public P m; D() : m(1, 2), m(3, 4) { } }", {28}},
      {"no constructor fits", U"class D { public P m; D() : m(1) { } }", {100}},
      {"a generic base twice", U"class Box<T> { public Box(T a) { } }\n"
       U"class G extends Box<long> { G() : Box<long>(1), Box<long>(2) { } }", {28}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // P is put in front of each row's text because every compile starts from an empty machine. One
    // side has to be a std::u32string, since two character pointers cannot be added.
    const std::u32string text =
        std::u32string(U"struct P { public long x; public long y; public P(long a, long b) { x = a; y = b; } }\n") +
        row.text;
    Compile(text.c_str());
    EXPECT_EQ(Errors(), row.codes);
  }
}

// A body's braces open no scope of their own: its locals sit beside the parameters, so a
// local named as a parameter collides, while one in an inner block only shadows it.
TEST_F(SorvathDeclarations, ABodysLocalsShareTheScopeOfItsParameters) {
  struct Row {
    const char *name;
    const char32_t *text;
    std::vector<int> codes;
  };
  // Functions, methods and constructors are listed separately so that the rule is checked for each
  // kind of body; 27 is the code for the collision.
  const Row rows[] = {
      {"a function", U"void f(long a) { long a = 5; }", {27}},
      {"a method", U"class K { public void m(long a) { long a = 5; } }", {27}},
      {"a constructor", U"class K { public K(long a) { long a = 5; } }", {27}},
      {"an inner block", U"void f(long a) { { long a = 5; } }", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Compile(row.text);
    EXPECT_EQ(Errors(), row.codes);
  }
  // For f(3), b starts at 6 and the inner a adds 7, making 13. After the inner block a means the
  // parameter again, so the result is 3 + 13 = 16. Had the inner a overwritten the parameter, the
  // result would be 20.
  Compile(U"long f(long a) { long b = a * 2; { long a = 7; b += a; } return a + b; }\n"
          U"if (f(3) != 16) throw \"f\";\n");
  EXPECT_EQ(Errors(), std::vector<int>{});
}

TEST_F(SorvathDeclarations, APrologueStandsOnItsDeclarationsText) {
  const std::u32string text = U"class C {\n  public long m(long a) { return a; }\n}\n";
  Compile(text.c_str());
  ASSERT_EQ(Codes(), std::vector<int>{});
  LFunctionObj *m = Method(*Class(U"C"), U"m");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->m_spCode, nullptr);
  const auto &ranges = m->m_spCode->m_debugRanges;
  // The first range is read next, so an empty list has to stop the test here.
  ASSERT_FALSE(ranges.empty());
  // The range begins at the very start of the machine code and is not empty, so the function's
  // entry code is tied to a piece of source.
  EXPECT_EQ(ranges[0].first, 0u);
  EXPECT_GT(ranges[0].end, 0u);
  // Both bounds are asserted before substr: a start past the end of the text would throw, and a
  // start after its end would wrap the unsigned length.
  ASSERT_LE(ranges[0].sourceFirst, ranges[0].sourceEnd);
  ASSERT_LE(ranges[0].sourceEnd, text.size());
  // The text runs from the first modifier up to the opening brace, which is why the blank before
  // the brace belongs to it.
  EXPECT_EQ(text.substr(ranges[0].sourceFirst, ranges[0].sourceEnd - ranges[0].sourceFirst),
            U"public long m(long a) ");
}

TEST_F(SorvathDeclarations, TheFileListsEachCompiledBodyWithItsText) {
  const std::u32string text = U"class C {\n  public long m(long a) { return a; }\n}\nlong f() { return 2; }\n";
  Compile(text.c_str());
  ASSERT_EQ(Codes(), std::vector<int>{});
  LFunctionObj *m = Method(*Class(U"C"), U"m");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->m_spCode, nullptr);
  const auto &bodies = m_source.m_vecCodeRanges;
  // The exact count matters: a body listed twice or an extra entry for something other than the
  // two functions would fail here, and the indexing below relies on it.
  ASSERT_EQ(bodies.size(), 2u);
  // Ranges are half open, from the "{" to just past the "}". A range outside the text yields "?",
  // so a bad entry fails the comparison with a readable value and does not throw out of the test.
  auto bodyText = [&](const LSourceFile::CodeRange &r) {
    return r.iBegin <= r.iEnd && r.iEnd <= text.size() ? text.substr(r.iBegin, r.iEnd - r.iBegin) : U"?";
  };
  // In the order the bodies were compiled: the method, then the function.
  EXPECT_EQ(bodies[0].pCode, m->m_spCode.get());
  EXPECT_EQ(bodyText(bodies[0]), U"{ return a; }");
  EXPECT_NE(bodies[1].pCode, m->m_spCode.get());
  EXPECT_EQ(bodyText(bodies[1]), U"{ return 2; }");
}

TEST_F(SorvathDeclarations, EnumeratorsCountOnFromTheLastValue) {
  // Counting starts at 0 and continues from a written value, so c is 2 and y is 9; the comma after
  // y adds nothing. "enum using" places its enumerators in the surrounding scope too, which is why
  // the text can say u1 without U.
  Compile(U"enum E { a, b, c }\nenum F { x = 8, y, }\nenum M { p = 1, q = 2, r = 8 }\nenum Z { }\n"
          U"enum using U { u0, u1 }\n"
          U"if (E::c != 2 || F::y != 9 || u1 != 1) throw \"values\";\n");
  ASSERT_EQ(Codes(), std::vector<int>{});
  auto *e = dynamic_cast<LEnumerativeClass *>(Class(U"E"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ReadInt(e->m_arrangeStatic, U"a"), 0);
  EXPECT_EQ(ReadInt(e->m_arrangeStatic, U"c"), 2);
  EXPECT_EQ(ReadInt(Class(U"F")->m_arrangeStatic, U"y"), 9);
  // The mask joins the enumerators' values with a bitwise or: 1 | 2 | 8 = 11. An enumeration
  // without enumerators has the mask 0.
  EXPECT_EQ(static_cast<LEnumerativeClass *>(Class(U"M"))->m_nIntegerMask, 11u);
  EXPECT_EQ(static_cast<LEnumerativeClass *>(Class(U"Z"))->m_nIntegerMask, 0u);
  EXPECT_EQ(Member(Global().m_arrangeStatic, U"u1").type.m_type, LType::typeInt32);
  // The enumeration's name is also entered as a type name, which stands for int32 when no
  // underlying type is written.
  ASSERT_NE(Global().GetTypeDefAs(U"E"), nullptr);
  EXPECT_EQ(Global().GetTypeDefAs(U"E")->m_type, LType::typeInt32);

  struct Row {
    const char *name;
    const char32_t *text;
    std::vector<int> codes;
  };
  // Counting on works for integers alone, so an enumeration over double needs a written value and
  // gives 41 without one. A value that needs a call is refused with 42, since enumerators must be
  // constant.
  const Row rows[] = {
      {"a real enumerator without a value", U"enum D<double> { a }", {41}},
      {"a value not constant", U"int f() { return 1; } enum N { a = f() }", {42}},
      {"an unclosed list", U"enum N { a,", {62}},
      {"two enumerators without a comma", U"enum N { a b }", {129}},
      {"a bad name", U"enum 1N { a }", {57}},
      // A "{" for a name skips to the first "}" or ";": here the ";", so the "}" is read next.
      {"a brace for a name", U"enum { a; } long k = 3;", {57, 56}},
      {"inside a body", U"void f() { enum N { a } }", {46}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Compile(row.text);
    EXPECT_EQ(Codes(), row.codes);
  }

  // A list that ends in an error keeps the enumerators declared so far, but no mask.
  Compile(U"enum B { p = 1, q, r s }");
  EXPECT_EQ(Codes(), std::vector<int>{129});
  auto *broken = dynamic_cast<LEnumerativeClass *>(Class(U"B"));
  ASSERT_NE(broken, nullptr);
  // q follows p and is 1 + 1 = 2, so the values before the error are already stored in the static
  // layout.
  EXPECT_EQ(ReadInt(broken->m_arrangeStatic, U"q"), 2);
  EXPECT_EQ(broken->m_nIntegerMask, 0u);
}

TEST_F(SorvathDeclarations, AutoTypedefAndUsingDeclareNames) {
  // At global scope auto takes its type from the constant 5, while inside twice it accepts a value
  // computed at run time: 4 * 2 = 8. The using statement is placed in a block of its own, and v is
  // found there without its namespace.
  Compile(U"auto k = 5;\nlong twice(long n) { auto m = n * 2; return m; }\n"
          U"namespace N { long v = 3; }\nclass C { }\ntypedef Count = long;\n"
          U"{ using namespace N; if (v != 3) throw \"using\"; }\n"
          U"if (k != 5 || twice(4) != 8) throw \"auto\";\n");
  ASSERT_EQ(Codes(), std::vector<int>{});
  EXPECT_EQ(ReadInt(Global().m_arrangeStatic, U"k"), 5);
  // A global declared with auto is a static of the global namespace like one with a written type.
  EXPECT_EQ(Member(Global().m_arrangeStatic, U"k").type.m_accMod & LType::modStatic, LType::modStatic);
  ASSERT_NE(Global().GetTypeDefAs(U"Count"), nullptr);
  EXPECT_EQ(Global().GetTypeDefAs(U"Count")->m_type, LType::typeInt64);
  // A class named by using lends its members to the search.
  Compile(U"class D { public static long w = 4; }\n{ using namespace D; if (w != 4) throw \"class\"; }\n");
  EXPECT_EQ(Codes(), std::vector<int>{});

  struct Row {
    const char *name;
    const char32_t *text;
    std::vector<int> codes;
  };
  // Outside a function auto needs a constant and gives 45 for a call, although "long n = f();" is
  // accepted there and stored at run time. A missing semicolon after a typedef gives 127, yet the
  // name is kept, as the check after the loop shows.
  const Row rows[] = {
      {"auto without a value", U"auto q;", {43}},
      {"auto of a value not constant in a scope", U"long f() { return 1; } auto n = f();", {45}},
      {"a type named twice", U"typedef T = int; typedef T = long;", {30}},
      {"a typedef without its semicolon", U"typedef T = int", {127}},
      {"using without namespace", U"namespace N { } using N;", {129}},
      {"using a number", U"using namespace 5;", {32}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Compile(row.text);
    EXPECT_EQ(Codes(), row.codes);
  }
  // Still declared without its semicolon.
  Compile(U"typedef T = int");
  EXPECT_NE(Global().GetTypeDefAs(U"T"), nullptr);
}

TEST_F(SorvathDeclarations, DirectivesTakeTheRestOfTheirLine) {
  struct Row {
    const char *name;
    const char32_t *text;
    std::vector<Diagnostic> diagnostics;
  };
  const Row rows[] = {
      {"an unknown module", U"@import nowhere\n", {{131, 0, U"nowhere"}}},
      {"a quoted name left open", U"@import \"two words\n", {{65, 0}, {131, 0, U"two words"}}},
      {"no module name", U"@import   \n", {{31, 0, U"@import"}}},
      {"no file name", U"@include\n", {{31, 0, U"@include"}}},
      {"the author's error", U"@error  stop here\n", {{12, 0, U"stop here"}}},
      {"a blank error", U"@error\n", {{12, 0}}},
      {"a reminder keeps its blanks", U"@todo  later\nint a;\n", {{12, 3, U"  later"}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Compile(row.text);
    EXPECT_EQ(Diagnostics(), row.diagnostics);
  }
  // The line after a directive is a statement of its own.
  Compile(U"@todo x\nint a = 4;\n");
  // Finding 4 here shows that the directive stopped at the line break and did not swallow the
  // declaration.
  EXPECT_EQ(ReadInt(Global().m_arrangeStatic, U"a"), 4);
}

TEST_F(SorvathDeclarations, BodiesNestedPastTheBoundAreRefused) {
  std::u32string text;
  // 300 levels are taken to lie past the bound, so a larger bound in the compiler needs a larger
  // count here.
  for (int i = 0; i < 300; ++i) text += U"namespace N { ";
  for (int i = 0; i < 300; ++i) text += U"} ";
  Compile(text.c_str());
  ASSERT_FALSE(Codes().empty());
  // The first code alone is compared, because the closing braces left after the refusal may bring
  // further diagnostics.
  EXPECT_EQ(Codes()[0], 38);
  // A qualified name makes its missing scopes as deep as it goes: bounded alike.
  std::u32string qualified = U"class A";
  for (int i = 0; i < 300; ++i) qualified += U"::A";
  qualified += U" { }";
  Compile(qualified.c_str());
  // Here the whole list is compared: the refused class is a single statement, so nothing may
  // follow the 38.
  EXPECT_EQ(Codes(), std::vector<int>{38});
  // Within the bound they nest as written.
  Compile(U"namespace A { namespace B { class C { int x; } } }");
  EXPECT_EQ(Codes(), std::vector<int>{});
  ASSERT_NE(Scope(U"B", Scope(U"A")), nullptr);
  EXPECT_NE(Class(U"C", Scope(U"B", Scope(U"A"))), nullptr);
}

TEST_F(SorvathDeclarations, AReturnedObjectIsHeldOnlyByWhatKeepsIt) {
  // Made at run time, so nothing but the variable (and this test) holds it afterwards.
  Compile(U"String f() { String t = \"a\"; t = t + \"b\"; return t; }\n"
          U"String make() { return f() + \"c\"; }\n"
          U"String g;\ng = f();\nString h;\nh = make();\n");
  ASSERT_EQ(Codes(), std::vector<int>{});
  for (const char32_t *name : {U"g", U"h"}) {
    // The pointer taken here is itself a holder, so the expected count is two: one for the global
    // variable and one for this pointer. A reference left behind by a return or by a temporary
    // would make it three. The variable h goes through two calls, so a reference lost or kept in
    // the inner one shows as well.
    LObjPtr held = Global().GetObjectAs(name);
    ASSERT_NE(held.Get(), nullptr);
    EXPECT_EQ(held->GetRefCount(), 2);
  }
}

TEST_F(SorvathDeclarations, DataArraysTakeBracketedListsUpToTheirDimension) {
  Compile(U"struct P { int x; int y; }");
  // The classes belong to the machine of the compile above, and points refers to its structure P.
  // The rows therefore parse their lists directly into a buffer; another Compile call would
  // replace that machine.
  LClass *ints = vm().GetDataArrayClassAs(LType(LType::typeInt32), {3});
  LClass *points = vm().GetDataArrayClassAs(LType(LType::typeObject, 0, Class(U"P")), {2});
  ASSERT_NE(ints, nullptr);
  ASSERT_NE(points, nullptr);
  struct Row {
    const char *name;
    LClass *array;
    const char32_t *text;
    // The number of words also sets the size of the buffer: three for the int array, and four for
    // two P of two ints each.
    std::vector<int32_t> words;  // the buffer's int32 words afterwards
    std::vector<int> codes;
  };
  // In "too many" the first three values are written before 40 is reported. In the last row {3}
  // sets x of the second structure and leaves its y untouched.
  const Row rows[] = {
      {"a trailing comma", ints, U"[1, 2,]", {1, 2, -1}, {}},
      {"empty brackets", ints, U"[]", {-1, -1, -1}, {}},
      {"too many", ints, U"[1, 2, 3, 4]", {1, 2, 3}, {40}},
      {"no brackets", ints, U"5", {-1, -1, -1}, {39}},
      {"structures in order", points, U"[{1, 2}, {3}]", {1, 2, 3, -1}, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // All rows share one machine and one compiler, so the diagnostics and the pending error of the
    // previous row are cleared by hand.
    Diagnostics().clear();
    m_compiler.m_nPendingError = 0;
    auto buffer = LArrayBufStorage::Make(row.words.size() * 4);
    // Filling with 0xFF makes an untouched word read as -1, so an element that was skipped can be
    // told from one that was written as zero.
    std::fill(buffer->begin(), buffer->end(), 0xFF);
    LCompiler::DataWindow window{buffer, 0, 0, buffer->size()};
    LSourceFile source(row.text);
    LCurrentCompiler current(&m_compiler);
    m_compiler.ParseConstantData(source, LType(LType::typeObject, 0, row.array), window, {}, U";");
    EXPECT_EQ(Codes(), row.codes);
    std::vector<int32_t> words(row.words.size());
    std::memcpy(words.data(), buffer->data(), buffer->size());
    EXPECT_EQ(words, row.words);
  }
}

}  // namespace

namespace {

TEST_F(SorvathDeclarations, AGenericTemplateCompilesOnlyItsInstances) {
  // The body names no defined type: recording it reports nothing.
  Compile(U"class Pair<A, B> { A first; B second; Undefined u; }\n");
  EXPECT_EQ(Codes(), std::vector<int>{});
  // A template is kept apart from the classes: the plain name finds a generic type but no class
  // until an instance with arguments is made.
  EXPECT_NE(Global().GetGenericTypeAs(U"Pair"), nullptr);
  EXPECT_EQ(Class(U"Pair"), nullptr);

  // Declaring the same instance twice and then using it gives no diagnostic.
  Compile(U"class Pair<A, B> { public A first; public B second; }\n"
          U"class Pair<int, String>;\nclass Pair<int, String>;\nPair<int, String> p;\n");
  EXPECT_EQ(Codes(), std::vector<int>{});
  // An instance is filed under its name with arguments, spelled without a blank after the comma,
  // so the lookup has to match that spelling exactly.
  LClass *cls = Class(U"Pair<int,String>");
  ASSERT_NE(cls, nullptr);
  // The byte layout lists the int member alone; the String member is an object and is therefore an
  // element of the prototype, where the next check finds it.
  EXPECT_EQ(cls->m_arrange.GetOrderedNames(), (std::vector<std::u32string>{U"first"}));
  EXPECT_EQ(cls->m_pPrototype->GetElementTypeAs(U"second").GetTypeName().Text(), U"String");

  struct Row {
    const char *name;
    const char32_t *text;
    std::vector<int> codes;
  };
  // Different parameter names do not make a different template, so T<A> and T<B> collide with 25.
  // An instance statement that lacks its semicolon ends with the same code, while "class T<int>;"
  // before it is accepted. Too few arguments give 75.
  const Row rows[] = {
      {"a template twice", U"class T<A> { } class T<B> { }", {25}},
      // Nothing is recorded, so the use is no type.
      {"a bad parameter", U"class Bad<1T> { } Bad<int> b;", {57, 56}},
      {"parameters not separated", U"class T<A B> { }", {79}},
      {"no template", U"class Nope<int>;", {73}},
      {"no semicolon", U"class T<A> { } class T<int>; class T<long> x", {25}},
      {"a wrong count", U"class T<A, B> { } T<int> t;", {75}},
      {"an unseen instance as an argument", U"class T<A> { } T<T<int> > t;", {76, 55}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Compile(row.text);
    EXPECT_EQ(Codes(), row.codes);
  }
}

}  // namespace
