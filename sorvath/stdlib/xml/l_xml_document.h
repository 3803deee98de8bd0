// One node of an XML tree; a document is a node of type 0 whose children are the top-level nodes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sorvath/objects/object.h"
#include "sorvath/text/l_string.h"

namespace Sorvath {

class SorvathHeap;

// A node's bytes (its record, texts, attributes and child slots) are charged to the heap of the
// machine running when it was made, the way script objects are: a change that grows a node past
// the machine's total is refused with the machine's OutOfMemoryException and undone.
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

  LXMLDocument() = default;
  LXMLDocument(const LXMLDocument &) = delete;
  ~LXMLDocument() override;
  // Copies type, tag, text and attributes; shares the other's children. attrOrder stays.
  LXMLDocument &operator=(const LXMLDocument &other);

  // A new node with its bytes charged; null, the exception raised, when they do not fit.
  static Ptr Make();
  // Charges the heap for what the node holds beyond what it charged, or gives back what it holds
  // less; false, nothing charged and the exception raised, when the growth does not fit.
  bool Recharge();
  // The changes a script makes, each undone and false when the heap refuses its growth.
  // AssignFrom also refuses a source whose children hold this node.
  bool AssignFrom(const LXMLDocument &other);
  bool SetTagAs(uint32_t newType, LString newTag) { return SetStringAs(&LXMLDocument::tag, newType, std::move(newTag)); }
  bool SetTextAs(uint32_t newType, LString newText) {
    return SetStringAs(&LXMLDocument::text, newType, std::move(newText));
  }
  bool InsertElement(size_t at, Ptr element);
  bool RemoveAttribute(const LString &name);
  void RemoveAllAttributes();

  void SetCDATA(const LString &text);
  bool SetAttrString(const LString &name, const LString &value);
  bool AddAttrOrder(const LString &name);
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

 private:
  uint64_t Footprint() const;
  bool SetStringAs(LString LXMLDocument::*field, uint32_t newType, LString value);

  SorvathHeap *m_pHeap = nullptr;  // held while this node keeps a charge on it
  uint64_t m_nCharged = 0;
  uint64_t m_nAttrTextBytes = 0;  // names and values of attributes and attrOrder
};

}  // namespace Sorvath
