// The saved form of one value of any class, and of member tables.
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

namespace {

// Records nest at most this deep; deeper ones read as null.
constexpr int32_t kMaxRecordDepth = 256;
thread_local int32_t t_readDepth = 0;

bool WriteU32(SSystem::SFileInterface *file, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return file->Write(bytes, 4) == 4;
}

bool ReadU32(SSystem::SFileInterface *file, uint32_t &value) {
  uint8_t bytes[4];
  if (file->Read(bytes, 4) != 4) return false;
  value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

uint64_t BytesLeft(SSystem::SFileInterface *file) {
  const uint64_t length = file->GetLength();
  const uint64_t position = file->GetPosition();
  return position < length ? length - position : 0;
}

bool WriteUnits(SSystem::SFileInterface *file, const SSystem::SString &text) {
  const uint32_t n = text.GetLength();
  if (!WriteU32(file, n)) return false;
  std::vector<uint8_t> bytes(size_t{n} * 2);
  for (uint32_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text.GetText()[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(text.GetText()[i]) >> 8);
  }
  return n == 0 || file->Write(bytes.data(), bytes.size()) == bytes.size();
}

// A name of n units; false when the bytes are not there (nothing is allocated for them).
bool ReadUnits(SSystem::SFileInterface *file, uint32_t n, SSystem::SString &text) {
  if (uint64_t{n} * 2 > BytesLeft(file)) return false;
  std::vector<char16_t> units(n);
  if (n != 0 && file->Read(units.data(), uint64_t{n} * 2) != uint64_t{n} * 2) return false;
  for (char16_t &unit : units) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&unit);
    unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
  }
  text.AssignUTF16(units.data(), n);
  return true;
}

}  // namespace

int32_t CMContext::WriteObjectBinary(CMObject *value, CMContext *ctx, SSystem::SFileInterface *file) {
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
    case kKindReference: value = ctx->NewReference(nullptr); break;
    case kKindPointer: value = ctx->NewPointer(nullptr, nullptr); break;
    case 13: value = new CMGenericObject(nullptr); break;
    case 14: {
      uint32_t n = 0;
      SSystem::SString name;
      if (!ReadU32(file, n) || !ReadUnits(file, n, name)) return nullptr;
      CMClass *cls = ctx->GetMachine()->FindClass(name.GetWideCharArray());
      if (cls == nullptr) return nullptr;  // an unknown class reads as null
      value = new CMGenericObject(cls);
      break;
    }
    default: return nullptr;
  }
  ++t_readDepth;
  const int32_t result = value->ReadBinary(ctx, file);
  --t_readDepth;
  if (result != 0) {
    ctx->ReleaseObject(value);
    return nullptr;
  }
  return value;
}

int32_t CMScriptOwner::WriteMembersBinary(CMContext *ctx, SSystem::SFileInterface *file) {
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
