/*
 * Gathers the .acr files at the top of a game folder, orders them so that the entry script's own
 * come last, and loads them into one set of translation tables that is installed at the end.
 * Before loading, the launch executable and its neighbours are searched for the accelerator
 * library's name: if just a neighbour carries it, the patches are not applied and the installed
 * tables are emptied. Later files overwrite earlier ones in the tables, so the sort decides which
 * translation wins.
 */
#include "bindings/lindrel/objects/translation/translation_patch_loader.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include "bindings/lindrel/objects/translation/acr_patch_file.h"
#include "bindings/lindrel/objects/translation/translation_tables.h"
#include "system/file/game_storage.h"

namespace BVSTranslation {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kPatchScanLimit = 67108864;  // bytes of an executable searched
constexpr std::size_t kPatchScanChunk = 65536;
constexpr char kAcceleratorName[] = "accelerator.dll";
constexpr std::size_t kAcceleratorNameLength = sizeof(kAcceleratorName) - 1;

std::string PatchLowerAscii(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The last component of a name that may carry folders ('/' or '\').
std::string PatchFileName(const std::string &path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// From the last dot on; a name whose only dot is its first character has none.
std::string PatchExtension(const std::string &name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot);
}

std::string PatchStem(const std::string &name) {
  return name.substr(0, name.size() - PatchExtension(name).size());
}

// Regular files of the folder (their own status: symbolic links are not taken) whose
// lower-cased extension is one of `extensions`. A folder that cannot be listed has none; a
// failed step through the listing ends it with the files found so far.
std::vector<std::string> PatchListFiles(const fs::path &folder,
                                        std::initializer_list<const char *> extensions) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return names;
  const fs::directory_iterator end;
  while (it != end) {
    // A separate error code keeps an entry whose status cannot be read from ending the listing; it
    // is passed over.
    std::error_code statusError;
    const fs::file_status status = it->symlink_status(statusError);
    if (!statusError && fs::is_regular_file(status)) {
      std::string name = it->path().filename().string();
      const std::string extension = PatchLowerAscii(PatchExtension(name));
      for (const char *wanted : extensions) {
        if (extension == wanted) {
          names.push_back(std::move(name));
          break;
        }
      }
    }
    it.increment(ec);
    if (ec) break;
  }
  return names;
}

// True when `candidate`, symbolic links resolved, lies inside the game root: the executable's
// name comes from the launch configuration and is not allowed to lead out of the folder.
bool PatchInsideRoot(const fs::path &root, const fs::path &candidate) {
  std::error_code ec;
  const fs::path realRoot = fs::canonical(root, ec);
  if (ec) return false;
  const fs::path real = fs::weakly_canonical(candidate, ec);
  if (ec) return false;
  auto rootIt = realRoot.begin();
  auto it = real.begin();
  // Compared component by component, so a root /games/a does not take /games/ab as inside, which a
  // comparison of the path strings would.
  for (; rootIt != realRoot.end(); ++rootIt, ++it) {
    if (it == real.end() || *it != *rootIt) return false;
  }
  return true;
}

void PatchClearInstalled() { ClearTranslationTable(); }

}  // namespace

bool ExecutableReferencesAccelerator(const fs::path &path) {
  struct PatchFileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, PatchFileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::string window;
  window.reserve(kPatchScanChunk + kAcceleratorNameLength);
  std::vector<char> chunk(kPatchScanChunk);
  std::uint64_t total = 0;
  while (total < kPatchScanLimit) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kPatchScanChunk, kPatchScanLimit - total));
    const std::size_t got = std::fread(chunk.data(), 1, want, file.get());
    if (got == 0) return false;
    total += got;
    window.append(PatchLowerAscii(std::string(chunk.data(), got)));
    if (window.find(kAcceleratorName) != std::string::npos) return true;
    // Keeps the last 14 characters, one fewer than the name, so a name split between two chunks is
    // found after the next append: "accel" at the end of one and "erator.dll" at the start of the
    // next still meet.
    if (window.size() > kAcceleratorNameLength - 1) {
      window.erase(0, window.size() - (kAcceleratorNameLength - 1));
    }
    if (std::ferror(file.get()) || std::feof(file.get())) return false;
  }
  return false;
}

