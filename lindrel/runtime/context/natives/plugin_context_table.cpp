/*
 * Gives plug-ins C entry points into a BVSContext. A callback recovers the context from the handle
 * it is passed, turns object handles into objects and back with ObjectOf and InterfaceOf, and
 * leaves the work to the context's own methods. GetPluginContextHandle builds the block of
 * pointers on first use and keeps it in the context, and FillContextTable writes the callbacks
 * into it. A plug-in finds a callback by its position alone, so the order of the table matters as
 * much as its contents.
 */
#include "lindrel/runtime/context/natives/plugin_context_table.h"

#include <new>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/plugin_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/platform/port_log.h"

// The callbacks never check handles: a plug-in passes only handles this interface gave it.
namespace BVSPIContextTable {

namespace {

using BVSPlugin::InterfaceOf;
using BVSPlugin::ObjectOf;

// The block stores the context as BVSContextServices, so the cast down to BVSContext is needed
// before its own members can be reached.
BVSContext *Of(BVS_CONTEXT *self) { return static_cast<BVSContext *>(BVSPlugin::ContextOf(self)); }

uint32_t GetExecutionState(BVS_CONTEXT *self) { return Of(self)->GetExecutionState(); }
uint32_t SetExecutionState(BVS_CONTEXT *self, uint32_t state) {
  return Of(self)->SetExecutionState(state);
}
uint32_t GetInstructionPointer(BVS_CONTEXT *self) { return Of(self)->ip; }
void SetInstructionPointer(BVS_CONTEXT *self, uint32_t address) { Of(self)->ip = address; }

// Answers 0 only when the wait itself gives 0. A timeout, a failed wait and a context without a
// mutex all come back as 4, so the plug-in can't tell them apart.
int32_t WaitSuspendMutex(BVS_CONTEXT *self, uint32_t timeoutMs) {
  BSLSyncObject *mutex = Of(self)->suspendMutex;
  if (mutex == nullptr) return 4;
  return BSLWaitForMultipleObjects(1, &mutex, false, timeoutMs) == 0 ? 0 : 4;
}

// Pairs with a WaitSuspendMutex that answered 0. It answers 0 even when there is no mutex to
// release.
int32_t ReleaseSuspendMutex(BVS_CONTEXT *self) {
  if (BSLSyncObject *mutex = Of(self)->suspendMutex) BSLReleaseMutex(mutex);
  return 0;
}

int32_t SuspendContext(BVS_CONTEXT *self, uint32_t timeoutMs) {
  return Of(self)->Suspend(timeoutMs);
}
int32_t ResumeContext(BVS_CONTEXT *self) { return Of(self)->Resume(); }

// The handles become objects in the order given. With a count of zero or less, the handle array
// isn't read and the function is called with an empty list.
const char *CallFunction(BVS_CONTEXT *self, uint32_t address, BVS_OBJECT **handles,
                         int32_t count) {
  ObjectList list;
  // Room is reserved before the first Add, so lack of memory is reported before the script
  // function runs.
  if (count > 0 && !list.Reserve(static_cast<uint32_t>(count))) return BVSContext::ResultCode(1);
  for (int32_t i = 0; i < count; ++i) list.Add(ObjectOf(handles[i]));
  const char *result = Of(self)->CallFunction(address, list);
  list.Clear();  // the objects stay the plug-in's
  return result;
}

int32_t PushObject(BVS_CONTEXT *self, BVS_OBJECT *object) {
  Of(self)->PushObject(ObjectOf(object));
  return 0;
}

BVS_OBJECT *PopObject(BVS_CONTEXT *self) { return InterfaceOf(Of(self)->PopAboveFrame()); }

BVS_FILE *OpenFile(BVS_CONTEXT *self, const wchar_t *path, uint32_t flags) {
  BSLFileObject *file = Of(self)->OpenFile(path, flags);
  if (file == nullptr) return nullptr;
  auto *stream = new (std::nothrow) BVS_FILE;
  if (stream == nullptr) {
    // Nothing else holds the file yet, so it would be lost if the stream for it can't be
    // allocated.
    delete file;
    return nullptr;
  }
  BVSPlugin::FillFileTable(*stream, file, true);
  return stream;
}

// The wrapper around the plug-in's stream lives on this stack frame, here and in the next three
// callbacks, so the context must be done with it when the call returns.
const char *SaveContext(BVS_CONTEXT *self, BVS_FILE *stream) {
  BVSPIFileInterface file(stream);
  return Of(self)->Save(&file);
}

const char *LoadContext(BVS_CONTEXT *self, BVS_FILE *stream) {
  BVSPIFileInterface file(stream);
  return Of(self)->Load(&file);
}

const char *WriteObject(BVS_CONTEXT *self, BVS_FILE *stream, BVS_OBJECT *object) {
  BVSPIFileInterface file(stream);
  return Of(self)->WriteObject(&file, ObjectOf(object));
}

const char *ReadObject(BVS_CONTEXT *self, BVS_FILE *stream, BVS_OBJECT **object) {
  BVSPIFileInterface file(stream);
  BVSObject *read = nullptr;
  const char *result = Of(self)->ReadObject(&file, &read);
  // The plug-in's variable is written only on success; after a failure it keeps its old value.
  if (result == nullptr && object != nullptr) *object = InterfaceOf(read);
  return result;
}

// The constructor isn't run here. Its address, or -1 for none, is handed back through the last
// parameter, and calling it is left to the plug-in.
BVS_OBJECT *CreateObject(BVS_CONTEXT *self, uint32_t kind, const wchar_t *typeName,
                         int32_t *constructor) {
  return InterfaceOf(Of(self)->CreateObject(kind, typeName, constructor));
}

// This handle is for a member inside the context, not for a new object: it ends with the context
// and must not be deleted.
BVS_OBJECT *GetStackObject(BVS_CONTEXT *self) { return InterfaceOf(&Of(self)->objectStack); }
BVS_OBJECT *GetGlobalVariables(BVS_CONTEXT *self) { return InterfaceOf(Of(self)->GetStorageRoot(3)); }
BVS_OBJECT *GetDataVariables(BVS_CONTEXT *self) { return InterfaceOf(Of(self)->GetStorageRoot(4)); }

BVS_OBJECT *NewReference(BVS_CONTEXT *self, BVS_OBJECT *object) {
  BVSContext *context = Of(self);
  auto *reference = static_cast<BVSReference *>(context->NewTemporary(BVSKind::kReference));
  if (reference == nullptr) return nullptr;
  // Without a target the reference is still returned, just with none set.
  if (BVSObject *target = ObjectOf(object)) reference->SetReference(target, context);
  return InterfaceOf(reference);
}

BVS_OBJECT *NewInteger(BVS_CONTEXT *self, int64_t value) {
  return InterfaceOf(BVSInteger::Create(Of(self), value, BVSInteger::kFull));
}
BVS_OBJECT *NewReal(BVS_CONTEXT *self, double value) {
  return InterfaceOf(BVSReal::Create(Of(self), value));
}
BVS_OBJECT *NewString(BVS_CONTEXT *self, const wchar_t *text) {
  // Null text gives an empty string rather than a failure.
  return InterfaceOf(CreateString(Of(self), text != nullptr ? text : L""));
}

BVS_OBJECT *NewPluginObject(BVS_CONTEXT *self) {
  auto *object = new (std::nothrow) BVSPIObject();
  if (object == nullptr) return nullptr;
  // The object keeps the handle itself, not the BVSContext behind it.
  object->SetContextInterface(self);
  return InterfaceOf(object);
}

// Fills two slots. They have to stay in the table although nothing is provided, since removing
// them would break the fixed layout.
void *MultimediaUnavailable(BVS_CONTEXT *) {
  kestrin::platform::sdl::LogMessage(1, "LegacyLindrel", "%s",
                                     "Legacy multimedia plugin interface is unavailable");
  return nullptr;
}
int32_t MultimediaNothing(BVS_CONTEXT *) { return 0; }

}  // namespace

}  // namespace BVSPIContextTable

