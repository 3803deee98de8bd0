// Compact JSON for the host: members written one after another with no white space, a comma
// before every member but the first of its object or array. Texts go through an escaper with
// the host's byte-for-byte rules.
#pragma once

#include <cstddef>
#include <string>

namespace PDRuxalTez {

class JsonMembers {
 public:
  using Escaper = std::string (*)(const std::string &text);

  // Appends to `out`; without an escaper, EscapeJsonString.
  explicit JsonMembers(std::string &out, Escaper escape = nullptr);

  // A null name writes an array element.
  void Open(const char *name = nullptr);
  void Close();
  void OpenArray(const char *name);
  void CloseArray();
  void Raw(const char *name, const std::string &value);
  void Str(const char *name, const std::string &value);
  // A string, or null when empty.
  void StrOrNull(const char *name, const std::string &value);
  void Bool(const char *name, bool value);
  template <typename T>
  void Num(const char *name, T value) {
    Raw(name, std::to_string(value));
  }
  void EmptyObject(const char *name);

 private:
  void Key(const char *name);

  std::string &out_;
  Escaper escape_;
  bool first_ = true;
};

// The text of a fixed-size character field, up to its first NUL or its end.
std::string FixedField(const char *array, std::size_t size);

}  // namespace PDRuxalTez
