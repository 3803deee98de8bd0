/*
 * Implements values that stand for another value. Most operations take a counted hold on the
 * target, forward the call and let go; without a target they give a fixed answer. Retargeting goes
 * through SwapTarget, which exchanges the field under the value lock and leaves the old target's
 * reference to be released or kept by the caller. Pointers differ from plain references in that
 * assignment changes where they point, after a class check or conversion, while a reference passes
 * the assignment on to its target.
 */
#include "calmeth/values/reference/cm_reference.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/member/cm_binary_io.h"
#include "calmeth/values/object/cm_stored_value.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "calmeth/values/string/cm_string.h"
#include "system/xml/s_xml_document.h"
#include "system/file/s_file_interface.h"
#include <cinttypes>
#include <cstdio>

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMReference, "Calmeth::CMReference", CMObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMPointer, "Calmeth::CMPointer", CMReference)

namespace {

// Releases through the context when there is one; ResetForReuse, SetElement and the member setters
// may pass none.
void Drop(CMContext *ctx, CMObject *value) {
  if (ctx != nullptr) {
    ctx->ReleaseObject(value);
  } else {
    CMObject::ReleaseDirect(value);
  }
}

bool Empty(CMObject *other) { return other == nullptr || other->Dereference() == nullptr; }

// The target with a reference of its own while an operation is forwarded to it: another
// thread may retarget the reference meanwhile and let go of the old one.
struct HeldTarget {
  explicit HeldTarget(CMObject *const &field) {
    // Load and count happen under the lock that SwapTarget also takes. Otherwise another thread
    // could swap the target out and release its last reference between the two steps, and AddRef
    // would touch freed memory.
    CMValueLock lock;
    target = LoadValueWord(field);
    CMObject::AddRef(target);
  }
  ~HeldTarget() { CMObject::ReleaseDirect(target); }
  HeldTarget(const HeldTarget &) = delete;
  HeldTarget &operator=(const HeldTarget &) = delete;
  CMObject *target;
};

// The old target out of the field and the new one in, as one step.
CMObject *SwapTarget(CMObject *&field, CMObject *target) {
  // Nothing is released here. The old target's reference goes to the caller, who drops it once the
  // lock is gone, so a destructor set off by the release does not run inside the lock.
  CMValueLock lock;
  CMObject *old = LoadValueWord(field);
  StoreValueWord(field, target);
  return old;
}

}  // namespace

CMReference::~CMReference() { CMObject::ReleaseDirect(LoadValueWord(target_)); }

void CMReference::SetTarget(CMObject *target) {
  // The new target is already in the field when the old one is released, so code run by that
  // release finds a valid target.
  CMObject::ReleaseDirect(SwapTarget(target_, target));
}

// Forms a whole method body. The hold lasts until the forwarded call has returned, even if that
// call retargets this very reference. The parameter Empty is the answer given without a target and
// is unrelated to the function of that name above.
#define CM_FORWARD(Result, Call, Empty) \
  HeldTarget held(target_);             \
  if (held.target == nullptr) return Empty; \
  return held.target->Call

const wchar_t *CMReference::GetScriptClassName() { CM_FORWARD(const wchar_t *, GetScriptClassName(), nullptr); }
CMObject *CMReference::IsInstanceOfName(const wchar_t *className) { CM_FORWARD(CMObject *, IsInstanceOfName(className), nullptr); }
CMObject *CMReference::IsInstanceOf(CMClass *cls) { CM_FORWARD(CMObject *, IsInstanceOf(cls), nullptr); }
bool CMReference::IsInteger() { CM_FORWARD(bool, IsInteger(), false); }
bool CMReference::IsNumber() { CM_FORWARD(bool, IsNumber(), false); }
bool CMReference::IsString() { CM_FORWARD(bool, IsString(), false); }
bool CMReference::IsObject() { CM_FORWARD(bool, IsObject(), false); }
bool CMReference::GetInteger(int64_t &out) { CM_FORWARD(bool, GetInteger(out), false); }
bool CMReference::GetNumber(double &out) { CM_FORWARD(bool, GetNumber(out), false); }
bool CMReference::GetBoolean() { CM_FORWARD(bool, GetBoolean(), false); }

