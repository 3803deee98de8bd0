/*
 * Implements the script's File value as an owned stack of streams, with current_ pointing at the
 * last one. OpenPath or CreateMemoryFile starts the stack, OpenArchive adds a layer over the
 * current stream, and CloseAll takes the layers off from the top and commits pending writes. The
 * script operators act on the current stream: as an integer the File is its position, as a boolean
 * whether it is at the end, as text a line read from it, and adding a value writes a line.
 * Serialize and Deserialize carry the path, flags, encoding and position, plus the contents of a
 * memory file.
 */
#include "lindrel/runtime/files/bvs_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/legacy_atomic_save_file.h"
#include "lindrel/runtime/files/legacy_script_archive.h"
#include "lindrel/runtime/files/replacing_write_open.h"
#include "lindrel/runtime/files/save_destination.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/environment/s_environment_interface.h"
#include "system/file/legacy_file_adapter.h"
#include "system/file/s_replacing_stream.h"
#include "system/file/s_file.h"
#include "system/file/s_virtual_url_opener.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSFile, "BVSFile", BVSObject)

const char BVSFile::kNeedsPath[] = "Android File.Open requires a file path";
const char BVSFile::kCannotStageSave[] = "Cannot stage writable savedata file without modifying the existing file";
const char BVSFile::kTruncatedUTF16[] = "Truncated UTF-16 text input";
const char BVSFile::kInvalidTextTarget[] = "Invalid File.ReadText target type";
const char BVSFile::kNotConnected[] = "File.OpenURL is not connected to an Android network transport";

// PluginTable is an incomplete type here, so the destructor cannot delete it directly. The
// destructor also passes null when no table was ever requested, which this function has to accept.
void FreePluginTable(BVSFile::PluginTable *table);

BVSFile::BVSFile() : BVSObject(BVSKind::kByName) {}

void InstallFileObjectFactory() {
  BVSContext::InstallSystemObjectFactory(
      L"File", [](BVSContext &, const wchar_t *) -> BVSObject * { return new (std::nothrow) BVSFile(); });
}

BVSFile::~BVSFile() {
  // The commit result is dropped here, so a caller that needs to know whether a save succeeded
  // must call CloseAll before destroying the File.
  CloseAll();
  FreePluginTable(pluginTable_);
}

// A dynamic_cast of null gives null, so callers may pass a null context and test just the result.
BVSContext *BVSFile::ExecutionContextOf(BVSContextServices *context) { return dynamic_cast<BVSContext *>(context); }

BVSEnvironment *BVSFile::ScriptEnvironmentOf(BVSContextServices *context) {
  BVSContext *execution = ExecutionContextOf(context);
  BVSExecutionImage *image = execution != nullptr ? execution->GetImage() : nullptr;
  return image != nullptr ? dynamic_cast<BVSEnvironment *>(image->GetEnvironmentVM()) : nullptr;
}

const wchar_t *BVSFile::GetTypeName() const { return L"File"; }

// The list owns the stream from here on. Adding and setting current_ together keeps current_ equal
// to the last element.
void BVSFile::PushStream(BSLFileObject *stream) {
  streams_.Add(stream);
  current_ = stream;
}

// Streams are deleted without the explicit commit that CloseAll performs, and path_, openFlags_
// and encoding_ keep their values.
void BVSFile::ReplaceOnlyStream(BSLFileObject *stream) {
  while (streams_.GetLength() > 0) delete streams_.Detach(streams_.GetLength() - 1);
  PushStream(stream);
}

bool BVSFile::CloseAll() {
  bool commitFailed = false;
  while (streams_.GetLength() > 0) {
    // Taking streams from the end removes an archive before the stream it was built on.
    BSLFileObject *stream = streams_.Detach(streams_.GetLength() - 1);
    // A save still shared with another handle is deleted without a commit here; committing is left
    // to a handle that finds it unshared.
    if (auto *save = dynamic_cast<LegacyAtomicSaveFile *>(stream); save != nullptr && !save->IsShared()) {
      if (!save->GetPath().Close()) commitFailed = true;
    }
    // A file made anew outside the save folder replaces its target here, as a save does.
    if (auto *adapter = dynamic_cast<LegacyFileAdapter *>(stream)) {
      if (auto *replacing = dynamic_cast<SSystem::SReplacingStream *>(adapter->GetFile())) {
        if (!replacing->Close()) commitFailed = true;
      }
    }
    delete stream;
  }
  current_ = nullptr;
  path_ = static_cast<const wchar_t *>(nullptr);
  // encoding_ and downloadFailed_ are not reset, so a chosen text encoding carries over to the
  // next file opened.
  openFlags_ = 0;
  return commitFailed;
}

