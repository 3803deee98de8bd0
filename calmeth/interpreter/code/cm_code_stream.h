// A cursor over one node list, or over part of one; handlers make one on the stack for each
// bracket group or statement range they enter. It owns nothing.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace Calmeth {

class CMCode;
class CMCodeControl;
class CMCodeOperator;
class CMParenthesis;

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
  bool AtLineMarker() const;

  // Offset 0 consumes line markers first; any other offset looks without skipping.
  CMCode *Peek(int64_t offset = 0);
  // The node at the cursor plus offset; the cursor moves past it.
  CMCode *Next(int64_t offset = 0);
  void SkipLineMarkers();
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
  CMCode *At(int64_t offset) const;
  void SkipExpressionAt(int32_t level, uint32_t depth);
  void SkipStatementAt(uint32_t depth);
  void SkipToStatementEnd();

  CMParenthesis *owner_;
  int64_t cursor_ = 0;
  uint64_t start_ = 0;
  uint64_t end_ = 0;
};

}  // namespace Calmeth
