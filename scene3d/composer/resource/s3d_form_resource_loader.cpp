// The loader of "basic_form" assets: a form parser whose unknown image names fall back to the
// scene's textures. It is kept even when reading failed.
#include <memory>

#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_file_interface.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

BSLObject *S3DSceneComposer::LoadFormResource(ResourceAssets &table, const wchar_t *, const wchar_t *file,
                                              const SSystem::SXMLDocument *) {
  std::unique_ptr<SSystem::SFileInterface> stream(OpenFile(file));
  SSystem::SString message(file != nullptr ? file : L"");
  if (stream == nullptr) {
    message += L" : 開けませんでした";
    ReportError(message.GetWideCharArray(), nullptr, 0, nullptr);
    return nullptr;
  }
  auto *parser = new MGLBasicFormParser();
  // Image names the form leaves undefined are asked of the scene's textures, also after loading.
  parser->SetParentProducer(&table.textureLibrary);
  SSystem::SXMLDocument document;
  const bool read = document.ReadDocument(stream.get(), &document, -1) == 0;
  if (!read || parser->LoadDocument(&document, &table.textureLibrary) != 0) {
    message += L" : 読み込みに失敗しました";
    ReportError(message.GetWideCharArray(), nullptr, 0, nullptr);
  }
  return static_cast<BSLObject *>(parser->DynamicCast(&BSLObject::kClassRecord));
}

}  // namespace MovenaGL
