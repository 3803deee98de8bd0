// The "SSystem_Environment_" natives: the application environment of the machine that runs
// the caller (or the process's default one). Accepting all files for writing is only a flag
// here: the file services keep writes inside the host's writable folders whatever it says.
#include "vm/machine/standard_vm.h"
#include "vm/natives/family_natives.h"
#include "vm/natives/family_support.h"
#include "system/environment/s_environment_interface.h"

namespace BVSMovena2 {
namespace {

// Null when the context has no machine or the machine has no environment. The natives below treat
// that as a normal case: getters answer false or leave the destination alone, setters do nothing,
// and no error text is returned.
SSystem::SEnvironmentInterface *EnvironmentOf(ProcessorContext *context) {
  StandardVM *machine = MachineOf(context);
  return machine != nullptr ? machine->GetEnvironment() : nullptr;
}

// True is all 64 bits set, that is -1, and not 1.
uint64_t EnvironmentBoolean(bool value) { return value ? ~uint64_t{0} : 0; }

}  // namespace

// Looks up one value by its path and answers true only if the environment has it. Bad pointers are
// reported as errors before the lookup; a value that is not found is an ordinary false.
const wchar_t *EnvironmentNative_GetEnvironmentString(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  if (!CheckOptionalPointer(c, args[0], 16)) return L"invalid pointer for strValue at Environment::GetEnvironmentString";
  std::u16string path;
  bool present = false;
  if (!ReadOptionalText(c, args[1], path, present)) {
    return L"invalid pointer for pszValuePath at Environment::GetEnvironmentString";
  }
  SSystem::SEnvironmentInterface *environment = EnvironmentOf(c);
  // Cleared first, so both early returns below already answer false.
  ResultRegister(c) = 0;
  if (environment == nullptr) return nullptr;
  SSystem::SString value;
  // Whether a path was present is not consulted: without one, the lookup runs on the text as it
  // stands.
  const std::wstring wide = WideOfUnits(path);
  if (!environment->GetEnvironmentString(value, wide.c_str())) return nullptr;
  // With a zero destination the value is not handed back, but the result is still true, so a
  // script can ask merely whether a value exists.
  if (args[0] != 0) HandBackText(c, args[0], UnitsOf(value));
  ResultRegister(c) = ~uint64_t{0};
  return nullptr;
}

// Reports only through the destination string; the result register is not written on any path
// here.
const wchar_t *EnvironmentNative_GetApplicationName(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  if (!CheckOptionalPointer(c, args[0], 16)) return L"invalid pointer for strAppName at Environment::GetApplicationName";
  SSystem::SEnvironmentInterface *environment = EnvironmentOf(c);
  if (environment == nullptr || args[0] == 0) return nullptr;
  SSystem::SString name;
  environment->GetApplicationName(name);
  HandBackText(c, args[0], UnitsOf(name));
  return nullptr;
}

// Keeps "no name" apart from an empty name: without a text the environment receives null, with an
// empty text it receives an empty string.
const wchar_t *EnvironmentNative_SetApplicationName(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  std::u16string name;
  bool present = false;
  if (!ReadOptionalText(c, args[0], name, present)) {
    return L"invalid pointer for pszAppName at Environment::SetApplicationName";
  }
  if (SSystem::SEnvironmentInterface *environment = EnvironmentOf(c)) {
    const std::wstring wide = WideOfUnits(name);
    environment->SetApplicationName(present ? wide.c_str() : nullptr);
  }
  return nullptr;
}

// Takes no arguments; a missing environment reads as disabled.
const wchar_t *EnvironmentNative_IsEnabledMovena2JITCompiler(ProcessorContext *c, uint64_t *) {
  SSystem::SEnvironmentInterface *environment = EnvironmentOf(c);
  ResultRegister(c) = EnvironmentBoolean(environment != nullptr && environment->IsEnabledMovena2JITCompiler());
  return nullptr;
}

const wchar_t *EnvironmentNative_EnableMovena2JITCompiler(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  if (SSystem::SEnvironmentInterface *environment = EnvironmentOf(c)) {
    // The whole 64-bit argument is tested, so any nonzero value enables, even one with only upper
    // bits set.
    environment->EnableMovena2JITCompiler(args[0] != 0);
  }
  return nullptr;
}

// A separate switch from the compiler's, read and set by its own pair of natives with the same
// rules.
const wchar_t *EnvironmentNative_IsEnabledMovena2JITBoundary(ProcessorContext *c, uint64_t *) {
  SSystem::SEnvironmentInterface *environment = EnvironmentOf(c);
  ResultRegister(c) = EnvironmentBoolean(environment != nullptr && environment->IsEnabledMovena2JITBoundary());
  return nullptr;
}

const wchar_t *EnvironmentNative_EnableMovena2JITBoundary(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  if (SSystem::SEnvironmentInterface *environment = EnvironmentOf(c)) {
    environment->EnableMovena2JITBoundary(args[0] != 0);
  }
  return nullptr;
}

// Reports the flag set by the native below, false without an environment. It does not tell whether
// a given file can be written.
const wchar_t *EnvironmentNative_CanOpenAllFileForWriting(ProcessorContext *c, uint64_t *) {
  SSystem::SEnvironmentInterface *environment = EnvironmentOf(c);
  ResultRegister(c) = EnvironmentBoolean(environment != nullptr && environment->CanOpenAllFileForWriting());
  return nullptr;
}

const wchar_t *EnvironmentNative_AcceptAllFileForWriting(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  if (SSystem::SEnvironmentInterface *environment = EnvironmentOf(c)) {
    environment->AcceptAllFileForWriting(args[0] != 0);
  }
  return nullptr;
}

}  // namespace BVSMovena2
