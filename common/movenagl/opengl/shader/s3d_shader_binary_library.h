// All stored GL programs of the process with the identity of the driver that made them, read
// from and written to one cache file. Every operation holds the library's recursive lock.
//
// File, little-endian: u32 version, u32 N, N platform records {i32 id, three texts (u32 length
// in UTF-16 units, 0xFFFFFFFF = null, then the units)}, then binary entries up to the end:
// {u32 name length 1..16777215, u32 header size 1..16777215, u32 binary size 0..16777215,
// u32 property text length 0..16777215, name, header, binary, property text}.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace SSystem {
class SFileInterface;
}

namespace MovenaGL {

class S3DShaderBinaryLibrary : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DShaderBinaryLibrary)

 public:
  struct PlatformRecord {
    int32_t id = 0;
    SSystem::SString texts[3];  // for kind 1: GL vendor, renderer, version
  };

  static constexpr uint32_t kMaxEntryLength = 16777215;

  S3DShaderBinaryLibrary() = default;
  ~S3DShaderBinaryLibrary() override;

  SSystem::SCriticalSection &GetLock() { return lock_; }

  void SetPlatformInfo(int32_t id, const wchar_t *vendor, const wchar_t *renderer, const wchar_t *version);
  // The first record of the id, or null; read under the lock.
  const PlatformRecord *FindPlatformInfo(int32_t id);
  // Index of the first binary of the name and kind, or -1. A null name is the empty name.
  int64_t FindBinary(const wchar_t *name, uint32_t kind);
  S3DShaderBinary *GetBinary(uint32_t index);
  uint32_t GetBinaryCount();
  // Takes the binary over, replacing (and moving to the end) one of the same name and kind.
  // The binary is the library's whatever the answer: 1 for a null binary, one without a
  // header or one the list had no room for, each deleted at once.
  int32_t AddBinary(S3DShaderBinary *binary);
  // Deletes the binaries of the kind, keeping the order of the others; modified unchanged.
  int32_t RemoveBinariesOfKind(uint32_t kind);

  bool IsModified();
  void SetModified(bool modified);

  // 1 for a short start or a wrong version (the library is then empty of binaries); 0
  // otherwise, also when a bad entry ended the reading ("failed to load shader binary.").
  int32_t ReadLibrary(SSystem::SFileInterface *file, uint32_t expectedVersion);
  // 0 when every byte was written (modified is cleared), 1 on the first short write.
  int32_t WriteLibrary(SSystem::SFileInterface *file, uint32_t version);

 private:
  void Clear();

  SSystem::SCriticalSection lock_;
  SSystem::SObjectArray<PlatformRecord> platforms_;
  SSystem::SObjectArray<S3DShaderBinary> binaries_;
  bool modified_ = false;
};

// The process-wide library: made by the environment machine when its configuration names a
// cache file, used by every OpenGL context. Not owned here: its maker releases it.
S3DShaderBinaryLibrary *mglGetShaderBinaryLibrary();
void mglSetShaderBinaryLibrary(S3DShaderBinaryLibrary *library);

}  // namespace MovenaGL
