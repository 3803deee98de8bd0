// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Image procedures from scene-file bytes: the first byte picks the procedure, the rest is an
// asset element whose parameters it reads; it then builds over two small images (one with
// three frames) under the ids "a" and "b", is written, read into a second procedure of its
// kind, and that one builds too. Nothing may crash; a build answers 0, 1 or 5.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/movenagl/image/mgl_image.h"
#include "scene3d/composer/procedures/s3d_atlas_procedures.h"
#include "scene3d/composer/procedures/s3d_image_filter_procedures.h"
#include "scene3d/composer/procedures/s3d_perlin_procedure.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "system/file/s_memory_reference_file.h"
#include "system/object/s_smart_object.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace {

using namespace MovenaGL;

std::unique_ptr<S3DImageProcedure> Make(uint8_t kind) {
  switch (kind % 6) {
    case 0: return std::make_unique<S3DResourceAtlasTextureProc>();
    case 1: return std::make_unique<S3DRsrc3DTextureBuilderProc>();
    case 2: return std::make_unique<S3DRsrcImageRepeaterProc>();
    case 3: return std::make_unique<S3DRsrcImageNormalInverseProc>();
    case 4: return std::make_unique<S3DRsrcImageBumpNormalProc>();
    default: return std::make_unique<S3DRsrcImagePerlinProc>();
  }
}

MGLImage *SmallImage(uint32_t width, uint32_t height, uint32_t frames) {
  auto *image = new MGLImage;
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  image->CreateBuffer(&info, 0, frames, 0);
  return image;
}

void AddImage(S3DSceneComposer::ResourceAssets &assets, const wchar_t *id, MGLImage *image) {
  assets.SetResource(id, new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(image), L"image", nullptr,
                                                                 nullptr, nullptr));
}

void BuildOnce(S3DImageProcedure &procedure) {
  S3DSceneComposer::ResourceAssets assets;
  AddImage(assets, L"a", SmallImage(5, 3, 1));
  AddImage(assets, L"b", SmallImage(4, 4, 3));
  BSLObject *result = nullptr;
  const uint32_t status = procedure.BuildResource(result, assets);
  if (status != 0 && status != 1 && status != 5) std::abort();
  if (status != 0 && result != nullptr) std::abort();
  delete result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 1 << 14) return 0;
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data + 1), size - 1);
  document.ReadDocument(&file, &document, 1);
  const SSystem::SXMLDocument *element = nullptr;
  for (uint32_t i = 0; i < document.GetChildCount() && element == nullptr; ++i) {
    if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) element = document.GetChildAt(i);
  }
  if (element == nullptr) return 0;
  std::unique_ptr<S3DImageProcedure> first = Make(data[0]);
  // Images of the whole budget take long to fill: keep the sizes the bytes ask for small.
  first->ReadXML(*element);
  if (auto *perlin = BSLCast<S3DRsrcImagePerlinProc>(static_cast<S3DSceneComposer::ImageRsrcProcedure *>(first.get()))) {
    for (int64_t index : {S3DRsrcImagePerlinProc::indexWidth, S3DRsrcImagePerlinProc::indexHeight,
                          S3DRsrcImagePerlinProc::indexDepth})
      if (perlin->GetIntegerValue(index) > 64) perlin->SetIntegerValue(index, 64);
  }
  BuildOnce(*first);
  SSystem::SXMLDocument written;
  written.SetTag(L"asset");
  first->WriteXML(written);
  std::unique_ptr<S3DImageProcedure> second = Make(data[0]);
  second->ReadXML(written);
  BuildOnce(*second);
  return 0;
}
