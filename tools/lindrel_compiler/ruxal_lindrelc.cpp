// Compiles Lindrel source into an execution image (".vkx"):
//
//   ruxal_lindrelc [-I DIR]... -o OUT.vkx SOURCE
//
// Include statements open their files from the source's own folder and then from each -I
// folder in turn. Every reported error is printed as "file:line: message" and fails the run
// (exit 1); warnings are printed and do not. The image is written beside OUT and renamed over
// it, so a failed run never leaves a half-written image.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "script/compiler/front/bvs_compiler.h"
#include "script/compiler/linker/bvs_execution_image_linker.h"
#include "script/compiler/text/name_text.h"
#include "script/runtime/setup/object_link_lock.h"
#include "script/runtime/setup/script_runtime.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path &path, std::string &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

class ToolCompiler : public BVSCompiler {
 public:
  explicit ToolCompiler(std::vector<fs::path> folders) : folders_(std::move(folders)) {}

  const char *ReportError(const char *message, const char *fileName, std::int32_t line) override {
    BVSCompiler::ReportError(message, fileName, line);
    std::fprintf(stderr, "%s:%d: %s\n", fileName != nullptr ? fileName : "", line, message != nullptr ? message : "");
    return nullptr;
  }
  const char *ReportWarning(const char *message, const char *fileName, std::int32_t line) override {
    BVSCompiler::ReportWarning(message, fileName, line);
    std::fprintf(stderr, "%s:%d: warning: %s\n", fileName != nullptr ? fileName : "", line,
                 message != nullptr ? message : "");
    return nullptr;
  }
  // Source files are the build's own: they are read from the given folders only.
  BSLFileObject *OpenIncludeFile(const char *name) override {
    if (name == nullptr) return nullptr;
    for (const fs::path &folder : folders_) {
      std::string bytes;
      if (!ReadFile(folder / name, bytes)) continue;
      auto *file = new EMemoryFile;
      file->SetBufferLength(bytes.size());
      if (!bytes.empty()) file->Write(bytes.data(), bytes.size());
      file->Seek(0, BSLFileObject::kSeekBegin);
      return file;
    }
    return nullptr;
  }

 private:
  std::vector<fs::path> folders_;
};

// The runtime the compiler's values need, with system folders of its own.
class ToolRuntime {
 public:
  ToolRuntime() {
    char pattern[] = "/tmp/ruxal_lindrelc_XXXXXX";
    const char *made = mkdtemp(pattern);
    root_ = made != nullptr ? made : "";
    SSystem::SystemPaths paths;
    paths.storage_root = root_ + "/storage";
    paths.local_root = root_ + "/local";
    paths.game_root = root_ + "/game";
    for (const std::string &folder : {paths.storage_root, paths.local_root, paths.game_root}) {
      fs::create_directories(folder);
    }
    SSystem::ConfigureSystemPaths(paths);
    BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
    BVSRuntime::EnableObjectLinkMutex(true);
  }
  ~ToolRuntime() {
    BVSRuntime::FinalizeScriptRuntime();
    SSystem::Finalize();
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

 private:
  std::string root_;
};

int Usage() {
  std::fprintf(stderr, "usage: ruxal_lindrelc [-I DIR]... -o OUT.vkx SOURCE\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<fs::path> folders;
  std::string out_path, source_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-I" && i + 1 < argc) {
      folders.emplace_back(argv[++i]);
    } else if (arg == "-o" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && source_path.empty()) {
      source_path = arg;
    } else {
      return Usage();
    }
  }
  if (out_path.empty() || source_path.empty()) return Usage();
  std::string text;
  if (!ReadFile(source_path, text)) {
    std::fprintf(stderr, "ruxal_lindrelc: cannot read %s\n", source_path.c_str());
    return 1;
  }
  folders.insert(folders.begin(), fs::path(source_path).parent_path());

  ToolRuntime runtime;
  int errors = 0;
  std::vector<std::uint8_t> image;
  {
    ToolCompiler compiler(folders);
    BVSExecutionImageLinker module;
    const std::string file_name = fs::path(source_path).filename().string();
    compiler.BeginModule(&module, fs::path(source_path).stem().string().c_str());
    const EWideString wide = NameFromUTF8(text.c_str());
    BVSSourceStream source(wide.GetText() != nullptr ? wide.GetText() : L"");
    compiler.CompileSource(source, file_name.c_str());
    if (const char *failed = compiler.EndModule(0)) {
      std::fprintf(stderr, "%s: %s\n", file_name.c_str(), failed);
      ++errors;
    }
    errors += compiler.ErrorCount;
    // EndModule has linked the module's code into its image.
    if (errors == 0) {
      EMemoryFile file;
      file.SetBufferLength(4096);
      if (module.WriteExecution(&file) != 0) {
        std::fprintf(stderr, "ruxal_lindrelc: the image cannot be written\n");
        ++errors;
      }
      if (errors == 0) image.assign(file.GetData(), file.GetData() + file.GetLength());
    }
  }
  if (errors != 0) return 1;

  const std::string temporary = out_path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "ruxal_lindrelc: cannot write %s\n", temporary.c_str());
      return 1;
    }
  }
  std::error_code error;
  fs::rename(temporary, out_path, error);
  if (error) {
    std::fprintf(stderr, "ruxal_lindrelc: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}
