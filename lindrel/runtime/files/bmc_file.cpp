/*
 * Reads and writes a tree of length-prefixed records over another file object, keeping the open
 * records on a linked stack with the innermost on top. Open pushes a root record, DescendRecord
 * pushes a child, and AscendRecord pops it and leaves the underlying file at the end of its body.
 * Reads, seeks and positions are relative to the top record. While writing, a record's length is
 * known only after its body, so its head goes out with a placeholder and is patched on ascent.
 * Records therefore have to be closed innermost first, which Close does for those still open.
 */
#include "lindrel/runtime/files/bmc_file.h"

#include <cstring>
#include <new>
#include <vector>

BSL_IMPLEMENT_RUNTIME_CLASS(BMCFile, "BMCFile", BSLFileObject)

namespace {

constexpr char kMagic[8] = {'R', 'u', 'x', 'a', 'l', 0x1A, 0, 0};
constexpr char kRootTag[8] = {0, 0, 0, 0, 0, 0, 0, 0};

// Decodes a little-endian value on any host by starting at the highest byte: 10 01 followed by six
// zero bytes gives 0x0110, which is 272.
std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void Store64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

const char* DefaultDescription(std::uint32_t id) {
  switch (id) {
    case 0x02000400: return "archive file";
    case 0x03000100: return "raster image file";
    case 0x03001100: return "3D surface attribute file";
    case 0x03001200: return "3D model file";
    default: return "undefined BMC file";
  }
}

}  // namespace

BMCFile::~BMCFile() { Close(); }

void BMCFile::MakeFileHeader(BMC_FILE_HEADER& header, std::uint32_t id, const char* description) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&header);
  std::memset(bytes, 0, sizeof header);
  std::memcpy(bytes, kMagic, sizeof kMagic);
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<std::uint8_t>(id >> (8 * i));
  const char* text = description != nullptr ? description : DefaultDescription(id);
  // Copying at most 41 bytes from offset 16 ends the text by offset 57, so zeros from the memset
  // still follow it.
  std::memcpy(bytes + 16, text, strnlen(text, 41));
}

int BMCFile::Open(BSLFileObject* file, const BMC_FILE_HEADER* header) {
  Close();
  if (file == nullptr) return 1;
  const std::uint32_t flags = file->GetOpenFlags();
  if (header != nullptr && (flags & 1u) != 0) {
    if (file->Write(header, sizeof *header) != sizeof *header) return 1;
    file_ = file;
    openFlags_ = flags;
    // The head of a record is expected in the 16 bytes before its base. For a header written at
    // position 0 the root's base is 64, so its head is bytes 48 to 63 of the header.
    if (!Push(1, file->GetLargePosition(), kRootTag, 0)) {
      file_ = nullptr;
      openFlags_ = 0;
      return 1;
    }
    return 0;
  }
  BMC_FILE_HEADER read{};
  if (file->Read(&read, sizeof read) != sizeof read) return 1;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&read);
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0 || read.reserved != 0) return 1;
  const std::uint64_t base = file->GetLargePosition();
  const std::uint64_t length = file->GetLargeLength();
  file_ = file;
  // Clearing bit 0 makes IsWriting false even if the underlying file was opened for writing, so
  // this object stays in read mode and clips to record lengths.
  openFlags_ = flags & ~1u;
  header_ = read;
  // The comparison keeps the unsigned subtraction from wrapping when the position is at or past
  // the end; the root is then empty.
  if (!Push(0, base, kRootTag, length > base ? length - base : 0)) {
    file_ = nullptr;
    openFlags_ = 0;
    return 1;
  }
  return 0;
}

int BMCFile::Close() {
  int result = 0;
  if (file_ != nullptr) {
    // AscendRecord pops even when patching fails, so this loop ends and the outer records still
    // get their lengths.
    while (top_ != nullptr) {
      if (AscendRecord() != 0) result = 1;
    }
  }
  while (top_ != nullptr) Pop();
  // In a duplicate, file_ and ownedFile_ are the same object, so it may be deleted only after the
  // ascents above have used it.
  delete ownedFile_;
  ownedFile_ = nullptr;
  file_ = nullptr;
  openFlags_ = 0;
  return result;
}

