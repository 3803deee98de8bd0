/*
 * Writes and reads the saves of a script's File: a title record followed by an object or context
 * record. A save is serialized into memory, packed into a container, read back and compared, and
 * only then handed to the destination in one commit, so a failure on the way leaves the old bytes
 * alone. Loading finds the container at the stream's position, stepping over a bitmap put before
 * it, then decodes the record and rebuilds the object or context. Functions that return text give
 * null for success, else a result code or a message.
 */
#include "lindrel/runtime/files/save_files.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "media/archive_entry_chains.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bmc_file.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/files/checked_save_memory.h"
#include "lindrel/runtime/files/legacy_atomic_save_file.h"
#include "lindrel/runtime/files/save_record_coders.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "system/platform/port_log.h"

namespace SaveFiles {

namespace {

constexpr uint64_t kPiece = 65536;
// A context payload above 262144 bytes is stored without encoding; one of exactly that size is
// still encoded.
constexpr uint64_t kRawContextAbove = 0x40000;
// The outermost object has depth 0, so depths 0 to 64 are read and 65 is refused. This bounds the
// recursion, whose depth is otherwise set by the file's content.
constexpr int kLegacyDepthLimit = 64;
// Tags are padded with spaces to eight characters, the length RestoreContextFrom compares.
constexpr char kTitleTag[] = "title   ";
constexpr char kObjectTag[] = "object  ";
constexpr char kContextTag[] = "context ";
constexpr char kRawContextTag[] = "ccontext";
constexpr char kTag[] = "KestrinVantle";

const char *Code(int32_t code) { return BVSContext::ResultCode(code); }
const char *Text(const char *result) { return BVSContext::ResultText(result); }

// Null until a capture is installed; until then SaveThumbnail answers with an error code.
std::atomic<ThumbnailCapture> thumbnailCapture{nullptr};

// The whole memory file's bytes as they stand.
const uint8_t *Bytes(EMemoryFile &memory) { return memory.GetData(); }

bool WriteAll(BSLFileObject *file, EMemoryFile &memory) {
  const uint64_t length = memory.GetLength();
  // Empty memory counts as written without a call, and a short write counts as failure.
  return length == 0 || file->Write(Bytes(memory), length) == length;
}

bool EqualsMemoryFile(BSLFileObject *file, EMemoryFile &memory) {
  const uint64_t length = memory.GetLength();
  // Comparing lengths first means that extra bytes at the end count as a difference too.
  if (file->GetLargeLength() != length) return false;
  file->LargeSeek(0, BSLFileObject::kSeekBegin);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kPiece]);
  // Running out of memory counts as a mismatch, so an unverified save is not committed.
  if (block == nullptr) return false;
  for (uint64_t at = 0; at < length; at += kPiece) {
    const uint64_t n = std::min(kPiece, length - at);
    if (file->Read(block.get(), n) != n || std::memcmp(block.get(), Bytes(memory) + at, n) != 0) return false;
  }
  return true;
}

bool IsSaveStream(BSLFileObject *stream) { return dynamic_cast<LegacyAtomicSaveFile *>(stream) != nullptr; }

