/*
 * Forwards the file calls to the archive the handle refers to, with no buffer or position of its
 * own. Every forwarder asks Live() afresh, so a call made after the archive is gone returns a
 * neutral value instead of touching it. Detaching and destruction both go through EndEntry, which
 * closes the entry and records its status.
 */
#include "media/mgl_archive_ref_file.h"

#include "media/mgl_archive_file.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLArchiveRefFile, "OLBIN::MGLArchiveFile::RefFile", SSystem::SSmartFile)

namespace OLBIN {

MGLArchiveRefFile::MGLArchiveRefFile(MGLArchiveFile *archive) : SSmartFile(archive, archive, false) {}

MGLArchiveRefFile::~MGLArchiveRefFile() { EndEntry(); }

// Both early exits, and a failed cast, leave endStatus_ as it was, so it stays 5 if the entry was
// never ended through this handle.
void MGLArchiveRefFile::EndEntry() {
  // The archive may be gone already; the opener reference says so.
  if (file_ == nullptr || GetOpener() == nullptr) return;
  auto *archive = static_cast<MGLArchiveFile *>(file_->DynamicCast(&MGLArchiveFile::kClassRecord));
  if (archive != nullptr) endStatus_ = static_cast<uint64_t>(archive->EndWriteEntry());
}

void MGLArchiveRefFile::DetachFile() {
  // Must come first: EndEntry needs file_ and the opener reference still in place.
  EndEntry();
  SSmartFile::DetachFile();
}

SSystem::SFileInterface *MGLArchiveRefFile::Duplicate() {
  SSystem::SFileInterface *archive = Live();
  return archive != nullptr ? archive->Duplicate() : nullptr;
}

uint64_t MGLArchiveRefFile::Read(void *buffer, uint64_t count) {
  SSystem::SFileInterface *archive = Live();
  return archive != nullptr ? archive->Read(buffer, count) : 0;
}

uint64_t MGLArchiveRefFile::Write(const void *buffer, uint64_t count) {
  SSystem::SFileInterface *archive = Live();
  return archive != nullptr ? archive->Write(buffer, count) : 0;
}

bool MGLArchiveRefFile::IsOpen() {
  SSystem::SFileInterface *archive = Live();
  return archive != nullptr && archive->IsOpen();
}

uint64_t MGLArchiveRefFile::GetLength() {
  SSystem::SFileInterface *archive = Live();
  return archive != nullptr ? archive->GetLength() : 0;
}

uint64_t MGLArchiveRefFile::Seek(int64_t offset, int32_t origin) {
  SSystem::SFileInterface *archive = Live();
  return archive != nullptr ? archive->Seek(offset, origin) : 0;
}

uint64_t MGLArchiveRefFile::GetPosition() {
  SSystem::SFileInterface *archive = Live();
  return archive != nullptr ? archive->GetPosition() : 0;
}

int32_t MGLArchiveRefFile::SetEndOfFile() {
  SSystem::SFileInterface *archive = Live();
  // A missing archive gives 1 here, not the 0 that the counting calls return.
  return archive != nullptr ? archive->SetEndOfFile() : 1;
}

}  // namespace OLBIN
