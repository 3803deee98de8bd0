/*
 * Reads the JSON chunk of a GLB twice before the real loader sees it. PrecheckGLB first streams
 * the text through DepthLimit, which builds no tree and so does not recurse with the nesting. Only
 * text that passes is parsed into a tree, where CheckBufferViews compares each view with its
 * buffer. The order matters: the tree is never built from text past the depth limit.
 */
#include "scene3d/model_files/gltf/s3d_gltf_precheck.h"

#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>

namespace MovenaGL::gltf {

namespace {

using json = nlohmann::json;

// Counts open arrays and objects and stops the parse past the limit.
struct DepthLimit : nlohmann::json_sax<json> {
  int depth = 0;
  bool tooDeep = false;
  // Returning false from a handler makes sax_parse stop. The root counts as level 1, so 256 open
  // levels pass and the 257th sets tooDeep.
  bool Open() {
    if (++depth > kMaxJSONDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t &) override { return true; }
  bool string(string_t &) override { return true; }
  bool binary(binary_t &) override { return true; }
  bool start_object(std::size_t) override { return Open(); }
  bool key(string_t &) override { return true; }
  bool end_object() override { return --depth, true; }
  bool start_array(std::size_t) override { return Open(); }
  bool end_array() override { return --depth, true; }
  // Ends the parse without throwing. tooDeep stays false, which lets PrecheckGLB tell broken text
  // from deep text.
  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }
};

// Little-endian as GLB stores it, read byte by byte so neither alignment nor the host's byte order
// matters.
uint32_t Le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A non-negative integer member, or fallback when absent; false for any other value.
bool Unsigned(const json &object, const char *key, uint64_t fallback, uint64_t &out) {
  auto it = object.find(key);
  if (it == object.end()) {
    out = fallback;
    return true;
  }
  // Negative numbers and anything written as a fraction, even 2.0, are refused here.
  if (!it->is_number_unsigned()) return false;
  out = it->get<uint64_t>();
  return true;
}

bool CheckBufferViews(const json &root, std::string &error) {
  if (!root.is_object()) return true;
  auto views = root.find("bufferViews");
  if (views == root.end() || !views->is_array()) return true;
  auto buffers = root.find("buffers");
  // Without a buffers array the count is 0, so the first view fails as naming no buffer.
  const size_t bufferCount = buffers != root.end() && buffers->is_array() ? buffers->size() : 0;
  for (size_t i = 0; i < views->size(); ++i) {
    const json &view = (*views)[i];
    uint64_t buffer = 0, offset = 0, length = 0, bufferLength = 0;
    const std::string name = "bufferViews[" + std::to_string(i) + "]";
    // A missing buffer index becomes UINT64_MAX, which the range test below rejects.
    if (!view.is_object() || !Unsigned(view, "buffer", UINT64_MAX, buffer) || !Unsigned(view, "byteOffset", 0, offset) ||
        !Unsigned(view, "byteLength", UINT64_MAX, length)) {
      error = name + " is malformed.";
      return false;
    }
    // The index is tested before it is used. A buffer without byteLength counts as empty.
    if (buffer >= bufferCount || !(*buffers)[buffer].is_object() ||
        !Unsigned((*buffers)[buffer], "byteLength", 0, bufferLength)) {
      error = name + " names no buffer.";
      return false;
    }
    // Written as a subtraction because offset + length could wrap. For a buffer of 100 and a
    // length of 40, offset 60 passes and 61 fails.
    if (length > bufferLength || offset > bufferLength - length) {
      error = name + " lies outside its buffer.";
      return false;
    }
  }
  return true;
}

}  // namespace

bool PrecheckGLB(const uint8_t *bytes, size_t size, std::string &error) {
  // 20 bytes are the 12-byte file header and the 8-byte header of the first chunk, whose length
  // sits at offset 12. This test also keeps size - 20 from wrapping.
  if (size < 20 || std::memcmp(bytes, "glTF", 4) != 0) return true;
  const uint32_t jsonLength = Le32(bytes + 12);
  if (jsonLength > size - 20) return true;
  const char *first = reinterpret_cast<const char *>(bytes + 20);
  const char *last = first + jsonLength;
  try {
    DepthLimit limit;
    const bool wellFormed = json::sax_parse(first, last, &limit);
    if (limit.tooDeep) {
      error = "JSON nests deeper than " + std::to_string(kMaxJSONDepth) + " levels.";
      return false;
    }
    if (!wellFormed) return true;
    // The false turns parser exceptions off; the text has already proved well formed.
    return CheckBufferViews(json::parse(first, last, nullptr, false), error);
  } catch (const std::exception &e) {
    error = e.what();
    return false;
  }
}

}  // namespace MovenaGL::gltf
