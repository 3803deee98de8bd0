/*
 * Implements the natives of the script class for process services: clock, tracing, evaluation,
 * file places, environment variables, URL opening and serialization. DeclareMembers first
 * completes and stores the nested ShellResult class, then enters constants and a table that ties
 * each script name to a callback. The callbacks keep no state of their own: file places live in
 * the current SEnvironment, and the one shared variable here is the replaceable clock source. The
 * file place functions answer false when there is no environment. SerializeObject and
 * RestoreObject form a pair that must agree on the four-byte size at the front of the data.
 */
#include "calmeth/corelib/system/cm_system_class.h"

#include <SDL3/SDL_time.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "calmeth/values/native/cm_native_object.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "media/mgl_archive_file.h"
#include "system/environment/s_environment.h"
#include "system/environment/s_environment_variables.h"
#include "system/file/file_confinement.h"
#include "system/file/s_file.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/platform/open_url.h"
#include "system/platform/trace.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSystemClass, "Calmeth::CMSystemClass", CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSystemClass::ShellResultClass, "Calmeth::CMSystemClass::ShellResultClass", CMClass)

namespace {


// Releases what a store answered and drops an exception it left pending.
void DropStoreResult(CMContext *ctx, CMObject *stored) {
  // Clearing the exception as well means that one failed store does not stop the caller, which
  // goes on with its next member.
  ctx->ReleaseObject(stored);
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

// The last argument asks SDL for local time, which also fills in the UTC offset that
// MillisecondsOf subtracts. The conversion is skipped when the clock cannot be read.
bool SystemLocalTime(SDL_DateTime &now) {
  SDL_Time ticks = 0;
  return SDL_GetCurrentTime(&ticks) && SDL_TimeToDateTime(ticks, &now, true);
}

// Holds a callable function at all times, since the setter turns null into SystemLocalTime. It is
// atomic because it may be replaced while another thread reads the clock.
std::atomic<CMSystemClass::LocalTimeSource> g_localTime{&SystemLocalTime};

CMObject *Console(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  // The Console methods use the process's console files: the object wraps nothing.
  return new CMNativeObject(ctx->FindClass(L"Console"), nullptr);
}

CMObject *CurrentTimeMillis(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  SDL_DateTime now{};
  // The source's success also decides whether the offset in the date is used.
  const bool known = g_localTime.load()(now);
  return ctx->NewInteger(CMSystemClass::MillisecondsOf(now, known), 7);
}

CMObject *TraceLine(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  // Without this test, count - 1 below would wrap to a huge unsigned number and arguments + 1
  // would point past the list.
  if (count == 0) return nullptr;
  SSystem::SString format;
  CMNativeArguments(arguments, count).GetText(0, format);
  SSystem::SString text;
  // The first argument is the format itself, so the values to insert start at the second one.
  ctx->FormatText(text, format.GetWideCharArray(), arguments + 1, count - 1);
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  // The finished text is passed as a value for "%s", not as the format, so a percent sign in it,
  // as in "50%", is printed as it stands.
  SSystem::Trace("%s", utf8 != nullptr ? utf8 : "");
  return nullptr;
}

CMObject *Eval(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SString text;
  // An argument that gives no text ends the call with null and nothing is evaluated.
  if (!CMNativeArguments(arguments, count).GetText(0, text)) return nullptr;
  CMSourceParser source;
  source.SetText(text);
  return ctx->EvaluateSourceExpression(source, nullptr);
}

// The current environment may be absent or of another type; callers must test for null before
// using the result.
SSystem::SEnvironment *Environment() {
  return BSLCast<SSystem::SEnvironment>(SSystem::CurrentEnvironment.load());
}

// A directory a script names may be read (or written) only inside the host's folders:
// a URL root maps into them by itself; any other path must lie inside one once resolved.
bool MayUseDirectory(const SSystem::SString &path, SSystem::NativeAccess access) {
  SSystem::SString copy(path);
  const wchar_t *text = copy.GetWideCharArray();
  // An empty path is refused here, before the URL test, so it can never stand for some default
  // directory.
  if (text == nullptr || *text == 0) return false;
  if (std::wstring_view(text).find(L"://") != std::wstring_view::npos) return true;
  return SSystem::IsNativeAccessAllowed(text, access);
}

// Turns a directory into a file opener and adds it to the environment's reading places. False
// means no environment, a refused path or no opener for it; in these cases nothing has been added.
CMObject *AddReadableFilePath(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SEnvironment *environment = Environment();
  if (environment == nullptr) return ctx->NewBoolean(false);
  SSystem::SString path, id;
  CMNativeArguments(arguments, count).GetText(0, path);
  const bool named = CMNativeArguments(arguments, count).GetText(1, id);
  // Variables are expanded before the check, so that the check and CreateFileOpener both see the
  // same final path. Checking first would judge the unexpanded text instead.
  environment->ExpandEnvironmentStrings(path);
  if (!MayUseDirectory(path, SSystem::NativeAccess::Read)) return ctx->NewBoolean(false);
  SSystem::SFileOpener *opener = environment->CreateFileOpener(path.GetWideCharArray(), false, -1);
  if (opener == nullptr) return ctx->NewBoolean(false);
  // A missing id is passed as null, not as empty text, which is also how RemoveReadableFilePath
  // asks for an unnamed place.
  environment->AddOpener(opener, named ? id.GetWideCharArray() : nullptr, nullptr);
  return ctx->NewBoolean(true);
}

// Adds an archive whose contents can then be opened like files. Unlike the directory functions, it
// does not expand path variables.
CMObject *AddReadableStorageFile(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SEnvironment *environment = Environment();
  if (environment == nullptr) return ctx->NewBoolean(false);
  SSystem::SString path, id;
  CMNativeArguments(arguments, count).GetText(0, path);
  const bool named = CMNativeArguments(arguments, count).GetText(1, id);
  const wchar_t *text = path.GetWideCharArray();
  if (text == nullptr || *text == 0) return ctx->NewBoolean(false);
  constexpr uint64_t kOpenFlags = 18;
  // The environment is asked first, so an archive lying in a place added earlier is found by its
  // bare name.
  SSystem::SFileInterface *file = environment->OpenFile(text, kOpenFlags);
  // The plain-file fallback opens only inside the host's folders, checking the very path it
  // opens (a link swapped between a check and an open would escape them).
  if (file == nullptr) file = SSystem::OpenConfinedNativeFile(text, kOpenFlags);
  if (file == nullptr) return ctx->NewBoolean(false);
  auto *archive = new OLBIN::MGLArchiveFile;
  if (archive->Open(file, true, kOpenFlags, nullptr) != 0) {
    // The archive has not been handed to the environment yet, so nothing else refers to it and it
    // is deleted here. After AddOpener it must not be deleted by this function.
    delete archive;
    return ctx->NewBoolean(false);
  }
  environment->AddOpener(archive, named ? id.GetWideCharArray() : nullptr, nullptr);
  return ctx->NewBoolean(true);
}

CMObject *RemoveReadableFilePath(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SEnvironment *environment = Environment();
  if (environment == nullptr) return ctx->NewBoolean(false);
  SSystem::SString id;
  // No identifier names the first place added without one, as adding without one made it.
  const bool named = CMNativeArguments(arguments, count).GetText(0, id);
  environment->RemoveOpener(named ? id.GetWideCharArray() : nullptr);
  // True says that there was an environment to ask; it does not tell whether a place with this id
  // existed.
  return ctx->NewBoolean(true);
}

// Replaces the single directory for writing. Each failure returns before the environment is
// changed, so the earlier directory and the earlier write permission stay in force.
CMObject *SetWritableFilePath(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SEnvironment *environment = Environment();
  if (environment == nullptr) return ctx->NewBoolean(false);
  SSystem::SString path;
  CMNativeArguments(arguments, count).GetText(0, path);
  environment->ExpandEnvironmentStrings(path);
  // The check asks for write access here, where the reading places ask for read access: a folder
  // open to reading need not be open to writing.
  if (!MayUseDirectory(path, SSystem::NativeAccess::Write)) return ctx->NewBoolean(false);
  SSystem::SFileOpener *opener = environment->CreateFileOpener(path.GetWideCharArray(), false, -1);
  if (opener == nullptr) return ctx->NewBoolean(false);
  environment->SetDefaultOpener(opener);
  // Takes back an earlier enableToWriteAllFilePath(true), which would otherwise still allow
  // writing outside the new directory. A script that wants both has to enable it after this call.
  environment->AcceptAllFileForWriting(false);
  return ctx->NewBoolean(true);
}

CMObject *EnableToWriteAllFilePath(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SEnvironment *environment = Environment();
  if (environment == nullptr) return ctx->NewBoolean(false);
  // Writing outside the writable directory still meets the confinement of the file layer.
  environment->AcceptAllFileForWriting(CMNativeArguments(arguments, count).GetBoolean(0));
  return ctx->NewBoolean(true);
}

CMObject *CurrentLanguageType(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  // The same text as the constant languageSigJapanese, so scripts can compare the two; change them
  // together.
  return ctx->NewString(L"jp");
}

CMObject *GetEnvironmentVariables(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  CMObject *map = ctx->NewObjectByTypeName(L"HashMap<String>");
  if (map == nullptr) return nullptr;
  // The members are stored in the object behind the returned value, while the value itself is what
  // the script receives.
  CMObject *target = map->Dereference();
  SSystem::SStringArray names;
  SSystem::GetEnvironmentVariableNames(names);
  for (uint32_t i = 0; i < names.GetLength(); ++i) {
    if (names[i] == nullptr) continue;
    SSystem::SString name(*names[i]);
    SSystem::SString value;
    // A variable can vanish between listing the names and reading its value; it is then stored as
    // empty text, so each listed name still gets an entry.
    const wchar_t *text = SSystem::GetEnvironmentVariable(name.GetWideCharArray(), value);
    DropStoreResult(ctx, target->SetMember(ctx, name.GetWideCharArray(), ctx->NewString(text != nullptr ? text : L"")));
  }
  return map;
}

// Passes up to four arguments on to the host, with null for texts that were not given and 0 for
// missing flags. The optional fifth argument is a record that receives the outcome.
CMObject *ShellOpenFile(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SString url, application, placement;
  const bool hasUrl = CMNativeArguments(arguments, count).GetText(0, url);
  const bool hasApplication = CMNativeArguments(arguments, count).GetText(1, application);
  const bool hasPlacement = CMNativeArguments(arguments, count).GetText(2, placement);
  const auto flags = static_cast<uint32_t>(count >= 4 ? CMNativeArguments(arguments, count).GetInteger(3) : 0);
  // Zeroed first, so the record gets defined numbers even if the host call sets neither field.
  SSystem::OpenURLResult result{0, 0};
  // Only a URL handed to the host: no program is started, whatever the arguments say.
  const int32_t code = SSystem::OpenURL(hasUrl ? url.GetWideCharArray() : nullptr, 0,
                                        hasApplication ? application.GetWideCharArray() : nullptr,
                                        hasPlacement ? placement.GetWideCharArray() : nullptr, flags, &result);
  // The record is filled whether or not the call succeeded. Any object given here is accepted, and
  // a member it refuses to store is passed over by DropStoreResult.
  if (CMObject *record = count >= 5 ? CMNativeArguments(arguments, count).GetObject(4) : nullptr) {
    DropStoreResult(ctx, record->SetMember(ctx, L"nFlags", ctx->NewInteger(result.flags, 7)));
    DropStoreResult(ctx, record->SetMember(ctx, L"nExitCode", ctx->NewInteger(result.exitCode, 7)));
  }
  // The host's code 0 means success; the exit code in the record is a separate value and does not
  // affect this answer.
  return ctx->NewBoolean(code == 0);
}

CMObject *SerializeToXML(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SXMLDocument root;
  CMObject *value = CMNativeArguments(arguments, count).GetObject(0);
  // The element is built under root, which is local, so its text has to be taken before this
  // function returns.
  SSystem::SXMLDocument *element = CMContext::WriteObjectXML(value, ctx, &root);
  SSystem::SString text;
  if (element != nullptr) element->GetXMLText(text, 0);
  // A value that yields no element gives an empty string, not null.
  return ctx->NewString(text.GetWideCharArray() != nullptr ? text.GetWideCharArray() : L"");
}

CMObject *RestoreFromXML(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SString text;
  if (!CMNativeArguments(arguments, count).GetText(0, text)) return nullptr;
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  if (utf8 == nullptr) return nullptr;
  SSystem::SMemoryReferenceFile file(const_cast<char *>(utf8), std::char_traits<char>::length(utf8));
  SSystem::SXMLDocument document;
  // Takes the parser's error reports, so malformed text is not reported to the script as an
  // exception from here.
  SSystem::SParserErrorInterface quiet;
  document.ReadDocument(&file, &quiet, 1);
  for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
    SSystem::SXMLDocument *child = document.GetChildAt(i);
    // Children of other kinds are passed over. The first tag decides the result, and any later tag
    // is ignored.
    if (child != nullptr && child->type == SSystem::SXMLDocument::xmlTag) {
      return CMContext::LoadObjectFromXML(ctx, child);
    }
  }
  return nullptr;
}

// Writes a four-byte size in the machine's byte order, followed by the value's binary form, and
// returns a pointer to a new buffer with both. The size counts the body only.
CMObject *SerializeObject(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SSmartBuffer memory;
  uint32_t size = 0;
  // Reserves the place of the size, which is known only after the body is written. For a body of
  // 10 bytes the end is 14, so 10 is written over this zero and the buffer gets 14 bytes.
  memory.Write(&size, 4);
  if (CMContext::WriteObjectBinary(CMNativeArguments(arguments, count).GetObject(0), ctx, &memory) == 0) {
    const uint64_t end = memory.GetPosition();
    // A body too long for the 32-bit field leaves size at 0, and the result is then the four zero
    // bytes alone.
    if (end - 4 <= UINT32_MAX) {
      size = static_cast<uint32_t>(end - 4);
      memory.Seek(0, 0);
      memory.Write(&size, 4);
      memory.Seek(static_cast<int64_t>(end), 0);
    }
  } else {
    // After a failed write, the partial body is cut off and only the zero size remains, so the
    // script gets an empty record, not an exception.
    memory.Seek(4, 0);
    memory.SetEndOfFile();
  }
  // Computed in 64 bits, because the sum can pass 32 bits: a size of 4294967295 gives 4294967299,
  // which the test below rejects, where a 32-bit sum would wrap to 3.
  const uint64_t length = size != 0 ? 4 + uint64_t{size} : 4;
  auto *buffer = new CMArrayBuffer(ctx->GetCachedClass(kCachedArrayBuffer));
  if (length > UINT32_MAX || !buffer->Resize(static_cast<uint32_t>(length))) {
    // The buffer has not been given to any script value yet, so it is released here before the
    // exception is raised.
    CMObject::ReleaseDirect(buffer);
    ctx->ThrowException(L"メモリが不足しています。", nullptr);
    return nullptr;
  }
  // Writing left the position at the end; without going back to the start the read would find
  // nothing to copy.
  memory.Seek(0, 0);
  memory.Read(buffer->GetViewAddress(), length);
  return ctx->NewTypedArrayPointer(buffer, 0, 0, -1);
}

// Reads back what SerializeObject wrote. An argument without a usable buffer leaves length at 0
// and ends in null.
CMObject *RestoreObject(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  auto *pointer = BSLCast<CMTypedArrayPointer>(CMNativeArguments(arguments, count).GetObject(0));
  uint8_t *bytes = nullptr;
  uint64_t length = 0;
  CMArrayBuffer *buffer = pointer != nullptr ? pointer->GetBuffer() : nullptr;
  // Only the bytes the buffer still shows: its view may have shrunk under an older pointer.
  if (buffer != nullptr && buffer->GetViewAddress() != nullptr && pointer->GetOffset() <= buffer->GetViewLength()) {
    bytes = buffer->GetViewAddress() + pointer->GetOffset();
    // The offset was tested against the view first, so the subtraction cannot wrap. With a view of
    // 10 bytes, an offset of 6 and a pointer length of 8, only 4 bytes are read.
    length = std::min<uint64_t>(pointer->GetByteLength(), buffer->GetViewLength() - pointer->GetOffset());
  }
  // Fewer than four bytes cannot hold the size field.
  if (length < 4) return nullptr;
  SSystem::SMemoryReferenceFile file(bytes, length);
  uint32_t size = 0;
  if (file.Read(&size, 4) != 4) return nullptr;
  const uint64_t start = file.GetPosition();
  CMObject *value = CMContext::ReadObjectBinary(ctx, &file);
  file.Seek(static_cast<int64_t>(start + size), 0);
  return value;
}

}  // namespace

