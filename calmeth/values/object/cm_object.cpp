/*
 * Supplies the behaviour a script value has unless its class overrides it: conversions answer no,
 * operators and member changes raise through the context and give null, and element reads find
 * nothing. Compound assignments are put together from the plain operator and Assign, so a class
 * that defines those two gets them as well. The end of a value's life is handled here too, with
 * Finalize running the script's finalizer and ReleaseDirect deleting without a context. Many
 * operations hand back a counted reference that the caller releases.
 */
#include "calmeth/values/object/cm_object.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/file/s_file_interface.h"

#include <vector>

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMObject, "Calmeth::CMObject", SSystem::SObject)

void CMObject::ReleaseDirect(CMObject *object) {
  // The count is dropped first in every case; a host-owned object then stays undeleted even at its
  // last reference. No finalizer is run on this path.
  if (object == nullptr || !object->DropReference() || object->IsHostOwned()) return;
  // A long chain (a list of a million links) would end in as many nested deletes: past a
  // bound, the next ones wait for the outermost delete of this thread, which runs them in turn.
  constexpr uint32_t kNestedDeletes = 256;
  static thread_local uint32_t depth = 0;
  static thread_local std::vector<CMObject *> waiting;
  // Depth is counted per thread. If each link of a chain releases the next through here, 256
  // deletes nest and the 257th object is queued, its count already dropped.
  if (depth >= kNestedDeletes) {
    waiting.push_back(object);
    return;
  }
  ++depth;
  delete object;
  // The depth stays at 1 while the queue drains, so releases made by these deletes run at 2 or
  // more and never start a second drain. They may queue further objects, which the loop condition
  // picks up.
  if (depth == 1) {
    while (!waiting.empty()) {
      CMObject *next = waiting.back();
      // Taken off before the delete, which may itself push onto this vector.
      waiting.pop_back();
      delete next;
    }
  }
  --depth;
}

// Without a context the message is dropped, and the caller's null answer is the only sign of
// failure.
void CMObject::Raise(CMContext *ctx, const wchar_t *message) {
  if (ctx != nullptr) ctx->ThrowException(message, nullptr);
}

const wchar_t *CMObject::GetScriptClassName() {
  return class_ != nullptr ? class_->GetWideName() : nullptr;
}

// Looks at this object's own class, without dereferencing first as GetClass does. A value with no
// class is an instance of nothing.
CMObject *CMObject::IsInstanceOfName(const wchar_t *className) {
  if (class_ == nullptr) return nullptr;
  return class_->IsDerivedFromName(className) ? this : nullptr;
}

CMObject *CMObject::IsInstanceOf(CMClass *cls) {
  if (class_ == nullptr || cls == nullptr) return nullptr;
  return class_->IsDerivedFrom(cls) ? this : nullptr;
}

bool CMObject::IsInteger() { return false; }
bool CMObject::IsNumber() { return false; }
bool CMObject::IsString() { return false; }
bool CMObject::IsObject() { return true; }

// The output is zeroed even on failure, so a caller that ignores the answer reads 0 and not an
// unset variable.
bool CMObject::GetInteger(int64_t &out) {
  out = 0;
  return false;
}

bool CMObject::GetNumber(double &out) {
  out = 0;
  return false;
}

bool CMObject::GetBoolean() { return true; }

bool CMObject::ToText(SSystem::SString &out) {
  out = SSystem::SString(L"<abstract object>");
  return false;
}

// Identity, not content: only the other side is dereferenced, so a reference to this object equals
// it.
bool CMObject::Equals(CMObject *other) {
  return other != nullptr && other->Dereference() == this;
}

void CMObject::DumpText(SSystem::SFileInterface *file, int64_t, const wchar_t *) {
  SSystem::SString text;
  // A text that ToText answers false for is not written, so the base's "<abstract object>" never
  // reaches the file.
  if (!ToText(text) || file == nullptr) return;
  SSystem::SByteArray bytes;
  text.GetUTF8(bytes);
  // The count leaves out the closing 0.
  if (bytes.count > 0) file->Write(bytes.items, bytes.count);
}

