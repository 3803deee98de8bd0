/*
 * Keeps the stored GL programs and driver identities in memory and moves them to and from the
 * cache file. Reading goes through a bounded reader that checks lengths against the bytes left
 * before it allocates, while writing emits the same fields in the same order from the two lists.
 * Lookups, additions and removals share those lists and the modified flag under one lock, which is
 * taken again when one public method calls another. A load empties the lists first, and a complete
 * write clears the flag. The process-wide pointer at the end only publishes a library made
 * elsewhere.
 */
#include "common/movenagl/opengl/shader/s3d_shader_binary_library.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "common/movenagl/resource/mgl_resource_name_table.h"
#include "system/file/s_file_interface.h"
#include "system/platform/trace.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DShaderBinaryLibrary, "MovenaGL::S3DShaderBinaryLibrary", BSLObject)

namespace {

constexpr uint32_t kNullText = 0xFFFFFFFF;

// Reads from a file while counting the bytes left, so that no length is trusted beyond them.
class BoundedReader {
 public:
  explicit BoundedReader(SSystem::SFileInterface *file) : file_(file) {
    // A position at or past the end gives 0 bytes left; the plain unsigned subtraction would wrap
    // to a huge count.
    const uint64_t length = file->GetLength();
    const uint64_t position = file->GetPosition();
    left_ = length > position ? length - position : 0;
  }
  uint64_t Left() const { return left_; }
  // A request beyond the bytes left fails without touching the file, and a request for 0 bytes
  // succeeds without a call. After a short read the bytes that did arrive are still deducted, and
  // the clamp keeps left_ from wrapping below 0.
  bool Read(void *buffer, uint64_t bytes) {
    if (bytes > left_) return false;
    const uint64_t got = bytes ? file_->Read(buffer, bytes) : 0;
    left_ -= got <= left_ ? got : left_;
    return got == bytes;
  }
  bool ReadU32(uint32_t *value) { return Read(value, 4); }
  // A text of the file: length, then the units; 0xFFFFFFFF is a null text.
  bool ReadText(SSystem::SString *text) {
    uint32_t length = 0;
    if (!ReadU32(&length)) return false;
    if (length == kNullText) {
      text->SetNull();
      return true;
    }
    // The product is taken in 64 bits: a length of 0x80000001 doubled in 32 bits would wrap to 2
    // and pass this test. It also has to come before the vector, whose size is the length from the
    // file.
    if (static_cast<uint64_t>(length) * 2 > left_) return false;
    std::vector<char16_t> units(length);
    if (!Read(units.data(), static_cast<uint64_t>(length) * 2)) return false;
    text->AssignUTF16(units.data(), length);
    return true;
  }

 private:
  SSystem::SFileInterface *file_;
  uint64_t left_;
};

// Zero bytes count as written without a call to the file, so the data pointer of an empty block is
// never used.
bool WriteAll(SSystem::SFileInterface *file, const void *data, uint64_t bytes) {
  return bytes == 0 || file->Write(data, bytes) == bytes;
}

bool WriteU32(SSystem::SFileInterface *file, uint32_t value) { return WriteAll(file, &value, 4); }

bool WriteText(SSystem::SFileInterface *file, const SSystem::SString &text) {
  const uint32_t length = text.GetLength();
  return WriteU32(file, length) && WriteAll(file, text.GetText(), static_cast<uint64_t>(length) * 2);
}

// Names are stored in UTF-16 and asked for in UTF-32: compared as stored units, a name above
// U+FFFF finds its binary (and a new binary replaces it instead of joining it).
bool SameName(const SSystem::SString &name, const wchar_t *wanted) {
  return mglCompareResourceName(name.GetText(), name.GetLength(), wanted) == 0;
}

std::atomic<S3DShaderBinaryLibrary *> g_library{nullptr};

}  // namespace

S3DShaderBinaryLibrary::~S3DShaderBinaryLibrary() { Clear(); }

// Takes no lock itself; ReadLibrary calls it with the lock held, the destructor without it. It
// leaves modified_ alone.
void S3DShaderBinaryLibrary::Clear() {
  binaries_.DeleteAll();
  platforms_.DeleteAll();
}

