/*
 * Gives scripts an archive object over MGLArchiveFile, for reading and for writing. An object gets
 * its engine archive in the constructor, is bound to a file by openArchive or createArchive, moves
 * through directories and entries with descend and ascend calls, and lets go of the file in close.
 * Engine calls that answer 0 for success become script booleans. FileInfo values pass both ways:
 * FillDirectory turns an array of them into a directory layout for writing, and GetCurrentFileInfo
 * builds one from the current entry. Lookups by path put the reader's directory back afterwards.
 */
#include "bindings/calmeth/system/archive/cm_kva_file_archiver_class.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/system/date/cm_date.h"
#include "bindings/calmeth/system/stream/cm_linked_file.h"
#include "bindings/calmeth/system/stream/cm_stream_access.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/native/cm_native_object.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "media/mgl_archive_file.h"
#include "system/string/s_string_array.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMKvaFileArchiverClass, "Calmeth::CMKvaFileArchiverClass", CMDerivedStreamClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMKvaFileArchiverClass::CMFileInfoClass, "Calmeth::CMKvaFileArchiverClass::CMFileInfoClass",
                            CMClass)

namespace kva_members {

using OLBIN::MGLArchiveFile;

// FillDirectory sets this bit in each record it builds, whatever the script gave. It has the same
// value as attrFileNameUTF8 in the table below, so the two must change together.
constexpr uint32_t kAttributeUTF8 = 0x1000000;

// Attributes are bits to be combined, so attrNormal is simply none of them. encodeOLBINCrypt32 is
// the other two encodings joined: 0x80000010 | 0x20000000 = 0xA0000010. The LL values are above
// the signed 32-bit range and reach the script as positive numbers, 0x80000010 as 2147483664;
// FillDirectory narrows them to uint32_t, which keeps all 32 bits.
constexpr CMIntegerConstant kConstants[] = {
    {L"attrNormal", 0},
    {L"attrReadOnly", 0x1},
    {L"attrHidden", 0x2},
    {L"attrSystem", 0x4},
    {L"attrDirectory", 0x10},
    {L"attrEndOfDirectory", 0x20},
    {L"attrNextDirectory", 0x40},
    {L"attrFileNameUTF8", 0x1000000},
    {L"encodeRaw", 0},
    {L"encodeOLBIN", 0x80000010LL},
    {L"encodeCrypt32", 0x20000000},
    {L"encodeOLBINCrypt32", 0xA0000010LL},
};

// Finds the engine archive behind a script `this`. The members test the result for null before
// they use it, and only after that test do they cast self to CMNativeObject.
MGLArchiveFile *ArchiveThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLArchiveFile>(ctx, self, CMThisForm::kPlain, L"KvaFileArchiver", nullptr);
}


// A lookup by path walks a reader to a directory it has not read yet and leaves it current
// there; the script's current directory moves only with its descend and ascend calls, so the
// reader is walked back to where it was (the directories on the way are cached by then).
class KeepCurrentDirectory {
 public:
  explicit KeepCurrentDirectory(MGLArchiveFile *archive) : archive_(archive), path_(archive->GetCurrentPath()) {}
  ~KeepCurrentDirectory() {
    // An archive being written is left where it is: its directories are created in order, not
    // looked up. An unchanged path needs no walk either.
    if (archive_->IsWriting() || archive_->GetCurrentPath().Compare(WideOf(path_)) == 0) return;
    // Climbs until the archive refuses to go higher, so that the descent below can start from the
    // top whatever directory the lookup ended in.
    while (archive_->AscendDirectory() == 0) {
    }
    const std::wstring path = WideOf(path_);
    size_t start = 0;
    while (start < path.size()) {
      // Without a further backslash, find gives npos and min turns it into the end of the path.
      // For "a\bc" (size 4) the first round descends into "a" with end 1, the second starts at 2,
      // takes "bc" with end 4, and start 5 ends the loop.
      const size_t end = std::min(path.find(L'\\', start), path.size());
      // If a step fails, the walk stops in the last directory reached. A destructor has no way to
      // report this to the script.
      if (archive_->DescendDirectory(path.substr(start, end - start).c_str(), nullptr) != 0) return;
      start = end + 1;
    }
  }
  KeepCurrentDirectory(const KeepCurrentDirectory &) = delete;
  KeepCurrentDirectory &operator=(const KeepCurrentDirectory &) = delete;

