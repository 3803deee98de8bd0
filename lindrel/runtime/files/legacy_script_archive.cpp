/*
 * Passes file object calls on to an archive that reads its parent file through a stream adapter.
 * The constructor only ties the parent to the adapter; Open must succeed before the other calls
 * have an entry to work on.
 */
#include "lindrel/runtime/files/legacy_script_archive.h"

#include "system/file/legacy_file_adapter.h"
#include "system/file/s_file_opener.h"

BSL_IMPLEMENT_RUNTIME_CLASS(LegacyScriptArchive, "LegacyScriptArchive", BSLFileObject)

LegacyScriptArchive::LegacyScriptArchive(BSLFileObject *parent) : stream_(parent, false) {
  openFlags_ = parent != nullptr ? parent->GetOpenFlags() : 0;
}

// The body runs before the members are destroyed, so the archive closes while the stream it reads
// through still stands.
LegacyScriptArchive::~LegacyScriptArchive() { archive_.Close(); }

// The archive receives the address of a member, so this object has to stay where it is while the
// archive is open.
int32_t LegacyScriptArchive::Open() { return archive_.Open(&stream_, false, SSystem::OpenRead, nullptr); }

BSLFileObject *LegacyScriptArchive::Duplicate() {
  SSystem::SFileInterface *copy = archive_.Duplicate();
  return copy != nullptr ? new LegacyFileAdapter(copy, openFlags_) : nullptr;
}

std::uint64_t LegacyScriptArchive::Read(void *buffer, std::uint64_t count) { return archive_.Read(buffer, count); }
std::uint64_t LegacyScriptArchive::Write(const void *data, std::uint64_t count) { return archive_.Write(data, count); }
std::uint64_t LegacyScriptArchive::GetLength() { return archive_.GetLength(); }
std::uint64_t LegacyScriptArchive::GetLargeLength() { return archive_.GetLength(); }
std::uint64_t LegacyScriptArchive::Seek(std::int64_t offset, int origin) { return archive_.Seek(offset, origin); }
std::uint64_t LegacyScriptArchive::LargeSeek(std::int64_t offset, int origin) { return archive_.Seek(offset, origin); }
std::uint64_t LegacyScriptArchive::GetPosition() { return archive_.GetPosition(); }
std::uint64_t LegacyScriptArchive::GetLargePosition() { return archive_.GetPosition(); }
