#include "system/environment/s_configuration_node.h"

#include "system/xml/xml_configuration_reader.h"

#include <atomic>
#include <string>

namespace SSystem {

namespace {

std::atomic<ConfigurationReader> installedReader{&ReadXMLConfiguration};

bool SameText(const SString &stored, const wchar_t *text) {
  const uint32_t n = stored.GetLength();
  const char16_t *units = stored.GetText();
  uint32_t i = 0;
  if (text != nullptr) {
    for (; text[i] != 0; ++i) {
      if (i >= n || static_cast<uint32_t>(units[i]) != static_cast<uint32_t>(text[i])) return false;
    }
  }
  return i == n;
}

}  // namespace

bool SConfigurationNode::IsTag(const wchar_t *tag) const {
  return kind_ == Kind::Tag && SameText(tag_, tag);
}

SConfigurationNode *SConfigurationNode::AddElement(const wchar_t *tag) {
  auto node = std::make_unique<SConfigurationNode>(Kind::Tag);
  node->tag_.AssignWide(tag != nullptr ? tag : L"");
  children_.push_back(std::move(node));
  return children_.back().get();
}

SConfigurationNode *SConfigurationNode::AddText(const wchar_t *text) {
  auto node = std::make_unique<SConfigurationNode>(Kind::Text);
  node->text_.AssignWide(text != nullptr ? text : L"");
  children_.push_back(std::move(node));
  return children_.back().get();
}

void SConfigurationNode::SetAttribute(const wchar_t *name, const wchar_t *value) {
  SString text;
  text.AssignWide(value);
  SetAttributeUTF16(SString(name != nullptr ? name : L""), std::move(text));
}

void SConfigurationNode::SetAttributeUTF16(SString name, SString value) {
  for (auto &attribute : attributes_) {
    if (attribute.first.GetLength() == name.GetLength() &&
        std::char_traits<char16_t>::compare(attribute.first.GetText(), name.GetText(),
                                            name.GetLength()) == 0) {
      attribute.second = std::move(value);
      return;
    }
  }
  attributes_.emplace_back(std::move(name), std::move(value));
}

const SString *SConfigurationNode::FindAttribute(const wchar_t *name) const {
  for (const auto &attribute : attributes_) {
    if (SameText(attribute.first, name)) return attribute.second.IsNull() ? nullptr : &attribute.second;
  }
  return nullptr;
}

const SConfigurationNode *SConfigurationNode::FindElement(const wchar_t *tag, uint32_t start) const {
  for (size_t i = start; i < children_.size(); ++i) {
    if (children_[i] != nullptr && children_[i]->IsTag(tag)) return children_[i].get();
  }
  return nullptr;
}

SString SConfigurationNode::GetAttrString(const wchar_t *name, const wchar_t *defaultText) const {
  if (const SString *value = FindAttribute(name)) return *value;
  return SString(defaultText);
}

int64_t SConfigurationNode::GetAttrInteger(const wchar_t *name, int64_t defaultValue) const {
  const SString *value = FindAttribute(name);
  if (value == nullptr) return defaultValue;
  bool error = false;
  const int64_t parsed = value->AsInteger(10, true, &error);
  return error ? defaultValue : parsed;
}

uint64_t SConfigurationNode::GetAttrHexInteger(const wchar_t *name, uint64_t defaultValue) const {
  const SString *value = FindAttribute(name);
  if (value == nullptr) return defaultValue;
  bool error = false;
  const int64_t parsed = value->AsInteger(16, false, &error);
  return error ? defaultValue : static_cast<uint64_t>(parsed);
}

bool SConfigurationNode::GetAttrFlag(const wchar_t *name, bool defaultValue) const {
  const SString *value = FindAttribute(name);
  if (value == nullptr) return defaultValue;
  return SameText(*value, L"true");
}

const SString *SConfigurationNode::FindTagPath(const wchar_t *path) const {
  const std::wstring text = path != nullptr ? path : L"";
  const SConfigurationNode *current = this;
  size_t start = 0;
  for (;;) {
    const size_t cut = text.find(L'\\', start);
    const std::wstring part = text.substr(start, cut == std::wstring::npos ? std::wstring::npos : cut - start);
    if (cut == std::wstring::npos) {
      if (const SString *attribute = current->FindAttribute(part.c_str())) return attribute;
      const SConfigurationNode *child = current->FindElement(part.c_str());
      if (child == nullptr || child->GetChildCount() != 1) return nullptr;
      const SConfigurationNode *only = child->GetChild(0);
      return only != nullptr && only->GetKind() == Kind::Text ? &only->text_ : nullptr;
    }
    current = current->FindElement(part.c_str());
    if (current == nullptr) return nullptr;
    start = cut + 1;
  }
}

void SetConfigurationReader(ConfigurationReader reader) { installedReader.store(reader); }

std::unique_ptr<SConfigurationNode> ReadConfigurationDocument(SFileInterface *file,
                                                              SParserErrorInterface *errors,
                                                              int32_t encoding, int32_t *result) {
  ConfigurationReader reader = installedReader.load();
  if (reader == nullptr || file == nullptr) {
    if (result != nullptr) *result = 1;
    return nullptr;
  }
  return reader(file, errors, encoding, result);
}

}  // namespace SSystem
