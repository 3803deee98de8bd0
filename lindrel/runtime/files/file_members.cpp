// The File's 38 member functions, by the positions of its member-name table, and the save-folder
// operations behind "FindFile", "FindDirectory" and "Rename".
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/bsl_file_object.h"
#include "base/e_string.h"
#include "base/e_wide_string.h"
#include "base/text_encoding.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/files/legacy_atomic_path.h"
#include "lindrel/runtime/files/save_destination.h"
#include "lindrel/runtime/files/save_files.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_members.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "system/file/link_free_path.h"
#include "system/file/s_file_opener.h"
#include "system/environment/s_environment.h"
#include "system/file/s_file_status.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_match_file_name.h"
#include "system/string/s_string.h"
#include "lindrel/runtime/objects/script_type_part.h"

namespace {

using BVSStringMembers::Argument;
using BVSStringMembers::PushInteger;
using BVSStringMembers::PushString;
using Member = const char *(*)(BVSFile *, BVSContextServices *, ObjectList &);


// Members that answer with a status number push it here. Their failure text becomes a number for
// the script to test, whereas a text returned straight from a member fails the script.
const char *PushStatus(BVSContextServices *context, const char *result) {
  return PushInteger(context, BVSFile::StatusOf(result));
}

// Truth is -1 and falsehood 0, unlike the 1 and 0 the plug-in table uses.
const char *PushTruth(BVSContextServices *context, bool truth) { return PushInteger(context, truth ? -1 : 0); }

// Item 0 is not counted as an argument, so the list is one longer than what the script passed:
// CountIs(arguments, 1, 2) accepts a count of 2 or 3.
bool CountIs(const ObjectList &arguments, uint32_t least, uint32_t most) {
  return arguments.count >= least + 1 && arguments.count <= most + 1;
}

// A 64-bit integer argument (through references; another object by its ToInteger); the default
// when absent.
const char *Integer64At(const ObjectList &arguments, uint32_t i, int64_t defaultValue, int64_t *value) {
  *value = defaultValue;
  // The default is already stored, so both an absent argument and one that follows to no object
  // leave it in place without an error.
  if (i >= arguments.count) return nullptr;
  BVSObject *object = FollowReferences(arguments.items[i]);
  if (object == nullptr) return nullptr;
  if (object->GetKind() == BVSKind::kInteger) {
    *value = static_cast<BVSInteger *>(object)->GetValue();
    return nullptr;
  }
  return object->ToInteger(value) == nullptr ? nullptr : BVSMessage::kIntegerArgument;
}

const char *TextAt(BVSContextServices *context, const ObjectList &arguments, uint32_t i, EWideString &out) {
  return context->GetStringArgument(out, arguments, i, nullptr);
}

// GetText can be null, and the callees take plain pointers, so the empty literal gives them a
// terminated text to read. Otherwise the pointer belongs to the given string, which has to outlive
// its use.
const wchar_t *Wide(const EWideString &text) { return text.GetText() != nullptr ? text.GetText() : L""; }

// The flags are 18 when left out. An argument that cannot be converted fails the script before
// OpenPath runs, while a path that does not open only gives a status number.
const char *Open(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 2)) return BVSMessage::kArgumentCount;
  EWideString path;
  int64_t flags = 0;
  if (const char *m = TextAt(context, arguments, 1, path)) return m;
  if (const char *m = Integer64At(arguments, 2, 18, &flags)) return m;
  return PushStatus(context, self->OpenPath(Wide(path), static_cast<uint32_t>(flags), context));
}

// No connection is made: after converting the arguments it closes what the File holds, marks the
// download as failed and answers with the kNotConnected status, 0x104 by StatusOf. Because the
// arguments come first, a bad one leaves the open file alone. Afterwards IsFileDownloadFailed
// gives -1 and IsFileDownloaded 0.
const char *OpenURL(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 3)) return BVSMessage::kArgumentCount;
  EWideString url, text;
  int64_t flag = 0;
  if (const char *m = TextAt(context, arguments, 1, url)) return m;
  if (arguments.count > 2) {
    if (const char *m = TextAt(context, arguments, 2, text)) return m;
  }
  if (const char *m = Integer64At(arguments, 3, 0, &flag)) return m;
  self->CloseAll();
  self->SetDownloadFailed(true);
  return PushStatus(context, BVSFile::kNotConnected);
}

