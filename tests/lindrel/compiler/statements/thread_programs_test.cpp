// Script threads seen from whole programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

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
