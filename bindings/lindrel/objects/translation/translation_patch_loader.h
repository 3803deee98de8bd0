// Finds the ACR translation patches of a game folder, decides whether they belong to the
// game's executable, and installs the translation tables built from every valid one. Runs once
// at start-up, before any script runs; it logs nothing itself and never throws: the caller
// logs the report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace BVSTranslation {

struct TranslationPatchReport {
  std::uint64_t filesLoaded = 0;
  std::uint64_t entries = 0;                // translated entries inserted over all files
  std::vector<std::string> loadedFiles;     // file names without folder, in load order
  std::vector<std::string> skipMessages;    // one per rejected file, in load order
};

// `source` says where the launch configuration came from (an executable's name, a colon and
// the resource name, for one read from the executable); `entry` is the entry script's name.
TranslationPatchReport LoadTranslationPatch(const std::filesystem::path &gameRoot,
                                            const std::string &source, const std::string &entry);

// True when the file's first 64 MiB name "accelerator.dll", in any ASCII letter case.
bool ExecutableReferencesAccelerator(const std::filesystem::path &path);

// True when `stem` (lower-cased) belongs to the entry script whose lower-cased stem is
// `prefix`: the same, or followed by digits only or one of the language suffixes.
bool MatchesEntryStem(const std::string &stem, const std::string &prefix);

// The load order of patch file names: files of other stems first (the entry script's own
// load last, so their entries win), then lower-cased names bytewise, then names as they are.
bool ComparePatchFiles(const std::string &a, const std::string &b, const std::string &prefix);

}  // namespace BVSTranslation
