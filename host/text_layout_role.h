// The role of a block of on-screen text: "speaker", "dialogue", "choice" or "ui".
#pragma once

#include <string_view>

#include "host/text_layout_block.h"

namespace PDRuxalTez {

// Keywords in the sprite's id decide first (case-insensitive, on its first 64 characters); without
// one the kind decides, with the speaker name picking out a name shown by a text sprite.
const char *ClassifyBlockRole(std::u32string_view id_text, TextLayoutKind kind, std::string_view text,
                              std::string_view speaker_name);

}  // namespace PDRuxalTez
