// Control statements: if/else, while, do-while, both forms of for, and switch. Every body run
// starts in an empty block scope; loops consume break and continue, switch consumes break.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/statements/cm_loop_kernel.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_namespace.h"

namespace Calmeth {

namespace {

// These have to equal the codes that control nodes carry, since IsWord compares them directly; a
// wrong number here makes the word go unrecognised instead of raising an error.
constexpr int32_t kWordElse = 10;
constexpr int32_t kWordWhile = 7;
constexpr int32_t kWordCase = 12;
constexpr int32_t kWordDefault = 13;
// StepPlainCounter compares these with an operator node's code and hands the same number on to
// ApplyUnaryOperator.
constexpr uint32_t kOperatorIncrement = 12;
constexpr uint32_t kOperatorDecrement = 13;

// Null answers false, so the result of Peek at the end of a stream can be passed straight in. The
// kind is checked before the cast because only a control node has this code.
bool IsWord(const CMCode *node, int32_t word) {
  return node != nullptr && node->GetKind() == CMCode::kindControl &&
         static_cast<int32_t>(static_cast<const CMCodeControl *>(node)->GetCode()) == word;
}

bool IsSemicolon(const CMCode *node) {
  return node != nullptr && node->GetKind() == CMCode::kindOperator &&
         static_cast<const CMCodeOperator *>(node)->GetCode() == kOperatorSemicolon;
}

// The body scope a loop keeps from round to round; let go when the loop ends, however it ends.
struct KeptBodyScope {
  explicit KeptBodyScope(CMContext *ctx) : ctx_(ctx) {}
  ~KeptBodyScope() { Release(); }
  // Before the loop's own scope goes, so the free list hands the scopes out again in the order
  // the rounds took them: each next use finds the table it had.
  void Release() {
    // The field is cleared first, so the destructor finds null after an explicit Release and the
    // one reference is given back once.
    CMNamespace *scope = scope_;
    scope_ = nullptr;
    ctx_->ReleaseObject(scope);
  }
  // A copy would hold the same reference without counting it, and both destructors would release
  // it.
  KeptBodyScope(const KeptBodyScope &) = delete;
  KeptBodyScope &operator=(const KeptBodyScope &) = delete;
  CMContext *ctx_;
  CMNamespace *scope_ = nullptr;
};

}  // namespace

// Finds the body without running it and leaves the stream behind it, so the caller can read what
// follows, such as the "while" of a do loop. A braced body becomes a stream over the group's
// contents; a single statement becomes a range of the outer node list, measured from behind any
// line markers.
CMCodeStream CMContext::TakeBody(CMCodeStream &stream) {
  if (CMParenthesis *group = stream.ExpectGroup(CMParenthesis::kCurly)) return CMCodeStream(group);
  stream.SkipLineMarkers();
  const uint64_t start = stream.GetIndex();
  stream.SkipStatement();
  return CMCodeStream(stream, start, stream.GetIndex());
}

// Runs the body once. kept goes in as the scope left by the previous round, or null, and comes out
// as an emptied scope for the next round, or null when this one could not be reused.
void CMContext::RunBlockBody(CMCodeStream &body, CMNamespace *&kept) {
  // The same stream object serves every round; without the rewind the second round would start at
  // the end of the body.
  body.SetCursor(0);
  CMParenthesis *saved = currentGroup_;
  CMNamespace *scope = kept;
  kept = nullptr;
  if (scope == nullptr) scope = NewScope();
  scope->AddRef();  // the loop's own hold; the record takes the other
  PushScope(nullptr, scope, 0, 0, nullptr);
  ExecuteStream(body, nullptr);
  PopScope();
  // Held by nothing but the loop (no closure took it, nothing linked it): emptied, it is
  // what a new block scope would be, and the next round runs in it.
  if (scope->GetReferenceCount() == 1 && scope->GetScopeObject() == nullptr &&
      scope->GetOuterNamespace() == nullptr && scope->GetClassField() == nullptr) {
    // A round that declared nothing leaves the scope as it was, so the reset is skipped.
    if (scope->GetMemberCount() != 0 || scope->GetDeclarationFlags() != 0 || scope->GetDeclarationNote() != nullptr) {
      ResetReleased(scope);
    }
    kept = scope;
  } else {
    // A closure made in the body holds the scope too, so the count is 2 rather than 1 here. The
    // loop lets go and the next round gets a new scope, which keeps that closure's variables apart
    // from later rounds.
    ReleaseObject(scope);
  }
  currentGroup_ = saved;
}

// Called after each body run; true means go on. Code 4 is a continue and code 3 a break, and both
// are used up here. Any other nonzero code ends the loop and stays set for the code around it.
bool CMContext::LoopContinues() {
  SpendStatementBudget();  // an empty body spends nothing else
  // The completion code is left as it stands here; the exception alone ends the loop.
  if (pendingException_ != nullptr) return false;
  const int32_t code = GetCompletionCode();
  if (code == 4) {
    // A stop can be requested from another thread while the body runs, so the code is not simply
    // overwritten with 0.
    SetCompletionUnlessStopped(0);
    return true;
  }
  if (code == 3) {
    SetCompletionUnlessStopped(0);
    return false;
  }
  return code == 0;
}

// Steps over the branch that is not taken, so the stream ends up behind the whole statement either
// way. A condition without a value counts as false.
void CMContext::StatementIf(CMCodeStream &stream, int32_t, CMObject *) {
  CMParenthesis *condition = stream.ExpectGroup(CMParenthesis::kRound);
  if (condition == nullptr) {
    ThrowException(L"if 文の条件式がありません", nullptr);
    return;
  }
  CMCodeStream inner(condition);
  CMObject *value = EvaluateExpression(inner, 0);
  SetBoundObject(nullptr);
  if (pendingException_ != nullptr) {
    ReleaseObject(value);
    return;
  }
  const bool taken = value != nullptr && value->GetBoolean();
  ReleaseObject(value);
  if (taken) {
    // The branch gets a scope even when it is a single statement without braces, so a name
    // declared there ends with it.
    PushBlockScope();
    ExecuteBody(stream);
    PopScope();
  } else {
    stream.SkipStatement();
  }
  // Looked for after a taken branch as well: the else statement must then be skipped, or it would
  // run as the next statement. "else if" needs no case of its own, being an else whose statement
  // is another if.
  if (!IsWord(stream.Peek(0), kWordElse)) return;
  stream.Next();
  if (taken) {
    stream.SkipStatement();
  } else {
    PushBlockScope();
    ExecuteBody(stream);
    PopScope();
  }
}

void CMContext::StatementWhile(CMCodeStream &stream, int32_t, CMObject *) {
  CMParenthesis *condition = stream.ExpectGroup(CMParenthesis::kRound);
  if (condition == nullptr) {
    ThrowException(L"while 文の構文エラーです", nullptr);
    return;
  }
  // Taken before the first test, so the stream already stands behind the loop however the rounds
  // end.
  CMCodeStream body = TakeBody(stream);
  KeptBodyScope kept(this);
  // As a for loop without step, compiled when it can be.
  struct Walker final : CMLoopKernel::RoundWalker {
    // kept refers to the holder's own field, so a scope left by one walked round is there for the
    // next and is still released by the holder.
    Walker(CMContext *c, CMParenthesis *t, CMCodeStream &b, CMNamespace *&k) : ctx(c), test(t), body(b), kept(k) {}
    bool WalkRound() override { return ctx->WalkWhileRound(test, body, kept); }
    CMContext *ctx;
    CMParenthesis *test;
    CMCodeStream &body;
    CMNamespace *&kept;
  } walker(this, condition, body, kept.scope_);
  // The null stream stands for the missing step. When TryRun answers true the loop is finished;
  // otherwise it is walked below.
  if (CMLoopKernel::Allowed(this) && body.GetOwner() != nullptr && condition->GetChildCount() != 0 &&
      CMLoopKernel::TryRun(this, CMCodeStream(condition), CMCodeStream(nullptr), body, walker)) {
    return;
  }
  while (WalkWhileRound(condition, body, kept.scope_)) {
  }
}

// One test and, if it holds, one body run; true asks for another round. The test stream is built
// anew from the group each time, so it begins at the first node again. A condition without a value
// ends the loop.
bool CMContext::WalkWhileRound(CMParenthesis *condition, CMCodeStream &body, CMNamespace *&kept) {
  if (pendingException_ != nullptr) return false;
  CMCodeStream test(condition);
  CMObject *value = EvaluateExpression(test, 0);
  SetBoundObject(nullptr);
  if (value == nullptr) return false;
  const bool truth = pendingException_ == nullptr && value->GetBoolean();
  ReleaseObject(value);
  if (!truth) return false;
  RunBlockBody(body, kept);
  return LoopContinues() && pendingException_ == nullptr;
}

// The closing "while", its condition and the semicolon are all checked before the first round, so
// a malformed loop throws without having run its body.
void CMContext::StatementDo(CMCodeStream &stream, int32_t, CMObject *) {
  CMCodeStream body = TakeBody(stream);
  if (stream.ExpectReservedWord(kWordWhile) == nullptr) {
    ThrowException(L"do ～ while 文の構文エラーです", nullptr);
    return;
  }
  CMParenthesis *condition = stream.ExpectGroup(CMParenthesis::kRound);
  if (condition == nullptr) {
    ThrowException(L"do ～ while 文の反復条件がありません", nullptr);
    return;
  }
  if (stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon)) == nullptr) {
    ThrowException(L"do ～ while 文末のセミコロンがありません", nullptr);
    return;
  }
  KeptBodyScope kept(this);
  for (;;) {
    RunBlockBody(body, kept.scope_);
    // A continue answers true and so still reaches the condition below; a break returns without
    // evaluating it.
    if (!LoopContinues()) return;
    CMCodeStream test(condition);
    CMObject *value = EvaluateExpression(test, 0);
    SetBoundObject(nullptr);
    const bool truth = value != nullptr && pendingException_ == nullptr && value->GetBoolean();
    ReleaseObject(value);
    if (!truth) return;
  }
}

