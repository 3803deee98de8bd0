/*
 * Reads and writes an archive as a tree of nested chunks and hands out its entries as file
 * objects. Open loads or writes the root directory, and DescendDirectory and AscendDirectory then
 * move through the tree, keeping the chunk nesting, currentPath_ and currentDirectory_ in step.
 * Directories live in cache_, so the current directory and entry pointers are valid only while the
 * cache holds them. BeginWriteEntry starts an entry for reading or writing, Read and Write route
 * its bytes, and EndEntryLocked closes it. A writer stores each directory twice: first as a
 * placeholder, then in place with final offsets, sizes and checks.
 */
#include "media/mgl_archive_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "media/archive_alternative_keys.h"
#include "media/mgl_archive_ref_file.h"
#include "system/file/s_smart_file.h"
#include "system/string/s_string_array.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLArchiveFile, "OLBIN::MGLArchiveFile", SSystem::SChunkFile)

namespace OLBIN {

namespace {

using Lock = SSystem::SCriticalSection::ScopedLock;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Folds one unit for cache keys: A-Z gain 32 and a slash becomes a backslash, so "Data/BG" and
// "data\bg" meet as one key. Letters outside ASCII keep their case.
char16_t LowerUnit(uint32_t c) {
  return static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c == '/' ? '\\' : c);
}

// Writes the low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void StoreLittle32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Positions come from archive data and may exceed the signed range. Clamping to the largest
// int64_t keeps such a value from turning into a negative seek offset.
int64_t ToOffset(uint64_t position) {
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(position < limit ? position : limit);
}

// The bytes the file holds from `start` on: what bounds a raw entry whose recorded sizes
// (its own, its chunk's) run past the end of the archive.
uint64_t BytesAfter(SSystem::SFileInterface &file, uint64_t start) {
  // A start at or past the end gives 0; a plain subtraction would wrap to a huge length.
  const uint64_t length = file.GetLength();
  return start < length ? length - start : 0;
}

}  // namespace

MGLArchiveFile::~MGLArchiveFile() { Close(); }

// A null key is kept as an empty string. Only OpenFile's decoding of coded entries uses this
// stored key; BeginWriteEntry works with the key passed to it.
void MGLArchiveFile::SetKeyString(const wchar_t *key) {
  Lock lock(&lock_);
  keyString_.AssignWide(key != nullptr ? key : L"");
}

void MGLArchiveFile::AddAlternativeKey(const wchar_t *key, const wchar_t *alternative) {
  // The qualified name is needed: unqualified, the call would find this member again and recurse.
  OLBIN::AddAlternativeKey(key, alternative);
}

// Makes the cache key of a caller's path: "Data/BG/" becomes "data\bg". One trailing separator is
// dropped, and null or empty input gives the empty key, which is the root's.
std::u16string MGLArchiveFile::NormalizePath(const wchar_t *path) {
  std::u16string normalized;
  if (path == nullptr) return normalized;
  for (const wchar_t *p = path; *p != 0; ++p) normalized.push_back(LowerUnit(static_cast<uint32_t>(*p)));
  if (!normalized.empty() && normalized.back() == u'\\') normalized.pop_back();
  return normalized;
}

// Must fold exactly as NormalizePath does, since keys stored through this method are looked up
// through that one.
std::u16string MGLArchiveFile::LowerPath(const SSystem::SString &path) {
  std::u16string lower;
  for (uint32_t i = 0; i < path.GetLength(); ++i) lower.push_back(LowerUnit(path.GetText()[i]));
  return lower;
}

MGLArchiveFile::Directory *MGLArchiveFile::Cached(const std::u16string &path) const {
  auto it = cache_.find(path);
  return it != cache_.end() ? it->second.get() : nullptr;
}

// Takes ownership and returns the plain pointer, which is fetched before the move empties the
// unique_ptr. Storing under an existing key destroys the directory held there, and with it every
// pointer to its entries.
MGLArchiveFile::Directory *MGLArchiveFile::Cache(const std::u16string &path, std::unique_ptr<Directory> directory) {
  Directory *result = directory.get();
  cache_[path] = std::move(directory);
  return result;
}

