// The loader of "shader_def" assets: the first top-level "shader" element of an XML file as a
// user shader named after the asset.
#include <memory>

#include "scene3d/composer/resource/s3d_user_shader.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_file_interface.h"
#include "system/xml/s_xml_document.h"
#include "system/xml/xml_parsed_bytes.h"

namespace MovenaGL {

BSLObject *S3DSceneComposer::LoadShaderResource(ResourceAssets &, const wchar_t *, const wchar_t *id,
                                                const wchar_t *file, const SSystem::SXMLDocument *) {
  std::unique_ptr<SSystem::SFileInterface> stream(OpenFile(file));
  SSystem::SString message(file != nullptr ? file : L"");
  if (stream == nullptr) {
    message += L" : 開けませんでした";
    ReportError(message.GetWideCharArray(), nullptr, 0, nullptr);
    return nullptr;
  }
  stream->Seek(0, 0);
  SSystem::SXMLDocument document;
  // Within the bounds of a scene document; one past them is not parsed at all.
  SSystem::ReadDocumentWithin(document, stream.get(), kMaxSceneFileBytes, kMaxSceneParsedBytes);
  const SSystem::SXMLDocument *element = nullptr;
  for (uint32_t i = 0; i < document.GetChildCount() && element == nullptr; ++i) {
    if (SSystem::IsXmlTag(document.GetChildAt(i), L"shader")) element = document.GetChildAt(i);
  }
  if (element == nullptr) {
    message += L" : <shader> タグが見つかりません";
    ReportError(message.GetWideCharArray(), nullptr, 0, nullptr);
    return nullptr;
  }
  auto *shader = new UserShader();
  shader->name.AssignWide(id != nullptr ? id : L"");
  shader->ReadDescription(element);
  return shader;
}

}  // namespace MovenaGL