void CMSystemClass::SetLocalTimeSourceForTesting(LocalTimeSource source) {
  // Null becomes the system clock here, so CurrentTimeMillis can call the loaded pointer without a
  // test.
  g_localTime.store(source != nullptr ? source : &SystemLocalTime);
}

// Counts days in the Gregorian calendar from the start of year 1, then moves the origin to 1970.
// For 1970-01-01, y is 1969 and the days are 718685 + 492 - 19 + 4 + 1 = 719163; times 86400000
// that is 62135683200000, exactly the constant subtracted below, so midnight gives 0.
int64_t CMSystemClass::MillisecondsOf(const SDL_DateTime &local, bool offsetKnown) {
  static constexpr int64_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int64_t year = local.year;
  const int64_t y = year - 1;
  // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
  // Adds the full months before the current one. For 1 March 2024 that is 31 + 29 = 60, and the
  // day makes it 61. The bound of 12 keeps a bad month from reading past the table.
  for (int32_t m = 1; m < local.month && m <= 12; ++m) days += kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0);
  days += local.day;
  const int64_t ms = days * 86400000 + int64_t{local.hour} * 3600000 + int64_t{local.minute} * 60000 +
                     int64_t{local.second} * 1000 + local.nanosecond / 1000000 - 62135683200000;
  // The offset is in seconds east of UTC, so it is subtracted: 09:00 on 1970-01-01 with an offset
  // of 32400 gives 32400000 - 32400000 = 0.
  return ms - (offsetKnown ? int64_t{local.utc_offset} * 1000 : 0);
}

