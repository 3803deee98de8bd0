/*
 * Implements the script object Setup, whose methods are called in two steps: ResolveMemberFunction
 * turns a name into its index in one table, and InvokeMemberFunction turns the index back into the
 * name and branches on it. Script arguments start at element 1 of the list, results are pushed on
 * the context, and a returned non-null text means failure. Checksums, fonts, environment values,
 * message boxes and a few paths have working code, while names without a branch are logged and
 * refused with one shared message. MakeMD5Digest also records short source texts in a process-wide
 * list, guarded by a mutex, which FindMD5SourceText searches.
 */
#include "bindings/lindrel/objects/dialogs/bvs_setup.h"

#include <SDL3/SDL_log.h>
#include <SDL3/SDL_stdinc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/e_string.h"
#include "common/movenagl/font/mgl_font.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/context_text.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/file/md5_digest_context.h"
#include "system/file/s_native_path.h"
#include "system/platform/message_box.h"
#include "system/platform/open_url.h"
#include "system/platform/port_log.h"
#include "system/platform/system_paths.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"
#include "lindrel/runtime/objects/script_type_part.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSSetup, "BVSSetup", BVSObject)

namespace {

// A position in this table is the function index that callers hold between resolving and invoking,
// so reordering changes what an index means. kMemberCount must match the number of names: a
// missing entry would be a null pointer that FindMember hands to wcscmp.
const wchar_t *const kSetupMembers[BVSSetup::kMemberCount] = {
    L"CreateInstallationDialog", L"CloseInstallationDialog", L"IsInstallationDialogCanceled",
    L"SetInstallationDialogFileText", L"SetInstallationDialogProgress", L"InstallationMessageBox", L"GetFontList",
    L"GetWindowsProductID", L"MakeMD5Digest", L"CalcCRC32", L"CheckSum32", L"GetDesktopDirectory",
    L"GetStartMenuDirectory", L"GetAppDataDirectory", L"GetWindowsDirectory", L"GetCurrentModulePath",
    L"GetEnvironmentVariable", L"FilterEnvironmentPath", L"GetDiskFreeSpace", L"ShellExecute", L"ExecuteProcess",
    L"GetExecuteExitCode", L"BrowseForFolder", L"BrowseFileDialog", L"ReadInstalledLog", L"WriteInstalledLog",
    L"MeasureInstallSize", L"AddInstallDirectory", L"AddInstallArchiveDirectory", L"AddInstallFile",
    L"AddInstallArchiveTree", L"AddInstallDirectoryTree", L"BootCheck", L"ReleaseBootCheck", L"GetLastErrorMsg",
    L"BeginInstall", L"IsFinishedInstall", L"InstallNextFile", L"GetCurrentCopiedBytes", L"GetTotalCopiedBytes",
    L"WaitForCurrentCopy", L"EndInstall", L"AddInstallFileLog", L"InstallCreateDirectory",
    L"InstallCreateShortcutFile", L"GetUninstallInfo", L"RegisterUninstall", L"GetRegUninstallInteger32",
    L"GetRegUninstallInteger64", L"GetRegUninstallString", L"SetRegUninstallInteger32", L"SetRegUninstallInteger64",
    L"SetRegUninstallString", L"Uninstall", L"DeleteInstalledFile", L"IsNecessaryRebootToDelete",
    L"UnRegisterUninstall", L"RebootWindows",
};

const char kSetupUnavailable[] = "Requested Windows Setup operation is unavailable on this platform";
const char kSetupDigestNeedsFile[] = "Setup digest requires an open File";

const char *SetupCode(int32_t code) { return BVSContext::ResultCode(code); }

// Returns null on success and a failure text otherwise, so a member can end with a return of this
// call.
const char *PushSetupInteger(BVSContextServices *context, int64_t value) {
  BVSInteger *integer = BVSInteger::Create(context, value, BVSInteger::kFull);
  if (integer == nullptr) return SetupCode(1);
  context->PushObject(integer);
  return nullptr;
}

const char *PushSetupString(BVSContextServices *context, const wchar_t *text) {
  BVSString *string = CreateString(context, text);
  if (string == nullptr) return SetupCode(1);
  context->PushObject(string);
  return nullptr;
}

// Replaces a null text by an empty one, because std::wstring cannot be built from null. The
// pointer belongs to the argument and must not outlive it.
const wchar_t *SetupText(const EWideString &text) { return text.GetText() != nullptr ? text.GetText() : L""; }

// The digest pairs that MakeMD5Digest leaves for the archive reader: at most 64, oldest first.
struct SetupDigestPairs {
  // Held both while MakeMD5Digest adds a pair and while FindMD5SourceText searches.
  std::mutex mutex;
  // first is the digest text, second the source text it was made from.
  std::deque<std::pair<std::wstring, std::wstring>> pairs;
};

SetupDigestPairs &SetupDigestPairsOf() {
  // Allocated once and never deleted, so the list and its mutex remain usable while other static
  // objects are destroyed at exit.
  static auto *pairs = new SetupDigestPairs;
  return *pairs;
}

// Feeds the bytes of the digest source: an open File from its position to its end, or a
// text as Shift-JIS bytes. `text` receives the text of a text source.
template <class Feed>
const char *ReadSetupSource(BVSContextServices *context, ObjectList &arguments, Feed &&feed, bool *wasText,
                            EWideString *text) {
  // The argument's type picks the source: a File is read as a stream, and anything else has to
  // convert to a string.
  auto *file = AsScriptNative<BVSFile>(arguments.GetAt(1), L"File");
  *wasText = false;
  if (file != nullptr) {
    BSLFileObject *stream = file->GetCurrentStream();
    if (stream == nullptr) return kSetupDigestNeedsFile;
    const uint64_t length = stream->GetLargeLength(), position = stream->GetLargePosition();
    // Without this check the unsigned length - position would wrap to a huge count.
    if (position > length) return SetupCode(3);
    // Bounds the memory used for large files. With 40000 bytes left, feed is called with 16384,
    // 16384 and 7232 bytes.
    std::vector<uint8_t> piece(16384);
    for (uint64_t left = length - position; left > 0;) {
      const uint64_t want = std::min<uint64_t>(left, piece.size());
      // A short read fails the whole call. Earlier pieces have been fed by then, so callers must
      // drop their running value on failure, as all three do.
      if (stream->Read(piece.data(), want) != want) return SetupCode(1);
      feed(piece.data(), static_cast<size_t>(want));
      left -= want;
    }
    // The stream is left where reading ended; the starting position is not restored.
    return nullptr;
  }
  if (const char *failure = context->GetStringArgument(*text, arguments, 1, nullptr)) return failure;
  const EString bytes(SetupText(*text));
  // A text is fed in a single call, whatever its length.
  feed(reinterpret_cast<const uint8_t *>(bytes.GetText()), static_cast<size_t>(bytes.GetLength()));
  *wasText = true;
  return nullptr;
}

// Environment variables a game may read: the search path, the time zone, the locale and the
// temporary folders. Everything else (tokens, keys, the user's own settings) stays hidden.
bool IsSharedEnvironmentName(const std::wstring &name) {
  static const wchar_t *const kNames[] = {L"PATH", L"TZ", L"LANG", L"LANGUAGE", L"TMPDIR", L"TMP", L"TEMP"};
  for (const wchar_t *allowed : kNames) {
    // The match is exact, so the caller must pass the name in upper case.
    if (name == allowed) return true;
  }
  // Searching backwards from position 0 tests the prefix alone: LC_ALL passes, XLC_ALL does not.
  return name.rfind(L"LC_", 0) == 0;
}

// Copies the permitted variables into the script's Hash under upper-case names and pushes 0. The
// Hash is not cleared first, so its other entries stay.
const char *GetEnvironmentMember(BVSContextServices *context, ObjectList &arguments) {
  auto *hash = AsScriptNative<BVSHash>(arguments.GetAt(1), L"Hash");
  if (hash == nullptr) return "Setup.GetEnvironmentVariable requires a Hash";
  SDL_Environment *environment = SDL_GetEnvironment();
  // The array returned here belongs to the caller. The loop below has no return in it, so control
  // reaches the single SDL_free after it.
  char **variables = environment != nullptr ? SDL_GetEnvironmentVariables(environment) : nullptr;
  if (variables == nullptr) return SetupCode(1);
  for (char **entry = variables; *entry != nullptr; ++entry) {
    // Splits at the first equals sign, so a value may contain more of them: A=b=c gives the name A
    // and the value b=c.
    const char *equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    EWideString key, value;
    BVSContextText::AppendUtf8(key, std::string(*entry, static_cast<size_t>(equals - *entry)).c_str());
    BVSContextText::AppendUtf8(value, equals + 1);
    std::wstring name(SetupText(key));
    for (wchar_t &c : name) {
      // Folds ASCII letters only, independent of the locale, so that tmpdir is compared and stored
      // as TMPDIR.
      if (c >= L'a' && c <= L'z') c = c - L'a' + L'A';
    }
    if (!IsSharedEnvironmentName(name)) continue;
    auto *string = new (std::nothrow) BVSString(SetupText(value));
    if (string == nullptr || hash->SetAt(name.c_str(), string) < 0) continue;
  }
  SDL_free(variables);
  return PushSetupInteger(context, 0);
}

// Shows a message box with Windows-style type and result numbers. The texts are arguments 1 and 2
// and the type is argument 3; a fourth argument is accepted by the caller but not read here.
const char *MessageBoxMember(BVSContextServices *context, ObjectList &arguments) {
  EWideString text, caption;
  int32_t type = 0;
  if (const char *failure = context->GetStringArgument(text, arguments, 1, nullptr)) return failure;
  if (const char *failure = context->GetStringArgument(caption, arguments, 2, nullptr)) return failure;
  // A missing or null type leaves 0, the plain OK box.
  BVSObject *typeObject = FollowReferences(arguments.GetAt(3));
  if (typeObject != nullptr) {
    int64_t value = 0;
    if (typeObject->GetKind() == BVSKind::kInteger) {
      value = static_cast<BVSInteger *>(typeObject)->GetValue();
    } else if (typeObject->ToInteger(&value) != nullptr) {
      return BVSMessage::kIntegerArgument;
    }
    type = static_cast<int32_t>(value);
  }
  static const uint32_t kButtonSets[] = {SSystem::kMessageBoxOk,          SSystem::kMessageBoxOkCancel,
                                         SSystem::kMessageBoxAbortRetryIgnore, SSystem::kMessageBoxYesNoCancel,
                                         SSystem::kMessageBoxYesNo,       SSystem::kMessageBoxRetryCancel};
  // The low four bits choose the buttons and the higher bits are dropped: 0x34 becomes 4, the
  // Yes/No pair. Groups 6 to 15 are refused, which also keeps the index inside the six-entry
  // table.
  const uint32_t group = static_cast<uint32_t>(type) & 15;
  if (group > 5) return "Setup.MessageBox button group is unsupported";
  kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "Game message: %s",
                                     BVSContextText::ToUtf8(SetupText(text)).c_str());
  const int32_t answer = SSystem::MessageBox(SetupText(text), SetupText(caption), kButtonSets[group]);
  // Translates the position of the answer into the Windows button id, for example 2 into 6, which
  // is Yes there. An answer outside 0 to 6 gives 0, which is none of these ids.
  static const int32_t kWindowsIds[] = {1, 2, 6, 7, 4, 3, 5};
  return PushSetupInteger(context, answer >= 0 && answer <= 6 ? kWindowsIds[answer] : 0);
}

