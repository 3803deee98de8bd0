/*
 * Links a script value to the engine stream behind it. The lookups resolve the engine object and
 * cast it to the asked interface, answering null instead of raising, so each caller picks its own
 * message. AttachStream and DetachStream start and end the wrapper's ownership of that object, and
 * BufferWindow turns script offsets into a checked address.
 */
#include "bindings/calmeth/system/stream/cm_stream_access.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/file/s_buffered_file.h"
#include "system/file/s_file_interface.h"
#include "system/string/text_encoding.h"

namespace Calmeth {

namespace {

template <class T>
T *EngineAs(CMObject *self) {
  // A value without an engine object and one whose object is of another type both give null.
  SSystem::SObject *engine = ResolveEngineObject(self);
  return engine != nullptr ? BSLCast<T>(engine) : nullptr;
}

}  // namespace

SSystem::SInputStream *InputStreamOf(CMObject *self) { return EngineAs<SSystem::SInputStream>(self); }
SSystem::SOutputStream *OutputStreamOf(CMObject *self) { return EngineAs<SSystem::SOutputStream>(self); }
SSystem::SFileInterface *FileOf(CMObject *self) { return EngineAs<SSystem::SFileInterface>(self); }
SSystem::SBufferedFile *BufferedFileOf(CMObject *self) { return EngineAs<SSystem::SBufferedFile>(self); }

CMNativeObject *NativeThis(CMObject *self) { return self != nullptr ? BSLCast<CMNativeObject>(self) : nullptr; }

const wchar_t *WideOf(SSystem::SString &text) {
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

const wchar_t *TextArgumentOrNull(const CMNativeArguments &args, uint32_t i, SSystem::SString &text) {
  return args.GetText(i, text) ? WideOf(text) : nullptr;
}

uint8_t *BufferWindow(CMContext *ctx, const CMNativeArguments &args, const wchar_t *verb, int64_t &len, bool &ok) {
  ok = false;
  // Cut to 32 bits as script ints and held in 64, so the sums below cannot overflow.
  const int64_t off = static_cast<int32_t>(args.GetInteger(1, 0));
  len = static_cast<int32_t>(args.GetInteger(2, 0));
  SSystem::SString nullMessage(verb), rangeMessage(verb);
  nullMessage += L" 引数 ArrayBuffer が null です";
  rangeMessage += L" 引数の指標が範囲外です";
  CMObject *value = args.GetObject(0);
  CMArrayBuffer *buffer = value != nullptr ? BSLCast<CMArrayBuffer>(value) : nullptr;
  int64_t start = off;
  if (buffer == nullptr) {
    auto *pointer = value != nullptr ? BSLCast<CMTypedArrayPointer>(value) : nullptr;
    if (pointer == nullptr || pointer->GetBuffer() == nullptr) {
      RaiseOnce(ctx, WideOf(nullMessage), L"NullPointerException");
      return nullptr;
    }
    // Checks the pointer's own window, which may be smaller than its buffer. With offset 16 and
    // byte length 8, off 4 and len 4 pass and start becomes 20; len 5 raises even if the buffer
    // goes on.
    if (off + len > static_cast<int64_t>(pointer->GetByteLength())) {
      RaiseOnce(ctx, WideOf(rangeMessage), L"IndexOutOfBoundsException");
      return nullptr;
    }
    buffer = pointer->GetBuffer();
    start = off + static_cast<int64_t>(pointer->GetOffset());
  }
  uint8_t *data = buffer->GetViewAddress();
  // off is tested as well as start: with a pointer at offset 16, off -4 gives start 12, which lies
  // inside the buffer but before the window.
  if (off < 0 || start < 0 || len < 0 || start + len > static_cast<int64_t>(buffer->GetViewLength()) ||
      (data == nullptr && len > 0)) {
    RaiseOnce(ctx, WideOf(rangeMessage), L"IndexOutOfBoundsException");
    return nullptr;
  }
  ok = true;
  // A buffer without memory gets here only with len 0, and null is then a valid result, so callers
  // must test ok.
  return data != nullptr ? data + start : nullptr;
}

int32_t EncodingArgument(const CMNativeArguments &args, uint32_t i) {
  SSystem::SString name;
  if (!args.GetText(i, name) || name.IsEmpty()) return SSystem::kEncodingUTF8;
  const int32_t code = SSystem::GetEncodingFromName(WideOf(name));
  return code < 0 ? SSystem::kEncodingUTF8 : code;
}

SSystem::SFileInterface *OpenScriptPath(const SSystem::SString &path, uint64_t flags) {
  // Copied because WideOf takes a string it may change. An empty path is answered with null before
  // the open chain is asked.
  SSystem::SString text = path;
  if (text.IsEmpty()) return nullptr;
  return SSystem::OpenFile(WideOf(text), flags);
}

CMObject *RaiseNotOpened(CMContext *ctx, const SSystem::SString &path) {
  SSystem::SString message = path;
  message += L" ファイルを開けませんでした";
  return RaiseOnce(ctx, WideOf(message), L"FileNotFoundException");
}

void AttachStream(CMNativeObject *wrapper, SSystem::SObject *engine) {
  if (wrapper == nullptr) {
    delete engine;
    return;
  }
  // The wrapper owns the engine object after this call; the caller must not delete it.
  AttachOwnedObject(wrapper, engine);
}

void DetachStream(CMNativeObject *wrapper) {
  if (wrapper != nullptr) wrapper->ReleaseNativeObject();
}

}  // namespace Calmeth
