// The options every script tool shares for its engine: where the program's files come from and
// where it writes, fonts, frames, the time limit and the engine's trace. Each tool parses them
// with ParseToolEngineOption among its own, so the tools accept them alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace RuxalTools {

struct ToolEngineOptions {
  // The program's folder: the game root, read only. Empty: the working directory.
  std::string programFolder;
  // --save DIR: the save root, where scripts write. Empty: a fresh temporary folder, removed at
  // the end.
  std::string saveFolder;
  // --font-dir DIR: the fallback font folder. Empty: the fonts the tests use.
  std::string fontFolder;
  // --out DIR: every window's frames as PNG. Empty: none written.
  std::string outFolder;
  // --frames N: how many frames run once the program's top level has returned. -1: none.
  int64_t frames = -1;
  // --time-ms N: the time limit on the clock. -1: none.
  int64_t timeMs = -1;
  // --trace: the engine's trace lines go to stderr.
  bool trace = false;
  // Whether the tool takes --out and --frames: a tool whose program draws no window (the
  // scenario runner's screens are sprites) leaves them to its own parser, which refuses them.
  bool windowOptions = true;
  // The audio output takes samples only when the tool steps it (ToolEngine::StepAudio), for a
  // tool that runs on a clock of its own; otherwise it takes them at the real rate. Not an
  // option of the command line: the tool's own choice.
  bool steppedAudio = false;
  // The tool's name, which heads the lines it writes to stderr itself.
  std::string toolName = "ruxal_tool";
};

// The exit status of a command line a tool cannot take (an unknown option, a missing value or
// operand), of a program that failed, and of a run its time limit stopped.
constexpr int kExitRefused = 1;
constexpr int kExitTimedOut = 124;

// Reads the shared option at words[i], with its value. True when words[i] is one of them:
// i then names its last word; error is set when the value is missing or malformed.
bool ParseToolEngineOption(const std::vector<std::string> &words, size_t &i, ToolEngineOptions &options,
                           std::string &error);

// Takes the shared options and "--help" (or "-h") out of words, leaving the others in order.
// With untilOperand, only the words before the first that is no option are looked at (the
// words from the program's file on are the program's own). toolOptionsWithValue names the
// tool's own options that take the next word as their value. False with error set for a shared
// option without its value.
bool TakeToolEngineOptions(std::vector<std::string> &words, bool untilOperand,
                           const std::vector<std::string> &toolOptionsWithValue, ToolEngineOptions &options,
                           bool &help, std::string &error);

// The usage lines of the shared options, for a tool's --help (descriptions from column 22, as
// the tools' own options have theirs).
const char *ToolEngineOptionsHelp(bool windowOptions = true);

// "TOOL: unknown option 'WORD'", the line every tool refuses an option with.
std::string UnknownOptionError(const char *tool, const std::string &word);

// A whole, non-negative decimal number of at most 12 digits.
bool ParseToolCount(const std::string &text, int64_t &value);

}  // namespace RuxalTools
