// Whole programs on elements reached through a container's operand: the element a step finds
// is pushed in the operand the container came in, so each read, store, member call and reference
// argument must reach the element itself, in every place a container lives, and the container
// must be left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

using Lines = std::vector<std::string>;

// Elements of a local Array, a global one, a class object's member arrays (from outside and in
// its own method), an Array of Hashes by key and by position, and a function's own Array that
// goes with each call: swapped through reference parameters, joined and stored back, counted
// through a member, added to through an Integer reference; the whole against a model.
TEST(ElementOperandPrograms, ElementsReachedThroughTheirContainersOperandAreTheElementsThemselves) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Option loose type
Class Shelf
Public
	String items[6]
	Integer counts[6]
	Function Integer Tally( Integer i, String s )
		items[i] := items[i] + s
		counts[i] += items[i].GetLength( )
		Return counts[i]
	EndFunc
EndClass
String gnames[6]
Function void Swap( String& x, String& y )
	String t := x
	x := y
	y := t
EndFunc
Function void Add( Integer& v, Integer by )
	v += by
EndFunc
Function String Round( Integer n )
	String own[6]
	Integer i := 0
	While i < 6
		own[i] := "r" + ( ( n + i ) % 4 ).Format( )
		i += 1
	EndWhile
	Swap( own[0], own[5] )
	Return own[0] + own[5] + own[2].GetLength( ).Format( )
EndFunc
Function Integer main( )
	String names[6]
	Shelf o
	Hash hs[2]
	Integer i := 0
	While i < 6
		names[i] := "n" + i.Format( )
		gnames[i] := names[i] + "g"
		o.items[i] := gnames[i] + "o"
		hs[1]["k" + i.Format( )] := i * 10
		i += 1
	EndWhile
	Integer turn := 0
	Integer sum := 0
	String out := ""
	While turn < 12
		Integer a := turn % 6
		Integer b := ( turn * 5 + 1 ) % 6
		Swap( names[a], names[b] )
		Swap( gnames[a], o.items[b] )
		names[a] := names[a] + "."
		sum := sum + names[a].GetLength( ) + gnames[b].GetLength( ) + o.Tally( a, names[b] )
		Add( hs[1]["k" + a.Format( )], turn )
		Add( o.counts[b], hs[1][b] )
		out := out + Round( turn )
		turn += 1
	EndWhile
	String counts := ""
	String walk := ""
	String n := ""
	String g := ""
	String t := ""
	i := 0
	While i < 6
		n := n + names[i] + ","
		g := g + gnames[i] + ","
		t := t + o.items[i] + ","
		counts := counts + o.counts[i].Format( ) + ","
		walk := walk + hs[1].GetTagName( i ) + "=" + hs[1][i].Format( ) + ","
		i += 1
	EndWhile
	Trace( n )
	Trace( g )
	Trace( t )
	Trace( counts + " " + walk + " " + hs[0].GetLength( ).Format( ) )
	Trace( sum.Format( ) + " " + out )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::vector<std::string> names(6), gnames(6), items(6);
  std::vector<long> counts(6, 0);
  std::map<std::string, long> hash;
  for (int i = 0; i < 6; ++i) {
    names[i] = "n" + std::to_string(i);
    gnames[i] = names[i] + "g";
    items[i] = gnames[i] + "o";
    hash["k" + std::to_string(i)] = i * 10;
  }
  long sum = 0;
  std::string out;
  for (int turn = 0; turn < 12; ++turn) {
    const int a = turn % 6, b = (turn * 5 + 1) % 6;
    std::swap(names[a], names[b]);
    std::swap(gnames[a], items[b]);
    names[a] += ".";
    items[a] += names[b];
    counts[a] += static_cast<long>(items[a].size());
    sum += static_cast<long>(names[a].size() + gnames[b].size()) + counts[a];
    hash["k" + std::to_string(a)] += turn;
    counts[b] += hash["k" + std::to_string(b)];
    std::vector<std::string> own(6);
    for (int i = 0; i < 6; ++i) own[i] = "r" + std::to_string((turn + i) % 4);
    std::swap(own[0], own[5]);
    out += own[0] + own[5] + std::to_string(own[2].size());
  }
  auto joined = [](const std::vector<std::string> &list) {
    std::string s;
    for (const auto &item : list) s += item + ",";
    return s;
  };
  std::string countLine, walk;
  for (int i = 0; i < 6; ++i) countLine += std::to_string(counts[i]) + ",";
  for (const auto &[key, value] : hash) walk += key + "=" + std::to_string(value) + ",";
  const Lines expected{joined(names), joined(gnames), joined(items), countLine + " " + walk + " 0",
                       std::to_string(sum) + " " + out};
  EXPECT_EQ(run.trace, expected) << run.Describe();
}

}  // namespace
