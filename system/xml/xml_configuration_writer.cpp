#include "system/xml/xml_configuration_writer.h"

#include "system/xml/s_xml_document.h"

namespace SSystem {

namespace {

// One node and its subtree as a new child of `parent`.
void AppendNode(SXMLDocument &parent, const SConfigurationNode &node) {
  if (node.GetKind() == SConfigurationNode::Kind::Container) {
    AppendConfigurationTree(parent, node);
    return;
  }
  if (node.GetKind() == SConfigurationNode::Kind::Text) {
    SString text(node.GetText());
    parent.AddTextElement(text.IsNull() ? L"" : text.GetWideCharArray());
    return;
  }
  SXMLDocument *element = parent.CreateElement();
  SString tag(node.GetTag());
  element->SetTag(tag.IsNull() ? L"" : tag.GetWideCharArray());
  for (uint32_t i = 0; i < node.GetAttributeCount(); ++i) {
    const auto *attribute = node.GetAttributeAt(i);
    SString name(attribute->first);
    SString value(attribute->second);
    element->SetAttrString(name.IsNull() ? L"" : name.GetWideCharArray(),
                           value.IsNull() ? L"" : value.GetWideCharArray());
  }
  AppendConfigurationTree(*element, node);
  if (parent.children.Add(element) < 0) delete element;
}

}  // namespace

void AppendConfigurationTree(SXMLDocument &document, const SConfigurationNode &tree) {
  for (uint32_t i = 0; i < tree.GetChildCount(); ++i) {
    if (const SConfigurationNode *child = tree.GetChild(i)) AppendNode(document, *child);
  }
}

int32_t WriteXMLConfiguration(const SConfigurationNode &tree, SFileInterface *file, int32_t encoding) {
  if (file == nullptr) return 1;
  SXMLDocument document;
  AppendNode(document, tree);
  return document.WriteDocument(file, 0, encoding);
}

}  // namespace SSystem
