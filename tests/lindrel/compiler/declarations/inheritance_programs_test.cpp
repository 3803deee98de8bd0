// Whole programs over a chain of classes: what a class inherits answers through its parents
// (override, an overload beside a parent's name, a grandparent's function, a parent's view of
// the object, a body defined after a child class) as the class's own entries would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using Lines = std::vector<std::string>;

namespace {

// A : B : C, the middle one overriding Name and adding an overload of Say; Hello and the
// member `size` are A's.
constexpr wchar_t kChain[] = LR"(
Class A
Public
	Integer size
	Prototype String Name( )
	Prototype String Say( Integer n )
	Prototype String Hello( )
	Prototype Integer Size( )
EndClass
Class B : Public A
Public
	Prototype String Name( )
	Prototype String Say( String s )
EndClass
Class C : Public B
Public
	Prototype void Grow( )
EndClass
Function String A::Name( )
	Return "a"
EndFunc
Function String A::Say( Integer n )
	Return "a says " + n.Format( )
EndFunc
Function Integer A::Size( )
	Return size
EndFunc
Function String B::Name( )
	Return "b"
EndFunc
Function String B::Say( String s )
	Return "b says " + s
EndFunc
Function void C::Grow( )
	size := size + 5
EndFunc
Function Integer Tell( A& x )
	Trace( x.Name( ) )
	x.size := x.size + 1
	Return 0
EndFunc
Function Integer MeasureAsA( A& x )
	Return x.Size( )
EndFunc
)";

// Defined after the classes that inherit it.
constexpr wchar_t kLateBody[] = LR"(
Function String A::Hello( )
	Return "hello from a"
EndFunc
)";

}  // namespace

TEST(InheritancePrograms, InheritedMembersAnswerAsTheClassesOwn) {
  const struct {
    const char* name;
    const wchar_t* main;
    Lines trace;
  } rows[] = {
      {"an override reached through the grandparent",
       L"\tC c\n\tA a\n\tTell( c )\n\tTell( a )\n\tTrace( c.Name( ) )\n", {"b", "a", "b"}},
      {"an overload beside the parent's name",
       L"\tC c\n\tTrace( c.Say( 3 ) )\n\tTrace( c.Say( \"hi\" ) )\n", {"a says 3", "b says hi"}},
      {"the grandparent's function, its body defined after the grandchild",
       L"\tC c\n\tTrace( c.Hello( ) )\n\tB b\n\tTrace( b.Hello( ) )\n", {"hello from a", "hello from a"}},
      {"the object seen as its parent",
       L"\tC c\n\tc.Grow( )\n\tTell( c )\n\tTrace( c.Size( ).Format( ) )\n\tTrace( MeasureAsA( c ).Format( ) )\n",
       {"b", "6", "6"}},
  };
  for (const auto& row : rows) {
    const std::wstring program =
        std::wstring(kChain) + kLateBody + L"Function Integer main( )\n" + row.main + L"\tReturn 0\nEndFunc\n";
    const compilertest::ProgramRun run = compilertest::RunProgram(program.c_str());
    ASSERT_TRUE(run.Ok()) << row.name << ": " << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
    for (const auto& warning : run.warnings) ADD_FAILURE() << row.name << ": " << warning.message;
  }
}
