/*
 * Lets the scene side use script classes: it finds a class by name on the machine of a composer's
 * manager, describes its members by kind, creates instances, and reads and writes their members.
 * FindClass yields a CalmethClass, which reads its member table once; NewInstance runs the script
 * constructor and yields a CalmethInstance. Both share one context and one table through shared
 * pointers, so an instance can outlive the class object that made it. Script exceptions do not
 * leave the instances: they are cleared and become false or null. Names and templates are read
 * under the reference-list lock.
 */
#include "bindings/calmeth/scene/cm_script_class_runtime.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calmeth/corelib/cm_string_class.h"
#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_doc_comment.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "calmeth/values/number/cm_boolean_class.h"
#include "calmeth/values/number/cm_integer_class.h"
#include "calmeth/values/number/cm_number_class.h"
#include "calmeth/values/reference/cm_reference.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/string/s_string_array.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

namespace {

using Runtime = MovenaGL::S3DScriptClassRuntime;

// The process-wide reference-list lock, under which the machine's names and a class's
// template change; absent before the system started.
class ReferenceListHold {
 public:
  ReferenceListHold() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Lock();
  }
  ~ReferenceListHold() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Unlock();
  }
  ReferenceListHold(const ReferenceListHold &) = delete;
  ReferenceListHold &operator=(const ReferenceListHold &) = delete;
};

// The wide characters belong to the local copy `text`, so they are copied into the result before
// that goes out of scope. A null text becomes the empty string.
std::wstring WideOf(const SSystem::SString &source) {
  SSystem::SString text(source);
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? std::wstring(wide) : std::wstring();
}

struct StructureName {
  const wchar_t *name;
  int32_t kind;
};
// A structure class missing from this table has no kind, and members of that class are left out of
// the member table.
constexpr StructureName kStructureKinds[] = {
    {L"Vector3D4", Runtime::kindVector3D4}, {L"Vector3D", Runtime::kindVector3D},
    {L"Quaternion", Runtime::kindQuaternion}, {L"Matrix3D", Runtime::kindMatrix3D},
    {L"RGBColor", Runtime::kindRGBColor},   {L"Vector2D", Runtime::kindVector2D},
    {L"Matrix4D", Runtime::kindMatrix4D},
};

// A class object is a script value and a member table: casts go from its value part.
template <class T>
T *ClassAs(CMClass *cls) {
  return cls != nullptr ? BSLCast<T>(static_cast<CMObject *>(cls)) : nullptr;
}

// A member's kind by its declared class; structures by their class's name.
int32_t KindOfClass(CMClass *cls) {
  // The first match wins, and kindNone means the scene cannot edit the member. A structure named
  // "Matrix3D" gives kindMatrix3D, while one with a name outside the table falls through to the
  // end.
  if (cls == nullptr) return Runtime::kindNone;
  if (ClassAs<CMBooleanClass>(cls) != nullptr) return Runtime::kindBoolean;
  if (ClassAs<CMNumberClass>(cls) != nullptr) return Runtime::kindReal;
  if (ClassAs<CMIntegerClass>(cls) != nullptr) return Runtime::kindInteger;
  if (ClassAs<CMStringClass>(cls) != nullptr) return Runtime::kindText;
  if (ClassAs<CMStructuredPointerClass>(cls) != nullptr) {
    for (const StructureName &row : kStructureKinds) {
      if (cls->GetName().Compare(row.name) == 0) return row.kind;
    }
  }
  return Runtime::kindNone;
}

// The interpreter's declaration note is the record of the comment written on the
// declaration; bindings declare without one.
std::wstring AnnotationOf(const void *note) {
  // The note arrives untyped, so a caller must pass only what the interpreter keeps as a
  // declaration note; anything else would be read as a CMDocComment.
  return note != nullptr ? WideOf(static_cast<const CMDocComment *>(note)->GetText()) : std::wstring();
}

// The context every member access of one bound class goes through, on the manager's machine.
struct ClassContext {
  // Held through shared_ptr by the class and its instances, so the context goes with the last of
  // them. They need it in their own destructors to release the objects they hold.
  explicit ClassContext(CMVirtualMachine *machine) : context(new CMContext(machine, nullptr)) {}
  ~ClassContext() { delete context; }
  ClassContext(const ClassContext &) = delete;
  ClassContext &operator=(const ClassContext &) = delete;
  CMContext *context;
};