bool CMReference::ToText(SSystem::SString &out) {
  HeldTarget held(target_);
  // The text without a target is "undefined" here; CMPointer's override says "null" instead.
  if (held.target != nullptr) return held.target->ToText(out);
  out = SSystem::SString(L"undefined");
  return true;
}

bool CMReference::Equals(CMObject *other) {
  if (other == this) return true;
  // Nothing equals nothing: when other is null or leads to null, the answer is whether this chain
  // also ends in null. A reference to a null pointer therefore equals null, although its own
  // target field is set.
  if (Empty(other)) return Dereference() == nullptr;
  CMObject *const target = LoadValueWord(target_);
  if (target == nullptr) return false;
  return target->Equals(other->Dereference());
}

// Without a target the setters answer 1, so the caller can tell that nothing was stored.
int32_t CMReference::SetInteger(int64_t value) { CM_FORWARD(int32_t, SetInteger(value), 1); }
int32_t CMReference::SetNumber(double value) { CM_FORWARD(int32_t, SetNumber(value), 1); }
int32_t CMReference::SetText(const wchar_t *text) { CM_FORWARD(int32_t, SetText(text), 1); }

void CMReference::VisitHeld(CMHeldVisitor &visitor) {
  // Reports the direct target only, not the value at the end of a chain, because that one link is
  // all this object holds a reference on.
  if (CMObject *const target = LoadValueWord(target_)) visitor.Held(target);
}

void CMReference::ResetForReuse(CMContext *ctx) {
  Drop(ctx, SwapTarget(target_, nullptr));
  CMObject::ResetForReuse(ctx);
}

// Cloning a plain reference gives a clone of the value it designates, not a second reference.
// CMPointer overrides both clones to give a new pointer.
CMObject *CMReference::Clone(CMContext *ctx) { CM_FORWARD(CMObject *, Clone(ctx), nullptr); }
CMObject *CMReference::CloneDeep(CMContext *ctx) { CM_FORWARD(CMObject *, CloneDeep(ctx), nullptr); }
// Unheld: the caller holds this reference, and the answer is used as it stands. A chain of
// references is walked in a loop, so a long one costs no native stack; no chain leads back
// to one of its own links (Assign sees to that), so the walk ends.
CMObject *CMReference::Dereference() {
  CMObject *link = LoadValueWord(target_);
  while (link != nullptr && IsReferenceKind(link)) link = LoadValueWord(static_cast<CMReference *>(link)->target_);
  // The last link answers for itself: a chain that ends in a placeholder gives null, since the
  // placeholder dereferences to null.
  return link != nullptr ? link->Dereference() : nullptr;
}

int32_t CMReference::KindLedTo(CMObject *start) {
  // The lock spans the walk and the read of the kind, so no link can be swapped out and freed in
  // between.
  CMValueLock lock;
  CMObject *link = start;
  while (link != nullptr && IsReferenceKind(link)) link = LoadValueWord(static_cast<CMReference *>(link)->target_);
  CMObject *value = link != nullptr ? link->Dereference() : nullptr;
  return value != nullptr ? value->GetKind() : -1;
}

bool CMReference::LeadsTo(CMObject *start, const CMObject *link) {
  CMValueLock lock;
  // The comparison comes before the kind test, so start counts as reached even when it is no
  // reference. The cast in the loop step is valid only because the kind test has already returned
  // for anything else.
  for (CMObject *at = start; at != nullptr; at = LoadValueWord(static_cast<CMReference *>(at)->target_)) {
    if (at == link) return true;
    if (!IsReferenceKind(at)) return false;
  }
  return false;
}
CMObject *CMReference::GetElement(CMContext *ctx, int32_t index) { CM_FORWARD(CMObject *, GetElement(ctx, index), nullptr); }
const wchar_t *CMReference::GetElementName(int32_t index) { CM_FORWARD(const wchar_t *, GetElementName(index), nullptr); }

