// The tree that the environment reads its configuration from: the configuration document,
// "downloaded.xml", the dynamic environment document and fragment lists all arrive as one.
// A document is a container node whose children are the top-level nodes; tag nodes carry a
// tag, attributes and children, text nodes a text. Documents are read with the XML reader
// (xml_configuration_reader.h) unless another reader is installed with SetConfigurationReader.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "system/string/s_string.h"

namespace SSystem {

class SFileInterface;
class SParserErrorInterface;

class SConfigurationNode {
 public:
  enum class Kind { Container, Tag, Text };

  explicit SConfigurationNode(Kind kind = Kind::Container) : kind_(kind) {}
  SConfigurationNode(const SConfigurationNode &) = delete;
  SConfigurationNode &operator=(const SConfigurationNode &) = delete;

  Kind GetKind() const { return kind_; }
  bool IsTag() const { return kind_ == Kind::Tag; }
  // A tag node whose tag has exactly these characters (case-sensitive; null is empty).
  bool IsTag(const wchar_t *tag) const;
  const SString &GetTag() const { return tag_; }
  const SString &GetText() const { return text_; }

  // Building.
  SConfigurationNode *AddElement(const wchar_t *tag);
  SConfigurationNode *AddText(const wchar_t *text);
  // Sets or replaces an attribute (null value: an attribute without text).
  void SetAttribute(const wchar_t *name, const wchar_t *value);
  void SetAttributeUTF16(SString name, SString value);

  // The attribute's text, or null when there is none.
  const SString *FindAttribute(const wchar_t *name) const;
  uint32_t GetChildCount() const { return static_cast<uint32_t>(children_.size()); }
  const SConfigurationNode *GetChild(uint32_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
  }
  SConfigurationNode *GetChild(uint32_t index) {
    return index < children_.size() ? children_[index].get() : nullptr;
  }
  // The first child tag node with the tag, from `start` on; null when none.
  const SConfigurationNode *FindElement(const wchar_t *tag, uint32_t start = 0) const;
  SConfigurationNode *FindElement(const wchar_t *tag, uint32_t start = 0) {
    return const_cast<SConfigurationNode *>(std::as_const(*this).FindElement(tag, start));
  }
  // Attributes in their stored order: name and text (a null text: an attribute without text).
  uint32_t GetAttributeCount() const { return static_cast<uint32_t>(attributes_.size()); }
  const std::pair<SString, SString> *GetAttributeAt(uint32_t index) const {
    return index < attributes_.size() ? &attributes_[index] : nullptr;
  }

  // Typed attributes, as the configuration readers take them: a missing attribute, or text
  // that does not parse completely, gives the default.
  SString GetAttrString(const wchar_t *name, const wchar_t *defaultText = nullptr) const;
  int64_t GetAttrInteger(const wchar_t *name, int64_t defaultValue) const;       // decimal, signed
  uint64_t GetAttrHexInteger(const wchar_t *name, uint64_t defaultValue) const;  // hexadecimal
  // True only for the exact text "true"; the default when the attribute is missing.
  bool GetAttrFlag(const wchar_t *name, bool defaultValue = false) const;

  // A value by '\'-separated path: the leading parts are child tags; the last part is an
  // attribute of the element reached or, failing that, a child tag holding exactly one text.
  const SString *FindTagPath(const wchar_t *path) const;

 private:
  Kind kind_;
  SString tag_;
  SString text_;
  std::vector<std::pair<SString, SString>> attributes_;
  std::vector<std::unique_ptr<SConfigurationNode>> children_;
};

// Reads a document from a file into a new tree; `result` receives 0 on success. The XML
// reader unless another is installed; a null reader makes every read fail (null, result 1).
using ConfigurationReader = std::unique_ptr<SConfigurationNode> (*)(SFileInterface *file,
                                                                   SParserErrorInterface *errors,
                                                                   int32_t encoding,
                                                                   int32_t *result);
void SetConfigurationReader(ConfigurationReader reader);
std::unique_ptr<SConfigurationNode> ReadConfigurationDocument(SFileInterface *file,
                                                              SParserErrorInterface *errors,
                                                              int32_t encoding, int32_t *result);

}  // namespace SSystem
