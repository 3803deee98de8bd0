// INVOKE and the assembler's symbol reader inside Assembler blocks of a naked function: the
// push, call and stack bytes, the argument checks, and names of functions, globals and locals.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "tests/lindrel/compiler/statements/flow_fixture.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using flowtest::FlowFixture;
using flowtest::Hex;

namespace {

// Declares a naked global function `name` with the given head.
void DeclareFunction(FlowFixture& f, const wchar_t* name, const wchar_t* head, std::uint32_t extraFlags = 0) {
  BVSSourceStream stream(head);
  auto* prototype = new BVSPrototypeInfo;
  ASSERT_EQ(f.c.ParsePrototype(*prototype, stream), nullptr);
  prototype->Flags |= extraFlags;
  f.c.NakedFunctions.InsertElement(name, prototype);
}

// The block's code and the first error of its second pass.
std::string Block(FlowFixture& f, std::initializer_list<const wchar_t*> lines) {
  EXPECT_EQ(f.Lines({L"Assembler"}), "");
  EXPECT_EQ(f.Lines(lines), "");
  EXPECT_EQ(f.Lines({L"EndAssembler"}), "");
  return Hex(f.Body());
}

}  // namespace

TEST(AssemblerInvoke, ArgumentsInConsecutiveTemporariesArePushedOnceAndRemoved) {
  FlowFixture f(true);
  DeclareFunction(f, L"g", L"Integer g( Integer a, Integer b, Integer c )");
  const std::string code = Block(f, {L"INVOKE g, 1, 2, 3"});
  ASSERT_TRUE(f.c.errors.empty()) << f.c.FirstError();
  const std::size_t push = code.find("DE 70 03 ");
  ASSERT_NE(push, std::string::npos) << code;
  EXPECT_EQ(code.substr(push + 9, 3), "D4 ");                 // the call
  EXPECT_EQ(code.substr(code.size() - 15), "9A 18 00 00 00 ");  // 24 bytes off the stack
}

TEST(AssemblerInvoke, CallsWithoutArgumentsAndFromUserRegisters) {
  FlowFixture f(true);
  DeclareFunction(f, L"h", L"void h( )");
  DeclareFunction(f, L"one", L"void one( Integer a )");
  const std::string code = Block(f, {L"INVOKE h", L"INVOKE one, r20"});
  ASSERT_TRUE(f.c.errors.empty()) << f.c.FirstError();
  EXPECT_EQ(code.substr(0, 3), "D4 ") << code;  // no push, no stack adjustment for h
  // r20 is copied into a temporary, pushed alone, then 8 bytes go.
  EXPECT_NE(code.find("90 70 14 "), std::string::npos) << code;
  EXPECT_EQ(code.substr(code.size() - 15), "9A 08 00 00 00 ");
}

TEST(AssemblerInvoke, ANativeFunctionIsASystemCall) {
  FlowFixture f(true);
  DeclareFunction(f, L"nat", L"void nat( )", BVSPrototypeInfo::kNative);
  const std::string code = Block(f, {L"INVOKE nat"});
  ASSERT_TRUE(f.c.errors.empty()) << f.c.FirstError();
  BVSExecutionImageCompiler expected;
  expected.EmitSyscall(L"nat");
  const std::uint8_t* bytes = expected.GetCode().GetData();
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(code.substr(0, 3), Hex(std::vector<std::uint8_t>(bytes, bytes + 1))) << code;
}