CMObject *CMReference::SetElement(CMContext *ctx, int32_t index, CMObject *value) {
  HeldTarget held(target_);
  if (held.target != nullptr) return held.target->SetElement(ctx, index, value);
  // The setters own the reference on value that they are given. With no target to pass it to, it
  // has to be dropped here or it would leak.
  Drop(ctx, value);
  return nullptr;
}

uint32_t CMReference::GetElementCount() { CM_FORWARD(uint32_t, GetElementCount(), 0); }
uint32_t CMReference::GetLength() { CM_FORWARD(uint32_t, GetLength(), 0); }

CMObject *CMReference::KeepConst(CMContext *ctx, CMObject *result) {
  if (result == nullptr || (GetDeclarationFlags() & kDeclConst) == 0) return result;
  // The const mark goes on a new wrapper, not on the member, which others may reach through a
  // reference that is not const. The wrapper takes the member's access flags along and adds const;
  // a null result or a reference that is not const skips all this.
  CMObject *wrapped = ctx->NewReference(result);
  wrapped->SetDeclarationFlags((result->GetDeclarationFlags() & kDeclAccessMask) | kDeclConst);
  return wrapped;
}

CMObject *CMReference::GetMember(CMContext *ctx, const wchar_t *name) {
  HeldTarget held(target_);
  if (held.target == nullptr) return nullptr;
  return KeepConst(ctx, held.target->GetMember(ctx, name));
}

CMObject *CMReference::SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  HeldTarget held(target_);
  if (held.target == nullptr) {
    Drop(ctx, value);
    return nullptr;
  }
  return KeepConst(ctx, held.target->SetMember(ctx, name, value));
}

CMObject *CMReference::DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  HeldTarget held(target_);
  // The target's result is returned as it is, without the const wrapping that GetMember and
  // SetMember apply.
  if (held.target != nullptr) return held.target->DefineMember(ctx, name, value);
  Drop(ctx, value);
  return nullptr;
}

CMMethodBinding *CMReference::FindMethod(const wchar_t *name, CMMethodBinding &out) {
  CM_FORWARD(CMMethodBinding *, FindMethod(name, out), nullptr);
}

#define CM_FORWARD_UNARY(Name) \
  CMObject *CMReference::Name(CMContext *ctx) { CM_FORWARD(CMObject *, Name(ctx), nullptr); }
// The right operand is passed on untouched, so it may itself be a reference; resolving it is left
// to the target's operator.
#define CM_FORWARD_BINARY(Name)                                  \
  CMObject *CMReference::Name(CMContext *ctx, CMObject *other) { \
    CM_FORWARD(CMObject *, Name(ctx, other), nullptr);           \
  }

// Increment, Decrement and Assign are in this list as well: on a plain reference they act on the
// target and leave the reference pointing where it did.
CM_FORWARD_UNARY(UnaryPlus)
CM_FORWARD_UNARY(Negate)
CM_FORWARD_UNARY(BitNot)
CM_FORWARD_UNARY(Increment)
CM_FORWARD_UNARY(Decrement)
CM_FORWARD_BINARY(Multiply)
CM_FORWARD_BINARY(Divide)
CM_FORWARD_BINARY(Modulo)
CM_FORWARD_BINARY(Add)
CM_FORWARD_BINARY(Subtract)
CM_FORWARD_BINARY(ShiftLeft)
CM_FORWARD_BINARY(ShiftRight)
CM_FORWARD_BINARY(ShiftRightUnsigned)
CM_FORWARD_BINARY(BitAnd)
CM_FORWARD_BINARY(BitOr)
CM_FORWARD_BINARY(BitXor)
CM_FORWARD_BINARY(Equal)
CM_FORWARD_BINARY(NotEqual)
CM_FORWARD_BINARY(GreaterOrEqual)
CM_FORWARD_BINARY(Greater)
CM_FORWARD_BINARY(LessOrEqual)
CM_FORWARD_BINARY(Less)
CM_FORWARD_BINARY(Assign)

CMObject *CMReference::Copy(CMContext *ctx) { CM_FORWARD(CMObject *, CloneDeep(ctx), nullptr); }

bool CMPointer::GetBoolean() {
  CMObject *const target = LoadValueWord(target_);
  return target != nullptr && target->GetBoolean();
}

