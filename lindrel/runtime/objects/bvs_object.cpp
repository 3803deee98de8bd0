/*
 * Supplies the behaviour script objects share: default answers for operations a class does not
 * support, the save and load steps the virtual machine calls, and the links an object holds to
 * others. Operations return null for success or a message; the save and load entry points reduce
 * that to 0 or 1. An object may have referrers pointing at it, a plug-in block and an owned result
 * object, which ReleaseLinksAtEnd undoes at the end of its life. The free functions give value
 * classes such as BVSReal their pooling, comparison and raw memory access.
 */
#include "lindrel/runtime/objects/bvs_object.h"

#include <cstdlib>
#include <new>

#include "base/e_wide_string.h"
#include "base/small_blocks.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/objects/plugin_interface.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "system/file/bsl_s_file_interface.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSObject, "BVSObject", BVSMovena2::Object)

namespace BVSMessage {
const char kArgumentCount[] = "関数の引数の数が一致しません。";
const char kUndefinedMember[] = "定義されていないメンバ関数の呼び出しです。";
const char kUndefinedMemberCall[] = "定義されていないメンバ関数を呼び出しています。";
const char kInvalidMember[] = "不正なメンバ関数を呼び出そうとしました。";
const char kNoSource[] = "代入元オブジェクトが存在しません。";
const char kIntegerArgument[] = "整数型引数に不正な型のオブジェクトが渡されました。";
}  // namespace BVSMessage

bool BVSKind::IsPooled(int32_t kind) {
  return kind == kReference || kind == kInteger || kind == kReal || kind == kString ||
         kind == kPointer || kind == kPointerReference;
}

// Only ASCII letters are folded, and both texts must end together, so a mere prefix does not
// match. The test for a zero in id comes first in the loop, which stops it from reading past a
// shorter id.
bool InterfaceIdEquals(const wchar_t *id, const char *name) {
  if (id == nullptr || name == nullptr) return false;
  auto fold = [](uint32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  size_t i = 0;
  for (; name[i] != 0; ++i) {
    if (id[i] == 0 || fold(static_cast<uint32_t>(id[i])) != fold(static_cast<unsigned char>(name[i])))
      return false;
  }
  return id[i] == 0;
}

// c is a three-way result: negative, zero or positive. Any code not listed is treated as "greater
// or equal", so callers have to screen codes themselves.
bool CompareTruth(uint32_t code, int c) {
  switch (code) {
    case BVSOp::kNotEqual: return c != 0;
    case BVSOp::kEqual: return c == 0;
    case BVSOp::kLess: return c < 0;
    case BVSOp::kLessEqual: return c <= 0;
    case BVSOp::kGreater: return c > 0;
    default: return c >= 0;
  }
}

// The operators are applied directly rather than through a three-way result, because NaN is
// neither less than, equal to nor greater than anything: with it only "not equal" holds.
bool CompareReals(uint32_t code, double a, double b) {
  switch (code) {
    case BVSOp::kNotEqual: return a != b;
    case BVSOp::kEqual: return a == b;
    case BVSOp::kLess: return a < b;
    case BVSOp::kLessEqual: return a <= b;
    case BVSOp::kGreater: return a > b;
    default: return a >= b;
  }
}

void *LockValueBytes(void *value, int32_t byteOffset, int32_t byteLength) {
  // The sum is formed in 64 bits so that large arguments cannot wrap around. Offset 4 with length
  // 4 reaches exactly 8 and passes; offset 5 with length 4 is refused.
  if (byteOffset < 0 || byteLength < 0 || int64_t{byteOffset} + byteLength > 8) return nullptr;
  return static_cast<uint8_t *>(value) + byteOffset;
}

BVSMovena2::SegmentDescriptor *ValueMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor,
                                                void *value) {
  // The descriptor refers to the caller's own eight bytes without copying them, so it must not be
  // used after the value's object is gone.
  descriptor.base = 0;
  descriptor.length = 8;
  descriptor.host = static_cast<uint8_t *>(value);
  return &descriptor;
}

void *TakePooled(BVSContextServices *context, int32_t kind, const BSLClassRecord *cls) {
  BVSObject *pooled = context != nullptr ? context->TakeTemporary(kind) : nullptr;
  if (pooled == nullptr) return nullptr;
  void *object = pooled->DynamicCast(cls);
  // The object has already left the pool, so one of the wrong class would leak if it were not
  // deleted here. The null result tells the caller to construct a new one.
  if (object == nullptr) delete pooled;
  return object;
}