int32_t CMObject::SetInteger(int64_t) { return 1; }
int32_t CMObject::SetNumber(double) { return 1; }
int32_t CMObject::SetText(const wchar_t *) { return 1; }

// Clears the value at the end of its use, after calling its class's finalizer if there is one to
// call. With no context, or with the finalized mark already set, only the reset is done.
void CMObject::Finalize(CMContext *ctx) {
  CMFunctionObject *finalizer = class_ != nullptr ? class_->GetFinalizer() : nullptr;
  const bool finalized = (declarationFlags_ & kFinalizedMark) != 0;
  if (finalizer != nullptr && ctx != nullptr && !finalized && class_->HasFinalizerToCall()) {
    // A release while an exception is pending (a frame a throw unwinds, another finalizer's
    // error) runs the finalizer all the same: the exception waits aside, and is the pending
    // one again afterwards (the first error wins; one the finalizer raised meanwhile goes).
    CMObject *pending = ctx->GetPendingException();
    CMParenthesis *pendingGroup = ctx->GetExceptionGroup();
    const uint64_t pendingIndex = ctx->GetExceptionIndex();
    if (pending != nullptr) {
      // Held across ClearPendingException, so that the exception outlives the context's letting go
      // of it.
      pending->AddRef();
      ctx->ClearPendingException();
    }
    // The call holds a reference of its own; a finalizer that stores this away adds
    // another, which the releaser sees afterwards and keeps the object alive for.
    AddRef();
    CMObject *result = ctx->CallFunctionObject(finalizer, this, nullptr, 0);
    ctx->ReleaseObject(result);
    // Only takes back the count added above, deleting nothing even if it was the last: whoever
    // released the object still has to look at the count.
    DropReference();
    if (pending != nullptr) {
      ctx->SetPendingException(pending);
      ctx->SetExceptionPosition(pendingGroup, pendingIndex);
    }
    // The reset comes after the call, since the finalizer still needs the object's contents.
    ResetForReuse(ctx);
    // Kept alive by it, the object is let go of later without a second call.
    declarationFlags_ |= kFinalizedMark;
    return;
  }
  ResetForReuse(ctx);
}

void CMObject::VisitHeld(CMHeldVisitor &) {}

// Every declaration flag but the finalized mark is cleared. Losing that mark here would let a
// later release call the finalizer a second time.
void CMObject::ResetForReuse(CMContext *) {
  declarationFlags_ &= kFinalizedMark;
  declarationNote_ = nullptr;
}

CMObject *CMObject::Clone(CMContext *ctx) { return CloneDeep(ctx); }

CMObject *CMObject::Dereference() { return this; }

// Answers for the value referred to; only when the reference leads nowhere is its own class given.
CMClass *CMObject::GetClass() {
  CMObject *target = Dereference();
  return target != nullptr ? target->class_ : class_;
}

CMObject *CMObject::GetElement(CMContext *, int32_t) { return nullptr; }
const wchar_t *CMObject::GetElementName(int32_t) { return nullptr; }

// The value's reference is taken over even though nothing is stored, so the caller must not
// release it afterwards. ReleaseDirect stands in when there is no context to release through.
CMObject *CMObject::SetElement(CMContext *ctx, int32_t, CMObject *value) {
  if (ctx != nullptr) {
    ctx->ReleaseObject(value);
  } else {
    ReleaseDirect(value);
  }
  return nullptr;
}

uint32_t CMObject::GetElementCount() { return 0; }
uint32_t CMObject::GetLength() { return 0; }
CMObject *CMObject::GetMember(CMContext *, const wchar_t *) { return nullptr; }
CMObject *CMObject::GetMemberToStore(CMContext *, const wchar_t *) { return nullptr; }

CMObject *CMObject::SetMember(CMContext *ctx, const wchar_t *, CMObject *value) {
  // The base's own release: a class with elements must not take the value as element 0.
  CMObject::SetElement(ctx, 0, value);
  Raise(ctx, L"メンバの変更は禁止されています");
  return nullptr;
}