bool CMPointer::ToText(SSystem::SString &out) {
  HeldTarget held(target_);
  if (held.target != nullptr) return held.target->ToText(out);
  out = SSystem::SString(L"null");
  return true;
}

CMObject *CMPointer::Clone(CMContext *ctx) {
  HeldTarget held(target_);
  // The new pointer shares the target and needs a reference of its own on it. A member of a typed
  // map reports no declared class, so its clone accepts values of any class.
  CMObject::AddRef(held.target);
  return ctx->NewPointer(held.target, GetDeclaredClass());
}

CMObject *CMPointer::CloneDeep(CMContext *ctx) {
  HeldTarget held(target_);
  // The fresh copy goes straight into the new pointer, with no extra reference taken. A null
  // pointer gives another null pointer with the same declared class.
  return ctx->NewPointer(held.target != nullptr ? held.target->CloneDeep(ctx) : nullptr, GetDeclaredClass());
}

CMClass *CMPointer::GetClass() {
  CMObject *target = Dereference();
  // The class of the value at the end of the chain comes first. Only a null pointer falls back on
  // its own class field, and the declared class answers when neither is set.
  CMClass *cls = target != nullptr ? target->GetClassField() : GetClassField();
  return cls != nullptr ? cls : GetDeclaredClass();
}

CMObject *CMPointer::Equal(CMContext *ctx, CMObject *other) {
  // A pointer with a target compares by the target's Equals, not by address. A null pointer equals
  // whatever is empty: null, a placeholder or another null pointer.
  if (CMObject *const target = LoadValueWord(target_)) return ctx->NewBoolean(target->Equals(other));
  return ctx->NewBoolean(Empty(other));
}

CMObject *CMPointer::NotEqual(CMContext *ctx, CMObject *other) {
  if (CMObject *const target = LoadValueWord(target_)) return ctx->NewBoolean(!target->Equals(other));
  return ctx->NewBoolean(!Empty(other));
}

// Runs in one of two modes: a member of a typed map converts the value to the map's class, another
// pointer only checks it against its declared class, if it has one. A refused value throws and
// returns null with the old target still in place. Success returns this pointer with a reference
// added for the caller.
CMObject *CMPointer::Assign(CMContext *ctx, CMObject *value) {
  CMObject *target = value;
  if (value != nullptr && declaredClass_ != nullptr && headByte_ != 0) {
    CMObject *converted = declaredClass_->CastObject(ctx, value, false);
    // A failed cast is an error only if there was something to cast. A value that leads to null
    // passes and makes the pointer null.
    if (converted == nullptr && value->Dereference() != nullptr) {
      SSystem::SString message(declaredClass_->GetName());
      message += L" へ型変換できません";
      ctx->ThrowException(message.GetWideCharArray(), nullptr);
      return nullptr;
    }
    // Stored as the map stores a new member's value: what the converted value designates.
    CMObject *stored = converted != nullptr ? StoredValueOf(ctx, converted) : nullptr;
    CMObject *designated = stored != nullptr ? stored->Dereference() : nullptr;
    // Counted before stored is released, because stored may be the only thing keeping the
    // designated value alive.
    CMObject::AddRef(designated);
    ctx->ReleaseObject(stored);
    ctx->ReleaseObject(SwapTarget(target_, designated));
    AddRef();
    return this;
  }
  if (value != nullptr && GetDeclaredClass() != nullptr) {
    CMObject *designated = value->Dereference();
    // What is kept is the object this call answers with, not the value passed in. A null answer is
    // accepted when the value designates nothing, so an empty reference can be assigned to a
    // pointer of any declared class.
    CMObject *instance = value->IsInstanceOf(declaredClass_);
    if (instance == nullptr && designated != nullptr) {
      SSystem::SString message;
      CMClass *from = designated->GetClass();
      // Without a known source class the message starts directly with the declared class.
      if (from != nullptr) {
        message += from->GetWideName();
        message += L" から ";
      }
      message += declaredClass_->GetWideName();
      message += L" へ型変換できません";
      ctx->ThrowException(message.GetWideCharArray(), nullptr);
      return nullptr;
    }
    target = instance;
  }
  // A value that leads back here ("p = p", or "q = r; r = q") would make a chain without an
  // end: it is collapsed to what it designates now, so the pointer keeps a plain target.
  if (target != nullptr && LeadsTo(target, this)) target = target->Dereference();
  // The copy to store is an argument, so it is finished before SwapTarget takes the lock; the old
  // target is released after the lock is gone.
  ctx->ReleaseObject(SwapTarget(target_, StoredCopyOf(ctx, target)));
  AddRef();
  return this;
}

