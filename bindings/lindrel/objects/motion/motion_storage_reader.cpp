/*
 * Bridges the motion runtime's callback interface to the game environment's files.
 * ReadMotionStorage checks its arguments and hands over to Read, which reports failures by
 * throwing; the exceptions end in ReadMotionStorage and become -1 with a text. Buffers come from
 * malloc, so they must go back through ReleaseMotionStorage.
 */
#include "bindings/lindrel/objects/motion/motion_storage_reader.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/e_string.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/file/legacy_file_adapter.h"
#include "system/string/s_string.h"

namespace BVSMotionObjects {

namespace {

constexpr uint32_t kOpenForReading = 18;

// A text longer than the buffer is cut and still ends in a zero.
void WriteError(char *error, size_t errorSize, const char *text) {
  if (error != nullptr && errorSize > 0) std::snprintf(error, errorSize, "%s", text);
}

int Read(BVSEnvironment &environment, const char *path, void **data, uint64_t *size) {
  // The environment takes Shift-JIS paths: characters it cannot hold do not survive.
  SSystem::SString text;
  text.AssignUTF8(path);
  const wchar_t *wide = text.GetWideCharArray();
  const EString narrow(wide != nullptr ? wide : L"");
  std::unique_ptr<LegacyFileAdapter> file(environment.OpenLegacyFile(narrow.GetText(), kOpenForReading));
  if (file == nullptr) return 0;
  const uint64_t length = file->GetLength();
  // Checked before *size is written or memory taken; the upper bound also keeps the size_t cast
  // below lossless where size_t has 32 bits.
  if (length < kSmallestPsb || length > kLargestPsb) throw std::runtime_error("KVA PSB size outside supported range");
  *size = length;
  // Without data this is a size query: the file is opened and measured but not read.
  if (data != nullptr) {
    void *buffer = std::malloc(size_t(length));
    if (buffer == nullptr) throw std::bad_alloc();
    *data = buffer;
    if (file->Read(buffer, length) != length) throw std::runtime_error("KVA PSB read truncated");
  }
  return 1;
}

}  // namespace

int ReadMotionStorage(void *user, const char *path, void **data, uint64_t *size, char *error, size_t errorSize) {
  auto *environment = static_cast<BVSEnvironment *>(user);
  // data is not tested because null is a valid request there.
  if (environment == nullptr || path == nullptr || size == nullptr) {
    WriteError(error, errorSize, "KVA reader failure");
    return -1;
  }
  try {
    return Read(*environment, path, data, size);
  } catch (const std::exception &e) {
    WriteError(error, errorSize, e.what());
  } catch (...) {
    WriteError(error, errorSize, "KVA reader failure");
  }
  return -1;
}

void ReleaseMotionStorage(void *, void *data, size_t) { std::free(data); }

}  // namespace BVSMotionObjects
