// fuzz-libs: ruxal_media ruxal_system ruxal_base
// Fragment files and their lists: the parts are a folder in memory (the list "list.xml" or
// "sub/list.xml", fragments "a" to "f" beside it, plain or in the olbna code); the list is
// opened through the fragment-file opener, then the head drives reads, seeks from every origin,
// duplicates and cache limits. Positions never pass the length; reads never return more than
// asked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/media_services.h"
#include "system/file/s_fragment_file.h"
#include "system/file/s_fragment_file_opener.h"
#include "tests/fuzz/fuzz_memory_folder.h"
#include "tests/fuzz/fuzz_parts.h"

namespace {

const char16_t *const kNames[] = {u"list.xml", u"sub/list.xml", u"a", u"b", u"c", u"d",
                                  u"e",        u"f",            u"sub/a", u"sub/b"};

void Check(SSystem::SFileInterface &file) {
  if (file.GetPosition() > file.GetLength()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool installed = (OLBIN::InstallArchiveServices(), true);
  (void)installed;
  if (size > (1u << 18)) return 0;
  const fuzz::SplitInput input = fuzz::SplitParts(data, size, 12);
  fuzz::MemoryFolder folder;
  for (const fuzz::Part &part : input.parts) {
    folder.Put(kNames[part.tag % std::size(kNames)], part.data, part.size);
  }
  fuzz::Ops ops(input.head);
  const uint8_t setup = ops.Byte();
  SSystem::SFragmentFileOpener opener(&folder, false, (setup & 7) == 0 ? -1 : setup & 7);
  std::unique_ptr<SSystem::SFileInterface> file(
      opener.OpenFile((setup & 8) != 0 ? L"sub/list.xml" : L"list.xml", SSystem::OpenRead));
  if (file == nullptr) return 0;
  std::vector<std::unique_ptr<SSystem::SFileInterface>> duplicates;
  std::vector<uint8_t> buffer(1 << 16);
  for (int i = 0; i < 256 && !ops.Empty(); ++i) {
    const uint8_t op = ops.Byte();
    SSystem::SFileInterface &target = duplicates.empty() || (op & 0x80) == 0 ? *file : *duplicates.back();
    switch (op % 4) {
      case 0: {
        const uint64_t want = static_cast<uint64_t>(ops.Byte()) << (ops.Byte() % 9);
        if (target.Read(buffer.data(), want) > want) __builtin_trap();
        break;
      }
      case 1: {
        const int64_t offset = static_cast<int32_t>(ops.Word());
        if (target.Seek(offset, (op >> 2) & 3) > target.GetLength()) __builtin_trap();
        break;
      }
      case 2:
        if (duplicates.size() < 4) duplicates.emplace_back(target.Duplicate());
        break;
      default:
        static_cast<SSystem::SFragmentFile &>(target).SetCacheLimit(ops.Byte() % 6);
        break;
    }
    Check(target);
  }
  return 0;
}