const char *CreateMemoryFile(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 1)) return BVSMessage::kArgumentCount;
  int64_t capacity = 0;
  if (const char *m = Integer64At(arguments, 1, 16384, &capacity)) return m;
  return PushInteger(context, self->CreateMemoryFile(static_cast<uint64_t>(capacity)));
}

// A save that could not be committed while closing is reported, unlike a plain close.
const char *Close(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushInteger(context, self->CloseAll() ? 1 : 0);
}

const char *OpenArchive(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushInteger(context, self->OpenArchive());
}

const char *CloseArchive(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushInteger(context, self->CloseArchive());
}

// Entry names and keys pass through Shift-JIS, as the archive's names are stored.
EWideString ThroughShiftJIS(const EWideString &text) {
  const EString bytes(Wide(text), -1);
  return EWideString(bytes.GetText(), static_cast<int>(bytes.GetLength()));
}

const char *OpenArchiveFile(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 3, 3)) return BVSMessage::kArgumentCount;
  EWideString name, key;
  int64_t flag = 0;
  if (const char *m = TextAt(context, arguments, 1, name)) return m;
  if (const char *m = TextAt(context, arguments, 2, key)) return m;
  if (const char *m = Integer64At(arguments, 3, 0, &flag)) return m;
  // Both texts take the same route through Shift-JIS before the lookup. The converted copies are
  // kept in locals because Wide hands out pointers into them.
  const EWideString entry = ThroughShiftJIS(name), entryKey = ThroughShiftJIS(key);
  return PushInteger(context, self->OpenArchiveEntry(Wide(entry), Wide(entryKey), flag != 0));
}

const char *CloseArchiveFile(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushInteger(context, self->CloseArchiveEntry());
}

const char *GetCharacterEncoding(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  // UTF-16 has no name here: scripts get the empty text for it.
  const char *name = self->GetEncoding() == BVSFile::kUTF16 ? "" : EncodingNameFromCode(static_cast<int>(self->GetEncoding()));
  // A code without a name also gives the empty text, so the script cannot tell it from UTF-16.
  const EWideString text(name != nullptr ? name : "", -1);
  return PushString(context, text);
}

const char *SetCharacterEncoding(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 1)) return BVSMessage::kArgumentCount;
  EWideString name;
  if (const char *m = TextAt(context, arguments, 1, name)) return m;
  const EString bytes(Wide(name), -1);
  self->SetEncoding(static_cast<uint32_t>(EncodingCodeFromName(bytes.GetText())));
  return PushInteger(context, 0);
}

const char *IsEndOfFile(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushTruth(context, self->IsAtEnd());
}

const char *SetEndOfFile(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  // Truncation needs a stream and the write flag; otherwise nothing happens. The script gets 0 in
  // either case, where the plug-in table's SetEnd answers 1 when it has no stream.
  if (self->GetCurrentStream() != nullptr && (self->GetOpenFlags() & BVSFile::kOpenWrite) != 0) {
    self->GetCurrentStream()->SetEndOfFile();
  }
  return PushInteger(context, 0);
}

// Serves two positions of the member table, 12 and 13 counted from 0, whose answer does not depend
// on the File.
const char *MinusOne(BVSFile *, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushInteger(context, -1);
}

const char *IsFileDownloaded(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushTruth(context, self->GetCurrentStream() != nullptr && !self->HasDownloadFailed());
}

const char *IsFileDownloadFailed(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushTruth(context, self->HasDownloadFailed());
}

const char *CancelFileDownloading(BVSFile *, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushInteger(context, 0);
}

const char *GetLength(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushInteger(context, static_cast<int64_t>(self->GetStreamLength()));
}

const char *GetPosition(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushInteger(context, static_cast<int64_t>(self->GetStreamPosition()));
}

const char *Seek(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 2)) return BVSMessage::kArgumentCount;
  int64_t offset = 0, origin = 0;
  if (const char *m = Integer64At(arguments, 1, 0, &offset)) return m;
  if (const char *m = Integer64At(arguments, 2, 0, &origin)) return m;
  return PushInteger(context, static_cast<int64_t>(self->SeekStream(offset, static_cast<int>(origin))));
}

