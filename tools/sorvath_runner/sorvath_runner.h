// Runs one Sorvath script file the way a developer tries a program: compiled into a full
// machine, its words after the file as the global String[] "arguments", its top-level code run
// once at the end of the compile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Sorvath {
class LVirtualMachine;
}

namespace SorvathRunner {

struct Options {
  int64_t timeMs = -1;  // -1: no limit
  // A program whose compile reported an error does not run, unless this is set (the way a
  // host may run what did compile).
  bool runAfterErrors = false;
  std::string file;
  std::vector<std::string> arguments;
  // Makes the program's machine, initialised; empty: a plain machine of the language's own
  // classes. The tool makes it the engine's way, with the engine package.
  std::function<Sorvath::LVirtualMachine *()> makeMachine;
  // Called once the top-level code has run without an uncaught exception, before the program's
  // threads end (the tool runs its frames there); false when the time limit ended it, and the
  // run ends as at its limit.
  std::function<bool()> afterTopLevel;
};

// The usage line.
const char *Usage();

// Where the lines go, each with its line feed. The limit is measured on the machine's clock,
// which tests replace.
struct Sinks {
  std::function<void(const std::string &)> err;
  // What the script prints through Console, as the bytes come; empty: standard output.
  std::function<void(const std::string &)> out;
};

// The words after the program name: options first, then FILE, then its arguments. False with
// the usage line in error.
bool ParseCommandLine(const std::vector<std::string> &words, Options &options, std::string &error);

// Exit codes: 0 when the top-level code ended; 1 for an unreadable file, any compile error (the
// program does not run then) or an uncaught exception (one line "FILE:LINE: Class: message", at the line it was thrown from); 124 when the time
// limit stopped the compile or the run.
int RunFile(const Options &options, const Sinks &sinks);
// The same for a text already read (UTF-8) under the name options.file; null stands for a file
// that could not be read.
int RunSource(const Options &options, const std::string *bytes, const Sinks &sinks);

// The whole tool: parse, run, errors to stderr.
int Main(int argc, char **argv);

}  // namespace SorvathRunner