// An existing record of the id is updated in place, so the list keeps one record per id set
// through here. Null texts are stored as empty ones.
void S3DShaderBinaryLibrary::SetPlatformInfo(int32_t id, const wchar_t *vendor, const wchar_t *renderer,
                                             const wchar_t *version) {
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  PlatformRecord *record = nullptr;
  for (uint32_t i = 0; i < platforms_.count; ++i) {
    if (platforms_.items[i]->id == id) {
      record = platforms_.items[i];
      break;
    }
  }
  if (record == nullptr) {
    record = new PlatformRecord;
    record->id = id;
    if (platforms_.Add(record) < 0) {
      delete record;
      return;
    }
  }
  const wchar_t *texts[3] = {vendor, renderer, version};
  for (int i = 0; i < 3; ++i) record->texts[i].AssignWide(texts[i] ? texts[i] : L"");
}

// The result points at the library's own record, and the lock is released on return. A caller that
// needs the record to stay put holds GetLock() around the call and the use; the lock is recursive,
// so this nests.
const S3DShaderBinaryLibrary::PlatformRecord *S3DShaderBinaryLibrary::FindPlatformInfo(int32_t id) {
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  for (uint32_t i = 0; i < platforms_.count; ++i) {
    if (platforms_.items[i]->id == id) return platforms_.items[i];
  }
  return nullptr;
}

// The 64-bit result holds each 32-bit index as well as -1. The index is valid only until the list
// changes, since replacing or removing a binary shifts those behind it.
int64_t S3DShaderBinaryLibrary::FindBinary(const wchar_t *name, uint32_t kind) {
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  for (uint32_t i = 0; i < binaries_.count; ++i) {
    const S3DShaderBinary *binary = binaries_.items[i];
    if (binary && binary->GetKind() == kind && SameName(binary->GetName(), name)) return i;
  }
  return -1;
}

S3DShaderBinary *S3DShaderBinaryLibrary::GetBinary(uint32_t index) {
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  return index < binaries_.count ? binaries_.items[index] : nullptr;
}

uint32_t S3DShaderBinaryLibrary::GetBinaryCount() {
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  return binaries_.count;
}

int32_t S3DShaderBinaryLibrary::AddBinary(S3DShaderBinary *binary) {
  if (binary == nullptr) return 1;
  if (binary->GetHeader().count == 0) {
    delete binary;
    return 1;
  }
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  SSystem::SString &name = const_cast<SSystem::SString &>(binary->GetName());
  // Takes the lock a second time on this thread, which works because it is recursive; search,
  // removal and addition thus form one step for other threads.
  const int64_t old = FindBinary(name.GetWideCharArray(), binary->GetKind());
  if (old >= 0) binaries_.RemoveBetween(static_cast<uint32_t>(old), 1);
  if (binaries_.Add(binary) < 0) {
    delete binary;
    return 1;
  }
  modified_ = true;
  return 0;
}

// Compacts the list in one pass. Removing kind 1 from kinds 1, 2, 1, 3 moves 2 to slot 0 and 3 to
// slot 1, and the count becomes 2. The write index never passes the read index, so no unread entry
// is overwritten. Null entries are kept.
int32_t S3DShaderBinaryLibrary::RemoveBinariesOfKind(uint32_t kind) {
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < binaries_.count; ++i) {
    S3DShaderBinary *binary = binaries_.items[i];
    if (binary && binary->GetKind() == kind) {
      delete binary;
    } else {
      binaries_.items[kept++] = binary;
    }
  }
  binaries_.count = kept;
  return 0;
}

bool S3DShaderBinaryLibrary::IsModified() {
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  return modified_;
}

void S3DShaderBinaryLibrary::SetModified(bool modified) {
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  modified_ = modified;
}

