/*
 * Holds the process-wide default opener, null until one is stored, and the fallback answers: an
 * opener that does not override these requests reports 1 and leaves its arguments untouched.
 */
#include "system/file/s_file_opener.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SFileOpener, "SSystem::SFileOpener", SSystem::SObject)

namespace SSystem {

std::atomic<SFileOpener *> DefaultFileOpener{nullptr};

int32_t SFileOpener::DeleteFile(const wchar_t *) { return 1; }
int32_t SFileOpener::CreateDirectory(const wchar_t *, uint64_t) { return 1; }
int32_t SFileOpener::RemoveDirectory(const wchar_t *) { return 1; }
int32_t SFileOpener::RenameFile(const wchar_t *, const wchar_t *) { return 1; }
int32_t SFileOpener::GetFullPath(SString &, const wchar_t *) { return 1; }

}  // namespace SSystem
