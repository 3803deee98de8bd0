// The small JSON scanners of the plug-in table: each finds one named member by plain text search
// (the first occurrence of the quoted key, followed by a colon) and reads one value. They never
// build a tree and never read past the text's NUL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/engine_session.h"

namespace PDRuxalTez {

// Each leaves its output unchanged when the member is missing, malformed or of another type.
void PluginJsonString(const char *json, const char *key, std::string &value);
bool PluginJsonInt(const char *json, const char *key, std::int32_t &value);
void PluginJsonBool(const char *json, const char *key, bool &value);
// Empties the list, then reads the "buttons" array (id -1, empty label, false flags by default).
void PluginJsonButtons(const char *json, std::vector<DialogButton> &buttons);

// The engine's JSON string escaper over a NUL-terminated text (null reads as empty).
std::string PluginJsonEscape(const char *text);

}  // namespace PDRuxalTez