const char *BuildSaveContainer(CheckedSaveMemory &container, CheckedSaveMemory &title, CheckedSaveMemory &payload,
                               bool context, bool raw) {
  if (container.SetBufferLength(kPiece) != 0) return Code(1);
  // Only contexts can be stored unencoded; for an object `raw` has no effect. Without `raw`, a
  // context of 262145 bytes is stored as it is.
  const bool stored = context && (raw || payload.GetLength() > kRawContextAbove);
  const char *tag = !context ? kObjectTag : stored ? kRawContextTag : kContextTag;
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, "perian context file");
  {
    // The writer lives in its own block, so it is closed and gone before a reader opens the same
    // memory.
    BMCFile writer;
    if (writer.Open(&container, &header) != 0) return Code(1);
    if (writer.DescendRecord(kTitleTag) != 0 || !WriteAll(&writer, title) || writer.AscendRecord() != 0) {
      return Code(1);
    }
    if (writer.DescendRecord(tag) != 0) return Code(1);
    if (stored) {
      if (!WriteAll(&writer, payload)) return Code(1);
    } else {
      const uint32_t size = static_cast<uint32_t>(payload.GetLength());
      // The plain size goes in front of the encoded bytes, because DecodeSaveRecord reads it to
      // know how much to decode.
      if (writer.Write(&size, 4) != 4) return Code(1);
      SaveRecordEncoder encoder(&writer);
      if (!encoder.EncodeAll(Bytes(payload), payload.GetLength())) return "Saved payload encoding failed before commit";
    }
    if (writer.AscendRecord() != 0 || writer.Close() != 0) return Code(1);
  }
  // Asked only after the writer has closed, so a failure while the container was being finished is
  // noticed as well.
  if (container.HasFailed()) return "Saved container write failed before commit";

  // Read back what would be committed before it may replace anything.
  container.Seek(0, BSLFileObject::kSeekBegin);
  BMCFile reader;
  if (reader.Open(&container, nullptr) != 0) return Code(1);
  if (reader.DescendRecord(kTitleTag) != 0 || !EqualsMemoryFile(&reader, title) || reader.AscendRecord() != 0) {
    return Code(1);
  }
  if (reader.DescendRecord(tag) != 0) return Code(1);
  if (stored) {
    if (!EqualsMemoryFile(&reader, payload)) return Code(1);
  } else {
    EMemoryFile decoded;
    // The same decoder serves later loads, so a payload that passes here is one that loading can
    // decode.
    if (DecodeSaveRecord(reader, decoded, "atomic verification") != nullptr || !EqualsMemoryFile(&decoded, payload)) {
      return "Saved payload verification failed before commit";
    }
  }
  if (reader.AscendRecord() != 0) return Code(1);
  reader.Close();
  return nullptr;
}

// Restores the context from the record file at its current record.
const char *RestoreFrom(BVSContext *context, BSLFileObject *file) {
  const char *result = nullptr;
  // Exceptions from the load end here as a message, so callers have only a text result to deal
  // with.
  try {
    result = context->Load(file);
  } catch (const std::exception &) {
    return "コンテキストの読み込みに失敗しました。";
  }
  if (result != nullptr) {
    kestrin::platform::sdl::LogMessage(4, kTag, "Legacy File restore failed: %s", Text(result));
  }
  return result;
}

const char *RestoreContextFrom(BSLFileObject *stream, bool rawOnly, BVSContextServices *services) {
  BVSContext *context = BVSFile::ExecutionContextOf(services);
  // A context is restored only from outside the script threads, the same rule WriteSave keeps for
  // saving one.
  if (context == nullptr || BVSThread::Current() != nullptr) return Code(1);
  const uint64_t start = stream->GetLargePosition();
  BMCFile record;
  if (OpenSaveContainer(record, stream) != 0) return Code(1);
  const char *missing = "セーブファイルにコンテキストレコードが見つかりませんでした。";
  // With `rawOnly` an encoded context record is not looked for, and its absence in raw form is
  // reported as a missing record.
  if (rawOnly) {
    if (record.DescendRecord(kRawContextTag) != 0) return missing;
    if (const char *failure = RestoreFrom(context, &record)) return failure;
    record.AscendRecord();
    record.Close();
    return nullptr;
  }
  // Walks the records in file order and restores the first context in either form; others, such as
  // the title, are stepped over.
  while (record.DescendRecord(nullptr) == 0) {
    const char *tag = record.GetCurrentRecord()->tag;
    if (std::memcmp(tag, kContextTag, 8) == 0) {
      EMemoryFile memory;
      // An encoded context is decoded whole into memory first, so a damaged record is refused
      // before the context is touched.
      if (const char *failure = DecodeSaveRecord(record, memory, "context")) return failure;
      if (const char *failure = RestoreFrom(context, &memory)) return failure;
      record.AscendRecord();
      record.Close();
      stream->LargeSeek(static_cast<int64_t>(start), BSLFileObject::kSeekBegin);
      return nullptr;
    }
    if (std::memcmp(tag, kRawContextTag, 8) == 0) {
      if (const char *failure = RestoreFrom(context, &record)) return failure;
      record.AscendRecord();
      record.Close();
      return nullptr;
    }
    record.AscendRecord();
  }
  return missing;
}