// The bytes a structure value views, or null when its buffer does not hold them.
uint8_t *StructureBytes(CMObject *value, uint64_t &length) {
  auto *pointer = value != nullptr ? BSLCast<CMTypedArrayPointer>(value) : nullptr;
  CMArrayBuffer *buffer = pointer != nullptr ? pointer->GetBuffer() : nullptr;
  if (buffer == nullptr || buffer->GetViewAddress() == nullptr) return nullptr;
  const uint64_t offset = pointer->GetOffset(), size = pointer->GetByteLength();
  // Written with a subtraction because offset + size could wrap around. With a view of 24 bytes,
  // offset 12 and size 16, the first test passes, and then 16 > 24 - 12 refuses it. The first test
  // also keeps the subtraction from going below zero.
  if (offset > buffer->GetViewLength() || size > buffer->GetViewLength() - offset) return nullptr;
  length = size;
  return buffer->GetViewAddress() + offset;
}

using MemberTable = std::vector<Runtime::Member>;

class CalmethInstance : public Runtime::Instance {
 public:
  // Takes over the count the caller holds on `object`; it adds none of its own, and the destructor
  // gives that one back.
  CalmethInstance(std::shared_ptr<ClassContext> context, std::shared_ptr<const MemberTable> members, CMObject *object)
      : context_(std::move(context)), members_(std::move(members)), object_(object) {}
  // The body runs before the members are destroyed, so the context is still alive here even when
  // this is its last user.
  ~CalmethInstance() override { context_->context->ReleaseObject(object_); }

  bool GetMember(const wchar_t *name, Runtime::Value &value) override {
    // Only names in the member table can be read. For any other name the answer is false, and
    // neither the script object nor `value` is touched.
    const int32_t kind = KindOf(name);
    if (kind == Runtime::kindNone) return false;
    CMContext *ctx = context_->context;
    CMObject *member = object_->GetMember(ctx, name);
    // A getter may have raised. The exception is dropped at once, so it cannot be taken for the
    // failure of a later access through the shared context.
    ctx->ClearPendingException();
    if (member == nullptr) return false;
    CMObject *target = member->Dereference();
    bool read = false;
    // Old contents are cleared before the kind is set, so a failed read after this point leaves
    // the kind with a default value and no leftovers.
    value = {};
    value.kind = kind;
    switch (kind) {
      case Runtime::kindBoolean: {
        int64_t n = 0;
        // The integer form is tried first, so 2 reads as true and 0 as false; GetBoolean is asked
        // only when the value gives no integer.
        value.boolean = target != nullptr && (target->GetInteger(n) ? n != 0 : target->GetBoolean());
        read = target != nullptr;
        break;
      }
      case Runtime::kindReal: read = target != nullptr && target->GetNumber(value.real); break;
      case Runtime::kindInteger: read = target != nullptr && target->GetInteger(value.integer); break;
      case Runtime::kindText: {
        // A String member that holds none reads as the empty text.
        SSystem::SString text;
        // Differs from the other kinds, where a missing target is a failed read.
        read = target == nullptr || target->ToText(text);
        if (read && target != nullptr) value.text = WideOf(text);
        break;
      }
      // Every remaining kind is a structure. The whole view is copied, so the caller owns bytes
      // that later script changes do not alter.
      default: {
        uint64_t length = 0;
        if (const uint8_t *bytes = StructureBytes(target, length)) {
          value.bytes.assign(bytes, bytes + length);
          read = true;
        }
      }
    }
    // Released only now because `target` was reached through `member` and was in use until here.
    ctx->ReleaseObject(member);
    ctx->ClearPendingException();
    return read;
  }

  bool SetMember(const wchar_t *name, const Runtime::Value &value) override {
    // The kinds must be equal, with no conversion: an integer value offered to a real member is
    // refused. Since the table never holds kindNone, an unknown name fails here as well.
    if (value.kind == Runtime::kindNone || KindOf(name) != value.kind) return false;
    CMContext *ctx = context_->context;
    CMObject *made = nullptr;
    switch (value.kind) {
      case Runtime::kindBoolean: made = ctx->NewBoolean(value.boolean); break;
      case Runtime::kindReal: made = ctx->NewNumber(value.real); break;
      case Runtime::kindInteger: made = ctx->NewInteger(value.integer, 7); break;
      case Runtime::kindText: made = ctx->NewString(value.text.c_str()); break;
      default: return WriteStructure(name, value.bytes);
    }
    // The store takes the value; what it answers and any exception it raised are dropped.
    ctx->ReleaseObject(object_->SetMember(ctx, name, made));
    // The pending exception is the only sign of a failed store, so it must be looked at before the
    // next line clears it.
    const bool failed = ctx->GetPendingException() != nullptr;
    ctx->ClearPendingException();
    return !failed;
  }