int32_t S3DShaderBinaryLibrary::ReadLibrary(SSystem::SFileInterface *file, uint32_t expectedVersion) {
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  // The old content goes before the file is even looked at, so a null file or a wrong version also
  // leaves the library empty.
  Clear();
  modified_ = false;
  if (file == nullptr) return 1;
  BoundedReader in(file);
  uint32_t version = 0;
  uint32_t records = 0;
  if (!in.ReadU32(&version) || version != expectedVersion) return 1;
  if (!in.ReadU32(&records)) return 1;
  // N comes from the file: nothing is reserved for it, each record is read before it is kept.
  for (uint32_t i = 0; i < records; ++i) {
    auto *record = new PlatformRecord;
    bool ok = in.Read(&record->id, 4);
    for (int t = 0; ok && t < 3; ++t) ok = in.ReadText(&record->texts[t]);
    // A record that cannot be read or added is still owned here and is deleted; those added before
    // it stay in the list.
    if (!ok || platforms_.Add(record) < 0) {
      delete record;
      return 1;
    }
  }
  while (in.Left() > 0) {
    uint32_t sizes[4] = {};
    bool ok = in.Read(sizes, sizeof(sizes));
    // Name and header need at least one unit or byte, while binary and property text may be empty.
    // Names and texts count 2 bytes a unit: sizes 5, 16, 1000 and 20 need 10 + 16 + 1000 + 40 =
    // 1066 bytes after the size block.
    ok = ok && sizes[0] >= 1 && sizes[0] <= kMaxEntryLength && sizes[1] >= 1 && sizes[1] <= kMaxEntryLength &&
         sizes[2] <= kMaxEntryLength && sizes[3] <= kMaxEntryLength;
    // Every part must lie in the bytes left before anything is allocated for it.
    ok = ok && static_cast<uint64_t>(sizes[0]) * 2 + sizes[1] + sizes[2] + static_cast<uint64_t>(sizes[3]) * 2 <=
                   in.Left();
    // Made even when the sizes were bad, so that the failure branch below has one object to delete
    // in each case.
    auto *binary = new S3DShaderBinary;
    if (ok) {
      std::vector<char16_t> name(sizes[0]);
      std::vector<uint8_t> header(sizes[1]);
      std::vector<uint8_t> bytes(sizes[2]);
      std::vector<char16_t> text(sizes[3]);
      ok = in.Read(name.data(), static_cast<uint64_t>(sizes[0]) * 2) && in.Read(header.data(), sizes[1]) &&
           in.Read(bytes.data(), sizes[2]) && in.Read(text.data(), static_cast<uint64_t>(sizes[3]) * 2);
      if (ok) {
        SSystem::SString nameText;
        nameText.AssignUTF16(name.data(), sizes[0]);
        binary->SetName(nameText.GetWideCharArray());
        ok = binary->SetBlocks(header.data(), sizes[1], bytes.data(), sizes[2]);
        binary->SetPropertyText(text.data(), sizes[3]);
      }
    }
    // Entries go straight into the list, not through AddBinary, so modified_ stays false after a
    // load and equal names are not merged; FindBinary then answers with the first. A bad entry
    // ends the loop because the start of the next one is unknown, and the entries before it are
    // kept.
    if (!ok || binaries_.Add(binary) < 0) {
      delete binary;
      SSystem::Trace("failed to load shader binary.\n");
      break;
    }
  }
  return 0;
}

// The field order has to match ReadLibrary exactly, as the file holds no tags. On a failed write
// modified_ keeps its value, so unsaved changes stay marked.
int32_t S3DShaderBinaryLibrary::WriteLibrary(SSystem::SFileInterface *file, uint32_t version) {
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  if (file == nullptr) return 1;
  if (!WriteU32(file, version) || !WriteU32(file, platforms_.count)) return 1;
  for (uint32_t i = 0; i < platforms_.count; ++i) {
    const PlatformRecord *record = platforms_.items[i];
    if (!WriteAll(file, &record->id, 4)) return 1;
    for (const SSystem::SString &text : record->texts) {
      if (!WriteText(file, text)) return 1;
    }
  }
  for (uint32_t i = 0; i < binaries_.count; ++i) {
    S3DShaderBinary *binary = binaries_.items[i];
    // Fetched before the sizes are filled in, because this call may rebuild the text and its count
    // goes into the size block.
    const SSystem::SArray<char16_t> &text = binary->GetPropertyText();
    const uint32_t sizes[4] = {binary->GetName().GetLength(), binary->GetHeader().count, binary->GetBinary().count,
                               text.count};
    if (!WriteAll(file, sizes, sizeof(sizes)) ||
        !WriteAll(file, binary->GetName().GetText(), static_cast<uint64_t>(sizes[0]) * 2) ||
        !WriteAll(file, binary->GetHeader().items, sizes[1]) || !WriteAll(file, binary->GetBinary().items, sizes[2]) ||
        !WriteAll(file, text.items, static_cast<uint64_t>(sizes[3]) * 2)) {
      return 1;
    }
  }
  modified_ = false;
  return 0;
}

S3DShaderBinaryLibrary *mglGetShaderBinaryLibrary() { return g_library; }

void mglSetShaderBinaryLibrary(S3DShaderBinaryLibrary *library) { g_library = library; }

}  // namespace MovenaGL
