#include "host/plugin_json.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/json_escape.h"

namespace PDRuxalTez {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value's first character after `"key"` and its colon, or null.
const char *FindValue(const char *json, const char *key) {
  if (json == nullptr || key == nullptr || *json == '\0') return nullptr;
  const std::string quoted = std::string("\"") + key + "\"";
  const char *p = std::strstr(json, quoted.c_str());
  if (p == nullptr) return nullptr;
  p += quoted.size();
  while (IsSpace(*p)) ++p;
  if (*p != ':') return nullptr;
  ++p;
  while (IsSpace(*p)) ++p;
  return p;
}

}  // namespace

void PluginJsonString(const char *json, const char *key, std::string &value) {
  const char *p = FindValue(json, key);
  if (p == nullptr || *p != '"') return;
  std::string out;
  for (++p; *p != '\0'; ++p) {
    if (*p == '"') {
      value = std::move(out);
      return;
    }
    if (*p == '\\') {
      ++p;
      if (*p == '\0') return;
      out += *p == 'n' ? '\n' : *p == 'r' ? '\r' : *p == 't' ? '\t' : *p;
    } else {
      out += *p;
    }
  }
}

bool PluginJsonInt(const char *json, const char *key, std::int32_t &value) {
  const char *p = FindValue(json, key);
  if (p == nullptr) return false;
  char *end = nullptr;
  errno = 0;
  const long parsed = std::strtol(p, &end, 10);
  if (end == p) return false;
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long>(parsed)));
  return true;
}

void PluginJsonBool(const char *json, const char *key, bool &value) {
  const char *p = FindValue(json, key);
  if (p == nullptr) return;
  if (std::strncmp(p, "true", 4) == 0) {
    value = true;
  } else if (std::strncmp(p, "false", 5) == 0) {
    value = false;
  }
}

void PluginJsonButtons(const char *json, std::vector<DialogButton> &buttons) {
  buttons.clear();
  if (json == nullptr || *json == '\0') return;
  const char *p = std::strstr(json, "\"buttons\"");
  if (p == nullptr) return;
  p = std::strchr(p, '[');
  if (p == nullptr) return;
  while (p[1] != '\0' && p[1] != ']') {
    const char *open = std::strchr(p + 1, '{');
    if (open == nullptr) return;
    const char *close = open + 1;
    bool in_string = false;
    for (; *close != '\0'; ++close) {
      if (in_string) {
        if (*close == '\\') {
          if (close[1] == '\0') return;
          ++close;
        } else if (*close == '"') {
          in_string = false;
        }
      } else if (*close == '"') {
        in_string = true;
      } else if (*close == '}') {
        break;
      }
    }
    if (*close == '\0') return;
    const std::string object(open, close + 1);
    DialogButton button;
    button.id = -1;
    PluginJsonInt(object.c_str(), "id", button.id);
    PluginJsonString(object.c_str(), "label", button.label);
    PluginJsonBool(object.c_str(), "default", button.is_default);
    PluginJsonBool(object.c_str(), "cancel", button.is_cancel);
    buttons.push_back(std::move(button));
    p = close;
  }
}

std::string PluginJsonEscape(const char *text) {
  return EscapeJsonString(text == nullptr ? std::string() : std::string(text));
}

}  // namespace PDRuxalTez