void CMContext::StatementFor(CMCodeStream &stream, int32_t, CMObject *) {
  CMParenthesis *header = stream.ExpectGroup(CMParenthesis::kRound);
  if (header == nullptr) {
    ThrowException(L"for 文の構文エラーです", nullptr);
    return;
  }
  CMCodeStream body = TakeBody(stream);
  CMCodeStream head(header);

  // The "in" form: (name in collection).
  head.SkipLineMarkers();
  // "in" comes as an ordinary symbol, so only its place as second node marks this form: "for (k in
  // list)" matches, while "for (int i = 0; ...)" has "i" there.
  CMCode *second = head.Peek(1);
  if (second != nullptr && second->GetKind() == CMCode::kindSymbol &&
      static_cast<CMCodeSymbol *>(second)->GetName().Compare(L"in") == 0) {
    CMCode *name = head.Next();
    if (name->GetKind() != CMCode::kindSymbol) {
      ThrowException(L"for in 文の反復変数名が不正です", nullptr);
      return;
    }
    head.Next();
    CMObject *collection = EvaluateExpression(head, 0);
    SetBoundObject(nullptr);
    if (pendingException_ != nullptr) {
      ReleaseObject(collection);
      return;
    }
    // target has no release of its own, so collection is held until the loop is over. A null
    // collection or target gives no rounds.
    CMObject *target = collection != nullptr ? collection->Dereference() : nullptr;
    PushBlockScope();
    SSystem::SString key = static_cast<CMCodeSymbol *>(name)->GetName();
    // Defined once in the loop's own scope, outside the body's scope, so emptying the body scope
    // between rounds does not remove it.
    CMObject *variable = scopes_[scopeCount_ - 1].scope->DefineMember(this, key.GetWideCharArray(),
                                                                      NewPointer(nullptr, nullptr));
    KeptBodyScope kept(this);
    // The count is asked for again before each round, so a body that adds or removes elements
    // changes where the loop ends.
    for (uint32_t i = 0; variable != nullptr && target != nullptr && i < target->GetElementCount(); ++i) {
      // The variable receives the element's name as a string, not the element's value.
      CMObject *text = NewString(target->GetElementName(static_cast<int32_t>(i)));
      ReleaseObject(variable->Assign(this, text));
      ReleaseObject(text);
      if (pendingException_ != nullptr) break;
      RunBlockBody(body, kept.scope_);
      if (!LoopContinues()) break;
    }
    // Must be explicit: the holder's destructor would run only after PopScope, which is the wrong
    // order for the free list.
    kept.Release();
    PopScope();
    ReleaseObject(variable);
    ReleaseObject(collection);
    return;
  }

  // Holds what the header declares, for the whole loop; the body scopes come and go inside it.
  PushBlockScope();
  // ReadTypeName may move on before it is clear that no type stands here, as with "i = 0", so the
  // expression path rewinds to this point.
  const int64_t start = head.GetCursor();
  CMObject *type = ReadTypeName(head);
  if (type != nullptr && type->GetKind() == kKindClass) {
    auto *cls = static_cast<CMClass *>(type);
    ReleaseObject(type);
    // Mode 1 admits variables only, and the null target puts them in the scope just pushed. The
    // declaration also takes the ";", so head then stands before the condition.
    ExecuteDeclaration(head, 0, ReadArrayDimensions(head, cls), 1, nullptr, nullptr);
  } else {
    head.SetCursor(start);
    ReleaseObject(type);
    // For an empty initialiser this test itself consumes the ";", and nothing is evaluated.
    if (head.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon)) == nullptr && pendingException_ == nullptr) {
      ReleaseObject(EvaluateExpression(head, 0));
      SetBoundObject(nullptr);
      head.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));
    }
  }
  head.SkipLineMarkers();
  // Both parts are only located here, not evaluated. With one node per token and no line markers,
  // "i = 0; i < 3; i++" gives conditionAt 4 and stepAt 8.
  const int64_t conditionAt = head.GetCursor();
  head.SkipExpression(0);
  head.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));
  head.SkipLineMarkers();
  const int64_t stepAt = head.GetCursor();
  KeptBodyScope kept(this);
  // Compiled when it can be; a round the compiled form cannot do is walked, and the compiled
  // form goes on from the next.
  struct Walker final : CMLoopKernel::RoundWalker {
    Walker(CMContext *c, CMCodeStream &h, int64_t at, int64_t st, CMCodeStream &b, CMNamespace *&k)
        : ctx(c), head(h), conditionAt(at), stepAt(st), body(b), kept(k) {}
    bool WalkRound() override { return ctx->WalkForRound(head, conditionAt, stepAt, body, kept); }
    CMContext *ctx;
    CMCodeStream &head;
    int64_t conditionAt;
    int64_t stepAt;
    CMCodeStream &body;
    CMNamespace *&kept;
  } walker(this, head, conditionAt, stepAt, body, kept.scope_);
  // Cursors count from the start of head, but a partial stream is built from indices in the node
  // list, so the start is added. The condition's range runs on past its ";" to the end of the
  // header.
  const uint64_t from = head.GetStart();
  const bool compiled =
      CMLoopKernel::Allowed(this) && body.GetOwner() != nullptr &&
      CMLoopKernel::TryRun(this, CMCodeStream(head, from + static_cast<uint64_t>(conditionAt), head.GetEnd()),
                           CMCodeStream(head, from + static_cast<uint64_t>(stepAt), head.GetEnd()), body, walker);
  if (!compiled) {
    while (WalkForRound(head, conditionAt, stepAt, body, kept.scope_)) {
    }
  }
  // No path returns between PushBlockScope and here, so the scope is popped after a break, an
  // exception or a failed initialiser too.
  kept.Release();
  PopScope();
}

