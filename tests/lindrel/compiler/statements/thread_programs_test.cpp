// Script threads seen from whole programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

// Walk( rounds ): the body, run rounds times, adds to sum, its result.
std::wstring WalkFunction(const std::wstring& body) {
  return LR"(Function Integer Walk( Integer rounds )
	Integer sum := 0
	Integer round := 0
	While round < rounds
)" + body + LR"(		round += 1
	EndWhile
	Return sum
EndFunc
)";
}

// The end of main for the programs whose four workers and main all run Walk( rounds ): the
// workers started, main's own result traced, then each worker's.
std::wstring WalkedTogether(int rounds) {
  const std::wstring n = std::to_wstring(rounds);
  return LR"(	i := 0
	While i < 4
		If workers[ i ].BeginThread( "Walk", )" + n + LR"( ) != 0
			Return 1
		EndIf
		i += 1
	EndWhile
	Integer mine := Walk( )" + n + LR"( )
	Trace( mine.Format( ) )
	i := 0
	While i < 4
		Integer theirs := workers[ i ].GetThreadResult( )
		Trace( theirs.Format( ) )
		i += 1
	EndWhile
	Return 0
EndFunc
)";
}

}  // namespace

TEST(ThreadPrograms, EndedThreadsGiveTheirPlaceBack) {
  // 65 Thread objects, all alive to the end, each begun after the one before it ended: more
  // than may run at once, never more than one running.
  std::wstring source = L"Thread workers[ 65 ]\n"
                        L"Integer sum\n"
                        L"Function Integer Work( Integer n )\n\tsum := sum + n\n\tReturn 0\nEndFunc\n"
                        L"Function Integer main( )\n"
                        L"\tInteger i := 0\n"
                        L"\tWhile i < 65\n"
                        L"\t\tIf workers[ i ].BeginThread( \"Work\", i ) != 0\n"
                        L"\t\t\tTrace( \"refused \" + i.Format( ) )\n\t\t\tReturn 1\n\t\tEndIf\n"
                        L"\t\tworkers[ i ].GetThreadResult( )\n"
                        L"\t\ti := i + 1\n"
                        L"\tEndWhile\n"
                        L"\tTrace( sum.Format( ) )\n"
                        L"\tReturn 0\nEndFunc\n";
  const ProgramRun run = RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"2080"}));
}

TEST(ThreadPrograms, ThreadsReadingTheSameGlobalsTogetherSeeTheSameValues) {
  // Four script threads and main walk one global Array and one global Hash at the same time:
  // every element read links a reference to an element the others link to as well.
  const std::wstring source = LR"(
Option loose type
Thread workers[ 4 ]
Array values
Hash names
)" + WalkFunction(LR"(		Integer i := 0
		While i < 64
			sum := ( sum + values[ i ] + names[ "k" + ( i % 8 ).Format( ) ] ) % 1000003
			i += 1
		EndWhile
)") + LR"(Function Integer main( )
	Integer i := 0
	While i < 64
		values.Push( i * 3 )
		i += 1
	EndWhile
	i := 0
	While i < 8
		names[ "k" + i.Format( ) ] := i
		i += 1
	EndWhile
)" + WalkedTogether(150);
  const ProgramRun run = RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 5u) << run.Describe();
  // 150 rounds of (0 + 3 + ... + 189) + 8 times (0 + ... + 7).
  const std::string expected = std::to_string((150 * (6048 + 8 * 28)) % 1000003);
  for (const std::string& line : run.trace) EXPECT_EQ(line, expected);
}

