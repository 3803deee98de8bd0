/*
 * Presents a list of fragments, each stored in a file of its own, as one continuous stream.
 * LoadFragmentTable turns the XML list into entries with running start offsets. Read and Seek work
 * on the pages of the current fragment and call LoadFragment when the position leaves them; it
 * looks in the cache first and otherwise has ReadFragment read and decode the file. Duplicates
 * share the cache under its lock, while each file keeps its own position: the current fragment's
 * start plus an offset into it.
 */
#include "system/file/s_fragment_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "system/file/archive_services.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_parser.h"
#include "system/xml/s_xml_document.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SFragmentFile, "SSystem::SFragmentFile", SSystem::SFileInterface)

namespace SSystem {

namespace {

// 0x12 & OpenAccessMask is 0x02, so openers see a read-only request; bit 0x10 is one the file
// layer passes on unread.
constexpr uint64_t kReadFlags = 0x12;
// The most an encoded fragment may decode to: as much as an archive entry may hold in memory.
// A few bytes of olbna code give any number of zeros, so the stated size is all that bounds it.
constexpr int64_t kMaxDecodedFragmentBytes = 0x40000000;

// The "size" of a fragment, read as the string parser reads an integer (a sign and a radix
// prefix allowed). Missing, unreadable or negative: 0.
int64_t ParseSize(const SString *text) {
  if (text == nullptr) return 0;
  SStringParser parser;
  parser.AttachText(text->GetText(), text->GetLength());
  const int32_t type = parser.ParseNumberPrefix(SStringParser::ctrlCStyleNumber);
  if (type == SStringParser::numberInvalid) return 0;
  const int64_t value = parser.ParseIntegerDigits(type);
  return value < 0 ? 0 : value;
}

}  // namespace

// fetch_sub returns the count before the decrement, so 1 means this was the last user. The
// acquire-release order makes the other users' writes visible before the delete.
void SFragmentFile::SharedCache::Release() {
  if (users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

SFragmentFile::~SFragmentFile() {
  ReleaseCache();
  if (ownsOpener_) delete opener_;
}

void SFragmentFile::ReleaseCache() {
  if (cache_ != nullptr) cache_->Release();
  cache_ = nullptr;
}

void SFragmentFile::ClearCurrent() {
  current_.reset();
  bufferPosition_ = 0;
  currentStart_ = 0;
}

// Only positive limits are taken: LoadFragment trims the list to this size and then reads its
// front entry, so at least one must remain. A lower limit takes effect at the next insertion, and
// a new table starts with a new cache and its initial limits.
void SFragmentFile::SetCacheLimit(int64_t limit) {
  if (limit > 0 && cache_ != nullptr) cache_->limit = limit;
}

void SFragmentFile::SetCacheByteLimit(uint64_t bytes) {
  if (bytes > 0 && cache_ != nullptr) cache_->byteLimit = bytes;
}

// The opener is taken over only when a cache exists, so a table must be loaded first. It then
// lives with the cache and serves every duplicate that shares it.
void SFragmentFile::AdoptOpener(SFileOpener *opener) {
  if (cache_ != nullptr) cache_->directoryOpener.reset(opener);
}

size_t SFragmentFile::GetCachedFragmentCount() const {
  if (cache_ == nullptr) return 0;
  SCriticalSection::ScopedLock lock(&cache_->lock);
  return cache_->entries.size();
}

int32_t SFragmentFile::LoadFragmentList(SFileInterface *list, SFileOpener *opener, bool ownsOpener) {
  SParserErrorInterface silent;
  SXMLDocument document;
  if (list == nullptr || document.ReadDocument(list, &silent, -1) != 0) {
    // Nothing to read: still take the opener as the caller handed it over.
    document.Clear();
    LoadFragmentTable(document, opener, ownsOpener);
    return 1;
  }
  return LoadFragmentTable(document, opener, ownsOpener);
}

int32_t SFragmentFile::LoadFragmentTable(const SXMLDocument &document, SFileOpener *opener,
                                         bool ownsOpener) {
  // Cached entries are keyed by index into the table, so a new table needs a new cache; duplicates
  // made earlier keep the old one together with their copy of the old table.
  ReleaseCache();
  // The caller may hand back the opener already held, which must then survive.
  if (ownsOpener_ && opener_ != opener) delete opener_;
  cache_ = new SharedCache();
  fragments_.clear();
  length_ = 0;
  opener_ = opener;
  ownsOpener_ = ownsOpener;
  ClearCurrent();
  const SXMLDocument *list = document.FindElement(SXMLDocument::xmlTag, L"fragments");
  if (list == nullptr) return 1;
  for (uint32_t i = 0; i < list->GetChildCount(); ++i) {
    const SXMLDocument *node = list->GetChildAt(i);
    if (!IsXmlTag(node, L"fragment")) continue;
    const int64_t size = ParseSize(node->FindAttrText(L"size"));
    // Keeps every start offset and the total within int64_t, which the sums in LoadFragment rely
    // on. One size too many drops the whole table.
    if (size > std::numeric_limits<int64_t>::max() - length_) {
      fragments_.clear();
      length_ = 0;
      return 1;
    }
    const SString *encode = node->FindAttrText(L"encode");
    const SString *file = node->FindAttrText(L"file");
    fragments_.push_back(Fragment{encode != nullptr && encode->Compare(L"olbna") == 0 ? 1 : 0,
                                  length_, size, file != nullptr ? *file : SString()});
    length_ += size;
  }
  // Loading at once makes the result tell whether the first non-empty fragment can be read. The
  // table stays in place even when this fails.
  return LoadFragment(0);
}

std::shared_ptr<const SFragmentFile::Pages> SFragmentFile::ReadFragment(const Fragment &fragment) {
  if (opener_ == nullptr) return nullptr;
  if (fragment.encoded != 0 && fragment.size > kMaxDecodedFragmentBytes) return nullptr;
  SString name(fragment.file);
  SFileInterface *file = opener_->OpenFile(name.GetWideCharArray(), kReadFlags);
  if (file == nullptr) return nullptr;
  SInputStream *source = file;
  SInputStream *decoder = nullptr;
  if (fragment.encoded != 0) {
    const ArchiveServices services = GetArchiveServices();
    decoder = services.openOlbnaDecoder != nullptr ? services.openOlbnaDecoder(file) : nullptr;
    if (decoder == nullptr) {
      delete file;
      return nullptr;
    }
    source = decoder;
  }
  auto pages = std::make_shared<Pages>();
  uint64_t wanted = static_cast<uint64_t>(fragment.size);
  uint64_t done = 0;
  while (wanted > 0) {
    const uint64_t page = done / kPageSize;
    const uint64_t offset = done % kPageSize;
    if (page >= pages->pages.size()) pages->pages.push_back(std::make_unique<uint8_t[]>(kPageSize));
    // Pages are separate allocations, so one request never crosses a page end. Pages are added as
    // data arrives, so a stated size far above the file's content costs at most one spare page.
    const uint64_t ask = std::min(wanted, kPageSize - offset);
    const uint64_t got = source->Read(pages->pages[page].get() + offset, ask);
    if (got == 0) break;
    done += got;
    wanted -= got;
  }
  pages->length = done;
  // The decoder was opened on the file, so it goes first.
  delete decoder;
  delete file;
  return pages;
}

// Makes the fragment that covers the position current. With sizes 10 and 20, position 15 passes
// the first (0 + 10 is not above 15) and picks the second, start 10, offset 5. Empty fragments are
// never picked. At or past the end nothing is loaded and currentStart_ stays at the total length,
// so GetPosition reports the end.
int32_t SFragmentFile::LoadFragment(int64_t position) {
  ClearCurrent();
  if (position < 0) position = 0;
  if (fragments_.empty()) return 1;
  int64_t index = -1;
  int64_t sum = 0;
  for (size_t i = 0; i < fragments_.size(); ++i) {
    if (sum + fragments_[i].size > position) {
      index = static_cast<int64_t>(i);
      break;
    }
    sum += fragments_[i].size;
    currentStart_ = sum;
  }
  if (index < 0) return 1;
  currentStart_ = fragments_[index].start;
  const uint64_t offset = position > currentStart_ ? static_cast<uint64_t>(position - currentStart_) : 0;
  if (cache_ != nullptr) {
    SCriticalSection::ScopedLock lock(&cache_->lock);
    auto hit = std::find_if(cache_->entries.begin(), cache_->entries.end(),
                            [&](const CacheEntry &e) { return e.index == index; });
    if (hit != cache_->entries.end()) {
      current_ = hit->data;
      // Moves the hit to the front and keeps the order of the rest (A B C becomes C A B), so
      // trimming at the back drops the least recently used.
      std::rotate(cache_->entries.begin(), hit, hit + 1);
      bufferPosition_ = offset;
      return 0;
    }
  }
  // Read without the lock, so a slow file does not hold up the others sharing the cache. One of
  // them may add the same fragment meanwhile, hence the removal by index before the insertion.
  std::shared_ptr<const Pages> data = ReadFragment(fragments_[index]);
  if (data == nullptr) return 1;
  current_ = data;
  if (cache_ != nullptr) {
    SCriticalSection::ScopedLock lock(&cache_->lock);
    auto &entries = cache_->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const CacheEntry &e) { return e.index == index; }),
                  entries.end());
    entries.insert(entries.begin(), CacheEntry{data, currentStart_, index});
    if (static_cast<int64_t>(entries.size()) > cache_->limit) {
      entries.resize(static_cast<size_t>(cache_->limit));
    }
    // Nor more bytes than its byte limit, the newest fragment always kept: every fragment may
    // be a few bytes of olbna code that decoded to a gigabyte. Readers keep the pages they use.
    uint64_t kept = entries.front().data->length;
    // With a byte limit of 100 and lengths 60, 30 and 20, the sum reaches 110 at the third entry,
    // so two stay.
    for (size_t i = 1; i < entries.size(); ++i) {
      kept += entries[i].data->length;
      if (kept > cache_->byteLimit) {
        entries.resize(i);
        break;
      }
    }
  }
  bufferPosition_ = offset;
  return 0;
}