// Accepts both separators and cuts at the last one: "a/b\c.png" gives "a/b" and "c.png". Without a
// separator the directory is empty, which FindDirectory takes as the root.
void MGLArchiveFile::SplitPath(const wchar_t *path, std::wstring *directory, std::wstring *name) {
  const std::wstring text = path != nullptr ? path : L"";
  size_t cut = std::wstring::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsSeparator(text[i])) cut = i;
  }
  if (cut == std::wstring::npos) {
    directory->clear();
    *name = text;
  } else {
    *directory = text.substr(0, cut);
    *name = text.substr(cut + 1);
  }
}

// The joined path is folded before it is returned, so currentPath_ can serve as a cache key and
// AscendDirectory can cut it at backslashes.
SSystem::SString MGLArchiveFile::ChildPath(const wchar_t *name) const {
  SSystem::SString path = currentPath_.CombinePath(name, L'\\');
  const std::u16string lower = LowerPath(path);
  path.AssignUTF16(lower.data(), static_cast<int64_t>(lower.size()));
  return path;
}

int32_t MGLArchiveFile::Open(SSystem::SFileInterface *file, bool ownsFile, uint64_t openFlags,
                             const Directory *layout) {
  Lock lock(&lock_);
  // Whatever was open is finished first, while its file and cached directories still exist.
  Close();
  int32_t opened;
  if (openFlags & SSystem::OpenCreate) {
    FileHeader header;
    MakeFileHeader(header, kFileID, kDescription);
    opened = SChunkFile::Open(file, ownsFile, openFlags, &header);
  } else {
    opened = SChunkFile::Open(file, ownsFile, openFlags, nullptr);
  }
  if (opened != 0) {
    if (ownsFile) delete file;
    return 1;
  }
  currentPath_.AssignWide(L"");
  if (openFlags & SSystem::OpenCreate) {
    if (layout == nullptr) return 1;
    auto root = std::make_unique<Directory>();
    root->CopyFrom(*layout);
    // Entry offsets count from where the "DirEntry" chunk begins, so the base is the position
    // before that chunk is entered; the reading branch below takes it at the same point.
    root->basePosition = file_->GetPosition();
    currentDirectory_ = Cache(u"", std::move(root));
    return WriteDirectory(currentDirectory_);
  }
  auto root = std::make_unique<Directory>();
  root->basePosition = file_->GetPosition();
  currentDirectory_ = Cache(u"", std::move(root));
  // Null enters whichever chunk comes next, so its id has to be checked afterwards, and a wrong
  // chunk is left again before failing.
  if (DescendChunk(nullptr) != 0) return 1;
  if (!IsChunkID(GetCurrentChunk()->id, "DirEntry")) {
    AscendChunk();
    return 1;
  }
  const int32_t result = currentDirectory_->ReadEntries(file_, GetCurrentChunk()->length);
  AscendChunk();
  return result;
}

// Writes the count, then for each entry its record, extra block, name length and name. An entry
// with an 8-byte extra block and the name "a.png" takes 36 + 8 + 4 + 6 = 54 bytes. The size
// depends only on names and extra sizes, so a later rewrite covers the same bytes as long as no
// entry is added or resized in between; otherwise it would run into the data that follows.
int32_t MGLArchiveFile::WriteDirectory(Directory *directory) {
  Lock lock(&lock_);
  if (file_ == nullptr || directory == nullptr) return 1;
  directory->basePosition = file_->GetPosition();
  if (DescendChunk("DirEntry") != 0) return 1;
  bool failed = false;
  // After the first short write the remaining puts do nothing, but the chunk is still ascended
  // below so that the nesting stays balanced.
  auto put = [&](const void *bytes, uint64_t n) {
    if (!failed && SChunkFile::Write(bytes, n) < n) failed = true;
  };
  uint8_t word[4];
  StoreLittle32(word, directory->GetCount());
  put(word, 4);
  for (uint32_t i = 0; i < directory->GetCount() && !failed; ++i) {
    const MGLArchiveEntry *entry = directory->GetEntry(i);
    put(entry->record, sizeof(MGLArchiveEntryRecord));
    if (entry->record->extraSize != 0) {
      if (entry->extra == nullptr) break;
      put(entry->extra, entry->record->extraSize);
    }
    StoreLittle32(word, entry->nameLength);
    put(word, 4);
    put(entry->name, entry->nameLength);
  }
  if (AscendChunk() != 0) failed = true;
  return failed ? 1 : 0;
}