// Consumes the value and then raises, as SetMember does, so a refused definition leaves no
// reference behind.
CMObject *CMObject::DefineMember(CMContext *ctx, const wchar_t *, CMObject *value) {
  CMObject::SetElement(ctx, 0, value);
  Raise(ctx, L"メンバの作成は禁止されています");
  return nullptr;
}

CMObject *CMObject::RemoveMember(CMContext *ctx, const wchar_t *) {
  Raise(ctx, L"メンバの削除は禁止されています");
  return nullptr;
}

// The answer is the caller's own binding, filled in, and lasts no longer than that. On null it is
// left untouched. No reference to the function is added here.
CMMethodBinding *CMObject::FindMethod(const wchar_t *name, CMMethodBinding &out) {
  if (class_ == nullptr) return nullptr;
  CMFunctionObject *function = class_->FindMethodFunction(name);
  if (function == nullptr) return nullptr;
  out.invoke = &CMContext::InvokeBinding;
  out.function = function;
  return &out;
}

// Each operator made by these two macros raises its own message and gives null. The right operand
// is neither read nor released, so it remains the caller's.
#define CM_UNDEFINED_UNARY(Name, Message)         \
  CMObject *CMObject::Name(CMContext *ctx) {      \
    Raise(ctx, Message);                          \
    return nullptr;                               \
  }
#define CM_UNDEFINED_BINARY(Name, Message)                   \
  CMObject *CMObject::Name(CMContext *ctx, CMObject *) {     \
    Raise(ctx, Message);                                     \
    return nullptr;                                          \
  }

CM_UNDEFINED_UNARY(UnaryPlus, L"未定義の前置 + 演算子です")
CM_UNDEFINED_UNARY(Negate, L"未定義の前置 - 演算子です")
CM_UNDEFINED_UNARY(BitNot, L"未定義の前置 ~ 演算子です")
CM_UNDEFINED_UNARY(Increment, L"未定義のインクリメント演算子です")
CM_UNDEFINED_UNARY(Decrement, L"未定義のデクリメント演算子です")
CM_UNDEFINED_BINARY(Multiply, L"未定義の * 演算子です")
CM_UNDEFINED_BINARY(Divide, L"未定義の / 演算子です")
CM_UNDEFINED_BINARY(Modulo, L"未定義の % 演算子です")
CM_UNDEFINED_BINARY(Add, L"未定義の + 演算子です")
CM_UNDEFINED_BINARY(Subtract, L"未定義の - 演算子です")
CM_UNDEFINED_BINARY(ShiftLeft, L"未定義の << 演算子です")
CM_UNDEFINED_BINARY(ShiftRight, L"未定義の >> 演算子です")
CM_UNDEFINED_BINARY(ShiftRightUnsigned, L"未定義の >>> 演算子です")
CM_UNDEFINED_BINARY(BitAnd, L"未定義の & 演算子です")
CM_UNDEFINED_BINARY(BitOr, L"未定義の | 演算子です")
CM_UNDEFINED_BINARY(BitXor, L"未定義の ^ 演算子です")
CM_UNDEFINED_BINARY(GreaterOrEqual, L"未定義の >= 演算子です")
CM_UNDEFINED_BINARY(Greater, L"未定義の > 演算子です")
CM_UNDEFINED_BINARY(LessOrEqual, L"未定義の <= 演算子です")
CM_UNDEFINED_BINARY(Less, L"未定義の < 演算子です")
CM_UNDEFINED_BINARY(Assign, L"未定義の代入演算子です")

CMObject *CMObject::Equal(CMContext *ctx, CMObject *other) {
  return ctx->NewBoolean(other != nullptr && other->Dereference() == this);
}

CMObject *CMObject::NotEqual(CMContext *ctx, CMObject *other) {
  return ctx->NewBoolean(!(other != nullptr && other->Dereference() == this));
}

