/*
 * Sorts a script tool's command line into settings for its engine and words left to the tool.
 * TakeToolEngineOptions walks the words and offers them in turn to ParseToolEngineOption, which
 * stores a value through a pointer into the options, moves the index past it, and reports a bad
 * value through the error text alone. ToolEngineOptionsHelp holds the matching usage text.
 */
#include "tools/engine_setup/tool_engine_options.h"

#include <algorithm>
#include <string>

namespace RuxalTools {

// value is written only on success, so a caller's default survives bad text. Twelve digits, at
// most 999999999999, cannot overflow the 64-bit sum. Signs and spaces are refused; "007" reads as
// 7.
bool ParseToolCount(const std::string &text, int64_t &value) {
  if (text.empty() || text.size() > 12) return false;
  int64_t read = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    read = read * 10 + (c - '0');
  }
  value = read;
  return true;
}

bool ParseToolEngineOption(const std::vector<std::string> &words, size_t &i, ToolEngineOptions &options,
                           std::string &error) {
  const std::string &word = words[i];
  if (word == "--trace") {
    options.trace = true;
    return true;
  }
  // Without window options, --out and --frames match neither pointer below, so they come back as
  // not shared, with i unmoved.
  const bool windows = options.windowOptions;
  std::string *folder = word == "--save"                ? &options.saveFolder
                        : word == "--font-dir"          ? &options.fontFolder
                        : word == "--out" && windows    ? &options.outFolder
                                                        : nullptr;
  int64_t *count = word == "--frames" && windows ? &options.frames
                   : word == "--time-ms"         ? &options.timeMs
                                                 : nullptr;
  if (folder == nullptr && count == nullptr) return false;
  // A good count is stored into options by the parse itself, so only a folder is left to copy. On
  // failure i stays on the option.
  if (i + 1 >= words.size() || (folder != nullptr && words[i + 1].empty()) ||
      (count != nullptr && !ParseToolCount(words[i + 1], *count))) {
    error = word + (count != nullptr ? " takes a whole number of at least 0" : " takes a folder");
    return true;
  }
  if (folder != nullptr) *folder = words[i + 1];
  ++i;
  return true;
}

bool TakeToolEngineOptions(std::vector<std::string> &words, bool untilOperand,
                           const std::vector<std::string> &toolOptionsWithValue, ToolEngineOptions &options,
                           bool &help, std::string &error) {
  help = false;
  std::vector<std::string> kept;
  size_t i = 0;
  for (; i < words.size(); ++i) {
    const std::string &word = words[i];
    if (untilOperand && (word.size() < 2 || word[0] != '-')) break;
    if (word == "--help" || word == "-h") {
      help = true;
      continue;
    }
    // A non-empty error is read as failure below, so an older message must not linger.
    error.clear();
    if (ParseToolEngineOption(words, i, options, error)) {
      if (!error.empty()) return false;
      continue;
    }
    kept.push_back(word);
    // A tool's own option takes its value with it.
    if (i + 1 < words.size() &&
        std::find(toolOptionsWithValue.begin(), toolOptionsWithValue.end(), word) != toolOptionsWithValue.end()) {
      // Taking the value along here keeps one that looks like a shared option, such as --trace,
      // from being parsed as one.
      kept.push_back(words[++i]);
    }
  }
  // After a break this appends the operand and what follows it untouched; after a full walk i
  // equals the size and nothing is added. words is replaced only now, so a failed call leaves it
  // whole.
  kept.insert(kept.end(), words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
  words = std::move(kept);
  return true;
}

const char *ToolEngineOptionsHelp(bool windowOptions) {
  static const std::string withWindows = std::string(
      "  --save DIR         where scripts write (local://, storage://); default: a fresh\n"
      "                     temporary folder, removed at the end. The program's folder is\n"
      "                     read only.\n"
      "  --font-dir DIR     the fallback font folder (default: the fonts the tests use)\n") +
      "  --out DIR          write every window's frames there as PNG (frame_NNNN.png)\n"
      "  --frames N         run N frames once the program's top level has returned\n";
  static const std::string rest =
      "  --time-ms N        stop the program's machines after N ms (exit status 124, \"time-out\"\n"
      "                     on stderr)\n"
      "  --trace            the engine's trace lines go to stderr\n"
      "  --help, -h         this text\n"
      "Exit status: 1 for an option or operand the tool cannot take (named on stderr), a folder\n"
      "or file it cannot use, or a program that failed; 124 at the time limit.\n";
  // The cut is found by the text of the --out line, so the window options must stay last in that
  // block. The strings are static because callers get a bare pointer into them.
  static const std::string withoutWindows = withWindows.substr(0, withWindows.find("  --out DIR")) + rest;
  static const std::string all = withWindows + rest;
  return windowOptions ? all.c_str() : withoutWindows.c_str();
}

std::string UnknownOptionError(const char *tool, const std::string &word) {
  return std::string(tool) + ": unknown option '" + word + "'";
}

}  // namespace RuxalTools
