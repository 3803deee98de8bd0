/*
 * Finishes a launch record in a fixed order. The font aliases are sorted first, because the
 * identity text lists them in that order; the generated root is then written as text and joined
 * with the font, alias, archive and entry script data to form the game identifier. Only after that
 * are the save path set and the final environment text written, so the stored text differs from
 * the one behind the identifier.
 */
#include "launcher/launch_environment.h"

#include <filesystem>
#include <map>

#include "launcher/config_error.h"
#include "launcher/config_paths.h"
#include "launcher/game_identity.h"
#include "launcher/launch_element_ops.h"
#include "launcher/launch_xml_writer.h"

namespace fs = std::filesystem;

namespace ruxal::launcher {

namespace {

constexpr const char *kStoragePrefix = "storage://game/";

enum class WalkState { kNew, kInProgress, kDone };

}  // namespace

std::vector<std::pair<std::string, std::string>> OrderFontAliases(
    const std::vector<std::pair<std::string, std::string>> &aliases) {
  std::map<std::string, std::string> target;
  for (const auto &[in, out] : aliases) {
    if (!target.emplace(in, out).second) throw ConfigError("Duplicate font filter: " + in);
  }
  std::map<std::string, WalkState> state;
  std::vector<std::pair<std::string, std::string>> ordered;
  for (const auto &alias : aliases) {
    std::vector<std::string> path;
    std::string current = alias.first;
    // Follows the chain until a name that is no alias or is already emitted. With a to b and b to
    // c, starting at a collects a and b and stops at c.
    for (auto it = target.find(current); it != target.end(); it = target.find(current)) {
      WalkState &s = state[current];
      if (s == WalkState::kDone) break;
      if (s == WalkState::kInProgress) throw ConfigError("Cyclic font filters: " + current);
      s = WalkState::kInProgress;
      path.push_back(current);
      current = it->second;
    }
    // Emitting backwards puts b to c before a to b; a later start at b finds it done and adds
    // nothing.
    for (auto name = path.rbegin(); name != path.rend(); ++name) {
      ordered.emplace_back(*name, target[*name]);
      state[*name] = WalkState::kDone;
    }
  }
  return ordered;
}

std::string EnvironmentText(const XmlElement &root) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  WriteXmlElement(root, text);
  return text;
}

void CompleteLaunchRecord(LaunchDocumentState &state, GameLaunchConfig &record) {
  record.font_aliases = OrderFontAliases(record.font_aliases);
  XmlElement &root = *state.generated_root;
  record.environment_xml = EnvironmentText(root);

  // Everything after the environment text, shared by the plain and the keyed identity.
  std::string files;
  for (const auto &[path, name] : record.fonts) files += "\nfont:" + path + "\nname:" + name;
  for (const auto &[in, out] : record.font_aliases) files += "\nalias:" + in + "\ntarget:" + out;
  for (const std::string &archive : state.archive_paths) AppendResourceIdentity(files, archive);
  std::string entry = record.entry_script;
  if (entry.rfind(kStoragePrefix, 0) == 0) entry.erase(0, std::string(kStoragePrefix).size());
  const std::string entry_path = (fs::path(state.root) / entry).string();
  AppendResourceIdentity(files, entry_path);
  for (const std::string &folder : state.folder_paths) {
    const std::string candidate = (fs::path(folder) / entry).string();
    CheckInsideGameDirectory(state.root, candidate);
    // A folder that gives the same path as the root lookup is skipped, so that file is not added
    // twice.
    if (candidate != entry_path) AppendResourceIdentity(files, candidate);
  }

  const std::string id = GetAttribute(*state.source_root, "id");
  record.game_id = id.empty() ? MakeGameId(record.environment_xml + files) : id;
  const auto key = state.source_root->attributes.find("psb_key");
  // An explicit id rules out a keyed identifier. Otherwise the key is put on the root just long
  // enough to write a second text, and the result is kept only if it differs.
  if (id.empty() && key != state.source_root->attributes.end()) {
    SetAttribute(root, "psb_key", key->second);
    const std::string keyed = MakeGameId(EnvironmentText(root) + files);
    if (keyed != record.game_id) record.keyed_game_id = keyed;
  }

  SetAttribute(*state.save_dir, "path", "storage://game/savedata");
  // Must come before the last EnvironmentText call, or the key would end up in the stored text.
  root.attributes.erase("psb_key");
  record.environment_xml = EnvironmentText(root);
  if (record.title.empty()) record.title = fs::path(state.root).filename().string();
}

}  // namespace ruxal::launcher