// An object that is not a reference comes back as it is, and a reference without a target gives
// null. A reference to a reference to an Integer yields the Integer after two steps.
BVSObject *FollowReferenceChain(BVSObject *object) {
  // A reference never points at a longer chain than two (chains are collapsed when pointed),
  // but a bound keeps a corrupted chain from looping.
  for (int steps = 0; object != nullptr && object->GetKind() == BVSKind::kReference; ++steps) {
    if (steps > 1 << 20) return nullptr;
    object = static_cast<BVSReference *>(object)->GetTarget();
  }
  return object;
}

// Only after a constructor threw: the size is not known, and any small block is a malloc block.
void BVSObject::operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }

void BVSObject::ReleaseLinksAtEnd() {
  if (referrers_ != nullptr) {
    BVSRuntime::ObjectLinkLock lock;
    BVSObject::DetachReferences(this);
  }
  if (pluginInterface_ != nullptr) {
    BVSPluginBlock *block = pluginInterface_;
    // Both directions of the link are cut before the plug-in's Release runs, so during that call
    // the block no longer leads back to the dying object.
    pluginInterface_ = nullptr;
    block->owner = nullptr;
    if (block->table.Release != nullptr) {
      try {
        block->table.Release(&block->table);
      } catch (...) {
      }
    }
    BVSPlugin::FreeBlock(block);
  }
  delete result_;
  result_ = nullptr;
}

void BVSObject::SetResult(BVSObject *object) {
  // This object owns its result. Without this test, setting the same pointer again would delete
  // the object and then keep a dangling pointer to it. Passing null just drops the old result.
  if (result_ == object) return;
  delete result_;
  result_ = object;
}

void BVSObject::ReleaseResources(BVSMovena2::VirtualMachine *, BVSMovena2::ProcessorContext *context) {
  if (context != nullptr) Recycle(ContextServicesOf(context));
}

// LinkChildren is a hook that does nothing here; a class with children can override it to put its
// links in order before being saved.
int32_t BVSObject::PrepareToSave(BVSMovena2::VirtualMachine *, BVSMovena2::ProcessorContext *) {
  LinkChildren();
  return 0;
}

int32_t BVSObject::SaveObject(SSystem::SFileInterface *stream, BVSMovena2::VirtualMachine *,
                              BVSMovena2::ProcessorContext *context) {
  BSLSFileInterface adapter(stream, false);
  const char *message = Serialize(&adapter, ContextServicesOf(context));
  return message == nullptr ? 0 : 1;
}

int32_t BVSObject::LoadObject(SSystem::SFileInterface *stream, BVSMovena2::VirtualMachine *,
                              BVSMovena2::ProcessorContext *context) {
  BSLSFileInterface adapter(stream, false);
  const char *message = Deserialize(&adapter, ContextServicesOf(context));
  return message == nullptr ? 0 : 1;
}

// References are resolved in a step apart from LoadObject, so an override can rely on more than
// its own data having been read.
int32_t BVSObject::FinishLoading(BVSMovena2::VirtualMachine *, BVSMovena2::ProcessorContext *context) {
  return ResolveLoadedReferences(ContextServicesOf(context)) == nullptr ? 0 : 1;
}

BVSObject *BVSObject::IsTypeOf(const wchar_t *name) {
  // The name must be that of the object itself; base classes are not considered. A BVSReal
  // declared as float still matches Real, because its GetTypeName ignores the precision code.
  return EWideString::Compare(GetTypeName(), name) == 0 ? this : nullptr;
}

// From here on, the base versions refuse: they return a message or null and leave their output
// parameters untouched. A class overrides just the operations it supports.
BVSObject *BVSObject::Duplicate() { return nullptr; }
const char *BVSObject::Assign(BVSContextServices *, BVSObject *) {
  return "定義されていない代入操作です。";
}
const char *BVSObject::UnaryOperation(BVSContextServices *, uint32_t) {
  return "定義されていない単項演算子です。";
}
const char *BVSObject::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) {
  return "定義されていない二項演算子です。";
}
const char *BVSObject::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return "定義されていない比較演算子です。";
}
const char *BVSObject::ResolveElementIndex(int32_t *, int32_t) {
  return "定義されていない要素参照です。";
}
const char *BVSObject::ResolveElementName(int32_t *, const wchar_t *) {
  return "定義されていない要素参照です。";
}
BVSObject *BVSObject::GetElementAt(int32_t) { return nullptr; }
BVSObject *BVSObject::SetElementAt(int32_t, BVSObject *) { return nullptr; }

const char *BVSObject::ResolveMemberFunction(BVSContextServices *, int32_t *, const wchar_t *) {
  return BVSMessage::kUndefinedMember;
}

