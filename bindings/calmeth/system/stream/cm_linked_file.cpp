/*
 * Passes file operations on to the linked object, which is looked up and cast afresh at every
 * call, so its destruction between two calls is noticed. A target that lacks the interface an
 * operation needs gets the same answer as one that is gone.
 */
#include "bindings/calmeth/system/stream/cm_linked_file.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMLinkedFile, "Calmeth::CMLinkedFile", SSystem::SFileInterface)

SSystem::SFileInterface *CMLinkedFile::Duplicate() {
  auto *file = TargetAs<SSystem::SFileInterface>();
  return file != nullptr ? file->Duplicate() : nullptr;
}

// Casts to the input side only, so a target that can be read but is no full file still works here.
uint64_t CMLinkedFile::Read(void *buffer, uint64_t count) {
  auto *input = TargetAs<SSystem::SInputStream>();
  return input != nullptr ? input->Read(buffer, count) : 0;
}

uint64_t CMLinkedFile::Write(const void *buffer, uint64_t count) {
  auto *output = TargetAs<SSystem::SOutputStream>();
  return output != nullptr ? output->Write(buffer, count) : 0;
}

bool CMLinkedFile::IsOpen() {
  auto *file = TargetAs<SSystem::SFileInterface>();
  return file != nullptr && file->IsOpen();
}

uint64_t CMLinkedFile::GetLength() {
  auto *file = TargetAs<SSystem::SFileInterface>();
  return file != nullptr ? file->GetLength() : 0;
}

uint64_t CMLinkedFile::Seek(int64_t offset, int32_t origin) {
  auto *file = TargetAs<SSystem::SFileInterface>();
  return file != nullptr ? file->Seek(offset, origin) : 0;
}

uint64_t CMLinkedFile::GetPosition() {
  auto *file = TargetAs<SSystem::SFileInterface>();
  return file != nullptr ? file->GetPosition() : 0;
}

int32_t CMLinkedFile::SetEndOfFile() {
  auto *file = TargetAs<SSystem::SFileInterface>();
  // Failure is 1 here, not 0 as for the counts and positions above.
  return file != nullptr ? file->SetEndOfFile() : 1;
}

}  // namespace Calmeth
