/*
 * Translates file open flags between script modes and engine bits, with the permission bits
 * carried from bit 16 upward in the engine word.
 */
#include "bindings/sorvath/hosting/engine_file_flags.h"

#include "sorvath/text/l_pure_file.h"

namespace Sorvath {

namespace {
constexpr uint32_t kPermissionShift = 16;
}  // namespace

uint64_t EngineFlagsOfMode(uint32_t mode) {
  uint64_t flags = static_cast<uint64_t>(mode & LPureFile::modePermissionMask) << kPermissionShift;
  if (mode & LPureFile::modeRead) flags |= 0x12;
  if (mode & LPureFile::modeWrite) flags |= 0x24;
  if (mode & LPureFile::modeStreamingFlag) flags |= 0x100;
  // Create also sets the bit that reads back as write, so a mode of create alone gives 0x5 and
  // returns as create with write.
  if (mode & LPureFile::modeCreateFlag) flags |= 0x5;
  if (mode & LPureFile::modeCreateDirsFlag) flags |= 0x80;
  return flags;
}

uint32_t ModeOfEngineFlags(uint64_t flags) {
  // Masking after the shift drops higher engine bits that are not permissions.
  uint32_t mode = static_cast<uint32_t>(flags >> kPermissionShift) & LPureFile::modePermissionMask;
  if (flags & 0x1) mode |= LPureFile::modeCreateFlag;
  if (flags & 0x2) mode |= LPureFile::modeRead;
  if (flags & 0x4) mode |= LPureFile::modeWrite;
  if (flags & 0x80) mode |= LPureFile::modeCreateDirsFlag;
  if (flags & 0x100) mode |= LPureFile::modeStreamingFlag;
  return mode;
}

}  // namespace Sorvath
