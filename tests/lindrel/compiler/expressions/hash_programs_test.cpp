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

// A Hash's element by a text key is found once by its key wherever the Hash lives (a local, a
// global, a class object's member, an Array's element, a reference parameter, a copy, a call's
// result), and by a constant member name; the element by the key's position (FindTagIndex, then
// the integer subscript) goes the general way. Both must agree, and agree with a model: entries
// made by a store, a += on an element, a typed Hash's element made from its template when
// first read, keys joined from parts.
TEST(HashPrograms, KeyedElementsAgreeWhereverTheHashLivesAndWithTheirPositions) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Class Box
Public
	Hash h
EndClass
Hash g
Function Hash Made( String k )
	Hash m
	m[k] := 7
	m[k + "2"] := 9
	Return m
EndFunc
Function Integer Bump( Hash& t, String k, Integer by )
	t[k] += by
	t[k + ".n"] := t[k] * 2
	Return t[k + ".n"]
EndFunc
Function Integer CopyLength( Hash t, String k )
	t[k + ".copy"] := 1
	Return t.GetLength( )
EndFunc
Function String Walk( Hash& t )
	String out := ""
	Integer i := 0
	While i < t.GetLength( )
		Integer v := t[i]
		out := out + t.GetTagName( i ) + "=" + v.Format( ) + ";"
		i += 1
	EndWhile
	Return out
EndFunc
Function String Fill( Hash& t, Integer rounds )
	Integer i := 0
	Integer sum := 0
	Integer same := 0
	While i < rounds
		String k := "k" + ( ( i * 5 ) % 7 ).Format( )
		t[k] := i * 3
		t[k + "s"] := t[k] + 1
		t.gold := i
		t.gold += t[k]
		sum := sum + t[k + "s"] + t.gold
		If t[k] == t[t.FindTagIndex( k )] && t[k + "s"] == t[t.FindTagIndex( k + "s" )] && t.gold == t[t.FindTagIndex( "gold" )]
			same += 1
		EndIf
		t[t.FindTagIndex( k )] += 1
		t[k] -= 1
		i += 1
	EndWhile
	Return same.Format( ) + " " + sum.Format( ) + " " + Bump( t, "k3", 4 ).Format( ) + " " + CopyLength( t, "k1" ).Format( ) + " " + t.GetLength( ).Format( )
EndFunc
Function Integer main( )
	Hash h
	Box o
	Hash hs[2]
	Trace( Fill( h, 30 ) + " " + Walk( h ) )
	Trace( Fill( g, 30 ) + " " + Walk( g ) )
	Trace( Fill( o.h, 30 ) + " " + Walk( o.h ) )
	Trace( Fill( hs[1], 30 ) + " " + Walk( hs[1] ) )
	Integer i := 0
	Integer sum := 0
	While i < 20
		String k := "k" + ( i % 6 ).Format( )
		h[k] := i
		g[k + "g"] := h[k] + h[h.FindTagIndex( k )]
		o.h[k] := g[k + "g"]
		hs[1][k] := o.h[k] + 1
		sum := sum + h[k] * 1000 + h[h.FindTagIndex( k )] * 100 + g[k + "g"] * 10 + o.h[k] + hs[1][k]
		i += 1
	EndWhile
	Trace( sum.Format( ) + " " + Walk( h ) + " " + Walk( o.h ) )
	Trace( Made( "q" )["q"].Format( ) + " " + Made( "q" )["q2"].Format( ) + " " + Made( "r" ).GetLength( ).Format( ) )
	Hash<Integer> typed
	Integer zero := typed["none"]
	typed["a"] += 5
	typed.b += 2
	Integer a := typed[typed.FindTagIndex( "a" )]
	Trace( zero.Format( ) + " " + a.Format( ) + " " + typed.b.Format( ) + " " + typed.GetTagName( 1 ) + " " + typed.GetLength( ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // The model of Fill on an empty Hash.
  std::map<std::string, long> t;
  long sum = 0;
  for (int i = 0; i < 30; ++i) {
    const std::string k = "k" + std::to_string(i * 5 % 7);
    t[k] = i * 3;
    t[k + "s"] = t[k] + 1;
    t["gold"] = i;
    t["gold"] += t[k];
    sum += t[k + "s"] + t["gold"];
  }
  t["k3"] += 4;
  t["k3.n"] = t["k3"] * 2;
  const std::string bumped = std::to_string(t["k3.n"]);
  const std::string copyLength = std::to_string(t.size() + 1);
  auto walk = [](const std::map<std::string, long> &m) {
    std::string out;
    for (const auto &[key, value] : m) out += key + "=" + std::to_string(value) + ";";
    return out;
  };
  const std::string filled = "30 " + std::to_string(sum) + " " + bumped + " " + copyLength + " " + std::to_string(t.size()) +
                             " " + walk(t);
  std::map<std::string, long> h = t, o = t;
  long second = 0;
  for (int i = 0; i < 20; ++i) {
    const std::string k = "k" + std::to_string(i % 6);
    h[k] = i;
    o[k] = 2 * i;
    second += i * 1000 + i * 100 + 2 * i * 10 + 2 * i + 2 * i + 1;
  }
  const Lines expected{filled,
                       filled,
                       filled,
                       filled,
                       std::to_string(second) + " " + walk(h) + " " + walk(o),
                       "7 9 2",
                       "0 5 2 b 3"};
  EXPECT_EQ(run.trace, expected) << run.Describe();
}
