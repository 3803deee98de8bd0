/*
 * Ties an engine file to a machine object, so that a cast to a file class works on the object and
 * an open file can outlive a heap save. Casts try the object's own classes first and then the held
 * file. SetFile and LoadObject both go through DropFile, which keeps path, file, flags and
 * ownership in step. Saving writes the path, flags and position, and loading opens the path again
 * through the machine.
 */
#include "vm/natives/files/file_object.h"

#include "vm/machine/standard_vm.h"
#include "vm/natives/family_support.h"
#include "vm/objects/stream_io.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_file_opener.h"

namespace BVSMovena2 {

const BSLClassRecord FileObject::kClassRecord{"BVSMovena2::FileObject", &Object::kClassRecord,
                                              nullptr};
const BSLClassRecord *FileObject::GetRuntimeClass() const { return &kClassRecord; }
const char *FileObject::GetClassName() const { return kClassRecord.name; }

// The object's own classes answer for it; any other class is the file's to answer.
bool FileObject::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  if (cls == &kClassRecord || Object::IsKindOf(cls)) return true;
  // When the object is its own file, asking the file would call this method again without end;
  // HoldsItself breaks that circle here and in DynamicCast.
  return file_ != nullptr && !HoldsItself() && file_->IsKindOf(cls);
}

void *FileObject::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  if (void *part = Object::DynamicCast(cls)) return part;
  if (file_ == nullptr || HoldsItself()) return nullptr;
  return file_->DynamicCast(cls);
}

bool FileObject::HoldsItself() const {
  // Both sides are turned into BSLObject pointers first, since the file base may lie at another
  // address within the same object.
  const void *file = static_cast<const BSLObject *>(static_cast<const SSystem::SFileOpener *>(file_));
  return file == static_cast<const BSLObject *>(this);
}

FileObject::FileObject(std::u16string path, SSystem::SFileInterface *file, uint64_t openFlags,
                       bool ownsFile)
    : path_(std::move(path)), file_(file), openFlags_(openFlags), ownsFile_(ownsFile) {}

FileObject::~FileObject() { DropFile(); }

void FileObject::DropFile() {
  if (ownsFile_) delete file_;
  file_ = nullptr;
  ownsFile_ = false;
  path_.clear();
  openFlags_ = 0;
}

void FileObject::SetFile(std::u16string path, SSystem::SFileInterface *file, uint64_t openFlags,
                         bool ownsFile) {
  // The old file goes first, so the file passed in must not be the one this object already owns.
  DropFile();
  path_ = std::move(path);
  file_ = file;
  openFlags_ = openFlags;
  ownsFile_ = ownsFile;
}

const wchar_t *FileObject::GetTypeName() const { return L"SSystem::File"; }

int32_t FileObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  const auto length = static_cast<uint32_t>(path_.size());
  // A path of 3 units takes 4 + 6 bytes, then 16 for flags and position, 26 in all; an object
  // without a path takes 4.
  if (!WriteU32(stream, length) || !WriteExact(stream, path_.data(), 2 * uint64_t{length})) return 1;
  if (length == 0) return 0;
  const uint64_t position = file_ != nullptr ? file_->GetPosition() : 0;
  return WriteU64(stream, openFlags_) && WriteU64(stream, position) ? 0 : 1;
}

bool ReadSavedUnits(SSystem::SFileInterface *stream, uint32_t length, std::u16string &text) {
  text.clear();
  if (length > kSavedPathUnitLimit) return false;
  const uint64_t left = BytesLeft(stream);
  // The check is skipped when BytesLeft answers 0; ReadExact then decides whether the text is
  // there.
  if (left != 0 && 2 * uint64_t{length} > left) return false;
  text.resize(length);
  return ReadExact(stream, text.data(), 2 * uint64_t{length});
}

int32_t FileObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                               ProcessorContext *) {
  uint32_t length = 0;
  if (!ReadU32(stream, length)) return 1;
  if (length == 0xFFFFFFFF) length = 0;
  std::u16string path;
  if (!ReadSavedUnits(stream, length, path)) return 1;
  // Dropped only once the path has been read, so a bad length or text leaves the old file in
  // place.
  DropFile();
  if (length == 0) return 0;
  uint64_t flags = 0, position = 0;
  if (!ReadU64(stream, flags) || !ReadU64(stream, position)) return 1;
  auto *vm = machine != nullptr ? BSLCast<StandardVM>(static_cast<BSLObject *>(machine)) : nullptr;
  if (vm == nullptr) return 0;
  // A saved heap never creates or empties a file: reopening with the create bit would cut a
  // file that was open for writing when the heap was saved.
  const uint64_t reopen = flags & ~(SSystem::OpenCreate | SSystem::OpenCreateDirectories);
  SSystem::SFileInterface *file = vm->OpenFile(WideOfUnits(path).c_str(), reopen);
  if (file == nullptr) return 0;
  // The object keeps the saved flags, not the reduced ones, so the next save writes the same
  // access again.
  SetFile(std::move(path), file, flags, true);
  file->Seek(static_cast<int64_t>(position), SSystem::SeekBegin);
  return 0;
}

}  // namespace BVSMovena2
