/*
 * Reads a record's class name ahead of the record itself, then either rewinds and lets
 * MGLObject::ReadObject build the object or seeks past the body.
 */
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"

namespace MovenaGL {
namespace SpriteStream {

bool ReadObjectOfKind(SSystem::SFileInterface *stream, RecordKindTest accepts, MGLObject **out) {
  *out = nullptr;
  const uint64_t start = stream->GetPosition();
  uint32_t n = 0;
  if (!ReadValue(stream, &n)) return false;
  if (n == 0 || n == 0xFFFFFFFFu) return true;  // the record of no object
  // Two bytes per unit: a count of 5 needs ten bytes left.
  if (n > 1024 || !CountFits(stream, n, 2)) return false;
  std::vector<wchar_t> name(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t unit = 0;
    if (!ReadValue(stream, &unit)) return false;
    name[i] = static_cast<wchar_t>(unit);
  }
  if (!accepts(name.data(), n)) {
    uint32_t length = 0;
    if (!ReadValue(stream, &length) || static_cast<int32_t>(length) < 0) return false;
    if (!CountFits(stream, length, 1)) return false;
    const uint64_t body = stream->GetPosition();
    return stream->Seek(static_cast<int64_t>(body + length), SSystem::SeekBegin) == body + length;
  }
  // ReadObject takes the record from its name count on, so the name just tested is read a second
  // time.
  if (stream->Seek(static_cast<int64_t>(start), SSystem::SeekBegin) != start) return false;
  *out = MGLObject::ReadObject(stream);
  return *out != nullptr;
}

}  // namespace SpriteStream
}  // namespace MovenaGL
