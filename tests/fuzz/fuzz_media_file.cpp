// fuzz-libs: ruxal_media ruxal_system ruxal_base
// Untrusted media containers: open in every mode, walk the stream's chunks reading each one
// whole, and parse the description as a tag list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/description_tag_list.h"
#include "media/mgl_media_file.h"
#include "system/file/s_memory_reference_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const int32_t mode = data[0] % 4;
  SSystem::SMemoryReferenceFile file(const_cast<std::uint8_t *>(data + 1), size - 1);
  OLBIN::MGLMediaFile media;
  const int32_t result = media.Open(&file, mode, false, 0);
  if (media.presence & OLBIN::MGLMediaFile::kHasDescription) {
    OLBIN::DescriptionTagList tags;
    tags.Parse(media.description.GetWideCharArray());
    OLBIN::DescriptionTagList::Point point{};
    tags.GetHotSpot(point);
    tags.GetEndLoopPoint();
  }
  if (result != 0 || mode < 2) return 0;
  std::vector<std::uint8_t> chunk(4096);
  for (int i = 0; i < 1000; ++i) {
    while (media.Read(chunk.data(), chunk.size()) == chunk.size()) {
    }
    if (media.AscendChunk() != 0 || media.DescendChunk(nullptr) != 0) break;
  }
  return 0;
}
