/*
 * Builds tinygltf and stb_image into one translation unit and runs GLB bytes through them under
 * limits. ParseGLB gives the loader file callbacks that find and open nothing, and an image
 * callback that shares one PixelBudget among all pictures of the file. Each picture is measured
 * from its header, charged to the image memory total and only then decoded. The charge for the
 * pictures kept ends with the caller, or is refunded when the caller takes no count.
 */
#include "scene3d/model_files/gltf/s3d_gltf_parse.h"

#include <exception>

#include "common/movenagl/image/mgl_image_memory.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace MovenaGL::gltf {

namespace {

bool NoFile(const std::string &, void *) { return false; }
std::string SamePath(const std::string &path, void *) { return path; }
bool RefuseRead(std::vector<unsigned char> *, std::string *err, const std::string &path, void *) {
  if (err != nullptr) *err += "refused to open '" + path + "'\n";
  return false;
}
bool RefuseWrite(std::string *err, const std::string &, const std::vector<unsigned char> &, void *) {
  if (err != nullptr) *err += "writing is not allowed\n";
  return false;
}

// stb's header read comes first, so a huge declared size never reaches the decoder. A picture
// that cannot be read arrives without pixels, to be dropped with the rest of the model kept.
struct PixelBudget {
  // Pixels, not bytes, still allowed for the file.
  uint64_t left;
  // Bytes of decoded pixels counted to the image memory total (the caller refunds them).
  uint64_t charged = 0;
};

// Each refusal returns true with a warning, because false would make tinygltf fail the whole
// model. The size and component fields are cleared first, so a skipped picture keeps zeros there.
bool LoadBoundedImage(tinygltf::Image *image, const int index, std::string *, std::string *warn, int, int,
                      const unsigned char *bytes, int size, void *data) {
  PixelBudget &budget = *static_cast<PixelBudget *>(data);
  image->width = image->height = image->component = 0;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image.clear();
  const auto skip = [&](const char *why) {
    if (warn != nullptr) *warn += "image[" + std::to_string(index) + "] " + why + "\n";
    return true;
  };
  int w = 0, h = 0, comp = 0;
  if (size <= 0 || stbi_info_from_memory(bytes, size, &w, &h, &comp) == 0) return skip("is no readable picture");
  // Both limits are inclusive: 16384 x 4096 is exactly kMaxImagePixels and passes, 16384 x 4097
  // does not.
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
      static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxImagePixels) {
    return skip("is too large");
  }
  const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  if (pixels > budget.left) return skip("passes the pictures' total");
  // The decoded pixels are image memory like any picture's: they count to the process's total
  // while the importer keeps them.
  const uint64_t decodedBytes = pixels * static_cast<uint64_t>(comp > 0 ? comp : 4);
  if (!mglChargeImageMemory(decodedBytes)) return skip("passes the image memory total");
  // Taken before decoding and not given back, so a picture that then fails to decode still uses up
  // its share.
  budget.left -= pixels;
  unsigned char *decoded = stbi_load_from_memory(bytes, size, &w, &h, &comp, 0);
  // The decoder writes w, h and comp anew, so the real size is compared with what the header led
  // us to charge. Larger output is dropped and the charge returned.
  if (decoded == nullptr || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * static_cast<uint64_t>(comp) >
                                decodedBytes) {
    if (decoded != nullptr) stbi_image_free(decoded);
    mglRefundImageMemory(decodedBytes);
    return skip("is no readable picture");
  }
  // Counted only for pictures that are kept; the failure path above has already refunded its own
  // charge.
  budget.charged += decodedBytes;
  image->width = w;
  image->height = h;
  image->component = comp;
  image->image.assign(decoded, decoded + static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(comp));
  stbi_image_free(decoded);
  return true;
}

}  // namespace

bool ParseGLB(tinygltf::Model &model, const uint8_t *bytes, size_t size, std::string &error, std::string &warning,
              uint64_t maxFilePixels, uint64_t *chargedImageBytes) {
  // The loader takes the length as an unsigned int, so a larger size would be cut short by the
  // cast below.
  if (size > UINT32_MAX) {
    error = "Too large data size for glTF Binary.";
    return false;
  }
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks(tinygltf::FsCallbacks{&NoFile, &SamePath, &RefuseRead, &RefuseWrite, nullptr});
  PixelBudget budget{maxFilePixels};
  loader.SetImageLoader(&LoadBoundedImage, &budget);
  bool parsed = false;
  // Exceptions end here as an error text, with parsed still false.
  try {
    parsed = loader.LoadBinaryFromMemory(&model, &error, &warning, bytes, static_cast<unsigned int>(size), "");
  } catch (const std::exception &e) {
    error = e.what();
  } catch (...) {
    error = "glTF parse failed";
  }
  // Reached after a failed parse too, since pictures decoded before the failure are still charged.
  // A caller that passes a counter must therefore refund on failure as well.
  if (chargedImageBytes != nullptr) {
    *chargedImageBytes += budget.charged;
  } else {
    mglRefundImageMemory(budget.charged);
  }
  return parsed;
}

}  // namespace MovenaGL::gltf