BSLFileObject *BVSFile::OpenWithoutContext(const wchar_t *path, uint32_t flags) {
  SSystem::SEnvironmentInterface *environment = SSystem::CurrentEnvironment.load();
  // A file made anew replaces its target only when it is closed whole (no environment: no
  // write route at all, as below).
  SSystem::SFileInterface *file = nullptr;
  // A true result means the request was taken, even if file is null. That is a final failure, and
  // the other openers are not tried.
  if (environment != nullptr && OpenReplacingWrite(environment, path, flags, &file)) {
    return file != nullptr ? new LegacyFileAdapter(file, flags) : nullptr;
  }
  if (environment != nullptr) file = environment->OpenFile(path, flags);
  // A write that the environment did not take is retried elsewhere only while the game's files
  // are being copied in, when the environment accepts writing everywhere.
  if (file == nullptr && (flags & BVSFile::kOpenWrite) != 0 &&
      (environment == nullptr || !environment->CanOpenAllFileForWriting())) {
    return nullptr;
  }
  if (file == nullptr) file = SSystem::GetVirtualURLOpener().OpenFile(path, flags);
  // The plain-file fall-back stays inside the host's folders.
  if (file == nullptr) file = SSystem::OpenConfinedNativeFile(path, flags);
  return file != nullptr ? new LegacyFileAdapter(file, flags) : nullptr;
}

const char *BVSFile::OpenPath(const wchar_t *path, uint32_t flags, BVSContextServices *context) {
  // Closing empties path_, so the path argument must not point into this object's own path_.
  CloseAll();
  downloadFailed_ = false;
  if (path == nullptr || path[0] == 0) return kNeedsPath;
  BSLFileObject *stream = nullptr;
  BVSContext *execution = ExecutionContextOf(context);
  if (execution != nullptr) {
    bool saveData = false;
    LegacyAtomicSaveFile *save = OpenLegacyAtomicSaveFile(ScriptEnvironmentOf(context), path, flags, &saveData);
    // saveData separates a failed staging from a path that is not save data. A save path that
    // cannot be staged stops with a message instead of falling through to an ordinary open of the
    // existing file.
    if (saveData) {
      if (save == nullptr) return kCannotStageSave;
      stream = save;
    } else {
      stream = execution->OpenFile(path, flags);
      if (stream == nullptr) return BVSContext::ResultCode(1);
    }
  } else {
    stream = OpenWithoutContext(path, flags);
    if (stream == nullptr) return BVSContext::ResultCode(1);
  }
  // Path, stream and flags are set only after a successful open, so a failure leaves the File
  // closed with an empty path.
  path_ = path;
  PushStream(stream);
  openFlags_ = flags;
  return nullptr;
}

int32_t BVSFile::CreateMemoryFile(uint64_t capacity) {
  CloseAll();
  downloadFailed_ = false;
  auto memory = std::make_unique<EMemoryFile>();
  // The unique_ptr frees the memory file if sizing fails; the File then stays closed, as the
  // earlier streams are already gone.
  const int result = memory->SetBufferLength(capacity);
  if (result != 0) return result;
  PushStream(memory.release());
  // The value 7 is create, read and write together (1 + 2 + 4).
  openFlags_ = 7;
  return 0;
}

int32_t BVSFile::OpenArchive() {
  if (current_ == nullptr) return 1;
  // The stream below stays in streams_ while the archive works on it. If Open fails, the new
  // archive is destroyed and the old stream remains current.
  auto archive = std::make_unique<LegacyScriptArchive>(current_);
  const int32_t result = archive->Open();
  if (result != 0) return result;
  PushStream(archive.release());
  return 0;
}

int32_t BVSFile::CloseArchive() {
  // An archive can be closed only while it is on top; with another stream current the result is 1
  // and the stack is unchanged.
  if (dynamic_cast<LegacyScriptArchive *>(current_) == nullptr) return 1;
  delete streams_.Detach(streams_.GetLength() - 1);
  current_ = streams_.GetAt(streams_.GetLength() - 1);
  return 0;
}

int32_t BVSFile::OpenArchiveEntry(const wchar_t *name, const wchar_t *key, bool streamOnly) {
  auto *archive = dynamic_cast<LegacyScriptArchive *>(current_);
  // Entry calls need the archive itself to be the current stream, otherwise the status is 1.
  return archive != nullptr ? archive->GetArchive().BeginWriteEntry(name, key, streamOnly) : 1;
}

int32_t BVSFile::CloseArchiveEntry() {
  auto *archive = dynamic_cast<LegacyScriptArchive *>(current_);
  return archive != nullptr ? archive->GetArchive().EndWriteEntry() : 1;
}

