// The session's edits of the generated launch document before the game reads it.
#pragma once

#include <string>

namespace PDRuxalTez {

// Save data goes to the host's save root ("local://savedata") instead of the game folder, and an
// install disc other than the game folder becomes a file source of the script environment.
std::string EditLaunchXml(std::string xml, const std::string &disc_root, const std::string &game_root);

}  // namespace PDRuxalTez