// Appends the names of installed fonts to the script's Array, optionally only those with a certain
// glyph, and pushes the Array's element count.
const char *FontListMember(BVSContextServices *context, ObjectList &arguments) {
  auto *array = AsScriptNative<BVSArray>(arguments.GetAt(1), L"Array");
  if (array == nullptr) return "Setup.GetFontList requires an Array";
  int32_t flags = 0;
  // The count includes element 0, so more than 2 means that the optional flags were passed.
  // Without them flags stays 0 and no font is filtered out.
  if (arguments.count > 2) {
    BVSObject *flagObject = FollowReferences(arguments.GetAt(2));
    int64_t value = 0;
    if (flagObject != nullptr) {
      if (flagObject->GetKind() == BVSKind::kInteger) {
        value = static_cast<BVSInteger *>(flagObject)->GetValue();
      } else if (flagObject->ToInteger(&value) != nullptr) {
        return BVSMessage::kIntegerArgument;
      }
    }
    flags = static_cast<int32_t>(value);
  }
  SSystem::SStringArray names;
  MovenaGL::MGLFont::EnumerateFonts(&names);
  std::set<std::wstring> seen;
  for (uint32_t i = 0; i < names.GetLength(); ++i) {
    SSystem::SString *name = names[i];
    const wchar_t *wide = name != nullptr ? name->GetWideCharArray() : nullptr;
    // The set drops names that the enumeration reports more than once; the first occurrence keeps
    // its place.
    if (wide == nullptr || !seen.insert(wide).second) continue;
    // Flags 0 or bit 1 take each name unchecked. Bits 2 and 4 need a glyph test, and a value such
    // as 8, with none of these bits, adds nothing.
    bool append = flags == 0 || (flags & 1) != 0;
    if (!append && (flags & 6) != 0) {
      MovenaGL::MGLFont font;
      MovenaGL::MGLFontStyle style;
      style.nSize = 16;
      style.strFace = wide;
      if (font.CreateFont(style) == 0) {
        MovenaGL::MGLGlyphMetrics metrics;
        // A font counts when metrics for the test character can be had: Latin A for bit 2,
        // hiragana A for bit 4. With both bits set, only the Latin one is tested.
        append = font.GetMetrics(nullptr, 0, metrics, (flags & 2) != 0 ? 0x41 : 0x3042) == 0;
      }
    }
    if (!append) continue;
    auto *string = new (std::nothrow) BVSString(wide);
    if (string == nullptr) continue;
    // Add returns the new position, or a negative number when it did not take the string, which
    // then still has to be deleted here. The parent link is set only after success because it
    // needs that position.
    const int32_t at = array->Elements().Add(string);
    if (at < 0) {
      delete string;
      continue;
    }
    string->SetParent(array, at);
  }
  // Elements the Array held before the call are counted too.
  return PushSetupInteger(context, array->GetCount());
}

