// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// Save files from arbitrary bytes: the first byte picks the reader, the rest is the file (a BMP
// in front of the container is found as in real saves). T title, O object, C context, R context
// stored raw only, D one compressed record body, L an older object record, F a File's saved form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/e_memory_file.h"
#include "lindrel/runtime/files/bmc_file.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/files/save_files.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader of the tests
#include "tests/lindrel/runtime/support/file_test_context.h"

namespace {

ContextDouble *Records() {
  static auto *records = new ContextDouble();
  return records;
}

FileTestContext *Context() {
  static auto *context = new FileTestContext(*Records(), "/nonexistent-save-root");
  return context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::QuietLog();
  if (size == 0) return 0;
  ContextDouble *records = Records();
  const char mode = static_cast<char>(data[0]);
  EMemoryFile memory;
  memory.SetBufferLength(size);
  memory.Write(data + 1, size - 1);
  memory.Seek(0, BSLFileObject::kSeekBegin);

  switch (mode) {
    case 'T':
    case 'O':
    case 'C':
    case 'R': {
      BVSFile file;
      if (file.CreateMemoryFile(size) != 0) return 0;
      file.GetCurrentStream()->Write(data + 1, size - 1);
      file.SeekStream(0, BSLFileObject::kSeekBegin);
      BVSObject *loaded = nullptr;
      if (mode == 'T') SaveFiles::ReadSavedTitle(&file, &loaded, records);
      if (mode == 'O') SaveFiles::ReadSavedObject(&file, &loaded, records);
      if (mode == 'C' || mode == 'R') SaveFiles::RestoreSavedContext(&file, Context(), mode == 'R');
      delete loaded;
      break;
    }
    case 'D': {
      BMCFile record;
      if (record.Open(&memory, nullptr) != 0 || record.DescendRecord(nullptr) != 0) return 0;
      EMemoryFile decoded;
      SaveFiles::DecodeSaveRecord(record, decoded, "fuzz");
      break;
    }
    case 'L': {
      BVSObject *loaded = nullptr;
      if (SaveFiles::ReadLegacyObjectFile(memory, records, &loaded) == 0) delete loaded;
      break;
    }
    case 'F': {
      BVSFile file;
      file.Deserialize(&memory, records);
      break;
    }
    default:
      break;
  }
  return 0;
}
