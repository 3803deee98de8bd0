/*
 * Gives scripts one file with a single position that reads, writes, seeks and resizes share.
 * Construct turns the mode into open flags, opens the path and attaches the file to the wrapper;
 * the other methods resolve that file again on each call and raise when there is none. The reading
 * and writing callbacks come from the input and output stream members and work on the same
 * attached object. getInputStream and getOutputStream build separate buffered values that reach
 * the file through a link, so closing the file affects its views too.
 */
#include "bindings/calmeth/system/stream/cm_random_access_file_class.h"

#include "bindings/calmeth/system/stream/cm_input_stream_members.h"
#include "bindings/calmeth/system/stream/cm_linked_file.h"
#include "bindings/calmeth/system/stream/cm_output_stream_members.h"
#include "bindings/calmeth/system/stream/cm_stream_access.h"
#include "bindings/calmeth/system/stream/cm_text_lines.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/file/s_buffered_file.h"
#include <string>

#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMRandomAccessFileClass, "Calmeth::CMRandomAccessFileClass", CMClass)

namespace random_access_file_members {

namespace {

constexpr const wchar_t *kNotFile = L"this が RandomAccessFile ではありません";

// Null means the exception is already raised; callers just return null.
SSystem::SFileInterface *FileThis(CMContext *ctx, CMObject *self) {
  SSystem::SFileInterface *file = FileOf(self);
  if (file == nullptr) RaiseOnce(ctx, kNotFile);
  return file;
}

// The open flags of a mode: the first attempt's and the second's (0 for none); false for a
// mode that is none of the four, compared exactly.
bool ModeFlags(SSystem::SString &mode, uint64_t &first, uint64_t &second) {
  // "RW" or "r " match nothing and return false, leaving both flags untouched. "rws" and "rwd" get
  // the same flags as "rw", so the three modes behave alike here.
  const std::wstring text = WideOf(mode);
  if (text == L"r") {
    first = 0x12;
    second = 0;
    return true;
  }
  if (text == L"rw" || text == L"rws" || text == L"rwd") {
    first = 0x36;
    second = 0x87;
    return true;
  }
  return false;
}

}  // namespace

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMNativeObject *wrapper = NativeThis(self);
  if (wrapper == nullptr) return RaiseOnce(ctx, L"RandomAccessFile.<init> の this が RandomAccessFile ではありません");
  const CMNativeArguments args(arguments, count);
  SSystem::SString path = args.GetTextOrEmpty(0), mode;
  uint64_t first = 0, second = 0;
  // Checked before any open, so a missing or unknown mode raises without touching the file system.
  if (!args.GetText(1, mode) || !ModeFlags(mode, first, second)) {
    return RaiseOnce(ctx, L"RandomAccessFile.<init> の mode 引数が不正です", L"IllegalArgumentException");
  }
  SSystem::SFileInterface *file = OpenScriptPath(path, first);
  // The second attempt is made only after the first one failed, and only for the writing modes;
  // for "r" second is 0 and the failure is reported at once.
  if (file == nullptr && second != 0) file = OpenScriptPath(path, second);
  if (file == nullptr) return RaiseNotOpened(ctx, path);
  // The wrapper takes over the file here, so nothing after this line may delete it.
  AttachStream(wrapper, file);
  return nullptr;
}

CMObject *Close(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = NativeThis(self);
  if (wrapper == nullptr) return RaiseOnce(ctx, kNotFile);
  // Detaching is all that is needed: the file is attached directly, with no buffer to flush and no
  // replacement to commit. No open file is required, so a wrapper that holds none raises nothing.
  DetachStream(wrapper);
  return nullptr;
}

CMObject *ReadLine(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SSystem::SFileInterface *file = FileThis(ctx, self);
  if (file == nullptr) return nullptr;
  SSystem::SString line;
  // Reads from the shared position and leaves it after the line end. The line is empty both for a
  // blank line and at the end of the file; a script tells them apart by comparing getFilePointer
  // with length beforehand.
  ReadFileLine(*file, line);
  return NewStringResult(ctx, line);
}

CMObject *GetFilePointer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SSystem::SFileInterface *file = FileThis(ctx, self);
  return file != nullptr ? ctx->NewInteger(static_cast<int64_t>(file->GetPosition()), 7) : nullptr;
}

CMObject *Length(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SSystem::SFileInterface *file = FileThis(ctx, self);
  return file != nullptr ? ctx->NewInteger(static_cast<int64_t>(file->GetLength()), 7) : nullptr;
}