bool CMContext::WalkForRound(CMCodeStream &head, int64_t conditionAt, int64_t stepAt, CMCodeStream &body,
                             CMNamespace *&kept) {
  if (pendingException_ != nullptr) return false;
  head.SetCursor(conditionAt);
  // An empty condition counts as true, whether the ";" follows at once or the header ends here.
  if (!IsSemicolon(head.Peek(0)) && head.Peek(0) != nullptr) {
    CMObject *value = EvaluateExpression(head, 0);
    SetBoundObject(nullptr);
    const bool truth = value != nullptr && pendingException_ == nullptr && value->GetBoolean();
    ReleaseObject(value);
    if (!truth) return false;
  }
  RunBlockBody(body, kept);
  // A continue passes this test and so still performs the step; a break or an exception skips it.
  if (!LoopContinues()) return false;
  head.SetCursor(stepAt);
  if (head.Peek(0) != nullptr && !StepPlainCounter(head)) {
    ReleaseObject(EvaluateExpression(head, 0));
    SetBoundObject(nullptr);
  }
  return pendingException_ == nullptr;
}

// True means nothing is left to evaluate. Only a step of exactly two nodes qualifies: "i++" does,
// while "i++, j++" has a third node and goes the general way.
bool CMContext::StepPlainCounter(CMCodeStream &head) {
  CMCode *name = head.Peek(0);
  CMCode *step = head.Peek(1);
  if (name == nullptr || name->GetKind() != CMCode::kindSymbol || step == nullptr ||
      step->GetKind() != CMCode::kindOperator || head.Peek(2) != nullptr) {
    return false;
  }
  const uint32_t code = static_cast<CMCodeOperator *>(step)->GetCode();
  if (code != kOperatorIncrement && code != kOperatorDecrement) return false;
  // "i++" whose value nobody takes: on a plain number the copy of the old value the postfix
  // form makes is all that sets it apart from "++i".
  SetBoundObject(nullptr);
  currentGroup_ = head.GetOwner();
  currentIndex_ = name->GetPosition();
  CMObject *value = FindSymbol(static_cast<CMCodeSymbol *>(name)->GetWideName());
  if (value == nullptr || pendingException_ != nullptr ||
      (value->GetKind() != kKindInteger && value->GetKind() != kKindNumber)) {
    // Anything else goes the general way, which finds the name again.
    ReleaseObject(value);
    SetBoundObject(nullptr);
    // After a failed lookup this answers true, so the caller does not evaluate the same step again
    // on top of the exception.
    return pendingException_ != nullptr;
  }
  ReleaseObject(ApplyUnaryOperator(value, static_cast<int32_t>(code)));
  SetBoundObject(nullptr);
  head.SetCursor(head.GetCursor() + 2);
  return true;
}

