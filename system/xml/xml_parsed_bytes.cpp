#include "system/xml/xml_parsed_bytes.h"

#include <algorithm>
#include <vector>

#include "system/file/s_byte_buffer.h"

namespace SSystem {

namespace {

// A node's own record and the slot its parent keeps for it.
constexpr uint64_t kNodeBytes = sizeof(SXMLDocument) + sizeof(SXMLDocument *);

uint64_t TextBytes(const SString &text) { return uint64_t{text.GetLength()} * sizeof(char16_t); }

}  // namespace

uint64_t ParsedBytesOf(const SXMLDocument &root) {
  uint64_t total = 0;
  std::vector<const SXMLDocument *> pending{&root};
  while (!pending.empty()) {
    const SXMLDocument *node = pending.back();
    pending.pop_back();
    total += kNodeBytes + TextBytes(node->tag) + TextBytes(node->contents);
    total += uint64_t{node->children.capacity} * sizeof(SXMLDocument *);
    for (uint32_t i = 0; i < node->attributes.GetLength(); ++i) {
      const SXMLDocument::Attribute *attribute = node->attributes.items[i];
      total += sizeof(SXMLDocument::Attribute) + sizeof(SXMLDocument::Attribute *);
      if (attribute == nullptr) continue;
      total += TextBytes(attribute->name);
      if (attribute->value != nullptr) total += sizeof(SXMLDocument::AttributeValue) + TextBytes(attribute->value->text);
    }
    for (uint32_t i = 0; i < node->children.GetLength(); ++i) {
      if (node->children.items[i] != nullptr) pending.push_back(node->children.items[i]);
    }
  }
  return total;
}

uint64_t LeastParsedBytesOf(const uint8_t *bytes, uint64_t count) {
  // An end tag, a declaration or a comment need not make a node.
  uint64_t opened = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (bytes[i] != '<') continue;
    const uint8_t next = i + 1 < count ? bytes[i + 1] : 0;
    if (next != '/' && next != '?' && next != '!') ++opened;
  }
  return opened * kNodeBytes;
}

int32_t ReadDocumentWithin(SXMLDocument &document, SFileInterface *file, uint64_t maxFileBytes,
                           uint64_t maxParsedBytes, uint64_t *parsedBytes) {
  if (file == nullptr) return 1;
  // One byte past the bound tells a file too large, without reading the rest of it.
  SByteBuffer text;
  const int64_t wanted = static_cast<int64_t>(std::min<uint64_t>(maxFileBytes, INT64_MAX - 1) + 1);
  const uint64_t got = text.LoadFromStream(file, wanted);
  if (got > maxFileBytes || got != text.GetLength()) return 1;
  if (LeastParsedBytesOf(text.items, got) > maxParsedBytes) return 1;
  if (document.ReadDocument(&text, &document, -1) != 0) return 1;
  const uint64_t parsed = ParsedBytesOf(document);
  if (parsed > maxParsedBytes) return 1;
  if (parsedBytes != nullptr) *parsedBytes = parsed;
  return 0;
}

}  // namespace SSystem
