// The self-checking programs of tests/fixtures/rxs2/, one a class family, run as the command
// line tool runs them: each ends with 0, or with 1 and the check that failed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "memory_streams.h"
#include "tools/rxs2_runner/rxs2_runner.h"

namespace {

TEST(RxsClassFixtures, EachProgramPassesItsChecks) {
  // The date program reads its fields in UTC+9; the forms program writes memory files.
  setenv("TZ", "JST-9", 1);
  tzset();
  const char *programs[] = {"array", "dictionary", "exception", "math", "pack", "regexp", "date", "forms"};
  for (const char *name : programs) {
    rxs2test::InstallMemoryStreams();
    std::vector<std::string> err;
    RXS::tRxs2RunOptions options;
    options.Err = [&](const std::string &s) { err.push_back(s); };
    options.Out = [](const std::string &) {};
    std::string path = std::string(RUXAL_FIXTURE_DIR) + "/rxs2/" + name + ".rxs";
    EXPECT_EQ(RXS::RunRxs2Program({"--time-ms", "10000", path}, options), 0) << name;
    std::string lines;
    for (const std::string &line : err) lines += line + "\n";
    EXPECT_TRUE(err.empty()) << name << ":\n" << lines;
    EXPECT_EQ(rxs2test::Files().open, 0) << name;
  }
  rxs2test::RemoveMemoryStreams();
  unsetenv("TZ");
  tzset();
}

}  // namespace
