// The "SSystem_Movena2VM_" natives. Their messages name "Window", as scripts know them.
#include <cstring>

#include "vm/machine/standard_vm.h"
#include "vm/natives/family_natives.h"
#include "vm/natives/family_support.h"
#include "vm/natives/nested/movena2_vm_object.h"

namespace BVSMovena2 {

// Returns to the script only after the static initialiser has run on this thread; main then
// continues on a pooled one. A load failure is no error message but a nonzero result: 2 if the
// caller was stopped meanwhile.
const wchar_t *Movena2VMNative_OpenVM(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *nested = LookUpObject<Movena2VMObject>(c, args[0]);
  if (nested == nullptr) return L"invalid this pointer at Window::OpenVM";
  std::u16string path, argument;
  // A null path stays empty, which LoadProgram answers with 1, after it has already released the
  // previous program.
  if (args[1] != 0) ReadTextArgument(c, args[1], path);
  if (args[2] != 0) ReadTextArgument(c, args[2], argument);
  // Must precede Start, which checks the nesting depth set here against the limit.
  nested->SetParentMachine(MachineOf(c));
  const int32_t result = nested->Start(path, argument, static_cast<int32_t>(static_cast<uint32_t>(args[3])), c);
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(result));
  return nullptr;
}

const wchar_t *Movena2VMNative_ReleaseVM(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *nested = LookUpObject<Movena2VMObject>(c, args[0]);
  if (nested == nullptr) return L"invalid this pointer at Window::ReleaseVM";
  // Blocks until a main run still going has ended.
  nested->ReleaseProgram();
  return nullptr;
}

const wchar_t *Movena2VMNative_GetExitCode(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *nested = LookUpObject<Movena2VMObject>(c, args[0]);
  if (nested == nullptr) return L"invalid this pointer at Window::GetExitCode";
  // Checked before the wait, so a bad address fails at once.
  if (!CheckOptionalPointer(c, args[1], 8)) return L"invalid pointer for codeExit at Window::GetExitCode";
  const int32_t result = MachineOf(c)->WaitForThread(c, &nested->GetCompletion(), static_cast<int64_t>(args[2]));
  if (result == 0 && args[1] != 0) {
    const int64_t code = nested->GetExitCode();
    // Resolved again because memory may have changed during the wait. The code is -1 when main was
    // stopped early.
    if (uint8_t *out = CheckPointer(c, args[1], 8)) std::memcpy(out, &code, 8);
  }
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(result));
  return nullptr;
}

}  // namespace BVSMovena2
