// The compact JSON document of the text layout that the host pulls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/text_layout_block.h"

namespace PDRuxalTez {

inline constexpr std::size_t kMaxLayoutDocument = 262144;

// {"schema":1,"sequence":..,"canvas_width":..,"canvas_height":..,"blocks":[..]}. Blocks without
// clusters or text are passed over; blocks are added while the document stays within its cap.
// The empty string when no block was written.
std::string BuildTextLayoutDocument(std::uint64_t sequence, std::int32_t canvas_width, std::int32_t canvas_height,
                                    const std::vector<TextLayoutBlock> &blocks);

}  // namespace PDRuxalTez
