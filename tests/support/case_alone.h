// A case that needs what only a fresh process has (a process-wide switch that an earlier case of
// the same binary threw for good, such as values or objects shared between threads) runs again
// alone in a new process of this binary when it finds the switch thrown, and takes that run's
// outcome as its own. ctest runs every case in a process of its own, so this matters when a
// whole binary runs in one process (the sanitizer runs, a developer's run of the binary).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char **environ;

namespace case_alone {

constexpr char kChildMark[] = "RUXAL_CASE_ALONE";

// The current case run alone in a new process: a failure of this case when that run fails (with
// its output), or when this already is such a run (the switch was thrown in a fresh process).
inline void RunThisCaseInAFreshProcess(const char *why) {
  const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return;
  if (std::getenv(kChildMark) != nullptr) {
    ADD_FAILURE() << why << ", even in a process of its own";
    return;
  }
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::string self = "/proc/self/exe";
  std::vector<char *> argv = {self.data(), filter.data(), nullptr};
  std::vector<std::string> variables;
  for (char **e = environ; *e != nullptr; ++e) variables.emplace_back(*e);
  variables.emplace_back(std::string(kChildMark) + "=1");
  std::vector<char *> envp;
  for (std::string &v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0) << "cannot make a pipe for the fresh run";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    FAIL() << "cannot start a fresh run of this case: " << spawned;
  }
  std::string output;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(ends[0], chunk, sizeof chunk);
    if (got > 0) {
      output.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                      output.find("[  PASSED  ] 1 test") != std::string::npos;
  EXPECT_TRUE(passed) << why << "; the case run alone in a fresh process failed:\n" << output;
}

}  // namespace case_alone

// At the top of a case (or where its precondition is first read): when the condition holds, the
// case runs alone in a fresh process and this run of it ends here.
#define RUN_ALONE_IF(condition, why)                   \
  do {                                                \
    if (condition) {                                  \
      case_alone::RunThisCaseInAFreshProcess(why);    \
      return;                                         \
    }                                                 \
  } while (0)
