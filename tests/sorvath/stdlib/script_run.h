// Runs a Sorvath text through the runner and keeps what it printed and reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sorvath_runner/sorvath_runner.h"

namespace SorvathTest {

struct ScriptRun {
  int exitCode = -1;
  std::string out;
  std::vector<std::string> errors;

  std::string AllErrors() const {
    std::string all;
    for (const auto &line : errors) all += line;
    return all;
  }
};

// timeMs bounds a case whose fault would be a wait that never ends.
inline ScriptRun RunScript(const std::string &source, const char *name = "script.sv", int64_t timeMs = -1) {
  SorvathRunner::Options options;
  options.file = name;
  options.timeMs = timeMs;
  ScriptRun ran;
  SorvathRunner::Sinks sinks;
  sinks.err = [&](const std::string &line) { ran.errors.push_back(line); };
  sinks.out = [&](const std::string &bytes) { ran.out += bytes; };
  ran.exitCode = SorvathRunner::RunSource(options, &source, sinks);
  return ran;
}

// `body` as the body of a function the program calls, then as a block of the top level, each
// after `declarations`: locals of a frame and of the top level's code.
inline std::vector<std::string> InAFunctionAndAtTheTopLevel(const std::string &declarations, const std::string &body) {
  return {declarations + "void f() { " + body + " }\nf();\n", declarations + "{ " + body + " }\n"};
}

}  // namespace SorvathTest