// These are returned, not pushed, so a missing object fails the script instead of giving it a
// status number.
constexpr char kNoTarget[] = "読込先オブジェクトが指定されていません。";
constexpr char kNoSource[] = "書き出しオブジェクトが指定されていません。";
constexpr char kNoObject[] = "引数にオブジェクトが指定されていません。";

const char *ReadText(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 1)) return BVSMessage::kArgumentCount;
  BVSObject *target = Argument(arguments, 1);
  if (target == nullptr) return kNoTarget;
  // The result is compared by address with kOutOfMemory below, so ReadLine has to return that very
  // constant for the script to fail; other outcomes become status numbers.
  const char *result = self->ReadLine(context, target);
  // A line past the string length limit fails the script, as every oversized text does.
  if (result == BVSString::kOutOfMemory) return result;
  return PushStatus(context, result);
}

const char *WriteText(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 1)) return BVSMessage::kArgumentCount;
  BVSObject *source = Argument(arguments, 1);
  if (source == nullptr) return kNoSource;
  return PushInteger(context, static_cast<int64_t>(self->WriteLine(source)));
}

const char *Read(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 2)) return BVSMessage::kArgumentCount;
  BVSObject *target = Argument(arguments, 1);
  if (target == nullptr) return kNoTarget;
  int64_t length = 0;
  // An omitted length reaches ReadValue as 0, the same as a 0 the script wrote.
  if (const char *m = Integer64At(arguments, 2, 0, &length)) return m;
  return PushInteger(context, static_cast<int64_t>(self->ReadValue(target, length)));
}

const char *Write(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 2)) return BVSMessage::kArgumentCount;
  BVSObject *source = Argument(arguments, 1);
  if (source == nullptr) return kNoSource;
  int64_t length = 0;
  if (const char *m = Integer64At(arguments, 2, 0, &length)) return m;
  return PushInteger(context, static_cast<int64_t>(self->WriteValue(source, length)));
}

// Fills "Time" structures with the file's status-change, last-access and last-write times.
const char *GetFileTime(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 3)) return BVSMessage::kArgumentCount;
  BVSEnvironment *environment = BVSFile::ScriptEnvironmentOf(context);
  // Without an environment or a path there is nothing to look up, and the script gets 1, the same
  // answer as for a failed lookup.
  if (environment == nullptr || self->GetPath().GetLength() == 0) return PushInteger(context, 1);
  SSystem::FileStatus status{};
  const SSystem::SFileOpenerHandle opener = environment->GetDefaultOpener();
  const wchar_t *path = Wide(self->GetPath());
  // The default opener is asked first. The environment's own lookup runs only if there is no
  // opener or it fails, and 1 is pushed when neither gives a status.
  if ((opener == nullptr || opener->GetFileStatus(path, status) != 0) && static_cast<SSystem::SEnvironment *>(environment)->GetFileStatus(path, status) != 0) {
    return PushInteger(context, 1);
  }
  struct Slot {
    uint32_t flag;
    const SSystem::DateTime *time;
  };
  const Slot slots[] = {{SSystem::FileStatusCreationTime, &status.creationTime},
                        {SSystem::FileStatusLastAccessTime, &status.lastAccessTime},
                        {SSystem::FileStatusLastWriteTime, &status.lastWriteTime}};
  for (uint32_t i = 0; i < 3; ++i) {
    BVSObject *argument = Argument(arguments, i + 1);
    // Arguments that are absent or not a Time are passed over, so a script can ask for the
    // last-write time alone by giving a Time only as the third.
    if (argument == nullptr || argument->IsTypeOf(L"Time") == nullptr) continue;
    auto *time = static_cast<BVSStructure *>(argument->DynamicCast(BSL_RUNTIME_CLASS(BVSStructure)));
    if (time == nullptr) continue;
    // A time the status lacks matters only if its argument was given. Structures filled in earlier
    // rounds keep their values: with the first time present and the second missing, the first
    // argument is written and the script still gets 1.
    if ((status.flags & slots[i].flag) == 0) return PushInteger(context, 1);
    const SSystem::DateTime &t = *slots[i].time;
    time->SetMemberInteger(L"nYear", t.year);
    time->SetMemberInteger(L"nMonth", t.month);
    time->SetMemberInteger(L"nDay", t.day);
    time->SetMemberInteger(L"nWeek", t.dayOfWeek);
    time->SetMemberInteger(L"nHour", t.hour);
    time->SetMemberInteger(L"nMinute", t.minute);
    time->SetMemberInteger(L"nSecond", t.second);
  }
  return PushInteger(context, 0);
}