bool BMCFile::Push(std::uint32_t mode, std::uint64_t base, const char tag[8], std::uint64_t length) {
  auto* entry = new (std::nothrow) BMC_RECORD_INFO{top_, mode, base, {}, length};
  if (entry == nullptr) return false;
  std::memcpy(entry->tag, tag, 8);
  top_ = entry;
  return true;
}

void BMCFile::Pop() {
  BMC_RECORD_INFO* entry = top_;
  top_ = entry->enclosing;
  delete entry;
}

// The subtraction is unsigned and wraps if the position lies before the body. Left and
// AscendRecord compare the absolute position with the base to guard against that.
std::uint64_t BMCFile::Relative() const { return file_->GetLargePosition() - top_->base; }

std::uint64_t BMCFile::Left() const {
  const std::uint64_t position = file_->GetLargePosition();
  // A position before the body (never made by this object) leaves nothing to read.
  if (position < top_->base) return 0;
  const std::uint64_t rel = position - top_->base;
  return rel < top_->length ? top_->length - rel : 0;
}

int BMCFile::DescendRecord(const char* tag) {
  if (file_ == nullptr || top_ == nullptr) return 1;
  std::uint8_t head[16];
  if (IsWriting()) {
    if (tag == nullptr) return 1;
    std::memcpy(head, tag, 8);
    // Zero holds the place of the length until AscendRecord rewrites this head.
    Store64(head + 8, 0);
    if (file_->Write(head, sizeof head) != sizeof head) return 1;
    return Push(1, file_->GetLargePosition(), tag, 0) ? 0 : 1;
  }
  for (;;) {
    // This goes through the clipped Read, so the search stops with 1 when fewer than 16 bytes of
    // the enclosing record remain.
    if (Read(head, sizeof head) != sizeof head) return 1;
    const std::uint64_t length = Load64(head + 8);
    if (tag == nullptr || std::memcmp(tag, head, 8) == 0) {
      // A body never reaches past the end of the file (one running to the end is one such),
      // so the bytes a reader is told are left are bytes that are there.
      const std::uint64_t base = file_->GetLargePosition();
      const std::uint64_t end = file_->GetLargeLength();
      const std::uint64_t present = end > base ? end - base : 0;
      const std::uint64_t bodyLength = length < present ? length : present;
      return Push(0, base, reinterpret_cast<const char*>(head), bodyLength) ? 0 : 1;
    }
    // Skip the body; one that claims more than the enclosing record holds (a body running to
    // the end of the file included) leaves no sibling to find.
    if (length > Left()) return 1;
    // The position is now just after the head. A head at 100 with length 40 has its body at 116,
    // and the next sibling starts at 156.
    const std::uint64_t target = file_->GetLargePosition() + length;
    if (file_->LargeSeek(static_cast<std::int64_t>(target), kSeekBegin) != target) return 1;
  }
}

int BMCFile::AscendRecord() {
  if (top_ == nullptr) return 0;
  int result = 0;
  BMC_RECORD_INFO& record = *top_;
  if (record.mode == 1 && file_ != nullptr) {
    const std::uint64_t rel = Relative();
    // The length is only raised here. A writer that recorded 100 bytes and then moved back to 40
    // still closes a record of 100.
    if (file_->GetLargePosition() >= record.base && rel > record.length) record.length = rel;
    std::uint8_t head[16];
    std::memcpy(head, record.tag, 8);
    Store64(head + 8, record.length);
    const std::uint64_t at = record.base - 16;
    if (record.base < 16 ||
        file_->LargeSeek(static_cast<std::int64_t>(at), kSeekBegin) != at ||
        file_->Write(head, sizeof head) != sizeof head) {
      result = 1;
    }
  }
  if (file_ != nullptr) {
    // Patching moved the file back to the head. Going to the end of the body puts the next sibling
    // in the right place and lets a writing parent count this child in its own length.
    file_->LargeSeek(static_cast<std::int64_t>(record.base + record.length), kSeekBegin);
  }
  Pop();
  return result;
}

