/*
 * Serves a single virtual file, the engine's script source held in memory, through the directory
 * interface. Each request first compares the path with the built-in name, then takes the text from
 * EnginePackageSource(), so an opened file and its reported size agree. The directory has no state
 * of its own, so instances are interchangeable.
 */
#include "bindings/sorvath/package/engine_package_directory.h"

#include <cstring>
#include <string_view>

#include "sorvath/stdlib/file/l_buffered_file.h"
#include "sorvath/stdlib/file/l_file_state.h"

namespace Sorvath {

// The extern declaration in the header gives this const array external linkage; without it the
// name would be local to this file.
const char32_t kEnginePackageFileName[] = U"ruxaltez4.svs";

namespace {

// Compares the whole path exactly, case included: "./ruxaltez4.svs" or "RuxalTez4.svs" doesn't
// match. The null test must come first, since a string_view can't be built from a null pointer.
bool IsPackageName(const char32_t *path) {
  return path != nullptr && std::u32string_view(path) == kEnginePackageFileName;
}

}  // namespace

std::shared_ptr<LPureFile> LEnginePackageDirectory::OpenFile(const char32_t *path, uint32_t mode) {
  // One write or create bit in mode is enough to refuse, even when read is asked for as well.
  if (!IsPackageName(path) || (mode & (LPureFile::modeWrite | LPureFile::modeCreateFlag)) != 0) return nullptr;
  const char *text = EnginePackageSource();
  const size_t bytes = std::strlen(text);
  // Sized without the terminating zero, so the file ends at the last byte of the text. Each open
  // gets its own copy.
  auto buffer = LArrayBufStorage::Make(bytes);
  if (bytes != 0) std::memcpy(buffer->data(), text, bytes);
  return std::make_shared<LBufferedFile>(LPureFile::modeRead, buffer, this, path, nullptr);
}

std::shared_ptr<LDirectory> LEnginePackageDirectory::Duplicate() const {
  return std::make_shared<LEnginePackageDirectory>();
}

// On a null state or a foreign path it returns false and leaves the state unwritten.
bool LEnginePackageDirectory::QueryFileState(LFileState *state, const char32_t *path) {
  if (state == nullptr || !IsPackageName(path)) return false;
  // The flags name exactly the two fields filled below; other fields of the state aren't set here.
  state->fields = LFileState::stateHasAttribute | LFileState::stateHasFileSize;
  // Octal read permission for owner, group and others, in line with OpenFile refusing to write.
  state->attributes = 0444;
  // Counts UTF-8 bytes, not characters, by the same strlen that sizes the buffer in OpenFile.
  state->fileSizeInBytes = std::strlen(EnginePackageSource());
  return true;
}

}  // namespace Sorvath
