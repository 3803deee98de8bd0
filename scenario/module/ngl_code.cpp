#include "scenario/module/ngl_code.h"

#include <algorithm>
#include <vector>

namespace SellundraGL {

BSL_IMPLEMENT_RUNTIME_CLASS(NGLCode, "SellundraGL::NGLCode", SSystem::SXMLDocument)

NGLCode *AsCode(SSystem::SXMLDocument *node) {
  return node != nullptr ? static_cast<NGLCode *>(node->DynamicCast(&NGLCode::kClassRecord)) : nullptr;
}

namespace {

// A node's own record and the slot its parent keeps for it.
constexpr uint64_t kNodeBytes = sizeof(NGLCode) + sizeof(SSystem::SXMLDocument *);

uint64_t TextBytes(const SSystem::SString &text) { return uint64_t{text.GetLength()} * sizeof(char16_t); }

}  // namespace

uint64_t ParsedBytesOf(const SSystem::SXMLDocument &root) {
  uint64_t total = 0;
  std::vector<const SSystem::SXMLDocument *> pending{&root};
  while (!pending.empty()) {
    const SSystem::SXMLDocument *node = pending.back();
    pending.pop_back();
    total += kNodeBytes + TextBytes(node->tag) + TextBytes(node->contents);
    total += uint64_t{node->children.capacity} * sizeof(SSystem::SXMLDocument *);
    for (uint32_t i = 0; i < node->attributes.GetLength(); ++i) {
      const SSystem::SXMLDocument::Attribute *attribute = node->attributes.items[i];
      total += sizeof(SSystem::SXMLDocument::Attribute) + sizeof(SSystem::SXMLDocument::Attribute *);
      if (attribute == nullptr) continue;
      total += TextBytes(attribute->name);
      if (attribute->value != nullptr) {
        total += sizeof(SSystem::SXMLDocument::AttributeValue) + TextBytes(attribute->value->text);
      }
    }
    for (uint32_t i = 0; i < node->children.GetLength(); ++i) {
      if (node->children.items[i] != nullptr) pending.push_back(node->children.items[i]);
    }
  }
  return total;
}

uint64_t LeastParsedBytesOf(const uint8_t *bytes, uint64_t count) {
  return static_cast<uint64_t>(std::count(bytes, bytes + count, uint8_t{'<'})) * kNodeBytes;
}

}  // namespace SellundraGL
