// Runs of the built compiler tool (RUXAL_LINDRELC) on sources written into a fresh folder.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace compilertest {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with the object.
class LindrelcFolder {
 public:
  LindrelcFolder() {
    std::string pattern = (fs::temp_directory_path() / "lindrelc_test_XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    root_ = made != nullptr ? fs::path(made) : fs::path();
  }
  ~LindrelcFolder() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  LindrelcFolder(const LindrelcFolder&) = delete;
  LindrelcFolder& operator=(const LindrelcFolder&) = delete;

  const fs::path& Root() const { return root_; }
  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = root_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  fs::path root_;
};

struct LindrelcRun {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs the built tool with the arguments (already quoted for the shell).
inline LindrelcRun RunLindrelc(const std::string& arguments) {
  LindrelcRun run;
  const std::string command = std::string("'") + RUXAL_LINDRELC + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.exitCode = 128 + WTERMSIG(status);
  return run;
}

inline std::string LindrelcQuoted(const fs::path& path) { return "'" + path.string() + "'"; }


// The prelude's folder, for a source that includes "lindrel_prelude.lin".
inline fs::path PreludeFolder() { return fs::path(__FILE__).parent_path() / "../../../../lindrel/compiler/prelude"; }

// The -S listing of a source (compiled with the prelude's folder to include from); empty when
// the tool failed, with its output in `failure`.
inline std::string NakedListingOf(const std::string& source, std::string* failure = nullptr) {
  LindrelcFolder folder;
  const fs::path main = folder.Write("main.lin", source);
  const LindrelcRun run = RunLindrelc("-S - -I " + LindrelcQuoted(PreludeFolder()) + " -o " +
                                      LindrelcQuoted(folder.Root() / "main.vkx") + " " + LindrelcQuoted(main));
  if (run.exitCode != 0) {
    if (failure != nullptr) *failure = run.output;
    return std::string();
  }
  return run.output;
}

}  // namespace compilertest
