#include "bindings/calmeth/system/stream/cm_stream_access.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/file/s_buffered_file.h"
#include "system/file/s_file_interface.h"
#include "system/string/text_encoding.h"

namespace Calmeth {

namespace {

template <class T>
T *EngineAs(CMObject *self) {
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

int32_t EncodingArgument(const CMNativeArguments &args, uint32_t i) {
  SSystem::SString name;
  if (!args.GetText(i, name) || name.IsEmpty()) return SSystem::kEncodingUTF8;
  const int32_t code = SSystem::GetEncodingFromName(WideOf(name));
  return code < 0 ? SSystem::kEncodingUTF8 : code;
}

SSystem::SFileInterface *OpenScriptPath(const SSystem::SString &path, uint64_t flags) {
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
  AttachOwnedObject(wrapper, engine);
}

void DetachStream(CMNativeObject *wrapper) {
  if (wrapper != nullptr) wrapper->ReleaseNativeObject();
}

}  // namespace Calmeth
