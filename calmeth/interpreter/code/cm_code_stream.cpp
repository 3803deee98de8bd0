/*
 * Walks the children of one bracket group with a cursor, so a caller can take the nodes it expects
 * or pass over code without running it. The expect methods take the next node when it fits and
 * otherwise leave it; the find methods search up to the next semicolon and put the cursor back
 * when they fail. Skipping an expression climbs operator levels, and skipping a statement goes by
 * its first reserved word; both recurse up to a depth limit. A nested group is a single node here,
 * so semicolons and operators inside it are not seen.
 */
#include "calmeth/interpreter/code/cm_code_stream.h"

#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_language_tables.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMCodeStream, "Calmeth::CMCodeStream", BSLObject)

namespace {

// Markers are control nodes too, so a test of the kind alone would take one for a reserved word.
bool IsMarker(const CMCode *node) {
  return node != nullptr && node->GetKind() == CMCode::kindControl &&
         static_cast<const CMCodeControl *>(node)->GetCode() == kLineMarkerCode;
}

// The word's code, or -1 when the node is no reserved word (markers count as none).
int32_t WordCode(const CMCode *node) {
  if (node == nullptr || node->GetKind() != CMCode::kindControl || IsMarker(node)) return -1;
  return static_cast<int32_t>(static_cast<const CMCodeControl *>(node)->GetCode());
}

int32_t OperatorCode(const CMCode *node) {
  if (node == nullptr || node->GetKind() != CMCode::kindOperator) return -1;
  return static_cast<int32_t>(static_cast<const CMCodeOperator *>(node)->GetCode());
}

// Gives -2 for a node that is no group, because -1 is already the bracket kind of a whole script.
int32_t BracketOf(const CMCode *node) {
  if (node == nullptr || node->GetKind() != CMCode::kindParenthesis) return -2;
  return static_cast<const CMParenthesis *>(node)->GetBracketKind();
}

// Code 22 is also the word of a statement when a round group follows, so callers check for that
// themselves.
bool IsModifier(int32_t code) { return (code >= 22 && code <= 29) || code == 42; }

}  // namespace

// A null group gives an empty stream.
CMCodeStream::CMCodeStream(CMParenthesis *group)
    : owner_(group), end_(group != nullptr ? group->GetChildCount() : 0) {}

CMCodeStream::CMCodeStream(const CMCodeStream &outer, uint64_t start, uint64_t end)
    : owner_(outer.owner_), start_(start), end_(end) {}

// A code of -1 takes any reserved word. On a mismatch the word stays unread, but line markers
// before it have been passed.
CMCodeControl *CMCodeStream::ExpectReservedWord(int32_t code) {
  SkipLineMarkers();
  const int32_t found = WordCode(At(0));
  if (found < 0 || (code != -1 && found != code)) return nullptr;
  return static_cast<CMCodeControl *>(Next());
}

CMCodeOperator *CMCodeStream::ExpectOperator(int32_t code) {
  SkipLineMarkers();
  const int32_t found = OperatorCode(At(0));
  if (found < 0 || (code != -1 && found != code)) return nullptr;
  return static_cast<CMCodeOperator *>(Next());
}

CMParenthesis *CMCodeStream::ExpectGroup(int32_t bracket) {
  SkipLineMarkers();
  const int32_t found = BracketOf(At(0));
  if (found < 0 || (bracket != -1 && found != bracket)) return nullptr;
  return static_cast<CMParenthesis *>(Next());
}

CMParenthesis *CMCodeStream::FindGroup(int32_t bracket) {
  const int64_t saved = cursor_;
  for (CMCode *node = At(0); node != nullptr; node = At(0)) {
    // The semicolon ends the search unread, so a group of the next statement is not taken for one
    // of this.
    if (OperatorCode(node) == static_cast<int32_t>(kOperatorSemicolon)) break;
    ++cursor_;
    const int32_t found = BracketOf(node);
    if (found >= 0 && (bracket == -1 || found == bracket)) return static_cast<CMParenthesis *>(node);
  }
  cursor_ = saved;
  return nullptr;
}

CMCodeOperator *CMCodeStream::FindOperator(int32_t code) {
  const int64_t saved = cursor_;
  for (CMCode *node = At(0); node != nullptr; node = At(0)) {
    const int32_t found = OperatorCode(node);
    ++cursor_;
    // Tested before the semicolon check, so a search for the semicolon itself, or for any
    // operator, can succeed on it.
    if (found >= 0 && (code == -1 || found == code)) return static_cast<CMCodeOperator *>(node);
    if (found == static_cast<int32_t>(kOperatorSemicolon)) break;
  }
  cursor_ = saved;
  return nullptr;
}

