// Whole programs whose compile-time values come from the constant-expression evaluator (@If
// conditions, @Let), and the recording of Option and Include inside recorded bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

using EvaluatorLines = std::vector<std::string>;

std::string EvaluatorProgramText(const std::wstring& text) {
  std::string out;
  for (const wchar_t ch : text) out.push_back(static_cast<char>(ch));
  return out;
}

}  // namespace

// sizeof( type ) gives the naked size of the type; under "c style cast" "( type ) value"
// converts like static_cast; an element missing behind a symbol is created by the assignment
// to it.
TEST(EvaluatorPrograms, CompileTimeValues) {
  const struct {
    const wchar_t* lines;
    EvaluatorLines trace;
  } rows[] = {
      {L"@If sizeof( Int32 ) == 4 && sizeof( Real ) == 8 && sizeof( Int16 ) * 2 == 4\n\tTrace( \"sizes\" )\n@EndIf\n",
       {"sizes"}},
      {L"Option c style cast\n@If typeof( (Integer) 2.7 ) == \"Integer\"\n\tTrace( \"integer\" )\n@EndIf\n"
       L"@If typeof( (String)( 40 + 2 ) ) == \"String\"\n\tTrace( \"string\" )\n@EndIf\n"
       L"@If ( 3 ) == 3\n\tTrace( \"value\" )\n@EndIf\n",
       {"integer", "string", "value"}},
      {L"@If 1\n@Local h := Hash\n@Let h[ \"k\" ] := 5\n@Let h.m := 6\n@If h[ \"k\" ] == 5 && h[ \"m\" ] == 6\n"
       L"\tTrace( \"created\" )\n@EndIf\n@EndIf\n",
       {"created"}},
  };
  for (const auto& row : rows) {
    const std::wstring source = std::wstring(L"Function Integer main( )\n") + row.lines + L"\tReturn 0\nEndFunc\n";
    const compilertest::ProgramRun run = compilertest::RunProgram(source);
    EXPECT_TRUE(run.Ok()) << EvaluatorProgramText(source) << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << EvaluatorProgramText(source);
  }
}

// @IsDefined tells what a name is where the program is compiled: a macro, a type, a local
// variable, a global variable, a data table, or nothing. The module's own globals and tables
// count before it is linked.
TEST(EvaluatorPrograms, IsDefinedTellsWhatANameIs) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Integer shared
Data Limits
	low := 1
EndData
@Macro twice(v)
@ExitMacro v * 2
@EndMacro
Function Integer main( )
	Integer k := 1
@If @IsDefined( "twice" ) == 7
	Trace( "macro" )
@EndIf
@If @IsDefined( "Array" ) == 3
	Trace( "type" )
@EndIf
@If @IsDefined( "k" ) == 4
	Trace( "local" )
@EndIf
@If @IsDefined( "shared" ) == 5
	Trace( "global" )
@EndIf
@If @IsDefined( "Limits" ) == 6
	Trace( "data" )
@EndIf
@If @IsDefined( "none" ) == 0
	Trace( "nothing" )
@EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (EvaluatorLines{"macro", "type", "local", "global", "data", "nothing"}));
}

