#include "tools/engine_setup/tool_engine_options.h"

#include <algorithm>

namespace RuxalTools {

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
  std::string *folder = word == "--save"       ? &options.saveFolder
                        : word == "--font-dir" ? &options.fontFolder
                        : word == "--out"      ? &options.outFolder
                                               : nullptr;
  int64_t *count = word == "--frames" ? &options.frames : word == "--time-ms" ? &options.timeMs : nullptr;
  if (folder == nullptr && count == nullptr) return false;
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
    error.clear();
    if (ParseToolEngineOption(words, i, options, error)) {
      if (!error.empty()) return false;
      continue;
    }
    kept.push_back(word);
    // A tool's own option takes its value with it.
    if (i + 1 < words.size() &&
        std::find(toolOptionsWithValue.begin(), toolOptionsWithValue.end(), word) != toolOptionsWithValue.end()) {
      kept.push_back(words[++i]);
    }
  }
  kept.insert(kept.end(), words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
  words = std::move(kept);
  return true;
}

const char *ToolEngineOptionsHelp() {
  return "  --save DIR      where scripts write (local://, storage://); default: a fresh temporary\n"
         "                  folder, removed at the end. The program's folder is read only.\n"
         "  --font-dir DIR  the fallback font folder (default: the fonts the tests use)\n"
         "  --out DIR       write every window's frames there as PNG (frame_NNNN.png)\n"
         "  --frames N      run N frames once the program's top level has returned\n"
         "  --time-ms N     stop the program's machines after N ms (exit status 124)\n"
         "  --trace         the engine's trace lines go to stderr\n";
}

}  // namespace RuxalTools