void CMCodeStream::SkipExpression(int32_t level) { SkipExpressionAt(level, 0); }

// Reads one operand, then goes on as long as the operators after it bind tighter than level. An
// operator at or below the level stays unread for the caller, which may be an outer round of this
// same method.
void CMCodeStream::SkipExpressionAt(int32_t level, uint32_t depth) {
  // Nothing is consumed at the limit; this bounds the native stack that nested operators can use.
  if (depth >= kMaxSkipDepth) return;
  SkipLineMarkers();
  CMCode *first = At(0);
  if (first == nullptr) return;
  const int32_t op = OperatorCode(first);
  if (op >= 0) {
    const CMOperatorProperties &row = kOperatorProperties[op];
    if ((row.flags & kOperatorPrefix) == 0) return;
    ++cursor_;
    SkipExpressionAt(row.prefix, depth + 1);
  } else if (first->GetKind() == CMCode::kindControl) {
    // The function literal ends with its body, so a round group after it is passed by the loop
    // below as a call.
    const int32_t word = WordCode(first);
    if (word == static_cast<int32_t>(kWordFunction)) {
      ++cursor_;
      // The literal's parameter group, then everything to its body or a ";".
      for (CMCode *node = At(0); node != nullptr; node = At(0)) {
        ++cursor_;
        if (BracketOf(node) == CMParenthesis::kCurly ||
            OperatorCode(node) == static_cast<int32_t>(kOperatorSemicolon)) {
          break;
        }
      }
    } else if (word == 40 || word == 41) {  // this, super
      ++cursor_;
    } else {
      return;
    }
  } else {
    ++cursor_;  // literal, symbol or group
    // A round group right before an operand can only be a cast (the evaluator finds its
    // class when it runs): its operand goes with it, as the evaluator reads it.
    if (BracketOf(first) == CMParenthesis::kRound && StartsCastOperand()) SkipExpressionAt(15, depth + 1);
  }
  for (;;) {
    SkipLineMarkers();
    CMCode *node = At(0);
    if (node == nullptr) return;
    const int32_t code = OperatorCode(node);
    if (code >= 0) {
      const CMOperatorProperties &row = kOperatorProperties[code];
      // Tested first, so an operator flagged both postfix and binary is passed as postfix, with no
      // right operand.
      if ((row.flags & kOperatorPostfix) != 0) {
        if (row.postfix <= level) return;
        ++cursor_;
        continue;
      }
      if ((row.flags & kOperatorBinary) == 0 || row.binary <= level) return;
      ++cursor_;
      if (code == static_cast<int32_t>(kOperatorMember) || code == static_cast<int32_t>(kOperatorClassMember)) {
        // The name after a member operator is passed whatever its kind, so a reserved word there
        // does not end the expression.
        SkipLineMarkers();
        if (At(0) != nullptr) ++cursor_;
      } else if (code == static_cast<int32_t>(kOperatorQuestion)) {
        SkipExpressionAt(2, depth + 1);
        ExpectOperator(static_cast<int32_t>(kOperatorColon));
        SkipExpressionAt(4, depth + 1);
      } else {
        // With a binary level of 10, a left-associative operator skips its right side at 10, so a
        // second one of that level comes back to this loop; a right-associative one uses 9 and the
        // recursion takes the second.
        const int32_t right = row.binary - ((row.flags & kOperatorRightAssociative) != 0 ? 1 : 0);
        SkipExpressionAt(right, depth + 1);
      }
      continue;
    }
    // Calls and indexes have no level check: they belong to the operand just read, even under a
    // prefix operator.
    const int32_t bracket = BracketOf(node);
    if (bracket == CMParenthesis::kRound || bracket == CMParenthesis::kSquare) {
      ++cursor_;
      continue;
    }
    return;
  }
}

bool CMCodeStream::StartsCastOperand() {
  SkipLineMarkers();
  CMCode *node = At(0);
  if (node == nullptr) return false;
  switch (node->GetKind()) {
    case CMCode::kindLiteral:
    case CMCode::kindSymbol:
      return true;
    case CMCode::kindControl: {
      const int32_t word = WordCode(node);
      return word == static_cast<int32_t>(kWordFunction) || word == 40 || word == 41;  // function, this, super
    }
    default: {
      // An operator that only stands before an operand ("!", "~", new); one that may also
      // stand between or after operands goes on as the group's binary or postfix operator.
      const int32_t code = OperatorCode(node);
      // Another group is no cast operand: in "(f)(x)" the second one is left to be passed as a
      // call.
      if (code < 0) return false;
      const CMOperatorProperties &row = kOperatorProperties[code];
      return (row.flags & kOperatorPrefix) != 0 && (row.flags & (kOperatorBinary | kOperatorPostfix)) == 0;
    }
  }
}

