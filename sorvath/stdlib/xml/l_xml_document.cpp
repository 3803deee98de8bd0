#include "sorvath/stdlib/xml/l_xml_document.h"

#include <unordered_set>

namespace Sorvath {

namespace {

// A value starts, after white space and a sign, with a digit of the radix.
bool StartsWithDigit(const std::u32string &text, int radix) {
  size_t i = 0;
  while (i < text.size() && (text[i] <= 32 || text[i] == 0xA0 || text[i] == 0xFEFF)) ++i;
  if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) ++i;
  if (i >= text.size()) return false;
  const char32_t c = text[i];
  int digit = -1;
  if (c >= U'0' && c <= U'9') digit = static_cast<int>(c - U'0');
  else if (c >= U'a' && c <= U'z') digit = static_cast<int>(c - U'a') + 10;
  else if (c >= U'A' && c <= U'Z') digit = static_cast<int>(c - U'A') + 10;
  return digit >= 0 && digit < radix;
}

}  // namespace

LXMLDocument::~LXMLDocument() {
  // Scripts can build trees deeper than the stack: a child whose last holder this is hands its
  // own children to the list before it goes, so no destructor recurses.
  std::vector<Ptr> pending = std::move(elements);
  while (!pending.empty()) {
    Ptr node = std::move(pending.back());
    pending.pop_back();
    if (node && node.use_count() == 1) {
      for (Ptr &child : node->elements) pending.push_back(std::move(child));
      node->elements.clear();
    }
  }
}

LXMLDocument &LXMLDocument::operator=(const LXMLDocument &other) {
  if (this == &other) return *this;
  type = other.type;
  tag = other.tag;
  text = other.text;
  attributes = other.attributes;
  elements = other.elements;
  return *this;
}

void LXMLDocument::SetCDATA(const LString &value) {
  type = typeCDATA;
  text = value;
}

void LXMLDocument::SetAttrString(const LString &name, const LString &value) {
  attributes[name.Text()] = value;
}

void LXMLDocument::AddAttrOrder(const LString &name) { attrOrder.push_back(name); }

LString LXMLDocument::GetAttrString(const LString &name, const LString &byDefault) const {
  auto found = attributes.find(name.Text());
  return found == attributes.end() ? byDefault : found->second;
}

int64_t LXMLDocument::GetAttrInteger(const LString &name, int64_t byDefault, int radix) const {
  auto found = attributes.find(name.Text());
  if (found == attributes.end() || radix < 2 || radix > 36 || !StartsWithDigit(found->second.Text(), radix)) {
    return byDefault;
  }
  bool valid = false;
  return found->second.AsInteger(&valid, radix);
}

double LXMLDocument::GetAttrNumber(const LString &name, double byDefault) const {
  auto found = attributes.find(name.Text());
  if (found == attributes.end() || !StartsWithDigit(found->second.Text(), 10)) return byDefault;
  bool valid = false;
  return found->second.AsNumber(&valid);
}

LXMLDocument::Ptr LXMLDocument::GetTagAs(const LString &name, size_t start) const {
  for (size_t i = start; i < elements.size(); ++i) {
    if (elements[i]->type == typeTag && elements[i]->tag.Text() == name.Text()) return elements[i];
  }
  return nullptr;
}

LString LXMLDocument::GetTextElement(size_t start) const {
  for (size_t i = start; i < elements.size(); ++i) {
    if (elements[i]->type == typeText || elements[i]->type == typeCDATA) return elements[i]->text;
  }
  return LString();
}

LXMLDocument::Ptr LXMLDocument::CreateTagAs(const LString &name, size_t start) {
  if (Ptr found = GetTagAs(name, start)) return found;
  auto made = std::make_shared<LXMLDocument>();
  made->type = typeTag;
  made->tag = name;
  elements.push_back(made);
  return made;
}

LXMLDocument::Ptr LXMLDocument::GetTagPathAs(const char32_t *path) const {
  if (path == nullptr || *path == 0) return nullptr;
  const std::u32string text(path);
  const size_t at = text.find(U'>');
  if (at == std::u32string::npos) return GetTagAs(LString(text), 0);
  Ptr step = GetTagAs(LString(text.substr(0, at)), 0);
  return step ? step->GetTagPathAs(text.c_str() + at + 1) : nullptr;
}

LXMLDocument::Ptr LXMLDocument::CreateTagPathAs(const char32_t *path) {
  if (path == nullptr || *path == 0) return nullptr;
  const std::u32string text(path);
  const size_t at = text.find(U'>');
  if (at == std::u32string::npos) return CreateTagAs(LString(text), 0);
  Ptr step = CreateTagAs(LString(text.substr(0, at)), 0);
  return step->CreateTagPathAs(text.c_str() + at + 1);
}

bool LXMLDocument::CanHoldChild(const LXMLDocument *child) const {
  if (child == nullptr) return false;
  // Iterative walk: the subtree may be deep.
  std::vector<const LXMLDocument *> todo{child};
  std::unordered_set<const LXMLDocument *> seen;
  while (!todo.empty()) {
    const LXMLDocument *node = todo.back();
    todo.pop_back();
    if (node == this) return false;
    if (!seen.insert(node).second) continue;
    for (const Ptr &e : node->elements) todo.push_back(e.get());
  }
  return true;
}

}  // namespace Sorvath
