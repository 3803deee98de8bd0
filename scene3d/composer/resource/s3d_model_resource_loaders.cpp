// The loaders of "model", "pose_lib" and "material_lib" assets.
#include <memory>

#include "media/s_chunk_file.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/model/s3d_material_library.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_file_hooks.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "system/file/s_file_interface.h"
#include "system/xml/s_xml_document.h"
#include "system/xml/xml_parsed_bytes.h"

namespace MovenaGL {

namespace {

constexpr uint64_t kChunkOpenForReading = 18;

// The path followed by the text, as the error sink takes it.
void ReportPath(S3DSceneComposer &composer, const wchar_t *path, const wchar_t *text) {
  SSystem::SString message(path != nullptr ? path : L"");
  message += text;
  composer.ReportError(message.GetWideCharArray(), nullptr, 0, nullptr);
}

// The first top-level element of the tag in what the reader left of the document. The file is
// read within the bounds of a scene document: one past them is not parsed at all.
const SSystem::SXMLDocument *TopLevel(SSystem::SXMLDocument &document, SSystem::SFileInterface *file,
                                      const wchar_t *tag) {
  file->Seek(0, 0);
  SSystem::ReadDocumentWithin(document, file, S3DSceneComposer::kMaxSceneFileBytes,
                              S3DSceneComposer::kMaxSceneParsedBytes);
  for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
    if (SSystem::IsXmlTag(document.GetChildAt(i), tag)) return document.GetChildAt(i);
  }
  return nullptr;
}

BSLObject *AsObject(SSystem::SObject *object) { return object; }

}  // namespace

BSLObject *S3DSceneComposer::LoadModelResource(ResourceAssets &, const wchar_t *, const wchar_t *file,
                                               const SSystem::SXMLDocument *) {
  std::unique_ptr<SSystem::SFileInterface> stream(OpenFile(file));
  if (stream == nullptr) {
    ReportPath(*this, file, L" : 開けませんでした");
    return nullptr;
  }
  auto model = std::make_unique<S3DModelBuffer>();
  // What the reader could not read goes to the error sink after the file's name.
  class Reports : public S3DModelReportSink {
   public:
    Reports(S3DSceneComposer &composer, const wchar_t *file) : composer_(composer), file_(file) {}
    void ReportModelError(const wchar_t *text) override {
      SSystem::SString line(L" : ");
      line += text;
      ReportPath(composer_, file_, line.GetWideCharArray());
    }

   private:
    S3DSceneComposer &composer_;
    const wchar_t *file_;
  } reports(*this, file);
  // No MIME type comes with an asset: the file name's extension picks the reader.
  if (model->ReadModelOfFile(stream.get(), file, &reports) != 0) {
    ReportPath(*this, file, L" : 読み込みに失敗しました");
    return nullptr;
  }
  return static_cast<BSLObject *>(model.release()->DynamicCast(&BSLObject::kClassRecord));
}

BSLObject *S3DSceneComposer::LoadPoseLibraryResource(ResourceAssets &, const wchar_t *,
                                                     const wchar_t *file, const SSystem::SXMLDocument *) {
  std::unique_ptr<SSystem::SFileInterface> stream(OpenFile(file));
  if (stream == nullptr) {
    ReportPath(*this, file, L" : 開けませんでした");
    return nullptr;
  }
  auto library = std::make_unique<S3DModelPoseLibrary>();
  {
    SSystem::SChunkFile chunks;
    if (chunks.Open(stream.get(), false, kChunkOpenForReading, nullptr) == 0 &&
        chunks.GetFileHeader().fileID == S3DModelPoseLibrary::kFileID &&
        library->ReadLibrary(chunks) == 0) {
      chunks.Close();
      return AsObject(library.release());
    }
    chunks.Close();
  }
  // A damaged binary library may have left poses behind: the XML form starts afresh.
  library = std::make_unique<S3DModelPoseLibrary>();
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *element = TopLevel(document, stream.get(), L"library");
  if (element == nullptr) {
    ReportPath(*this, file, L" : <library> タグが見つかりません");
    return nullptr;
  }
  library->ReadLibraryXML(*element);
  return AsObject(library.release());
}

BSLObject *S3DSceneComposer::LoadMaterialLibraryResource(ResourceAssets &table, const wchar_t *,
                                                         const wchar_t *file,
                                                         const SSystem::SXMLDocument *) {
  std::unique_ptr<SSystem::SFileInterface> stream(OpenFile(file));
  if (stream == nullptr) {
    ReportPath(*this, file, L" : 開けませんでした");
    return nullptr;
  }
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *element = TopLevel(document, stream.get(), L"materials");
  if (element == nullptr) {
    ReportPath(*this, file, L" : <materials> タグが見つかりません");
    return nullptr;
  }
  auto library = std::make_unique<S3DMaterialLibrary>();
  if (library->ReadMaterialsXML(*element, &table.textureLibrary) != 0) {
    ReportPath(*this, file, L" : 読み込みに失敗しました");
    return nullptr;
  }
  return AsObject(library.release());
}

}  // namespace MovenaGL
