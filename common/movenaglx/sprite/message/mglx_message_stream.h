// Fields shared by the saved bodies of the message sprite and the smart text view: little-endian
// words, UTF-16 strings with their count, and the lettering decoration record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/text/mgl_letterer.h"
#include "system/file/s_file_interface.h"
#include "system/string/s_string.h"

namespace MovenaGL {
namespace MessageStream {

constexpr size_t kDecorationBytes = 56;

void PutWord(uint8_t *at, uint32_t value);
uint32_t GetWord(const uint8_t *at);
bool WriteU32(SSystem::SFileInterface *stream, uint32_t value);
bool ReadU32(SSystem::SFileInterface *stream, uint32_t *value);
// A count and that many UTF-16 units; null and empty write 0.
bool WriteString(SSystem::SFileInterface *stream, const SSystem::SString &text);
// false for a short count, or a count larger than what the stream still holds (checked before
// anything is allocated). 0 and 0xFFFFFFFF read as empty.
bool ReadString(SSystem::SFileInterface *stream, SSystem::SString *text);
bool WriteDecoration(SSystem::SFileInterface *stream, const MGLLetteringDecoration &d);
bool ReadDecoration(SSystem::SFileInterface *stream, MGLLetteringDecoration *d);

}  // namespace MessageStream
}  // namespace MovenaGL