// Shares LoadInto with LoadObject; the last argument picks the title, false, or the saved object,
// true.
const char *LoadContextTitle(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 1)) return BVSMessage::kArgumentCount;
  BVSObject *target = Argument(arguments, 1);
  if (target == nullptr) return kNoTarget;
  return PushStatus(context, SaveFiles::LoadInto(self, context, target, false));
}

const char *LoadObject(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 1)) return BVSMessage::kArgumentCount;
  BVSObject *target = Argument(arguments, 1);
  if (target == nullptr) return kNoTarget;
  return PushStatus(context, SaveFiles::LoadInto(self, context, target, true));
}

const char *LoadContext(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 1)) return BVSMessage::kArgumentCount;
  int64_t rawOnly = 0;
  if (const char *m = Integer64At(arguments, 1, 0, &rawOnly)) return m;
  return SaveFiles::LoadContextMember(self, context, rawOnly != 0);
}

const char *SaveThumbnailImage(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 3)) return BVSMessage::kArgumentCount;
  int64_t width = 0, height = 0;
  if (const char *m = Integer64At(arguments, 2, 0, &width)) return m;
  if (const char *m = Integer64At(arguments, 3, 0, &height)) return m;
  return SaveFiles::SaveThumbnailMember(self, context, Argument(arguments, 1), width, height);
}

const char *SaveObject(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 2)) return BVSMessage::kArgumentCount;
  // Runs before the object is looked at, so the File is marked even when the call then fails for
  // want of an object.
  SaveFiles::MarkSaveDestinations(self);
  BVSObject *object = Argument(arguments, 1);
  if (object == nullptr) return kNoObject;
  return PushStatus(context, SaveFiles::WriteSave(self, object, Argument(arguments, 2), false, false, context));
}

const char *SaveContext(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 2)) return BVSMessage::kArgumentCount;
  int64_t raw = 0;
  if (const char *m = Integer64At(arguments, 2, 0, &raw)) return m;
  return PushStatus(context, SaveFiles::SaveContextLogged(self, Argument(arguments, 1), raw != 0, context));
}

const char *DumpObject(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 1)) return BVSMessage::kArgumentCount;
  BVSObject *object = Argument(arguments, 1);
  // Null must stop here: DumpObjectInto takes it as a request for the context, which is how
  // DumpContext below uses it.
  if (object == nullptr) return kNoObject;
  return PushInteger(context, SaveFiles::DumpObjectInto(self, context, object));
}

const char *DumpContext(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 0, 0)) return BVSMessage::kArgumentCount;
  return PushInteger(context, SaveFiles::DumpObjectInto(self, context, nullptr));
}

const char *IsExisting(BVSFile *, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 1)) return BVSMessage::kArgumentCount;
  EWideString path;
  if (const char *m = TextAt(context, arguments, 1, path)) return m;
  BVSContext *execution = BVSFile::ExecutionContextOf(context);
  // The answer comes from opening the path with flags 0 and dropping the file again on return, so
  // it tells whether the path can be opened. With no execution context nothing is opened and the
  // answer is 0.
  std::unique_ptr<BSLFileObject> file(execution != nullptr ? execution->OpenFile(Wide(path), 0) : nullptr);
  return PushTruth(context, file != nullptr);
}

const char *Rename(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 2)) return BVSMessage::kArgumentCount;
  EWideString from, to;
  if (const char *m = TextAt(context, arguments, 1, from)) return m;
  // With one argument the new name stays empty, and RenameEntry takes an empty name as a request
  // to delete the old path. A script that passes an empty text gets the same.
  if (arguments.count > 2) {
    if (const char *m = TextAt(context, arguments, 2, to)) return m;
  }
  return PushInteger(context, self->RenameEntry(context, Wide(from), Wide(to)));
}

