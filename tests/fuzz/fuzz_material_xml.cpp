// fuzz-libs: ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Materials from arbitrary XML text: read, written back and read again, with a texture
// library that knows a few ids.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_texture_library_referencer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"

namespace {

// The ids and the image slots share one index, so a lookup by id, by image or by position gives
// matching answers for the same texture.
class Textures : public MovenaGL::S3DTextureLibraryReferencer {
 public:
  // The match is exact, letter case included: "b" gives slot 1, while "B", an empty id or a null
  // one gives null.
  MovenaGL::MGLImageObject *FindTexture(const wchar_t *id) override {
    for (int i = 0; i < 3; ++i) {
      if (id != nullptr && std::wstring(id) == kIds[i]) return Image(i);
    }
    return nullptr;
  }
  // Compares addresses, not contents, so an image held by another Textures object gives -1, as
  // does null.
  int64_t IndexOfTexture(const MovenaGL::MGLImageObject *image) override {
    for (int i = 0; i < 3; ++i) {
      if (image == Image(i)) return i;
    }
    return -1;
  }
  const wchar_t *GetTextureIdentityAt(int64_t index) override { return index >= 0 && index < 3 ? kIds[index] : nullptr; }
  int64_t GetTextureCount() override { return 3; }
  MovenaGL::MGLImageObject *GetTextureAt(int64_t index) override { return index >= 0 && index < 3 ? Image(static_cast<int>(index)) : nullptr; }

 private:
  // Points into this object, so the image must not be used once the library is gone.
  MovenaGL::MGLImageObject *Image(int i) { return &slots_[i]; }
  static constexpr const wchar_t *kIds[3] = {L"a", L"b", L"c"};
  MovenaGL::MGLSmartImage slots_[3];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A mutable copy of the const input, declared before the file that refers to it so that it is
  // destroyed after it.
  std::vector<uint8_t> bytes(data, data + size);
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  SSystem::SXMLDocument document;
  document.ReadDocument(&file, &document, 1);
  Textures textures;
  // At most four elements are taken, which bounds the work of one input.
  for (uint32_t i = 0; i < document.GetChildCount() && i < 4; ++i) {
    SSystem::SXMLDocument *element = document.GetChildAt(i);
    MovenaGL::S3DMaterial material;
    material.ReadFromXML(*element, &textures);
    SSystem::SXMLDocument written;
    material.WriteToXML(written, &textures);
    // A fresh material, so nothing kept from the first read can stand in for something the written
    // XML lacks.
    MovenaGL::S3DMaterial again;
    again.ReadFromXML(written, &textures);
    again.ResolveTextures(&textures);
  }
  return 0;
}
