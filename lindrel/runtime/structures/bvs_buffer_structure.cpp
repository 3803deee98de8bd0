/*
 * Lets a plain byte buffer act as a script structure by reading its layout from the attached class
 * info. Member reads and writes all pass through LocateMember, which turns a name into a value
 * code and a locked address in the buffer; the accessors then load or store at that address.
 * Functions are reached in two ways: by resolving a name to an address that InvokeMemberFunction
 * enters, or by filling a handle from the class's own function table. Without class info, name
 * lookups find nothing: reads give their default, writes do nothing and casts are refused. Methods
 * returning a message use nullptr for success.
 */
#include "lindrel/runtime/structures/bvs_buffer_structure.h"

#include <cstring>
#include <new>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/element_types.h"
#include "lindrel/runtime/structures/member_calls.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSBufferStructure, "BVSBufferStructure", BVSBuffer,
                            BVSStructureInterface)

const char BVSBufferStructure::kNoClassFunction[] = "定義されていない構造体の関数を呼び出そうとしています";
const char BVSBufferStructure::kUndefinedCall[] = "定義されていないメンバ関数の呼び出しです";
const char BVSBufferStructure::kNotCallable[] = "呼び出せないメンバ関数です";
const char BVSBufferStructure::kUndefinedCast[] = "未定義の型変換です";

BVSBufferStructure::BVSBufferStructure(BVSClassInfo *classInfo) { SetClassInfo(classInfo); }

BVSBufferStructure::~BVSBufferStructure() = default;

// The text belongs to the class info when there is one, so the pointer is only good for as long as
// that name stays unchanged.
const wchar_t *BVSBufferStructure::GetTypeName() const {
  BVSClassInfo *c = GetClassInfo();
  return c != nullptr ? c->FullName.GetText() : L"Buffer";
}

const wchar_t *BVSBufferStructure::GetValueTypeName() { return GetTypeName(); }

// Matches the exact full name only. Other classes the structure can be seen as are reached through
// CastTo, and without class info no name matches, not even the "Buffer" that GetTypeName reports.
BVSObject *BVSBufferStructure::IsTypeOf(const wchar_t *name) {
  BVSClassInfo *c = GetClassInfo();
  if (c == nullptr) return nullptr;
  return EWideString::Compare(c->FullName.GetText(), name) == 0 ? this : nullptr;
}

BVSObject *BVSBufferStructure::Duplicate() {
  auto *copy = new (std::nothrow) BVSBufferStructure(GetClassInfo());
  if (copy == nullptr) return nullptr;
  // A non-zero result from Resize means failure, and the half-made copy is deleted instead of
  // being returned with the wrong size.
  if (copy->Resize(static_cast<uint32_t>(GetLength()), 0) != 0) {
    delete copy;
    return nullptr;
  }
  // The bytes are copied as they are and both objects refer to the same class info. An empty
  // buffer skips the copy because memcpy must not be given null pointers, even for zero bytes.
  if (GetLength() > 0) std::memcpy(copy->GetData(), GetData(), static_cast<size_t>(GetLength()));
  return copy;
}

// Returns nullptr when the member cannot be reached as a number. The code may already have been
// set by then, so callers must test the pointer and not the code.
void *BVSBufferStructure::LocateMember(const wchar_t *name, bool forWrite, int32_t *code) {
  BVSClassInfo *c = GetClassInfo();
  if (c == nullptr) return nullptr;
  const int index = c->MemberNames.FindTag(name);
  // The index comes from the list of names but is used on the list of types, so it is checked
  // against that list's own length.
  if (index < 0 || static_cast<uint32_t>(index) >= c->MemberTypes.GetLength()) return nullptr;
  BVSTypeInfo *type = c->MemberTypes.GetAt(static_cast<uint32_t>(index));
  BVSObject *typeObject = type != nullptr ? type->TypeObject : nullptr;
  if (typeObject == nullptr) return nullptr;
  // A member without a recorded offset is placed at the first byte.
  const int32_t offset = static_cast<uint32_t>(index) < c->MemberOffsets.GetLength()
                             ? c->MemberOffsets.GetAt(static_cast<uint32_t>(index))
                             : 0;
  int32_t width = 0;
  if (typeObject->GetKind() == BVSKind::kReal) {
    *code = static_cast<BVSReal *>(typeObject)->GetRealKind();
    width = *code == BVSReal::kFloat ? 4 : 8;
  } else if (typeObject->GetKind() == BVSKind::kInteger) {
    // The width follows from the highest part of the integer's mask that has bits set: 0xFF gives
    // 1 byte, 0xFFFF gives 2 and 0xFFFFFFFF gives 4. The tests must run from the widest down,
    // because a wide mask also has the lower bits set.
    const uint64_t range = static_cast<uint64_t>(static_cast<BVSInteger *>(typeObject)->GetMask());
    width = (range & 0x7FFFFFFF00000000ull) != 0 ? 8
            : (range & 0xFFFF0000ull) != 0       ? 4
            : (range & 0xFF00ull) != 0           ? 2
                                                 : 1;
    *code = BVSTypeInfo::GetValueCode(typeObject);
  } else {
    return nullptr;
  }
  // Never more bytes than the code moves: a code narrower than the width reads its own part.
  const auto moved = static_cast<int32_t>(BVSElementType::SizeOf(*code));
  // A code that moves 8 bytes on a 4-byte member is refused, since the load or store would run
  // past the range locked below.
  if (moved == 0 || moved > width) return nullptr;
  return LockMemory(offset, width, forWrite);
}