namespace BVSNatives {

void FillContextTable(void **block) {
  using namespace BVSPIContextTable;
  // Filled by position, in the order of the BVS_CONTEXT members. SaveContext and LoadContext have
  // the same type, for instance, so swapping them would still compile and each would do the
  // other's work.
  BVS_CONTEXT table = {
      GetExecutionState, SetExecutionState, GetInstructionPointer, SetInstructionPointer,
      WaitSuspendMutex,  ReleaseSuspendMutex, SuspendContext,    ResumeContext,
      CallFunction,      PushObject,        PopObject,             OpenFile,
      SaveContext,       LoadContext,       WriteObject,           ReadObject,
      CreateObject,      GetStackObject,    GetGlobalVariables,    GetDataVariables,
      NewReference,      NewInteger,        NewReal,               NewString,
      NewPluginObject,   MultimediaUnavailable, MultimediaUnavailable, MultimediaNothing,
  };
  // 30 words less the 2 in front leaves 28 pointers, one for each callback.
  static_assert(sizeof table == (kContextBlockWords - 2) * sizeof(void *));
  __builtin_memcpy(block + 2, &table, sizeof table);
}

}  // namespace BVSNatives

// Later calls return the same handle. After a failed allocation the result is null and the next
// call tries again.
BVS_CONTEXT *BVSContext::GetPluginContextHandle() {
  if (!pluginCallbackTable) {
    // The parentheses zero the block, which is what leaves word 1 at 0.
    pluginCallbackTable.reset(new (std::nothrow) void *[BVSNatives::kContextBlockWords]());
    if (!pluginCallbackTable) return nullptr;
    // The word 16 bytes before the handle: the context as plug-in callbacks find it.
    pluginCallbackTable[0] = static_cast<BVSContextServices *>(this);
    BVSNatives::FillContextTable(pluginCallbackTable.get());
  }
  // Two words of 8 bytes put the handle 16 bytes into the block. The block belongs to the context,
  // so the handle is valid only as long as that is.
  return reinterpret_cast<BVS_CONTEXT *>(pluginCallbackTable.get() + 2);
}
