// Compiles Lindrel source into an execution image (".vkx"):
//
//   ruxal_lindrelc [-v] [-S LISTING] [-I DIR]... -o OUT.vkx SOURCE
//
// Include statements open their files from the source's own folder and then from each -I
// folder in turn; a name that is absolute, has a ".." part or leads out of its folder through
// a symbolic link is refused. Sources are regular files of UTF-8 (a byte-order mark is
// skipped) or UTF-16 with its byte-order mark; a NUL character or a broken sequence fails the
// run and names its line. Every reported error is printed as "file:line: message" and fails
// the run (exit 1); warnings are printed and do not. The image is written beside OUT and
// renamed over it, so a failed run never leaves a half-written image (a device or a pipe is
// written in place). -v keeps the runtime's
// start-up report and other information lines, which are dropped otherwise. -S writes the
// register-machine code of every naked function as text to LISTING ("-": standard output), to
// look at what the compiler made of them.
#include <SDL3/SDL_log.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_wide_string.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/linker/bvs_execution_image_linker.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"
#include "tools/common/tool_output_file.h"
#include "tools/lindrel_compiler/lindrel_source_files.h"
#include "vm/core/instruction_disassembler.h"

namespace fs = std::filesystem;

namespace {

// Reads and decodes a source file; false after printing why ("file:line: message" for a fault
// inside the text).
bool LoadSource(const fs::path& path, const std::string& shownName, std::wstring& text) {
  std::string bytes, error;
  if (!lindrelc::ReadSourceBytes(path, bytes, error)) {
    std::fprintf(stderr, "ruxal_lindrelc: %s %s\n", shownName.c_str(), error.c_str());
    return false;
  }
  int line = 0;
  if (!lindrelc::DecodeSourceBytes(bytes, text, error, line)) {
    std::fprintf(stderr, "%s:%d: %s\n", shownName.c_str(), line, error.c_str());
    return false;
  }
  return true;
}

class ToolCompiler : public BVSCompiler {
 public:
  static constexpr std::int32_t kMaxErrors = 100;
  static constexpr char kTooManyErrors[] = "too many errors; compilation stopped";

  explicit ToolCompiler(std::vector<fs::path> folders) : folders_(std::move(folders)) {}

