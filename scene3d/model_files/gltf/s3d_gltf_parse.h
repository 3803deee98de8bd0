// The one place tinygltf is compiled. The parse never opens a path (data URIs and the BIN
// chunk still load) and decodes images through a loader that refuses oversized pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tinygltf {
class Model;
}

namespace MovenaGL::gltf {

// Pictures past either limit arrive without pixels and components 0.
constexpr int kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t{64} << 20;

// All pictures of one file together; one past the total arrives without pixels too.
constexpr uint64_t kMaxFilePixels = uint64_t{128} << 20;

// True when tinygltf read the GLB bytes; its texts go to error and warning either way. The
// decoded pixels count to the image memory total: their bytes are added to *chargedImageBytes
// for the caller to refund when it frees them (refunded at once without it).
bool ParseGLB(tinygltf::Model &model, const uint8_t *bytes, size_t size, std::string &error, std::string &warning,
              uint64_t maxFilePixels = kMaxFilePixels, uint64_t *chargedImageBytes = nullptr);

}  // namespace MovenaGL::gltf
