// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Material libraries from XML: the document's "materials" element read with a texture library
// that holds "a" and "b", written back and read again (the same number of materials), then
// looked up by every id through a reference library that links back to the first.
#include <cstddef>
#include <cstdint>

#include "common/movenagl/image/mgl_smart_image.h"
#include "scene3d/model/s3d_material_library.h"
#include "scene3d/model/s3d_texture_library.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
  document.ReadDocument(&file, &document, 1);
  const SSystem::SXMLDocument *materials = document.FindElement(SSystem::SXMLDocument::xmlTag, L"materials");
  if (materials == nullptr) return 0;
  MovenaGL::MGLSmartImage a, b;
  MovenaGL::S3DTextureLibrary textures;
  textures.AddTextureAs(L"a", &a);
  textures.AddTextureAs(L"b", &b);
  MovenaGL::S3DMaterialLibrary library, reference;
  library.TextureLibrary = &textures;
  library.ReadMaterialsXML(*materials, &textures);
  SSystem::SXMLDocument written;
  written.SetTag(L"materials");
  library.WriteMaterialsXML(written, &textures);
  MovenaGL::S3DMaterialLibrary again;
  again.ReadMaterialsXML(written, &textures);
  if (again.GetMaterialCount() != library.GetMaterialCount()) __builtin_trap();
  reference.AddReferenceLibrary(&library);
  library.AddReferenceLibrary(&reference);
  reference.LibraryName = SSystem::SString(L"lib");
  for (uint32_t i = 0; i < library.GetMaterialCount(); ++i) {
    const wchar_t *id = library.GetMaterialIdentityAt(i);
    if (reference.GetMaterialAs(id) == nullptr) __builtin_trap();
    library.GetMaterialIdentityOf(library.GetMaterialAt(i));
  }
  library.ResolveTextures(&textures);
  return 0;
}