uint64_t SFragmentFile::GetPosition() {
  return static_cast<uint64_t>(currentStart_) + bufferPosition_;
}

uint64_t SFragmentFile::Read(void *buffer, uint64_t count) {
  if (buffer == nullptr) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t total = 0;
  bool justLoaded = false;
  while (count > 0) {
    uint64_t got = 0;
    // The offset can lie beyond the data when a fragment's file was shorter than its size; the
    // test keeps the subtraction from wrapping.
    const uint64_t available = CurrentLength() > bufferPosition_ ? CurrentLength() - bufferPosition_ : 0;
    if (available > 0) {
      const uint64_t n = std::min(count, available);
      while (got < n) {
        const uint64_t at = bufferPosition_ + got;
        const uint64_t step = std::min(n - got, kPageSize - at % kPageSize);
        std::memcpy(out + got, current_->pages[at / kPageSize].get() + at % kPageSize, step);
        got += step;
      }
      bufferPosition_ += got;
    }
    total += got;
    if (got >= count) break;
    // A fragment whose file held fewer bytes than its size leaves a gap: the read ends there
    // instead of loading the same fragment again and again.
    if (got == 0 && justLoaded) break;
    if (GetPosition() >= static_cast<uint64_t>(length_)) break;
    out += got;
    count -= got;
    if (LoadFragment(static_cast<int64_t>(GetPosition())) != 0) break;
    justLoaded = true;
  }
  return total;
}