void CMPointer::PointAtInstance(CMContext *ctx, CMObject *instance) {
  // The swap hands back the reference the pointer held on its old target, and it is let go here.
  ctx->ReleaseObject(RetargetKeeping(instance));
}

CMObject *CMPointer::RetargetKeeping(CMObject *instance) {
  // Counted before the swap, so pointing at the current target again is harmless: a count of 1
  // goes to 2, and releasing the returned old target brings it back to 1.
  CMObject::AddRef(instance);
  return SwapTarget(target_, instance);
}

// No count changes here: the caller's reference moves into the field and the old target's
// reference moves out to the caller.
CMObject *CMPointer::RetargetTaking(CMObject *instance) { return SwapTarget(target_, instance); }

int32_t CMReference::WriteBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  const uint64_t p0 = file->GetPosition();
  // Reserves room for the length, which is known only after the target is written. With p0 = 100,
  // p1 = 104 and p2 = 124, the value 20 is put at 100 and the position returns to 124.
  if (!WriteU32(file, 0)) return 1;
  const uint64_t p1 = file->GetPosition();
  const int32_t result = CMContext::WriteObjectBinary(LoadValueWord(target_), ctx, file);
  if (result != 0) {
    // On failure the position goes back to just behind the length, which still reads 0, so the
    // next write overlays the partial record.
    file->Seek(static_cast<int64_t>(p1), SSystem::SeekBegin);
    return result;
  }
  const uint64_t p2 = file->GetPosition();
  file->Seek(static_cast<int64_t>(p0), SSystem::SeekBegin);
  WriteU32(file, static_cast<uint32_t>(p2 - p1));
  file->Seek(static_cast<int64_t>(p2), SSystem::SeekBegin);
  return 0;
}

int32_t CMReference::ReadBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  uint32_t size = 0;
  CMObject *target = nullptr;
  if (ReadU32(file, size)) {
    const uint64_t p = file->GetPosition();
    target = CMContext::ReadObjectBinary(ctx, file);
    // Continues at the end given by the length, however many bytes the target's reader took, so
    // the data that follows is read from its proper start.
    file->Seek(static_cast<int64_t>(p + size), SSystem::SeekBegin);
  }
  // Runs even when the length could not be read; the old target is then replaced by null.
  SetTarget(target);
  return 0;
}

int32_t CMReference::AssignMembers(CMContext *ctx, CMObject *source) {
  if (source == nullptr) return 1;
  // The old target is let go before the copy is made. The second swap therefore usually gets null
  // back, and if another thread stored a target meanwhile, that one is released too.
  ctx->ReleaseObject(SwapTarget(target_, nullptr));
  ctx->ReleaseObject(SwapTarget(target_, source->CloneDeep(ctx)));
  return 0;
}

int32_t CMReference::WriteTargetXML(CMContext *ctx, SSystem::SXMLDocument *element, const wchar_t *tag) {
  int32_t result = 0;
  CMObject *const target = LoadValueWord(target_);
  // A missing target is written as a child named "null", which keeps it apart from an element with
  // no child at all.
  const wchar_t *name = target != nullptr ? target->GetScriptClassName() : L"null";
  SSystem::SXMLDocument *child = element->AddElement(name != nullptr ? name : L"");
  if (child != nullptr && target != nullptr) result = target->WriteXML(ctx, child);
  element->SetTag(tag);
  return result;
}

