// Whole programs on hashes large enough to be held in many pieces: keys filled in scattered
// order and partly removed must read back by position in key order, with OrderIndex,
// FindTagIndex and IsEmpty agreeing, and a copy must hold the same entries.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

TEST(HashPrograms, ScatteredKeysReadBackInKeyOrderAfterRemovals) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer main( )
	Hash h
	Integer i := 0
	While i < 600
		h["n" + ( ( i * 389 ) % 600 ).Format( )] := i
		i += 1
	EndWhile
	i := 0
	While i < 600
		h.Remove( "n" + ( i * 3 ).Format( ) )
		i += 1
	EndWhile
	Trace( h.GetLength( ).Format( ) )
	Integer p := 0
	While p < h.GetLength( )
		Integer v := h[p]
		Trace( p.Format( ) + ":" + h.GetTagName( p ) + "=" + v.Format( ) )
		p += 57
	EndWhile
	Trace( h.OrderIndex( "n5" ).Format( ) + " " + h.OrderIndex( "n3" ).Format( ) + " " + h.FindTagIndex( "n500" ).Format( ) + " " + h.FindTagIndex( "n3" ).Format( ) )
	Hash c := h
	c["a"] := 1
	Integer last := c[c.GetLength( ) - 1]
	Trace( c.GetLength( ).Format( ) + " " + c.GetTagName( 0 ) + " " + c.GetTagName( 1 ) + " " + last.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::map<std::string, int> model;
  for (int i = 0; i < 600; ++i) model["n" + std::to_string(i * 389 % 600)] = i;
  for (int i = 0; i < 600; ++i) model.erase("n" + std::to_string(i * 3));
  auto position = [&](const std::string &key) {
    return std::to_string(std::distance(model.begin(), model.lower_bound(key)));
  };
  Lines expected{std::to_string(model.size())};
  for (size_t p = 0; p < model.size(); p += 57) {
    const auto it = std::next(model.begin(), static_cast<long>(p));
    expected.push_back(std::to_string(p) + ":" + it->first + "=" + std::to_string(it->second));
  }
  expected.push_back(position("n5") + " " + position("n3") + " " + position("n500") + " -1");
  expected.push_back(std::to_string(model.size() + 1) + " a " + model.begin()->first + " " +
                     std::to_string(model.rbegin()->second));
  EXPECT_EQ(run.trace, expected);
}

// The keyed members take a key from any text: a number converted, or one of the hash's own
// String elements, which may be the very element the member removes.
TEST(HashPrograms, KeyedMembersTakeNumbersAndTheHashsOwnElementsAsKeys) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer main( )
	Hash h
	h["12"] := 5
	h["self"] := "self"
	h["x"] := "12"
	Integer k := 12
	Trace( h.FindTagIndex( k ).Format( ) + " " + h.OrderIndex( 13 ).Format( ) + " " + h.FindTagIndex( h["x"] ).Format( ) )
	h.Remove( h["self"] )
	Trace( h.GetLength( ).Format( ) + " " + h.FindTagIndex( "self" ).Format( ) )
	Integer d := h.Detach( h["x"] )
	Trace( d.Format( ) + " " + h.GetLength( ).Format( ) + " " + h.GetTagName( 0 ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"0 1 0", "2 -1", "5 1 x"}));
}