CMObject *Seek(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SFileInterface *file = FileThis(ctx, self);
  // The position counts from the start of the file, and a missing argument seeks to 0.
  if (file != nullptr) file->Seek(CMNativeArguments(arguments, count).GetInteger(0, 0), SSystem::SeekBegin);
  return nullptr;
}

CMObject *SetLength(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SFileInterface *file = FileThis(ctx, self);
  if (file == nullptr || !file->IsOpen()) return nullptr;
  // SetEndOfFile takes no length and works at the current position, so the file is first moved to
  // the new length and then back. With the position at 10, setLength(40) seeks to 40, sets the end
  // there and returns to 10. Without the last seek, the next read or write would start at the new
  // end.
  const uint64_t position = file->GetPosition();
  file->Seek(CMNativeArguments(arguments, count).GetInteger(0, 0), SSystem::SeekBegin);
  file->SetEndOfFile();
  file->Seek(static_cast<int64_t>(position), SSystem::SeekBegin);
  return nullptr;
}

// A buffered view of the file in a new value of the named class. The view reaches the file
// through a link the file clears when it closes, and holds the file's value.
CMObject *NewView(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, const wchar_t *className) {
  SSystem::SFileInterface *file = FileThis(ctx, self);
  if (file == nullptr) return nullptr;
  // Looked up before anything is allocated, so an unknown class returns null with nothing to free.
  CMClass *cls = ctx->FindClass(className);
  if (cls == nullptr) return nullptr;
  // The link stands between buffer and file so that the view never owns the file: closing the view
  // drops the buffer and the link, while the RandomAccessFile stays open.
  auto *view = new SSystem::SBufferedFile(nullptr, new CMLinkedFile(file), true);
  view->SetTextEncoding(EncodingArgument(CMNativeArguments(arguments, count), 0));
  auto *wrapper = new CMNativeObject(cls, nullptr);
  AttachStream(wrapper, view);
  // Keeps the file's value alive as long as the view. Otherwise a script that kept just the view
  // could lose the file underneath it.
  wrapper->HoldObject(self);
  return wrapper;
}

CMObject *GetInputStream(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return NewView(ctx, self, arguments, count, L"InputStream");
}

CMObject *GetOutputStream(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return NewView(ctx, self, arguments, count, L"OutputStream");
}

}  // namespace random_access_file_members

// Static and given the declarer, so that a subclass can declare the same methods on its own class
// object and name its own class as the result of printf.
void CMRandomAccessFileClass::DeclareFileMembers(CMNativeDeclarer &declare, const wchar_t *printfResult) {
  declare.Method(L"readLine", L"String", L"", &random_access_file_members::ReadLine);
  declare.Method(L"getFilePointer", L"long", L"", &random_access_file_members::GetFilePointer);
  declare.Method(L"length", L"long", L"", &random_access_file_members::Length);
  declare.Method(L"seek", nullptr, L"long pos", &random_access_file_members::Seek);
  declare.Method(L"setLength", nullptr, L"long newLength", &random_access_file_members::SetLength);
  // Both overloads use one callback: without an argument, EncodingArgument falls back to UTF-8.
  declare.Method(L"getInputStream", L"InputStream", L"", &random_access_file_members::GetInputStream);
  declare.Method(L"getInputStream", L"InputStream", L"String encoding", &random_access_file_members::GetInputStream);
  declare.Method(L"getOutputStream", L"OutputStream", L"", &random_access_file_members::GetOutputStream);
  declare.Method(L"getOutputStream", L"OutputStream", L"String encoding", &random_access_file_members::GetOutputStream);
  input_stream_members::DeclareReads(declare);
  output_stream_members::DeclareWrites(declare, printfResult);
}

void CMRandomAccessFileClass::DeclareMembers(CMContext *ctx) {
  // The template holds no engine object; Construct attaches one to the instance. A method called
  // on a value without a file ends in the exception of FileThis.
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"String path, String mode", &random_access_file_members::Construct);
  declare.Method(L"close", nullptr, L"", &random_access_file_members::Close);
  DeclareFileMembers(declare, L"RandomAccessFile");
}

bool CMRandomAccessFileClass::CastNativeObject(BSLObject *object) {
  // Accepts any engine file, not one concrete type, and answers false for null.
  return object != nullptr && BSLCast<SSystem::SFileInterface>(object) != nullptr;
}

}  // namespace Calmeth
