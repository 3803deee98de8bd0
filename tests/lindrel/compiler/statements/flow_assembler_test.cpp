// Assembler blocks inside functions: both passes, labels resolved at EndAssembler, lines kept
// for the second pass, and the block messages.
#include <string>
#include <vector>

#include "tests/lindrel/compiler/statements/flow_fixture.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using flowtest::FlowFixture;
using flowtest::Hex;

TEST(FlowAssembler, BlockRunsWithForwardJumpsAndReachesLocals) {
  FlowFixture f(true);
  f.Local(L"s");
  ASSERT_EQ(f.Lines({L"s := 40", L"Assembler", L"  jump over", L"  move r0, 99", L"over:", L"  move r1, 2",
                     L"EndAssembler"}),
            "");
  EXPECT_TRUE(f.c.errors.empty()) << f.c.FirstError();
  EXPECT_EQ(f.c.ControlNests.GetLength(), 1u);
  // The block's r1 is then added to s through ordinary code.
  ASSERT_EQ(f.Lines({L"Assembler", L"  move r0, r1", L"EndAssembler", L"Return s"}), "");
  EXPECT_EQ(f.Run(), 40);
}

TEST(FlowAssembler, LinesAreAssembledInBothPasses) {
  FlowFixture f(true);
  ASSERT_EQ(f.Lines({L"Assembler", L"  move r3, 7", L"  jump done", L"  move r3, 8", L"done:"}), "");
  EXPECT_EQ(f.c.ControlNests.GetAt(1)->DelayedImplementations.GetAt(0)->Statements.GetLength(), 4u);
  EXPECT_EQ(Hex(f.Body()), "");  // the collecting pass writes nothing
  ASSERT_EQ(f.Lines({L"EndAssembler"}), "");
  // move r3, 7; jump over the second move (its field counts from its end); move r3, 8.
  EXPECT_EQ(Hex(f.Body()), "9B 03 07 00 00 00 00 00 00 00 D0 0A 00 00 00 9B 03 08 00 00 00 00 00 00 00 ");
}

TEST(FlowAssembler, Messages) {
  FlowFixture f(true);
  EXPECT_EQ(f.Lines({L"EndAssembler"}), "EndAssembler が Assembler 文と対応していません");
  // The collecting pass looks at labels only; the second pass reports the rest.
  EXPECT_EQ(f.Lines({L"Assembler", L"move r256, 1"}), "");
  EXPECT_EQ(f.Lines({L"a: move r1, 1", L"a: move r1, 2"}), "a を二重に定義しています");
  EXPECT_EQ(f.Lines({L"EndAssembler"}), "");  // the block closes after failed lines
  EXPECT_EQ(f.c.FirstError(), "レジスタ番号が不正です");
  EXPECT_EQ(f.c.ControlNests.GetLength(), 1u);

  FlowFixture legacy(false, L"void f()");
  legacy.c.WarningLevel = 1;
  ASSERT_EQ(legacy.Lines({L"Assembler", L"EndAssembler"}), "");
  ASSERT_EQ(legacy.c.warnings.size(), 1u);
  EXPECT_EQ(legacy.c.warnings[0].message, "Assembler が objected モードで指定されています");
}

// A "ret" in an Assembler block leaves the function without the scope ends, so a function
// with locals that need destroying refuses it; without such locals the block returns.
TEST(FlowAssembler, ReturnPastLocalsThatNeedDestroying) {
  constexpr wchar_t kAssemblerClasses[] = LR"(
Function void Note( String text ) objected
	Trace( text )
EndFunc
Class Naked K
Public
	Integer id
	Function void ~K( )
		Note( "~K" )
	EndFunc
EndClass
)";
  const compilertest::ProgramRun refused = compilertest::RunProgram(std::wstring(kAssemblerClasses) + LR"(
Function Integer Go( ) naked
	K k
	Assembler
		ret
	EndAssembler
	Return 0
EndFunc
Function Integer main( )
	Go( )
	Return 0
EndFunc
)");
  ASSERT_FALSE(refused.errors.empty()) << refused.Describe();
  EXPECT_EQ(refused.errors[0].message, "ローカル変数のデストラクタが呼び出されません");

  const compilertest::ProgramRun run = compilertest::RunProgram(std::wstring(kAssemblerClasses) + LR"(
Function Integer Go( ) naked
	Integer n := 1
	Assembler
		ret
	EndAssembler
	Note( "not reached" )
	Return 0
EndFunc
Function Integer main( )
	Go( )
	Note( "back" )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"back"}));
}

// "REG LOAD name" without an operand loads the local variable of that name; "REG FLUSH" stores
// the register back into it.
TEST(FlowAssembler, RegLoadOfALocalsNameLoadsThatLocal) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Doubled( ) naked
	Integer x := 21
	Assembler
		REG LOAD x
		add x, x
		REG FLUSH x
	EndAssembler
	Return x
EndFunc
Function Integer main( )
	Trace( "doubled " + String( Doubled( ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"doubled 42"}));
}

// Inside a member function [tp] addresses the object the function runs on: a member name after
// it reaches that member.
TEST(FlowAssembler, TheThisRegisterReachesTheMembersOfItsClass) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Class Naked Pair
Public
	Integer a
	Integer b
	Prototype Integer Second( ) naked
EndClass
Function Integer Pair::Second( ) naked
	Integer r := 0
	Assembler
		REG LOAD r
		load r, [tp].b
		REG FLUSH r
	EndAssembler
	Return r
EndFunc
Function Integer main( )
	Pair p
	p.a := 3
	p.b := 7
	Trace( "second " + String( p.Second( ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"second 7"}));
}
