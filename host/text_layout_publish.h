// Publishing a collected text layout to the session, where the host pulls it, and clearing it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/text_layout_block.h"

namespace PDRuxalTez {

class EngineSession;

// True when a layout with this fingerprint is published already (nothing to collect).
bool TextLayoutIsCurrent(EngineSession &session, std::uint64_t fingerprint);

// The name that marks speaker blocks: the committed message's name, else a pending name.
std::string LayoutSpeakerName(EngineSession &session);

// Turns short message blocks into speakers when they stand beside a long message (a name box),
// numbers the blocks per role and publishes them. The sequence rises unless the layout was empty
// and stays empty.
void PublishTextLayout(EngineSession &session, std::uint64_t fingerprint, std::int32_t canvas_width,
                       std::int32_t canvas_height, std::vector<TextLayoutBlock> blocks);

// The game ended: the host sees the sequence rise once (when blocks were shown) and no document.
void ClearTextLayout(EngineSession &session);

}  // namespace PDRuxalTez
