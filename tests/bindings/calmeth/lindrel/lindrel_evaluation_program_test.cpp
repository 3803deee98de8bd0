// A compiled Lindrel game script that runs Calmeth text through String.Execute: the text reads
// the game's menu entries through the view, writes one back, calls the game's own member
// functions, and its values and errors come back to the game.
#include <string>
#include <vector>

#include "tests/bindings/calmeth/bindings_fixture.h"
#include "tests/lindrel/compiler/support/whole_program.h"

namespace CalmethBindingsTest {
namespace {

using Lines = std::vector<std::string>;

TEST(LindrelEvaluationPrograms, AGameScriptReadsAndWritesItsMenuThroughCalmeth) {
  ASSERT_TRUE(kEngineHooksInstalled);
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"lin(
Option loose type
Array menu
String title := "Title"
Class Counter
Public
	Integer value
	Prototype Integer Add( Integer n )
	Prototype void Reset( )
EndClass
Function Integer Counter::Add( Integer n )
	value := value + n
	Return value
EndFunc
Function void Counter::Reset( )
	value := 0
EndFunc
Counter counter
Function Integer main( String argument )
	menu.Push( "Start" )
	menu.Push( "Load" )
	menu.Push( "Quit" )
	String error
	String text
	String script := "menu[0] + menu[2]"
	text := script.Execute( error )
	Trace( text )
	script := "menu[1] = menu[2]"
	script.Execute( error )
	Trace( menu[1] )
	script := "menu.GetLength() * 10"
	Integer n := script.Execute( error )
	Trace( n.Format( ) )
	script := "counter.Add(5) + counter.Add(2)"
	n := script.Execute( error )
	Trace( n.Format( ) )
	Trace( counter.value.Format( ) )
	script := "counter.Reset()"
	script.Execute( error )
	Trace( counter.value.Format( ) )
	script := "title.GetLength() == 5"
	n := script.Execute( error )
	Trace( n.Format( ) )
	script := "menu.Nothing()"
	script.Execute( error )
	Trace( error )
	Return 0
EndFunc
)lin");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"StartQuit", "Quit", "30", "12", "7", "0", "-1", "Nothing メンバが見つかりません"}))
      << run.Describe();
}

// Calmeth adds keys to a game's hash as the game's own store does, and calls the members that
// take any number of arguments; a refused store leaves the hash as it was.
TEST(LindrelEvaluationPrograms, CalmethAddsKeysToAGamesHashAndCallsItsVariadicMembers) {
  ASSERT_TRUE(kEngineHooksInstalled);
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"lin(
Option loose type
Array menu
Hash table
Function Integer main( String argument )
	menu.Push( "Start" )
	menu.Push( "Load" )
	menu.Push( "Quit" )
	table["alpha"] := 1
	String error
	String script := "table[\"gamma\"] = 42"
	script.Execute( error )
	Integer n := table["gamma"]
	Trace( n.Format( ) )
	script := "table.delta = table.alpha + 6"
	script.Execute( error )
	n := table["delta"]
	Trace( n.Format( ) )
	script := "table[\"epsilon\"] = [1]"
	script.Execute( error )
	Trace( error )
	n := table.GetLength( )
	Trace( n.Format( ) )
	script := "menu.Remove(0, 1)"
	script.Execute( error )
	Trace( menu[0] )
	n := menu.GetLength( )
	Trace( n.Format( ) )
	Return 0
EndFunc
)lin");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"42", "7", "変換できないオブジェクトです", "3", "Load", "2"})) << run.Describe();
}

// Text above U+FFFF crosses the view as the characters it is: Calmeth's string equals the
// game's, finds the game's hash key written with the same characters, stores under it, and a
// text Calmeth stores is the game's text of those characters.
TEST(LindrelEvaluationPrograms, TextAboveTheBasicPlaneCrossesAsItsCharacters) {
  ASSERT_TRUE(kEngineHooksInstalled);
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"lin(
Option loose type
Hash table
String title := "𝒇😀"
Function Integer main( String argument )
	table["𝒇"] := 7
	String error
	Integer n
	String script := "title == \"𝒇😀\""
	n := script.Execute( error )
	Trace( n.Format( ) )
	script := "table[\"𝒇\"] == 7"
	n := script.Execute( error )
	Trace( n.Format( ) )
	script := "table[\"𝒇\"] = 9"
	script.Execute( error )
	n := table.GetLength( )
	Trace( n.Format( ) )
	n := table["𝒇"]
	Trace( n.Format( ) )
	script := "title = \"a😀\""
	script.Execute( error )
	n := title.GetLength( )
	Trace( n.Format( ) )
	Trace( title )
	Return 0
EndFunc
)lin");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"-1", "-1", "1", "9", "2", "a😀"})) << run.Describe();
}

// The error argument is emptied once the text has run, not before: a text that is its own
// error argument runs, and a text may read the argument's old text; an exception's text then
// replaces it.
TEST(LindrelEvaluationPrograms, TheErrorArgumentIsEmptiedAfterTheTextRan) {
  ASSERT_TRUE(kEngineHooksInstalled);
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"lin(
Option loose type
String note := "kept"
Function Integer main( String argument )
	String script := "6 * 7"
	Integer n := script.Execute( script )
	Trace( n.Format( ) )
	Trace( "[" + script + "]" )
	script := "note + \"!\""
	String text := script.Execute( note )
	Trace( text )
	Trace( "[" + note + "]" )
	script := "note = \"written\""
	script.Execute( note )
	Trace( "[" + note + "]" )
	note := "old"
	script := "menu.Nothing()"
	script.Execute( note )
	Trace( note )
	Return 0
EndFunc
)lin");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"42", "[]", "kept!", "[]", "[]", "未定義シンボル 'menu'"})) << run.Describe();
}

// An error argument that is no String is passed over and the text runs; a second argument is
// refused before anything runs.
TEST(LindrelEvaluationPrograms, AnArgumentThatIsNoStringIsIgnoredAndTwoAreRefused) {
  ASSERT_TRUE(kEngineHooksInstalled);
  const struct {
    const wchar_t *call;
    Lines trace;
    const char *failure;
  } rows[] = {
      {L"script.Execute( 5 )", {"ran"}, ""},
      {L"script.Execute( note, note )", {}, "関数の引数の数が一致しません。"},
  };
  for (const auto &row : rows) {
    const std::wstring source = std::wstring(LR"lin(
Option loose type
String note := "kept"
Function Integer main( String argument )
	String script := "note = \"ran\""
	)lin") + row.call + LR"lin(
	Trace( note )
	Return 0
EndFunc
)lin";
    const compilertest::ProgramRun run = compilertest::RunProgram(source.c_str());
    ASSERT_TRUE(run.Compiled()) << run.Describe();
    EXPECT_NE(run.failure.find(row.failure), std::string::npos) << run.Describe();
    EXPECT_EQ(run.failure.empty(), row.failure[0] == 0) << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << run.Describe();
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