 private:
  MGLArchiveFile *archive_;
  SSystem::SString path_;
};

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // ArchiveThis is of no use here, because the engine archive it looks for is attached only by
  // this constructor. The new archive has no file until OpenOver gives it one.
  CMNativeObject *wrapper = NativeThis(self);
  if (wrapper == nullptr) return RaiseOnce(ctx, L"KvaFileArchiver.<init> の this が KvaFileArchiver ではありません");
  AttachStream(wrapper, new MGLArchiveFile());
  return nullptr;
}

// Opens the archive over the file of argument 0, read (no layout) or written (a layout). The
// archive reaches the file through a link the file clears when its value closes it, so a
// script closing the file first leaves an archive that fails, never one that reads freed memory.
CMObject *OpenOver(CMContext *ctx, CMObject *self, const CMNativeArguments &args, uint64_t flags,
                   const OLBIN::MGLArchiveDirectory *layout) {
  MGLArchiveFile *archive = ArchiveThis(ctx, self);
  if (archive == nullptr) return nullptr;
  CMObject *fileValue = args.GetObject(0);
  SSystem::SFileInterface *file = fileValue != nullptr ? FileOf(fileValue) : nullptr;
  if (file == nullptr) return RaiseOnce(ctx, L"引数が null です", L"NullPointerException");
  // When the open fails the script gets false and the file value is not held, so a failed attempt
  // adds nothing to what ArchiveBytes looks at.
  if (archive->Open(new CMLinkedFile(file), true, flags, layout) != 0) return ctx->NewBoolean(false);
  // Keeps the file value with the archiver for as long as the archive may need it. ArchiveBytes
  // reads the file's length through this held value, and Close drops it.
  static_cast<CMNativeObject *>(self)->HoldObject(fileValue);
  return ctx->NewBoolean(true);
}

CMObject *OpenArchive(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return OpenOver(ctx, self, CMNativeArguments(arguments, count), 0, nullptr);
}

