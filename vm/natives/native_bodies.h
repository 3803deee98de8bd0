// Natives whose bodies this library holds: class constructors of the buffer, heap-buffer,
// reference and thread classes, and the thread system calls.
#pragma once

#include "vm/machine/standard_vm.h"

namespace BVSMovena2 {

// Each constructor returns a host pointer, not a machine address. An object has no address until a
// heap takes it through AddObject, which is the step RegisterNewObject performs for objects that
// natives create themselves.
Object *NewBufferObject(ProcessorContext *context, uint32_t classImport);
Object *NewDualBufferObject(ProcessorContext *context, uint32_t classImport);
Object *NewHeapBufferObject(ProcessorContext *context, uint32_t classImport);
Object *NewReferenceObject(ProcessorContext *context, uint32_t classImport);
Object *NewThreadObject(ProcessorContext *context, uint32_t classImport);

// The returned text is not the call's result. As in the Movena2VM natives, null means the call
// went through and a text is an error message; a result value travels in the result register. The
// arguments are raw 64-bit slots with no count, so a body should read them through
// NativeArguments, which yields 0 past the stack segment.
const wchar_t *ThreadNative_BeginFrameThread(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ThreadNative_BeginThread(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ThreadNative_ContinueFrameThread(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ThreadNative_GetCurrentThread(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ThreadNative_GetCurrentThreadProc(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ThreadNative_GetLocalStorageAs(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ThreadNative_IsRunning(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ThreadNative_SetLocalStorageAs(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ThreadNative_ThrowException(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ThreadNative_Wait(ProcessorContext *context, uint64_t *arguments);

}  // namespace BVSMovena2
