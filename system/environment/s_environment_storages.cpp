// File storages, archives and game-file lists of the environment: the "file" and "archive"
// sections, the opener factories and the check of a local game file against its entry.
#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <memory>
#include <string>

#include "system/environment/configuration_values.h"
#include "system/environment/s_environment.h"
#include "system/file/crc32_context.h"
#include "system/file/archive_services.h"
#include "system/file/native_path_text.h"
#include "system/file/s_file.h"
#include "system/file/s_fragment_file.h"
#include "system/file/s_fragment_file_opener.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_standard_file_opener.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/platform/trace.h"

namespace SSystem {

namespace {

constexpr uint64_t kReadFlags = 0x12;
// Files are checksummed in blocks of this many bytes, so memory use does not grow with the size of
// an archive.
constexpr uint64_t kCrcBlock = 65536;

// Opens a file for reading through the current environment, else the process-wide default
// opener, else a plain file inside the host's folders.
SFileInterface *OpenForReading(const wchar_t *path) {
  // The pointer is loaded once into a local, so the null test and the call see the same
  // environment even if another thread changes the global in between.
  if (SEnvironmentInterface *environment = CurrentEnvironment.load()) {
    if (SFileInterface *file = environment->OpenFile(path, kReadFlags)) return file;
  }
  if (SFileOpener *opener = DefaultFileOpener.load()) {
    if (SFileInterface *file = opener->OpenFile(path, kReadFlags)) return file;
  }
  return OpenConfinedNativeFile(path, kReadFlags);
}

}  // namespace

// Without fragments the plain directory opener is returned and cacheLimit is not used; with them
// the directory opener becomes the base of a fragment opener. ReadFragmentFiles hands the result
// to AddOpener, which takes ownership.
SFileOpener *SEnvironment::CreateFileOpener(const wchar_t *directory, bool withFragments,
                                            int64_t cacheLimit) {
  SOffsetFileOpener *base = GetVirtualURLOpener().CreateOffsetOpener(directory, L'/');
  if (!withFragments) return base;
  return new SFragmentFileOpener(base, true, cacheLimit);
}

// Mounts the section's directory at once, then queues one entry for each "file" child. The queued
// files are checked and fetched later by PrepareGameFiles, so a mounted directory may still lack
// some of them.
void SEnvironment::ReadFragmentFiles(const SXMLDocument &section) {
  SString path = section.GetAttrString(L"path");
  SString id = section.GetAttrString(L"id");
  const bool fragment = GetAttrFlag(section, L"fragment");
  const int64_t cacheLimit = fragment ? section.GetAttrInteger(L"fragment_cache", -1) : -1;
  ExpandEnvironmentStrings(path);
  // A missing id is passed on as null and not as an empty name, hence the separate IsNull test
  // when the opener is added.
  const std::wstring idText = id.GetWideCharArray() != nullptr ? id.GetWideCharArray() : L"";
  if (SFileOpener *opener = CreateFileOpener(path.GetWideCharArray(), fragment, cacheLimit)) {
    AddOpener(opener, id.IsNull() ? nullptr : idText.c_str(), nullptr);
  }
  for (uint32_t i = 0; i < section.GetChildCount(); ++i) {
    const SXMLDocument *child = section.GetChildAt(i);
    if (!IsXmlTag(child, L"file")) continue;
    auto entry = std::make_unique<GameFileEntry>();
    entry->id = id;
    entry->sourcePath = child->GetAttrString(L"path");
    ExpandEnvironmentStrings(entry->sourcePath);
    entry->displayName = child->GetAttrString(L"display_name");
    SString name = FileNameOf(entry->sourcePath);
    // The local copy keeps just the file name of its source: with path "data", a source
    // "disc\sub\a.bin" is stored as "data\a.bin". Two sources with the same file name in one
    // section would therefore share one local path.
    entry->localPath = path.CombinePath(name.GetWideCharArray(), L'\\');
    entry->crc = static_cast<uint32_t>(child->GetAttrHexInteger(L"crc", 0));
    entry->size = child->GetAttrInteger(L"size", 0);
    // Unlike NewGameFileEntry, this does not mark the entry as an archive, and the mounting loop
    // of PrepareGameFiles passes over entries without that mark.
    gameFiles_.push_back(std::move(entry));
  }
}

// An archive section takes one of three ways. Without a "download" attribute or "file" child it is
// opened and mounted here. With one of them it becomes an entry in gameFiles_, mounted later by
// PrepareGameFiles. With load_dynamic as well it is registered in dynamicArchives_ and mounted
// here only if the local copy passes the quick check.
void SEnvironment::ReadArchives(const SXMLDocument &section) {
  SString path = section.GetAttrString(L"path");
  SString id = section.GetAttrString(L"id");
  SString key = section.GetAttrString(L"key");
  SString defaultDirectory = section.GetAttrString(L"default_dir");
  const bool fragment = GetAttrFlag(section, L"fragment");
  // A dynamic archive is looked up by id later, so load_dynamic has no effect on a section without
  // one.
  const bool loadDynamic = id.GetLength() != 0 && GetAttrFlag(section, L"load_dynamic");
  const bool decrypt32 = GetAttrFlag(section, L"encrypt32");
  const int64_t cacheCount = fragment ? section.GetAttrInteger(L"fragment_cache", -1) : -1;
  ExpandEnvironmentStrings(path);
  const std::wstring idText = id.GetWideCharArray() != nullptr ? id.GetWideCharArray() : L"";
  const wchar_t *idArg = id.IsNull() ? nullptr : idText.c_str();

  GameFileEntry *entry = nullptr;
  const SString *download = section.FindAttrText(L"download");
  const SXMLDocument *fileChild = section.FindElement(SXMLDocument::xmlTag, L"file");
  // A second section with an id already registered reuses the first entry and keeps its values;
  // only the default directory is set again further down.
  auto findDynamic = [&]() -> GameFileEntry * {
    for (auto &candidate : dynamicArchives_) {
      if (SameUnits(candidate->id, id)) return candidate.get();
    }
    return nullptr;
  };
  if (download != nullptr) {
    SString displayName = section.GetAttrString(L"display_name");
    const bool updatable = GetAttrFlag(section, L"updatable");
    if (loadDynamic) {
      entry = findDynamic();
      if (entry == nullptr) {
        auto created = std::make_unique<GameFileEntry>();
        created->fromDownload = created->isArchive = created->isDynamic = true;
        created->updatable = updatable;
        created->decrypt32 = decrypt32;
        created->id = id;
        created->download = *download;
        created->localPath = path;
        created->key = key;
        created->displayName = displayName;
        // The pointer is taken before the move. It stays valid as the vector grows, because the
        // entry itself lives on the heap and only its unique_ptr is moved.
        entry = created.get();
        dynamicArchives_.push_back(std::move(created));
      }
    } else {
      SString downloadText(*download);
      entry = AddDownloadFile(idArg, displayName.GetWideCharArray(), path.GetWideCharArray(),
                              downloadText.GetWideCharArray(), key.GetWideCharArray(), updatable,
                              decrypt32);
      // Null means that the id already belongs to an opener or a queued entry; the whole section
      // is then dropped and the earlier one stays in force.
      if (entry == nullptr) return;
    }
  } else if (fileChild != nullptr) {
    SString displayName = section.GetAttrString(L"display_name");
    SString sourcePath = fileChild->GetAttrString(L"path");
    const uint32_t crc = static_cast<uint32_t>(fileChild->GetAttrHexInteger(L"crc", 0));
    const int64_t size = fileChild->GetAttrInteger(L"size", 0);
    if (loadDynamic) {
      entry = findDynamic();
      if (entry == nullptr) {
        auto created = std::make_unique<GameFileEntry>();
        created->decrypt32 = decrypt32;
        created->isArchive = created->isDynamic = true;
        created->id = id;
        created->sourcePath = sourcePath;
        ExpandEnvironmentStrings(created->sourcePath);
        created->localPath = path;
        created->key = key;
        created->displayName = displayName;
        created->crc = crc;
        created->size = size;
        entry = created.get();
        dynamicArchives_.push_back(std::move(created));
      }
    } else {
      entry = AddCopyFile(idArg, displayName.GetWideCharArray(), path.GetWideCharArray(),
                          sourcePath.GetWideCharArray(), key.GetWideCharArray(), crc, size, decrypt32);
      if (entry == nullptr) return;
    }
  }
  if (entry != nullptr) {
    entry->defaultDirectory = defaultDirectory;
    const bool mustPrepare = VerifyGameFile(*entry, true, nullptr);
    // Entries in gameFiles_ always stop here, since PrepareGameFiles will mount them after its own
    // check. A dynamic entry goes on to be mounted when its copy is good; otherwise it waits for
    // LoadDynamicArchive to queue it.
    if (!entry->isDynamic || mustPrepare) return;
  }
  SString keyCopy(key);
  SFileOpener *archive = OpenArchive(path.GetWideCharArray(), keyCopy.GetWideCharArray(), fragment,
                                     cacheCount, decrypt32);
  if (archive != nullptr) {
    const std::wstring directoryText =
        defaultDirectory.GetWideCharArray() != nullptr ? defaultDirectory.GetWideCharArray() : L"";
    AddOpener(archive, idArg, defaultDirectory.IsNull() ? nullptr : directoryText.c_str());
  }
}

// Builds the archive in layers: the raw file, optionally joined from fragments, optionally
// decrypted, then the archive reader on top. `file` is the current top layer and is owned here
// until it is passed to a service. After that it is not deleted here even when the service returns
// null, so a service must take ownership on failure too.
SFileOpener *SEnvironment::OpenArchive(const wchar_t *path, const wchar_t *key, bool fragment,
                                       int64_t fragmentCacheCount, bool decrypt32) {
  const std::string pathText = PathToUTF8(path);
  SFileInterface *file = OpenForReading(path);
  if (file == nullptr) {
    Trace("failed to open archive %s\n", pathText.c_str());
    return nullptr;
  }
  const uint64_t startMicroseconds = SDL_GetTicksNS() / 1000;
  if (fragment) {
    SString directory = SString(path).GetFileDirectoryPart(L'\\');
    SOffsetFileOpener *directoryOpener = nullptr;
    // Directory openers are shared by all fragmented archives of one directory and owned by the
    // environment, because a fragment file goes on using its opener after this method returns. The
    // second test lets two empty directories match.
    for (const auto &opener : fragmentDirectoryOpeners_) {
      if (SameUnits(opener->GetOwnBasePath(), directory) ||
          (directory.GetLength() == 0 && opener->GetOwnBasePath().GetLength() == 0)) {
        directoryOpener = opener.get();
        break;
      }
    }
    if (directoryOpener == nullptr) {
      fragmentDirectoryOpeners_.push_back(std::make_unique<SOffsetFileOpener>(
          directory.GetWideCharArray(), L'/', new SStandardFileOpener(), true));
      directoryOpener = fragmentDirectoryOpeners_.back().get();
    }
    auto *fragments = new SFragmentFile();
    const int32_t result = fragments->LoadFragmentList(file, directoryOpener, false);
    // The list file is needed only while the fragments are loaded, so it is freed on success and
    // failure alike; the fragment file then takes its place as `file`.
    delete file;
    if (result != 0) {
      delete fragments;
      return nullptr;
    }
    // Zero or a negative value, such as the -1 used when no fragment_cache is given, leaves the
    // fragment file's own limit untouched.
    if (fragmentCacheCount > 0) fragments->SetCacheLimit(fragmentCacheCount);
    file = fragments;
  }
  const ArchiveServices services = GetArchiveServices();
  if (decrypt32) {
    if (services.openDecrypt32 == nullptr) {
      delete file;
      return nullptr;
    }
    file = services.openDecrypt32(file, GetArchiveKey());
    if (file == nullptr) return nullptr;
  }
  SFileOpener *archive = nullptr;
  if (services.openArchive != nullptr) {
    archive = services.openArchive(file, key);
  } else {
    delete file;
  }
  if (archive == nullptr) {
    Trace("failed to open archive %s\n", pathText.c_str());
    return nullptr;
  }
  // Both times are in whole microseconds, so a difference of 2500 is printed as 2.5 ms.
  const double elapsed = static_cast<double>(SDL_GetTicksNS() / 1000 - startMicroseconds) / 1000.0;
  Trace("open archive %s : %f [ms]\n", pathText.c_str(), elapsed);
  return archive;
}

// Returns true when the file must be fetched: it cannot be opened, has the wrong length or does
// not match its checksum. False means good, but also cancelled, so a caller that passes `progress`
// must test IsCanceled before it relies on the result.
bool SEnvironment::VerifyGameFile(GameFileEntry &entry, bool quick, SProgressiveUserInterface *progress) {
  SString localPath(entry.localPath);
  SFileInterface *file = OpenForReading(localPath.GetWideCharArray());
  if (file == nullptr) return true;
  if (progress != nullptr) {
    SString text = entry.displayName.GetLength() != 0 ? entry.displayName : FileNameOf(entry.localPath);
    text += L" ...";
    progress->SetMessage(text.GetWideCharArray());
  }
  // Length and checksum are those of the decrypted content. FetchGameFiles likewise sums the bytes
  // before they are encrypted, so both sides compare the same data.
  if (entry.decrypt32) {
    const ArchiveServices services = GetArchiveServices();
    if (services.openDecrypt32 == nullptr) {
      delete file;
      return true;
    }
    file = services.openDecrypt32(file, GetArchiveKey());
    if (file == nullptr) return true;
  }
  std::unique_ptr<SFileInterface> owned(file);
  const uint64_t length = file->GetLength();
  // The sign is tested first because a size of -1 would turn into a huge unsigned number in the
  // cast.
  if (entry.size < 0 || length != static_cast<uint64_t>(entry.size)) return true;
  if (quick) {
    const SXMLDocument *record = FindDownloadedFile(localPath.GetWideCharArray());
    // The quick check compares the recorded checksum and does not read the file. A missing crc
    // attribute has to be tested separately, since its default of 0 would match an entry whose
    // checksum is 0.
    return record == nullptr || record->FindAttrText(L"crc") == nullptr ||
           static_cast<uint32_t>(record->GetAttrHexInteger(L"crc", 0)) != entry.crc;
  }
  // With no check pending, the matching length is enough. CheckGameFiles sets the flag when the
  // record differs from the entry, and FetchGameFiles sets it after writing a file, so changed
  // files do get read in full.
  if (!entry.crcCheckPending) {
    entry.verified = true;
    return false;
  }
  std::unique_ptr<uint8_t[]> block(new uint8_t[kCrcBlock]);
  MovenaCL::CRC32Context crc;
  uint64_t done = 0;
  file->Seek(0, SeekBegin);
  while (done < length) {
    // The last request is cut to what remains: 150000 bytes are asked for as 65536, 65536 and
    // 18928.
    const uint64_t got = file->Read(block.get(), std::min(kCrcBlock, length - done));
    // A file that ends early leaves the loop here instead of spinning; the checksum of the shorter
    // data then decides.
    if (got == 0) break;
    crc.UpdateCRC32(block.get(), got);
    done += got;
    if (progress != nullptr) {
      progress->SetStatus(static_cast<int64_t>(done >> 20), static_cast<int64_t>(length >> 20));
      if (progress->IsCanceled()) return false;
    }
  }
  if (crc.GetCRC32() != entry.crc) return true;
  // Cleared only after a match, so a file that failed is read in full again at the next check.
  entry.crcCheckPending = false;
  entry.verified = true;
  return false;
}

// Looks for the "file" record whose path equals `path`. The record stays owned by
// downloadedFiles_; it is returned as non-const because CheckGameFiles writes new values into it.
SXMLDocument *SEnvironment::FindDownloadedFile(const wchar_t *path) const {
  const SXMLDocument *downloaded = downloadedFiles_.FindElement(SXMLDocument::xmlTag, L"downloaded");
  if (downloaded == nullptr || path == nullptr) return nullptr;
  for (uint32_t i = 0; i < downloaded->GetChildCount(); ++i) {
    SXMLDocument *record = downloaded->GetChildAt(i);
    if (!IsXmlTag(record, L"file")) continue;
    const SString *recorded = record->FindAttrText(L"path");
    if (recorded != nullptr && SameUnits(*recorded, path)) return record;
  }
  return nullptr;
}

// Queues an archive whose source, checksum and size are not known yet. CheckGameFiles fills them
// in from the download record or from the description document that `download` names.
SEnvironment::GameFileEntry *SEnvironment::AddDownloadFile(const wchar_t *id, const wchar_t *displayName,
                                                           const wchar_t *localPath, const wchar_t *download,
                                                           const wchar_t *key, bool updatable, bool decrypt32) {
  std::unique_ptr<GameFileEntry> entry = NewGameFileEntry(id, displayName, localPath, key, decrypt32);
  if (entry == nullptr) return nullptr;
  entry->fromDownload = true;
  entry->updatable = updatable;
  entry->download.AssignWide(download);
  gameFiles_.push_back(std::move(entry));
  // The pointer is valid until PrepareGameFiles empties gameFiles_.
  return gameFiles_.back().get();
}

// Queues an archive whose checksum and size are given by the caller, so CheckGameFiles has nothing
// to look up for it.
SEnvironment::GameFileEntry *SEnvironment::AddCopyFile(const wchar_t *id, const wchar_t *displayName,
                                                       const wchar_t *localPath, const wchar_t *sourcePath,
                                                       const wchar_t *key, uint32_t crc, int64_t size,
                                                       bool decrypt32) {
  std::unique_ptr<GameFileEntry> entry = NewGameFileEntry(id, displayName, localPath, key, decrypt32);
  if (entry == nullptr) return nullptr;
  entry->crc = crc;
  entry->size = size;
  entry->sourcePath.AssignWide(sourcePath);
  ExpandEnvironmentStrings(entry->sourcePath);
  gameFiles_.push_back(std::move(entry));
  return gameFiles_.back().get();
}

// Makes the part that both kinds of archive entry share and returns it without queueing it; the
// caller completes the entry and appends it. Null means the name is taken. Entries without a name
// skip that test, so there may be several of them.
std::unique_ptr<SEnvironment::GameFileEntry> SEnvironment::NewGameFileEntry(const wchar_t *id,
                                                                            const wchar_t *displayName,
                                                                            const wchar_t *localPath,
                                                                            const wchar_t *key, bool decrypt32) {
  SString idText;
  idText.AssignWide(id);
  // A named entry may not shadow an opener or an earlier entry of that name.
  if (id != nullptr && id[0] != 0) {
    if (FindOpener(id) >= 0) return nullptr;
    for (const auto &existing : gameFiles_) {
      if (SameUnits(existing->id, idText)) return nullptr;
    }
  }
  auto entry = std::make_unique<GameFileEntry>();
  entry->isArchive = true;
  entry->decrypt32 = decrypt32;
  entry->id = idText;
  entry->displayName.AssignWide(displayName);
  entry->localPath.AssignWide(localPath);
  entry->key.AssignWide(key);
  return entry;
}

}  // namespace SSystem