// True for an existing directory that this process may read, write and enter. stat follows
// symbolic links, so a link to such a directory passes.
bool IsUsableSetupFolder(const std::string &path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && ::access(path.c_str(), R_OK | W_OK | X_OK) == 0;
}

// Checks the arguments and settles a starting folder, then logs that no dialog exists and pushes
// 2. The path String is left unchanged. A folder that cannot be prepared pushes 1 instead;
// malformed arguments return a failure text.
const char *BrowseFileMember(BVSContextServices *context, ObjectList &arguments) {
  BVSObject *pathObject = AsScriptNative<BVSString>(arguments.GetAt(1), L"String");
  if (pathObject == nullptr) {
    return "BrowseFileDialog requires a mutable String path";
  }
  int32_t save = 0;
  // The save flag only selects which warning is logged at the end.
  if (BVSObject *saveObject = FollowReferences(arguments.GetAt(2))) {
    int64_t value = 0;
    if (saveObject->GetKind() == BVSKind::kInteger) {
      value = static_cast<BVSInteger *>(saveObject)->GetValue();
    } else if (saveObject->ToInteger(&value) != nullptr) {
      return BVSMessage::kIntegerArgument;
    }
    save = static_cast<int32_t>(value);
  }
  EWideString unused, filter;
  // Argument 3 must convert to a string or the call fails, though its value is not used.
  if (const char *failure = context->GetStringArgument(unused, arguments, 3, nullptr)) return failure;
  if (const char *failure = context->GetStringArgument(filter, arguments, 4, nullptr)) return failure;
  std::vector<std::wstring> parts;
  {
    // Cuts the filter at each bar into alternating labels and patterns, then drops empty parts
    // from the end. "Images|*.png|" gives three parts, of which two remain; an empty filter leaves
    // none and is accepted.
    std::wstring text(SetupText(filter)), part;
    for (wchar_t c : text) {
      if (c == L'|') {
        parts.push_back(part);
        part.clear();
      } else {
        part.push_back(c);
      }
    }
    parts.push_back(part);
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
  }
  if (parts.size() % 2 != 0) return "BrowseFileDialog filter requires label/pattern pairs";
  // Odd positions hold the patterns. Each is rewritten as a plain extension list: "*.PNG;*.jpg"
  // becomes "png;jpg".
  for (size_t i = 1; i < parts.size(); i += 2) {
    std::wstring extensions, item;
    // The added semicolon makes the loop handle the last item like the others, with no extra step
    // after it.
    const std::wstring pattern = parts[i] + L";";
    for (wchar_t c : pattern) {
      if (c != L';') {
        item.push_back(c);
        continue;
      }
      // A match-all item adds no extension, so a pattern made only of these ends up as an empty
      // list.
      if (item == L"*" || item == L"*.*") {
        item.clear();
        continue;
      }
      if (item.rfind(L"*.", 0) == 0) item.erase(0, 2);
      // Whatever is left must be a bare extension. This refuses empty items, as in "*.png;;*.jpg",
      // and names with an inner wildcard or a path separator.
      if (item.empty() || item.find_first_of(L"*?/\\") != std::wstring::npos) {
        return "BrowseFileDialog requires extension-only file filters on Android";
      }
      for (wchar_t &ch : item) {
        if (ch >= L'A' && ch <= L'Z') ch = ch - L'A' + L'a';
      }
      if (!extensions.empty()) extensions += L';';
      extensions += item;
      item.clear();
    }
    parts[i] = extensions;
  }
  std::wstring initial(static_cast<BVSString *>(pathObject)->GetText() != nullptr
                           ? static_cast<BVSString *>(pathObject)->GetText()
                           : L"");
  // Unifies the separators first, so that the absolute-path test and the search for the last slash
  // also work on Windows-style paths.
  for (wchar_t &c : initial) {
    if (c == L'\\') c = L'/';
  }
  std::wstring folder;
  if (!initial.empty() && initial[0] == L'/') {
    const size_t last = initial.rfind(L'/');
    // Drops the file name: /a/b.png gives /a. For /b.png the last slash is at 0, where substr
    // would give an empty text, so the root is named directly.
    folder = last == 0 ? L"/" : initial.substr(0, last);
  }
  // Reached for an empty or relative path. The default is a screenshots folder below the private
  // external storage, or below AppData if the former cannot be had.
  if (folder.empty()) {
    SSystem::SString base;
    if (SSystem::GetSpecialFolderPath(base, L"AndroidExternalStoragePrivate", nullptr) != 0 ||
        base.GetLength() == 0) {
      if (SSystem::GetSpecialFolderPath(base, L"AppData", nullptr) != 0 || base.GetLength() == 0) {
        return PushSetupInteger(context, 1);
      }
    }
    folder = std::wstring(base.GetWideCharArray()) + L"/screenshots";
    if (SSystem::CreateDirectoryTree(folder.c_str(), 0700) != 0) return PushSetupInteger(context, 1);
    const std::string native = BVSContextText::ToUtf8(folder.c_str());
    // A folder that already exists may lack rights for its owner, so they are added once and the
    // test repeated. The mask removes the file type bits from the mode: 0500 becomes 0700, and
    // other permission bits are kept.
    if (!IsUsableSetupFolder(native)) {
      struct stat status {};
      if (::stat(native.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
          ::chmod(native.c_str(), (status.st_mode & 07777) | S_IRWXU) != 0 || !IsUsableSetupFolder(native)) {
        return PushSetupInteger(context, 1);
      }
    }
  }
  SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s",
              save == 0 ? "SSystem::BrowseOpenFileDialog: not supported by the SDL backend yet"
                        : "SSystem::BrowseSaveFileDialog: not supported by the SDL backend yet");
  return PushSetupInteger(context, 2);
}

}  // namespace

