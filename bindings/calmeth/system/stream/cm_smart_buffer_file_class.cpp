/*
 * Makes a script value whose file is a new SSmartBuffer in memory instead of a file on disc. Only
 * the constructor is declared here; reading, writing and seeking come from the base class named in
 * the header and work on the attached buffer.
 */
#include "bindings/calmeth/system/stream/cm_smart_buffer_file_class.h"

#include "bindings/calmeth/system/stream/cm_stream_access.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/file/s_smart_buffer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSmartBufferFileClass, "Calmeth::CMSmartBufferFileClass", CMDerivedStreamClass)

namespace {

CMObject *ConstructBuffer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = NativeThis(self);
  if (wrapper == nullptr) return RaiseOnce(ctx, L"SmartBufferFile.<init> の this が SmartBufferFile ではありません");
  auto *buffer = new SSystem::SSmartBuffer();
  // The script fills it: its pages count to the script heap with the script's other values.
  buffer->CountToScriptHeap(SSystem::ScriptLanguage::kCalmeth);
  // The wrapper owns the buffer from here on, so it is set up completely before this line.
  AttachStream(wrapper, buffer);
  return nullptr;
}

}  // namespace

void CMSmartBufferFileClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &ConstructBuffer);
}

bool CMSmartBufferFileClass::CastNativeObject(BSLObject *object) {
  // Narrower than the base class's test: an ordinary file on disc is refused.
  return object != nullptr && BSLCast<SSystem::SSmartBuffer>(object) != nullptr;
}

}  // namespace Calmeth
