// Zeroed elements put in front of a per-vertex array (positions and normals 16 bytes a vertex,
// texture coordinates and colour pairs 8, weights 4), the present elements moved up.
#pragma once

#include <cstdint>
#include <vector>

namespace MovenaGL {

inline void S3DPrependArray16(std::vector<float> &array, uint64_t count) { array.insert(array.begin(), count * 4, 0.0f); }
inline void S3DPrependArray8(std::vector<float> &array, uint64_t count) { array.insert(array.begin(), count * 2, 0.0f); }
inline void S3DPrependArrayColour8(std::vector<uint32_t> &array, uint64_t count) { array.insert(array.begin(), count * 2, 0u); }
inline void S3DPrependArray4(std::vector<float> &array, uint64_t count) { array.insert(array.begin(), count, 0.0f); }

}  // namespace MovenaGL