// The default covers every way the lookup can fail, so a caller cannot tell an unknown name from a
// member that holds the default. The loaded value is cut to 32 bits.
int32_t BVSBufferStructure::GetMemberInteger(const wchar_t *name, int32_t defaultValue) {
  int32_t code = 0;
  void *bytes = LocateMember(name, false, &code);
  return bytes != nullptr
             ? static_cast<int32_t>(BVSElementType::LoadInteger(code, static_cast<uint8_t *>(bytes)))
             : defaultValue;
}

double BVSBufferStructure::GetMemberReal(const wchar_t *name, double defaultValue) {
  int32_t code = 0;
  void *bytes = LocateMember(name, false, &code);
  return bytes != nullptr ? BVSElementType::LoadReal(code, static_cast<uint8_t *>(bytes)) : defaultValue;
}

// An unknown or non-numeric member is skipped without a report, so a caller that needs to know
// must check the name itself.
void BVSBufferStructure::SetMemberInteger(const wchar_t *name, int32_t value) {
  int32_t code = 0;
  if (void *bytes = LocateMember(name, true, &code)) {
    BVSElementType::StoreInteger(code, static_cast<uint8_t *>(bytes), value);
  }
}

void BVSBufferStructure::SetMemberReal(const wchar_t *name, double value) {
  int32_t code = 0;
  if (void *bytes = LocateMember(name, true, &code)) {
    BVSElementType::StoreReal(code, static_cast<uint8_t *>(bytes), value);
  }
}

const char *BVSBufferStructure::CastTo(CastResult *cast, const wchar_t *typeName) {
  BVSClassInfo *c = GetClassInfo();
  // Both pointers are tested before the search, and a missing entry leaves the caller's result
  // untouched.
  BVSClassInfo::CastInfo *entry = c != nullptr && typeName != nullptr ? c->FindCastInfo(typeName) : nullptr;
  // A naked structure can only be seen as a class whose part starts at its first byte.
  if (entry == nullptr || entry->Offset != 0) return kUndefinedCast;
  *cast = CastResult{this, entry->MemberBase, entry->MemberCount, entry->FunctionBase};
  return nullptr;
}

namespace {

// The checks both resolutions make on the member function's class part. A member function
// without a cast entry cannot be placed either: it is refused the same way.
const char *CheckCallable(const BVSClassInfo::MemberFunction &function) {
  // This test comes before the offset test, so a function from a native class part is reported as
  // undefined wherever that part lies.
  if (function.Cast != nullptr && function.Cast->Class != nullptr && function.Cast->Class->IsNativeClass()) {
    return BVSBufferStructure::kUndefinedCall;
  }
  if (function.Cast == nullptr || function.Cast->Offset != 0) return BVSBufferStructure::kNotCallable;
  return nullptr;
}

}  // namespace

// The number returned is a function address from the image's table, found by class name and
// function name. It is meant for InvokeMemberFunction and must not be passed to
// GetMemberFunctionAt, which expects a position in the class's function list.
const char *BVSBufferStructure::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                                      const wchar_t *name) {
  BVSClassInfo *c = GetClassInfo();
  if (c == nullptr) return kNoClassFunction;
  const FunctionEntry *entry =
      BVSMemberCalls::FindTypeFunction(BVSMemberCalls::ImageOf(context), c->FullName.GetText(), name);
  if (entry == nullptr) return BVSMemberCalls::kNoFunction;
  *functionIndex = static_cast<int32_t>(entry->entry.address);
  return nullptr;
}

const char *BVSBufferStructure::GetMemberFunction(BVSContextServices *context, MemberFunctionHandle *handle,
                                                  const wchar_t *name) {
  BVSClassInfo *c = GetClassInfo();
  if (c == nullptr) return kUndefinedCall;
  // A name that is not found gives a negative index, which GetMemberFunctionAt answers with its
  // own message.
  return GetMemberFunctionAt(context, handle, c->MemberFunctionNames.FindTag(name));
}

const char *BVSBufferStructure::GetMemberFunctionAt(BVSContextServices *, MemberFunctionHandle *handle,
                                                    int32_t functionIndex) {
  BVSClassInfo *c = GetClassInfo();
  // The sign is tested before the cast, because -1 would otherwise be looked up as a huge unsigned
  // index.
  BVSClassInfo::MemberFunction *function =
      c != nullptr && functionIndex >= 0 ? c->MemberFunctions.GetAt(static_cast<uint32_t>(functionIndex))
                                         : nullptr;
  if (function == nullptr) return BVSMemberCalls::kNoClassMember;
  if (const char *message = CheckCallable(*function)) return message;
  // The handle is written only after all checks have passed, with this structure as its object;
  // that is why the class part has to start at offset 0.
  BVSMemberCalls::CopyStoredRecord(*function, this, handle);
  return nullptr;
}

const char *BVSBufferStructure::InvokeMemberFunction(BVSContextServices *services, int32_t functionIndex,
                                                     ObjectList &) {
  // The calling instruction has placed the arguments.
  BVSContext *context = BVSMemberCalls::ExecutionContextOf(services);
  if (context == nullptr) return BVSMemberCalls::kNoImage;
  // The index is used as a function address here, as ResolveMemberFunction delivers it.
  return BVSMemberCalls::EnterFunction(context, static_cast<uint32_t>(functionIndex));
}
