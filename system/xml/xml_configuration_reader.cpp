#include "system/xml/xml_configuration_reader.h"

#include "system/xml/s_xml_document.h"

namespace SSystem {

namespace {

void CopyChildren(const SXMLDocument &from, SConfigurationNode &to) {
  for (uint32_t i = 0; i < from.children.GetLength(); ++i) {
    const SXMLDocument *child = from.children[i];
    if (child == nullptr) continue;
    if (child->type == SXMLDocument::xmlText || child->type == SXMLDocument::xmlCDATA) {
      SString text(child->contents);
      to.AddText(text.IsNull() ? L"" : text.GetWideCharArray());
    } else if (child->type == SXMLDocument::xmlTag) {
      SString tag(child->tag);
      SConfigurationNode *element = to.AddElement(tag.IsNull() ? L"" : tag.GetWideCharArray());
      if (element == nullptr) continue;
      for (uint32_t k = 0; k < child->attributes.GetLength(); ++k) {
        const SXMLDocument::Attribute *attribute = child->attributes[k];
        if (attribute == nullptr) continue;
        if (attribute->value != nullptr) {
          element->SetAttributeUTF16(attribute->name, attribute->value->text);
        } else {
          SString name(attribute->name);
          element->SetAttribute(name.GetWideCharArray(), nullptr);
        }
      }
      CopyChildren(*child, *element);
    }
  }
}

}  // namespace

std::unique_ptr<SConfigurationNode> MakeConfigurationTree(const SXMLDocument &document) {
  auto tree = std::make_unique<SConfigurationNode>();
  CopyChildren(document, *tree);
  return tree;
}

std::unique_ptr<SConfigurationNode> ReadXMLConfiguration(SFileInterface *file,
                                                         SParserErrorInterface *errors,
                                                         int32_t encoding, int32_t *result) {
  SXMLDocument document;
  const int32_t read = document.ReadDocument(file, errors, encoding);
  if (result != nullptr) *result = read;
  return MakeConfigurationTree(document);
}

}  // namespace SSystem
