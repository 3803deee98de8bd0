// Little-endian words and UTF-16 names of the scene's saved bodies. Every count read is held
// against the bytes the stream has left before anything grows.
#pragma once

#include <cstdint>
#include <vector>

namespace SSystem {
class SFileInterface;
}

namespace MovenaGL {

// Bytes between the position and the end; UINT64_MAX when the stream does not know its length.
uint64_t SceneBytesLeft(SSystem::SFileInterface *stream);
// Whether count items of size bytes can still arrive.
bool SceneFits(SSystem::SFileInterface *stream, uint64_t count, uint64_t size);
bool SceneReadU32(SSystem::SFileInterface *stream, uint32_t *value);
bool SceneWriteU32(SSystem::SFileInterface *stream, uint32_t value);
// u32 length in UTF-16 units, then the units (characters past 0xFFFF as pairs); null or
// empty writes length 0.
bool SceneWriteName(SSystem::SFileInterface *stream, const wchar_t *name);
// Reads what SceneWriteName wrote, each unit widened (no pairing), zero-terminated; a length
// of 0 or 0xFFFFFFFF gives an empty name. False on a short read or a length past the end.
bool SceneReadName(SSystem::SFileInterface *stream, std::vector<wchar_t> *name);
// The same after its length n has been read.
bool SceneReadNameUnits(SSystem::SFileInterface *stream, uint32_t n, std::vector<wchar_t> *name);

}  // namespace MovenaGL