// Both arguments must already be lower-cased. For the prefix "start", the stems "start" and
// "start01" match, the first because all_of holds for an empty rest; "start_cn" matches by its
// suffix, "start_cn2" does not. An empty prefix matches nothing.
bool MatchesEntryStem(const std::string &stem, const std::string &prefix) {
  if (prefix.empty() || stem.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = stem.substr(prefix.size());
  if (std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return true;
  }
  for (const char *suffix : {"_cn", "_zh", "_en", "_sc", "_tc", "_chs", "_cht"}) {
    if (rest == suffix) return true;
  }
  return false;
}

bool ComparePatchFiles(const std::string &a, const std::string &b, const std::string &prefix) {
  const std::string lowerA = PatchLowerAscii(a);
  const std::string lowerB = PatchLowerAscii(b);
  const bool entryA = MatchesEntryStem(PatchStem(lowerA), prefix);
  const bool entryB = MatchesEntryStem(PatchStem(lowerB), prefix);
  // When just one of them is the entry script's, a sorts first exactly if b is that one.
  if (entryA != entryB) return entryB;
  if (lowerA != lowerB) return lowerA < lowerB;
  // Names equal but for case still get a fixed order, independent of the order the folder lists
  // them in.
  return a < b;
}

TranslationPatchReport LoadTranslationPatch(const fs::path &gameRoot, const std::string &source,
                                            const std::string &entry) {
  TranslationPatchReport report;
  std::vector<std::string> files = PatchListFiles(gameRoot, {".acr"});
  // With no patch files, tables of an earlier load must not stay installed.
  if (files.empty()) {
    PatchClearInstalled();
    return report;
  }
  const std::string prefix = PatchLowerAscii(PatchStem(PatchFileName(entry)));
  std::sort(files.begin(), files.end(), [&prefix](const std::string &a, const std::string &b) {
    return ComparePatchFiles(a, b, prefix);
  });

  // A patch made for another executable of the folder does not apply to this one.
  const std::string exe = source.substr(0, source.find(':'));
  // For a source "game.exe:RES", exe is "game.exe"; a source without a colon is taken whole, since
  // find gives npos.
  const std::string exeExtension = PatchLowerAscii(PatchExtension(PatchFileName(exe)));
  if (!exe.empty() && (exeExtension == ".exe" || exeExtension == ".bin")) {
    const fs::path exePath = gameRoot / exe;
    const bool named = PatchInsideRoot(gameRoot, exePath) && ExecutableReferencesAccelerator(exePath);
    // Patches are dropped only when another .exe or .bin at the top of the folder names the
    // library. If none does, nothing ties them to a different program and they are loaded.
    if (!named) {
      const std::string lowerExe = PatchLowerAscii(exe);
      for (const std::string &other : PatchListFiles(gameRoot, {".exe", ".bin"})) {
        if (PatchLowerAscii(other) == lowerExe) continue;
        if (ExecutableReferencesAccelerator(gameRoot / other)) {
          PatchClearInstalled();
          return report;
        }
      }
    }
  }

  // Built aside and installed in one step, so lookups meanwhile see the former tables, not a
  // half-filled set.
  TranslationTables tables;
  for (const std::string &name : files) {
    std::string reason;
    // A file that throws or is rejected yields one skip message, and the loop goes on to the next.
    try {
      std::vector<std::uint8_t> bytes = GameStorage::ReadWholeFile(gameRoot / name, kAcrMaxFileSize);
      AcrPatchFile patch;
      if (const char *invalid = ReadAcrPatchFile(std::move(bytes), patch)) {
        reason = invalid;
      } else {
        tables.InsertPatchFile(patch);
        ++report.filesLoaded;
        report.loadedFiles.push_back(name);
        continue;
      }
    } catch (const std::exception &e) {
      reason = e.what();
    }
    report.skipMessages.push_back("Skipped Accelerator patch file " + name + ": " + reason);
  }
  report.entries = tables.entryCount;
  // Runs even when every file was rejected: empty tables then replace whatever was installed.
  InstallTranslationTables(std::move(tables));
  return report;
}

}  // namespace BVSTranslation
