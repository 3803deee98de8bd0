// One node of an XML tree; a document is a node of type 0 whose children are the top-level nodes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sorvath/objects/object.h"
#include "sorvath/text/l_string.h"

namespace Sorvath {

class LXMLDocument : public Object {
 public:
  enum Type : uint32_t {
    typeDocument = 0,
    typeTag = 1,
    typeDeclaration = 2,
    typeText = 3,
    typeCDATA = 4,
    typeComment = 5,
  };
  using Ptr = std::shared_ptr<LXMLDocument>;

  ~LXMLDocument() override;
  // Copies type, tag, text and attributes; shares the other's children. attrOrder stays.
  LXMLDocument &operator=(const LXMLDocument &other);

  void SetCDATA(const LString &text);
  void SetAttrString(const LString &name, const LString &value);
  void AddAttrOrder(const LString &name);
  LString GetAttrString(const LString &name, const LString &byDefault) const;
  int64_t GetAttrInteger(const LString &name, int64_t byDefault, int radix) const;
  double GetAttrNumber(const LString &name, double byDefault) const;
  Ptr GetTagAs(const LString &tag, size_t start) const;
  LString GetTextElement(size_t start) const;
  Ptr CreateTagAs(const LString &tag, size_t start);
  // Tags separated by ">"; null for an empty path or one ending in ">".
  Ptr GetTagPathAs(const char32_t *path) const;
  Ptr CreateTagPathAs(const char32_t *path);
  // False when `child` is null or this node lies in its subtree: trees stay acyclic, so the
  // writer ends and the nodes are freed.
  bool CanHoldChild(const LXMLDocument *child) const;

  uint32_t type = typeDocument;
  LString tag;
  LString text;
  std::map<std::u32string, LString> attributes;
  std::vector<LString> attrOrder;
  std::vector<Ptr> elements;
};

}  // namespace Sorvath