  // Adds a count for the caller, who has to release it; the instance keeps its own.
  CMObject *HoldCalmethObject() override {
    CMObject::AddRef(object_);
    return object_;
  }

 private:
  int32_t KindOf(const wchar_t *name) const {
    for (const Runtime::Member &member : *members_) {
      // A null name matches nothing. The search is linear, and with a repeated name the first
      // entry decides.
      if (name != nullptr && member.name == name) return member.kind;
    }
    return Runtime::kindNone;
  }

  // A structure member is written in place, in the bytes the member views.
  bool WriteStructure(const wchar_t *name, const std::vector<uint8_t> &bytes) {
    CMContext *ctx = context_->context;
    CMObject *member = object_->GetMember(ctx, name);
    ctx->ClearPendingException();
    if (member == nullptr) return false;
    uint64_t length = 0;
    uint8_t *target = StructureBytes(member->Dereference(), length);
    // Fewer bytes than the view holds are accepted: 12 bytes written to a 16-byte view change the
    // first 12 and leave the last 4. More bytes than fit are refused with nothing written.
    const bool fits = target != nullptr && bytes.size() <= length;
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes;
    // writing nothing still counts as success.
    if (fits && !bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
    ctx->ReleaseObject(member);
    return fits;
  }

  std::shared_ptr<ClassContext> context_;
  std::shared_ptr<const MemberTable> members_;
  CMObject *object_;  // one count
};

class CalmethClass : public Runtime::Class {
 public:
  // Takes over the count that FindClass added to `cls`. The member table is filled here and then
  // kept as const, so fields added to the script class later do not show up in this object or its
  // instances.
  CalmethClass(CMVirtualMachine *machine, CMClass *cls)
      : context_(std::make_shared<ClassContext>(machine)), class_(cls) {
    auto members = std::make_shared<MemberTable>();
    ReadMembers(*members);
    members_ = std::move(members);
  }
  ~CalmethClass() override { context_->context->ReleaseObject(class_); }

  uint64_t GetMemberCount() override { return members_->size(); }
  bool GetMemberAt(uint64_t index, Runtime::Member &member) override {
    // An index past the end leaves `member` as it was.
    if (index >= members_->size()) return false;
    member = (*members_)[index];
    return true;
  }

  Runtime::Instance *NewInstance() override {
    CMContext *ctx = context_->context;
    CMObject *made = nullptr;
    {
      // The constructor is script code: the machine's stop reaches it.
      CMEngineCall call(*ctx);
      // When the call is not admitted, nothing has been created yet and there is nothing to
      // release.
      if (!call) return nullptr;
      CMObject *arguments = ctx->NewArray(2147483647, nullptr);
      made = class_->NewInstance(ctx, arguments);
      // The array is needed only for the constructor call, and its count is given back whether or
      // not the constructor raised.
      ctx->ReleaseObject(arguments);
    }
    // A constructor that raised yields no instance, even if an object came back; that object's
    // count is released rather than passed on.
    if (ctx->GetPendingException() != nullptr) {
      ctx->ClearPendingException();
      ctx->ReleaseObject(made);
      return nullptr;
    }
    // The new instance takes over the count on `made` and shares this class's context and table,
    // so all instances of one class see the same member list.
    return made != nullptr ? new CalmethInstance(context_, members_, made) : nullptr;
  }

 private:
  static void Add(MemberTable &members, const SSystem::SString &name, CMClass *type, const void *note) {
    Runtime::Member member;
    member.kind = KindOfClass(type);
    member.name = WideOf(name);
    // Dropping members without a kind or a name here lets KindOf use kindNone to mean "not in the
    // table".
    if (member.kind == Runtime::kindNone || member.name.empty()) return;
    member.annotation = AnnotationOf(note);
    members.push_back(std::move(member));
  }