BVSSetup::BVSSetup() = default;
BVSSetup::~BVSSetup() = default;

// Compares exactly, including case, and returns -1 for null or an unknown name.
int32_t BVSSetup::FindMember(const wchar_t *name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kMemberCount; ++i) {
    if (std::wcscmp(kSetupMembers[i], name) == 0) return i;
  }
  return -1;
}

// Gives null outside the table, which InvokeMemberFunction relies on to refuse a bad index.
const wchar_t *BVSSetup::MemberName(int32_t index) {
  return index >= 0 && index < kMemberCount ? kSetupMembers[index] : nullptr;
}

// Advances a running CRC-32 over one piece of data. The start value and the final step are the
// caller's, so pieces can be chained by passing the last result back in.
uint32_t BVSSetup::CalcCRC32(const uint8_t *bytes, size_t length, uint32_t crc) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Eight shifts per byte value in the reflected bit order, low bit first. For 0x80, seven
      // plain shifts leave 1 and the eighth gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
  return crc;
}

// Adds the bytes as little-endian 32-bit words with end-around carry. position chooses the byte
// lane, so a caller feeding pieces must pass the number of bytes already summed.
uint32_t BVSSetup::CheckSum32(const uint8_t *bytes, size_t length, uint32_t sum, uint64_t position) {
  for (size_t i = 0; i < length; ++i, ++position) {
    // Bytes are sign-extended before the shift, which changes the sum for values from 0x80 up:
    // 0x80 enters lane 0 as 0xFFFFFF80 and lane 1 as 0xFFFF8000.
    const uint32_t widened = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
    const uint64_t total = uint64_t{sum} + (widened << (8 * (position % 4)));
    // The carry out of 32 bits is added back at the bottom: 0xFFFFFFFF plus 1 gives 1, not 0. This
    // second addition cannot overflow again.
    sum = static_cast<uint32_t>(total) + static_cast<uint32_t>(total >> 32);
  }
  return sum;
}

