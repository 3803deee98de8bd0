// The table of plain C functions through which a native plug-in reaches an execution context:
// its state and instruction pointer, suspension, calls, the object stack, files, saved
// objects and new values. A plug-in receives the address of the table (the context handle);
// the word 16 bytes before it holds the context. Layout shared with plug-ins and fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lindrel/runtime/objects/plugin_interface.h"

extern "C" {

struct BVS_CONTEXT {
  uint32_t (*GetExecutionState)(BVS_CONTEXT *self);
  uint32_t (*SetExecutionState)(BVS_CONTEXT *self, uint32_t state);
  uint32_t (*GetInstructionPointer)(BVS_CONTEXT *self);
  void (*SetInstructionPointer)(BVS_CONTEXT *self, uint32_t address);
  int32_t (*WaitSuspendMutex)(BVS_CONTEXT *self, uint32_t timeoutMs);
  int32_t (*ReleaseSuspendMutex)(BVS_CONTEXT *self);
  int32_t (*SuspendContext)(BVS_CONTEXT *self, uint32_t timeoutMs);
  int32_t (*ResumeContext)(BVS_CONTEXT *self);
  const char *(*CallFunction)(BVS_CONTEXT *self, uint32_t address, BVS_OBJECT **arguments,
                              int32_t count);
  int32_t (*PushObject)(BVS_CONTEXT *self, BVS_OBJECT *object);
  BVS_OBJECT *(*PopObject)(BVS_CONTEXT *self);
  BVS_FILE *(*OpenFile)(BVS_CONTEXT *self, const wchar_t *path, uint32_t flags);
  const char *(*SaveContext)(BVS_CONTEXT *self, BVS_FILE *stream);
  const char *(*LoadContext)(BVS_CONTEXT *self, BVS_FILE *stream);
  const char *(*WriteObject)(BVS_CONTEXT *self, BVS_FILE *stream, BVS_OBJECT *object);
  const char *(*ReadObject)(BVS_CONTEXT *self, BVS_FILE *stream, BVS_OBJECT **object);
  BVS_OBJECT *(*CreateObject)(BVS_CONTEXT *self, uint32_t kind, const wchar_t *typeName,
                              int32_t *constructor);
  BVS_OBJECT *(*GetStackObject)(BVS_CONTEXT *self);
  BVS_OBJECT *(*GetGlobalVariables)(BVS_CONTEXT *self);
  BVS_OBJECT *(*GetDataVariables)(BVS_CONTEXT *self);
  BVS_OBJECT *(*NewReference)(BVS_CONTEXT *self, BVS_OBJECT *object);
  BVS_OBJECT *(*NewInteger)(BVS_CONTEXT *self, int64_t value);
  BVS_OBJECT *(*NewReal)(BVS_CONTEXT *self, double value);
  BVS_OBJECT *(*NewString)(BVS_CONTEXT *self, const wchar_t *text);
  BVS_OBJECT *(*NewPluginObject)(BVS_CONTEXT *self);
  // The multimedia interface is not provided.
  void *(*MultimediaStub0)(BVS_CONTEXT *self);
  void *(*MultimediaStub1)(BVS_CONTEXT *self);
  int32_t (*MultimediaStub2)(BVS_CONTEXT *self);
};

}  // extern "C"

static_assert(sizeof(BVS_CONTEXT) == 28 * 8);
static_assert(offsetof(BVS_CONTEXT, CallFunction) == 8 * 8);
static_assert(offsetof(BVS_CONTEXT, OpenFile) == 11 * 8);
static_assert(offsetof(BVS_CONTEXT, CreateObject) == 16 * 8);
static_assert(offsetof(BVS_CONTEXT, NewPluginObject) == 24 * 8);

namespace BVSNatives {

// The words of a context's block: the context (as its services), 0, then the table.
constexpr size_t kContextBlockWords = 30;
// Fills the 28 callbacks into words 2 to 29.
void FillContextTable(void **block);

}  // namespace BVSNatives
