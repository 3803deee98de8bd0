// Building and taking apart chunk files byte by byte, for the model-file tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace model_files_test {

inline std::string Chunk(const char *id, const std::string &body) {
  std::string out(id, 8);
  const uint64_t length = body.size();
  out.append(reinterpret_cast<const char *>(&length), 8);
  return out + body;
}

template <class T>
std::string Raw(const T &value) {
  return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

template <class T>
std::string RawArray(const std::vector<T> &values) {
  return std::string(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T));
}

inline std::string Header(uint32_t fileID, const char *description = "RuxalTez4 standard model file") {
  std::string out("Ruxal\x1a\x00\x00", 8);
  out += Raw(fileID);
  out += Raw(uint32_t{0});
  std::string text(description);
  text.resize(48, '\0');
  return out + text;
}

inline std::string Strings(const std::vector<std::u16string> &texts) {
  std::string body;
  for (const std::u16string &text : texts) {
    body.append(reinterpret_cast<const char *>(text.data()), text.size() * 2);
    body.append(2, '\0');
  }
  return Chunk("strings ", body);
}

// The chunks of one level: {id, body}; stops at a chunk that runs past the bytes.
inline std::vector<std::pair<std::string, std::string>> Children(const std::string &bytes) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t at = 0;
  while (bytes.size() - at >= 16) {
    uint64_t length;
    std::memcpy(&length, bytes.data() + at + 8, 8);
    if (length > bytes.size() - at - 16) break;
    out.emplace_back(bytes.substr(at, 8), bytes.substr(at + 16, length));
    at += 16 + length;
  }
  return out;
}

// The body of the first child with the id, or empty.
inline std::string ChildBody(const std::string &bytes, const char *id) {
  for (auto &[name, body] : Children(bytes)) {
    if (name == std::string(id, 8)) return body;
  }
  return {};
}

template <class T>
T Load(const std::string &bytes, size_t at) {
  T value{};
  if (at + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

}  // namespace model_files_test