BSLFileObject* BMCFile::Duplicate() {
  if (file_ == nullptr) return nullptr;
  BSLFileObject* underlying = file_->Duplicate();
  if (underlying == nullptr) return nullptr;
  auto* copy = new (std::nothrow) BMCFile;
  if (copy == nullptr) {
    delete underlying;
    return nullptr;
  }
  const std::uint64_t position = file_->GetLargePosition();
  underlying->LargeSeek(static_cast<std::int64_t>(position), kSeekBegin);
  copy->file_ = underlying;
  // Ownership is set before the records are pushed, so deleting the copy after a failed Push also
  // frees the duplicated file.
  copy->ownedFile_ = underlying;
  copy->openFlags_ = openFlags_;
  copy->header_ = header_;
  // Same stack, same order: copy outermost first.
  std::vector<const BMC_RECORD_INFO*> chain;
  for (const BMC_RECORD_INFO* r = top_; r != nullptr; r = r->enclosing) chain.push_back(r);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!copy->Push((*it)->mode, (*it)->base, (*it)->tag, (*it)->length)) {
      delete copy;
      return nullptr;
    }
  }
  return copy;
}

std::uint64_t BMCFile::Read(void* buffer, std::uint64_t count) {
  if (file_ == nullptr || top_ == nullptr) return 0;
  const std::uint64_t left = Left();
  return file_->Read(buffer, count < left ? count : left);
}

std::uint64_t BMCFile::Write(const void* data, std::uint64_t count) {
  if (file_ == nullptr || top_ == nullptr) return 0;
  // Only reading mode limits the count. A writer may grow the record, and the recorded length
  // catches up at the next Seek, SetEndOfFile or ascent; until then GetLength returns the older
  // value.
  if (!IsWriting()) {
    const std::uint64_t left = Left();
    if (count > left) count = left;
  }
  return file_->Write(data, count);
}

std::uint64_t BMCFile::GetLength() { return top_ != nullptr ? top_->length : 0; }

std::uint64_t BMCFile::GetPosition() {
  return file_ != nullptr && top_ != nullptr ? Relative() : 0;
}

std::uint64_t BMCFile::Seek(std::int64_t offset, int origin) {
  if (file_ == nullptr || top_ == nullptr) return 0;
  BMC_RECORD_INFO& record = *top_;
  const std::uint64_t rel = Relative();
  // Bytes written since the last update must be counted before kSeekEnd uses the length.
  if (IsWriting() && rel > record.length) record.length = rel;
  // Negative offsets work through unsigned wraparound: -10 from the end of a 100-byte record gives
  // 90.
  const auto delta = static_cast<std::uint64_t>(offset);
  std::uint64_t target;
  if (origin == kSeekEnd) {
    target = delta + record.length;
  } else if (origin == kSeekCurrent) {
    target = delta + rel;
  } else {
    target = delta;
  }
  if (IsWriting()) {
    // A writer that seeks past the end extends the record, while a reader is held at the end: with
    // length 100, a request for 150 lands on 100.
    if (target > record.length) record.length = target;
  } else if (target > record.length) {
    target = record.length;
  }
  const std::uint64_t at = record.base + target;
  return file_->LargeSeek(static_cast<std::int64_t>(at), kSeekBegin) - record.base;
}

int BMCFile::SetEndOfFile() {
  if (file_ == nullptr || top_ == nullptr) return 1;
  // Unlike Seek and AscendRecord, this can lower the recorded length, to match the cut made in the
  // underlying file at the same position.
  top_->length = Relative();
  return file_->SetEndOfFile();
}