const char *FindEntries(BVSFile *self, BVSContextServices *context, ObjectList &arguments, bool directories) {
  if (!CountIs(arguments, 1, 2)) return BVSMessage::kArgumentCount;
  BVSArray *array = AsScriptNative<BVSArray>(Argument(arguments, 1), L"Array");
  if (array == nullptr) return "File.FindFile requires an Array";
  EWideString pattern;
  if (arguments.count > 2) {
    if (const char *m = TextAt(context, arguments, 2, pattern)) return m;
  }
  return PushInteger(context, self->FindEntries(context, array, Wide(pattern), directories));
}

const char *FindFile(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  return FindEntries(self, context, arguments, false);
}

const char *FindDirectory(BVSFile *self, BVSContextServices *context, ObjectList &arguments) {
  return FindEntries(self, context, arguments, true);
}

const char *FilterFilePath(BVSFile *, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 1)) return BVSMessage::kArgumentCount;
  EWideString path;
  if (const char *m = TextAt(context, arguments, 1, path)) return m;
  BVSEnvironment *environment = BVSFile::ScriptEnvironmentOf(context);
  // Without an environment to resolve it, the path comes back unchanged.
  if (environment == nullptr) return PushString(context, path);
  return PushString(context, environment->ResolveScriptPath(Wide(path)));
}

// Indexed directly by the function number in InvokeMemberFunction, so the order is the contract
// with the member-name table. Moving an entry makes a script call reach another function; too few
// entries would leave null pointers at the end, since the array size is fixed.
const Member kMembers[BVSFile::kMemberCount] = {
    Open, OpenURL, CreateMemoryFile, Close, OpenArchive, CloseArchive, OpenArchiveFile, CloseArchiveFile,
    GetCharacterEncoding, SetCharacterEncoding, IsEndOfFile, SetEndOfFile, MinusOne, MinusOne, IsFileDownloaded,
    IsFileDownloadFailed, CancelFileDownloading, GetLength, GetPosition, Seek, ReadText, WriteText, Read, Write,
    GetFileTime, LoadContextTitle, LoadObject, LoadContext, SaveThumbnailImage, SaveObject, SaveContext,
    DumpObject, DumpContext, IsExisting, Rename, FindFile, FindDirectory, FilterFilePath};

// A listed name as the characters it holds (a name above U+FFFF is the game's text of it).
std::wstring WideFromUtf8(const std::string &text) {
  SSystem::SString converted(text.c_str());
  EWideString wide;
  // Guards the return below: building a std::wstring from a null pointer is undefined, so a name
  // that cannot be decoded becomes the empty text.
  if (!DecodeUTF16ToWide(converted.GetText(), converted.GetLength(), wide) || wide.GetText() == nullptr) return L"";
  return wide.GetText();
}

}  // namespace

const char *BVSFile::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                          ObjectList &arguments) {
  // The table lookup has no check of its own; valid indexes are 0 to 37.
  if (functionIndex < 0 || static_cast<uint32_t>(functionIndex) >= kMemberCount) {
    return "定義されていない File メンバ関数の呼び出しです。";
  }
  return kMembers[functionIndex](this, context, arguments);
}