CMObject *CreateArchive(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  // Tests `this` before the FileInfo array is read, so a wrong object ends the call without
  // touching the arguments. OpenOver resolves it again for its own use.
  if (ArchiveThis(ctx, self) == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  OLBIN::MGLArchiveDirectory layout;
  CMKvaFileArchiverClass::FillDirectory(ctx, layout, args.GetObject(1));
  CMObject *result = OpenOver(ctx, self, args, 0x85, &layout);
  // The layout is a local that serves only this one open. It is emptied after the call whether the
  // open succeeded or not, as in CreateDirectory.
  layout.RemoveAll();
  return result;
}

CMObject *Close(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLArchiveFile *archive = ArchiveThis(ctx, self);
  if (archive == nullptr) return nullptr;
  // The archive is closed first, while the file value is still held. Dropping the held values
  // before this could free the file that the archive is still closing over.
  archive->Close();
  auto *wrapper = static_cast<CMNativeObject *>(self);
  wrapper->RemoveHeldObjects(0, wrapper->GetHeldCount());
  return nullptr;
}

CMObject *DescendDirectory(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLArchiveFile *archive = ArchiveThis(ctx, self);
  if (archive == nullptr) return nullptr;
  SSystem::SString name;
  // A null layout means entering a directory that exists. CreateDirectory makes the same engine
  // call with a layout, which is what turns it into creating one.
  return ctx->NewBoolean(archive->DescendDirectory(TextArgumentOrNull(CMNativeArguments(arguments, count), 0, name), nullptr) == 0);
}

CMObject *CreateDirectory(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLArchiveFile *archive = ArchiveThis(ctx, self);
  if (archive == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  OLBIN::MGLArchiveDirectory layout;
  CMKvaFileArchiverClass::FillDirectory(ctx, layout, args.GetObject(1));
  SSystem::SString name;
  const bool done = archive->DescendDirectory(TextArgumentOrNull(args, 0, name), &layout) == 0;
  layout.RemoveAll();
  return ctx->NewBoolean(done);
}

CMObject *AscendDirectory(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLArchiveFile *archive = ArchiveThis(ctx, self);
  return archive != nullptr ? ctx->NewBoolean(archive->AscendDirectory() == 0) : nullptr;
}

// The bytes of the file the archive is open over (the value it holds); 0 when unknown.
uint64_t ArchiveBytes(CMObject *self) {
  auto *wrapper = static_cast<CMNativeObject *>(self);
  const uint32_t held = wrapper->GetHeldCount();
  // Takes the last held value, the one the latest successful open added. After Close nothing is
  // held and the answer is 0.
  SSystem::SFileInterface *file = held > 0 ? FileOf(wrapper->GetHeldObject(held - 1)) : nullptr;
  return file != nullptr ? file->GetLength() : 0;
}

CMObject *DescendFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLArchiveFile *archive = ArchiveThis(ctx, self);
  if (archive == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString name, password;
  const wchar_t *entryName = TextArgumentOrNull(args, 0, name);
  bool stream = args.GetBoolean(2, false);
  // An entry that states more bytes than the whole archive holds is decoded as it is read,
  // never into one block of the stated size.
  OLBIN::MGLArchiveDirectory *directory = archive->GetCurrentDirectory();
  // The entry is looked up only to learn its stated size. With no current directory, a null name
  // or no match, the script's own flag stands and BeginWriteEntry decides the outcome.
  OLBIN::MGLArchiveEntry *entry = directory != nullptr && entryName != nullptr ? directory->FindEntry(entryName) : nullptr;
  // An entry stating 5000 bytes in an archive file of 3000 is forced to stream. An entry that
  // compresses well can meet this test too; it is still opened, only decoded piece by piece. When
  // ArchiveBytes answers 0, each entry that states a size above 0 is streamed.
  if (entry != nullptr && entry->record->nBytes > ArchiveBytes(self)) stream = true;
  return ctx->NewBoolean(archive->BeginWriteEntry(entryName, TextArgumentOrNull(args, 1, password), stream) == 0);
}

CMObject *AscendFile(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLArchiveFile *archive = ArchiveThis(ctx, self);
  // Ends the entry that descendFile began; a nonzero engine result reaches the script as false.
  return archive != nullptr ? ctx->NewBoolean(archive->EndWriteEntry() == 0) : nullptr;
}

// Stores a value (consumed) in a member; what the store raised is dropped.
void SetField(CMContext *ctx, CMObject *record, const wchar_t *name, CMObject *value) {
  // SetMember hands back an object that belongs to the caller, so it is released here at once.
  ctx->ReleaseObject(record->SetMember(ctx, name, value));
  // A pending exception must not stay behind: it would surface in the script after a call that
  // otherwise succeeded, and the fields stored next would run with it set.
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

CMObject *GetCurrentFileInfo(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLArchiveFile *archive = ArchiveThis(ctx, self);
  if (archive == nullptr) return nullptr;
  OLBIN::MGLArchiveEntry *entry = archive->GetCurrentEntry();
  CMClass *cls = entry != nullptr ? ctx->FindClass(L"KvaFileArchiver.FileInfo") : nullptr;
  CMObject *info = cls != nullptr ? cls->NewInstance(ctx, nullptr) : nullptr;
  // No current entry, no FileInfo class and a failed instance all come here. The script sees null
  // in each case, not an exception.
  if (info == nullptr) {
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
    return nullptr;
  }
  const OLBIN::MGLArchiveEntryRecord &record = *entry->record;
  SetField(ctx, info, L"nBytes", ctx->NewInteger(static_cast<int64_t>(record.nBytes), 7));
  SetField(ctx, info, L"nAttribute", ctx->NewInteger(record.nAttribute, 7));
  SetField(ctx, info, L"nEncodeType", ctx->NewInteger(record.nEncodeType, 7));
  if (CMClass *dateClass = ctx->FindClass(L"Date")) {
    auto *date = new CMDate(dateClass);
    SSystem::DateTime &stamp = date->Record();
    // The eight stamp bytes are second, minute, hour, day of week, day, month, then the year with
    // its low byte first. FillDirectory writes the same order, so a change here needs one there.
    // The year 2024 is 0x07E8: bytes 0xE8 and 0x07 give 0xE8 | 0x0700 = 2024. Milliseconds have no
    // byte and become 0.
    stamp.second = record.dtFileTime[0];
    stamp.minute = record.dtFileTime[1];
    stamp.hour = record.dtFileTime[2];
    stamp.dayOfWeek = record.dtFileTime[3];
    stamp.day = record.dtFileTime[4];
    stamp.month = record.dtFileTime[5];
    stamp.year = static_cast<uint16_t>(record.dtFileTime[6] | (record.dtFileTime[7] << 8));
    stamp.milliSecond = 0;
    SetField(ctx, info, L"dtFileTime", date);
  }
  SSystem::SString name;
  // nameLength counts one more than the text that is passed on: a stored length of 6 gives 5 bytes
  // of UTF-8. The test for a length above 0 keeps the subtraction from wrapping below zero.
  if (entry->name != nullptr && entry->nameLength > 0) name.AssignUTF8(entry->name, entry->nameLength - 1);
  SetField(ctx, info, L"strFilename", NewStringResult(ctx, name));
  return info;
}

CMObject *OpenFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLArchiveFile *archive = ArchiveThis(ctx, self);
  if (archive == nullptr) return nullptr;
  SSystem::SString path;
  const wchar_t *entryPath = TextArgumentOrNull(CMNativeArguments(arguments, count), 0, path);
  CMClass *cls = ctx->FindClass(L"RandomAccessFile");
  SSystem::SFileInterface *file = nullptr;
  // The class is checked before the entry is opened, because a file opened without a class to wrap
  // it would have no value to own it. The inner block ends the guard's life right after the open,
  // so the reader is back in its directory before the wrapper is made.
  if (entryPath != nullptr && cls != nullptr) {
    const KeepCurrentDirectory keep(archive);
    file = archive->OpenFile(entryPath, 0x12);
  }
  if (file == nullptr) return nullptr;
  auto *wrapper = new CMNativeObject(cls, nullptr);
  AttachStream(wrapper, file);
  // The entry's file is a reader of its own; holding the archiver keeps what it refers to.
  wrapper->HoldObject(self);
  return wrapper;
}

CMObject *IsExisting(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLArchiveFile *archive = ArchiveThis(ctx, self);
  if (archive == nullptr) return nullptr;
  SSystem::SString path;
  const wchar_t *entryPath = TextArgumentOrNull(CMNativeArguments(arguments, count), 0, path);
  if (entryPath == nullptr) return ctx->NewBoolean(false);
  // The guard is destroyed after the return value has been worked out, so the answer comes from
  // the lookup and the walk back cannot change it.
  const KeepCurrentDirectory keep(archive);
  return ctx->NewBoolean(archive->IsExisting(entryPath));
}

CMObject *ListNames(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool directories) {
  MGLArchiveFile *archive = ArchiveThis(ctx, self);
  if (archive == nullptr) return nullptr;
  SSystem::SString path;
  const wchar_t *directoryPath = TextArgumentOrNull(CMNativeArguments(arguments, count), 0, path);
  SSystem::SStringArray names;
  const KeepCurrentDirectory keep(archive);
  // A null path is passed on as an empty one, so both listings get a valid string. The names are
  // collected in full before any script value is made.
  if (directories) {
    archive->EnumerateDirectories(names, directoryPath != nullptr ? directoryPath : L"");
  } else {
    archive->EnumerateFiles(names, directoryPath != nullptr ? directoryPath : L"");
  }
  CMObject *result = ctx->NewArray(2147483647, ctx->FindClass(L"String"));
  if (result == nullptr) return nullptr;
  int32_t at = 0;
  for (uint32_t i = 0; i < names.GetLength(); ++i) {
    // The write index moves only when a name is stored, so a null entry leaves no gap: names a,
    // null, b end up as elements 0 and 1.
    if (names[i] != nullptr) StoreResultElement(ctx, result, at++, NewStringResult(ctx, *names[i]));
  }
  return result;
}

CMObject *ListFiles(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ListNames(ctx, self, arguments, count, false);
}

CMObject *ListDirectories(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ListNames(ctx, self, arguments, count, true);
}

}  // namespace kva_members

void CMKvaFileArchiverClass::CMFileInfoClass::DeclareMembers(CMContext *ctx) {
  // This record becomes the template for FileInfo instances. Its member names must match those
  // that GetCurrentFileInfo stores and FillDirectory reads, since they are found by name at run
  // time.
  auto *record = new CMGenericObject(this);
  auto define = [&](const wchar_t *name, CMObject *value) {
    ctx->ReleaseObject(record->DefineMember(ctx, name, value));
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  };
  define(L"nBytes", ctx->NewInteger(0, 7));
  define(L"nAttribute", ctx->NewInteger(0, 7));
  define(L"nEncodeType", ctx->NewInteger(0, 7));
  // The template's date is the time at which this function runs. Without a Date class the member
  // is not defined at all, and the other fields are still set up.
  if (CMClass *dateClass = ctx->FindClass(L"Date")) {
    auto *date = new CMDate(dateClass);
    date->SetNow();
    define(L"dtFileTime", date);
  }
  define(L"strFilename", ctx->NewString(L""));
  SetInstanceTemplate(ctx, record);
}

// Builds the engine's layout from a script array of FileInfo values, for CreateArchive and
// CreateDirectory. The directory is emptied first, so a null argument or a value that is not an
// array gives an empty layout and no error. Null elements are skipped; the others keep their
// order.
void CMKvaFileArchiverClass::FillDirectory(CMContext *ctx, OLBIN::MGLArchiveDirectory &directory, CMObject *infos) {
  directory.RemoveAll();
  auto *array = infos != nullptr ? BSLCast<CMArray>(infos->Dereference()) : nullptr;
  if (array == nullptr) return;
  // The extra bytes added with each entry. Their count must agree with extraSize below, which
  // tells how many belong to the record.
  static const uint8_t kExtra[8] = {};
  for (uint32_t i = 0; i < array->GetElementCount(); ++i) {
    CMObject *element = array->ElementAt(i);
    CMObject *info = element != nullptr ? element->Dereference() : nullptr;
    if (info == nullptr) continue;
    OLBIN::MGLArchiveEntryRecord record{};
    record.nBytes = static_cast<uint64_t>(ReadMemberInteger(ctx, info, L"nBytes"));
    // The script's bits are kept and the UTF-8 bit is added: attrReadOnly (0x1) is stored as
    // 0x1000001.
    record.nAttribute = static_cast<uint32_t>(ReadMemberInteger(ctx, info, L"nAttribute")) | kva_members::kAttributeUTF8;
    record.nEncodeType = static_cast<uint32_t>(ReadMemberInteger(ctx, info, L"nEncodeType"));
    record.offset = 0;
    CMObject *stamp = info->GetMember(ctx, L"dtFileTime");
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
    // A member that is absent, null or not a Date leaves date null. The stamp then keeps the zeros
    // that record{} gave it, and the entry is still added.
    auto *date = stamp != nullptr && stamp->Dereference() != nullptr ? BSLCast<CMDate>(stamp->Dereference()) : nullptr;
    if (date != nullptr) {
      const SSystem::DateTime &d = date->Record();
      // The reverse of the reading in GetCurrentFileInfo, in the same byte order. The casts keep
      // the low eight bits of each part, and the shift by 8 puts the upper half of the year in the
      // last byte.
      const uint8_t bytes[8] = {static_cast<uint8_t>(d.second), static_cast<uint8_t>(d.minute),
                                static_cast<uint8_t>(d.hour),   static_cast<uint8_t>(d.dayOfWeek),
                                static_cast<uint8_t>(d.day),    static_cast<uint8_t>(d.month),
                                static_cast<uint8_t>(d.year),   static_cast<uint8_t>(d.year >> 8)};
      std::memcpy(record.dtFileTime, bytes, 8);
    }
    // Released only now, because date points into the object that stamp refers to and is read just
    // above.
    ctx->ReleaseObject(stamp);
    record.extraSize = 8;
    bool missing = false;
    SSystem::SString name = CMObject::GetMemberText(info, ctx, L"strFilename", L"", &missing);
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
    directory.AddEntry(WideOf(name), record, kExtra);
  }
}

void CMKvaFileArchiverClass::DeclareMembers(CMContext *ctx) {
  // The template carries no archive of its own. Construct makes one for each object it runs on, so
  // two archivers do not share an engine object.
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  // GetCurrentFileInfo finds this class by the name KvaFileArchiver.FileInfo, and the signatures
  // below use that name too, so a rename has to reach them all.
  declare.NestedClass(new CMFileInfoClass(ctx->GetCachedClass(kCachedClass), L"FileInfo"));
  DeclareIntegerConstants(declare, kva_members::kConstants);
  declare.Constructor(L"", &kva_members::Construct);
  declare.Method(L"openArchive", L"boolean", L"RandomAccessFile file", &kva_members::OpenArchive);
  declare.Method(L"createArchive", L"boolean", L"RandomAccessFile file, KvaFileArchiver.FileInfo[] dirRoot",
                 &kva_members::CreateArchive);
  declare.Method(L"close", nullptr, L"", &kva_members::Close);
  declare.Method(L"descendDirectory", L"boolean", L"String sDirName", &kva_members::DescendDirectory);
  declare.Method(L"createDirectory", L"boolean", L"String sDirName, KvaFileArchiver.FileInfo[] dirFiles",
                 &kva_members::CreateDirectory);
  declare.Method(L"ascendDirectory", L"boolean", L"", &kva_members::AscendDirectory);
  // The defaults here agree with how DescendFile reads its arguments: it takes false for a missing
  // third one and can pass on a null password.
  declare.Method(L"descendFile", L"boolean", L"String sFileName, String sPassword = null, boolean flagStream = false",
                 &kva_members::DescendFile);
  declare.Method(L"ascendFile", L"boolean", L"", &kva_members::AscendFile);
  declare.Method(L"getCurrentFileInfo", L"KvaFileArchiver.FileInfo", L"", &kva_members::GetCurrentFileInfo);
  declare.Method(L"openFile", L"RandomAccessFile", L"String sFilePath", &kva_members::OpenFile);
  declare.Method(L"isExisting", L"boolean", L"String sFilePath", &kva_members::IsExisting);
  declare.Method(L"listFiles", L"String[]", L"String sDirPath", &kva_members::ListFiles);
  declare.Method(L"listDirectories", L"String[]", L"String sDirPath", &kva_members::ListDirectories);
}

// Accepts only engine objects that are an MGLArchiveFile or derive from it. Null is answered with
// false before any cast is tried.
bool CMKvaFileArchiverClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<OLBIN::MGLArchiveFile>(object) != nullptr;
}

}  // namespace Calmeth