// A constant folded while compiling holds what the same operation gives when the program
// computes it: 64-bit wrap-around, the most negative number divided by -1, shift counts past
// 63 and below 0, integer division before a real joins, and an integer meeting a real.
TEST(EvaluatorPrograms, ConstantsFoldAsTheProgramComputes) {
  const struct {
    const wchar_t* left;
    const wchar_t* op;
    const wchar_t* right;
    const wchar_t* type;  // of the run-time operands and result
  } rows[] = {
      {L"9223372036854775807", L"+", L"1", L"Integer"},
      {L"-9223372036854775807", L"-", L"2", L"Integer"},
      {L"4611686018427387905", L"*", L"4", L"Integer"},
      {L"-9223372036854775807 - 1", L"/", L"-1", L"Integer"},
      {L"-9223372036854775807 - 1", L"mod", L"-1", L"Integer"},
      {L"-7", L"/", L"2", L"Integer"},
      {L"-7", L"mod", L"2", L"Integer"},
      {L"1", L"<<", L"65", L"Integer"},
      {L"1", L"<<", L"-1", L"Integer"},
      {L"-8", L">>", L"65", L"Integer"},
      {L"6", L"xor", L"3", L"Integer"},
      {L"7", L"/", L"2.0", L"Real"},
      {L"7", L"-", L"2.5", L"Real"},
      {L"1 / 2", L"+", L"0.5", L"Real"},
  };
  for (const auto& row : rows) {
    const bool real = std::wstring(row.type) == L"Real";
    const std::wstring declared = std::wstring(real ? L"Real" : L"Integer");
    // A real is shown in thousandths, through an integer.
    const auto show = [&](const std::wstring& name) {
      return real ? L"\tInteger " + name + L"m := " + name + L" * 1000\n\tTrace( " + name + L"m.Format( ) )\n"
                  : L"\tTrace( " + name + L".Format( ) )\n";
    };
    const std::wstring source = std::wstring(L"Constant FOLDED := ( ") + row.left + L" ) " + row.op + L" ( " +
                                row.right + L" )\nFunction Integer main( )\n\t" + declared + L" f := FOLDED\n" +
                                show(L"f") + L"\t" + (std::wstring(row.right).find(L'.') != std::wstring::npos ? L"Real" : L"Integer") +
                                L" b := " + row.right + L"\n\tInteger a := " + row.left + L"\n\t" + declared + L" r := a " +
                                row.op + L" b\n" + show(L"r") + L"\tReturn 0\nEndFunc\n";
    const compilertest::ProgramRun run = compilertest::RunProgram(source);
    ASSERT_TRUE(run.Ok()) << EvaluatorProgramText(source) << run.Describe();
    ASSERT_EQ(run.trace.size(), 2u) << EvaluatorProgramText(source);
    EXPECT_EQ(run.trace[0], run.trace[1]) << EvaluatorProgramText(source);
  }
  // Division by zero is refused at either time, with the same message.
  const compilertest::ProgramRun folded = compilertest::RunProgram(L"Constant Z := 7 / 0\nFunction Integer main( )\n\tReturn 0\nEndFunc\n");
  ASSERT_FALSE(folded.errors.empty());
  const compilertest::ProgramRun computed = compilertest::RunProgram(
      L"Function Integer main( )\n\tInteger a := 7\n\tInteger b := 0\n\tInteger r := a / b\n\tReturn 0\nEndFunc\n");
  EXPECT_NE(computed.Describe().find(folded.errors[0].message), std::string::npos) << computed.Describe();
}

// An Option inside a template body takes effect where an instance is compiled, not where the
// template is read.
TEST(EvaluatorPrograms, OptionInATemplateBodyWaitsForTheInstance) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Template < class T > Function T Same( T x )
	Option character code by single quote
	Return x
EndFunc
EndTemplate
Function Integer main( )
@If 'a' == "a"
	Trace( "text" )
@EndIf
	Same<Integer>( 1 )
@If 'a' == 97
	Trace( "code" )
@EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (EvaluatorLines{"text", "code"}));
}

// An Include inside a template body is opened where an instance is compiled: a template never
// instantiated never opens it; an instance reports the missing file after the instance label.
TEST(EvaluatorPrograms, IncludeInATemplateBodyWaitsForTheInstance) {
  constexpr wchar_t kIncludingTemplate[] = LR"(
Template < class T > Function T Later( T x )
	Include "no_such_file.lin"
	Return x
EndFunc
EndTemplate
)";
  const compilertest::ProgramRun unused = compilertest::RunProgram(
      std::wstring(kIncludingTemplate) + L"Function Integer main( )\n\tTrace( \"ok\" )\n\tReturn 0\nEndFunc\n");
  ASSERT_TRUE(unused.Ok()) << unused.Describe();
  EXPECT_EQ(unused.trace, (EvaluatorLines{"ok"}));

  const compilertest::ProgramRun used = compilertest::RunProgram(
      std::wstring(kIncludingTemplate) + L"Function Integer main( )\n\tLater<Integer>( 1 )\n\tReturn 0\nEndFunc\n");
  ASSERT_GE(used.errors.size(), 2u) << used.Describe();
  EXPECT_EQ(used.errors[0].message, "テンプレートのインスタンス化 : Later<Integer>");
  EXPECT_EQ(used.errors[1].message, "'no_such_file.lin' ファイルを開けませんでした。");
}
