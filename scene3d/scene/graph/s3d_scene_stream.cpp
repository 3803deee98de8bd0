/*
 * Turns the words and names of saved scene bodies into bytes and back by shifting, so the stored
 * form does not depend on the host's byte order or on the width of wchar_t. Reading a name runs
 * from SceneReadName to SceneReadNameUnits, which asks SceneFits whether the units can still
 * arrive before it allocates for them. The only state is the stream's position, and a failed read
 * does not move it back.
 */
#include "scene3d/scene/graph/s3d_scene_stream.h"

#include "system/file/s_file_interface.h"

namespace MovenaGL {

uint64_t SceneBytesLeft(SSystem::SFileInterface *stream) {
  const uint64_t length = stream->GetLength();
  const uint64_t position = stream->GetPosition();
  // With no length to hold a count against, SceneFits lets any 32-bit count of two-byte units
  // through, and the check on the bytes Read returns has to catch a short stream.
  if (length == 0 && position == 0) return UINT64_MAX;
  return position <= length ? length - position : 0;
}

bool SceneFits(SSystem::SFileInterface *stream, uint64_t count, uint64_t size) {
  const uint64_t left = SceneBytesLeft(stream);
  if (size == 0) return true;
  // Dividing avoids the overflow that count * size could have: with 10 bytes left and size 4, 10 /
  // 4 is 2, so 2 items fit and 3 do not.
  return count <= left / size;
}

bool SceneReadU32(SSystem::SFileInterface *stream, uint32_t *value) {
  uint8_t b[4];
  if (stream->Read(b, 4) != 4) return false;
  *value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool SceneWriteU32(SSystem::SFileInterface *stream, uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 24)};
  return stream->Write(b, 4) == 4;
}

bool SceneWriteName(SSystem::SFileInterface *stream, const wchar_t *name) {
  std::vector<uint8_t> bytes;
  for (const wchar_t *c = name; c != nullptr && *c != 0; ++c) {
    uint32_t code = static_cast<uint32_t>(*c);
    auto unit = [&bytes](uint32_t u) {
      bytes.push_back(static_cast<uint8_t>(u));
      bytes.push_back(static_cast<uint8_t>(u >> 8));
    };
    if (code > 0xFFFF && code <= 0x10FFFF) {
      // For 0x1F600 the remainder is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten
      // bits, 0x200, give 0xDE00.
      code -= 0x10000;
      unit(0xD800 | (code >> 10));
      unit(0xDC00 | (code & 0x3FF));
    } else {
      unit(code & 0xFFFF);
    }
  }
  if (!SceneWriteU32(stream, static_cast<uint32_t>(bytes.size() / 2))) return false;
  return bytes.empty() || stream->Write(bytes.data(), bytes.size()) == bytes.size();
}

bool SceneReadName(SSystem::SFileInterface *stream, std::vector<wchar_t> *name) {
  name->assign(1, 0);
  uint32_t n = 0;
  if (!SceneReadU32(stream, &n)) return false;
  return SceneReadNameUnits(stream, n, name);
}

bool SceneReadNameUnits(SSystem::SFileInterface *stream, uint32_t n, std::vector<wchar_t> *name) {
  name->assign(1, 0);
  if (n == 0 || n == 0xFFFFFFFFu) return true;
  if (!SceneFits(stream, n, 2)) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(n) * 2);
  if (stream->Read(bytes.data(), bytes.size()) != bytes.size()) return false;
  // Surrogate pairs become one code point again, as the writer split them; a lone half is kept.
  name->clear();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t unit = bytes[2 * i] | (bytes[2 * i + 1] << 8);
    // The test on i + 1 keeps the look at the following unit inside the buffer when a high half
    // comes last.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n) {
      const uint32_t low = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    name->push_back(static_cast<wchar_t>(unit));
  }
  name->push_back(0);
  return true;
}

}  // namespace MovenaGL
