// A program text run through the runner's own code, as a developer's file would be: written
// to a file of the test's temporary folder, then run by RunFile.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tools/calmeth_runner/calmeth_runner.h"

namespace CalmethTest {

struct RunnerResult {
  int exitCode;
  std::string errors;
};

inline RunnerResult RunProgramText(const std::string &source, int64_t timeMs = -1) {
  // A name of this process's own: test processes run side by side.
  static int serial = 0;
  const std::string path = ::testing::TempDir() + "calmeth_program_" + std::to_string(getpid()) + "_" +
                           std::to_string(++serial) + ".cm";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << source;
  }
  CalmethRunner::Options options;
  options.file = path;
  options.timeMs = timeMs;
  RunnerResult result;
  result.exitCode = CalmethRunner::RunFile(options, result.errors);
  std::remove(path.c_str());
  return result;
}

// A fixture program run by the tool itself, in a process of its own: its standard output
// (with its standard error after "2>&1" as redirect) and its wait status.
inline std::string RunToolOnFixture(const char *fixture, const char *redirect, int &status) {
  const std::string command =
      std::string(RUXAL_CALMETH_TOOL) + " " + RUXAL_FIXTURE_DIR + "/calmeth/" + fixture + " " + redirect;
  std::string out;
  FILE *pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char chunk[256];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
  status = ::pclose(pipe);
  return out;
}

}  // namespace CalmethTest