TEST(ThreadPrograms, ThreadsReadingALargeHashTogetherFindTheSamePositions) {
  // A Hash of many chunks, filled from its last key down, so that the first positions of its
  // chunks are still to be counted when four script threads and main read it by key and by
  // position at the same time.
  const std::wstring source = LR"(
Option loose type
Thread workers[ 4 ]
Hash names
)" + WalkFunction(LR"(		Integer i := round % 7
		While i < 2000
			Integer byKey := names[ "k" + ( 10000 + i ).Format( ) ]
			Integer byPosition := names[ i ]
			sum := ( sum + byKey * 3 + byPosition + names.FindTagIndex( "k" + ( 10000 + i ).Format( ) ) ) % 1000003
			i += 97
		EndWhile
)") + LR"(Function Integer main( )
	Integer i := 1999
	While i >= 0
		names[ "k" + ( 10000 + i ).Format( ) ] := i
		i -= 1
	EndWhile
)" + WalkedTogether(40);
  const ProgramRun run = RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 5u) << run.Describe();
  // Key k(10000 + i) holds i and sits at position i.
  long long sum = 0;
  for (int round = 0; round < 40; ++round) {
    for (int i = round % 7; i < 2000; i += 97) sum = (sum + i * 3 + i + i) % 1000003;
  }
  for (const std::string& line : run.trace) EXPECT_EQ(line, std::to_string(sum));
}

TEST(ThreadPrograms, AThreadWhoseBodyDropsItsOwnObjectRunsToItsEnd) {
  // The body removes the array element that is its own Thread object, then goes on running
  // and tracing: the object goes when the body ends, never under it. Main learns of the end
  // through a mutex the body holds to its end, as the Thread object is gone by then.
  const std::wstring source = WalkFunction(L"\t\tsum += round\n") + LR"(
Thread workers[ 2 ]
ThreadEvent started
ThreadMutex running
Function Integer Body( )
	running.Wait( )
	started.Set( )
	workers.Remove( 0, 1 )
	Integer walked := Walk( 200 )
	Trace( "after " + walked.Format( ) )
	Return 0
EndFunc
Function Integer main( )
	started.Create( )
	running.Create( )
	If workers[ 0 ].BeginThread( "Body" ) != 0
		Return 1
	EndIf
	started.Wait( )
	Integer waited := running.Wait( )
	Trace( "waited " + waited.Format( ) )
	Return 0
EndFunc
)";
  const ProgramRun run = RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"after 19900", "waited 0"})) << run.Describe();
}

TEST(ThreadPrograms, AThreadMutexHeldAtTheBodysEndIsGivenBack) {
  // The worker takes the mutex twice and ends without giving it back, once by returning and
  // once by failing: the mutex is free for main afterwards, as if the worker had let go.
  const std::wstring source = LR"(
Thread worker
ThreadMutex guard
Function Integer Hold( Integer fail )
	guard.Wait( )
	guard.Wait( )
	If fail != 0
		Integer broken := 1 / ( fail - fail )
	EndIf
	Return 0
EndFunc
Function Integer main( )
	guard.Create( )
	Integer fail := 0
	While fail < 2
		If worker.BeginThread( "Hold", fail ) != 0
			Return 1
		EndIf
		worker.GetThreadResult( )
		Integer taken := guard.Wait( 5000 )
		Trace( "taken " + taken.Format( ) )
		guard.Reset( )
		fail += 1
	EndWhile
	Return 0
EndFunc
)";
  const ProgramRun run = RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::vector<std::string> taken;  // the failed run's report is traced as well
  for (const std::string& line : run.trace) {
    if (line.rfind("taken ", 0) == 0) taken.push_back(line);
  }
  EXPECT_EQ(taken, (std::vector<std::string>{"taken 0", "taken 0"})) << run.Describe();
}

TEST(ThreadPrograms, AThreadThatDroppedItsObjectEndsWithTheGame) {
  // Nothing holds the thread once its body has dropped its object: main's end stops it and
  // waits for it, as it does a thread held by a global, before the image goes.
  const std::wstring source = WalkFunction(L"\t\tsum += round\n") + LR"(
Thread workers[ 1 ]
ThreadEvent started
Integer laps
Function Integer Body( )
	workers.Remove( 0, 1 )
	started.Set( )
	While laps >= 0
		laps += Walk( 50 ) % 2 + 1
	EndWhile
	Return 0
EndFunc
Function Integer main( )
	started.Create( )
	If workers[ 0 ].BeginThread( "Body" ) != 0
		Return 1
	EndIf
	started.Wait( )
	Trace( "main ends" )
	Return 0
EndFunc
)";
  const ProgramRun run = RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"main ends"})) << run.Describe();
}
