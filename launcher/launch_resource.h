// Turns an executable's IDR_PERIAN resource into launch-document text and reads it.
#pragma once

#include <string>
#include <vector>

#include "launcher/game_launch_config.h"

namespace ruxal::launcher {

// The message of a resource that decodes to nothing; discovery tells it apart from the others.
extern const char *const kUndecodableLaunchResource;

// Plain XML as stored (less trailing zero bytes), UTF-16 text with a byte-order mark converted
// to UTF-8, anything else decoded as OLBINN code (at most 1 MiB of text).
std::string DecodeLaunchResource(const LaunchResource &resource);

// Refuses zero or several resources; config_source is the executable's file name, then
// ":embedded@<offset>" for an embedded image, then ":IDR_PERIAN".
GameLaunchConfig ReadResourceConfiguration(const std::string &game_root, const std::string &path,
                                           const std::vector<LaunchResource> &resources);

}  // namespace ruxal::launcher