// Whole programs whose naked "Apply" calls through INVOKE and stores the call's value in a
// local; main traces what Apply returns.
TEST(AssemblerInvoke, ProgramsCallThroughInvoke) {
  struct Row {
    const char* name;
    const wchar_t* callee;  // the function called, then Apply's locals and its INVOKE line
    const wchar_t* apply;
    const char* traced;
  } rows[] = {
      {"a function pointer local is called through its register", L"Twice( Integer n ) naked\n\tReturn n * 2",
       L"\tInteger (*)( Integer ) naked f := Twice\n\tInteger out := 0\n\tAssembler\n\tINVOKE f, 5\n", "10"},
      {"a reference for a value parameter passes the value", L"Echo( Integer a ) naked\n\tReturn a",
       L"\tInteger k := 7\n\tInteger& r := k\n\tInteger out := 0\n\tAssembler\n\tINVOKE Echo, r\n", "7"},
      // Names above U+FFFF are one character to the compiler and a surrogate pair in the line.
      {"a function named above U+FFFF", L"\U0001D487( Integer a ) naked\n\tReturn a * 3",
       L"\tInteger out := 0\n\tAssembler\n\tINVOKE \U0001D487, 5\n", "15"},
      {"a local named above U+FFFF", L"Echo( Integer a ) naked\n\tReturn a",
       L"\tInteger \U0001D499 := 9\n\tInteger out := 0\n\tAssembler\n\tINVOKE Echo, \U0001D499\n", "9"},
      {"a label named above U+FFFF", L"Echo( Integer a ) naked\n\tReturn a",
       L"\tInteger out := 0\n\tAssembler\n\tmove r0, 4\n\tjump \U0001D48D\n\tmove r0, 50\n\t\U0001D48D: add r0, 1\n", "5"},
      {"a register loaded under a name above U+FFFF", L"Echo( Integer a ) naked\n\tReturn a",
       L"\tInteger \U0001D499 := 20\n\tInteger out := 0\n\tAssembler\n\tREG LOAD \U0001D493, r20 : \U0001D499\n"
       L"\tadd \U0001D493, \U0001D493\n\tmove r0, \U0001D493\n", "40"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const compilertest::ProgramRun run = compilertest::RunProgram(
        std::wstring(L"Function Integer ") + row.callee + L"\nEndFunc\nFunction Integer Apply( ) naked\n" + row.apply +
        L"\tstore out, r0\n\tEndAssembler\n\tReturn out\nEndFunc\n"
        L"Function Integer main( String argument )\n\tTrace( Apply( ).Format( ) )\n\tReturn 0\nEndFunc\n");
    EXPECT_TRUE(run.Ok()) << run.Describe();
    if (run.Ok()) {
      EXPECT_EQ(run.trace, (std::vector<std::string>{row.traced}));
    }
  }
}

TEST(AssemblerInvoke, Refusals) {
  struct Case {
    const wchar_t* line;
    const char* message;
  };
  const Case cases[] = {
      {L"INVOKE gv", "INVOKE に関数名が指定されていません"},
      {L"INVOKE g, 1", "引数の数が一致しません"},
      {L"INVOKE g, 1, 2, 3, 4", "引数が多すぎます"},
      {L"INVOKE g, 1.5, 2, 3", "引数型が一致しません"},
      {L"INVOKE g, r113, r112, 1", "レジスタの割り当てに失敗しました"},  // temporaries out of order
      {L"INVOKE m, 1, 2", "引数の数が一致しません"},
      {L"INVOKE m, 1.5, 1, 2", "引数型が一致しません"},  // the object is a pointer
      {L"INVOKE 5", "関数ポインタではありません"},
      {L"INVOKE one, (Integer*) r20", "引数型が一致しません"},  // a pointer for an Integer
      {L"INVOKE real, 1", "引数型が一致しません"},
      {L"INVOKE pointer, (Real) r20", "引数型が一致しません"},
      {L"INVOKE byReference, (Real) r20", "参照型引数に型が一致しません"},
  };
  for (const Case& k : cases) {
    FlowFixture f(true);
    DeclareFunction(f, L"g", L"Integer g( Integer a, Integer b, Integer c )");
    DeclareFunction(f, L"m", L"Integer m( Integer a, Integer b )", BVSPrototypeInfo::kMember);
    DeclareFunction(f, L"one", L"void one( Integer a )");
    DeclareFunction(f, L"real", L"void real( Real a )");
    DeclareFunction(f, L"pointer", L"void pointer( Integer* a )");
    DeclareFunction(f, L"byReference", L"void byReference( Integer& a )");
    f.c.RegisterGlobalName(L"gv", true, false, false);
    Block(f, {k.line});
    EXPECT_EQ(f.c.FirstError(), k.message) << NameToUTF8(k.line);
  }
  FlowFixture member(true);
  DeclareFunction(member, L"m", L"Integer m( Integer a, Integer b )", BVSPrototypeInfo::kMember);
  Block(member, {L"INVOKE m, r20, 1, 2"});  // the object pointer first
  EXPECT_TRUE(member.c.errors.empty()) << member.c.FirstError();
  // What each kind of parameter takes.
  for (const wchar_t* line : {L"INVOKE one, (Integer) r20", L"INVOKE real, (Real) r20", L"INVOKE pointer, (Integer*) r20",
                              L"INVOKE byReference, (Integer*) r20", L"INVOKE byReference, r20"}) {
    FlowFixture f(true);
    DeclareFunction(f, L"one", L"void one( Integer a )");
    DeclareFunction(f, L"real", L"void real( Real a )");
    DeclareFunction(f, L"pointer", L"void pointer( Integer* a )");
    DeclareFunction(f, L"byReference", L"void byReference( Integer& a )");
    Block(f, {line});
    EXPECT_TRUE(f.c.errors.empty()) << NameToUTF8(line) << ": " << f.c.FirstError();
  }
}

TEST(AssemblerSymbols, ReturnInAMemberRestoresThisWithTheFrame) {
  FlowFixture f(true);
  f.Function()->LocalNames.AddTag(L"this");  // the first argument of a member function
  const std::string code = Block(f, {L"ret"});
  EXPECT_EQ(code, "90 08 09 DF 09 02 D8 ");
  FlowFixture plain(true);
  EXPECT_EQ(Block(plain, {L"ret"}), "90 08 09 DD 09 D8 ");
}

TEST(AssemblerSymbols, LocalsAreMemoryOperandsAndGlobalsAreLinked) {
  FlowFixture f(true);
  f.Local(L"s");
  ASSERT_EQ(f.Lines({L"s := 5"}), "");
  ASSERT_EQ(f.Lines({L"Assembler", L"  load r0, s", L"  add r0, 2", L"  store s, r0", L"EndAssembler",
                     L"Return s"}),
            "");
  ASSERT_TRUE(f.c.errors.empty()) << f.c.FirstError();
  EXPECT_EQ(f.Run(), 7);

  FlowFixture g(true);
  g.c.RegisterGlobalName(L"gv", true, false, false);
  Block(g, {L"move r1, gv"});
  EXPECT_TRUE(g.c.errors.empty()) << g.c.FirstError();
  const auto* references = g.c.Output->GetNamedList(BVSExecutionImageLinker::kGlobalNames).FindValue(L"gv");
  ASSERT_NE(references, nullptr);
  EXPECT_EQ(references->GetLength(), 1u);
}

// Each kind of name an operand gives is recorded where the linker fixes it: shared and constant
// naked variables under their names, a class and a native function by their table index.
TEST(AssemblerSymbols, EveryKindOfNameIsRecordedForTheLinker) {
  FlowFixture f(true);
  f.c.RegisterGlobalName(L"sv", true, true, false);
  f.c.RegisterGlobalName(L"cv", true, false, true);
  DeclareFunction(f, L"nf", L"Integer nf( )", BVSPrototypeInfo::kNative);
  BVSExecutionImageCompiler& out = *f.c.Output;
  const std::uint32_t classes = out.GetOffsetList(BVSExecutionImageLinker::kClassReferences).GetLength();
  const std::uint32_t natives = out.GetOffsetList(BVSExecutionImageLinker::kNakedReferences).GetLength();
  Block(f, {L"move r1, sv", L"move r2, cv", L"move r3, Integer", L"move r4, nf"});
  EXPECT_TRUE(f.c.errors.empty()) << f.c.FirstError();
  for (const auto& [list, name] : {std::pair{BVSExecutionImageLinker::kSharedNames, L"sv"},
                                   std::pair{BVSExecutionImageLinker::kConstantNames, L"cv"}}) {
    const auto* references = out.GetNamedList(list).FindValue(name);
    ASSERT_NE(references, nullptr) << NameToUTF8(name);
    EXPECT_EQ(references->GetLength(), 1u) << NameToUTF8(name);
  }
  EXPECT_EQ(out.GetOffsetList(BVSExecutionImageLinker::kClassReferences).GetLength(), classes + 1);
  EXPECT_EQ(out.GetOffsetList(BVSExecutionImageLinker::kNakedReferences).GetLength(), natives + 1);
}
