// A cursor over one node list, or over part of one; handlers make one on the stack for each
// bracket group or statement range they enter. It owns nothing.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_language_tables.h"

namespace Calmeth {

class CMCodeStream : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(CMCodeStream)

 public:
  // Skipping gives up below this many nested operands, so that no text can exhaust the stack.
  static constexpr uint32_t kMaxSkipDepth = 2048;

  // The whole group.
  explicit CMCodeStream(CMParenthesis *group);
  // The nodes [start, end) of another stream's list.
  CMCodeStream(const CMCodeStream &outer, uint64_t start, uint64_t end);

  CMParenthesis *GetOwner() const { return owner_; }
  int64_t GetCursor() const { return cursor_; }
  void SetCursor(int64_t cursor) { cursor_ = cursor; }
  uint64_t GetStart() const { return start_; }
  uint64_t GetEnd() const { return end_; }
  // The absolute index of the next node.
  uint64_t GetIndex() const { return start_ + static_cast<uint64_t>(cursor_); }
  bool HasNode() const { return At(0) != nullptr; }
  // Whether the node at the cursor is a line marker.
  // The cursor steps are inline: the evaluator takes several per node it runs.
  bool AtLineMarker() const { return IsMarker(At(0)); }

  // Offset 0 consumes line markers first; any other offset looks without skipping.
  CMCode *Peek(int64_t offset = 0) {
    if (offset == 0) SkipLineMarkers();
    return At(offset);
  }
  // The node at the cursor plus offset; the cursor moves past it.
  CMCode *Next(int64_t offset = 0) {
    CMCode *node = At(offset);
    cursor_ += offset + 1;
    return node;
  }
  void SkipLineMarkers() {
    while (IsMarker(At(0))) ++cursor_;
  }
  // Markers skipped; the node is consumed only when it matches (-1: any of its sort).
  CMCodeControl *ExpectReservedWord(int32_t code);
  CMCodeOperator *ExpectOperator(int32_t code);
  CMParenthesis *ExpectGroup(int32_t bracket);
  // Scan forward, not past a ";"; found: the cursor is behind it, else it is put back.
  CMParenthesis *FindGroup(int32_t bracket);
  CMCodeOperator *FindOperator(int32_t code);
  // Pass over one expression binding at the level, or one statement, without running it.
  void SkipExpression(int32_t level);
  void SkipStatement();

 private:
  static bool IsMarker(const CMCode *node) {
    return node != nullptr && node->GetKind() == CMCode::kindControl &&
           static_cast<const CMCodeControl *>(node)->GetCode() == kLineMarkerCode;
  }
  CMCode *At(int64_t offset) const {
    if (owner_ == nullptr) return nullptr;
    const int64_t relative = cursor_ + offset;
    if (relative < 0) return nullptr;
    const uint64_t index = start_ + static_cast<uint64_t>(relative);
    if (index >= end_ || index >= owner_->GetChildCount()) return nullptr;
    return owner_->GetChildAt(static_cast<uint32_t>(index));
  }
  void SkipExpressionAt(int32_t level, uint32_t depth);
  // Whether the node after a round group begins an operand, which makes the group a cast.
  bool StartsCastOperand();
  void SkipStatementAt(uint32_t depth);
  void SkipToStatementEnd();

  CMParenthesis *owner_;
  int64_t cursor_ = 0;
  uint64_t start_ = 0;
  uint64_t end_ = 0;
};

}  // namespace Calmeth
