/*
 * Keeps an archive's entries in a list sorted by name bytes, ignoring the case of ASCII letters,
 * and finds them by binary search. An entry is a small object pointing into raw record bytes:
 * ReadEntries leaves these in one scratch block, while AddEntryBytes makes a buffer for each
 * entry. The directory owns both kinds of storage, so entry pointers handed out end with
 * RemoveAll. Insertion, sorting and lookup must all use the CompareNames order, or the search
 * misses entries.
 */
#include "media/mgl_archive_directory.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "system/string/text_encoding.h"

namespace OLBIN {

namespace {

inline uint8_t Fold(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

uint32_t LoadLittle32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Bytes of the name in a legacy code page through iconv; false when it cannot be converted.
bool ConvertName(const wchar_t *name, const char *encoding, std::vector<char> &out) {
  static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32");
  // Naming the byte order means no byte-order mark is needed; the loop below writes the low byte
  // first on any host to match.
  iconv_t cd = iconv_open(encoding, "UTF-32LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  size_t inLeft = std::wcslen(name) * sizeof(wchar_t);
  std::vector<char> input(inLeft);
  for (size_t i = 0; i * 4 < inLeft; ++i) {
    const auto c = static_cast<uint32_t>(name[i]);
    for (int b = 0; b < 4; ++b) input[i * 4 + b] = static_cast<char>(c >> (8 * b));
  }
  // The room is counted from the UTF-32 input: "ab" has 8 input bytes and gets 24; with 22 left
  // over after the conversion, the result is cut to 2.
  out.assign(inLeft + 16, 0);
  char *in = input.data();
  char *o = out.data();
  size_t outLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return false;
  out.resize(out.size() - outLeft);
  return true;
}

}  // namespace

// Word `index` needs 4 * (index + 1) bytes, so word 1 exists from an extra size of 8 on. A missing
// word reads as 0 and cannot be told from a stored 0.
uint32_t MGLArchiveEntry::GetExtraWord(uint32_t index) const {
  if (extra == nullptr || record->extraSize < 4 * (index + 1)) return 0;
  return LoadLittle32(extra + 4 * index);
}

void MGLArchiveEntry::SetExtraWord(uint32_t index, uint32_t value) {
  if (extra == nullptr || record->extraSize < 4 * (index + 1)) return;
  for (int b = 0; b < 4; ++b) extra[4 * index + b] = static_cast<uint8_t>(value >> (8 * b));
}

MGLArchiveDirectory::MGLArchiveDirectory() : scratch_(4096) {}

MGLArchiveDirectory::~MGLArchiveDirectory() = default;

int MGLArchiveDirectory::CompareNames(const char *a, uint32_t aLength, const char *b, uint32_t bLength) {
  const uint32_t n = aLength < bLength ? aLength : bLength;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t x = Fold(static_cast<uint8_t>(a[i]));
    const uint8_t y = Fold(static_cast<uint8_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
}

// Gives the first entry not smaller than the name, or the count when there is none. Subtracting 1
// drops the terminating zero and relies on nameLength being at least 1, which both ways of making
// entries ensure.
uint32_t MGLArchiveDirectory::LowerBound(const char *name, uint32_t length) const {
  uint32_t low = 0;
  uint32_t high = entries_.GetLength();
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const MGLArchiveEntry *entry = entries_[middle];
    if (CompareNames(entry->name, entry->nameLength - 1, name, length) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Lays the entry out as ReadEntries expects it: 36-byte record, extra block, name length, name,
// zero. "a.txt" without extra data takes 36 + 8 + 4 + 5 + 1 = 54 bytes, with the name at offset
// 48. Returns the entry's index, which a later insertion may shift, or -1.
int64_t MGLArchiveDirectory::AddEntryBytes(const char *name, uint32_t length, const MGLArchiveEntryRecord &record,
                                           const uint8_t *extra) {
  // With at least 8 bytes, extra words 0 and 1 can be set on every entry added here.
  const uint32_t extraSize = record.extraSize > 8 ? record.extraSize : 8;
  const uint64_t total = 36ull + extraSize + 4 + length + 1;
  if (total > UINT32_MAX) return -1;
  auto *buffer = new (std::nothrow) SSystem::SByteArray();
  if (buffer == nullptr || !buffer->SetLength(static_cast<uint32_t>(total))) {
    delete buffer;
    return -1;
  }
  uint8_t *p = buffer->GetData();
  std::memset(p, 0, total);
  std::memcpy(p, &record, 32);
  // The stored size must be the padded one, since the extra word accessors check against it.
  for (int b = 0; b < 4; ++b) p[32 + b] = static_cast<uint8_t>(extraSize >> (8 * b));
  if (extra != nullptr && record.extraSize > 0) std::memcpy(p + 36, extra, record.extraSize);
  const uint32_t nameLength = length + 1;
  for (int b = 0; b < 4; ++b) p[36 + extraSize + b] = static_cast<uint8_t>(nameLength >> (8 * b));
  if (length > 0) std::memcpy(p + 40 + extraSize, name, length);
  auto *entry = new (std::nothrow) MGLArchiveEntry{reinterpret_cast<MGLArchiveEntryRecord *>(p), p + 36, nameLength,
                                                   reinterpret_cast<const char *>(p + 40 + extraSize)};
  if (entry == nullptr || entryBuffers_.Add(buffer) < 0) {
    delete entry;
    delete buffer;
    return -1;
  }
  const uint32_t index = LowerBound(entry->name, length);
  // The new entry goes before others of the same name, so a lookup finds it first. If the
  // insertion fails, the buffer stays with entryBuffers_, which already owns it.
  if (!entries_.InsertAt(index, entry)) {
    delete entry;
    return -1;
  }
  return index;
}

int64_t MGLArchiveDirectory::AddEntry(const wchar_t *name, const MGLArchiveEntryRecord &record,
                                      const uint8_t *extra) {
  SSystem::SByteArray utf8;
  if (name != nullptr) SSystem::EncodeText(utf8, SSystem::kEncodingUTF8, name, -1);
  return AddEntryBytes(reinterpret_cast<const char *>(utf8.GetData()), utf8.GetLength(), record, extra);
}

MGLArchiveEntry *MGLArchiveDirectory::FindEntryBytes(const char *name, uint32_t length) {
  const uint32_t index = LowerBound(name, length);
  if (index >= entries_.GetLength()) return nullptr;
  MGLArchiveEntry *entry = entries_[index];
  return CompareNames(entry->name, entry->nameLength - 1, name, length) == 0 ? entry : nullptr;
}

// Stored names are matched as bytes, so the name is tried as UTF-8, then Shift_JIS, then each
// listed code page. The first hit wins, and the same bytes can mean different names in different
// code pages, so the order matters.
MGLArchiveEntry *MGLArchiveDirectory::FindEntry(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  SSystem::SByteArray utf8;
  SSystem::EncodeText(utf8, SSystem::kEncodingUTF8, name, -1);
  if (MGLArchiveEntry *entry = FindEntryBytes(reinterpret_cast<const char *>(utf8.GetData()), utf8.GetLength())) {
    return entry;
  }
  SSystem::SByteArray shiftJIS;
  SSystem::EncodeText(shiftJIS, SSystem::kEncodingShiftJIS, name, -1);
  const bool sameBytes = shiftJIS.GetLength() == utf8.GetLength() &&
                         (utf8.GetLength() == 0 || std::memcmp(shiftJIS.GetData(), utf8.GetData(), utf8.GetLength()) == 0);
  if (!sameBytes) {
    if (MGLArchiveEntry *entry =
            FindEntryBytes(reinterpret_cast<const char *>(shiftJIS.GetData()), shiftJIS.GetLength())) {
      return entry;
    }
  }
  for (const char *encoding : {"CP936", "CP949", "WINDOWS-1251"}) {
    std::vector<char> bytes;
    if (!ConvertName(name, encoding, bytes)) continue;
    if (MGLArchiveEntry *entry = FindEntryBytes(bytes.data(), static_cast<uint32_t>(bytes.size()))) return entry;
  }
  return nullptr;
}

void MGLArchiveDirectory::RemoveAll() {
  basePosition = 0;
  // Entries point into the scratch block and the buffers, so they go before the storage beneath
  // them.
  entries_.DeleteAll();
  scratch_.FreeAll();
  entryBuffers_.DeleteAll();
}

void MGLArchiveDirectory::CopyFrom(const MGLArchiveDirectory &source) {
  // The source must be another directory, because this empties the target before anything is
  // copied. The copies get buffers of their own and do not depend on the source's storage
  // afterwards.
  RemoveAll();
  basePosition = source.basePosition;
  for (uint32_t i = 0; i < source.GetCount(); ++i) {
    const MGLArchiveEntry *entry = source.GetEntry(i);
    AddEntryBytes(entry->name, entry->nameLength - 1, *entry->record, entry->extra);
  }
}

// A damaged chunk still gives 0: the entries before the first one that does not fit are kept. 1
// stands for short memory or too many bytes.
int32_t MGLArchiveDirectory::ReadEntries(SSystem::SInputStream *input, uint64_t length) {
  // Gather the chunk's bytes as they arrive, so a stated length the file does not hold costs
  // no memory.
  std::vector<uint8_t> gathered;
  constexpr uint64_t kStep = 1u << 20;
  while (input != nullptr && gathered.size() < length) {
    const uint64_t want = std::min<uint64_t>(length - gathered.size(), kStep);
    const size_t at = gathered.size();
    try {
      gathered.resize(at + want);
    } catch (const std::bad_alloc &) {
      return 1;
    }
    uint64_t got = input->Read(gathered.data() + at, want);
    if (got > want) got = want;
    gathered.resize(at + got);
    if (got == 0) break;
  }
  const uint64_t r = gathered.size();
  if (r > UINT32_MAX - 64) return 1;
  // The entries will point into this block, so it must outlive the call; `gathered` does not.
  auto *block = static_cast<uint8_t *>(scratch_.Allocate(r));
  if (block == nullptr) return 1;
  if (r > 0) std::memcpy(block, gathered.data(), r);
  if (r < 37) return 0;
  const uint32_t count = LoadLittle32(block);
  if (count == 0) return 0;

  // Entries read in name order are appended; an entry that sorts before the last goes before
  // every entry not smaller than it. The same order comes out of one sort at the end by name,
  // then inserted entries newest first, then appended entries oldest first.
  struct Read {
    MGLArchiveEntry *entry;
    int64_t rank;
  };
  std::vector<Read> read;
  bool sorted = true;
  const MGLArchiveEntry *largest = nullptr;
  uint64_t offset = 4;
  for (uint32_t i = 0; i < count; ++i) {
    if (r - offset < 36) break;
    auto *record = reinterpret_cast<MGLArchiveEntryRecord *>(block + offset);
    const uint64_t extraSize = record->extraSize;
    // Sizes are compared with what is left instead of being added to the offset first. Each
    // subtraction relies on the check before it and would wrap if the checks were reordered.
    if (extraSize > r - offset - 36) break;
    uint64_t p = offset + 36 + extraSize;
    if (r - p < 4) break;
    const uint64_t nameLength = LoadLittle32(block + p);
    p += 4;
    if (nameLength < 1 || nameLength > r - p || block[p + nameLength - 1] != 0) break;
    auto *entry = new (std::nothrow) MGLArchiveEntry{record, extraSize != 0 ? block + offset + 36 : nullptr,
                                                     static_cast<uint32_t>(nameLength),
                                                     reinterpret_cast<const char *>(block + p)};
    if (entry == nullptr) break;
    const bool append = largest == nullptr || CompareNames(entry->name, entry->nameLength - 1, largest->name,
                                                           largest->nameLength - 1) >= 0;
    if (append) {
      largest = entry;
      read.push_back({entry, static_cast<int64_t>(i)});
    } else {
      sorted = false;
      // Negative ranks put these entries before appended ones of the same name, newest first.
      // Names b, a, b, a get the ranks 0, -2, 2, -4 and sort to a(-4), a(-2), b(0), b(2).
      read.push_back({entry, -static_cast<int64_t>(i) - 1});
    }
    offset = p + nameLength;
    if (r - offset < 33) break;
  }
  if (!sorted) {
    std::sort(read.begin(), read.end(), [](const Read &a, const Read &b) {
      const int c = CompareNames(a.entry->name, a.entry->nameLength - 1, b.entry->name, b.entry->nameLength - 1);
      return c != 0 ? c < 0 : a.rank < b.rank;
    });
  }
  entries_.DeleteAll();
  if (!entries_.Reserve(read.size())) {
    for (const Read &item : read) delete item.entry;
    return 1;
  }
  for (const Read &item : read) entries_.Add(item.entry);
  return 0;
}

}  // namespace OLBIN
