/*
 * Opens the list through the base class, builds a fragment file from it and hands that file any
 * opener made for the list's directory. Fragments resolve through inner_, so this opener must
 * outlive the files it returns.
 */
#include "system/file/s_fragment_file_opener.h"

#include "system/file/s_fragment_file.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SFragmentFileOpener, "SSystem::SFragmentFileOpener",
                            SSystem::SOffsetFileOpener)

namespace SSystem {

// The base class and inner_ share the parent, but only the base may own it, so it is deleted once.
SFragmentFileOpener::SFragmentFileOpener(SFileOpener *parent, bool ownsParent, int64_t cacheLimit)
    : SOffsetFileOpener(L"", L'/', parent, ownsParent),
      inner_(L"", L'/', parent, false),
      cacheLimit_(cacheLimit) {}

SFragmentFileOpener::~SFragmentFileOpener() = default;

SFileInterface *SFragmentFileOpener::OpenFile(const wchar_t *path, uint64_t flags) {
  SFileInterface *list = SOffsetFileOpener::OpenFile(path, flags);
  if (list == nullptr) return nullptr;
  auto *file = new SFragmentFile();
  SString directory = SString(path).GetFileDirectoryPart(L'\\');
  // Passing this opener instead would load each fragment as another list, because OpenFile is
  // overridden here.
  SFileOpener *fragments = &inner_;
  SOffsetFileOpener *own = nullptr;
  const bool bare = directory.GetLength() == 0 ||
                    (directory.GetLength() == 1 && (directory[0] == u'/' || directory[0] == u'\\'));
  if (!bare) fragments = own = new SOffsetFileOpener(directory.GetWideCharArray(), L'/', &inner_, false);
  const int32_t result = file->LoadFragmentList(list, fragments, false);
  delete list;
  // The directory opener lives as long as the fragment file and all its duplicates.
  file->AdoptOpener(own);
  // Tested only after the adoption, so deleting a failed file also disposes of the directory
  // opener.
  if (result != 0) {
    delete file;
    return nullptr;
  }
  file->SetCacheLimit(cacheLimit_);
  return file;
}

}  // namespace SSystem
