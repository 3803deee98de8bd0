// The "SSystem_Thread_" system calls: argument 0 is the thread object where one is named;
// the others work on the calling context's own thread object.
#include "vm/natives/native_bodies.h"
#include "vm/natives/native_call.h"
#include "vm/processor/context_shell.h"
#include "vm/threads/thread_object.h"

namespace BVSMovena2 {
namespace {

namespace Register = BVSMovena2Processor::Register;

// A shell that belongs to a script context has no thread object, so such a caller gets null just
// as a null context does; each user below turns that null into 0 in r0.
ThreadObject *CallingThread(ProcessorContext *context) {
  return context != nullptr ? BVSMovena2Processor::ShellOf(context)->GetThreadObject() : nullptr;
}


// The natives on a named thread object: its address in argument 0 must name a thread object
// (else the native's message). Operations that restart a thread refuse the caller's own, whose
// abort would wait for the caller itself (r0 = 1).
template <class Operation>
const wchar_t *OnThread(ProcessorContext *context, uint64_t *arguments, const wchar_t *invalid,
                        bool refuseOwn, Operation operation) {
  NativeArguments args(context, arguments);
  auto *thread = LookUpObject<ThreadObject>(context, args[0]);
  if (thread == nullptr) return invalid;
  // The refusal is an ordinary result for the script, not a failure: the operation is never
  // entered and the returned message is null.
  if (refuseOwn && thread == CallingThread(context)) {
    context->registers[Register::kAcc] = 1;
    return nullptr;
  }
  return operation(*thread, args);
}

}  // namespace

const wchar_t *ThreadNative_IsRunning(ProcessorContext *c, uint64_t *a) {
  return OnThread(c, a, L"invalid this pointer at Thread::IsRunning", false,
                  [c](ThreadObject &thread, NativeArguments &) -> const wchar_t * {
                    // True is all 64 bits set, so a script may test the whole register or any part
                    // of it; false is 0.
                    c->registers[Register::kAcc] = thread.IsRunning() ? ~uint64_t{0} : 0;
                    return nullptr;
                  });
}

const wchar_t *ThreadNative_Wait(ProcessorContext *c, uint64_t *a) {
  return OnThread(c, a, L"invalid this pointer at Thread::Wait", false,
                  [c](ThreadObject &thread, NativeArguments &args) -> const wchar_t * {
                    // Only the low 32 bits of the argument count, and they are signed: 0xFFFFFFFF
                    // reaches Wait as -1, not as 4294967295.
                    const auto timeout = static_cast<int64_t>(static_cast<int32_t>(args[1]));
                    c->registers[Register::kAcc] = static_cast<uint64_t>(thread.Wait(timeout));
                    return nullptr;
                  });
}

// Nothing is stored in r0 here because the thread object writes its start result there itself, 0
// meaning that the OS thread started.
const wchar_t *ThreadNative_BeginThread(ProcessorContext *c, uint64_t *a) {
  return OnThread(c, a, L"invalid this pointer at Thread::BeginThread", true,
                  [c](ThreadObject &thread, NativeArguments &args) {
                    return thread.BeginThread(c, args[1]);
                  });
}

const wchar_t *ThreadNative_BeginFrameThread(ProcessorContext *c, uint64_t *a) {
  return OnThread(c, a, L"invalid this pointer at Thread::BeginFrameThread", true,
                  [c](ThreadObject &thread, NativeArguments &args) {
                    // Cutting the stack size to 32 bits also keeps the later rounding up to 16
                    // from wrapping in its 64-bit arithmetic.
                    return thread.BeginFrameThread(c, args[1], static_cast<uint32_t>(args[2]));
                  });
}

// Continuing aborts nothing, yet the caller's own thread is refused too: the slice would run on
// the very registers and stack the calling script is using. For another thread r0 becomes 5 while
// it is held and 0 once its procedure has ended.
const wchar_t *ThreadNative_ContinueFrameThread(ProcessorContext *c, uint64_t *a) {
  return OnThread(c, a, L"invalid this pointer at Thread::ContinueFrameThread", true,
                  [c](ThreadObject &thread, NativeArguments &) {
                    return thread.ContinueFrameThread(c);
                  });
}

// The caller's own thread is accepted here. When the target has no handler frame, the message
// comes back as this native's own failure.
const wchar_t *ThreadNative_ThrowException(ProcessorContext *c, uint64_t *a) {
  return OnThread(c, a, L"invalid this pointer at Thread::ThrowException", false,
                  [c](ThreadObject &thread, NativeArguments &args) {
                    return thread.ThrowException(c, args[1]);
                  });
}

const wchar_t *ThreadNative_GetCurrentThread(ProcessorContext *context, uint64_t *) {
  ThreadObject *thread = CallingThread(context);
  // The object's address is its selector with offset 0.
  context->registers[Register::kAcc] = thread != nullptr ? MakeAddress(thread->GetSelector(), 0) : 0;
  return nullptr;
}

// The result 0 has two meanings: the caller has no thread object, or its frame procedure has
// already been cleared after ending or failing.
const wchar_t *ThreadNative_GetCurrentThreadProc(ProcessorContext *context, uint64_t *) {
  ThreadObject *thread = CallingThread(context);
  context->registers[Register::kAcc] = thread != nullptr ? thread->GetProcedure() : 0;
  return nullptr;
}

const wchar_t *ThreadNative_GetLocalStorageAs(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  ThreadObject *thread = CallingThread(context);
  if (thread == nullptr) {
    context->registers[Register::kAcc] = 0;
    return nullptr;
  }
  std::u16string name;
  ReadTextArgument(context, args[0], name);
  // A name that was never set leaves this at 0, so the script cannot tell it from a stored 0.
  uint64_t value = 0;
  thread->GetLocalValue(name, value);
  context->registers[Register::kAcc] = value;
  return nullptr;
}

const wchar_t *ThreadNative_SetLocalStorageAs(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  ThreadObject *thread = CallingThread(context);
  if (thread == nullptr) {
    context->registers[Register::kAcc] = 0;
    return nullptr;
  }
  std::u16string name;
  ReadTextArgument(context, args[0], name);
  // r0 receives the value being replaced, or 0 for a new name. Without a thread object it is 0 as
  // well, and nothing is stored.
  context->registers[Register::kAcc] = thread->SetLocalValue(name, args[1]);
  return nullptr;
}

}  // namespace BVSMovena2