const char *BVSObject::GetMemberFunction(BVSContextServices *context, MemberFunctionHandle *handle,
                                         const wchar_t *name) {
  // The lookup works on a copy of the index, so a failed one leaves the handle as it was.
  int32_t index = handle->functionIndex;
  const char *message = ResolveMemberFunction(context, &index, name);
  if (message != nullptr) return message;
  return GetMemberFunctionAt(context, handle, index);
}

const char *BVSObject::GetMemberFunctionAt(BVSContextServices *, MemberFunctionHandle *handle,
                                           int32_t functionIndex) {
  // These values describe a function built into the object: no offsets and a member count of -1,
  // the same neutral values CastTo fills in. Only functionIndex distinguishes one from another.
  handle->kind = 0;
  handle->SetObject(this);
  handle->memberOffset = 0;
  handle->memberCount = -1;
  handle->functionOffset = 0;
  handle->functionIndex = functionIndex;
  return nullptr;
}

const char *BVSObject::InvokeMemberFunction(BVSContextServices *context, int32_t, ObjectList &) {
  // A zero is pushed even though the call fails, so a result is present for code that goes on to
  // take one.
  if (context != nullptr) context->PushObject(BVSInteger::Create(context, 0, -1));
  return BVSMessage::kUndefinedMember;
}

const char *BVSObject::ToBoolean(int32_t *truth) {
  // Truth is decided through the virtual ToInteger, so a class that converts to integers gets it
  // without further work. For a BVSReal this means rounding first: 0.4 becomes 0 and is false, 0.5
  // becomes 1 and is true.
  int64_t value = 0;
  if (ToInteger(&value) != nullptr) return "定義されていない boolean への変換です。";
  *truth = value != 0 ? -1 : 0;
  return nullptr;
}

const char *BVSObject::SizeOf(int64_t *) { return "定義されていない sizeof 演算子です。"; }
const wchar_t *BVSObject::GetValueTypeName() { return GetTypeName(); }

// A type mismatch is not an error here: the return is null either way, and the caller must look at
// cast->object, which is null when the name does not match.
const char *BVSObject::CastTo(CastResult *cast, const wchar_t *typeName) {
  cast->object = IsTypeOf(typeName);
  cast->memberOffset = 0;
  cast->memberCount = -1;
  cast->functionOffset = 0;
  return nullptr;
}

const char *BVSObject::ToInteger(int64_t *) { return "定義されていない整数への型変換です"; }
const char *BVSObject::ToReal(double *) { return "定義されていない実数への型変換です"; }
const char *BVSObject::ToString(EWideString *) { return "定義されていない文字列への型変換です"; }
void *BVSObject::LockMemory(int32_t, int32_t, bool) { return nullptr; }
void BVSObject::UnlockMemory(int32_t, int32_t, void *, bool) {}
void BVSObject::LinkChildren() {}

void BVSObject::NotifyReferences(BVSContextServices *) {
  // Checking before locking spares objects without referrers the cost of the lock.
  if (referrers_ == nullptr) return;
  BVSRuntime::ObjectLinkLock lock;
  BVSObject::DetachReferences(this);
}

const char *BVSObject::ResolveLoadedReferences(BVSContextServices *) { return nullptr; }
const char *BVSObject::Serialize(BSLFileObject *, BVSContextServices *) {
  return "オブジェクトのシリアル化処理が定義されていません。";
}
const char *BVSObject::Deserialize(BSLFileObject *, BVSContextServices *) {
  return "オブジェクトの再構成処理が定義されていません。";
}
const char *BVSObject::DumpObject(EStreamBuffer *, uint32_t, BVSContextServices *) { return nullptr; }

// Callers hold the ObjectLinkLock while this runs, as both uses here do. The head is cleared
// afterwards so the detached chain is not walked a second time.
void BVSObject::DetachReferences(BVSObject *target) {
  if (referrers_ != nullptr) BVSReference::DetachChain(referrers_, target);
  referrers_ = nullptr;
}

void BVSObject::Recycle(BVSContextServices *) {}

BVSPluginBlock *BVSObject::GetPluginInterface() {
  // The block is created on first request and kept until ReleaseLinksAtEnd frees it. If creation
  // yields null, the next call tries again.
  if (pluginInterface_ == nullptr) pluginInterface_ = BVSPlugin::CreateProgramBlock(this);
  return pluginInterface_;
}

void *BVSObject::QueryInterface(const wchar_t *id) {
  if (id == nullptr) return nullptr;
  // The two names differ by the underscore, which case folding does not remove: this one gives the
  // plug-in function table, the other the object pointer itself.
  if (InterfaceIdEquals(id, "BVS_OBJECT")) {
    BVSPluginBlock *block = GetPluginInterface();
    return block != nullptr ? &block->table : nullptr;
  }
  if (InterfaceIdEquals(id, "BVSObject")) return this;
  return nullptr;
}
