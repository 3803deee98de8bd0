// fuzz-libs: ruxal_media ruxal_system ruxal_base
// Untrusted description text through the tag list: parse, the three getters, format and
// parse the formatted text again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/description_tag_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  // Low byte values stand for the characters the format cares about.
  static const wchar_t kSpecial[] = {L'#', L'\r', L'\n', L' ', L',', L'-', 0xFEFF, 0x1F600};
  std::vector<wchar_t> text;
  text.reserve(size + 1);
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    text.push_back(b < 8 ? kSpecial[b] : static_cast<wchar_t>(b));
  }
  text.push_back(0);

  OLBIN::DescriptionTagList list;
  list.Parse(text.data());
  OLBIN::DescriptionTagList::Point point{};
  list.GetHotSpot(point);
  list.GetEndLoopPoint();
  for (std::uint32_t n = 0; n < 4; ++n) list.GetRewindPoint(n);

  SSystem::SString formatted;
  list.Format(formatted);
  OLBIN::DescriptionTagList again;
  again.Parse(formatted.GetWideCharArray());
  if (list.GetCount() > 0) list.Remove(1, list.GetCount());
  return 0;
}