// A cached path returns at once and leaves the current entry and directory alone. Otherwise the
// current entry ends and the archive climbs to the root and walks down again, so callers must not
// rely on the current directory afterwards. A failed walk stays at the deepest directory it
// reached.
MGLArchiveFile::Directory *MGLArchiveFile::FindDirectory(const wchar_t *path) {
  Lock lock(&lock_);
  if (file_ == nullptr) return nullptr;
  const std::u16string normalized = NormalizePath(path);
  if (Directory *cached = Cached(normalized)) return cached;
  // The root is cached by Open, so there is nothing to walk to when the empty key is missing.
  if (normalized.empty()) return nullptr;
  EndEntryLocked();
  // Each ascent removes one component from currentPath_, which ends the loop at the root. On a
  // writer it also rewrites the directory being left.
  while (currentPath_.GetLength() != 0) {
    if (AscendDirectory() != 0) return nullptr;
  }
  size_t start = 0;
  for (;;) {
    const size_t end = normalized.find(u'\\', start);
    // Takes one component per pass: "data\bg" yields "data", then "bg". At the last one `end` is
    // npos, which substr reads as "up to the end".
    const std::u16string component = normalized.substr(start, end == std::u16string::npos ? end : end - start);
    std::wstring wide(component.begin(), component.end());
    if (DescendDirectory(wide.c_str(), nullptr) != 0) return nullptr;
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return currentDirectory_;
}

int32_t MGLArchiveFile::DescendDirectory(const wchar_t *name, const Directory *layout) {
  Lock lock(&lock_);
  EndEntryLocked();
  if (file_ == nullptr || currentDirectory_ == nullptr) return 1;
  MGLArchiveEntry *entry = currentDirectory_->FindEntry(name);
  if (entry == nullptr) return 1;
  if (layout != nullptr) {
    if (!IsWritingEntries()) return 1;
    // The offset is taken before the chunk is entered, so it points at the chunk's record,
    // relative to the current directory's base. It changes only in memory here and reaches the
    // file when the parent directory is rewritten.
    entry->record->offset = SChunkFile::GetPosition();
    if (DescendChunk("filedata") != 0) return 1;
    currentPath_ = ChildPath(name);
    auto directory = std::make_unique<Directory>();
    directory->CopyFrom(*layout);
    currentDirectory_ = Cache(LowerPath(currentPath_), std::move(directory));
    return WriteDirectory(currentDirectory_);
  }
  // The seek is relative to the chunk the archive is in, so the current directory's own chunk must
  // be the innermost one; EndEntryLocked above makes sure an entry's chunk is not.
  SChunkFile::Seek(ToOffset(entry->record->offset), SSystem::SeekBegin);
  if (DescendChunk(nullptr) != 0) return 1;
  if (!IsChunkID(GetCurrentChunk()->id, "filedata")) {
    AscendChunk();  // keep the nesting where the directory is
    return 1;
  }
  const SSystem::SString path = ChildPath(name);
  // A known directory is not parsed again, but its "filedata" chunk stays entered, because
  // AscendDirectory will ascend exactly one chunk for it.
  if (Directory *cached = Cached(LowerPath(path))) {
    currentPath_ = path;
    currentDirectory_ = cached;
    return 0;
  }
  auto directory = std::make_unique<Directory>();
  directory->basePosition = file_->GetPosition();
  if (DescendChunk(nullptr) != 0 || !IsChunkID(GetCurrentChunk()->id, "DirEntry")) {
    // Back out of whatever was entered and of the "filedata" chunk.
    while (GetCurrentChunk() != nullptr && !IsChunkID(GetCurrentChunk()->id, "filedata")) AscendChunk();
    AscendChunk();
    return 1;
  }
  const int32_t result = directory->ReadEntries(file_, GetCurrentChunk()->length);
  AscendChunk();
  currentPath_ = path;
  currentDirectory_ = Cache(LowerPath(path), std::move(directory));
  return result;
}

// Leaves one level: "data\bg" goes to "data", and "data" to the empty root path. At the root it
// returns 1, so the root's final rewrite is left to Close.
int32_t MGLArchiveFile::AscendDirectory() {
  Lock lock(&lock_);
  EndEntryLocked();
  if (file_ == nullptr || currentPath_.GetLength() == 0) return 1;
  int32_t result = 0;
  if (IsWritingEntries()) {
    // Position 0 of the current chunk is where DescendDirectory first wrote this "DirEntry"; the
    // rewrite replaces it now that the children's offsets, sizes and checks are known.
    SChunkFile::Seek(0, SSystem::SeekBegin);
    result |= WriteDirectory(currentDirectory_);
  }
  result |= AscendChunk();
  const std::u16string path = LowerPath(currentPath_);
  const size_t cut = path.rfind(u'\\');
  const std::u16string parent = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
  currentPath_.AssignUTF16(parent.data(), static_cast<int64_t>(parent.size()));
  // The parent was cached on the way down, so it is found without reading.
  currentDirectory_ = Cached(parent);
  return currentDirectory_ == nullptr ? 1 : result;
}

// Ends the entry first, because that updates a record inside the cached directory, then rewrites
// the directory, and only then clears the cache and closes the file. Only the current directory is
// rewritten, so a writer has to ascend to the root beforehand for the parents to get their final
// values.
int32_t MGLArchiveFile::Close() {
  Lock lock(&lock_);
  int32_t result = EndEntryLocked();
  if (file_ != nullptr && IsWritingEntries() && currentDirectory_ != nullptr) {
    SChunkFile::Seek(0, SSystem::SeekBegin);
    result |= WriteDirectory(currentDirectory_);
  }
  cache_.clear();
  currentEntry_ = nullptr;
  currentDirectory_ = nullptr;
  currentPath_.AssignWide(L"");
  result |= SChunkFile::Close();
  return result;
}

// The chain goes first because it reads through the duplicate that chainSource_ owns.
void MGLArchiveFile::DropReadingState() {
  readChain_.Reset();
  chainSource_.reset();
}

int32_t MGLArchiveFile::EndWriteEntry() {
  Lock lock(&lock_);
  return EndEntryLocked();
}

// Shared ending for reads and writes; callers hold the lock. It does nothing but drop the memory
// copy when no entry is current, so it can be called before any move through the archive.
int32_t MGLArchiveFile::EndEntryLocked() {
  if (currentEntry_ == nullptr) {
    memoryFile_.reset();
    return 0;
  }
  MGLArchiveEntry &entry = *currentEntry_;
  int32_t result = 0;
  if (!IsWritingEntries()) {
    // Applies to streamed reads only: for an entry decoded into memory BeginWriteEntry has already
    // dropped the chain. The check must precede DropReadingState, which resets it.
    if (readChain_.IsBuilt() && readChain_.CrcMismatch(entry)) result = 1;
    DropReadingState();
  } else {
    if (writeChain_.IsBuilt()) {
      result |= writeChain_.Finish();
      if (entry.HasChecks()) entry.SetExtraWord(0, writeChain_.GetCheck().GetCRC32());
      // Without a cipher the XOR check word follows the coded data as four little-endian bytes,
      // written straight to the file and so counted in the chunk length below.
      if (!writeChain_.HasCipher()) {
        uint8_t word[4];
        StoreLittle32(word, writeChain_.GetCheck().GetXOR32());
        if (file_->Write(word, 4) < 4) result = 1;
      }
      writeChain_.Reset();
    }
    if (IsWriting()) {
      // The chain wrote past the chunk file's own bookkeeping.
      const uint64_t position = file_->GetPosition();
      // Both lengths only grow. With base_ at 1000 and the file at 1500, length_ becomes at least
      // 500, and the entry's chunk on top of the stack follows.
      if (position > base_ && position - base_ > length_) length_ = position - base_;
      ChunkEntry &chunk = stack_[stack_.GetLength() - 1];
      if (length_ > chunk.length) chunk.length = length_;
    }
    // Write counts bytes in nBytes only when a chain is built, so a raw entry gets its size here
    // from the chunk.
    if (entry.record->nEncodeType == kEncodeRaw) entry.record->nBytes = length_;
    if (entryWriteFailed_) result = 1;
  }
  if (AscendChunk() != 0) result = 1;
  currentEntry_ = nullptr;
  entryWriteFailed_ = false;
  memoryFile_.reset();
  return result;
}

// Serves both directions: a reader positions on the entry and prepares its decoding, a writer
// starts a new chunk at the current position. Any entry still current is ended first, and its
// result is discarded, so call EndWriteEntry to learn of a failure.
int32_t MGLArchiveFile::BeginWriteEntry(const wchar_t *name, const wchar_t *key, bool streamOnly) {
  Lock lock(&lock_);
  EndEntryLocked();
  if (file_ == nullptr || currentDirectory_ == nullptr) return 1;
  MGLArchiveEntry *entry = currentDirectory_->FindEntry(name);
  if (entry == nullptr) return 1;
  if (!IsWritingEntries()) {
    SChunkFile::Seek(ToOffset(entry->record->offset), SSystem::SeekBegin);
    if (DescendChunk(nullptr) != 0) return 1;
    // Set as soon as the chunk is entered, so that after any failure below the next EndEntryLocked
    // still ascends out of it.
    currentEntry_ = entry;
    if (!IsChunkID(GetCurrentChunk()->id, "filedata")) return 1;
    if (entry->record->nEncodeType == kEncodeRaw) return 0;
    // The chain reads through its own duplicate, so other requests may move the archive's
    // file in between.
    chainSource_.reset(file_->Duplicate());
    SSystem::SFileInterface *source = chainSource_ ? chainSource_.get() : file_;
    if (readChain_.Build(*entry, source, base_, length_, key) != 0) {
      DropReadingState();
      return 1;
    }
    // Once decoded into memory the entry can be sought and duplicated and the chain is no longer
    // needed. Larger or stream-only entries keep the chain and can only be read forward.
    if (!streamOnly && entry->record->nBytes <= kMaxEntryInMemory) {
      memoryFile_.reset(readChain_.ReadWhole(*entry));
      DropReadingState();
      if (!memoryFile_) return 1;
    }
    return 0;
  }
  entry->record->offset = SChunkFile::GetPosition();
  // Write adds to this size for coded entries, so it must start from zero; the CRC word is
  // likewise cleared until the entry ends.
  entry->record->nBytes = 0;
  if (DescendChunk("filedata") != 0) return 1;
  currentEntry_ = entry;
  entryWriteFailed_ = false;
  if (entry->HasChecks()) entry->SetExtraWord(0, 0);
  if (entry->record->nEncodeType == kEncodeRaw) return 0;
  return writeChain_.Build(*entry, file_, key);
}

// The decoded copy comes first, then the chain; raw entries and plain chunks are read directly
// from the chunk file.
uint64_t MGLArchiveFile::Read(void *buffer, uint64_t count) {
  Lock lock(&lock_);
  if (memoryFile_) return memoryFile_->Read(buffer, count);
  if (readChain_.IsBuilt()) return readChain_.Read(buffer, count);
  return SChunkFile::Read(buffer, count);
}

uint64_t MGLArchiveFile::Write(const void *buffer, uint64_t count) {
  Lock lock(&lock_);
  uint64_t accepted;
  if (writeChain_.IsBuilt()) {
    accepted = writeChain_.Write(buffer, count);
    // Counts bytes before coding, which is the size a reader gets: accepted writes of 100 and 50
    // bytes give 150 however small the stored form is.
    if (currentEntry_ != nullptr) currentEntry_->record->nBytes += accepted;
  } else {
    accepted = SChunkFile::Write(buffer, count);
  }
  // A short write is remembered, so EndEntryLocked reports it even if the caller ignores this
  // return value.
  if (accepted < count && currentEntry_ != nullptr) entryWriteFailed_ = true;
  return accepted;
}

// Reports false while a coding chain is active, though the archive is still open; raw entries and
// entries decoded into memory leave it true.
bool MGLArchiveFile::IsOpen() {
  Lock lock(&lock_);
  return file_ != nullptr && !readChain_.IsBuilt() && !writeChain_.IsBuilt();
}

uint64_t MGLArchiveFile::GetLength() {
  Lock lock(&lock_);
  if (currentEntry_ == nullptr) return length_;
  const uint64_t stated = currentEntry_->record->nBytes;
  if (IsWritingEntries() || currentEntry_->record->nEncodeType != kEncodeRaw) return stated;
  // A raw entry stating 5000 bytes at base 1000 in a 4096-byte file is reported as 3096. Coded
  // entries give their stated decoded size, which the file's length cannot bound.
  return std::min(stated, BytesAfter(*file_, base_));
}

uint64_t MGLArchiveFile::Seek(int64_t offset, int32_t origin) {
  Lock lock(&lock_);
  if (memoryFile_) return memoryFile_->Seek(offset, origin);
  // A coding chain only streams: like any stream that cannot seek, say so.
  if (readChain_.IsBuilt() || writeChain_.IsBuilt()) return UINT64_MAX;
  return SChunkFile::Seek(offset, origin);
}

uint64_t MGLArchiveFile::GetPosition() {
  Lock lock(&lock_);
  if (memoryFile_) return memoryFile_->GetPosition();
  if (readChain_.IsBuilt() || writeChain_.IsBuilt()) return UINT64_MAX;
  return SChunkFile::GetPosition();
}

// A writer or a streaming chain has a single position, so the result is a reference that works
// through this archive. Otherwise the caller gets an independent object: a duplicate of the
// decoded memory, or a window of length_ bytes from base_ over a duplicate of the file.
SSystem::SFileInterface *MGLArchiveFile::Duplicate() {
  Lock lock(&lock_);
  if (file_ == nullptr) return nullptr;
  const bool chain = readChain_.IsBuilt() || writeChain_.IsBuilt();
  if (IsWritingEntries() || (chain && !memoryFile_)) return new MGLArchiveRefFile(this);
  if (memoryFile_) {
    SSystem::SFileInterface *copy = memoryFile_->Duplicate();
    return copy != nullptr ? new SSystem::SSmartFile(this, copy, true) : nullptr;
  }
  SSystem::SFileInterface *copy = file_->Duplicate();
  if (copy == nullptr) return nullptr;
  copy->Seek(ToOffset(base_), SSystem::SeekBegin);
  auto *window = new SSystem::SFileDomainInterface(copy, true, openFlags_, base_, length_);
  return new SSystem::SSmartFile(this, window, true);
}

SSystem::SFileInterface *MGLArchiveFile::OpenFile(const wchar_t *path, uint64_t flags) {
  Lock lock(&lock_);
  if (file_ == nullptr) return nullptr;
  if (flags & kOpenStream) {
    // In this mode the path is looked up in the current directory without being split, and no key
    // is passed.
    if (BeginWriteEntry(path, nullptr, true) != 0) return nullptr;
    return new MGLArchiveRefFile(this);
  }
  std::wstring directoryPath;
  std::wstring name;
  SplitPath(path, &directoryPath, &name);
  Directory *directory = FindDirectory(directoryPath.c_str());
  if (directory == nullptr) return nullptr;
  MGLArchiveEntry *entry = directory->FindEntry(name.c_str());
  if (entry == nullptr) return nullptr;
  const uint64_t recordPosition = directory->basePosition + entry->record->offset;
  // A sum below the base has wrapped around; the second test keeps adding the 16-byte chunk record
  // from wrapping as well.
  if (recordPosition < directory->basePosition || recordPosition > UINT64_MAX - 16) return nullptr;
  const uint64_t dataStart = recordPosition + 16;

  // Read the chunk record without disturbing a chunk or entry the archive is in.
  const uint64_t saved = file_->GetPosition();
  uint8_t record[16];
  file_->Seek(ToOffset(recordPosition), SSystem::SeekBegin);
  // Comparing the position catches a seek that did not land on the record, such as one clamped by
  // ToOffset.
  const bool got = file_->GetPosition() == recordPosition && file_->Read(record, 16) == 16;
  file_->Seek(ToOffset(saved), SSystem::SeekBegin);
  if (!got) return nullptr;
  uint64_t chunkLength = 0;
  // The length is the record's second half, low byte first, so the loop runs from byte 15 down to
  // 8: 00 10 followed by six zeros gives 4096.
  for (int i = 7; i >= 0; --i) chunkLength = (chunkLength << 8) | record[8 + i];

  std::unique_ptr<SSystem::SFileInterface> copy(file_->Duplicate());
  // A raw entry needs a duplicate of its own because the window takes ownership of it. The coded
  // path below can fall back to the shared file, since it decodes everything before returning.
  if (entry->record->nEncodeType == kEncodeRaw) {
    if (!copy) return nullptr;
    copy->Seek(ToOffset(dataStart), SSystem::SeekBegin);
    // The window never shows more than the chunk holds, whatever the entry states, nor more
    // than the archive holds, whatever the chunk states.
    const uint64_t length = std::min({entry->record->nBytes, chunkLength, BytesAfter(*copy, dataStart)});
    auto *window = new SSystem::SFileDomainInterface(copy.release(), true,
                                                     openFlags_ & (SSystem::OpenRead | SSystem::OpenWrite),
                                                     dataStart, length);
    return new SSystem::SSmartFile(this, window, true);
  }
  SSystem::SFileInterface *source = copy ? copy.get() : file_;
  ArchiveReadChain chain;
  SSystem::SSmartBuffer *content = nullptr;
  if (chain.Build(*entry, source, dataStart, chunkLength, keyString_.GetWideCharArray()) == 0) {
    content = chain.ReadWhole(*entry);
  }
  chain.Reset();
  // Decoding from the shared file moved it, so the position is put back for the chunk or entry the
  // archive is in.
  if (!copy) file_->Seek(ToOffset(saved), SSystem::SeekBegin);
  if (content == nullptr) return nullptr;
  content->Seek(0, SSystem::SeekBegin);
  return new SSystem::SSmartFile(this, content, true);
}

bool MGLArchiveFile::IsExisting(const wchar_t *path) {
  Lock lock(&lock_);
  std::wstring directoryPath;
  std::wstring name;
  SplitPath(path, &directoryPath, &name);
  Directory *directory = FindDirectory(directoryPath.c_str());
  return directory != nullptr && directory->FindEntry(name.c_str()) != nullptr;
}

int32_t MGLArchiveFile::GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) {
  Lock lock(&lock_);
  std::wstring directoryPath;
  std::wstring name;
  SplitPath(path, &directoryPath, &name);
  Directory *directory = FindDirectory(directoryPath.c_str());
  const MGLArchiveEntry *entry = directory != nullptr ? directory->FindEntry(name.c_str()) : nullptr;
  if (entry == nullptr) return 1;
  std::memset(&status, 0, sizeof status);
  status.flags = SSystem::FileStatusSize | SSystem::FileStatusLastWriteTime;
  status.attributes = 0;
  // This is the size stated in the record; unlike OpenFile, nothing here limits it to what the
  // chunk or the file holds.
  status.size = entry->record->nBytes;
  const uint8_t *t = entry->record->dtFileTime;
  status.lastWriteTime.second = t[0];
  status.lastWriteTime.minute = t[1];
  status.lastWriteTime.hour = t[2];
  status.lastWriteTime.dayOfWeek = t[3];
  status.lastWriteTime.day = t[4];
  status.lastWriteTime.month = t[5];
  // The year is the only two-byte field, low byte first: E8 07 gives 0x07E8, which is 2024.
  status.lastWriteTime.year = static_cast<uint16_t>(t[6] | (t[7] << 8));
  status.lastWriteTime.milliSecond = 0;
  return 0;
}

