/*
 * Reads single members out of a JSON text without building a tree. PluginJsonMember walks the
 * top-level object and returns a pointer to the wanted value inside the caller's text, and the
 * typed readers parse from there, so the text must be null-terminated and outlive the pointer.
 * When a member is missing or of the wrong kind, the string, integer and boolean readers leave the
 * caller's value alone, which lets callers preset a default.
 */
#include "host/plugin_json.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/json_escape.h"

namespace PDRuxalTez {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char *SkipSpace(const char *p) {
  while (IsSpace(*p)) ++p;
  return p;
}

// A null byte gives -1 too, which stops ReadHex4 at the end of the text instead of reading past
// it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits after "\u", or -1.
long ReadHex4(const char *p) {
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexDigit(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// U+20AC takes the three-byte branch and gives E2 82 AC. The one caller passes at most 0x10FFFF
// and has already replaced lone surrogates.
void AppendUtf8(std::string &out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Past the string that starts at `p`, or null when it never ends.
const char *SkipString(const char *p) {
  for (++p; *p != '\0'; ++p) {
    if (*p == '"') return p + 1;
    // Steps over the escaped byte, so an escaped quote does not close the string; a backslash at
    // the very end means the string never closes.
    if (*p == '\\' && *++p == '\0') return nullptr;
  }
  return nullptr;
}

// Past the value that starts at `p`, or null when it is malformed. Objects and arrays are
// stepped over by counting brackets outside strings, so depth costs no stack.
const char *SkipValue(const char *p) {
  if (*p == '"') return SkipString(p);
  if (*p == '{' || *p == '[') {
    std::size_t depth = 0;
    while (*p != '\0') {
      if (*p == '"') {
        p = SkipString(p);
        if (p == nullptr) return nullptr;
        continue;
      }
      if (*p == '{' || *p == '[') {
        ++depth;
      } else if (*p == '}' || *p == ']') {
        // The count cannot fall below zero: the first byte is an opening bracket, and the function
        // returns as soon as the count is back at zero.
        if (--depth == 0) return p + 1;
      }
      ++p;
    }
    return nullptr;
  }
  const char *start = p;
  while (*p != '\0' && *p != ',' && *p != '}' && *p != ']' && !IsSpace(*p)) ++p;
  // Nothing before the delimiter, as in {"a":,"b":1}, is malformed.
  return p == start ? nullptr : p;
}

}  // namespace

// Both p and out change only on success: the text is collected separately and moved out at the
// end.
bool PluginJsonReadString(const char *&p, std::string &out) {
  if (*p != '"') return false;
  std::string text;
  const char *q = p + 1;
  for (; *q != '"'; ++q) {
    if (*q == '\0') return false;
    if (*q != '\\') {
      text += *q;
      continue;
    }
    ++q;
    switch (*q) {
      case '\0':
        return false;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'b': text += '\b'; break;
      case 'f': text += '\f'; break;
      case 'u': {
        long code = ReadHex4(q + 1);
        if (code < 0) return false;
        // Leaves q on the last digit, since the loop's own step moves past it.
        q += 4;
        if (code >= 0xD800 && code <= 0xDBFF) {
          // Tested from left to right, so a text that ends after the first escape is not read
          // beyond its null byte.
          const long low = q[1] == '\\' && q[2] == 'u' ? ReadHex4(q + 3) : -1;
          if (low >= 0xDC00 && low <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            q += 6;
          } else {
            // The text after it is not consumed, so an escape that follows is read on its own.
            code = 0xFFFD;  // a high surrogate alone
          }
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
          code = 0xFFFD;  // a low surrogate alone
        }
        AppendUtf8(text, static_cast<unsigned long>(code));
        break;
      }
      default:  // '"', '\\', '/' and, tolerantly, any other character stand for themselves
        text += *q;
        break;
    }
  }
  p = q + 1;
  out = std::move(text);
  return true;
}

// Only members of the outermost object are found, and the first of several equal names wins. Names
// are compared after unescaping.
const char *PluginJsonMember(const char *json, const char *key) {
  if (json == nullptr || key == nullptr) return nullptr;
  const char *p = SkipSpace(json);
  if (*p != '{') return nullptr;
  p = SkipSpace(p + 1);
  if (*p == '}') return nullptr;
  for (;;) {
    std::string name;
    if (!PluginJsonReadString(p, name)) return nullptr;
    p = SkipSpace(p);
    if (*p != ':') return nullptr;
    p = SkipSpace(p + 1);
    // The value is not checked here: for {"a":} the pointer stands on the closing brace, so each
    // reader has to test what it finds.
    if (name == key) return p;
    p = SkipValue(p);
    if (p == nullptr) return nullptr;
    p = SkipSpace(p);
    if (*p != ',') return nullptr;
    p = SkipSpace(p + 1);
  }
}

void PluginJsonString(const char *json, const char *key, std::string &value) {
  const char *p = PluginJsonMember(json, key);
  if (p != nullptr) PluginJsonReadString(p, value);
}

bool PluginJsonInt(const char *json, const char *key, std::int32_t &value) {
  const char *p = PluginJsonMember(json, key);
  if (p == nullptr) return false;
  char *end = nullptr;
  errno = 0;
  const long parsed = std::strtol(p, &end, 10);
  // A quoted number fails here because strtol stops at the quote; "3.7" without quotes reads as 3.
  if (end == p) return false;
  // Keeps the low 32 bits, so where long has 64 bits 4294967295 becomes -1.
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long>(parsed)));
  return true;
}

void PluginJsonBool(const char *json, const char *key, bool &value) {
  const char *p = PluginJsonMember(json, key);
  if (p == nullptr) return;
  // The rest of the JSON follows the value, so only the length of the word is compared.
  if (std::strncmp(p, "true", 4) == 0) {
    value = true;
  } else if (std::strncmp(p, "false", 5) == 0) {
    value = false;
  }
}

// Old entries are dropped first, so a missing or malformed array leaves the list empty. Reading
// stops at the first element that is not an object, and the buttons before it are kept.
void PluginJsonButtons(const char *json, std::vector<DialogButton> &buttons) {
  buttons.clear();
  const char *p = PluginJsonMember(json, "buttons");
  if (p == nullptr || *p != '[') return;
  p = SkipSpace(p + 1);
  while (*p == '{') {
    // Finding the end first lets the loop continue behind the object whatever its members hold.
    const char *end = SkipValue(p);
    if (end == nullptr) return;
    const std::string object(p, end);
    DialogButton button;
    // Stays -1 when the object has no readable id.
    button.id = -1;
    PluginJsonInt(object.c_str(), "id", button.id);
    PluginJsonString(object.c_str(), "label", button.label);
    PluginJsonBool(object.c_str(), "default", button.is_default);
    PluginJsonBool(object.c_str(), "cancel", button.is_cancel);
    buttons.push_back(std::move(button));
    p = SkipSpace(end);
    if (*p != ',') return;
    p = SkipSpace(p + 1);
  }
}

std::string PluginJsonEscape(const char *text) {
  return EscapeJsonString(text == nullptr ? std::string() : std::string(text));
}

}  // namespace PDRuxalTez
