/*
 * Implements the script's File methods on top of CMFile and the file openers. Questions about
 * existence, mode, size and time are answered from the snapshot the CMFile took at its last
 * refresh, without a new query. Methods that change the file system work on a copy of the path,
 * then refresh the File whether or not the change succeeded, so later questions see the new state.
 * Listings ask the opener each time and may be narrowed by a wildcard. Openers answer 0 for
 * success, which becomes true for the script.
 */
#include "bindings/calmeth/system/file/cm_file_class.h"

#include "bindings/calmeth/system/date/cm_date.h"
#include "bindings/calmeth/system/file/cm_file.h"
#include "bindings/calmeth/system/file/cm_file_paths.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "system/file/s_file_opener.h"
#include "system/file/s_match_file_name.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/string/s_string_array.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMFileClass, "Calmeth::CMFileClass", CMClass)

namespace file_members {

constexpr uint32_t kHidden = 0x40000000u;

// The wide text of a string, the empty text for a null one.
const wchar_t *Wide(SSystem::SString &text) {
  // The parameter is a non-const reference, so a temporary or a const path cannot be passed. That
  // is why callers copy GetPath() into a local string before they come here.
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

CMFile *FileThis(CMContext *ctx, CMObject *self, const wchar_t *method) {
  auto *file = self != nullptr ? BSLCast<CMFile>(self) : nullptr;
  // The method name only serves the message. Callers must return on null, since the error has
  // already been raised.
  if (file == nullptr) {
    SSystem::SString message;
    message.Format(L"File.%s 関数の this が File ではありません", method);
    RaiseOnce(ctx, Wide(message));
  }
  return file;
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  // A missing path becomes the empty text, for which Refresh asks no opener and leaves the File
  // not found.
  if (CMFile *file = FileThis(ctx, self, L"<init>")) file->SetPath(CMNativeArguments(arguments, count).GetTextOrEmpty(0));
  return nullptr;
}

// A boolean question about the refreshed state.
template <bool (*Ask)(const CMFile &)>
CMObject *Question(CMContext *ctx, CMObject *self, const wchar_t *method) {
  CMFile *file = FileThis(ctx, self, method);
  // Answers from the snapshot: a file created or removed by others since the last refresh does not
  // change the result.
  return file != nullptr ? ctx->NewBoolean(Ask(*file)) : nullptr;
}

// One matching bit is enough. 0x49 is 0x40 + 0x08 + 0x01, so attributes holding just 0x08 already
// answer true; the two masks below work the same way.
bool Executable(const CMFile &f) { return f.HasMode(0x49); }
bool Readable(const CMFile &f) { return f.HasMode(0x124); }
bool Writable(const CMFile &f) { return f.HasMode(0x92); }
bool Found(const CMFile &f) { return f.IsFound(); }
bool Directory(const CMFile &f) { return f.HasMode(SSystem::FileAttributeDirectory); }
// The validity test is needed because Directory is also false when no mode was reported; without
// it a missing path would count as a plain file.
bool PlainFile(const CMFile &f) { return f.HasValidMode() && !Directory(f); }
bool Hidden(const CMFile &f) { return f.HasMode(kHidden); }

// A string literal cannot be a template argument, so the method name is passed at run time by a
// small callback generated for each question.
#define CM_FILE_QUESTION(Callback, Ask, name)                                          \
  CMObject *Callback(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) { \
    return Question<Ask>(ctx, self, name);                                            \
  }
CM_FILE_QUESTION(CanExecute, Executable, L"canExecute")
CM_FILE_QUESTION(CanRead, Readable, L"canRead")
CM_FILE_QUESTION(CanWrite, Writable, L"canWrite")
CM_FILE_QUESTION(Exists, Found, L"exists")
CM_FILE_QUESTION(IsDirectory, Directory, L"isDirectory")
CM_FILE_QUESTION(IsFile, PlainFile, L"isFile")
CM_FILE_QUESTION(IsHidden, Hidden, L"isHidden")
#undef CM_FILE_QUESTION

CMObject *Delete(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMFile *file = FileThis(ctx, self, L"delete");
  if (file == nullptr) return nullptr;
  bool removed = false;
  SSystem::SString path = file->GetPath();
  // The snapshot decides whether there is anything to delete, and an empty path never reaches an
  // opener. In both cases removed stays false.
  if (file->IsFound() && !path.IsEmpty()) {
    if (const SSystem::SFileOpenerHandle opener = SSystem::FindFileOpener(Wide(path), false)) {
      // Files and directories need different opener calls; the choice follows the mode seen at the
      // last refresh.
      const bool directory = Directory(*file);
      removed = (directory ? opener->RemoveDirectory(Wide(path)) : opener->DeleteFile(Wide(path))) == 0;
    }
  }
  // Runs after failures too, so exists() and the other questions describe the path as it is now.
  file->Refresh();
  return ctx->NewBoolean(removed);
}

// Index of the last slash or backslash, or -1.
int64_t LastSeparator(const SSystem::SString &path) {
  // The index is signed so that an empty path starts at -1 and skips the loop; an unsigned length
  // minus 1 would wrap to a huge index.
  for (int64_t i = static_cast<int64_t>(path.GetLength()) - 1; i >= 0; --i) {
    const char16_t c = path.GetText()[i];
    if (c == u'/' || c == u'\\') return i;
  }
  return -1;
}

CMObject *GetAbsolutePath(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMFile *file = FileThis(ctx, self, L"getAbsolutePath");
  return file != nullptr ? NewStringResult(ctx, file->GetFullPath()) : nullptr;
}

CMObject *GetName(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMFile *file = FileThis(ctx, self, L"getName");
  if (file == nullptr) return nullptr;
  const SSystem::SString &path = file->GetPath();
  const int64_t cut = LastSeparator(path);
  // For "a/b.txt" the cut is 1 and the length 7, so Middle(2, 5) gives "b.txt". Without a
  // separator the whole path is the name, and a path ending in a separator has an empty name.
  return NewStringResult(ctx, cut < 0 ? path : path.Middle(cut + 1, static_cast<int64_t>(path.GetLength()) - cut - 1));
}

CMObject *GetParent(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMFile *file = FileThis(ctx, self, L"getParent");
  if (file == nullptr) return nullptr;
  const int64_t cut = LastSeparator(file->GetPath());
  // "a/b.txt" is cut at 1 and gives "a". A path without a separator gives the empty text, and so
  // does "/a", whose cut is 0.
  return NewStringResult(ctx, cut < 0 ? SSystem::SString(L"") : file->GetPath().Left(cut));
}

CMObject *LastModified(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMFile *file = FileThis(ctx, self, L"lastModified");
  if (file == nullptr) return nullptr;
  const SSystem::FileStatus &status = file->GetStatus();
  // lastWriteTime counts only when its flag is set; otherwise the script gets 0, as it does for a
  // path that was not found.
  if ((status.flags & SSystem::FileStatusLastWriteTime) == 0) return ctx->NewInteger(0, 7);
  return ctx->NewInteger(CMDate::TimeValueOf(status.lastWriteTime), 7);
}

CMObject *Length(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMFile *file = FileThis(ctx, self, L"length");
  if (file == nullptr) return nullptr;
  const SSystem::FileStatus &status = file->GetStatus();
  // The same rule as in LastModified: without the flag the size is not used and 0 is returned, so
  // 0 can mean an empty file or an unknown size.
  const bool valid = (status.flags & SSystem::FileStatusSize) != 0;
  return ctx->NewInteger(valid ? static_cast<int64_t>(status.size) : 0, 7);
}

// A change to the file system at this File's path, then a refresh.
template <int32_t (*Change)(const wchar_t *)>
CMObject *PathChange(CMContext *ctx, CMObject *self, const wchar_t *method) {
  CMFile *file = FileThis(ctx, self, method);
  if (file == nullptr) return nullptr;
  // The path is copied because Wide needs a string it may modify. An empty path fails without
  // calling Change, but the refresh still follows.
  SSystem::SString path = file->GetPath();
  const bool done = !path.IsEmpty() && Change(Wide(path)) == 0;
  file->Refresh();
  return ctx->NewBoolean(done);
}

// Creates the one directory; an existing folder is kept (never removed).
CMObject *Mkdir(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // An existing directory makes this false, because CreateDirectoryPath answers 1 for it.
  return PathChange<CreateDirectoryPath>(ctx, self, L"mkdir");
}

CMObject *Mkdirs(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // Unlike mkdir, this answers true when the directory was already there, since the test is
  // whether it exists at the end.
  return PathChange<CreateDirectoryTreePath>(ctx, self, L"mkdirs");
}

CMObject *RenameTo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMFile *file = FileThis(ctx, self, L"renameTo");
  if (file == nullptr) return nullptr;
  CMObject *value = CMNativeArguments(arguments, count).GetObject(0);
  auto *destination = value != nullptr ? BSLCast<CMFile>(value) : nullptr;
  // Null and an object that is not a File both arrive here as a null destination and raise the
  // same exception.
  if (destination == nullptr) return RaiseOnce(ctx, L"renameTo の引数が null です", L"NullPointerException");
  SSystem::SString from = file->GetPath(), to = destination->GetPath();
  const bool done = !from.IsEmpty() && RenamePath(Wide(from), Wide(to)) == 0;
  // The File keeps its old path after a successful rename, so this refresh asks about the source
  // name, not the new one.
  file->Refresh();
  return ctx->NewBoolean(done);
}

// The names the opener of the path lists (directories or files); with a pattern only the
// accepted ones. An absent pattern accepts nothing, as an empty one does.
void ListNames(SSystem::SString &path, bool directories, const SSystem::SString *pattern, SSystem::SStringArray &out) {
  const SSystem::SFileOpenerHandle opener = OpenerOfPath(Wide(path));
  if (opener == nullptr) return;
  if (directories) {
    opener->EnumerateDirectories(out, Wide(path));
  } else {
    opener->EnumerateFiles(out, Wide(path));
  }
  if (pattern == nullptr) return;
  SSystem::SString wildcard = *pattern;
  // Walking from the end keeps the indexes of the names still to be visited valid when one is
  // removed. Testing i before the decrement ends the loop at 0 without wrapping the unsigned
  // index.
  for (uint32_t i = out.GetLength(); i-- > 0;) {
    SSystem::SString *name = out[i];
    if (name == nullptr || wildcard.IsEmpty() || !SSystem::MatchFileName(Wide(wildcard), Wide(*name))) {
      out.RemoveBetween(i, 1);
    }
  }
}

// The pattern of a wildcard overload: the text, or an empty one when there is none.
bool PatternOf(const CMNativeArguments &args, bool wildcard, SSystem::SString &pattern) {
  // The return value tells whether to filter at all, which is different from an empty pattern:
  // false lists everything, while true with an empty pattern lists nothing.
  if (!wildcard) return false;
  if (!args.GetText(0, pattern)) pattern = SSystem::SString(L"");
  return true;
}

CMObject *List(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMFile *file = FileThis(ctx, self, L"list");
  if (file == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString pattern;
  // Both overloads share this callback, so the argument count tells them apart. list(null) has a
  // count of 1 and is therefore filtered, with an empty pattern.
  const bool filtered = PatternOf(args, count > 0, pattern);
  CMObject *result = ctx->NewArray(2147483647, ctx->FindClass(L"String"));
  SSystem::SString path = file->GetPath();
  if (result == nullptr || path.IsEmpty()) return result;
  // Counts stored elements across both passes, so directories come first, files follow directly,
  // and a null name leaves no gap.
  int32_t at = 0;
  for (bool directories : {true, false}) {
    // Made anew for each pass; a shared array could carry the directory names into the file pass.
    SSystem::SStringArray names;
    ListNames(path, directories, filtered ? &pattern : nullptr, names);
    for (uint32_t i = 0; i < names.GetLength(); ++i) {
      if (names[i] != nullptr) StoreResultElement(ctx, result, at++, NewStringResult(ctx, *names[i]));
    }
  }
  return result;
}

CMObject *ListFiles(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMFile *file = FileThis(ctx, self, L"listFiles");
  if (file == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString pattern;
  const bool filtered = PatternOf(args, count > 0, pattern);
  // The array and its entries take the class of this File rather than a class looked up by name.
  CMObject *result = ctx->NewArray(2147483647, file->GetClassField());
  SSystem::SString path = file->GetPath();
  if (result == nullptr || path.IsEmpty()) return result;
  SSystem::SStringArray names;
  // Only files are asked for here, whereas List enumerates directories as well.
  ListNames(path, false, filtered ? &pattern : nullptr, names);
  int32_t at = 0;
  for (uint32_t i = 0; i < names.GetLength(); ++i) {
    if (names[i] == nullptr) continue;
    auto *entry = new CMFile(file->GetClassField());
    // The opener lists names relative to the path, so they are joined to it first. SetPath then
    // refreshes the entry, which costs opener queries for each listed file.
    entry->SetPath(path.CombinePath(Wide(*names[i]), L'\\'));
    StoreResultElement(ctx, result, at++, entry);
  }
  return result;
}

}  // namespace file_members

void CMFileClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMFile(this));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"String path", &file_members::Construct);
  declare.Method(L"canExecute", L"boolean", L"", &file_members::CanExecute);
  declare.Method(L"canRead", L"boolean", L"", &file_members::CanRead);
  declare.Method(L"canWrite", L"boolean", L"", &file_members::CanWrite);
  declare.Method(L"delete", L"boolean", L"", &file_members::Delete);
  declare.Method(L"exists", L"boolean", L"", &file_members::Exists);
  declare.Method(L"getAbsolutePath", L"String", L"", &file_members::GetAbsolutePath);
  declare.Method(L"getName", L"String", L"", &file_members::GetName);
  declare.Method(L"getParent", L"String", L"", &file_members::GetParent);
  declare.Method(L"isDirectory", L"boolean", L"", &file_members::IsDirectory);
  declare.Method(L"isFile", L"boolean", L"", &file_members::IsFile);
  declare.Method(L"isHidden", L"boolean", L"", &file_members::IsHidden);
  declare.Method(L"lastModified", L"long", L"", &file_members::LastModified);
  declare.Method(L"length", L"long", L"", &file_members::Length);
  declare.Method(L"mkdir", L"boolean", L"", &file_members::Mkdir);
  declare.Method(L"mkdirs", L"boolean", L"", &file_members::Mkdirs);
  declare.Method(L"renameTo", L"boolean", L"File dst", &file_members::RenameTo);
  // list and listFiles are each declared twice with the same callback, which relies on the
  // argument count to know the overload.
  declare.Method(L"list", L"String[]", L"", &file_members::List);
  declare.Method(L"list", L"String[]", L"String wildcard", &file_members::List);
  declare.Method(L"listFiles", L"File[]", L"", &file_members::ListFiles);
  declare.Method(L"listFiles", L"File[]", L"String wildcard", &file_members::ListFiles);
}

}  // namespace Calmeth
