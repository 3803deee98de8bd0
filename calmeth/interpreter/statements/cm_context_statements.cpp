// Statement dispatch: the table indexed by the reserved word that opens a statement, bodies,
// and the simple statements (expressions, break, continue, return, throw, modifiers and
// typed declarations).
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/context/cm_debug_hook.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_namespace.h"

#include <new>

namespace Calmeth {

namespace {

constexpr uint32_t kWordVar = 30;
constexpr uint32_t kWordVoid = 31;
constexpr uint32_t kWordFirstPrimitive = 32;
constexpr uint32_t kWordLastPrimitive = 39;
constexpr uint32_t kWordSynchronized = 22;
constexpr uint32_t kWordExtern = 42;

int32_t PrimitiveSlot(uint32_t word) {
  static const int32_t kSlots[] = {kCachedBoolean, kCachedByte, kCachedShort, kCachedChar,
                                   kCachedInt,     kCachedLong, kCachedFloat, kCachedDouble};
  return kSlots[word - kWordFirstPrimitive];
}

int32_t WordOf(const CMCode *node) {
  if (node == nullptr || node->GetKind() != CMCode::kindControl) return -1;
  const uint32_t code = static_cast<const CMCodeControl *>(node)->GetCode();
  return code == kLineMarkerCode ? -1 : static_cast<int32_t>(code);
}

bool IsModifierWord(int32_t word) {
  return (word >= static_cast<int32_t>(kWordSynchronized) && word <= 29) || word == static_cast<int32_t>(kWordExtern);
}

bool OpensRoundGroup(const CMCode *node) {
  return node != nullptr && node->GetKind() == CMCode::kindParenthesis &&
         static_cast<const CMParenthesis *>(node)->GetBracketKind() == CMParenthesis::kRound;
}

// The declaration flags of a run of modifier words.
int32_t ApplyModifier(int32_t flags, int32_t word) {
  switch (word) {
    case 22: return flags | 0x1000;
    case 23: return flags | 0x100;
    case 24: return flags | 0x200;
    case 25: return flags | 0x800;
    case 26: return flags | 0x400;
    case 27: return flags & ~3;
    case 28: return (flags & ~3) | 1;
    case 29: return (flags & ~3) | 2;
    case 42: return flags | 0x2000;
    default: return flags;
  }
}

struct StatementDepth {
  explicit StatementDepth(uint32_t &depth) : depth_(depth) { ++depth_; }
  ~StatementDepth() { --depth_; }
  uint32_t &depth_;
};

}  // namespace

const CMContext::StatementHandler CMContext::kStatementTable[44] = {
    &CMContext::StatementImport,    &CMContext::StatementClass,        &CMContext::StatementClass,
    &CMContext::StatementFunction,  &CMContext::StatementMisplaced,    &CMContext::StatementMisplaced,
    &CMContext::StatementFor,       &CMContext::StatementWhile,        &CMContext::StatementDo,
    &CMContext::StatementIf,        &CMContext::StatementMisplaced,    &CMContext::StatementSwitch,
    &CMContext::StatementCase,      &CMContext::StatementDefault,      &CMContext::StatementBreak,
    &CMContext::StatementContinue,  &CMContext::StatementTry,          &CMContext::StatementMisplaced,
    &CMContext::StatementMisplaced, &CMContext::StatementThrow,        &CMContext::StatementReturn,
    &CMContext::StatementWith,      &CMContext::StatementSynchronized, &CMContext::StatementModifiers,
    &CMContext::StatementModifiers, &CMContext::StatementModifiers,    &CMContext::StatementModifiers,
    &CMContext::StatementModifiers, &CMContext::StatementModifiers,    &CMContext::StatementModifiers,
    &CMContext::StatementTyped,     &CMContext::StatementTyped,        &CMContext::StatementTyped,
    &CMContext::StatementTyped,     &CMContext::StatementTyped,        &CMContext::StatementTyped,
    &CMContext::StatementTyped,     &CMContext::StatementTyped,        &CMContext::StatementTyped,
    &CMContext::StatementTyped,     &CMContext::StatementThis,         &CMContext::StatementThis,
    &CMContext::StatementModifiers, &CMContext::StatementLineMarker,
};

void CMContext::ExecuteStatement(CMCodeStream &stream, CMObject *target) {
  const uint32_t scopes = scopeCount_;
  // Values the statement makes join its machine's registry; past the heap mark, cycles
  // nothing holds are freed first.
  CMCycleRegistry::Scope cycles(machine_->GetCycleRegistry());
  if (machine_->PastCollectionMark()) machine_->CollectCyclesAtMark(this);
  try {
    RunStatement(stream, target);
  } catch (const std::bad_alloc &) {
    // Memory the host could not give is the script's out-of-memory error at this statement;
    // the records the statement pushed go with it. Values the statement held only on the
    // native stack are left behind: a leak, never a use of freed memory.
    RaiseOutOfMemory(scopes);
    stream.SkipStatement();
  }
}

void CMContext::RaiseOutOfMemory(uint32_t scopes) {
  while (scopeCount_ > scopes) PopScope();
  ThrowException(kOutOfMemoryMessage, nullptr);
}

void CMContext::RunStatement(CMCodeStream &stream, CMObject *target) {
  const bool marked = stream.AtLineMarker();
  CMCode *node = stream.Peek(0);
  if (node == nullptr) return;
  if (marked) NotifyLineReached(stream, node);
  StatementDepth depth(statementDepth_);
  if (statementDepth_ > kMaxStatementDepth) {
    ThrowException(L"文の入れ子が深すぎます", nullptr);
    stream.SkipStatement();
    return;
  }
  SpendStatementBudget();
  currentGroup_ = stream.GetOwner();
  currentIndex_ = node->GetPosition();
  currentDoc_ = node->GetDocumentation();
  const int32_t word = WordOf(node);
  if (word >= 0 && word < 44) {
    stream.Next();
    (this->*kStatementTable[word])(stream, word, target);
    return;
  }
  const int64_t start = stream.GetCursor();
  const bool symbolHead = node->GetKind() == CMCode::kindSymbol;
  // As an expression's first operand would be found: without a bound object of its own.
  if (symbolHead) SetBoundObject(nullptr);
  CMObject *operand = nullptr;
  CMObject *type = ReadTypeName(stream, operand);
  if (type != nullptr && type->GetKind() == kKindClass) {
    auto *cls = static_cast<CMClass *>(type);
    ReleaseObject(type);
    ExecuteDeclaration(stream, 0, ReadArrayDimensions(stream, cls), 3, target, currentDoc_);
    return;
  }
  // No type, but the value the name was found to be (type is null then).
  if (operand != nullptr) type = operand;
  // A single name that is no type opens an expression, and what it was found to be is that
  // expression's first operand: the evaluator would look it up the same way again.
  if (symbolHead && type != nullptr && pendingException_ == nullptr && stream.GetCursor() == start + 1 &&
      ContinueExpression(stream, 0, type)) {
    ReleaseObject(type);
    SetBoundObject(nullptr);
    stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));
    return;
  }
  stream.SetCursor(start);
  ReleaseObject(type);
  if (pendingException_ != nullptr) return;
  if (stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon)) != nullptr) return;
  ReleaseObject(EvaluateExpression(stream, 0));
  SetBoundObject(nullptr);
  stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));
}