// Having no stream counts as being at the end, so a script loop that reads until the end stops at
// once on a closed File.
bool BVSFile::IsAtEnd() { return current_ == nullptr || current_->GetLargePosition() >= current_->GetLargeLength(); }
uint64_t BVSFile::GetStreamLength() { return current_ != nullptr ? current_->GetLargeLength() : 0; }
uint64_t BVSFile::GetStreamPosition() { return current_ != nullptr ? current_->GetLargePosition() : 0; }
uint64_t BVSFile::SeekStream(int64_t offset, int origin) {
  return current_ != nullptr ? current_->LargeSeek(offset, origin) : 0;
}

BVSObject *BVSFile::Duplicate() {
  auto *copy = new BVSFile();
  if (current_ != nullptr) {
    // Only the current stream is duplicated, not the layers below it. If it cannot be duplicated,
    // the copy still gets the path, flags and encoding but has no stream.
    if (BSLFileObject *stream = current_->Duplicate()) copy->PushStream(stream);
  }
  copy->path_ = path_;
  copy->openFlags_ = openFlags_;
  copy->encoding_ = encoding_;
  return copy;
}

const char *BVSFile::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *value = FollowReferences(source);
  if (value == nullptr) return "代入元のオブジェクトが存在しません。";
  int64_t position = 0;
  if (const char *failure = value->ToInteger(&position)) return failure;
  // Assigning a number to a File moves its position: assigning 128 seeks to byte 128 from the
  // start.
  SeekStream(position, BSLFileObject::kSeekBegin);
  // The operand is released only on success, and as it was passed in, not as the object its
  // references lead to.
  context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSFile::UnaryOperation(BVSContextServices *context, uint32_t code) {
  if (code != BVSOp::kLogicalNot) return "File 型の定義されていない単項演算子です。";
  // Script truth is -1. The result is -1 at the end of the stream and 0 before it, the same answer
  // ToBoolean gives.
  SetResult(BVSInteger::Create(context, IsAtEnd() ? -1 : 0, BVSInteger::kFull));
  return nullptr;
}

const char *BVSFile::BinaryOperation(BVSContextServices *context, uint32_t code, BVSObject *operand) {
  BVSObject *value = FollowReferences(operand);
  if (value == nullptr) return "File 型への演算オブジェクトが存在しません。";
  if (code != BVSOp::kAdd) return "File 型の定義されていない演算子です。";
  // The count returned by WriteLine is ignored, so a short write does not show in this operator's
  // status.
  WriteLine(value);
  context->ReleaseTemporary(operand);
  return nullptr;
}

const char *BVSFile::Compare(BVSContextServices *, int32_t *truth, uint32_t code, BVSObject *operand) {
  BVSObject *value = FollowReferences(operand);
  if (value == nullptr || value->GetKind() != BVSKind::kInteger) return "File 型の定義されていない比較です。";
  // The position is compared as a signed number to match the script integer. Position 10 against
  // 20 gives the order -1, which CompareTruth then judges for the operator.
  const int64_t position = static_cast<int64_t>(GetStreamPosition());
  const int64_t other = static_cast<BVSInteger *>(value)->GetValue();
  *truth = CompareTruth(code, position < other ? -1 : position > other ? 1 : 0) ? -1 : 0;
  return nullptr;
}

const char *BVSFile::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex, const wchar_t *name) {
  const int32_t index = BVSRuntime::FindMember(BVSRuntime::MemberTable::kFile, name);
  if (index < 0) return "定義されていない File メンバ関数です。";
  *functionIndex = index;
  return nullptr;
}

const char *BVSFile::ToBoolean(int32_t *truth) {
  *truth = IsAtEnd() ? -1 : 0;
  return nullptr;
}

const char *BVSFile::SizeOf(int64_t *size) {
  *size = static_cast<int64_t>(GetStreamLength());
  return nullptr;
}

const char *BVSFile::ToInteger(int64_t *value) {
  *value = static_cast<int64_t>(GetStreamPosition());
  return nullptr;
}

const char *BVSFile::ToString(EWideString *text) {
  BVSString line;
  // There is no context to pass on this path, so ReadLine has to cope with a null one when its
  // target is a string.
  const char *failure = ReadLine(nullptr, &line);
  // Without a readable stream nothing was read: the text is empty.
  if (failure != nullptr && !BVSContext::IsResultCode(failure)) return failure;
  *text = line.GetText();
  return nullptr;
}