  // Past kMaxErrors the compilation stops: a broken file can make an error of every line.
  const char *ReportError(const char *message, const char *fileName, std::int32_t line) override {
    BVSCompiler::ReportError(message, fileName, line);
    if (ErrorCount > kMaxErrors) return kTooManyErrors;
    std::fprintf(stderr, "%s:%d: %s\n", fileName != nullptr ? fileName : "", line, message != nullptr ? message : "");
    if (ErrorCount == kMaxErrors) {
      std::fprintf(stderr, "ruxal_lindrelc: %s\n", kTooManyErrors);
      return kTooManyErrors;
    }
    return nullptr;
  }
  const char *ReportWarning(const char *message, const char *fileName, std::int32_t line) override {
    BVSCompiler::ReportWarning(message, fileName, line);
    std::fprintf(stderr, "%s:%d: warning: %s\n", fileName != nullptr ? fileName : "", line,
                 message != nullptr ? message : "");
    return nullptr;
  }
  // Source files are the build's own: they are read from the given folders only. A file that
  // cannot be used is reported here; the Include statement then reports that it was not opened.
  BSLFileObject *OpenIncludeFile(const char *name) override {
    if (name == nullptr) return nullptr;
    fs::path path;
    switch (lindrelc::FindIncludeFile(folders_, name, path)) {
      case lindrelc::IncludeLookup::kMissing: return nullptr;
      case lindrelc::IncludeLookup::kRefused: {
        const std::string why = std::string("include '") + name +
                                "' is refused: include names stay inside the source's folder and the -I folders";
        ReportError(why.c_str(), FileName.GetText(), LineNumber);
        return nullptr;
      }
      case lindrelc::IncludeLookup::kFound: break;
    }
    std::wstring text;
    if (!LoadSource(path, name, text)) {
      ++ErrorCount;  // printed already, with the included file's own line
      return nullptr;
    }
    const std::string bytes = lindrelc::EncodeForIncludeReader(text);
    auto *file = new EMemoryFile;
    file->SetBufferLength(bytes.size());
    file->Write(bytes.data(), bytes.size());
    file->Seek(0, BSLFileObject::kSeekBegin);
    return file;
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

constexpr const char kUsage[] = "usage: ruxal_lindrelc [-v] [-S LISTING] [-I DIR]... -o OUT.vkx SOURCE\n";

// The flag a naked function's entry carries.
constexpr std::uint32_t kNakedEntryFlag = 0x20;

// Every naked function of the linked image, in code order: its name, then its instructions up
// to where the next function begins.
std::string NakedListing(const BVSExecutionImage &image) {
  struct Entry {
    std::uint32_t address;
    std::uint32_t flags;
    std::string name;
  };
  std::vector<Entry> entries;
  const ImageFunctionTable &functions = image.GetFunctions();
  for (std::uint32_t i = 0; i < functions.GetLength(); ++i) {
    const auto *element = functions.GetAt(i);
    const FunctionEntry *function = element != nullptr ? element->GetValue() : nullptr;
    if (function == nullptr || function->entry.address == ImageHeader::kNoAddress) continue;
    std::string name;
    for (const wchar_t *c = element->GetTag().GetText(); c != nullptr && *c != 0; ++c) {
      name += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    entries.push_back({function->entry.address, function->entry.flags, name});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.address < b.address; });
  std::string out;
  const std::uint32_t length = image.GetCodeLength();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if ((entries[i].flags & kNakedEntryFlag) == 0) continue;
    std::uint32_t end = length;
    for (std::size_t j = i + 1; j < entries.size() && end == length; ++j) {
      if (entries[j].address > entries[i].address) end = entries[j].address;
    }
    out += entries[i].name + ":\n";
    out += BVSMovena2::DisassembleRange(image.GetCodeStart(), length, entries[i].address, end);
  }
  return out;
}

// A command line the tool cannot take: said on stderr, status 1 as for every tool.
int Usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

int Help() {
  std::printf("%s\nCompiles a Lindrel source into an execution image.\n\n"
              "  -I DIR       a folder to look for includes in, after SOURCE's own (repeatable)\n"
              "  -o OUT.vkx   the image to write\n"
              "  -v           the start-up report and the other information lines too\n"
              "  -S LISTING   the naked functions' machine code as text (\"-\": standard output)\n"
              "  --help, -h   this text\n"
              "Exit status: 1 for an option or operand the tool cannot take (named on stderr), a source\n"
              "it cannot read or compile, or an image it cannot write.\n",
              kUsage);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("ruxal_lindrelc: cannot write the standard output\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<fs::path> folders;
  std::string out_path, source_path, listing_path;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      return Help();
    } else if (arg == "-v") {
      verbose = true;
    } else if (arg == "-I" && i + 1 < argc) {
      folders.emplace_back(argv[++i]);
    } else if (arg == "-o" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (arg == "-S" && i + 1 < argc) {
      listing_path = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && source_path.empty()) {
      source_path = arg;
    } else if (arg == "-I" || arg == "-o" || arg == "-S") {
      std::fprintf(stderr, "ruxal_lindrelc: %s needs a value\n", arg.c_str());
      return Usage();
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "ruxal_lindrelc: unknown option '%s'\n", arg.c_str());
      return Usage();
    } else {
      std::fprintf(stderr, "ruxal_lindrelc: more than one source given ('%s')\n", arg.c_str());
      return Usage();
    }
  }
  if (out_path.empty() || source_path.empty()) return Usage();
  const std::string file_name = fs::path(source_path).filename().string();
  std::wstring text;
  if (!LoadSource(source_path, file_name, text)) return 1;
  folders.insert(folders.begin(), fs::path(source_path).parent_path());
  // The start-up report and the other information lines are for -v; warnings and errors stay.
  if (!verbose) SDL_SetLogPriorities(SDL_LOG_PRIORITY_WARN);

  ToolRuntime runtime;
  int errors = 0;
  std::vector<std::uint8_t> image;
  std::string listing;
  {
    ToolCompiler compiler(folders);
    BVSExecutionImageLinker module;
    compiler.BeginModule(&module, fs::path(source_path).stem().string().c_str());
    BVSSourceStream source(text.c_str(), BVSSourceStream::InPlace{});
    // A stopped compilation has said so already and is not finished.
    const char *failed = compiler.CompileSource(source, file_name.c_str());
    if (failed == nullptr) failed = compiler.EndModule(0);
    if (failed != nullptr && failed != ToolCompiler::kTooManyErrors) {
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
      if (!listing_path.empty()) listing = NakedListing(module);
    }
  }
  if (errors != 0) return 1;

  std::string failed;
  if (!tool_output::WriteWholeFile(out_path, image.data(), image.size(), failed)) {
    std::fprintf(stderr, "ruxal_lindrelc: cannot write %s\n", failed.c_str());
    return 1;
  }
  if (listing_path == "-") {
    if (std::fputs(listing.c_str(), stdout) == EOF || std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "ruxal_lindrelc: cannot write the listing to the standard output\n");
      return 1;
    }
  } else if (!listing_path.empty() &&
             !tool_output::WriteWholeFile(listing_path, listing.data(), listing.size(), failed)) {
    std::fprintf(stderr, "ruxal_lindrelc: cannot write %s\n", failed.c_str());
    return 1;
  }
  return 0;
}