  // A structure's fields as they lie; a script class's template fields by name, each of the
  // class of the value it starts with (a typed null: its declared class).
  void ReadMembers(MemberTable &members) {
    // Held for the whole walk, because a script thread could otherwise change the template while
    // its entries are being read.
    ReferenceListHold hold;
    if (auto *structure = ClassAs<CMStructuredPointerClass>(class_)) {
      for (uint32_t position : structure->GetFieldsInLayoutOrder()) {
        const CMStructuredPointerClass::FieldEntry &field = structure->GetField(position);
        // An array of structures is not one member the scene edits (a number array's class is
        // a typed pointer class, which maps to nothing anyway).
        auto *inner = ClassAs<CMStructuredPointerClass>(field.fieldClass);
        // The sizes tell the two apart: a field holding four structures of 16 bytes has size 64
        // against 16 and is skipped, while a single one has 16 on both sides.
        if (inner != nullptr && field.size != inner->GetSize()) continue;
        Add(members, field.name, field.fieldClass, field.note);
      }
      // A structure class is described by its layout alone; its instance template is not
      // consulted.
      return;
    }
    CMObject *instanceTemplate = class_->GetInstanceTemplate();
    // A class with no template, or with one that is not a member table, leaves `table` null, so
    // the loop does not run and the class simply has no members.
    CMScriptOwner *table = instanceTemplate != nullptr ? BSLCast<CMScriptOwner>(instanceTemplate) : nullptr;
    for (uint32_t i = 0; table != nullptr && i < table->GetMemberCount(); ++i) {
      const CMScriptOwner::Entry *entry = table->GetEntry(i);
      CMObject *value = entry != nullptr ? entry->value : nullptr;
      if (value == nullptr) continue;
      auto *pointer = BSLCast<CMPointer>(value);
      // The declared class comes first, so a typed field that starts as null still gets a kind.
      // Otherwise the class of the starting value counts, and with neither the type is null, which
      // Add turns into kindNone and drops.
      CMClass *type = pointer != nullptr && pointer->GetDeclaredClass() != nullptr ? pointer->GetDeclaredClass()
                                                                                 : value->Dereference() != nullptr
                                                                                       ? value->Dereference()->GetClassField()
                                                                                       : nullptr;
      Add(members, entry->name, type, value->GetDeclarationNote());
    }
  }

  std::shared_ptr<ClassContext> context_;
  CMClass *class_;  // one count
  std::shared_ptr<const MemberTable> members_;
};

// Null at any step (composer, manager or machine) means no scripting for this composer; FindClass
// then answers null and ListClassNames adds nothing.
CMVirtualMachine *MachineOf(MovenaGL::S3DSceneComposer *composer) {
  MovenaGL::S3DCompositionManager *manager = composer != nullptr ? composer->GetManager() : nullptr;
  return manager != nullptr ? manager->GetCalmethMachine() : nullptr;
}

class CalmethClassRuntime : public Runtime {
 public:
  Class *FindClass(MovenaGL::S3DSceneComposer *composer, const wchar_t *name) override {
    CMVirtualMachine *machine = MachineOf(composer);
    if (machine == nullptr || name == nullptr || name[0] == 0) return nullptr;
    CMClass *cls = nullptr;
    {
      // Found and counted in one hold: a script thread may replace the name meanwhile.
      ReferenceListHold hold;
      cls = machine->FindClass(name);
      CMObject::AddRef(cls);
    }
    // The hold has ended by now, and the CalmethClass constructor takes its own while reading
    // members. The count added above keeps the class alive in the gap, and the new object takes
    // that count over.
    return cls != nullptr ? new CalmethClass(machine, cls) : nullptr;
  }

  // The structure classes among the machine's own names.
  void ListClassNames(MovenaGL::S3DSceneComposer *composer, SSystem::SStringArray &names) override {
    CMVirtualMachine *machine = MachineOf(composer);
    if (machine == nullptr) return;
    // The names are copied under the lock but handed to the caller's array only after it is
    // released, which keeps the hold short.
    std::vector<std::wstring> found;
    {
      ReferenceListHold hold;
      for (uint32_t i = 0; i < machine->GetMemberCount(); ++i) {
        const CMScriptOwner::Entry *entry = machine->GetEntry(i);
        CMObject *value = entry != nullptr ? entry->value : nullptr;
        // Only values that are structure classes themselves are listed; other script classes are
        // left out, although FindClass finds them by name.
        if (value != nullptr && BSLCast<CMStructuredPointerClass>(value) != nullptr) found.push_back(WideOf(entry->name));
      }
    }
    for (const std::wstring &name : found) names.AddCopy(SSystem::SString(name.c_str()));
  }
};

}  // namespace

// All callers share this one stateless object. It is created on the first call, and C++ guarantees
// that threads arriving together create it once.
MovenaGL::S3DScriptClassRuntime &CalmethScriptClassRuntime() {
  // Never destroyed: a scene thread may still ask it while the process ends.
  static CalmethClassRuntime *const runtime = new CalmethClassRuntime;
  return *runtime;
}

}  // namespace Calmeth