void CMSystemClass::ShellResultClass::DeclareMembers(CMContext *ctx) {
  // The template carries both members with 0. Their names must match the ones ShellOpenFile stores
  // by text.
  auto *instance = new CMGenericObject(this, kKindGenericObject);
  DropStoreResult(ctx, instance->DefineMember(ctx, L"nFlags", ctx->NewInteger(0, 7)));
  DropStoreResult(ctx, instance->DefineMember(ctx, L"nExitCode", ctx->NewInteger(0, 7)));
  SetInstanceTemplate(ctx, instance);
}

void CMSystemClass::DeclareMembers(CMContext *ctx) {
  auto *shellResult = new ShellResultClass(ctx->GetCachedClass(kCachedClass), L"ShellResult");
  // Set up at once: base "Object", its members, initialised, laid out.
  shellResult->Initialize(ctx);
  shellResult->FinishLayout(ctx);
  // Stored as a member of this class, which gives it the name System.ShellResult used in the
  // prototype of shellOpenFile below.
  DropStoreResult(ctx, DefineMember(ctx, L"ShellResult", shellResult));

  CMNativeDeclarer declare(ctx, this);
  declare.IntegerConstant(L"shellOpenSync", 1);
  declare.IntegerConstant(L"shellExeSync", 2);
  declare.IntegerConstant(L"shellNoConsole", 16);
  declare.IntegerConstant(L"shellResultSuccess", 1);
  declare.IntegerConstant(L"shellResultExitCode", 2);
  CMClass *string = ctx->GetCachedClass(kCachedString);
  declare.Constant(L"languageSigJapanese", ctx->NewPointer(ctx->NewString(L"jp"), string));
  declare.Constant(L"languageSigEnglish", ctx->NewPointer(ctx->NewString(L"en"), string));

  // One row for each script function. The prototype text holds the script's parameter types and
  // default values, so it must agree with the argument positions the callback reads; a null result
  // type is used for trace, which returns no value.
  const struct {
    const wchar_t *name;
    const wchar_t *prototype;
    const wchar_t *result;
    CMNativeCallback callback;
    const wchar_t *doc;
  } functions[] = {
      {L"console", L"", L"Console", &Console, nullptr},
      {L"currentTimeMillis", L"", L"long", &CurrentTimeMillis, nullptr},
      {L"trace", L"String fmt, ...", nullptr, &TraceLine, nullptr},
      {L"eval", L"String expr", L"Object", &Eval,
       L"<desc>　現在の名前空間で式を評価します。関数のローカル変数も含まれますが、関数がコンパイルされている場合は含まれません。"
       L"with 文は有効です。</desc>\n<param name=\"expr\">評価する式</param>"},
      {L"addReadableFilePath", L"String path, String id = null", L"boolean", &AddReadableFilePath,
       L"<desc>　ディレクトリを指定せずに読み込み用にファイルを開けるファイルパスを追加します。\n"
       L"　パスには $(CURRENT), $(APPDATA), $(DOCUMENTS) などのパス変数を含められます"
       L"（getEnvironmentVariables の変数ではありません）。スクリプトランナーは $(SCRIPT_DIR) "
       L"にスクリプトファイルのディレクトリを設定します。</desc>\n"
       L"<param name=\"id\">removeReadableFilePath で削除するときに必要な識別子</param>"},
      {L"addReadableStorageFile", L"String path, String id = null", L"boolean", &AddReadableStorageFile,
       L"<desc>　内容を読み込み用に開けるアーカイブファイルを追加します。\n"
       L"　パスにパス変数は含められませんが、addReadableFilePath で追加したパスにあるファイルは"
       L"ディレクトリを必要としません。</desc>\n"
       L"<param name=\"id\">removeReadableFilePath で削除するときに必要な識別子</param>"},
      {L"removeReadableFilePath", L"String id", L"boolean", &RemoveReadableFilePath,
       L"<desc>　addReadableFilePath または addReadableStorageFile で追加したファイルパスを削除します。</desc>"},
      {L"setWritableFilePath", L"String path", L"boolean", &SetWritableFilePath,
       L"<desc>　書き込み可能なディレクトリを設定します。呼び出し後、書き込み用に開くファイルはそのディレクトリに"
       L"限られます。読み込み用のパスと異なり、書き込み可能なディレクトリは一つだけ設定できます。\n"
       L"　パスには上と同じくパス変数を含められます。</desc>"},
      {L"enableToWriteAllFilePath", L"boolean flagEnable", L"boolean", &EnableToWriteAllFilePath,
       L"<desc>　書き込み可能なディレクトリ以外への書き込みを許可するかどうかを設定します。\n"
       L"　スクリプトランナーでは既定で許可されていますが、他のスクリプト環境では既定で禁止されている場合が"
       L"あります。</desc>"},
      {L"currentLanguageType", L"", L"String", &CurrentLanguageType, nullptr},
      {L"getEnvironmentVariables", L"", L"HashMap<String>", &GetEnvironmentVariables, nullptr},
      {L"shellOpenFile",
       L"String strURL, String strAppPath = null, String strAppPlacement = null, int nFlags = 0, "
       L"System.ShellResult pResult = null",
       L"boolean", &ShellOpenFile, nullptr},
      {L"serializeToXML", L"Object obj", L"String", &SerializeToXML, nullptr},
      {L"serializeObject", L"Object obj", L"Uint8Pointer", &SerializeObject, nullptr},
      {L"restoreFromXML", L"String xml", L"Object", &RestoreFromXML, nullptr},
      {L"restoreObject", L"Uint8Pointer bin", L"Object", &RestoreObject, nullptr},
  };
  for (const auto &function : functions) {
    declare.Function(function.name, function.result, function.prototype, function.callback, function.doc);
  }
}

}  // namespace Calmeth
