// A program builds a sprite tree, moves sprites and draws into a buffer; what it traces is what
// the runtime gave it (pixels read back through the Resource methods the Sprite inherits).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sprite/sprite_program_support.h"

namespace {

using SpriteTraceLines = std::vector<std::string>;

TEST(SpriteTreeProgram, ProgramBuildsATreeAndMovesSprites) {
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(LR"(
Function Integer main( String argument )
	Sprite holder
	Sprite leaf
	Show( "visible ", holder.IsVisible( ) )
	holder.SetVisible( 1 )
	Show( "visible ", holder.IsVisible( ) )
	Show( "add ", holder.AddSprite( 5, leaf ) )
	Show( "priority ", leaf.GetPriority( ) )
	leaf.MovePosition( 12, -7 )
	Point p := static_cast< Point >( leaf.GetPosition( ) )
	Show( "x ", p.x )
	Show( "y ", p.y )
	Show( "buffer ", leaf.CreateSprite( 1, 16, 8 ) )
	Rect r
	r.left := 2
	r.top := 1
	r.right := 5
	r.bottom := 3
	Show( "fill ", leaf.FillRect( r, 4278255360 ) )
	Show( "inside ", leaf.GetPixel( 3, 2 ) )
	Show( "outside ", leaf.GetPixel( 6, 2 ) )
	Show( "detach ", holder.DetachSprite( leaf ) )
	Show( "again ", holder.AddSprite( 1, leaf ) )
	Show( "cycle ", leaf.AddSprite( 0, holder ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Compiled()) << run.Describe();
  // Making an ancestor the child of its descendant stops the program with the method's error.
  EXPECT_EQ(run.failure, "main: Sprite parenting would create a cycle") << run.Describe();
  EXPECT_EQ(run.trace, (SpriteTraceLines{"visible 0", "visible -1", "add 0", "priority 5", "x 12", "y -7", "buffer 0", "fill 0", "inside 4278255360", "outside 4278190080", "detach 0", "again 0"}))
      << run.Describe();
}

TEST(SpriteTreeProgram, AScriptClassDerivedFromSpriteIsAChildLikeAnyOther) {
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(LR"(
Class Panel : Public Sprite
Public
	Integer tag
EndClass
Function Integer main( String argument )
	Sprite holder
	Panel leaf
	Show( "add ", holder.AddSprite( 5, leaf ) )
	Show( "priority ", leaf.GetPriority( ) )
	Show( "detach ", holder.DetachSprite( leaf ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Compiled()) << run.Describe();
  EXPECT_EQ(run.failure, "") << run.Describe();
  EXPECT_EQ(run.trace, (SpriteTraceLines{"add 0", "priority 5", "detach 0"})) << run.Describe();
}

// A sprite id above U+FFFF comes back as the characters the program set.
TEST(SpriteTreeProgram, AnIdAboveTheBasicPlaneComesBackAsItsCharacters) {
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(LR"(
Function Integer main( String argument )
	Sprite leaf
	leaf.SetSpriteID( "a😀𝒇" )
	String id := leaf.GetSpriteID( )
	Show( "length ", id.GetLength( ) )
	Trace( id )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (SpriteTraceLines{"length 3", "a😀𝒇"})) << run.Describe();
}

}  // namespace
