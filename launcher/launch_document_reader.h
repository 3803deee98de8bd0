// Reads a launch document into the launch record: checks every element and attribute against
// the fixed schema, turns every path into a checked path inside the game folder and writes the
// normalised environment text. What the engine can do without becomes a warning.
#pragma once

#include <string>

#include "launcher/game_launch_config.h"

namespace ruxal::launcher {

// `text` is the document's raw bytes in any encoding DecodeLaunchText handles; `source_name`
// becomes config_source and names the document in messages. Throws ConfigError.
GameLaunchConfig ReadLaunchDocument(const std::string &game_root, const std::string &text,
                                    const std::string &source_name);

}  // namespace ruxal::launcher
