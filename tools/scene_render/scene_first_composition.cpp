/*
 * Reads the scene file a second time to learn which composition id it lists first. The opened file
 * goes to ReadSceneDocument, which tries it as an archive and then as plain XML; the tree it fills
 * is walked from scene to compositions to the first composition with a usable id. Every failure on
 * the way gives an empty string, which RunSceneRender reports as a scene without a composition.
 */
#include "tools/scene_render/scene_first_composition.h"

#include <memory>

#include "media/mgl_archive_file.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_file_opener.h"
#include "system/xml/s_xml_document.h"

namespace scene_render {

namespace {

constexpr uint64_t kOpenForReading = 18;

const SSystem::SXMLDocument *FirstChildTagged(const SSystem::SXMLDocument &parent, const wchar_t *tag) {
  for (uint32_t i = 0; i < parent.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = parent.GetChildAt(i);
    if (SSystem::IsXmlTag(child, tag)) return child;
  }
  return nullptr;
}

// The scene document as the composer reads it: the archive's scene entry, or the file itself.
bool ReadSceneDocument(SSystem::SFileInterface &file, SSystem::SXMLDocument &document) {
  // The archive attempt may move the read position, so the plain XML read has to start again from
  // here.
  const uint64_t start = file.GetPosition();
  OLBIN::MGLArchiveFile archive;
  if (archive.Open(&file, false, SSystem::OpenRead, nullptr) == 0) {
    std::unique_ptr<SSystem::SFileInterface> entry(
        archive.OpenFile(MovenaGL::S3DSceneComposer::kArchiveSceneEntry, SSystem::OpenRead));
    // Once the file opens as an archive the answer is final: a missing or unreadable scene entry
    // gives false, with no second try as XML.
    const bool read = entry != nullptr && document.ReadDocument(entry.get(), &document, -1) == 0;
    entry.reset();
    archive.Close();
    return read;
  }
  archive.Close();
  file.Seek(static_cast<int64_t>(start), 0);
  return document.ReadDocument(&file, &document, -1) == 0;
}

}  // namespace

std::wstring FirstCompositionInFileOrder(const std::wstring &scenePath) {
  std::unique_ptr<SSystem::SFileInterface> file(SSystem::OpenFile(scenePath.c_str(), kOpenForReading));
  SSystem::SXMLDocument document;
  if (file == nullptr || !ReadSceneDocument(*file, document)) return {};
  // The scene element may be the document itself or one of its direct children.
  const SSystem::SXMLDocument *scene =
      SSystem::IsXmlTag(&document, L"scene") ? &document : FirstChildTagged(document, L"scene");
  const SSystem::SXMLDocument *compositions = scene != nullptr ? FirstChildTagged(*scene, L"compositions") : nullptr;
  if (compositions == nullptr) return {};
  for (uint32_t i = 0; i < compositions->GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = compositions->GetChildAt(i);
    if (!SSystem::IsXmlTag(child, L"composition")) continue;
    const SSystem::SString *id = child->FindAttrText(L"id");
    SSystem::SString text = id != nullptr ? *id : SSystem::SString();
    const wchar_t *wide = text.GetWideCharArray();
    // A missing or empty id is passed over, so ids "" and "intro" in that order give "intro". The
    // returned wstring copies the characters before text is destroyed.
    if (wide != nullptr && *wide != 0) return wide;
  }
  return {};
}

}  // namespace scene_render
