// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// Image start-up from arbitrary images: the image is read and bound to a context, then started
// for it as a primary context starts it (class initial images, native member functions, the
// working shared objects and globals made from their prototypes, call targets, symbol and data
// addresses bound into the code) and released again. The prologues and epilogues are not run:
// nothing of the image's code executes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/e_memory_file.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/image_startup.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "system/platform/system_paths.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_system_paths.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  fuzz::UseTemporarySystemPaths("fuzz_image_startup");
  BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
  BVSRuntime::EnableObjectLinkMutex(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  EMemoryFile input;
  input.SetBufferLength(size);
  if (size != 0) input.Write(data, size);
  input.Seek(0, BSLFileObject::kSeekBegin);
  BVSExecutionImage image;
  if (image.ReadExecution(&input) != 0) return 0;
  BVSContext context;
  context.InitializeContext(&image, false);
  BVSRuntime::SetMainContext(&context);
  ImageStartup::InitializeImage(image, context);  // what a failure made before it is released too
  ImageStartup::ReleaseImage(image, context);
  BVSRuntime::SetMainContext(nullptr);
  context.ReleaseContext(false);
  return 0;
}