void CMContext::ExecuteStream(CMCodeStream &stream, CMObject *target) {
  CMParenthesis *saved = currentGroup_;
  currentGroup_ = stream.GetOwner();
  while (pendingException_ == nullptr && GetCompletionCode() == 0) {
    // Looking at the next statement passes its marker, so it is heard here.
    const bool marked = stream.AtLineMarker();
    CMCode *node = stream.Peek(0);
    if (node == nullptr) break;
    if (marked) NotifyLineReached(stream, node);
    const int64_t before = stream.GetCursor();
    ExecuteStatement(stream, target);
    // A statement that read nothing would be read again forever.
    if (stream.GetCursor() == before) stream.SkipStatement();
  }
  currentGroup_ = saved;
}

void CMContext::ExecuteBody(CMCodeStream &stream) {
  if (CMParenthesis *group = stream.ExpectGroup(CMParenthesis::kCurly)) {
    CMParenthesis *saved = currentGroup_;
    CMCodeStream inner(group);
    ExecuteStream(inner, nullptr);
    currentGroup_ = saved;
    return;
  }
  ExecuteStatement(stream, nullptr);
}

void CMContext::PushBlockScope() { PushScope(nullptr, NewScope(), 0, 0, nullptr); }

void CMContext::StatementMisplaced(CMCodeStream &, int32_t, CMObject *) {
  ThrowException(L"予約語が無効です", nullptr);
}

void CMContext::StatementCase(CMCodeStream &stream, int32_t, CMObject *) {
  stream.FindOperator(static_cast<int32_t>(kOperatorColon));
}

void CMContext::StatementDefault(CMCodeStream &stream, int32_t, CMObject *) {
  stream.ExpectOperator(static_cast<int32_t>(kOperatorColon));
}

void CMContext::StatementBreak(CMCodeStream &, int32_t, CMObject *) { SetCompletionUnlessStopped(3); }

void CMContext::StatementContinue(CMCodeStream &, int32_t, CMObject *) { SetCompletionUnlessStopped(4); }

