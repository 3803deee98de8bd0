// fuzz-libs: ruxal_movenagl ruxal_system ruxal_base
// The program-binary cache file from arbitrary bytes (the first byte picks the expected
// version), then the library written back and read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenagl/opengl/shader/s3d_shader_binary_library.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0 || size > (1u << 22)) return 0;
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const std::uint32_t version = data[0];
  SSystem::SMemoryReferenceFile file(const_cast<std::uint8_t *>(data + 1), size - 1);
  MovenaGL::S3DShaderBinaryLibrary library;
  if (library.ReadLibrary(&file, version) != 0) return 0;
  for (std::uint32_t i = 0; i < library.GetBinaryCount(); ++i) {
    MovenaGL::S3DShaderBinary *binary = library.GetBinary(i);
    binary->GetIntegerProperty(L"max_bone", 0);
    binary->SetIntegerProperty(L"instancing", -1);
  }
  std::vector<std::uint8_t> written(size * 2 + 64);
  SSystem::SMemoryReferenceFile out(written.data(), written.size());
  if (library.WriteLibrary(&out, version) != 0) return 0;
  SSystem::SMemoryReferenceFile again(written.data(), out.GetPosition());
  MovenaGL::S3DShaderBinaryLibrary copy;
  copy.ReadLibrary(&again, version);
  return 0;
}
