// fuzz-libs: ruxal_lindrel_natives ruxal_platform_sdl ruxal_movenagl ruxal_vm ruxal_media ruxal_system ruxal_base ruxal_sdl3
// The machine's file, memory-reference, HTTP (without sending), module, synchronisation,
// nested-machine, dialog, environment and input-device natives called as hostile machine code
// would call them. Input: records of [native byte][slot count byte (low 3 bits)] and per slot
// [kind byte][operand byte]; kind % 6: 0 zero, 1 one of the prepared objects, 2 an address
// `operand` bytes before the end of a prepared buffer (some past it), 3 a small integer, 4 one
// of the prepared texts (paths under the temporary root, "..", outside it, empty), 5 the next
// 8 input bytes as the slot. No native that touches the network or starts a program is
// called; waits end at once (the calling context does not run). Files the natives make stay
// in the temporary root and are removed after each input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bindings/lindrel/natives/graphics_natives.h"
#include "vm/core/runtime.h"
#include "system/file/url_roots.h"
#include "tests/fuzz/fuzz_native_world.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_system_paths.h"

namespace {

const wchar_t *const kMachineNativeNames[] = {
    L"SSystem_File_Read", L"SSystem_File_Write", L"SSystem_File_IsSeekable", L"SSystem_File_GetLength",
    L"SSystem_File_Seek", L"SSystem_File_GetPosition", L"SSystem_File_SetEndOfFile",
    L"SSystem_File_GetFileTime", L"SSystem_File_SetFileTime", L"SSystem_File_Duplicate",
    L"SSystem_File_NewOpen", L"SSystem_File_IsExistingFile", L"SSystem_File_QueryFileState",
    L"SSystem_File_RemoveFile", L"SSystem_File_ListFiles", L"SSystem_File_ListDirectories",
    L"SSystem_File_CreateDirectory", L"SSystem_File_RemoveDirectory", L"SSystem_File_RenameFile",
    L"SSystem_File_GetDefaultDirectory", L"SSystem_MemoryReferenceFile_AttachMemory",
    L"SSystem_HttpFile_SetRequest", L"SSystem_HttpFile_SetSendData", L"SSystem_HttpFile_AddHeader",
    L"SSystem_HttpFile_QueryStatusCode", L"SSystem_HttpFile_QueryContentLength",
    L"SSystem_HttpFile_QueryContentType", L"SSystem_HttpFile_QueryContentDate",
    L"SSystem_Module_LoadModule", L"SSystem_Module_ReadModule", L"SSystem_Module_FindFunction",
    L"SSystem_Module_FindVariable", L"SSystem_VolatileObject_AttachVolatileInterface",
    L"SSystem_SignalEvent_Create", L"SSystem_Semaphore_Create", L"SSystem_Mutex_Create",
    L"SSystem_Synchronism_Value", L"SSystem_Synchronism_Wait", L"SSystem_SignalEvent_SetSignal",
    L"SSystem_SignalEvent_ResetSignal", L"SSystem_Semaphore_Release", L"SSystem_Mutex_Release",
    L"SSystem_Movena2VM_ReleaseVM", L"SSystem_Movena2VM_GetExitCode", L"SSystem_ActivateWindow",
    L"SSystem_BrowseDirectoryDialog", L"SSystem_BrowseOpenFileDialog", L"SSystem_MessageEditBox",
    L"SSystem_ProgressiveDialog_Create", L"SSystem_ProgressiveDialog_SetCaption",
    L"SSystem_ProgressiveDialog_IsCanceled", L"SSystem_Environment_GetEnvironmentString",
    L"SSystem_Environment_GetApplicationName", L"SSystem_Environment_SetApplicationName",
    L"SSystem_Environment_AcceptAllFileForWriting", L"SSystem_OpenShellFile",
    L"MovenaGL_UI_JoyStick_BeginCapture", L"MovenaGL_UI_JoyStick_ReleaseCapture",
    L"MovenaGL_UI_JoyStick_PollJoyStick", L"MovenaGL_UI_Vibrator_SetPattern",
    L"MovenaGL_UI_Clipboard_GetPlaneText", L"MovenaGL_UI_Clipboard_SetPlaneText",
};
constexpr size_t kMachineNativeCount = sizeof(kMachineNativeNames) / sizeof(kMachineNativeNames[0]);

const wchar_t *const kMachineObjectRows[] = {
    L"SSystem_File", L"SSystem_MemoryReferenceFile", L"SSystem_HttpFile", L"SSystem_Module",
    L"SSystem_VolatileObject", L"SSystem_SignalEvent", L"SSystem_Semaphore", L"SSystem_Mutex",
    L"SSystem_ProgressiveDialog", L"SSystem_Movena2VM", L"MovenaGL_UI_JoyStick", L"MovenaGL_UI_Vibrator",
};

constexpr uint32_t kMachineBufferSizes[] = {1, 16, 56, 64};

SSystem::SystemPaths g_paths;

std::u16string MachineUnits(const std::string &text) { return std::u16string(text.begin(), text.end()); }

uint64_t NextSlot(fuzz::NativeWorld &world, const uint8_t *&data, size_t &size) {
  if (size < 2) {
    size = 0;
    return 0;
  }
  const uint8_t kind = data[0] % 6, operand = data[1];
  data += 2;
  size -= 2;
  if (kind != 2) return fuzz::SharedSlot(world, kind, operand, data, size);
  const auto &buffer = world.buffers[operand % world.buffers.size()];
  const uint32_t back = operand / 8;
  return buffer.first + buffer.second - back + (operand & 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  g_paths = fuzz::UseTemporarySystemPaths("fuzz_machine_natives");
  BVSMovena2::InitializeRuntime();
  SSystem::RegisterURLRoots();
  BVSMovena2::InstallGraphicsNatives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string &storage = g_paths.storage_root;
  std::filesystem::create_directories(storage + "/folder");
  std::ofstream(storage + "/data.bin", std::ios::binary) << "sixteen bytes...";
  std::ofstream(g_paths.game_root + "/game.txt", std::ios::binary) << "game";
  {
    fuzz::NativeWorld world;
    world.Start(kMachineObjectRows);
    world.AddBufferObjects(kMachineBufferSizes);
    world.buffers.push_back({world.machine.AllocateMemory(32, 0), 32});
    for (const std::string &text : {storage + "/data.bin", storage + "/folder", storage + "/new.bin",
                                    storage + "/../../outside", g_paths.game_root + "/game.txt",
                                    std::string("storage://data.bin"), std::string("../x"), std::string(),
                                    std::string("/"), std::string("http://127.0.0.1:1/")}) {
      world.AddText(MachineUnits(text));
    }
    for (int call = 0; call < 64 && size >= 2; ++call) {
      BVSMovena2::SystemCallNative native = world.machine.FindSystemCall(kMachineNativeNames[data[0] % kMachineNativeCount]);
      const uint8_t count = data[1] & 7;
      data += 2;
      size -= 2;
      uint64_t slots[16] = {};
      for (uint8_t i = 0; i < count; ++i) slots[i] = NextSlot(world, data, size);
      if (native != nullptr) native(world.context, slots);
    }
  }
  std::error_code ignored;
  for (const auto &entry : std::filesystem::directory_iterator(storage, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  return 0;
}