uint64_t SFragmentFile::Seek(int64_t offset, int32_t origin) {
  int64_t base = 0;
  if (origin == SeekEnd) base = length_;
  if (origin == SeekCurrent) base = static_cast<int64_t>(GetPosition());
  int64_t target;
  // A sum that overflows is pinned to the nearer end of the stream.
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : length_;
  if (target < 0) target = 0;
  // A target inside the loaded data only moves the offset, with no lock or cache search.
  if (current_ != nullptr && target >= currentStart_ &&
      static_cast<uint64_t>(target - currentStart_) < CurrentLength()) {
    bufferPosition_ = static_cast<uint64_t>(target - currentStart_);
  } else {
    LoadFragment(target);
  }
  return GetPosition();
}

// The copy shares the loaded pages, which are const, and moves independently from the same
// position. It borrows the opener, so the opener's owner must outlive it unless the shared cache
// has adopted the opener.
SFileInterface *SFragmentFile::Duplicate() {
  auto *copy = new SFragmentFile();
  copy->current_ = current_;
  copy->bufferPosition_ = bufferPosition_;
  copy->fragments_ = fragments_;
  copy->cache_ = cache_;
  if (cache_ != nullptr) cache_->users.fetch_add(1, std::memory_order_acq_rel);
  copy->currentStart_ = currentStart_;
  copy->length_ = length_;
  copy->opener_ = opener_;
  copy->ownsOpener_ = false;
  return copy;
}

}  // namespace SSystem
