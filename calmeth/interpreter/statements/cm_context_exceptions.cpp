// try/catch/finally, with and synchronized. try is the one statement that takes a pending
// exception away; finally runs with the completion state saved around it.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

namespace {

// These are reserved word codes, the same numbers that index kStatementTable. Slots 17 and 18
// there are StatementMisplaced, so a catch or finally met outside a try raises an exception.
constexpr int32_t kWordCatch = 17;
constexpr int32_t kWordFinally = 18;

bool IsWord(const CMCode *node, int32_t word) {
  return node != nullptr && node->GetKind() == CMCode::kindControl &&
         static_cast<int32_t>(static_cast<const CMCodeControl *>(node)->GetCode()) == word;
}

// The name a catch group declares after its type, or null.
CMCodeSymbol *NameIn(CMCodeStream &group) {
  // Peek leaves the cursor alone, so StatementTry can ask once to validate the clause and again to
  // bind the name.
  CMCode *node = group.Peek(0);
  return node != nullptr && node->GetKind() == CMCode::kindSymbol ? static_cast<CMCodeSymbol *>(node) : nullptr;
}

}  // namespace

// A script exception is no C++ exception: ExecuteBody returns normally and leaves it in
// pendingException_. From there caught carries it, and stays non-null for as long as no clause has
// taken it.
void CMContext::StatementTry(CMCodeStream &stream, int32_t, CMObject *) {
  ExecuteBody(stream);
  CMObject *caught = pendingException_;
  CMParenthesis *caughtGroup = exceptionGroup_;
  const uint64_t caughtIndex = exceptionIndex_;
  // ExecuteStream runs nothing while an exception is pending, so without this the curly bodies of
  // catch and finally would be passed without running a statement.
  pendingException_ = nullptr;
  exceptionGroup_ = nullptr;
  exceptionIndex_ = 0;

  while (IsWord(stream.Peek(0), kWordCatch)) {
    stream.Next();
    if (caught == nullptr) {
      // Handled already, or nothing was thrown: the clause is passed over.
      stream.ExpectGroup(CMParenthesis::kRound);
      stream.SkipStatement();
      continue;
    }
    CMParenthesis *clause = stream.ExpectGroup(CMParenthesis::kRound);
    if (clause == nullptr) {
      stream.SkipStatement();
      ThrowException(L"catch 文が不正です", nullptr);
      break;
    }
    CMCodeStream group(clause);
    const int64_t start = group.GetCursor();
    CMObject *type = ReadTypeName(group);
    CMObject *bound = nullptr;
    if (type != nullptr && type->GetKind() == kKindClass) {
      auto *cls = static_cast<CMClass *>(type);
      ReleaseObject(type);
      cls = ReadArrayDimensions(group, cls);
      // A null cast means the class does not match: caught is kept and the next clause gets its
      // turn.
      bound = cls != nullptr ? cls->CastObject(this, caught, false) : nullptr;
      if (bound == nullptr) {
        stream.SkipStatement();
        continue;
      }
      ReleaseObject(caught);
      caught = nullptr;
    } else {
      // No class was read, as in "catch (e)", where the name itself may have been consumed as a
      // type. Rewinding lets NameIn see it; such a clause takes whatever was thrown.
      group.SetCursor(start);
      ReleaseObject(type);
      if (NameIn(group) == nullptr) {
        stream.SkipStatement();
        ThrowException(L"catch 文が不正です", nullptr);
        break;
      }
      // The reference moves from caught to bound, so nothing is released here.
      bound = caught;
      caught = nullptr;
    }
    if (CMCodeSymbol *name = NameIn(group)) {
      PushBlockScope();
      SSystem::SString key = name->GetName();
      ReleaseObject(scopes_[scopeCount_ - 1].scope->DefineMember(this, key.GetWideCharArray(), bound));
      ExecuteBody(stream);
      PopScope();
    } else {
      ReleaseObject(bound);
      ExecuteBody(stream);
    }
  }

  // Catch words remain here only after a malformed clause broke the loop above; they are passed
  // over so that finally is still found.
  while (IsWord(stream.Peek(0), kWordCatch)) {
    stream.Next();
    stream.ExpectGroup(CMParenthesis::kRound);
    stream.SkipStatement();
  }
  // A malformed clause does not lose what it was tried for.
  if (caught != nullptr) ClearPendingException();

  if (IsWord(stream.Peek(0), kWordFinally)) {
    stream.Next();
    // A return in the try body leaves completion code 2, and ExecuteStream runs only at 0. The
    // code is therefore saved and reset before the finally body.
    SSavedCompletion saved = SaveCompletion();
    SetCompletionUnlessStopped(0);
    ExecuteBody(stream);
    // An exception raised by the finally body replaces the unhandled one; otherwise that one
    // becomes pending again with the group and index recorded when it was caught.
    if (pendingException_ == nullptr) {
      if (caught != nullptr) {
        pendingException_ = caught;
        exceptionGroup_ = caughtGroup;
        exceptionIndex_ = caughtIndex;
        caught = nullptr;
      }
    } else {
      ReleaseObject(caught);
      caught = nullptr;
    }
    saved.Restore();
    return;
  }
  if (caught != nullptr) {
    pendingException_ = caught;
    exceptionGroup_ = caughtGroup;
    exceptionIndex_ = caughtIndex;
  }
}

void CMContext::StatementWith(CMCodeStream &stream, int32_t, CMObject *) {
  CMParenthesis *group = stream.ExpectGroup(CMParenthesis::kRound);
  if (group == nullptr) {
    ThrowException(L"with 文が不正です", nullptr);
    return;
  }
  CMCodeStream inner(group);
  CMObject *object = EvaluateExpression(inner, 0);
  SetBoundObject(nullptr);
  if (pendingException_ != nullptr) {
    ReleaseObject(object);
    return;
  }
  CMObject *scope = object != nullptr ? object->Dereference() : nullptr;
  // The reference is taken before the expression's value is released, since that value may be all
  // that holds the object.
  CMObject::AddRef(scope);
  ReleaseObject(object);
  PushScope(nullptr, scope, 0, 0, nullptr);
  // With a fresh scope above the object's, the top scope during the body is not the object itself.
  PushBlockScope();
  ExecuteBody(stream);
  PopScope();
  PopScope();
}

void CMContext::StatementSynchronized(CMCodeStream &stream, int32_t code, CMObject *target) {
  CMCode *next = stream.Peek(0);
  if (next == nullptr || next->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(next)->GetBracketKind() != CMParenthesis::kRound) {
    // Only Peek was used, so StatementModifiers starts right after the word and treats it as a
    // declaration flag.
    StatementModifiers(stream, code, target);
    return;
  }
  stream.Next();
  CMCodeStream inner(static_cast<CMParenthesis *>(next));
  CMObject *value = EvaluateExpression(inner, 0);
  SetBoundObject(nullptr);
  CMObject *object = value != nullptr ? value->Dereference() : nullptr;
  if (object == nullptr || pendingException_ != nullptr) {
    ThrowException(L"synchronized 文に null が指定されています", nullptr);
    ReleaseObject(value);
    stream.SkipStatement();
    return;
  }
  CMMonitorOwner record;
  if (CMObject::MonitorEnter(object, &record, this) != 0) {
    // The wait was given up: the thread is being stopped.
    stream.SkipStatement();
  } else {
    // Throw, return and break only set state in the context, so control comes back here and the
    // monitor is left in those cases too.
    ExecuteBody(stream);
    CMObject::MonitorExit(object, this);
  }
  ReleaseObject(value);
}

}  // namespace Calmeth