// Evaluates the labels in order up to the first match, then runs the block from there to its end,
// so execution falls through later labels until a break.
void CMContext::StatementSwitch(CMCodeStream &stream, int32_t, CMObject *) {
  CMParenthesis *selector = stream.ExpectGroup(CMParenthesis::kRound);
  if (selector == nullptr) {
    ThrowException(L"switch 文評価式がありません", nullptr);
    return;
  }
  CMCodeStream inner(selector);
  CMObject *value = EvaluateExpression(inner, 0);
  SetBoundObject(nullptr);
  if (pendingException_ != nullptr) {
    ReleaseObject(value);
    return;
  }
  CMParenthesis *block = stream.ExpectGroup(CMParenthesis::kCurly);
  if (block == nullptr) {
    ReleaseObject(value);
    ThrowException(L"switch 文ブロックがありません", nullptr);
    return;
  }
  // Gives the labels an object to be compared with when the selector has no value.
  if (value == nullptr) value = NewPointer(nullptr, nullptr);
  CMCodeStream scan(block);
  int64_t defaultAt = -1;
  bool matched = false;
  while (!matched && scan.Peek(0) != nullptr) {
    CMCode *node = scan.Peek(0);
    if (IsWord(node, kWordCase)) {
      scan.Next();
      const uint64_t from = scan.GetIndex();
      // Starts empty and is widened once the ":" is found. With "case" at node 0, "5" at 1 and ":"
      // at 2, from is 1, the scan then stands at 3 and the label is [1, 2). The scan is thereby
      // already where a match starts running.
      CMCodeStream label(scan, from, from);
      if (scan.FindOperator(static_cast<int32_t>(kOperatorColon)) != nullptr) {
        label = CMCodeStream(scan, from, scan.GetIndex() - 1);
      }
      CMObject *labelValue = EvaluateExpression(label, 0);
      SetBoundObject(nullptr);
      if (pendingException_ != nullptr) {
        ReleaseObject(labelValue);
        break;
      }
      if (labelValue == nullptr) {
        ThrowException(L"case 値を評価できません", nullptr);
        break;
      }
      CMObject *equal = value->Equal(this, labelValue);
      matched = equal != nullptr && equal->GetBoolean();
      ReleaseObject(equal);
      ReleaseObject(labelValue);
      if (pendingException_ != nullptr) break;
    } else if (IsWord(node, kWordDefault)) {
      scan.Next();
      scan.ExpectOperator(static_cast<int32_t>(kOperatorColon));
      // Only remembered, because a later case may still match. In "default: a; case 2: b;" the
      // value 2 runs just b, while 3 runs a and then b.
      defaultAt = scan.GetCursor();
    } else {
      const int64_t before = scan.GetCursor();
      // Statements between labels are passed whole, so the labels of a nested switch are not taken
      // for this one's.
      scan.SkipStatement();
      // If the skip did not move, one node is stepped over by force; otherwise the scan would
      // never end.
      if (scan.GetCursor() == before) scan.Next();
    }
  }
  if (pendingException_ == nullptr && (matched || defaultAt >= 0)) {
    if (!matched) scan.SetCursor(defaultAt);
    CMParenthesis *saved = currentGroup_;
    ExecuteStream(scan, nullptr);
    currentGroup_ = saved;
    // Only a break is used up; a continue stays set for the loop around the switch.
    if (GetCompletionCode() == 3) SetCompletionUnlessStopped(0);
  }
  ReleaseObject(value);
}

}  // namespace Calmeth
