// A compiler on a fresh module image, fed source line by line, and what it reported.
#pragma once

#include <string>
#include <vector>

#include "lindrel/runtime/image/bvs_execution_image.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

namespace compilertest {

struct Module {
  Module() {
    c.BeginModule(&image, "m");
    c.WarningLevel = 2;
  }
  // Compiles the lines; the messages of errors, in order.
  std::vector<std::string> Errors(const wchar_t* text) {
    c.errors.clear();
    c.Compile(text);
    std::vector<std::string> out;
    for (const Report& r : c.errors) out.push_back(r.message);
    return out;
  }
  // The message of one statement, "" for success.
  std::string Statement(const wchar_t* line) {
    const std::vector<std::string> errors = Errors(line);
    return errors.empty() ? "" : errors.front();
  }
  bool Warned(const std::string& message) const {
    for (const Report& r : c.warnings) {
      if (r.message == message) return true;
    }
    return false;
  }
  BVSExecutionImage image;
  RecordingCompiler c;
};

// Compiles the lines on a fresh module: "" when they compile without an error and warn
// `warning`, else what went otherwise.
inline std::string WarnsWithoutErrors(const wchar_t* text, const std::string& warning) {
  Module m;
  const std::vector<std::string> errors = m.Errors(text);
  if (!errors.empty()) return "error: " + errors.front();
  return m.Warned(warning) ? "" : "no warning: " + warning;
}

}  // namespace compilertest
