// Naked globals of reference type: the slot holds the address its initialiser bound at start-up,
// and naked and object code alike reach the variable it names through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

constexpr wchar_t kGlobals[] = LR"(
Class Naked Pair
Public
	Integer a
	Integer b
EndClass
Variable naked Pair gp
Variable naked Pair & rp := gp
Variable naked Integer gi := 7
Variable naked Integer & ri := gi
Variable naked Real gr := 1.5
Variable naked Real & rr := gr
Variable naked Integer & rb := gp.b
Function void Note( Integer v ) objected
	Trace( v.Format( ) )
EndFunc
)";

}  // namespace

TEST(NakedGlobalReferencePrograms, WritesThroughTheReferenceReachTheVariableItNames) {
  const ProgramRun run = RunProgram(std::wstring(kGlobals) + LR"(
Function Integer Naked( ) naked
	rp.a := 1
	rp.b := rp.a + 1
	ri := ri + 1
	rr := rr * 2
	Note( gp.a * 10 + gp.b )
	Return rb
EndFunc
Function Integer main( )
	Note( Naked( ) )
	Trace( String( gi ) + " " + String( ri ) + " " + String( gr ) + " " + String( rr ) )
	ri := 20
	rp.a := 9
	rb := 3
	rr := rr + 0.25
	Trace( String( gi ) + " " + String( gp.a ) + " " + String( gp.b ) + " " + String( gr ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"12", "2", "8 8 3. 3.", "20 9 3 3.25"}));
}

TEST(NakedGlobalReferencePrograms, OnlyStorageBindsOne) {
  const struct {
    const char* name;
    const wchar_t* declaration;
    const char* message;
  } rows[] = {
      {"a constant", L"Variable naked Integer & rc := 5\n", "naked モードで参照型の初期値に即値が指定されています"},
      {"a reference of another type", L"Variable naked Integer gk\nVariable naked Real & rk := gk\n",
       "naked モードで参照型へ変換出来ません"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(row.declaration) + L"Function Integer main( )\n\tReturn 0\nEndFunc\n");
    ASSERT_EQ(run.errors.size(), 1u) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.errors[0].message, row.message) << row.name;
  }
}

// One that no initialiser bound holds no address: a read through it is the machine's fault,
// not a read of its own slot.
TEST(NakedGlobalReferencePrograms, OneNeverBoundFaultsWhenRead) {
  const ProgramRun run = RunProgram(LR"(
Variable naked Integer & unbound
Function Integer Read( ) naked
	Return unbound
EndFunc
Function Integer main( )
	Trace( String( Read( ) ) )
	Return 0
EndFunc
)");
  EXPECT_TRUE(run.trace.empty()) << run.Describe();
  EXPECT_NE(run.failure.find("メモリ読み込み例外が発生しました"), std::string::npos) << run.Describe();
}
