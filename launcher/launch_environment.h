// The closing steps of reading a launch document: font aliases in an order in which each can be
// registered, the environment text, the game identifier and the default title.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "launcher/game_launch_config.h"
#include "launcher/launch_document_state.h"

namespace ruxal::launcher {

// Each alias once, after the entry of the alias it points to. ConfigError on a repeated "in"
// or a cycle.
std::vector<std::pair<std::string, std::string>> OrderFontAliases(
    const std::vector<std::pair<std::string, std::string>> &aliases);

// The XML declaration, a line feed and the element as WriteXmlElement writes it.
std::string EnvironmentText(const XmlElement &root);

// Fills environment_xml, game_id, keyed_game_id, the ordered font_aliases and a missing title.
void CompleteLaunchRecord(LaunchDocumentState &state, GameLaunchConfig &record);

}  // namespace ruxal::launcher
