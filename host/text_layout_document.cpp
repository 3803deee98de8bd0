/*
 * Serialises laid-out text blocks by hand into one JSON string, without a JSON library. The
 * document builder writes the header fields, then has each usable block turned into a complete
 * object of its own before appending it. Building the object first lets its exact size be checked
 * against the cap, so a block is either written whole or left out.
 */
#include "host/text_layout_document.h"

#include <charconv>
#include <cmath>

#include "host/json_escape.h"

namespace PDRuxalTez {

namespace {

// One decimal, as "%.1f" prints it in the C locale, whatever locale the host process set.
void AppendFixed1(std::string &out, float value) {
  // The largest float has 39 digits before the point, so 42 characters with sign and ".0" is the
  // most this buffer must hold.
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value),
                                    std::chars_format::fixed, 1);
  out.append(digits, result.ptr);
}

void AppendUnsigned(std::string &out, std::uint64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendClusterObject(std::string &out, const TextLayoutCluster &c) {
  // JSON has no NaN or infinity, so those become 0 here. Sizes below 1 are raised: a width of 0.4
  // is written as 1.0.
  const float x = std::isfinite(c.x) ? c.x : 0.0f;
  const float y = std::isfinite(c.y) ? c.y : 0.0f;
  const float w = std::isfinite(c.w) && c.w >= 1.0f ? c.w : 1.0f;
  const float h = std::isfinite(c.h) && c.h >= 1.0f ? c.h : 1.0f;
  out += "{\"s\":";
  AppendUnsigned(out, c.s);
  out += ",\"e\":";
  AppendUnsigned(out, c.e);
  out += ",\"x\":";
  AppendFixed1(out, x);
  out += ",\"y\":";
  AppendFixed1(out, y);
  out += ",\"w\":";
  AppendFixed1(out, w);
  out += ",\"h\":";
  AppendFixed1(out, h);
  out += '}';
}

// The key goes out unescaped, so it must be a plain literal; the value is escaped.
void AppendString(std::string &out, const char *key, const std::string &value) {
  out += '"';
  out += key;
  out += "\":\"";
  out += EscapeJsonString(value);
  out += '"';
}

std::string BlockObject(const TextLayoutBlock &block) {
  // Clusters past the limit are dropped, but utf8_text is still written whole.
  const std::size_t clusters = block.clusters.size() < kMaxLayoutClusters ? block.clusters.size() : kMaxLayoutClusters;
  std::string out;
  out.reserve(block.utf8_text.size() + 2 * clusters * sizeof(TextLayoutCluster) + 128);
  out += '{';
  AppendString(out, "block_id", block.block_id);
  out += ',';
  AppendString(out, "role", block.role);
  out += ',';
  AppendString(out, "writing_mode", block.writing_mode);
  out += ',';
  AppendString(out, "utf8_text", block.utf8_text);
  out += ",\"clusters\":[";
  for (std::size_t i = 0; i < clusters; ++i) {
    if (i > 0) out += ',';
    AppendClusterObject(out, block.clusters[i]);
  }
  out += "]}";
  return out;
}

}  // namespace

std::string BuildTextLayoutDocument(std::uint64_t sequence, std::int32_t canvas_width, std::int32_t canvas_height,
                                    const std::vector<TextLayoutBlock> &blocks) {
  std::string doc;
  doc.reserve(4096);
  doc += "{\"schema\":1,\"sequence\":";
  AppendUnsigned(doc, sequence);
  doc += ",\"canvas_width\":";
  doc += std::to_string(canvas_width);
  doc += ",\"canvas_height\":";
  doc += std::to_string(canvas_height);
  doc += ",\"blocks\":[";
  std::size_t written = 0;
  for (const TextLayoutBlock &block : blocks) {
    if (written >= kMaxLayoutBlocks) break;
    if (block.clusters.empty() || block.utf8_text.empty()) continue;
    const std::string object = BlockObject(block);
    // The separating comma and the closing "]}" count too: the document never passes the cap.
    const std::size_t comma = written > 0 ? 1 : 0;
    // With 262000 bytes written and a comma due, an object of 141 bytes just fits and one of 142
    // ends the list. Later, smaller blocks are not tried.
    if (doc.size() + comma + object.size() + 2 > kMaxLayoutDocument) break;
    if (comma != 0) doc += ',';
    doc += object;
    ++written;
  }
  // Also reached when the first usable block alone overruns the cap.
  if (written == 0) return std::string();
  doc += "]}";
  return doc;
}

}  // namespace PDRuxalTez
