/*
 * Reads a KVA archive's root directory and checks the start of its entry script.
 * ScanArchiveDirectory validates the header, loads the directory into memory and walks its
 * entries, keeping the three standard resources. ProbeEntryScript then opens the archive again,
 * follows the kept entry's offset to its data chunk and compares the first bytes, decoded if need
 * be, with the image header. Both go through ArchiveReader, whose ReadAt turns a range outside the
 * file into the fallback error.
 */
#include "launcher/archive_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "launcher/archive_fallback.h"
#include "launcher/olbinn_text.h"
#include "system/file/game_storage.h"
#include "system/file/s_input_stream.h"

namespace ruxal::launcher {

namespace {

constexpr char kChunkFileMagic[8] = {'R', 'u', 'x', 'a', 'l', 0x1A, 0, 0};
constexpr uint32_t kArchiveFileId = 0x02000400u;
constexpr uint64_t kMaxDirectory = 16777216;
constexpr uint64_t kMaxDirectoryTotal = 67108864;
// 36 fixed bytes, 4 for the name length and 1 for the name's terminating zero.
constexpr uint64_t kMinEntryBytes = 41;
constexpr uint32_t kUnplacedAttributes = 0x70;  // entries whose data is not a chunk of this file
constexpr uint64_t kMinScript = 64;
constexpr uint64_t kMaxScript = 268435456;
// Caps the compressed input that may be consumed to obtain the 64 header bytes.
constexpr uint64_t kMaxCompressedProbe = 1048576;
constexpr uint32_t kOlbinnCode = 0x80000010u;

// Assembles little-endian values byte by byte, so neither alignment nor the host's byte order
// matters.
uint32_t U32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t U64(const uint8_t *p) { return U32(p) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

std::string LowerAscii(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// At most `remaining` bytes of a stdio file from its current position.
class LimitedInput : public SSystem::SInputStream {
 public:
  LimitedInput(FILE *file, uint64_t remaining) : file_(file), remaining_(remaining) {}

  // Returns 0 once the limit is used up, just as at the end of the file. A short read lowers
  // remaining_ only by the bytes received.
  uint64_t Read(void *buffer, uint64_t count) override {
    const uint64_t want = std::min(count, remaining_);
    if (want == 0) return 0;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(want), file_);
    remaining_ -= got;
    return got;
  }

 private:
  FILE *file_;
  uint64_t remaining_;
};

}  // namespace

ArchiveReader::ArchiveReader(const std::string &archive_path) : path(archive_path) {
  size = GameStorage::Inspect(path).size;
  file = GameStorage::OpenStdioFile(path, "rb");
}

ArchiveReader::~ArchiveReader() {
  if (file != nullptr) std::fclose(file);
}

void ArchiveReader::ReadAt(uint64_t offset, void *buffer, uint64_t count) {
  // Subtracting after offset > size is ruled out avoids the wrap that offset + count could have:
  // with size 100, offset 90 and count 20, 20 > 10 throws. The signed test keeps the offset valid
  // for the seek.
  if (static_cast<int64_t>(offset) < 0 || offset > size || count > size - offset) {
    ThrowArchiveFallbackError(path, "truncated KVA data or invalid offset");
  }
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0 ||
      std::fread(buffer, 1, static_cast<size_t>(count), file) != count) {
    ThrowArchiveFallbackError(path, "cannot read KVA data");
  }
}

ArchiveScan ScanArchiveDirectory(const std::string &path, uint64_t &total) {
  ArchiveReader reader(path);
  uint8_t header[80];
  // A 64-byte file header, then the directory chunk's 8-byte name and 8-byte length. A file under
  // 80 bytes fails here, so the later reader.size - 80 cannot wrap.
  reader.ReadAt(0, header, sizeof header);
  if (std::memcmp(header, kChunkFileMagic, 8) != 0 || U32(header + 8) != kArchiveFileId ||
      std::memcmp(header + 64, "DirEntry", 8) != 0) {
    ThrowArchiveFallbackError(path, "invalid KVA header or root DirEntry");
  }
  const uint64_t length = U64(header + 72);
  // The single limit is tested before the sum, so total + length stays small enough not to wrap.
  // At least 4 bytes are needed for the entry count.
  if (length < 4 || length > kMaxDirectory || total + length > kMaxDirectoryTotal) {
    ThrowArchiveFallbackError(path, "KVA directory exceeds discovery limits (16 MiB each, 64 MiB total)");
  }
  if (reader.size - 80 < length) ThrowArchiveFallbackError(path, "truncated KVA directory");
  total += length;
  std::vector<uint8_t> directory(static_cast<size_t>(length));
  reader.ReadAt(80, directory.data(), length);

  const uint8_t *d = directory.data();
  const uint64_t count = U32(d);
  // Bounds the loop by what the directory can hold: a length of 86 allows (86 - 4) / 41 = 2
  // entries.
  if (count > (length - 4) / kMinEntryBytes) ThrowArchiveFallbackError(path, "invalid KVA directory entry count");
  ArchiveScan scan;
  // p never passes length: each variable-sized field is compared with the bytes left before p
  // moves over it, so length - p cannot wrap.
  uint64_t p = 4;
  for (uint64_t i = 0; i < count; ++i) {
    if (length - p < 36) ThrowArchiveFallbackError(path, "truncated KVA directory entry");
    ArchiveEntryInfo entry;
    entry.size = U64(d + p);
    const uint32_t attributes = U32(d + p + 8);
    entry.code = U32(d + p + 12);
    entry.offset = U64(d + p + 16);
    const uint64_t extra = U32(d + p + 32);
    if (extra > length - p - 36) ThrowArchiveFallbackError(path, "invalid KVA extra-information length");
    p += 36 + extra;
    if (length - p < 4) ThrowArchiveFallbackError(path, "truncated KVA filename length");
    const uint64_t name_length = U32(d + p);
    p += 4;
    // The stored length includes the terminating zero, which must be the name's only zero byte.
    // Zero length is rejected first because the later tests subtract 1.
    if (name_length == 0 || name_length > length - p || d[p + name_length - 1] != 0 ||
        std::memchr(d + p, 0, name_length - 1) != nullptr) {
      ThrowArchiveFallbackError(path, "invalid KVA filename");
    }
    entry.name.assign(reinterpret_cast<const char *>(d + p), name_length - 1);
    p += name_length;
    // Offsets count from file position 64. The directory chunk takes length + 16 bytes from there,
    // so with length 100 the first valid offset is 116, file position 180. The upper bound leaves
    // room for a 16-byte chunk header.
    if ((attributes & kUnplacedAttributes) == 0 &&
        (entry.offset < length + 16 || reader.size < 80 || entry.offset > reader.size - 80)) {
      ThrowArchiveFallbackError(path, "invalid KVA file offset");
    }
    const std::string lower = LowerAscii(entry.name);
    std::optional<ArchiveEntryInfo> *slot = nullptr;
    if (lower == "script.vkx") {
      slot = &scan.script;
    } else if (lower == "msgfont.bmf") {
      slot = &scan.message_font;
    } else if (lower == "msgfont_v.bmf") {
      slot = &scan.vertical_message_font;
    }
    if (slot == nullptr) continue;
    // Names were matched in lower case, so two spellings of one resource also count as duplicates.
    if (slot->has_value()) ThrowArchiveFallbackError(path, "duplicate standard resource name: " + lower);
    *slot = std::move(entry);
  }
  // The entries must fill the directory exactly.
  if (p != length) ThrowArchiveFallbackError(path, "unexpected KVA directory trailer");
  return scan;
}

void ProbeEntryScript(const std::string &path, const ArchiveEntryInfo &entry) {
  if (entry.size < kMinScript || entry.size > kMaxScript) {
    ThrowArchiveFallbackError(path, "script.vkx size is outside the supported 64-byte to 256-MiB range");
  }
  ArchiveReader reader(path);
  // The scan skips the offset check for entries with unplaced attributes, so this sum needs its
  // own guard against wrapping.
  if (entry.offset > UINT64_MAX - 80) ThrowArchiveFallbackError(path, "truncated KVA data or invalid offset");
  uint8_t chunk[16];
  reader.ReadAt(64 + entry.offset, chunk, sizeof chunk);
  const uint64_t content = 80 + entry.offset;  // inside the file: the read above ended there
  const uint64_t chunk_length = U64(chunk + 8);
  if (std::memcmp(chunk, "filedata", 8) != 0 || chunk_length > reader.size - content) {
    ThrowArchiveFallbackError(path, "truncated or invalid script.vkx filedata chunk");
  }
  std::string head;
  if (entry.code == kOlbinnCode) {
    // LimitedInput reads from the current file position, so the seek must come before decoding.
    if (fseeko(reader.file, static_cast<off_t>(content), SEEK_SET) != 0) {
      ThrowArchiveFallbackError(path, "cannot read KVA data");
    }
    LimitedInput input(reader.file, std::min(chunk_length, kMaxCompressedProbe));
    head = DecodeOlbinnPrefix(input, 64);
    if (head.size() < 64) {
      ThrowArchiveFallbackError(path, "cannot decode the script.vkx Lindrel Image file header within the read limit");
    }
  } else if (entry.code == 0) {
    // Raw data must match the index exactly; as entry.size is at least 64, the header read stays
    // within the chunk.
    if (chunk_length != entry.size) ThrowArchiveFallbackError(path, "raw script.vkx length does not match the KVA index");
    head.resize(64);
    reader.ReadAt(content, head.data(), 64);
  } else {
    ThrowArchiveFallbackError(path,
                              "unsupported script.vkx archive encoding; supply an explicit launch configuration "
                              "with any required archive key");
  }
  static const char kImageName[] = "Lindrel Image file";  // with its terminating zero byte
  // The image shares the archive's 8-byte magic, so the id and the name tell them apart. The
  // comparisons reach byte 35 of the 64 in head.
  if (std::memcmp(head.data(), kChunkFileMagic, 8) != 0 || U32(reinterpret_cast<const uint8_t *>(head.data()) + 8) != 0xFFFFFFFFu ||
      std::memcmp(head.data() + 16, kImageName, sizeof kImageName) != 0) {
    ThrowArchiveFallbackError(path, "script.vkx is not a Lindrel Image file");
  }
}

}  // namespace ruxal::launcher
