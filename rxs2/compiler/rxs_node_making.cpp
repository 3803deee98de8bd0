// The code context's node makers, with the folding of constant operands.
#include <algorithm>
#include <new>

#include "rxs2/compiler/rxs_constant_folding.h"
#include "rxs2/compiler/rxs_expression_node.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_token_codes.h"
#include "rxs2/core/rxs_script_block.h"

namespace RXS {

tRXSExpressionNode *tRXSInterCodeContext::MakeNode(int32_t kind) {
  int32_t position = OwnerBlock ? OwnerBlock->CurrentSourcePosition() : -1;
  try {
    return OwnedNodes.Make(kind, position);
  } catch (const std::bad_alloc &) {
    ThrowInsufficientMemory(position);
  }
}

tRXSExpressionNode *tRXSInterCodeContext::MakeConstantNode(const tRXSVariant &value) {
  tRXSExpressionNode *node = MakeNode(T_CONSTANT);
  node->SetValue(value);
  return node;
}

tRXSExpressionNode *tRXSInterCodeContext::MakeUnaryNode(int32_t kind, tRXSExpressionNode *child) {
  if (child && child->Kind == T_CONSTANT) {
    tRXSVariant folded;
    if (FoldUnaryConstant(kind, child->GetValue(), folded)) {
      child->Empty();
      return MakeConstantNode(folded);
    }
  }
  tRXSExpressionNode *node = MakeNode(kind);
  node->AddChild(child);
  return node;
}

tRXSExpressionNode *tRXSInterCodeContext::MakeBinaryNode(int32_t kind, tRXSExpressionNode *left,
                                                         tRXSExpressionNode *right) {
  if (left && right && left->Kind == T_CONSTANT && right->Kind == T_CONSTANT) {
    tRXSVariant folded;
    if (FoldBinaryConstant(kind, left->GetValue(), right->GetValue(), folded)) return MakeConstantNode(folded);
  }
  tRXSExpressionNode *node = MakeNode(kind);
  node->AddChild(left);
  node->AddChild(right);
  return node;
}

tRXSExpressionNode *tRXSInterCodeContext::MakeTernaryNode(int32_t kind, tRXSExpressionNode *first,
                                                          tRXSExpressionNode *second, tRXSExpressionNode *third) {
  tRXSExpressionNode *node = MakeNode(kind);
  node->AddChild(first);
  node->AddChild(second);
  node->AddChild(third);
  return node;
}

}  // namespace RXS