void MGLArchiveFile::EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) {
  Lock lock(&lock_);
  // Cleared before the lookup, so an unknown path leaves an empty list and not the previous
  // content.
  files.DeleteAll();
  const Directory *directory = FindDirectory(path);
  if (directory == nullptr) return;
  for (uint32_t i = 0; i < directory->GetCount(); ++i) {
    const MGLArchiveEntry *entry = directory->GetEntry(i);
    // Adds bare names, not paths, and does not go into subdirectories. nameLength includes the
    // terminating zero, hence the minus one.
    if (!entry->IsDirectory()) files.AddCopy(SSystem::SString(entry->name, entry->nameLength - 1));
  }
}

// The counterpart of EnumerateFiles with the opposite filter, so an entry shows up in exactly one
// of the two lists. Both follow the directory's sorted order.
void MGLArchiveFile::EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) {
  Lock lock(&lock_);
  directories.DeleteAll();
  const Directory *directory = FindDirectory(path);
  if (directory == nullptr) return;
  for (uint32_t i = 0; i < directory->GetCount(); ++i) {
    const MGLArchiveEntry *entry = directory->GetEntry(i);
    if (entry->IsDirectory()) directories.AddCopy(SSystem::SString(entry->name, entry->nameLength - 1));
  }
}

}  // namespace OLBIN
