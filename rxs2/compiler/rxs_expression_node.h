// One node of an expression tree: a kind (a token code or a node-only kind), the source
// position it was made at, its children and its value. Nodes belong to the code context that
// made them; a node never deletes its children.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rxs2/core/rxs_variant.h"

namespace RXS {

class tRXSExpressionNode {
 public:
  tRXSExpressionNode(int32_t kind, int32_t position) : Kind(kind), Position(position) {}
  tRXSExpressionNode(const tRXSExpressionNode &) = delete;
  tRXSExpressionNode &operator=(const tRXSExpressionNode &) = delete;

  void AddChild(tRXSExpressionNode *node);
  void SetValue(const tRXSVariant &value);
  // The member "add" of the value's object, called with `value`.
  void AddArrayElement(const tRXSVariant &value);
  // The member `name` of the value's object, set (made when missing) to `value`.
  void AddDictionaryElement(const tRXSVariantString *name, const tRXSVariant &value);
  // Frees the child list and the value (a folded operand takes no further part).
  void Empty();

  int32_t ChildCount() const { return Children ? int32_t(Children->size()) : 0; }
  // Null past the end and for an empty child.
  tRXSExpressionNode *Child(int32_t i) const {
    return Children && i >= 0 && size_t(i) < Children->size() ? (*Children)[size_t(i)] : nullptr;
  }
  bool HasValue() const { return Value != nullptr; }
  // Void for a node without a value.
  const tRXSVariant &GetValue() const;

  int32_t Kind;
  int32_t Position;
  std::unique_ptr<std::vector<tRXSExpressionNode *>> Children;
  std::unique_ptr<tRXSVariant> Value;
};

// The owner's deleter (the context's node list holds it without the node's definition).
void DeleteExpressionNode(tRXSExpressionNode *node);

}  // namespace RXS
