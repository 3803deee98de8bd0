/*
 * Carries out script file operations on the host's file system. An operation first turns its path
 * into a system path through SystemPath, which asks ConfinePath for the wanted access and fails
 * outside the roots; the system call or link-refusing helper gets that result, not the script's
 * text. OpenFile has two ways out: a staged file for create with write, a plain descriptor for the
 * rest. Failures come back as null, false or an unchanged list, with no exception.
 */
#include "sorvath/stdlib/file/l_std_file_directory.h"

#include <ctime>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sorvath/stdlib/file/file_roots.h"
#include "sorvath/stdlib/file/l_file_state.h"
#include "sorvath/stdlib/file/l_replacing_file.h"
#include "sorvath/stdlib/file/l_std_file.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "system/file/link_free_path.h"
#include "system/file/s_replacing_file.h"
#include "system/file/s_replacing_stream.h"

namespace Sorvath {

namespace {

// Null becomes the empty path, and "a\b" becomes "a/b", so later steps meet one kind of separator.
LString SlashedPath(const char32_t *path) {
  std::u32string text = path == nullptr ? std::u32string() : std::u32string(path);
  for (char32_t &c : text) {
    if (c == U'\\') c = U'/';
  }
  return LString(std::move(text));
}

// The system's name for a script path, or false when it lies outside the roots.
bool SystemPath(const char32_t *path, bool forWrite, std::string &out) {
  std::string utf8;
  SlashedPath(path).ToUtf8(utf8);
  return ConfinePath(utf8, forWrite, out);
}

// The flag is set only when the conversion works, so a date whose flag is missing was not filled
// in. The struct tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is stored
// as 2024 and 1.
void FillDate(LDateTime &date, time_t seconds, uint32_t flag, uint32_t &fields) {
  struct tm parts {};
  if (localtime_r(&seconds, &parts) == nullptr) return;
  fields |= flag;
  date.year = static_cast<int16_t>(parts.tm_year + 1900);
  date.month = static_cast<uint8_t>(parts.tm_mon + 1);
  date.day = static_cast<uint8_t>(parts.tm_mday);
  date.week = static_cast<uint8_t>(parts.tm_wday);
  date.hour = static_cast<uint8_t>(parts.tm_hour);
  date.minute = static_cast<uint8_t>(parts.tm_min);
  date.second = static_cast<uint8_t>(parts.tm_sec);
  date.msec = 0;
  date.usec = 0;
}

}  // namespace

std::shared_ptr<LPureFile> LStdFileDirectory::OpenFile(const char32_t *path, uint32_t mode) {
  const bool reads = (mode & LPureFile::modeRead) != 0;
  const bool writes = (mode & LPureFile::modeWrite) != 0;
  const bool creates = (mode & LPureFile::modeCreateFlag) != 0;
  // A mode without permission bits means 0644: the owner writes, everyone reads.
  const mode_t permission = (mode & LPureFile::modePermissionMask) != 0 ? (mode & 0x1ff) : 0644;
  const int access = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  LString slashed = SlashedPath(path);
  // The parent folders have to exist before the file is opened. Their result is not looked at
  // here, since a missing folder makes the open itself fail.
  if (creates && (mode & LPureFile::modeCreateDirsFlag) != 0) {
    MakeDirectories(LURLSchemer::GetDirectoryOf(slashed.Text().c_str()).Text().c_str());
  }
  std::string system;
  // Creating counts as writing even when the mode only reads, because it adds an entry to the
  // folder.
  if (!SystemPath(slashed.Text().c_str(), writes || creates, system)) return nullptr;
  // A file written anew replaces its target only when it closes: until then (and when a write
  // fails) the target keeps its previous bytes. One written without create changes it in place.
  if (creates && writes) {
    auto stream = std::make_unique<SSystem::SReplacingStream>(system, false, false);
    if (!stream->IsOpen()) return nullptr;
    stream->SetPermissions(permission);
    return std::make_shared<LReplacingFile>(std::move(stream), std::move(slashed), this);
  }
  // The flags hold no O_TRUNC, so an existing file keeps its bytes on this way.
  int fd = SSystem::OpenWithoutLinks(system, access | (creates ? O_CREAT : 0), permission, false);
  // The test for a negative descriptor stands after this step, so it covers a failed open as well
  // as a refusal.
  if (IsInWritableFileRoot(system)) fd = SSystem::RefuseSecondName(fd);
  if (fd < 0) return nullptr;
  return std::make_shared<LStdFile>(fd, std::move(slashed), mode, this);
}

bool LStdFileDirectory::ReplaceFile(const char32_t *path, const void *bytes, uint64_t size) {
  std::string system;
  if (!SystemPath(path, true, system)) return false;
  return SSystem::SReplacingFile(system).CommitBytes(bytes, size);
}

// The class adds no fields of its own, so a new object serves as the copy.
std::shared_ptr<LDirectory> LStdFileDirectory::Duplicate() const {
  return std::make_shared<LStdFileDirectory>();
}

bool LStdFileDirectory::QueryFileState(LFileState *state, const char32_t *path) {
  return StatFile(state, path);
}

bool LStdFileDirectory::StatFile(LFileState *state, const char32_t *path) {
  std::string system;
  struct stat info {};
  if (!SystemPath(path, false, system) || stat(system.c_str(), &info) != 0) return false;
  // A null state asks only whether the path is inside the roots and exists.
  if (state == nullptr) return true;
  // Assigned before the dates, because FillDate adds its flags to this value.
  state->fields = LFileState::stateHasAttribute | LFileState::stateHasFileSize;
  state->attributes = info.st_mode & 0x1ff;
  if (S_ISDIR(info.st_mode)) state->attributes |= LFileState::attrDirectory;
  state->fileSizeInBytes = static_cast<uint64_t>(info.st_size);
  FillDate(state->dateModified, info.st_mtime, LFileState::stateHasModifiedDate, state->fields);
  FillDate(state->dateCreated, info.st_ctime, LFileState::stateHasCreatedDate, state->fields);
  FillDate(state->dateAccessed, info.st_atime, LFileState::stateHasAccessedDate, state->fields);
  return true;
}

// Appends to the list without clearing it. Names arrive in readdir's order, unsorted, with "." and
// ".." not filtered out.
void LStdFileDirectory::ListFiles(std::vector<LString> &names, const char32_t *path) {
  std::string system;
  if (!SystemPath(path, false, system)) return;
  DIR *folder = opendir(system.c_str());
  if (folder == nullptr) return;
  while (const dirent *entry = readdir(folder)) {
    LString name;
    name.FromUtf8(std::string(entry->d_name));
    names.push_back(std::move(name));
  }
  closedir(folder);
}

bool LStdFileDirectory::DeleteFile(const char32_t *path) {
  std::string system;
  return SystemPath(path, true, system) && SSystem::RemoveEntryWithoutLinks(system) == 0;
}

// Both paths need write access, as a rename takes an entry from one folder and adds one to
// another.
bool LStdFileDirectory::RenameFile(const char32_t *pathOld, const char32_t *pathNew) {
  std::string from;
  std::string to;
  return SystemPath(pathOld, true, from) && SystemPath(pathNew, true, to) &&
         SSystem::RenameWithoutLinks(from, to) == 0;
}

bool LStdFileDirectory::CreateDirectory(const char32_t *path) { return MakeDirectories(path); }

bool LStdFileDirectory::DeleteDirectory(const char32_t *path) {
  std::string system;
  return SystemPath(path, true, system) && SSystem::RemoveFolderWithoutLinks(system) == 0;
}

// Walks the separators from left to right, so a parent is made before its child: "a/b/c" tries
// "a", then "a/b", and the last call makes "a/b/c". Starting at 1 keeps a leading slash from
// giving an empty prefix; doubled separators and one after a colon are passed over too.
bool LStdFileDirectory::MakeDirectories(const char32_t *path) {
  const std::u32string text = path == nullptr ? std::u32string() : std::u32string(path);
  auto separator = [](char32_t c) { return c == U'/' || c == U'\\'; };
  for (size_t i = 1; i < text.size(); ++i) {
    if (!separator(text[i]) || separator(text[i - 1]) || text[i - 1] == U':') continue;
    const std::u32string prefix = text.substr(0, i);
    LFileState scratch;
    // StatFile asks for read access only, so a parent that exists but may not be written is
    // stepped over.
    if (!StatFile(&scratch, prefix.c_str())) MakeDirectory(prefix.c_str());
  }
  return MakeDirectory(text.c_str());
}

bool LStdFileDirectory::MakeDirectory(const char32_t *path) {
  std::string system;
  // 0777 less the umask: the folder must stay searchable for the files made in it.
  return SystemPath(path, true, system) && SSystem::MakeFolderWithoutLinks(system, 0777) == 0;
}

}  // namespace Sorvath
