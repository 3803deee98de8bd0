// fuzz-libs: ruxal_system ruxal_base ruxal_sdl3
// The setup document: read from a memory folder (the head), then the parts are paths looked up,
// some of them added; every path added is found again. The document is saved and read back;
// when it reads back without error, the added paths are in it too. (A document the lenient
// reader accepted may be written in a form it refuses, such as a tag named "?".)
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/file/s_file_opener.h"
#include "system/update/mgl_setup_file_manager.h"
#include "tests/fuzz/fuzz_memory_folder.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_parts.h"

namespace {

std::wstring Path(const fuzz::Part &part) {
  std::wstring path;
  for (size_t i = 0; i < part.size; ++i) {
    // Bytes stand for themselves; a zero would end the text early.
    path += part.data[i] == 0 ? L'_' : static_cast<wchar_t>(part.data[i]);
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::QuietLog();
  if (size > (1u << 18)) return 0;
  const fuzz::SplitInput input = fuzz::SplitParts(data, size, 16);
  fuzz::MemoryFolder folder;
  folder.Put(u"setup.xml", input.head.data, input.head.size);
  SSystem::DefaultFileOpener.store(&folder);

  MovenaGL::MGLSetupFileManager setup;
  if (setup.LoadSetupFile(L"setup.xml") == 0) {
    std::vector<std::wstring> added;
    for (const fuzz::Part &part : input.parts) {
      const std::wstring path = Path(part);
      const bool create = (part.tag & 1) != 0;
      SSystem::SXMLDocument *element = setup.GetFileElement(path.c_str(), create);
      if (create && element != nullptr) added.push_back(path);
    }
    for (const std::wstring &path : added) {
      if (setup.GetFileElement(path.c_str(), false) == nullptr) __builtin_trap();
    }
    if (setup.SaveSetupFile(L"saved.xml") != 0) __builtin_trap();
    MovenaGL::MGLSetupFileManager again;
    if (again.LoadSetupFile(L"saved.xml") == 0) {
      for (const std::wstring &path : added) {
        if (again.GetFileElement(path.c_str(), false) == nullptr) __builtin_trap();
      }
    }
  }
  SSystem::DefaultFileOpener.store(nullptr);
  return 0;
}
