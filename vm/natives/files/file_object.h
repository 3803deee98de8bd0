// "SSystem::File": a machine object that holds one open file of the engine. Casts the object
// cannot answer go to its file, so a file native reaches the file through the this-pointer
// check alone; the memory-reference, HTTP and socket classes derive from it.
#pragma once

#include <cstdint>
#include <string>

#include "vm/objects/vm_object.h"

namespace SSystem {
class SFileInterface;
}

namespace BVSMovena2 {

class FileObject : public Object {
  BSL_DECLARE_RUNTIME_CLASS(FileObject)

 public:
  FileObject() = default;
  // Takes the file (owned when `ownsFile`).
  FileObject(std::u16string path, SSystem::SFileInterface *file, uint64_t openFlags, bool ownsFile);
  ~FileObject() override;
  FileObject(const FileObject &) = delete;
  FileObject &operator=(const FileObject &) = delete;

  const wchar_t *GetTypeName() const override;
  // Path length, path and, for a path, the open flags and the position. 1 on a short write.
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  // Reopens the saved path for the saved access, never creating or truncating the file, and
  // seeks to the saved position; a path that does not open leaves the object empty.
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;

  SSystem::SFileInterface *GetFile() const { return file_; }
  const std::u16string &GetPath() const { return path_; }
  uint64_t GetOpenFlags() const { return openFlags_; }
  // Deletes an owned file and forgets path, file and flags.
  void DropFile();
  void SetFile(std::u16string path, SSystem::SFileInterface *file, uint64_t openFlags, bool ownsFile);

 protected:
  // Whether the file is this object itself (a class that is its own file).
  bool HoldsItself() const;

  std::u16string path_;
  SSystem::SFileInterface *file_ = nullptr;
  uint64_t openFlags_ = 0;
  bool ownsFile_ = false;
};

// Saved paths longer than this many units are refused before anything is read.
constexpr uint32_t kSavedPathUnitLimit = 0x8000;
// Reads a saved UTF-16 text of `length` units; false on a short read or a length over the
// limit or over what the stream still holds.
bool ReadSavedUnits(SSystem::SFileInterface *stream, uint32_t length, std::u16string &text);

}  // namespace BVSMovena2