// Puts a stream back where it stood when the scope began, whatever way the scope ends: a load
// that fails part-way leaves the File where the next load of it expects it.
class StreamPlace {
 public:
  // Keeps a plain pointer, so the stream must outlive this object.
  explicit StreamPlace(BSLFileObject *stream) : stream_(stream), start_(stream->GetLargePosition()) {}
  ~StreamPlace() { stream_->LargeSeek(static_cast<int64_t>(start_), BSLFileObject::kSeekBegin); }
  StreamPlace(const StreamPlace &) = delete;
  StreamPlace &operator=(const StreamPlace &) = delete;

 private:
  BSLFileObject *stream_;
  uint64_t start_;
};

// One object of the older record format at depth `depth`; false on any failure (nothing kept).
bool ReadLegacyObject(EMemoryFile &memory, BVSContextServices *services, int depth, BVSObject **out);

bool ReadLegacyText(EMemoryFile &memory, EWideString &text) { return memory.ReadWideString(text); }

uint64_t Left(EMemoryFile &memory) {
  const uint64_t length = memory.GetLength(), position = memory.GetPosition();
  // A position at or past the end leaves 0; the plain difference would wrap round to a huge
  // unsigned number.
  return position < length ? length - position : 0;
}

// Reads one kind byte and then the data that kind calls for, calling itself for nested elements.
// `*out` is null after a failure, but also after a saved null, so callers must go by the return
// value.
bool ReadLegacyObject(EMemoryFile &memory, BVSContextServices *services, int depth, BVSObject **out) {
  *out = nullptr;
  if (depth > kLegacyDepthLimit) return false;
  uint8_t kind = 0;
  if (memory.Read(&kind, 1) != 1) return false;
  switch (kind) {
    // The mark for a null object: success without a value.
    case 255:
      return true;
    case 4: {
      int32_t value = 0;
      if (memory.Read(&value, 4) != 4) return false;
      *out = BVSInteger::Create(services, value, BVSInteger::kFull);
      return *out != nullptr;
    }
    case 5: {
      double value = 0;
      if (memory.Read(&value, 8) != 8) return false;
      *out = BVSReal::Create(services, value);
      return *out != nullptr;
    }
    case 6: {
      EWideString text;
      if (!ReadLegacyText(memory, text)) return false;
      *out = CreateString(services, text.GetText());
      return *out != nullptr;
    }
    case 2: {
      uint32_t count = 0;
      // An element takes at least its kind byte, so a count above the bytes left cannot be true. A
      // count of 1000 with 20 bytes left is refused before the loop starts.
      if (memory.Read(&count, 4) != 4 || count > Left(memory)) return false;
      auto *array = new BVSArray();
      for (uint32_t i = 0; i < count; ++i) {
        BVSObject *element = nullptr;
        if (!ReadLegacyObject(memory, services, depth + 1, &element) || array->Elements().Add(element) < 0) {
          // The element is set here only when it was read but could not be added; the array does
          // not hold it then, so it is released by itself.
          if (element != nullptr) services->ReleaseTemporary(element);
          services->ReleaseTemporary(array);
          return false;
        }
      }
      *out = array;
      return true;
    }
    case 0:
    case 3: {
      EWideString unused;
      // Kind 0 differs from kind 3 only by a text in front, which is read to get past it and then
      // dropped.
      if (kind == 0 && !ReadLegacyText(memory, unused)) return false;
      uint32_t count = 0;
      if (memory.Read(&count, 4) != 4 || count > Left(memory)) return false;
      auto *hash = new BVSHash();
      bool ok = true;
      for (uint32_t i = 0; ok && i < count; ++i) {
        EWideString key;
        BVSObject *element = nullptr;
        // A failed read leaves `element` null, so on failure only the hash has to be released
        // below.
        ok = ReadLegacyText(memory, key) && ReadLegacyObject(memory, services, depth + 1, &element);
        if (ok) hash->SetAt(key.GetText() != nullptr ? key.GetText() : L"", element);
      }
      BVSObject *extra = nullptr;
      // One more object follows the entries and becomes the hash's template; it may be the null
      // mark.
      if (ok) ok = ReadLegacyObject(memory, services, depth + 1, &extra);
      if (!ok) {
        services->ReleaseTemporary(hash);
        return false;
      }
      hash->SetTemplate(extra);
      *out = hash;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Sets the discard mark on each staged stream of the File, not just the current one. Closing the
// File then does not commit half-made bytes; a save reaches its destination through ReplaceFrom
// instead.
void MarkSaveDestinations(BVSFile *file) {
  for (uint32_t i = 0; i < file->GetStreamCount(); ++i) {
    if (auto *save = dynamic_cast<LegacyAtomicSaveFile *>(file->GetStreamAt(i))) save->GetPath().SetDiscardOnClose(true);
  }
}

// Makes the destination its first `position` bytes followed by the image. A staged save file does
// this by its own commit. A memory file is rebuilt as a new one and swapped in when complete, so a
// failure leaves the old memory in place.
const char *CommitSaveImage(BVSFile *file, const void *bytes, uint64_t length, uint64_t position) {
  BSLFileObject *stream = file->GetCurrentStream();
  if (auto *save = dynamic_cast<LegacyAtomicSaveFile *>(stream)) {
    // Another handle on the same path could still write with its own position, so a shared one is
    // refused.
    if (save->IsShared()) return "Cannot atomically save through duplicated writable file handles";
    if (!save->ReplaceFrom(bytes, length, static_cast<int64_t>(position))) {
      return "Atomic save staging, validation or rename failed";
    }
    return nullptr;
  }
  auto *memory = dynamic_cast<EMemoryFile *>(stream);
  if (memory == nullptr || file->GetStreamCount() != 1) return Code(3);
  // Comparing with the space left avoids adding two large numbers, whose sum could overflow and
  // pass the test.
  if (position > memory->GetLength() || length > EMemoryFile::kMaxSize - position) return Code(3);
  auto replacement = std::make_unique<EMemoryFile>();
  if (replacement->SetBufferLength(position + length) != 0) return Code(1);
  // With position 54 in a memory file of 100 bytes and an image of 200, the new file holds 254
  // bytes: the first 54 old ones and the image. Old bytes 54 to 99 are dropped.
  if ((position > 0 && replacement->Write(memory->GetData(), position) != position) ||
      (length > 0 && replacement->Write(bytes, length) != length)) {
    return Code(1);
  }
  // Ownership passes to the File, and the old stream pointer is not used after this.
  file->ReplaceOnlyStream(replacement.release());
  return nullptr;
}

// Checks the File, serializes title and payload into memory, builds the container and commits it.
// Each step runs only while `result` is null, so the first failure skips the rest, and the
// destination is changed by the last step alone.
const char *WriteSave(BVSFile *file, BVSObject *object, BVSObject *title, bool context, bool raw,
                      BVSContextServices *services) {
  MarkSaveDestinations(file);
  BSLFileObject *stream = file->GetCurrentStream();
  if (stream == nullptr || (file->GetOpenFlags() & BVSFile::kOpenWrite) == 0) return Code(1);
  if (!IsSaveStream(stream) && dynamic_cast<EMemoryFile *>(stream) == nullptr) {
    return "Atomic save requires a savedata file or owned memory file";
  }
  if (file->GetStreamCount() != 1) return "Saving into archive/nested streams is not supported";
  BVSContext *execution = BVSFile::ExecutionContextOf(services);
  // A whole context is saved only from its own thread, never from a script thread it started.
  if (context && (execution == nullptr || BVSThread::Current() != nullptr)) return Code(1);
  // Taken before anything is serialized: the container is committed here, behind bytes such as a
  // thumbnail that already stand before it.
  const uint64_t position = stream->GetLargePosition();
  // Kept so that it can be put back after the save, whether that succeeds, fails or ends in a
  // caught exception.
  const EWideString path = file->GetPath();
  // A context that holds this File saves it without a path.
  if (context) file->SetPath(EWideString());
  // Globals, shared objects, the stack and the arguments learn their places first, so that a
  // reference inside the object or the title is written as the path to what it names, however
  // the save was asked for (a File, the system function, a plug-in). A context save does this
  // itself under its lock, so its title is written after it.
  if (!context && execution != nullptr) execution->AssignSaveIndices();
  const char *result = nullptr;
  try {
    CheckedSaveMemory title_memory, payload, container;
    if (title_memory.SetBufferLength(4096) != 0 || payload.SetBufferLength(kPiece) != 0 ||
        container.SetBufferLength(kPiece) != 0) {
      result = Code(1);
    }
    const auto writeTitle = [&] {
      if (title != nullptr) title->LinkChildren();
      // A null title is written as well, so the container has a title record in any case.
      result = services->WriteObject(&title_memory, title);
      // Serializing may report success although the memory could not take all bytes, so the memory
      // itself is asked too.
      if (result == nullptr && title_memory.HasFailed()) result = "Saved title write failed before commit";
    };
    if (result == nullptr && !context) writeTitle();
    if (result == nullptr) {
      result = context ? execution->Save(&payload) : services->WriteObject(&payload, object);
      if (result != nullptr) {
        kestrin::platform::sdl::LogMessage(4, kTag, "Legacy File save serialization failed: %s", Text(result));
      } else if (payload.HasFailed()) {
        result = "Saved payload write failed before commit";
      }
    }
    if (result == nullptr && context) writeTitle();
    if (result == nullptr) result = BuildSaveContainer(container, title_memory, payload, context, raw);
    if (result == nullptr) result = CommitSaveImage(file, container.GetData(), container.GetLength(), position);
  } catch (const std::exception &) {
    result = "Save serialization failed; existing destination was preserved";
  }
  file->SetPath(path);
  return result;
}

const char *SaveContextLogged(BVSFile *file, BVSObject *title, bool raw, BVSContextServices *services) {
  MarkSaveDestinations(file);
  // No object is passed, since a context save takes its payload from the running context.
  const char *result = WriteSave(file, nullptr, title, true, raw, services);
  if (result != nullptr) {
    kestrin::platform::sdl::LogMessage(4, kTag, "Legacy File SaveContext failed: %s", Text(result));
  }
  return result;
}

// Opens the record container at the stream's position or behind a bitmap that begins there. On
// failure the stream goes back to where it stood.
int32_t OpenSaveContainer(BMCFile &record, BSLFileObject *stream) {
  const uint64_t start = stream->GetLargePosition();
  const uint64_t length = stream->GetLargeLength();
  if (length < start) return 1;
  uint64_t containerStart = start;
  uint8_t head[14];
  // A bitmap file begins with "BM" and has its whole size in the four bytes after that. With a
  // bitmap of 30054 bytes at position 0, the container is looked for at 30054. Fewer than 14
  // readable bytes count as no bitmap.
  if (stream->Read(head, sizeof head) == sizeof head && head[0] == 'B' && head[1] == 'M') {
    uint32_t size = 0;
    std::memcpy(&size, head + 2, 4);
    // The size must cover the 14-byte header and fit in what is left of the stream, or the seek
    // below would land inside the header or past the end.
    if (size < 14 || size > length - start) {
      stream->LargeSeek(static_cast<int64_t>(start), BSLFileObject::kSeekBegin);
      return 1;
    }
    containerStart = start + size;
  }
  stream->LargeSeek(static_cast<int64_t>(containerStart), BSLFileObject::kSeekBegin);
  if (record.Open(stream, nullptr) == 0) return 0;
  stream->LargeSeek(static_cast<int64_t>(start), BSLFileObject::kSeekBegin);
  return 1;
}

// Decodes the current record, a four-byte plain size followed by encoded bytes, into `memory` and
// rewinds it for the reader. `label` only names the record in the log.
const char *DecodeSaveRecord(BMCFile &record, EMemoryFile &memory, const char *label) {
  uint32_t size = 0;
  if (record.Read(&size, 4) != 4) return "Compressed save record has no decoded-size field";
  // A size of 0 needs no encoded bytes, so an empty payload is valid; any other size with nothing
  // behind it is refused.
  if (size != 0 && record.GetPosition() >= record.GetLength()) return "Compressed save record has no encoded payload";
  // The size comes from the file: memory grows with what actually decodes.
  if (size > OLBIN::kMaxEntryInMemory) return "OLBINN saved-object decoded-size mismatch";
  // Reserves one piece at most, so a wrong size in the file cannot claim a large block before any
  // byte has decoded.
  if (const int code = memory.SetBufferLength(std::min<uint64_t>(size, kPiece))) return Code(code);
  SaveRecordDecoder decoder(&record);
  if (decoder.Prepare() != 0) return Code(1);
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPiece]);
  if (piece == nullptr) return Code(1);
  uint64_t done = 0;
  // A size of 150000 is decoded as 65536, 65536 and 18928 bytes. A piece that comes out short is
  // an error and not an early end.
  while (done < size) {
    const uint64_t want = std::min<uint64_t>(size - done, kPiece);
    const uint64_t got = decoder.Decode(piece.get(), want);
    if (got != want || memory.Write(piece.get(), got) != got) {
      kestrin::platform::sdl::LogMessage(4, kTag,
                                         "Legacy File %s OLBINN failed: expected=%u total=%zu requested=%zu got=%zu",
                                         label, size, static_cast<size_t>(done), static_cast<size_t>(want),
                                         static_cast<size_t>(got));
      return "OLBINN saved-object decoded-size mismatch";
    }
    done += got;
  }
  const uint8_t *data = memory.GetData();
  // Gives 0 for bytes past the end, so a record shorter than five bytes can be logged too.
  auto at = [&](uint32_t i) { return i < size && data != nullptr ? data[i] : 0; };
  kestrin::platform::sdl::LogMessage(1, kTag, "Legacy File %s decoded: bytes=%u head=%02x %02x %02x %02x %02x", label,
                                     size, at(0), at(1), at(2), at(3), at(4));
  memory.Seek(0, BSLFileObject::kSeekBegin);
  return nullptr;
}

int32_t ReadLegacyObjectFile(EMemoryFile &memory, BVSContextServices *services, BVSObject **out) {
  *out = nullptr;
  // An earlier attempt in the newer format may have moved the position, so reading starts over.
  memory.Seek(0, BSLFileObject::kSeekBegin);
  BVSObject *object = nullptr;
  if (!ReadLegacyObject(memory, services, 0, &object)) return 1;
  // The object must use up the memory exactly; bytes left over mean the data is not in this
  // format, and the object is given back.
  if (memory.GetPosition() != memory.GetLength()) {
    if (object != nullptr) services->ReleaseTemporary(object);
    return 1;
  }
  *out = object;
  return 0;
}

const char *ReadSavedTitle(BVSFile *file, BVSObject **out, BVSContextServices *services) {
  *out = nullptr;
  BSLFileObject *stream = file->GetCurrentStream();
  if (stream == nullptr || (file->GetOpenFlags() & BVSFile::kOpenRead) == 0) return Code(1);
  // Declared before the record, so it is destroyed after it: the record is finished with the
  // stream before the position is put back. This happens on success too, so title and object can
  // be read from the same File in either order.
  const StreamPlace place(stream);
  BMCFile record;
  if (OpenSaveContainer(record, stream) != 0) return Code(1);
  if (record.DescendRecord(kTitleTag) != 0) return "セーブファイルに見出しレコードが見つかりませんでした。";
  // The title is stored unencoded, so it is read straight from the record.
  if (services->ReadObject(&record, out) != nullptr) return "見出しの読み込みに失敗しました。";
  // Done once the title is read whole, since a reference may name a part that comes later in it.
  if (*out != nullptr) (*out)->ResolveLoadedReferences(services);
  record.AscendRecord();
  record.Close();
  return nullptr;
}

const char *ReadSavedObject(BVSFile *file, BVSObject **out, BVSContextServices *services) {
  *out = nullptr;
  BSLFileObject *stream = file->GetCurrentStream();
  if (stream == nullptr || (file->GetOpenFlags() & BVSFile::kOpenRead) == 0) return Code(1);
  const StreamPlace place(stream);
  BMCFile record;
  if (OpenSaveContainer(record, stream) != 0) return Code(1);
  if (record.DescendRecord(kObjectTag) != 0) return "セーブファイルにデータレコードが見つかりませんでした。";
  try {
    EMemoryFile memory;
    if (const char *failure = DecodeSaveRecord(record, memory, "object")) return failure;
    if (const char *failure = services->ReadObject(&memory, out)) {
      // The older format is tried only after the newer one has failed. If both fail, the first
      // failure is returned, because the older reader gives no reason of its own.
      if (ReadLegacyObjectFile(memory, services, out) != 0) {
        kestrin::platform::sdl::LogMessage(4, kTag, "Legacy File LoadObject failed after OLBINN: %s", Text(failure));
        return failure;
      }
      kestrin::platform::sdl::LogMessage(2, kTag, "Legacy File LoadObject read a Lindrel 1.x object record");
    }
  } catch (const std::exception &) {
    return "オブジェクトの読み込みに失敗しました。";
  }
  if (*out != nullptr) (*out)->ResolveLoadedReferences(services);
  record.AscendRecord();
  record.Close();
  return nullptr;
}

const char *LoadInto(BVSFile *file, BVSContextServices *services, BVSObject *target, bool object) {
  BVSObject *loaded = nullptr;
  const char *result = object ? ReadSavedObject(file, &loaded, services) : ReadSavedTitle(file, &loaded, services);
  // A saved null is a success that leaves `target` as it was.
  if (result != nullptr || loaded == nullptr) return result;
  // The loaded object is deleted here only when the assignment fails.
  if (const char *failure = target->Assign(services, loaded)) {
    delete loaded;
    return failure;
  }
  return nullptr;
}

const char *RestoreSavedContext(BVSFile *file, BVSContextServices *services, bool rawOnly) {
  BSLFileObject *stream = file->GetCurrentStream();
  if (stream == nullptr || (file->GetOpenFlags() & BVSFile::kOpenRead) == 0) return Code(1);
  // The restore reads through a duplicate because the File's own streams are closed before it
  // begins. If no duplicate can be made, the File is left open and unchanged.
  std::unique_ptr<BSLFileObject> copy(stream->Duplicate());
  if (copy == nullptr) return Code(1);
  file->CloseAll();
  return RestoreContextFrom(copy.get(), rawOnly, services);
}

// Restores the context and pushes the outcome as a status number for the script. A null return
// therefore means that a status was pushed, not that the restore succeeded.
const char *LoadContextMember(BVSFile *file, BVSContextServices *services, bool rawOnly) {
  BVSContext *context = BVSFile::ExecutionContextOf(services);
  // Read before the restore, since a failing load can change the state that is compared below.
  const uint32_t before = context != nullptr ? context->GetExecutionState() : 0;
  const char *result = RestoreSavedContext(file, services, rawOnly);
  // A running context that the failed restore left halted cannot take a status any more.
  if (result != nullptr && context != nullptr && before == BVSContext::kRun &&
      context->GetExecutionState() == BVSContext::kHalt) {
    // A result code is turned into its text here; a result that is already a message is passed on
    // unchanged.
    return BVSContext::IsResultCode(result) ? Text(result) : result;
  }
  services->PushObject(BVSInteger::Create(services, BVSFile::StatusOf(result), BVSInteger::kFull));
  return nullptr;
}

void InstallThumbnailCapture(ThumbnailCapture capture) { thumbnailCapture.store(capture); }

// Pictures the sprite as a bitmap and puts it at the stream's position. In a save file the bitmap
// is only staged and the position moves behind it, so the next WriteSave commits picture and
// container together. A memory file is replaced at once.
const char *SaveThumbnail(BVSFile *file, BVSObject *sprite, int64_t width, int64_t height) {
  MarkSaveDestinations(file);
  BSLFileObject *stream = file->GetCurrentStream();
  if (sprite == nullptr || stream == nullptr || (file->GetOpenFlags() & BVSFile::kOpenWrite) == 0) return Code(3);
  // Loaded once into a local, so the function tested for null is the one called even if another is
  // installed meanwhile.
  const ThumbnailCapture capture = thumbnailCapture.load();
  if (capture == nullptr) return Code(1);
  if (!IsSaveStream(stream) && dynamic_cast<EMemoryFile *>(stream) == nullptr) return Code(-1);
  if (file->GetStreamCount() != 1) return Code(-1);
  // The capture takes 32-bit sizes, so larger or negative values are refused before the casts
  // could cut them to other numbers.
  if (width < 0 || height < 0 || width > 0xFFFFFFFF || height > 0xFFFFFFFF) return Code(3);
  std::vector<uint8_t> bmp;
  if (const int32_t code = capture(sprite, static_cast<uint32_t>(width), static_cast<uint32_t>(height), bmp)) {
    return Code(code);
  }
  if (auto *save = dynamic_cast<LegacyAtomicSaveFile *>(stream)) return save->StageThumbnail(bmp.data(), bmp.size());
  return CommitSaveImage(file, bmp.data(), bmp.size(), stream->GetLargePosition());
}

const char *SaveThumbnailMember(BVSFile *file, BVSContextServices *services, BVSObject *sprite, int64_t width,
                                int64_t height) {
  MarkSaveDestinations(file);
  // An instance of a script class derived from Sprite is pictured through its Sprite part.
  BVSObject *typed = sprite != nullptr ? sprite->IsTypeOf(L"Sprite") : nullptr;
  // A wrong argument is returned as an error and pushes nothing, while a failed capture or write
  // further down becomes a status number.
  if (typed == nullptr) return "SaveThumbnailImage requires a Sprite";
  const char *result = SaveThumbnail(file, typed, width, height);
  services->PushObject(BVSInteger::Create(services, BVSFile::StatusOf(result), BVSInteger::kFull));
  return nullptr;
}

// Writes a text dump of `object`, or of the whole context when it is null, at the stream's
// position. Answers 1 when the File is not open for writing or there is no context with an image.
int32_t DumpObjectInto(BVSFile *file, BVSContextServices *services, BVSObject *object) {
  BSLFileObject *stream = file->GetCurrentStream();
  BVSContext *context = BVSFile::ExecutionContextOf(services);
  if (stream == nullptr || (file->GetOpenFlags() & BVSFile::kOpenWrite) == 0 || context == nullptr ||
      context->GetImage() == nullptr) {
    return 1;
  }
  EStreamBuffer text;
  // The script threads stand still while the dump is taken.
  BVSContext::SuspendScriptThreads(context);
  // No path returns between the suspend above and the resume below; an early return added here
  // would leave the script threads standing still.
  if (object != nullptr) {
    object->LinkChildren();
    object->DumpObject(&text, 0, services);
  } else {
    BVSContext::DumpContext(context, &text);
  }
  BVSContext::ResumeScriptThreads(context);
  // The text is complete and local by now, so copying and writing it can happen while the threads
  // run again.
  std::string bytes(text.GetTotal(), '\0');
  if (!bytes.empty()) text.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) stream->Write(bytes.data(), bytes.size());
  return 0;
}

}  // namespace SaveFiles
