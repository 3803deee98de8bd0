/*
 * Chooses which file in a game folder supplies the launch record. DiscoverGame first honours a
 * given name, then the two fixed XML names; failing those, ScanExecutable gathers candidates and
 * read errors from the folder's executables in a ScanResult. Installers are set aside, and
 * NarrowIf applies one preference after another while more than one candidate is left. The
 * survivor is read by LoadConfigurationFile or from the resources already extracted, and the
 * scan's errors become warnings of the record.
 */
#include "launcher/game_discovery.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "launcher/archive_fallback.h"
#include "launcher/config_error.h"
#include "launcher/config_paths.h"
#include "launcher/configuration_source.h"
#include "launcher/file_marker_search.h"
#include "launcher/launch_document_reader.h"
#include "launcher/launch_resource.h"
#include "launcher/launch_text_decoding.h"
#include "launcher/pe_resource_reader.h"
#include "system/file/game_storage.h"

namespace fs = std::filesystem;

namespace ruxal::launcher {

namespace {

constexpr uint64_t kMaxExecutable = 268435456;
constexpr uint64_t kMaxLaunchXml = 1048576;
constexpr size_t kMaxExecutables = 128;

// An .exe whose stem begins with one of these is never chosen by the scan, though it can still be
// loaded by name.
constexpr const char *kInstallerStems[] = {"unins", "uninst", "setup", "install"};
// These only rank a candidate lower: such names are dropped when another remains, so a folder
// whose sole candidate is config.exe still yields it.
constexpr const char *kAuxiliaryStems[] = {"unins",   "uninst", "setup", "install",
                                           "config", "autorun", "patch", "update"};

std::string LowerAscii(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

std::string LowerExtension(const std::string &path) { return LowerAscii(fs::path(path).extension().string()); }
std::string LowerStem(const std::string &path) { return LowerAscii(fs::path(path).stem().string()); }
std::string FileName(const std::string &path) { return fs::path(path).filename().string(); }

template <size_t N>
bool BeginsWithAny(const std::string &text, const char *const (&prefixes)[N]) {
  for (const char *prefix : prefixes) {
    if (text.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

bool IsBinExecutable(const std::string &path) {
  if (LowerExtension(path) != ".bin") return false;
  try {
    const std::vector<uint8_t> head = GameStorage::ReadPrefix(path, 2);
    return head[0] == 'M' && head[1] == 'Z';
  } catch (const std::exception &) {
    return false;
  }
}

bool IsExecutableFile(const std::string &path) { return LowerExtension(path) == ".exe" || IsBinExecutable(path); }

// After the first "<script", a "src=" before the tag closes, followed by a quote and a value.
bool DeclaresScriptSource(const std::string &text) {
  const size_t script = text.find("<script");
  if (script == std::string::npos) return false;
  const size_t src = text.find("src=", script);
  const size_t close = text.find('>', script);
  if (src == std::string::npos || (close != std::string::npos && close < src)) return false;
  // In src="a.vkx" the quote is at src + 4 and the value starts at src + 5; an empty src="" has
  // the same quote at both places and is refused.
  return src + 6 < text.size() && text[src + 4] != text[src + 5];
}

// Candidates without resources are launch XML files, which ScanExecutable has already checked for
// a launch tag, so they pass.
bool HasDeclaredScript(const ExecutableCandidate &candidate) {
  if (candidate.resources.empty()) return true;
  for (const LaunchResource &resource : candidate.resources) {
    try {
      if (DeclaresScriptSource(DecodeLaunchResource(resource))) return true;
    } catch (const ConfigError &) {
      // A resource that does not decode declares nothing.
    }
  }
  return false;
}

bool MentionsAccelerator(const std::string &path) {
  MarkerSearch search;
  search.marker = "accelerator.dll";
  search.fold_ascii_case = true;
  return FileContainsMarker(path, search);
}

// Filters into a copy and replaces the list only if accept agrees with the number left, so a
// preference that would discard every candidate can be declined.
template <typename Keep>
void NarrowIf(std::vector<ExecutableCandidate> &candidates, Keep keep, bool (*accept)(size_t remaining)) {
  std::vector<ExecutableCandidate> kept;
  for (const ExecutableCandidate &c : candidates) {
    if (keep(c)) kept.push_back(c);
  }
  if (accept(kept.size())) candidates = std::move(kept);
}

struct ScanResult {
  std::vector<ExecutableCandidate> candidates;
  std::vector<std::string> errors;
};

// Adds at most one candidate: the executable itself if it has launch resources, else the XML file
// of the same stem, Game.xml for Game.exe. Finding neither is no error.
void ScanExecutable(const std::string &root, const std::string &path, ScanResult &scan) {
  CheckInsideGameDirectory(root, path);
  std::vector<LaunchResource> resources = FindLaunchResources(ReadConfigurationSource(path, kMaxExecutable));
  // The decoded text is dropped; the call is made for the ConfigError it can throw, which turns a
  // sole undecodable resource into a scan error instead of a candidate. With several resources,
  // HasDeclaredScript judges them later, if candidates compete.
  if (resources.size() == 1) DecodeLaunchResource(resources.front());
  if (!resources.empty()) {
    scan.candidates.push_back(ExecutableCandidate{path, std::move(resources)});
    return;
  }
  const std::string xml = fs::path(path).replace_extension(".xml").string();
  // Kind 1 is a regular file; 0 means that nothing is there.
  if (GameStorage::Inspect(xml).kind != 1) return;
  CheckInsideGameDirectory(root, xml);
  const std::vector<uint8_t> bytes = ReadConfigurationSource(xml, kMaxLaunchXml);
  const std::string text = DecodeLaunchText(std::string(bytes.begin(), bytes.end()));
  if (text.find("<script") != std::string::npos || text.find("<lindrel") != std::string::npos) {
    scan.candidates.push_back(ExecutableCandidate{xml, {}});
  }
}

std::string JoinErrors(const std::vector<std::string> &errors) {
  return errors.empty() ? std::string() : " First EXE read error: " + errors.front();
}

}  // namespace

bool IsInstallerExecutable(const std::string &path) {
  return LowerExtension(path) == ".exe" && BeginsWithAny(LowerStem(path), kInstallerStems);
}

GameLaunchConfig LoadConfigurationFile(const std::string &game_root, const std::string &path) {
  const std::string root = CheckGameDirectory(game_root);
  CheckInsideGameDirectory(root, path);
  // The name as it is on disk: the folder is matched without regard to letter case.
  const std::string actual = GameStorage::MatchCaseString(path);
  if (IsExecutableFile(actual)) {
    return ReadResourceConfiguration(root, actual, FindLaunchResources(ReadConfigurationSource(actual, kMaxExecutable)));
  }
  const std::vector<uint8_t> bytes = ReadConfigurationSource(actual, kMaxLaunchXml);
  return ReadLaunchDocument(root, std::string(bytes.begin(), bytes.end()), FileName(actual));
}

GameLaunchConfig DiscoverGame(const std::string &game_root, const std::string &config_name) {
  const std::string root = CheckGameDirectory(game_root);
  if (!config_name.empty()) {
    const fs::path named(config_name);
    return LoadConfigurationFile(root, named.is_absolute() ? config_name : (fs::path(root) / named).string());
  }
  for (const char *fixed : {"ruxal-launcher.xml", "lindrel.xml"}) {
    const std::string path = (fs::path(root) / fixed).string();
    // Anything at this path, even a folder, settles the choice: a failure to load it is reported
    // and no scan follows.
    if (GameStorage::Inspect(path).kind != 0) return LoadConfigurationFile(root, path);
  }

  const std::vector<GameStorage::DirectoryEntry> listing = GameStorage::ListDirectory(root);
  ScanResult scan;
  size_t executables = 0;
  for (const GameStorage::DirectoryEntry &entry : listing) {
    if (entry.info.kind != 1) continue;
    const std::string path = (fs::path(root) / entry.name).string();
    if (!IsExecutableFile(path)) continue;
    // Executables without launch data count too. The 129th stops discovery, and the throw stands
    // outside the try so that it is not collected as a scan error.
    if (++executables > kMaxExecutables) {
      throw ConfigError("Too many executables to discover automatically; provide ruxal-launcher.xml");
    }
    try {
      ScanExecutable(root, path, scan);
    } catch (const ConfigError &e) {
      scan.errors.push_back(e.what());
    }
  }

  std::vector<ExecutableCandidate> candidates = std::move(scan.candidates);
  // Sorting by path makes the installer named below and the order of names in the error message
  // independent of the listing's order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const ExecutableCandidate &a, const ExecutableCandidate &b) { return fs::path(a.path) < fs::path(b.path); });
  std::string installer;
  std::vector<ExecutableCandidate> games;
  for (ExecutableCandidate &c : candidates) {
    if (IsInstallerExecutable(c.path)) {
      if (installer.empty()) installer = FileName(c.path);
    } else {
      games.push_back(std::move(c));
    }
  }

  if (games.empty()) {
    // Archives are consulted only when no game candidate is left, which includes a folder where
    // only installers have launch data.
    if (std::optional<GameLaunchConfig> fallback = BuildArchiveFallback(root)) {
      fallback->warnings.insert(fallback->warnings.end(), scan.errors.begin(), scan.errors.end());
      return std::move(*fallback);
    }
    for (const std::string &error : scan.errors) {
      if (error == kUndecodableLaunchResource) throw ConfigError(error);
    }
    if (!installer.empty()) {
      throw ConfigError("Only the installer " + installer +
                        " has a launch configuration here. It installs the game; it is not the game.");
    }
    throw ConfigError(
        "No launch configuration found. Supply ruxal-launcher.xml, lindrel.xml, or the original Windows EXE "
        "containing IDR_PERIAN alongside game resources." +
        JoinErrors(scan.errors));
  }

  // With config.exe and Game.exe this leaves Game.exe; if every name is auxiliary, the count is 0
  // and the list stays as it was.
  if (games.size() > 1) {
    NarrowIf(games, [](const ExecutableCandidate &c) { return !BeginsWithAny(LowerStem(c.path), kAuxiliaryStems); },
             [](size_t n) { return n >= 1; });
  }
  if (games.size() > 1) NarrowIf(games, HasDeclaredScript, [](size_t n) { return n >= 1; });
  if (games.size() > 1) {
    // Prefers a launch XML file over embedded resources, but only a single one: two XML files
    // leave the choice open, so the resource candidates then stay too.
    NarrowIf(games, [](const ExecutableCandidate &c) { return c.resources.empty(); }, [](size_t n) { return n == 1; });
  }
  if (games.size() > 1) {
    // MentionsAccelerator may read up to 64 MiB per candidate, so it runs only when the folder
    // holds an .acr file.
    const bool has_accelerator = std::any_of(listing.begin(), listing.end(), [](const GameStorage::DirectoryEntry &e) {
      return e.info.kind == 1 && !e.info.symlink && LowerExtension(e.name) == ".acr";
    });
    if (has_accelerator) {
      NarrowIf(games, [](const ExecutableCandidate &c) { return !c.resources.empty() && MentionsAccelerator(c.path); },
               [](size_t n) { return n == 1; });
    }
  }

  if (games.size() != 1) {
    std::string message =
        "Multiple game executables contain launch configurations; select one explicitly or supply ruxal-launcher.xml:";
    for (const ExecutableCandidate &c : games) message += " " + FileName(c.path);
    throw ConfigError(message);
  }
  const ExecutableCandidate &chosen = games.front();
  // Resources are empty only for a launch XML file, which is loaded by path; for an executable the
  // resources found during the scan are used again.
  GameLaunchConfig record = chosen.resources.empty() ? LoadConfigurationFile(root, chosen.path)
                                                     : ReadResourceConfiguration(root, chosen.path, chosen.resources);
  record.warnings.insert(record.warnings.end(), scan.errors.begin(), scan.errors.end());
  return record;
}

}  // namespace ruxal::launcher