CMObject *CMObject::AssignResult(CMContext *ctx, CMObject *result) {
  // A null result means the operator failed. Stopping here keeps Assign from being called: += on a
  // plain base value reports the missing +, not the missing assignment.
  if (result == nullptr) return nullptr;
  CMObject *assigned = Assign(ctx, result);
  // Released only after Assign has read it; what goes back to the caller is Assign's answer, not
  // the operator's result.
  ctx->ReleaseObject(result);
  return assigned;
}

// For a += b, Add makes a separate result, Assign puts it into a, and the result is then released.
#define CM_COMPOUND(Name, Operation)                                 \
  CMObject *CMObject::Name(CMContext *ctx, CMObject *other) {        \
    return AssignResult(ctx, Operation(ctx, other));                 \
  }

CM_COMPOUND(MultiplyAssign, Multiply)
CM_COMPOUND(DivideAssign, Divide)
CM_COMPOUND(ModuloAssign, Modulo)
CM_COMPOUND(AddAssign, Add)
CM_COMPOUND(SubtractAssign, Subtract)
CM_COMPOUND(ShiftLeftAssign, ShiftLeft)
CM_COMPOUND(ShiftRightAssign, ShiftRight)
CM_COMPOUND(ShiftRightUnsignedAssign, ShiftRightUnsigned)
CM_COMPOUND(BitAndAssign, BitAnd)
CM_COMPOUND(BitOrAssign, BitOr)
CM_COMPOUND(BitXorAssign, BitXor)

CMObject *CMObject::Copy(CMContext *) { return nullptr; }
// The base can't be saved or loaded, which the four read and write methods tell by -1.
// AssignMembers answers 0 instead, having nothing to copy.
int32_t CMObject::WriteBinary(CMContext *, SSystem::SFileInterface *) { return -1; }
int32_t CMObject::WriteXML(CMContext *, SSystem::SXMLDocument *) { return -1; }
int32_t CMObject::AssignMembers(CMContext *, CMObject *) { return 0; }
int32_t CMObject::ReadBinary(CMContext *, SSystem::SFileInterface *) { return -1; }
int32_t CMObject::ReadXML(CMContext *, SSystem::SXMLDocument *) { return -1; }

// The default text stays when the object or member is null, or when the value refers to nothing;
// each of these counts as missing, as does a ToText that answers false. A member whose text is
// empty is not missing if ToText answers true.
SSystem::SString CMObject::GetMemberText(CMObject *object, CMContext *ctx, const wchar_t *name,
                                         const wchar_t *defaultText, bool *missing) {
  SSystem::SString result;
  if (defaultText != nullptr) result = SSystem::SString(defaultText);
  bool isMissing = true;
  CMObject *value = object != nullptr ? object->GetMember(ctx, name) : nullptr;
  if (value != nullptr) {
    if (value->Dereference() != nullptr) isMissing = !value->ToText(result);
    ctx->ReleaseObject(value);
  }
  if (missing != nullptr) *missing = isMissing;
  return result;
}

// Turns a script exception into a return code: 1 if one is pending after the store, which is then
// cleared, otherwise 0. An exception already pending on entry would be counted and cleared as
// well, so call this with none. The object must not be null, unlike in GetMemberText.
int32_t CMObject::SetMemberInteger(CMObject *object, CMContext *ctx, const wchar_t *name,
                                   int64_t value) {
  CMObject *result = object->SetMember(ctx, name, ctx->NewInteger(value, 7));
  ctx->ReleaseObject(result);
  if (ctx->GetPendingException() == nullptr) return 0;
  ctx->ClearPendingException();
  return 1;
}

int32_t CMObject::SetMemberNativeObject(CMObject *object, CMContext *ctx, const wchar_t *name,
                                        SSystem::SObject *engineObject, CMClass *cls) {
  // The new wrapper is handed over to SetMember, which in the base releases it even when it
  // refuses the store. Only the answer is released here.
  CMObject *result = object->SetMember(ctx, name, new CMNativeObject(cls, engineObject));
  ctx->ReleaseObject(result);
  if (ctx->GetPendingException() == nullptr) return 0;
  ctx->ClearPendingException();
  return 1;
}

}  // namespace Calmeth
