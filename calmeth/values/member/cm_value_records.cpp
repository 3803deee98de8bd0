// The saved form of one value of any class, and of member tables.
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth/values/object/cm_nesting_guard.h"
#include "calmeth/values/objects/cm_dynamic_object.h"
#include "calmeth/values/member/cm_binary_io.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

namespace {

// Records nest at most this deep; deeper ones read as null.
constexpr int32_t kMaxRecordDepth = 256;
thread_local int32_t t_readDepth = 0;

}  // namespace

int32_t CMContext::WriteObjectBinary(CMObject *value, CMContext *ctx, SSystem::SFileInterface *file) {
  // A value that holds itself fails at the bound instead of writing without end.
  CMNestingGuard guard;
  if (!guard.Entered()) return 1;
  uint8_t kind = 0xFF;
  if (value != nullptr) {
    kind = static_cast<uint8_t>(value->GetKind());
    if (value->GetKind() > kKindPointer) {
      CMClass *cls = value->GetClassField();
      kind = cls == nullptr || cls == ctx->GetCachedClass(kCachedHashMap) ? 13 : 14;
    }
  }
  if (file->Write(&kind, 1) != 1) return 1;
  if (value == nullptr) return 0;
  if (kind == 14) {
    const wchar_t *name = value->GetScriptClassName();
    if (!WriteUnits(file, SSystem::SString(name != nullptr ? name : L""))) return 1;
  }
  return value->WriteBinary(ctx, file);
}

CMObject *CMContext::ReadObjectBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  uint8_t kind = 0;
  if (file->Read(&kind, 1) != 1 || kind == 0xFF) return nullptr;
  if (t_readDepth >= kMaxRecordDepth) return nullptr;
  CMObject *value = nullptr;
  switch (kind) {
    case kKindNumber: value = ctx->NewNumber(0); break;
    case kKindInteger: value = ctx->NewInteger(0, 7); break;
    case kKindBoolean: value = ctx->NewBoolean(false); break;
    case kKindString: value = ctx->NewString(nullptr); break;
    case kKindArray: value = ctx->NewArray(0, nullptr); break;
    case kKindReference: value = ctx->NewReference(nullptr); break;
    case kKindPointer: value = ctx->NewPointer(nullptr, nullptr); break;
    case 13: value = new CMDynamicObject(ctx->GetCachedClass(kCachedHashMap)); break;
    default: {
      // 14 and every byte no writer uses: the class is named.
      uint32_t n = 0;
      SSystem::SString name;
      if (!ReadU32(file, n)) return nullptr;
      if (n != 0xFFFFFFFFu && !ReadUnits(file, n, name)) return nullptr;
      CMClass *cls = ctx->GetMachine()->FindClass(name.GetWideCharArray());
      if (cls == nullptr) return nullptr;  // an unknown class reads as null
      CMObject *arguments = ctx->NewArray(0x7FFFFFFF, nullptr);
      value = cls->NewInstance(ctx, arguments);
      ctx->ReleaseObject(arguments);
      if (value == nullptr) return nullptr;
      break;
    }
  }
  ++t_readDepth;
  const int32_t result = value->ReadBinary(ctx, file);
  --t_readDepth;
  // A value whose own record fails is let go, not handed back half read: what follows in the
  // stream no longer lines up with the records its reader expects.
  if (result != 0) {
    ctx->ReleaseObject(value);
    return nullptr;
  }
  return value;
}

int32_t CMScriptOwner::WriteMembersBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  Settle();
  if (!WriteU32(file, count_)) return 1;
  for (uint32_t i = 0; i < count_; ++i) {
    const Entry *entry = entries_[i];
    if (!WriteUnits(file, entry->name)) return 1;
    const uint64_t p0 = file->GetPosition();
    if (!WriteU32(file, 0)) return 1;
    const uint64_t p1 = file->GetPosition();
    if (CMContext::WriteObjectBinary(entry->value, ctx, file) != 0) {
      file->Seek(static_cast<int64_t>(p1), SSystem::SeekBegin);
      return 1;
    }
    const uint64_t p2 = file->GetPosition();
    file->Seek(static_cast<int64_t>(p0), SSystem::SeekBegin);
    if (!WriteU32(file, static_cast<uint32_t>(p2 - p1))) return 1;
    file->Seek(static_cast<int64_t>(p2), SSystem::SeekBegin);
  }
  return 0;
}

int32_t CMScriptOwner::ReadMembersBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  uint32_t count = 0;
  if (!ReadU32(file, count)) return 1;
  // Each record takes at least its name length and its size.
  if (uint64_t{count} * 8 > BytesLeft(file)) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n = 0;
    if (!ReadU32(file, n)) return 1;
    SSystem::SString name;
    if (n != 0xFFFFFFFFu && !ReadUnits(file, n, name)) return 1;
    uint32_t size = 0;
    CMObject *value = nullptr;
    if (ReadU32(file, size)) {
      const uint64_t p = file->GetPosition();
      value = CMContext::ReadObjectBinary(ctx, file);
      file->Seek(static_cast<int64_t>(p + size), SSystem::SeekBegin);
    }
    SetMemberValue(ctx, name.IsNull() ? nullptr : name.GetWideCharArray(), value);
    ctx->ReleaseObject(value);
  }
  return 0;
}

}  // namespace Calmeth
