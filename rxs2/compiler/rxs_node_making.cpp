// The code context's node makers, with the folding of constant operands.
#include <algorithm>
#include <new>

#include "rxs2/compiler/rxs_constant_folding.h"
#include "rxs2/compiler/rxs_expression_node.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_token_codes.h"
#include "rxs2/core/rxs_limits.h"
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

namespace {

bool IsText(const tRXSVariant &v) { return v.Type() == tRXSVariant::kString; }
bool IsNumber(const tRXSVariant &v) { return v.Type() == tRXSVariant::kInteger || v.Type() == tRXSVariant::kReal; }
uint64_t UnitsOf(const tRXSVariant &v) { return IsText(v) && v.StringRecord() ? v.StringRecord()->Length : 0; }

}  // namespace

tRXSExpressionNode *tRXSInterCodeContext::MakeBinaryNode(int32_t kind, tRXSExpressionNode *left,
                                                         tRXSExpressionNode *right) {
  if (left && right && left->Kind == T_CONSTANT && right->Kind == T_CONSTANT) {
    tRXSInterCodeContext *root = this;
    while (root->ParentContext) root = root->ParentContext;
    // Folding writes at most as much text as a few of the longest strings; a longer chain is
    // left to run time rather than copied over and over here.
    const uint64_t budget = uint64_t(MaxStringUnits()) * 4;
    const tRXSVariant &a = left->GetValue(), &b = right->GetValue();
    tRXSVariant folded;
    bool done = false;
    uint64_t written = 0;
    if (kind == T_PLUS && IsText(a) && (IsText(b) || IsNumber(b))) {
      // The left text is taken out of its node: a chain of constant texts grows one string in
      // place instead of copying every step's whole text.
      tRXSVariant rightText;
      rightText.SetStringRecord(b.AsStringValue().Detach());
      written = UnitsOf(rightText);
      if (root->FoldedTextUnits + written <= budget) {
        left->TakeValue(folded);
        folded.AddAssign(rightText);
        done = true;
      }
    } else if (root->FoldedTextUnits + UnitsOf(a) + UnitsOf(b) <= budget) {
      done = FoldBinaryConstant(kind, a, b, folded);
      written = UnitsOf(folded);
    }
    if (done) {
      root->FoldedTextUnits += written;
      // Both operands take no further part: their values go now, not at the finishing pass.
      left->Empty();
      right->Empty();
      return MakeConstantNode(folded);
    }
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
