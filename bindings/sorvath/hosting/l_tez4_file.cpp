/*
 * Presents one owned engine file through Sorvath's file and directory interfaces, translating
 * paths, open modes, names and file states on the way. The methods tolerate a null engine file.
 * Path operations of the engine report success as 0, which becomes true here. Opened and
 * duplicated files come back in adapters of their own, each owning its engine object.
 */
#include "bindings/sorvath/hosting/l_tez4_file.h"

#include "bindings/sorvath/hosting/engine_file_flags.h"
#include "bindings/sorvath/hosting/file_state_conversion.h"
#include "system/file/s_file.h"
#include "system/file/s_replacing_stream.h"
#include "system/string/s_string_array.h"

namespace Sorvath {

namespace {

void AppendNames(std::vector<LString> &names, const SSystem::SStringArray &found) {
  for (uint32_t i = 0; i < found.GetLength(); ++i) {
    const SSystem::SString *name = found[i];
    // A null or unset name still adds an empty entry, so as many names are added as the engine
    // found.
    LString text;
    if (name != nullptr && !name->IsNull()) {
      // A pair of units is one character, as names are everywhere on the Sorvath side; a
      // lone unit stays itself, so the name still opens what it named.
      text.FromUtf16(reinterpret_cast<const uint16_t *>(name->GetText()), name->GetLength());
    }
    names.push_back(std::move(text));
  }
}

}  // namespace

LTez4File::~LTez4File() {
  delete m_pFile;
  m_pFile = nullptr;
}

std::shared_ptr<LPureFile> LTez4File::Wrap(SSystem::SFileInterface *file) {
  if (file == nullptr) return nullptr;
  return std::make_shared<LTez4File>(file);
}

uint64_t LTez4File::Read(void *buf, uint64_t bytes) { return m_pFile ? m_pFile->Read(buf, bytes) : 0; }

uint64_t LTez4File::Write(const void *buf, uint64_t bytes) {
  return m_pFile ? m_pFile->Write(buf, bytes) : 0;
}

bool LTez4File::Close(bool stillHeld) {
  // Only a replacing stream has something to commit. Any other file, null included, reports
  // success and stays open until the adapter is destroyed.
  auto *stream = dynamic_cast<SSystem::SReplacingStream *>(m_pFile);
  if (stream == nullptr) return true;
  return stillHeld ? stream->Keep() : stream->Close();
}

void LTez4File::Seek(int64_t pos) {
  if (m_pFile) m_pFile->Seek(pos, SSystem::SeekBegin);
}

void LTez4File::Skip(int64_t bytes) {
  if (m_pFile) m_pFile->Seek(bytes, SSystem::SeekCurrent);
}

// Any open engine file counts as seekable; no trial seek is made.
bool LTez4File::IsSeekable() const { return m_pFile != nullptr && m_pFile->IsOpen(); }

int64_t LTez4File::GetPosition() const { return m_pFile ? static_cast<int64_t>(m_pFile->GetPosition()) : 0; }

// The -1 tells a missing engine file from an empty one, whose length is 0; GetPosition makes no
// such difference.
int64_t LTez4File::GetLength() const { return m_pFile ? static_cast<int64_t>(m_pFile->GetLength()) : -1; }

void LTez4File::Truncate() {
  if (m_pFile) m_pFile->SetEndOfFile();
}

LString LTez4File::GetFilePath() const {
  // Only an engine object that answers as an SFile has a path; other kinds of stream give an empty
  // string.
  auto *file = m_pFile ? static_cast<SSystem::SFile *>(m_pFile->DynamicCast(BSL_RUNTIME_CLASS(SSystem::SFile)))
                       : nullptr;
  if (file == nullptr || file->GetPath().IsNull()) return LString();
  LString path;
  path.FromUtf16(reinterpret_cast<const uint16_t *>(file->GetPath().GetText()), file->GetPath().GetLength());
  return path;
}

// The result is this same object, so it is valid only as long as the adapter lives. The cast is
// needed because a const method hands out a mutable directory.
LDirectory *LTez4File::GetDirectory() const { return const_cast<LTez4File *>(this); }

std::shared_ptr<LPureFile> LTez4File::OpenFile(const char32_t *path, uint32_t mode) {
  if (m_pFile == nullptr) return nullptr;
  return Wrap(m_pFile->OpenFile(EnginePath(path), EngineFlagsOfMode(mode)));
}

std::shared_ptr<LDirectory> LTez4File::Duplicate() const {
  SSystem::SFileInterface *copy = m_pFile ? m_pFile->Duplicate() : nullptr;
  if (copy == nullptr) return nullptr;
  // Wrap does not fit here, since it returns an LPureFile pointer and the caller needs an
  // LDirectory.
  return std::make_shared<LTez4File>(copy);
}

bool LTez4File::QueryFileState(LFileState *state, const char32_t *path) {
  if (m_pFile == nullptr || state == nullptr) return false;
  SSystem::FileStatus status{};
  // On failure *state keeps its earlier contents, as the conversion runs only after the engine
  // returned 0.
  if (m_pFile->GetFileStatus(EnginePath(path), status) != 0) return false;
  FileStateOfStatus(status, *state);
  return true;
}

void LTez4File::ListFiles(std::vector<LString> &names, const char32_t *path) {
  if (m_pFile == nullptr) return;
  // Two separate arrays let directories come before files in the result; both are appended to
  // whatever names already holds.
  SSystem::SStringArray directories;
  SSystem::SStringArray files;
  m_pFile->EnumerateDirectories(directories, EnginePath(path));
  m_pFile->EnumerateFiles(files, EnginePath(path));
  AppendNames(names, directories);
  AppendNames(names, files);
}

bool LTez4File::DeleteFile(const char32_t *path) {
  return m_pFile != nullptr && m_pFile->DeleteFile(EnginePath(path)) == 0;
}

bool LTez4File::RenameFile(const char32_t *pathOld, const char32_t *pathNew) {
  return m_pFile != nullptr && m_pFile->RenameFile(EnginePath(pathOld), EnginePath(pathNew)) == 0;
}

bool LTez4File::CreateDirectory(const char32_t *path) {
  return m_pFile != nullptr && m_pFile->CreateDirectory(EnginePath(path), 0) == 0;
}

bool LTez4File::DeleteDirectory(const char32_t *path) {
  return m_pFile != nullptr && m_pFile->RemoveDirectory(EnginePath(path)) == 0;
}

}  // namespace Sorvath
