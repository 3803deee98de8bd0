/*
 * Appends JSON straight to the caller's string, which must outlive the writer. One flag, not a
 * stack, decides the commas, so callers must pair opens and closes themselves.
 */
#include "host/json_members.h"

#include <cstring>

#include "host/json_escape.h"

namespace PDRuxalTez {

JsonMembers::JsonMembers(std::string &out, Escaper escape)
    : out_(out), escape_(escape != nullptr ? escape : &EscapeJsonString) {}

void JsonMembers::Open(const char *name) {
  Key(name);
  out_ += '{';
  first_ = true;
}

void JsonMembers::Close() {
  out_ += '}';
  // The closed object was itself a member, so whatever follows in its parent needs a comma:
  // {"a":{},"b":1}.
  first_ = false;
}

void JsonMembers::OpenArray(const char *name) {
  Key(name);
  out_ += '[';
  first_ = true;
}

void JsonMembers::CloseArray() {
  out_ += ']';
  first_ = false;
}

void JsonMembers::Raw(const char *name, const std::string &value) {
  Key(name);
  out_ += value;
}

void JsonMembers::Str(const char *name, const std::string &value) {
  Key(name);
  out_ += '"';
  out_ += escape_(value);
  out_ += '"';
}

void JsonMembers::StrOrNull(const char *name, const std::string &value) {
  if (value.empty()) {
    Raw(name, "null");
  } else {
    Str(name, value);
  }
}

void JsonMembers::Bool(const char *name, bool value) { Raw(name, value ? "true" : "false"); }

void JsonMembers::EmptyObject(const char *name) { Raw(name, "{}"); }

// Names are written unescaped, so pass only names that need no escaping.
void JsonMembers::Key(const char *name) {
  if (!first_) out_ += ',';
  first_ = false;
  if (name != nullptr) {
    out_ += '"';
    out_ += name;
    out_ += "\":";
  }
}

std::string FixedField(const char *array, std::size_t size) {
  // The bound keeps a full field without a NUL from being read past its end.
  return std::string(array, strnlen(array, size));
}

}  // namespace PDRuxalTez
