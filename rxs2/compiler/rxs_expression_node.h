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
  // Moves the value out into `out`, leaving the node without one.
  void TakeValue(tRXSVariant &out) {
    out.Assign(value_);
    value_.Clear();
    hasValue_ = false;
  }

  int32_t ChildCount() const { return childCount_; }
  // Null past the end and for an empty child.
  tRXSExpressionNode *Child(int32_t i) const {
    if (i < 0 || i >= childCount_) return nullptr;
    return i < kInlineChildren ? inline_[i] : (*more_)[size_t(i - kInlineChildren)];
  }
  bool HasValue() const { return hasValue_; }
  // Void for a node without a value.
  const tRXSVariant &GetValue() const { return value_; }

  int32_t Kind;
  int32_t Position;

 private:
  // Most nodes have at most three children and many a value: both are kept in the node, so
  // a node is one allocation.
  static constexpr int32_t kInlineChildren = 3;
  tRXSExpressionNode *inline_[kInlineChildren] = {};
  int32_t childCount_ = 0;
  bool hasValue_ = false;
  std::unique_ptr<std::vector<tRXSExpressionNode *>> more_;
  tRXSVariant value_;
};

}  // namespace RXS
