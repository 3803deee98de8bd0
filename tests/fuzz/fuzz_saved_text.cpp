// fuzz-libs: ruxal_base
// Texts of saved script objects from arbitrary bytes: every text the reader accepts is written
// again by the writer and must read back the same; a refused one leaves the reader stopped.
#include <cstddef>
#include <cstdint>

#include "base/bsl_file_object.h"
#include "base/e_memory_file.h"
#include "base/saved_object_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  EMemoryFile file;
  if (file.SetBufferLength(size + 1) != 0) return 0;
  if (size != 0) file.Write(data, size);
  file.Seek(0, BSLFileObject::kSeekBegin);

  SavedObjectReader reader{&file};
  EMemoryFile copy;
  copy.SetBufferLength(size + 64);
  SavedObjectWriter writer{&copy};
  std::size_t texts = 0;
  for (; reader.error == 0 && file.GetPosition() < size; ++texts) {
    const EWideString text = reader.ReadText();
    if (reader.error != 0) {
      if (text.GetLength() != 0) __builtin_trap();  // a refused text comes back empty
      break;
    }
    writer.WriteText(&text);
  }
  if (writer.error != 0) __builtin_trap();
  // Stopped readers stay stopped.
  if (reader.error != 0 && reader.ReadText().GetLength() != 0) __builtin_trap();

  copy.Seek(0, BSLFileObject::kSeekBegin);
  SavedObjectReader again{&copy};
  file.Seek(0, BSLFileObject::kSeekBegin);
  SavedObjectReader first{&file};
  for (std::size_t i = 0; i < texts; ++i) {
    const EWideString expected = first.ReadText();
    const EWideString got = again.ReadText();
    if (again.error != 0 || !(got == expected)) __builtin_trap();
  }
  return 0;
}
