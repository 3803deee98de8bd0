// The lettering context's saved form: 72 little-endian bytes.
#include <cstring>

#include "common/movenagl/text/mgl_letterer.h"
#include "system/file/s_file_interface.h"

namespace MovenaGL {

namespace {

// Shifting the value, not copying its memory, puts the low byte first on any host: 0x01020304 is
// stored as 04 03 02 01.
void PutLetteringWord(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetLetteringWord(const uint8_t *at) {
  // Each byte is widened before its shift. As a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

}  // namespace

// Six words fill bytes 0 to 23, two 16-bit values 24 to 27 and ten words 28 to 67; whatever
// follows stays zero from the initializer. A null argument or a short write answers 1.
int32_t MGLLetterer::WriteLetteringContext(const MGLLetteringContext *context, SSystem::SFileInterface *stream) {
  if (context == nullptr || stream == nullptr) return 1;
  uint8_t bytes[kSavedContextBytes] = {};
  const int32_t head[6] = {context->penX, context->penY, context->rectWritable.left,
                           context->rectWritable.top, context->rectWritable.right, context->rectWritable.bottom};
  for (int i = 0; i < 6; ++i) PutLetteringWord(bytes + 4 * i, static_cast<uint32_t>(head[i]));
  bytes[24] = static_cast<uint8_t>(context->typeAlignment);
  bytes[25] = static_cast<uint8_t>(context->typeAlignment >> 8);
  bytes[26] = static_cast<uint8_t>(context->flagVertical);
  bytes[27] = static_cast<uint8_t>(context->flagVertical >> 8);
  // The order here is the saved layout: entry i lands at 28 + 4 * i, so scalePitch (i = 2) is at
  // byte 36, where ReadLetteringContext looks for it. Moving an entry means changing both methods.
  const uint32_t tail[10] = {static_cast<uint32_t>(context->pitchChar),      static_cast<uint32_t>(context->offsetChar),
                             static_cast<uint32_t>(context->scalePitch),     static_cast<uint32_t>(context->spaceAfterWide),
                             static_cast<uint32_t>(context->spaceBeforeWide), static_cast<uint32_t>(context->pitchTab),
                             static_cast<uint32_t>(context->pitchLine),      static_cast<uint32_t>(context->widthIndent),
                             static_cast<uint32_t>(context->minHyphening),   context->maxProhibition};
  for (int i = 0; i < 10; ++i) PutLetteringWord(bytes + 28 + 4 * i, tail[i]);
  return stream->Write(bytes, sizeof(bytes)) == sizeof(bytes) ? 0 : 1;
}

int32_t MGLLetterer::ReadLetteringContext(MGLLetteringContext *context, SSystem::SFileInterface *stream) {
  if (context == nullptr || stream == nullptr) return 1;
  uint8_t bytes[kSavedContextBytes] = {};
  // The whole record is read before a field is assigned, so a short read leaves the context as it
  // was.
  if (stream->Read(bytes, sizeof(bytes)) != sizeof(bytes)) return 1;
  // Undoes the writer's cast to unsigned: -2 was saved as FE FF FF FF and comes back as -2.
  auto word = [&bytes](int at) { return static_cast<int32_t>(GetLetteringWord(bytes + at)); };
  context->penX = word(0);
  context->penY = word(4);
  context->rectWritable = {word(8), word(12), word(16), word(20)};
  context->typeAlignment = static_cast<uint16_t>(bytes[24] | bytes[25] << 8);
  context->flagVertical = static_cast<uint16_t>(bytes[26] | bytes[27] << 8);
  context->pitchChar = word(28);
  context->offsetChar = word(32);
  context->scalePitch = word(36);
  context->spaceAfterWide = word(40);
  context->spaceBeforeWide = word(44);
  context->pitchTab = word(48);
  context->pitchLine = word(52);
  context->widthIndent = word(56);
  context->minHyphening = word(60);
  context->maxProhibition = GetLetteringWord(bytes + 64);
  return 0;
}

}  // namespace MovenaGL
