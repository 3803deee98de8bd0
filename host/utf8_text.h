// Small UTF-8 helpers shared by the session's texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace PDRuxalTez {

// The text, or its first n <= max_bytes bytes where n does not split a UTF-8 character.
std::string TruncateUtf8(const std::string &text, std::size_t max_bytes);

// Copies text cut at a character boundary into a fixed array of `size` bytes, NUL-terminated.
void CopyUtf8Field(char *out, std::size_t size, const std::string &text);

// Appends a code point as UTF-8; code points above 0x10FFFF append nothing.
void AppendUtf8(std::string &out, std::uint32_t code_point);

}  // namespace PDRuxalTez
