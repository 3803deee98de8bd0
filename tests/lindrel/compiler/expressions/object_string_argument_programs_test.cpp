// Strings that object code hands to naked functions, and naked `const String &` values. A
// naked function's String parameter is the caller's String (objects go to naked functions by
// reference), whichever kind of code calls it: what a naked caller sees, an object caller sees.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/flat_heap.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

// Each callee reads its parameter (a copy, the length) and assigns to it where it may.
constexpr wchar_t kHead[] = LR"(
Function void Note( String s ) objected
	Trace( s )
EndFunc
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Function void Value( String s ) naked
	String c := s
	Note( c )
	NoteId( s.GetLength( ) )
	s := "value"
	Note( s )
EndFunc
Function void Ref( String & s ) naked
	String c := s
	Note( c )
	NoteId( s.GetLength( ) )
	s := "ref"
	s += "+"
	Note( s )
EndFunc
Function void ConstRef( const String & s ) naked
	String c := s
	Note( c )
	NoteId( s.GetLength( ) )
EndFunc
Function void ObjectRef( String & s ) objected
	Ref( s )
EndFunc
String shared := "gl"
Class Holder
Public
	String text
EndClass
Class Naked Box
Public
	Integer n
	Function void Put( String & s ) naked
		Ref( s )
	EndFunc
EndClass
)";

ProgramRun RunMain(const std::wstring& extra, const std::wstring& body) {
  return RunProgram(std::wstring(kHead) + extra + L"Function Integer main( )\n" + body + L"\tReturn 0\nEndFunc\n");
}

}  // namespace

// The callee reads the caller's text and what it assigns is what the caller's variable holds
// afterwards (a `const String &` is only read); a value made for the call takes the assignment
// and the caller's variable keeps its text. Object code and naked code give the same.
TEST(ObjectStringArgumentPrograms, TheCalleeWorksOnTheCallersString) {
  const struct {
    const char* name;
    const wchar_t* call;  // with a String variable `u` holding "ou"
    Lines trace;          // the callee's lines, then `u`
    bool naked;           // naked code writes the call too
  } rows[] = {
      {"String", L"Value( u )", {"ou", "2", "value", "value"}, true},
      {"String &", L"Ref( u )", {"ou", "2", "ref+", "ref+"}, true},
      {"const String &", L"ConstRef( u )", {"ou", "2", "ou"}, true},
      {"String, a value", L"Value( u + \"!\" )", {"ou!", "3", "value", "ou"}, false},
      {"String &, a value", L"Ref( u + \"\" )", {"ou", "2", "ref+", "ou"}, false},
      {"const String &, a literal", L"ConstRef( \"lit\" )", {"lit", "3", "ou"}, true},
  };
  for (const auto& row : rows) {
    const std::wstring call = std::wstring(L"\t") + row.call + L"\n";
    const ProgramRun object = RunMain(L"", L"\tString u := \"ou\"\n" + call + L"\tTrace( u )\n");
    ASSERT_TRUE(object.Ok()) << row.name << " (object caller)\n" << object.Describe();
    EXPECT_EQ(object.trace, row.trace) << row.name << " (object caller)";
    if (!row.naked) continue;
    const ProgramRun naked = RunMain(L"Function void Calls( ) naked\n\tString u := \"ou\"\n" + call +
                                         L"\tNote( u )\nEndFunc\n",
                                     L"\tCalls( )\n");
    ASSERT_TRUE(naked.Ok()) << row.name << " (naked caller)\n" << naked.Describe();
    EXPECT_EQ(naked.trace, row.trace) << row.name << " (naked caller)";
  }
}

