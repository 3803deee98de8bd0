/*
 * Lets the engine read, write and list files through a shared Sorvath file. Stream calls go
 * straight to that file, while calls that take a path go to the directory the file belongs to,
 * with paths and open flags converted on the way. Without a file, or without a directory for the
 * path calls, the answer is null, false, 0, status 1 or an empty list.
 */
#include "bindings/sorvath/hosting/s_sorvath_file.h"

#include <vector>

#include "bindings/sorvath/hosting/engine_file_flags.h"
#include "bindings/sorvath/hosting/file_state_conversion.h"
#include "sorvath/stdlib/file/l_file_state.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "sorvath/text/l_directory.h"
#include "sorvath/text/l_pure_file.h"
#include "system/string/s_string_array.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::SSorvathFile, "Sorvath::SSorvathFile", SSystem::SFileInterface)

namespace Sorvath {

SSorvathFile::~SSorvathFile() = default;

SSystem::SFileInterface *SSorvathFile::OpenFile(const wchar_t *path, uint64_t flags) {
  LDirectory *directory = m_pFile ? m_pFile->GetDirectory() : nullptr;
  if (directory == nullptr) return nullptr;
  // The new wrapper shares ownership of the opened file, and a failed open gives null rather than
  // a wrapper around nothing.
  std::shared_ptr<LPureFile> opened = directory->OpenFile(SorvathPath(path), ModeOfEngineFlags(flags));
  return opened ? new SSorvathFile(std::move(opened)) : nullptr;
}

bool SSorvathFile::IsExisting(const wchar_t *path) {
  LDirectory *directory = m_pFile ? m_pFile->GetDirectory() : nullptr;
  return directory != nullptr && directory->IsExisting(SorvathPath(path));
}

int32_t SSorvathFile::GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) {
  LDirectory *directory = m_pFile ? m_pFile->GetDirectory() : nullptr;
  // Status 1 means failure and 0 success; on failure the caller's status is left untouched.
  if (directory == nullptr) return 1;
  LFileState state;
  if (!directory->QueryFileState(&state, SorvathPath(path))) return 1;
  StatusOfFileState(state, status);
  return 0;
}

void SSorvathFile::ListEntries(SSystem::SStringArray &names, const wchar_t *path, bool directories) {
  // Cleared before the directory check, so old names do not survive a listing that finds nothing.
  names.RemoveBetween(0, names.GetLength());
  LDirectory *directory = m_pFile ? m_pFile->GetDirectory() : nullptr;
  if (directory == nullptr) return;
  std::vector<LString> entries;
  directory->ListFiles(entries, SorvathPath(path));
  for (const LString &name : entries) {
    // The state is queried by the joined path, but the list receives the bare entry name.
    const LString joined = LURLSchemer::CatenatePath(SorvathPath(path), name.c_str(), U'/');
    LFileState state;
    if (!directory->QueryFileState(&state, joined.c_str())) continue;
    // An entry whose state carries no attributes cannot be sorted as file or directory, so it
    // appears in neither list.
    if ((state.fields & LFileState::stateHasAttribute) == 0) continue;
    if (((state.attributes & LFileState::attrDirectory) != 0) != directories) continue;
    SSystem::SString text;
    text.AssignWide(EnginePath(name.c_str()));
    names.AddCopy(text);
  }
}

void SSorvathFile::EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) {
  ListEntries(files, path, false);
}

void SSorvathFile::EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) {
  ListEntries(directories, path, true);
}

SSystem::SFileInterface *SSorvathFile::Duplicate() { return new SSorvathFile(m_pFile); }

uint64_t SSorvathFile::Read(void *buffer, uint64_t count) { return m_pFile ? m_pFile->Read(buffer, count) : 0; }

uint64_t SSorvathFile::Write(const void *buffer, uint64_t count) {
  return m_pFile ? m_pFile->Write(buffer, count) : 0;
}

// A file that is present but not seekable counts as not open.
bool SSorvathFile::IsOpen() { return m_pFile && m_pFile->IsSeekable(); }

uint64_t SSorvathFile::GetLength() { return m_pFile ? static_cast<uint64_t>(m_pFile->GetLength()) : 0; }

uint64_t SSorvathFile::Seek(int64_t offset, int32_t origin) {
  if (!m_pFile) return 0;
  switch (origin) {
    case SSystem::SeekBegin: m_pFile->Seek(offset); break;
    case SSystem::SeekCurrent: m_pFile->Skip(offset); break;
    // The offset is added to the length: -4 on a 10-byte file seeks to 6.
    case SSystem::SeekEnd: m_pFile->Seek(m_pFile->GetLength() + offset); break;
    default: break;
  }
  // Read back from the file, so an unknown origin moves nothing and gives the present position.
  return static_cast<uint64_t>(m_pFile->GetPosition());
}

uint64_t SSorvathFile::GetPosition() { return m_pFile ? static_cast<uint64_t>(m_pFile->GetPosition()) : 0; }

int32_t SSorvathFile::SetEndOfFile() {
  if (m_pFile) m_pFile->Truncate();
  return 0;
}

}  // namespace Sorvath
