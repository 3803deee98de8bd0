// The small JSON readers of the plug-in table. Each finds one member of the object the text
// holds (a member of that object, not a word met anywhere in it: nested objects and string
// values are stepped over) and reads one value. They build no tree, never recurse and never
// read past the text's NUL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/engine_session.h"

namespace PDRuxalTez {

// The first character of the value of the member `key` of the object that `json` holds (white
// space skipped), or null when the text holds no object, the object has no such member, or the
// object is malformed before it.
const char *PluginJsonMember(const char *json, const char *key);

// Reads the JSON string that starts at `p` (a double quote), decoding every escape, "\uXXXX"
// with surrogate pairs included, into UTF-8; on success moves `p` past its closing quote. False,
// with `p` and `out` unchanged, when the string is unterminated or an escape is malformed.
bool PluginJsonReadString(const char *&p, std::string &out);

// Each leaves its output unchanged when the member is missing, malformed or of another type.
void PluginJsonString(const char *json, const char *key, std::string &value);
bool PluginJsonInt(const char *json, const char *key, std::int32_t &value);
void PluginJsonBool(const char *json, const char *key, bool &value);
// Empties the list, then reads the "buttons" array of objects (id -1, empty label, false flags
// by default); the buttons read before a malformed element stay.
void PluginJsonButtons(const char *json, std::vector<DialogButton> &buttons);

// The engine's JSON string escaper over a NUL-terminated text (null reads as empty).
std::string PluginJsonEscape(const char *text);

}  // namespace PDRuxalTez
