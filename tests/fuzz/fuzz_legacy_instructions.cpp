// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// The legacy instruction decoder and handlers on random code. The input is the code of a
// small image with one function ("main" at 0) and a class-free table; a context runs it from
// 0 for a bounded number of instructions, with the wait event set so that waits end at once.
// Naked code (bytes with bit 7 set) belongs to the register machine's own target: a run stops
// when it reaches some.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bmc_file.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_system_paths.h"

namespace {

constexpr int kStepBudget = 4000;

void Record(BMCFile &file, const char *tag, const void *bytes, size_t size) {
  char padded[8];
  std::memset(padded, ' ', 8);
  std::memcpy(padded, tag, strnlen(tag, 8));
  file.DescendRecord(padded);
  if (size != 0) file.Write(bytes, size);
  file.AscendRecord();
}

void U32(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An image file: "funcinfo" naming main at 0, "image   " holding the code.
bool ReadImage(BVSExecutionImage &image, const uint8_t *code, size_t size) {
  EMemoryFile memory;
  memory.SetBufferLength(size + 512);
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, "Lindrel Image file");
  BMCFile file;
  file.Open(&memory, &header);
  std::vector<uint8_t> functions;
  U32(functions, 1);
  U32(functions, 0x10);
  U32(functions, 0);
  U32(functions, static_cast<uint32_t>(size));
  U32(functions, 0);
  const std::u16string name = u"main";
  U32(functions, static_cast<uint32_t>(name.size()));
  for (char16_t unit : name) {
    functions.push_back(static_cast<uint8_t>(unit));
    functions.push_back(static_cast<uint8_t>(unit >> 8));
  }
  Record(file, "funcinfo", functions.data(), functions.size());
  Record(file, "image", code, size);
  file.Close();
  memory.Seek(0, BSLFileObject::kSeekBegin);
  return image.ReadExecution(&memory) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  fuzz::UseTemporarySystemPaths("fuzz_legacy_instructions");
  BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
  BVSRuntime::EnableObjectLinkMutex(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  BVSExecutionImage image;
  if (!ReadImage(image, data, size)) return 0;
  BVSContext context;
  if (context.InitializeContext(&image, false) != nullptr) return 0;
  context.SetWaitEvent();
  context.ip = 0;
  context.codeSelector = BVSContext::kLegacyCodeSegment;
  context.SetExecutionState(BVSContext::kRun);
  for (int step = 0; step < kStepBudget; ++step) {
    if (context.GetExecutionState() != BVSContext::kRun) break;
    if (context.ip >= size || (data[context.ip] & 0x80) != 0) break;
    if (context.ExecuteInstruction() != nullptr) break;
  }
  context.SetExecutionState(BVSContext::kHalt);
  context.ReleaseContext(false);
  return 0;
}