// Splits the pattern into a folder and a name part, resolves the folder inside the save folder and
// appends each matching name to the array as a new string. The names carry no folder, come in the
// order readdir gives them, unsorted, and go after whatever the array already held. Returns 1 if
// the folder is refused, otherwise 0, even with no match.
int32_t BVSFile::FindEntries(BVSContextServices *context, BVSObject *array, const wchar_t *pattern,
                             bool directories) {
  auto *list = static_cast<BVSArray *>(array->DynamicCast(BSL_RUNTIME_CLASS(BVSArray)));
  std::wstring text = pattern != nullptr ? pattern : L"";
  const size_t split = text.find_last_of(L"/\\");
  std::wstring folder = split == std::wstring::npos ? std::wstring() : text.substr(0, split + 1);
  std::wstring namePattern = split == std::wstring::npos ? text : text.substr(split + 1);
  if (namePattern.empty()) namePattern = L"*";
  // The folder is looked up as a save destination in it would be, so a listing never leaves the
  // save folder.
  std::string saveRoot, destination;
  // The x stands in for a file name, as the lookup works on a file's path. "sav/" is looked up as
  // "sav/x", and the last part is cut off again below to leave the directory.
  if (!SaveDataDestination(ScriptEnvironmentOf(context), (folder + L"x").c_str(), saveRoot, destination)) return 1;
  const std::string resolved = ResolveInsideSaveRoot(saveRoot, destination);
  if (resolved.empty()) return 1;
  const std::string directory = resolved.substr(0, resolved.rfind('/'));
  std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(directory.c_str()), &closedir);
  // A folder that cannot be opened counts as an empty listing, not a failure, so a script may
  // search a folder that does not exist yet.
  if (dir == nullptr) return 0;
  while (const dirent *entry = readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // A save in progress (or left by a process that died mid-save) is no file of the game's.
    if (!directories && SaveDataPaths::IsSaveTemporaryName(entry->d_name)) continue;
    struct stat status;
    // lstat looks at the entry itself and not at what a link points to. An entry that has gone
    // since readdir named it is skipped.
    if (lstat((directory + "/" + entry->d_name).c_str(), &status) != 0) continue;
    // Directory searches take directories and file searches take regular files. A symbolic link is
    // neither under lstat, so links, like sockets and devices, show up in no listing.
    if (S_ISDIR(status.st_mode) != directories || (!directories && !S_ISREG(status.st_mode))) continue;
    const std::wstring name = WideFromUtf8(entry->d_name);
    if (!SSystem::MatchFileName(namePattern.c_str(), name.c_str())) continue;
    BVSString *element = CreateString(context, name.c_str());
    // A negative result from Add means the array did not take the string, so it is released here.
    // A string that could not be created is left out, and the search goes on.
    if (element != nullptr && list->Elements().Add(element) < 0) context->ReleaseTemporary(element);
  }
  return 0;
}

// Renames the old path, or removes it when the new name is null or empty. Both names go through
// the same save-folder lookup, and a name that resolves to nothing stops the call before a file is
// renamed or removed. Returns 0 on success and 1 for every failure, so the script cannot learn the
// cause.
int32_t BVSFile::RenameEntry(BVSContextServices *context, const wchar_t *oldPath, const wchar_t *newPath) {
  BVSEnvironment *environment = ScriptEnvironmentOf(context);
  std::string saveRoot, oldDestination;
  if (!SaveDataDestination(environment, oldPath, saveRoot, oldDestination)) return 1;
  const std::string from = ResolveInsideSaveRoot(saveRoot, oldDestination);
  if (from.empty()) return 1;
  // Made from the folders opened with no link followed: one put on the way since the check fails.
  if (newPath == nullptr || newPath[0] == 0) return SSystem::RemoveFileWithoutLinks(from) == 0 ? 0 : 1;
  std::string newDestination;
  if (!SaveDataDestination(environment, newPath, saveRoot, newDestination)) return 1;
  const std::string to = ResolveInsideSaveRoot(saveRoot, newDestination);
  if (to.empty()) return 1;
  return SSystem::RenameWithoutLinks(from, to) == 0 ? 0 : 1;
}

// Turns a result pointer into the number scripts see. Null is success, 0; a result code carries
// its number in the pointer value; a known text gets 0x100 plus its place in the list; other text
// gets 0x1FF. So kNeedsPath gives 0x100 and kNotConnected 0x104.
int64_t BVSFile::StatusOf(const char *result) {
  if (result == nullptr) return 0;
  // Has to come before strcmp: a result code is a number in pointer form, not an address to read
  // text from.
  if (BVSContext::IsResultCode(result)) return reinterpret_cast<intptr_t>(result);
  static const char *const kKnown[] = {kNeedsPath, kCannotStageSave, kTruncatedUTF16, kInvalidTextTarget,
                                       kNotConnected};
  // A text's place fixes its number, so new ones belong at the end; an entry at place 255 would
  // clash with the 0x1FF fallback.
  for (size_t i = 0; i < sizeof kKnown / sizeof kKnown[0]; ++i) {
    if (std::strcmp(result, kKnown[i]) == 0) return 0x100 + static_cast<int64_t>(i);
  }
  return 0x1FF;
}