// Strings that object code reaches other than as its own local: a global, a member, a String
// parameter that is itself a reference, a member of an object; and a naked member function.
TEST(ObjectStringArgumentPrograms, EveryObjectStringReachesTheCallee) {
  const struct {
    const char* name;
    const wchar_t* body;
    Lines trace;
  } rows[] = {
      {"a global", L"\tRef( shared )\n\tTrace( shared )\n", {"gl", "2", "ref+", "ref+"}},
      {"a reference parameter", L"\tString u := \"ou\"\n\tObjectRef( u )\n\tTrace( u )\n",
       {"ou", "2", "ref+", "ref+"}},
      {"a member", L"\tHolder h\n\th.text := \"mb\"\n\tRef( h.text )\n\tTrace( h.text )\n",
       {"mb", "2", "ref+", "ref+"}},
      {"to a naked member function", L"\tString u := \"ou\"\n\tBox b\n\tb.Put( u )\n\tTrace( u )\n",
       {"ou", "2", "ref+", "ref+"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunMain(L"", row.body);
    ASSERT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
  }
}

// Every call gives back what it was handed: a loop of many calls keeps the heap as it was.
TEST(ObjectStringArgumentPrograms, TheHeapStaysFlatOverManyObjectCalls) {
  const wchar_t* const calls[] = {L"Value( u )", L"Ref( u )", L"ConstRef( u )", L"Value( u + \"\" )",
                                  L"ConstRef( \"lit\" )"};
  for (const wchar_t* call : calls) {
    const auto loop = [&](int times) {
      return RunMain(L"", L"\tString u := \"ou\"\n\tInteger i := 0\n\tWhile i < " + std::to_wstring(times) +
                              L"\n\t\ti := i + 1\n\t\t" + call + L"\n\tEndWhile\n");
    };
    compilertest::ExpectFlatHeap(std::string(call, call + std::wcslen(call)), loop);
  }
}

// A `const String &` in naked code offers the String members that leave it as it is and may be
// passed where a copy is taken; members and parameters that would change it are refused.
TEST(ObjectStringArgumentPrograms, ANakedConstStringOffersWhatLeavesItAsItIs) {
  constexpr wchar_t kCallees[] = LR"(
Function void CopyOf( String s ) objected
	s := "changed"
	Trace( s )
EndFunc
Function void ReadOnly( const String & s ) objected
	Trace( s )
EndFunc
Function void Changes( String & s ) objected
	s := "changed"
EndFunc
Function void NakedValue( String s ) naked
	s := "changed"
EndFunc
)";
  const struct {
    const char* name;
    const wchar_t* statement;  // in the callee, on its parameter `s` ("xyz")
    Lines nonConst;            // through a `String &`
    Lines asConst;             // through a `const String &`; empty when refused
    const char* refusal;       // the compiler's message for the const form
  } rows[] = {
      {"GetLength", L"NoteId( s.GetLength( ) )", {"3"}, {"3"}, nullptr},
      {"Find", L"NoteId( s.Find( \"z\" ) )", {"2"}, {"2"}, nullptr},
      {"Char", L"NoteId( s.Char( 1 ) )", {"121"}, {"121"}, nullptr},
      {"to an object function's String", L"CopyOf( s )\n\tNote( s )", {"changed", "xyz"}, {"changed", "xyz"},
       nullptr},
      {"to an object function's const String &", L"ReadOnly( s )", {"xyz"}, {"xyz"}, nullptr},
      {"MakeUpper", L"s.MakeUpper( )\n\tNote( s )", {"XYZ"}, {}, "適合する String::MakeUpper 関数が見つかりません。"},
      {"an assignment", L"s := \"no\"\n\tNote( s )", {"no"}, {}, "不変オブジェクトへ変更を加えようとしています。"},
      {"to an object function's String &", L"Changes( s )\n\tNote( s )", {"changed"}, {}, "Changes 関数の引数が適合しません"},
      // A naked function's String parameter is the caller's String, not a copy.
      {"to a naked function's String", L"NakedValue( s )\n\tNote( s )", {"changed"}, {}, "NakedValue 関数の引数が適合しません"},
  };
  for (const auto& row : rows) {
    for (const bool asConst : {false, true}) {
      const std::wstring callee = std::wstring(L"Function void F( ") + (asConst ? L"const " : L"") +
                                  L"String & s ) naked\n\t" + row.statement + L"\nEndFunc\n";
      const ProgramRun run = RunMain(kCallees + callee, L"\tF( \"xyz\" )\n");
      const std::string name = std::string(row.name) + (asConst ? " (const)" : "");
      if (asConst && row.refusal != nullptr) {
        ASSERT_FALSE(run.errors.empty()) << name;
        EXPECT_EQ(run.errors[0].message.rfind(row.refusal, 0), 0u) << name << ": " << run.errors[0].message;
        continue;
      }
      ASSERT_TRUE(run.Ok()) << name << "\n" << run.Describe();
      EXPECT_EQ(run.trace, asConst ? row.asConst : row.nonConst) << name;
    }
  }
}
