// Checks of a GLB file's JSON chunk that tinygltf leaves out: how deep its values nest and
// whether each buffer view lies inside its buffer. A container that is not a well-formed GLB
// passes here, so tinygltf reports its own error for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace MovenaGL::gltf {

constexpr int kMaxJSONDepth = 256;

// True when the bytes may go to tinygltf; otherwise error tells why.
bool PrecheckGLB(const uint8_t *bytes, size_t size, std::string &error);

}  // namespace MovenaGL::gltf