void CMReference::ReadTargetXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  SSystem::SXMLDocument *first = nullptr;
  // Takes the first child that is a tag and skips text and other nodes before it; later tags are
  // ignored. Without a tag the target becomes null.
  for (uint32_t i = 0; i < element->GetChildCount() && first == nullptr; ++i) {
    SSystem::SXMLDocument *child = element->GetChildAt(i);
    if (child != nullptr && child->type == SSystem::SXMLDocument::xmlTag) first = child;
  }
  SetTarget(first != nullptr ? CMContext::LoadObjectFromXML(ctx, first) : nullptr);
}

int32_t CMReference::WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  return WriteTargetXML(ctx, element, L"Reference");
}

int32_t CMReference::ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  ReadTargetXML(ctx, element);
  return 0;
}

int32_t CMPointer::WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  const int32_t result = WriteTargetXML(ctx, element, L"Pointer");
  // The declared class is saved only in XML. A member of a typed map reports none, so it gets no
  // attribute.
  if (CMClass *declared = GetDeclaredClass()) element->SetAttrString(L"type", declared->GetWideName());
  return result;
}

int32_t CMPointer::ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  const SSystem::SString *type = element->FindAttrText(L"type");
  // Also switches the pointer out of converting mode, since SetDeclaredClass clears headByte_.
  // Without the attribute the pointer accepts any class.
  SetDeclaredClass(type != nullptr ? ctx->GetMachine()->FindClass(SSystem::SString(*type).GetWideCharArray()) : nullptr);
  ReadTargetXML(ctx, element);
  return 0;
}

void CMReference::DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) {
  if (file == nullptr) return;
  SSystem::SString line(L"--> ");
  CMObject *const target = LoadValueWord(target_);
  if (target == nullptr) {
    line += L"null";
  } else {
    if (const wchar_t *name = target->GetScriptClassName()) line += name;
    // The text needs 24 characters: 3 before the digits, 16 digits, 4 after them and the
    // terminator.
    char address[32];
    std::snprintf(address, sizeof address, " (#%016" PRIX64 ") : ",
                  static_cast<uint64_t>(reinterpret_cast<uintptr_t>(target)));
    line += address;
  }
  SSystem::SByteArray bytes;
  line.GetUTF8(bytes);
  if (bytes.count > 0) file->Write(bytes.items, bytes.count);
  // Each link uses up one level: with depth 1, a reference to a reference prints both lines but
  // not the final value. A negative depth never reaches 0 and so sets no limit.
  if (target != nullptr && depth != 0) target->DumpText(file, depth - 1, indent);
}

// A plain String that only this variable holds grows in place: a new String per append makes
// a text built by appends cost the square of its length. Anyone else holding the String
// would see it change, so a shared one (and any other value) is given a new String as usual.
CMObject *CMPointer::AddAssign(CMContext *ctx, CMObject *other) {
  CMObject *target = nullptr;
  {
    // Held through the append, so that another thread's retarget cannot free it meanwhile.
    CMValueLock lock;
    target = LoadValueWord(target_);
    // A count of 1 means that this pointer is the sole holder. The String must also be free of
    // const, of exactly the built-in String class, and allowed by the declared class; otherwise
    // the general path decides.
    if (target != nullptr && other != nullptr && target->GetKind() == kKindString &&
        target->GetReferenceCount() == 1 && (target->GetDeclarationFlags() & kDeclConst) == 0 &&
        target->GetClassField() == ctx->GetCachedClass(kCachedString) &&
        (GetDeclaredClass() == nullptr || GetDeclaredClass() == target->GetClassField())) {
      // Taken in the same locked step as the count test, so no one can free the String in between;
      // the count goes from 1 to 2 until the release after the append.
      target->AddRef();
    } else {
      target = nullptr;
    }
  }
  if (target != nullptr) {
    const bool appended = static_cast<CMString *>(target)->AppendText(ctx, other);
    ctx->ReleaseObject(target);
    // A failed append returns null rather than trying the general path, and the hold has already
    // been released by then.
    if (!appended) return nullptr;
    AddRef();
    return this;
  }
  // The base version gets every other case, including a null pointer and a null operand.
  return CMReference::AddAssign(ctx, other);
}

}  // namespace Calmeth
