// Runs one Calmeth script file the way a developer tries a program: its top level in a full
// machine, its words after the file as the String[] "arguments", its result as the exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Calmeth {
class CMContext;
class CMVirtualMachine;
}  // namespace Calmeth

namespace CalmethRunner {

struct Options {
  int64_t timeMs = -1;  // -1: no limit
  std::string file;
  std::vector<std::string> arguments;
  // The program's folder is the only file root, read only; false: the roots the caller
  // installed apply (the tool's engine set-up).
  bool ownRoots = true;
  // Called once the top level has returned, before the script threads end (the tool runs its
  // frames there); false when the time limit ended it, and the run ends as at its limit.
  std::function<bool()> afterTopLevel;
};

// The usage line.
const char *Usage();

// The words after the program name: options first, then FILE, then its arguments. False with
// the usage line in error.
bool ParseCommandLine(const std::vector<std::string> &words, Options &options, std::string &error);

// Exit codes: 0 normal end; after "return v;" the low 8 bits of v's integer form; 1 when the
// file does not open or compile or an exception is left (one "NAME:LINE:COLUMN: MESSAGE" line
// per error in errors), also when a script thread could not be stopped at the end; 124 when
// the time limit stopped it.
int RunFile(const Options &options, std::string &errors);

// Why a script did not run to its end, one "NAME:LINE:COLUMN: MESSAGE" line per error: the
// machine's compile errors when it did not compile, else the exception its run left pending;
// empty when it ran to its end. FILE names the script where the machine knows no place.
std::string DescribeFailure(Calmeth::CMVirtualMachine &machine, Calmeth::CMContext *ctx, bool compiled,
                            const std::string &file);

// Runs parsed options as the tool does: UTF-8 console, a program that ignores its stop ended a
// second after the limit, the errors to stderr.
int RunMain(const Options &options);

// The whole tool: parse, then RunMain.
int Main(int argc, char **argv);

}  // namespace CalmethRunner
