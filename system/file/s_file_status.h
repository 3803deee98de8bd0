// The record that file-status queries fill, laid out as the engine's formats and the script
// runtime expect it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/platform/date_time.h"

namespace SSystem {

// Bits of FileStatus::flags: which fields are valid.
constexpr uint32_t FileStatusAttributes = 0x01;
constexpr uint32_t FileStatusSize = 0x02;
constexpr uint32_t FileStatusLastAccessTime = 0x10;
constexpr uint32_t FileStatusLastWriteTime = 0x20;
constexpr uint32_t FileStatusCreationTime = 0x40;

// Bits of FileStatus::attributes besides the POSIX permission bits 0 to 8.
constexpr uint32_t FileAttributePermissionMask = 0x1FF;
constexpr uint32_t FileAttributeWriteMask = 0x092;  // write for owner, group and others (0222)
constexpr uint32_t FileAttributeDirectory = 0x80000000u;

// A caller zero-fills the record and reads only the fields whose flag is set.
struct FileStatus {
  uint32_t flags;
  uint32_t attributes;
  uint64_t size;
  DateTime lastAccessTime;
  DateTime lastWriteTime;
  DateTime creationTime;  // the status-change time on POSIX
};
static_assert(sizeof(FileStatus) == 64);
static_assert(offsetof(FileStatus, size) == 8);
static_assert(offsetof(FileStatus, lastAccessTime) == 16);
static_assert(offsetof(FileStatus, lastWriteTime) == 32);
static_assert(offsetof(FileStatus, creationTime) == 48);

}  // namespace SSystem