void CMContext::StatementReturn(CMCodeStream &stream, int32_t, CMObject *) {
  if (stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon)) != nullptr || stream.Peek(0) == nullptr) {
    ReleaseObject(TakeReturnValue());
    SetCompletionUnlessStopped(2);
    return;
  }
  CMObject *value = EvaluateExpression(stream, 0);
  SetBoundObject(nullptr);
  stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));
  if (pendingException_ != nullptr) {
    ReleaseObject(value);
    return;
  }
  ReleaseObject(TakeReturnValue());
  // A returned variable gives the object it refers to, not itself.
  returnValue_ = value != nullptr ? value->Dereference() : nullptr;
  CMObject::AddRef(returnValue_);
  ReleaseObject(value);
  SetCompletionUnlessStopped(2);
}

void CMContext::StatementThrow(CMCodeStream &stream, int32_t, CMObject *) {
  CMObject *value = EvaluateExpression(stream, 0);
  SetBoundObject(nullptr);
  stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));
  if (pendingException_ != nullptr) {
    ReleaseObject(value);
    return;
  }
  // The value itself travels, not the variable that held it: the variable may be changed or
  // reset while the exception is on its way.
  CMObject *designated = value != nullptr ? value->Dereference() : nullptr;
  if (designated != nullptr && designated != value) {
    designated->AddRef();
    ReleaseObject(value);
    value = designated;
  }
  if (value == nullptr) value = NewPointer(nullptr, nullptr);
  SetPendingException(value);
}

void CMContext::StatementThis(CMCodeStream &stream, int32_t, CMObject *) {
  stream.SetCursor(stream.GetCursor() - 1);
  ReleaseObject(EvaluateExpression(stream, 0));
  SetBoundObject(nullptr);
  stream.ExpectOperator(static_cast<int32_t>(kOperatorSemicolon));
}

// Without a debug hook a line marker does nothing; the next statement runs as usual.
void CMContext::StatementLineMarker(CMCodeStream &, int32_t, CMObject *) {}

void CMContext::NotifyLineReached(CMCodeStream &stream, CMCode *node) {
  if (debugHook_ == nullptr || debugHook_->lineReached == nullptr) return;
  debugHook_->lineReached(debugHook_->user, this, HookScriptOf(stream.GetOwner()), node->GetPosition());
}

void CMContext::StatementTyped(CMCodeStream &stream, int32_t code, CMObject *target) {
  CMClass *type = nullptr;
  if (code == static_cast<int32_t>(kWordVar)) {
    type = cached_[kCachedVar];
  } else if (code != static_cast<int32_t>(kWordVoid)) {
    type = ReadArrayDimensions(stream, cached_[PrimitiveSlot(static_cast<uint32_t>(code))]);
  }
  ExecuteDeclaration(stream, 0, type, 3, target, currentDoc_);
}

void CMContext::StatementModifiers(CMCodeStream &stream, int32_t code, CMObject *target) {
  int32_t flags = ApplyModifier(0, code);
  for (;;) {
    const int32_t word = WordOf(stream.Peek(0));
    if (!IsModifierWord(word)) break;
    // "synchronized (" opens its statement and ends the run, as the skipper reads it too.
    if (word == static_cast<int32_t>(kWordSynchronized) && OpensRoundGroup(stream.Peek(1))) break;
    stream.Next();
    flags = ApplyModifier(flags, word);
  }
  const int32_t word = WordOf(stream.Peek(0));
  if (word >= 0) {
    stream.Next();
    if (word == static_cast<int32_t>(kWordVar)) {
      ExecuteDeclaration(stream, flags, cached_[kCachedVar], 3, target, currentDoc_);
    } else if (word == static_cast<int32_t>(kWordVoid)) {
      ExecuteDeclaration(stream, flags, nullptr, 3, target, currentDoc_);
    } else if (word >= static_cast<int32_t>(kWordFirstPrimitive) && word <= static_cast<int32_t>(kWordLastPrimitive)) {
      CMClass *type = ReadArrayDimensions(stream, cached_[PrimitiveSlot(static_cast<uint32_t>(word))]);
      ExecuteDeclaration(stream, flags, type, 3, target, currentDoc_);
    } else {
      // Other statements declare as without modifiers.
      (this->*kStatementTable[word])(stream, word, target);
    }
    return;
  }
  const int64_t start = stream.GetCursor();
  CMObject *type = ReadTypeName(stream);
  if (type != nullptr && type->GetKind() == kKindClass) {
    auto *cls = static_cast<CMClass *>(type);
    ReleaseObject(type);
    ExecuteDeclaration(stream, flags, ReadArrayDimensions(stream, cls), 3, target, currentDoc_);
    return;
  }
  stream.SetCursor(start);
  ReleaseObject(type);
  ThrowException(L"アクセス修飾子が無効です", nullptr);
}

}  // namespace Calmeth