// Finds the text whose digest MakeMD5Digest recorded earlier, returned as a copy because the entry
// may be dropped once the lock is released. An empty result means no match, or that the recorded
// source was itself empty.
std::wstring BVSSetup::FindMD5SourceText(const wchar_t *digestText) {
  if (digestText == nullptr) return {};
  SetupDigestPairs &pairs = SetupDigestPairsOf();
  std::lock_guard<std::mutex> hold(pairs.mutex);
  for (const auto &pair : pairs.pairs) {
    if (pair.first == digestText) return pair.second;
  }
  return {};
}

const wchar_t *BVSSetup::GetTypeName() const { return L"Setup"; }

BVSObject *BVSSetup::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  return std::wcscmp(name, L"Setup") == 0 || std::wcscmp(name, GetTypeName()) == 0 ? this : nullptr;
}

// Default-constructs the copy and takes nothing over from this object; null means that memory ran
// out.
BVSObject *BVSSetup::Duplicate() { return new (std::nothrow) BVSSetup(); }

// Copies no data: it only checks that the source, with references followed, is a Setup, and then
// releases the temporary. Self-assignment skips the release so that this object is not given up
// while in use.
const char *BVSSetup::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *followed = FollowReferences(source);
  auto *other = BSLCast<BVSSetup>(followed);
  if (other == nullptr) return "Setup assignment requires Setup";
  if (context != nullptr && other != this) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSSetup::UnaryOperation(BVSContextServices *, uint32_t) { return "Setup has no unary operator"; }

