// fuzz-libs: ruxal_media ruxal_system ruxal_base
// Archives from arbitrary bytes: the directory reader on its own, then whole archives opened,
// listed and read through every path (by name, streamed, nested directories), with a key so
// the cipher and shuffle paths run too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "media/mgl_archive_directory.h"
#include "media/mgl_archive_file.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"
#include "tests/fuzz/fuzz_streams.h"

namespace {

using fuzz::Source;

void Drain(SSystem::SFileInterface *file) {
  uint8_t buffer[4096];
  for (int i = 0; i < 64 && file->Read(buffer, sizeof buffer) != 0; ++i) {
  }
}

void Walk(OLBIN::MGLArchiveFile &archive, const std::wstring &path, int depth) {
  SSystem::SStringArray files;
  archive.EnumerateFiles(files, path.c_str());
  for (uint32_t i = 0; i < files.GetLength() && i < 16; ++i) {
    const std::wstring name = path.empty() ? files[i]->GetWideCharArray() : path + L"/" + files[i]->GetWideCharArray();
    std::unique_ptr<SSystem::SFileInterface> file(archive.OpenFile(name.c_str(), SSystem::OpenRead));
    if (file) Drain(file.get());
    SSystem::FileStatus status{};
    archive.GetFileStatus(name.c_str(), status);
  }
  if (depth >= 3) return;
  SSystem::SStringArray directories;
  archive.EnumerateDirectories(directories, path.c_str());
  for (uint32_t i = 0; i < directories.GetLength() && i < 4; ++i) {
    const std::wstring name =
        path.empty() ? directories[i]->GetWideCharArray() : path + L"/" + directories[i]->GetWideCharArray();
    Walk(archive, name, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  {
    OLBIN::MGLArchiveDirectory directory;
    Source source(data, size);
    directory.ReadEntries(&source, size + (size > 0 ? data[0] : 0));
    for (uint32_t i = 0; i < directory.GetCount(); ++i) {
      const OLBIN::MGLArchiveEntry *entry = directory.GetEntry(i);
      if (entry->name[entry->nameLength - 1] != 0) __builtin_trap();
      if (directory.FindEntryBytes(entry->name, entry->nameLength - 1) == nullptr) __builtin_trap();
    }
    directory.FindEntry(L"readme.txt");
  }
  std::vector<uint8_t> copy(data, data + size);
  OLBIN::MGLArchiveFile archive;
  if (archive.Open(new SSystem::SMemoryReferenceFile(copy.data(), copy.size()), true, SSystem::OpenRead, nullptr) != 0) {
    return 0;
  }
  archive.SetKeyString(L"key");
  Walk(archive, L"", 0);
  OLBIN::MGLArchiveFile::Directory *root = archive.FindDirectory(nullptr);
  for (uint32_t i = 0; root != nullptr && i < root->GetCount() && i < 8; ++i) {
    const OLBIN::MGLArchiveEntry *entry = root->GetEntry(i);
    std::wstring name(entry->name, entry->name + entry->nameLength - 1);
    if (archive.BeginWriteEntry(name.c_str(), L"key", (i & 1) != 0) == 0) {
      Drain(&archive);
      archive.Seek(3, SSystem::SeekBegin);
      Drain(&archive);
    }
    archive.EndWriteEntry();
    std::unique_ptr<SSystem::SFileInterface> handle(archive.OpenFile(name.c_str(), 0x100));
    if (handle) Drain(handle.get());
  }
  return 0;
}
