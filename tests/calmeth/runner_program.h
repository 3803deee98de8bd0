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

}  // namespace CalmethTest
