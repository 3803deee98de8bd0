/*
 * Picks archives, an entry script and fonts from a folder listing, writes the choice as
 * launch-document text and passes that text to ReadLaunchDocument. ChooseFromArchives scans the
 * archives in the order set by ArchiveOrderLess, and the first archive holding a resource supplies
 * its name. Loose files in the folder fill in only the fonts that no archive had. A folder without
 * a usable starting point gives an empty result, while damaged or ambiguous archives throw
 * ConfigError.
 */
#include "launcher/archive_fallback.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

#include "launcher/archive_scan.h"
#include "launcher/config_error.h"
#include "launcher/launch_document_reader.h"

namespace fs = std::filesystem;

namespace ruxal::launcher {

namespace {

constexpr size_t kMaxArchives = 256;

std::string LowerAscii(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

bool EndsWith(const std::string &s, const char *suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  // The size test must come first, or s.size() - n would wrap for a name shorter than the suffix.
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Symbolic links do not count, so neither an archive nor a loose font is picked up through one.
bool IsPlainFile(const GameStorage::DirectoryEntry &entry) { return entry.info.kind == 1 && !entry.info.symlink; }

// What the fallback decided, before the document is written.
struct FallbackChoice {
  std::string entry_script;
  std::string message_font;
  std::string vertical_message_font;
  std::string archive_lines;
  std::string script_archive;
};

std::optional<FallbackChoice> ChooseFromArchives(const std::string &game_root) {
  const std::vector<GameStorage::DirectoryEntry> listing = GameStorage::ListDirectory(game_root);
  std::vector<GameStorage::DirectoryEntry> archives;
  // Points into listing, which is const and lives to the end of the function; archives holds
  // copies, so sorting it does not disturb this pointer.
  const GameStorage::DirectoryEntry *script_archive = nullptr;
  for (const GameStorage::DirectoryEntry &entry : listing) {
    if (!IsPlainFile(entry) || !EndsWith(LowerAscii(entry.name), ".kva")) continue;
    if (LowerAscii(entry.name) == "script.kva") {
      // A case-sensitive file system can hold both script.kva and Script.KVA; neither has a better
      // claim, so the folder is refused.
      if (script_archive != nullptr) {
        ThrowArchiveFallbackError(game_root, "multiple script.kva filenames differ only by case");
      }
      script_archive = &entry;
    }
    archives.push_back(entry);
  }
  if (script_archive == nullptr) return std::nullopt;
  if (archives.size() > kMaxArchives) ThrowArchiveFallbackError(game_root, "too many KVA archives; supply ruxal-launcher.xml");

  const fs::path root(game_root);
  const std::string script_path = (root / script_archive->name).string();
  // Running directory-byte total for the whole fallback. The script archive is scanned once here
  // and its result reused in the loop, so its bytes count once.
  uint64_t total = 0;
  const ArchiveScan script_scan = ScanArchiveDirectory(script_path, total);
  // script.kva itself must hold the script: one found only in a patch archive does not make the
  // folder eligible.
  if (!script_scan.script) return std::nullopt;
  ProbeEntryScript(script_path, *script_scan.script);

  FallbackChoice choice;
  choice.script_archive = script_archive->name;
  std::sort(archives.begin(), archives.end(), ArchiveOrderLess);
  for (const GameStorage::DirectoryEntry &archive : archives) {
    const std::string path = (root / archive.name).string();
    const bool is_script_archive = archive.name == choice.script_archive;
    const ArchiveScan scan = is_script_archive ? script_scan : ScanArchiveDirectory(path, total);
    choice.archive_lines += "<archive path=\"" + EscapeXmlAttribute(archive.name) + "\"/>\n";
    // First match in sorted order wins: if patch2.kva and patch1.kva both hold script.vkx, the one
    // in patch2.kva is probed and named. The loop cannot end with an empty name, because
    // script.kva is among the archives.
    if (choice.entry_script.empty() && scan.script) {
      if (!is_script_archive) ProbeEntryScript(path, *scan.script);
      choice.entry_script = scan.script->name;
    }
    if (choice.message_font.empty() && scan.message_font) choice.message_font = scan.message_font->name;
    if (choice.vertical_message_font.empty() && scan.vertical_message_font) {
      choice.vertical_message_font = scan.vertical_message_font->name;
    }
  }
  for (const GameStorage::DirectoryEntry &entry : listing) {
    if (!IsPlainFile(entry)) continue;
    const std::string lower = LowerAscii(entry.name);
    if (choice.message_font.empty() && lower == "msgfont.bmf") choice.message_font = entry.name;
    if (choice.vertical_message_font.empty() && lower == "msgfont_v.bmf") choice.vertical_message_font = entry.name;
  }
  return choice;
}

}  // namespace

std::optional<GameLaunchConfig> BuildArchiveFallback(const std::string &game_root) {
  std::optional<FallbackChoice> choice;
  try {
    choice = ChooseFromArchives(game_root);
  } catch (const ConfigError &) {
    throw;
  } catch (const std::exception &e) {
    throw ConfigError(std::string("Archive fallback: ") + e.what());
  }
  if (!choice) return std::nullopt;

  std::string text = "<script src=\"" + EscapeXmlAttribute(choice->entry_script) + "\">\n";
  text += choice->archive_lines;
  text += "<file path=\".\"/>\n";
  if (!choice->message_font.empty() || !choice->vertical_message_font.empty()) {
    text += "<fonts>\n";
    if (!choice->message_font.empty()) {
      text += "<file name=\"MsgFont\" path=\"" + EscapeXmlAttribute(choice->message_font) + "\"/>\n";
    }
    if (!choice->vertical_message_font.empty()) {
      text += "<file name=\"@MsgFont\" path=\"" + EscapeXmlAttribute(choice->vertical_message_font) + "\"/>\n";
    }
    text += "</fonts>\n";
  }
  text += "</script>\n";
  GameLaunchConfig record = ReadLaunchDocument(game_root, text, choice->script_archive + ":script.vkx (fallback)");
  record.warnings.push_back(
      "No launch manifest was available; using script.kva/script.vkx with inferred archive order, standard "
      "bitmap fonts and engine defaults. Supply ruxal-launcher.xml if this game needs different settings.");
  return record;
}

bool ArchiveOrderLess(const GameStorage::DirectoryEntry &a, const GameStorage::DirectoryEntry &b) {
  const std::optional<std::string> ka = PatchNumber(a.name);
  const std::optional<std::string> kb = PatchNumber(b.name);
  // An archive with a patch number sorts before one without.
  if (ka.has_value() != kb.has_value()) return ka.has_value();
  if (ka && *ka != *kb) {
    // Numbers are compared as digit strings, so their length cannot overflow an integer. Without
    // leading zeros the longer one is larger: "10" goes before "9", which plain text order would
    // reverse.
    if (ka->size() != kb->size()) return ka->size() > kb->size();
    return *ka > *kb;
  }
  const std::string la = LowerAscii(a.name);
  const std::string lb = LowerAscii(b.name);
  const bool sa = la == "script.kva";
  const bool sb = lb == "script.kva";
  if (sa != sb) return sa;
  if (la != lb) return la < lb;
  // Names equal except for case still need a fixed order, so that the result does not depend on
  // the listing.
  return a.name < b.name;
}

std::optional<std::string> PatchNumber(const std::string &name) {
  const size_t dot = name.rfind('.');
  const std::string stem = LowerAscii(dot == std::string::npos ? name : name.substr(0, dot));
  // A stem shorter than five characters compares unequal, which keeps substr(5) in range.
  // "patch007.kva" gives "7", "patch.kva" gives "0" and "patch2a.kva" gives nothing.
  if (stem.compare(0, 5, "patch") != 0) return std::nullopt;
  std::string digits = stem.substr(5);
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string("0") : digits.substr(first);
}

// Apostrophes pass unchanged, which suffices because the values are written between double quotes.
std::string EscapeXmlAttribute(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c; break;
    }
  }
  return out;
}

void ThrowArchiveFallbackError(const std::string &path, const std::string &message) {
  throw ConfigError("Archive fallback: " + fs::path(path).filename().string() + ": " + message);
}

}  // namespace ruxal::launcher