const char *BVSSetup::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) {
  return "Setup has no arithmetic operator";
}

const char *BVSSetup::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return "Setup has no value comparison";
}

// Neither direction touches the stream. The two must stay in step: a byte written here but not
// read back would shift the objects that follow.
const char *BVSSetup::Serialize(BSLFileObject *, BVSContextServices *) { return nullptr; }
const char *BVSSetup::Deserialize(BSLFileObject *, BVSContextServices *) { return nullptr; }

// On failure the index is stored as -1, which InvokeMemberFunction also refuses.
const char *BVSSetup::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex, const wchar_t *name) {
  *functionIndex = FindMember(name);
  return *functionIndex < 0 ? "Unknown Setup method" : nullptr;
}

// Dispatches on the name rather than the number, so the branches do not depend on the table's
// order. Each branch checks its own argument count before reading arguments.
const char *BVSSetup::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                           ObjectList &arguments) {
  const wchar_t *name = MemberName(functionIndex);
  if (name == nullptr) return "Unknown Setup method";
  // Element 0 is not a script argument. The test for an empty list keeps the unsigned subtraction
  // from wrapping.
  const uint32_t count = arguments.count > 0 ? arguments.count - 1 : 0;
  auto counted = [count](uint32_t least, uint32_t most) { return count >= least && count <= most; };
  const std::wstring member(name);
  if (member == L"CalcCRC32" || member == L"CheckSum32" || member == L"MakeMD5Digest") {
    if (!counted(1, 1)) return BVSMessage::kArgumentCount;
    bool wasText = false;
    EWideString text;
    if (member == L"CalcCRC32") {
      // Starts with all bits set and passes the running value through each piece; FinishCRC32 is
      // applied once, after the last.
      uint32_t crc = 0xFFFFFFFFu;
      const char *failure = ReadSetupSource(
          context, arguments, [&](const uint8_t *b, size_t n) { crc = CalcCRC32(b, n, crc); }, &wasText, &text);
      return failure != nullptr ? failure : PushSetupInteger(context, FinishCRC32(crc));
    }
    if (member == L"CheckSum32") {
      uint32_t sum = 0;
      // Counts the bytes fed, not the place in the file, so a File read from offset 2 still begins
      // in lane 0.
      uint64_t position = 0;
      const char *failure = ReadSetupSource(
          context, arguments,
          [&](const uint8_t *b, size_t n) {
            sum = CheckSum32(b, n, sum, position);
            position += n;
          },
          &wasText, &text);
      // The unsigned sum widens to 64 bits without a sign, so scripts see 0 to 4294967295.
      return failure != nullptr ? failure : PushSetupInteger(context, sum);
    }
    MovenaCL::MD5DigestContext md5;
    const char *failure = ReadSetupSource(
        context, arguments, [&](const uint8_t *b, size_t n) { md5.Update(b, n); }, &wasText, &text);
    if (failure != nullptr) return failure;
    md5.Finalize();
    SSystem::SString digest;
    const std::wstring digestText(md5.GetDigestText(digest));
    // Records the pair only for text sources of at most 256 units. Digests of files are never
    // recorded, as there is no source text to give back.
    if (wasText && text.GetLength() <= 256) {
      SetupDigestPairs &pairs = SetupDigestPairsOf();
      std::lock_guard<std::mutex> hold(pairs.mutex);
      const std::pair<std::wstring, std::wstring> pair{digestText, SetupText(text)};
      bool present = false;
      // An existing pair is not added twice, and it keeps its age: digesting the same text again
      // does not save it from being dropped.
      for (const auto &existing : pairs.pairs) present = present || existing == pair;
      if (!present) {
        // Makes room before adding, so the list never exceeds 64; the 65th distinct pair pushes
        // out the oldest.
        if (pairs.pairs.size() >= 64) pairs.pairs.pop_front();
        pairs.pairs.push_back(pair);
      }
    }
    return PushSetupString(context, digestText.c_str());
  }
  if (member == L"GetFontList") {
    if (!counted(1, 2)) return BVSMessage::kArgumentCount;
    return FontListMember(context, arguments);
  }
  if (member == L"GetWindowsProductID") {
    if (!counted(0, 0)) return BVSMessage::kArgumentCount;
    // Succeeds with an empty text instead of failing as unavailable, so a script that asks for the
    // id carries on.
    return PushSetupString(context, L"");
  }
  if (member == L"InstallationMessageBox") {
    if (!counted(2, 4)) return BVSMessage::kArgumentCount;
    return MessageBoxMember(context, arguments);
  }
  if (member == L"FilterEnvironmentPath") {
    if (!counted(1, 1)) return BVSMessage::kArgumentCount;
    EWideString path;
    if (const char *failure = context->GetStringArgument(path, arguments, 1, nullptr)) return failure;
    BVSEnvironment *environment = BVSFile::ScriptEnvironmentOf(context);
    // Without a script environment the path comes back as it was given.
    if (environment == nullptr) return PushSetupString(context, SetupText(path));
    const EWideString full = environment->ResolveScriptPath(SetupText(path));
    return PushSetupString(context, SetupText(full));
  }
  if (member == L"GetEnvironmentVariable") {
    if (!counted(1, 1)) return BVSMessage::kArgumentCount;
    return GetEnvironmentMember(context, arguments);
  }
  if (member == L"GetAppDataDirectory") {
    if (!counted(0, 0)) return BVSMessage::kArgumentCount;
    SSystem::SString folder;
    if (SSystem::GetSpecialFolderPath(folder, L"AndroidLocalFiles", nullptr) != 0 || folder.GetLength() == 0) {
      return "Application data directory is unavailable";
    }
    return PushSetupString(context, folder.GetWideCharArray());
  }
  if (member == L"ShellExecute") {
    if (!counted(2, 3)) return BVSMessage::kArgumentCount;
    EWideString operation, file, parameters;
    if (const char *failure = context->GetStringArgument(operation, arguments, 1, nullptr)) return failure;
    if (const char *failure = context->GetStringArgument(file, arguments, 2, nullptr)) return failure;
    // The default makes the parameters optional, so leaving them out equals passing an empty text.
    if (const char *failure = context->GetStringArgument(parameters, arguments, 3, L"")) return failure;
    const std::wstring op(SetupText(operation));
    // The operation is compared with case, so "Open" is not accepted. Pushes 0 when the URL was
    // opened and 1 when it was not; another operation or any parameters push -1 without trying.
    if ((op.empty() || op == L"open") && parameters.GetLength() == 0) {
      // Only plain http, https and mailto URLs reach the host; anything else is refused there.
      return PushSetupInteger(context, SSystem::OpenURL(SetupText(file), 0, nullptr, nullptr, 0, nullptr) == 0 ? 0 : 1);
    }
    return PushSetupInteger(context, -1);
  }
  if (member == L"GetDiskFreeSpace") {
    if (!counted(4, 4)) return BVSMessage::kArgumentCount;
    // Pushes -1 and leaves the four arguments untouched.
    return PushSetupInteger(context, -1);
  }
  if (member == L"BrowseFileDialog") {
    if (!counted(4, 5)) return BVSMessage::kArgumentCount;
    return BrowseFileMember(context, arguments);
  }
  // Reached by names that are in the table but have no branch above, such as BeginInstall. Their
  // argument count is not checked, and the log names the method because the returned text does
  // not.
  kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "Setup method unavailable on this platform: %s",
                                     BVSContextText::ToUtf8(name).c_str());
  return kSetupUnavailable;
}
