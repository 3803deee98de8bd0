// A hit test handler that lets go of sprites while the engine asks the children of their parent in
// turn: the program keeps each of the children a, b, c, d (asked in that order) in an Array of
// its own, and b's handler empties some of them. Every child still there is asked once, in
// order; the sanitizer build reports any use of one that ended.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sprite/sprite_program_support.h"

namespace {

using HitWalkTraceLines = std::vector<std::string>;

struct HitWalkRow {
  const char *name;
  const wchar_t *drop;  // what b's handler does, on its first call
  HitWalkTraceLines trace;
};

void PrintTo(const HitWalkRow &row, std::ostream *out) { *out << row.name; }

class SpriteHitWalkProgram : public ::testing::TestWithParam<HitWalkRow> {};

const HitWalkRow kHitWalkRows[] = {
    {"AnEarlierSibling", L"ka.Remove( 0 )\n", {"test a", "test b", "test c", "test d"}},
    {"Itself", L"kb.Remove( 0 )\n", {"test a", "test b", "test c", "test d"}},
    {"TheNextSibling", L"kc.Remove( 0 )\n", {"test a", "test b", "test d"}},
    {"EveryOtherSibling", L"kd.Remove( 0 )\n\t\t\tkc.Remove( 0 )\n\t\t\tka.Remove( 0 )\n", {"test a", "test b"}},
};

TEST_P(SpriteHitWalkProgram, EveryChildLeftIsAskedOnce) {
  const HitWalkRow &row = GetParam();
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(std::wstring(spritetest::kSpriteCallbackInterfaces) + LR"(
Class Asker : Public SpriteHitTestProcedure
Public
	String name
	Function virtual Integer HitTest( Reference s, Integer x, Integer y )
		Trace( "test " + name )
		Return 0
	EndFunc
EndClass
Class Dropper : Public SpriteHitTestProcedure
Public
	Array ka
	Array kb
	Array kc
	Array kd
	Integer dropped
	Function virtual Integer HitTest( Reference s, Integer x, Integer y )
		Trace( "test b" )
		If dropped == 0
			dropped := 1
			)" + row.drop + LR"(
		EndIf
		Return 0
	EndFunc
EndClass
Function Integer main( String argument )
	Dropper dropper
	Asker askA
	Asker askC
	Asker askD
	Sprite root
	Sprite a
	Sprite b
	Sprite c
	Sprite d
	askA.name := "a"
	askC.name := "c"
	askD.name := "d"
	root.SetVisible( 1 )
	dropper.ka.Push( a )
	dropper.kb.Push( b )
	dropper.kc.Push( c )
	dropper.kd.Push( d )
	root.AddSprite( 1, dropper.ka[0] )
	root.AddSprite( 2, dropper.kb[0] )
	root.AddSprite( 3, dropper.kc[0] )
	root.AddSprite( 4, dropper.kd[0] )
	dropper.ka[0].SetVisible( 1 )
	dropper.kb[0].SetVisible( 1 )
	dropper.kc[0].SetVisible( 1 )
	dropper.kd[0].SetVisible( 1 )
	dropper.ka[0].SetHitTestProcedure( askA )
	dropper.kb[0].SetHitTestProcedure( dropper )
	dropper.kc[0].SetHitTestProcedure( askC )
	dropper.kd[0].SetHitTestProcedure( askD )
	Trace( "found [" + root.GetSpriteAtPoint( 1, 1 ) + "]" )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  HitWalkTraceLines expected = row.trace;
  expected.push_back("found []");
  EXPECT_EQ(run.trace, expected) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(Drops, SpriteHitWalkProgram, ::testing::ValuesIn(kHitWalkRows),
                         [](const ::testing::TestParamInfo<HitWalkRow> &info) { return std::string(info.param.name); });

}  // namespace