void *BVSFile::LockMemory(int32_t byteOffset, int32_t byteLength, bool) {
  auto *memory = dynamic_cast<EMemoryFile *>(current_);
  // Negative values are rejected before the casts, and the sum is made in 64 bits, so two large
  // 32-bit values cannot wrap past the length check. The returned pointer goes into the memory
  // file's own buffer and must not be used after that stream is closed or replaced.
  if (memory == nullptr || byteOffset < 0 || byteLength < 0 ||
      static_cast<uint64_t>(byteOffset) + static_cast<uint64_t>(byteLength) > memory->GetLength() ||
      memory->GetData() == nullptr) {
    return nullptr;
  }
  return const_cast<uint8_t *>(memory->GetData()) + byteOffset;
}

const char *BVSFile::DumpObject(EStreamBuffer *out, uint32_t, BVSContextServices *) {
  // A memory file has an empty path and so dumps nothing.
  if (path_.GetLength() == 0) return nullptr;
  const EString text(path_.GetText(), -1);
  out->Write("filename = ", 11);
  if (text.GetLength() > 0) out->Write(text.GetText(), text.GetLength());
  return nullptr;
}

namespace {

// These helpers move raw bytes in the host's byte order, and a short transfer counts as failure.
bool WriteU32(BSLFileObject *file, uint32_t value) { return file->Write(&value, 4) == 4; }
bool WriteU64(BSLFileObject *file, uint64_t value) { return file->Write(&value, 8) == 8; }
bool ReadU32(BSLFileObject *file, uint32_t &value) { return file->Read(&value, 4) == 4; }
bool ReadU64(BSLFileObject *file, uint64_t &value) { return file->Read(&value, 8) == 8; }

}  // namespace

const char *BVSFile::Serialize(BSLFileObject *file, BVSContextServices *context) {
  BVSString path(path_.GetText());
  if (path.Serialize(file, context) != nullptr) return "String save failed";
  auto *memory = dynamic_cast<EMemoryFile *>(current_);
  // The field order is the saved format and must match Deserialize: path, flags, encoding,
  // position, then a marker that is 1 when a memory file's length and bytes follow. The chain
  // stops at the first failed write.
  bool ok = WriteU32(file, openFlags_) && WriteU32(file, encoding_) && WriteU64(file, GetStreamPosition()) &&
            WriteU32(file, memory != nullptr ? 1 : 0);
  if (ok && memory != nullptr) {
    const uint64_t length = memory->GetLength();
    ok = WriteU32(file, static_cast<uint32_t>(length)) &&
         (length == 0 || file->Write(memory->GetData(), length) == length);
  }
  return ok ? nullptr : "File save failed";
}

const char *BVSFile::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  CloseAll();
  BVSString path;
  if (path.Deserialize(file, context) != nullptr) return "String load failed";
  uint32_t flags = 0, encoding = 0, marker = 0;
  uint64_t position = 0;
  // A record that ends early is not reported as an error; null is returned and the File stays
  // closed.
  if (!ReadU32(file, flags) || !ReadU32(file, encoding) || !ReadU64(file, position)) return nullptr;
  // Dropping the create flag reopens the existing file instead of making it anew, so saved flags
  // of 7 become 6. A file that no longer opens is passed over and loading continues with the
  // marker.
  if (path.GetLength() > 0 && OpenPath(path.GetText(), flags & ~BVSFile::kOpenCreate, context) == nullptr) {
    encoding_ = encoding;
    SeekStream(static_cast<int64_t>(position), BSLFileObject::kSeekBegin);
  }
  if (!ReadU32(file, marker) || (marker & 1) == 0) return nullptr;
  uint32_t length = 0;
  if (!ReadU32(file, length)) return nullptr;
  // The saved length is checked against what the record still holds before memory is taken.
  const uint64_t left = file->GetLargeLength() - std::min(file->GetLargeLength(), file->GetLargePosition());
  // CreateMemoryFile closes anything opened from the path above, so encoding and position are set
  // again below. With a record length of 100 and a position of 40, a saved length above 60 is
  // refused.
  if (length > left || CreateMemoryFile(length) != 0) return nullptr;
  // At least one byte is allocated, so an empty memory file still gets a buffer.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length > 0 ? length : 1]);
  if (bytes == nullptr) return nullptr;
  const uint64_t got = file->Read(bytes.get(), length);
  if (current_ != nullptr) {
    current_->LargeSeek(0, BSLFileObject::kSeekBegin);
    // Only the bytes really read are written, so a short read restores a shorter file. Writing
    // moves the position, which is why the saved one is applied last.
    if (got > 0) current_->Write(bytes.get(), got);
    encoding_ = encoding;
    SeekStream(static_cast<int64_t>(position), BSLFileObject::kSeekBegin);
  }
  return nullptr;
}