// Ends after a semicolon, or after a round group directly followed by a curly one. The second case
// is a definition such as "f(a) { }", which needs no semicolon; without it the next statement
// would be swallowed as well.
void CMCodeStream::SkipToStatementEnd() {
  for (CMCode *node = At(0); node != nullptr; node = At(0)) {
    ++cursor_;
    if (OperatorCode(node) == static_cast<int32_t>(kOperatorSemicolon)) return;
    if (BracketOf(node) == CMParenthesis::kRound) {
      const int64_t saved = cursor_;
      SkipLineMarkers();
      if (BracketOf(At(0)) == CMParenthesis::kCurly) {
        ++cursor_;
        ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));
        return;
      }
      cursor_ = saved;
    }
  }
}

void CMCodeStream::SkipStatement() { SkipStatementAt(0); }

// With a node left and depth 0 this moves the cursor past at least one node, so a loop over
// statements advances.
void CMCodeStream::SkipStatementAt(uint32_t depth) {
  SkipLineMarkers();
  CMCode *first = At(0);
  if (first == nullptr || depth >= kMaxSkipDepth) return;
  const int32_t word = WordCode(first);
  if (word < 0) {
    if (BracketOf(first) == CMParenthesis::kCurly) {
      ++cursor_;
    } else {
      SkipToStatementEnd();
    }
    return;
  }
  const int32_t semicolon = static_cast<int32_t>(kOperatorSemicolon);
  switch (word) {
    case 1:  // class
    case 2:  // struct
      ++cursor_;
      FindGroup(CMParenthesis::kCurly);
      ExpectOperator(semicolon);
      return;
    case 3:  // function
      ++cursor_;
      FindGroup(CMParenthesis::kRound);
      ExpectGroup(CMParenthesis::kCurly);
      ExpectOperator(semicolon);
      return;
    case 22:  // synchronized: a statement with a group, else a modifier
      // Without a round group the word is a modifier, and the loop after the switch handles it.
      if (BracketOf(Peek(1)) != CMParenthesis::kRound) break;
      [[fallthrough]];
    case 6:   // for
    case 7:   // while
    case 11:  // switch
    case 21:  // with
      ++cursor_;
      // The whole header is one node, so the semicolons of a "for" header do not end the
      // statement.
      ExpectGroup(CMParenthesis::kRound);
      SkipStatementAt(depth + 1);
      return;
    case 8:  // do
      ++cursor_;
      SkipStatementAt(depth + 1);
      // Taken here as the tail of the "do"; left unread, it would look like the start of a new
      // loop.
      ExpectReservedWord(7);
      ExpectGroup(CMParenthesis::kRound);
      ExpectOperator(semicolon);
      return;
    case 9:  // if
      ++cursor_;
      ExpectGroup(CMParenthesis::kRound);
      SkipStatementAt(depth + 1);
      // The innermost "if" gets here first, so an "else" after nested ones goes with the nearest.
      if (ExpectReservedWord(10) != nullptr) SkipStatementAt(depth + 1);
      return;
    case 16:  // try
      ++cursor_;
      SkipStatementAt(depth + 1);
      while (ExpectReservedWord(17) != nullptr) {
        ExpectGroup(CMParenthesis::kRound);
        SkipStatementAt(depth + 1);
      }
      if (ExpectReservedWord(18) != nullptr) SkipStatementAt(depth + 1);
      return;
    case 12:  // case
      ++cursor_;
      // Only the label is passed; the statements behind it count as statements of their own.
      FindOperator(static_cast<int32_t>(kOperatorColon));
      return;
    case 13:  // default
      ++cursor_;
      ExpectOperator(static_cast<int32_t>(kOperatorColon));
      return;
    default:
      break;
  }
  // Passes the run of modifiers, then skips what they stand before as a statement, so a class or
  // function behind them takes its own case above. The run stops at code 22 before a round group,
  // which starts a statement.
  if (IsModifier(word)) {
    while (IsModifier(WordCode(Peek(0))) &&
           !(WordCode(At(0)) == 22 && BracketOf(At(1)) == CMParenthesis::kRound)) {
      ++cursor_;
    }
    SkipStatementAt(depth + 1);
    return;
  }
  SkipToStatementEnd();
}

}  // namespace Calmeth
