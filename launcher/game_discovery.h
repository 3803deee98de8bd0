// Turns a game folder into its launch record: a named configuration, a launch XML file with a
// fixed name, the launch resource of one of the folder's Windows executables (or a launch XML
// file beside one), or a document inferred from the folder's archives, in that order.
#pragma once

#include <string>

#include "launcher/game_launch_config.h"

namespace ruxal::launcher {

// `config_name` is empty for automatic discovery. Throws ConfigError with the text meant for
// the user; other storage errors pass through.
GameLaunchConfig DiscoverGame(const std::string &game_root, const std::string &config_name);

// One named file: an executable (".exe", or ".bin" beginning "MZ") is read for its launch
// resource, anything else as a launch document.
GameLaunchConfig LoadConfigurationFile(const std::string &game_root, const std::string &path);

// An ".exe" whose stem begins with "unins", "uninst", "setup" or "install" (any letter case).
bool IsInstallerExecutable(const std::string &path);

}  // namespace ruxal::launcher
