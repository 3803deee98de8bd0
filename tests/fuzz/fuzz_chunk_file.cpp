// fuzz-libs: ruxal_media ruxal_system ruxal_base
// Chunk files on their own: the head of the input is a list of operations (descend by id or to
// the next chunk, ascend, read, seek from each origin) and the first part, all of it, is the
// chunk file; an input without parts is a chunk file walked in order. A read never returns more
// than asked, and a seek never leaves the window.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/s_chunk_file.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/fuzz/fuzz_parts.h"

namespace {

// Ids the engine's own files use.
const char *const kIds[] = {"DirEntry", "filedata", "Header", "Stream", "ImageFrm", "descript",
                            "Palette", "Sequence", "fileinfo", "cpyright"};

// An open chunk file always has a current chunk. (Its position may lie past the window's end:
// leaving a child that claims more bytes than its parent holds puts it there, and reads then
// return nothing.)
void Check(SSystem::SChunkFile &chunks) {
  if (chunks.GetCurrentChunk() == nullptr || chunks.GetDepth() == 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  const fuzz::SplitInput input = fuzz::SplitParts(data, size, 1);
  // Without a part, the whole input is the file and the chunks are walked in order.
  const uint8_t *bytes = input.parts.empty() ? data : input.parts[0].whole;
  const size_t length = input.parts.empty() ? size : input.parts[0].wholeSize;
  std::vector<uint8_t> copy(bytes, bytes + length);
  SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
  SSystem::SChunkFile chunks;
  if (chunks.Open(&file, false, SSystem::OpenRead, nullptr) != 0) return 0;
  uint8_t buffer[3 * 255];
  if (input.parts.empty()) {
    for (int i = 0; i < 4096; ++i) {
      if (chunks.DescendChunk(nullptr) == 0) {
        chunks.Read(buffer, sizeof buffer);
        Check(chunks);
      } else if (chunks.GetDepth() <= 1 || chunks.AscendChunk() != 0) {
        break;
      }
    }
    return 0;
  }
  fuzz::Ops ops(input.head);
  for (int i = 0; i < 4096 && !ops.Empty(); ++i) {
    const uint8_t op = ops.Byte();
    switch (op % 6) {
      case 0:
        chunks.DescendChunk(nullptr);
        break;
      case 1:
        chunks.DescendChunk(kIds[ops.Byte() % std::size(kIds)]);
        break;
      case 2:
        chunks.AscendChunk();
        break;
      case 3: {
        const uint64_t want = ops.Byte() * 3u;
        if (chunks.Read(buffer, want) > want) __builtin_trap();
        break;
      }
      default: {
        const int64_t offset = static_cast<int32_t>(ops.Word());
        const uint64_t at = chunks.Seek(offset, op >> 4 & 3);
        if (at > chunks.GetLength()) __builtin_trap();
        break;
      }
    }
    Check(chunks);
  }
  return 0;
}
