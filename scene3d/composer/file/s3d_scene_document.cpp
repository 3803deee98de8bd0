// The document level of scene files: the "scene" root with its imports, styles, compositions
// and assets sections, read into the composer and written back.
#include <memory>

#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/composition/s3d_import_entry.h"
#include "scene3d/composer/file/s3d_scene_records.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_scenario_sub_manager.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_id_order.h"
#include "system/file/s_file_interface.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

// Looks at direct children and stops at the first match, so a second section with the same tag is
// not read.
const SSystem::SXMLDocument *FirstChildTagged(const SSystem::SXMLDocument &parent, const wchar_t *tag) {
  for (uint32_t i = 0; i < parent.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = parent.GetChildAt(i);
    if (SSystem::IsXmlTag(child, tag)) return child;
  }
  return nullptr;
}

// Takes a non-const reference, so callers that hold a const text copy it into a local first. That
// local has to outlive the use of the pointer.
const wchar_t *Wide(SSystem::SString &text) {
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

// The folder part of a path without its trailing separator.
SSystem::SString DirectoryWithoutSeparator(const SSystem::SString &path) {
  SSystem::SString folder = path.GetFileDirectoryPart(L'\\');
  // The length test keeps an empty folder from being indexed at n - 1. One separator is cut:
  // "data\scenes\" becomes "data\scenes".
  const uint32_t n = folder.GetLength();
  if (n > 0 && (folder.GetText()[n - 1] == u'\\' || folder.GetText()[n - 1] == u'/')) {
    SSystem::SString cut;
    cut.AssignUTF16(folder.GetText(), n - 1);
    return cut;
  }
  return folder;
}

}  // namespace

// The position is the first one whose path is not less than the new one, so inserting there keeps
// the order that the next search depends on. `found` is ignored, because equal paths are kept side
// by side.
void S3DSceneComposer::ExportFileList::Add(const SSystem::SString &path, ResourceContainer *container) {
  bool found = false;
  const uint64_t at = LowerBoundComposerId(
      files_.size(), path, [this](uint64_t i) -> const SSystem::SString & { return files_[i].path; },
      found);
  File file;
  file.path = path;
  file.container = container;
  files_.insert(files_.begin() + static_cast<std::ptrdiff_t>(at), std::move(file));
}

// Accepts either the "scene" element itself or a node that has it as a direct child. The result is
// 1 only when there is no such element; problems inside the sections do not change it.
uint32_t S3DSceneComposer::ReadSceneXML(const SSystem::SXMLDocument &node, const wchar_t *folder) {
  // The clearing comes before the root is looked for, so a node without a scene still costs the
  // composer its former contents.
  ClearScene();
  const SSystem::SXMLDocument *root = nullptr;
  if (node.type == SSystem::SXMLDocument::xmlTag) {
    if (SSystem::IsXmlTag(&node, L"scene")) root = &node;
  } else {
    root = FirstChildTagged(node, L"scene");
  }
  if (root == nullptr) return 1;

  // The attribute replaces the composer's present directory, and the folder, if given, goes in
  // front: "data" and "tex" give "data\tex". The result is stored before the sections are read,
  // since ReadImports resolves its paths against it, and before the return for a scene without
  // children.
  SSystem::SString base(baseDirectory_);
  if (const SSystem::SString *attribute = root->FindAttrText(L"assets_base_dir")) base = *attribute;
  if (folder != nullptr) base = SSystem::SString(folder).CombinePath(Wide(base), L'\\');
  base.NormalizePath(L'\\');
  baseDirectory_ = base;
  if (root->GetChildCount() == 0) return 0;

  // Imports come first, so their tables are already linked when this scene's own assets are read.
  if (const SSystem::SXMLDocument *imports = FirstChildTagged(*root, L"imports")) ReadImports(*imports);
  if (const SSystem::SXMLDocument *styles = FirstChildTagged(*root, L"styles")) ReadStyles(*styles);
  if (const SSystem::SXMLDocument *compositions = FirstChildTagged(*root, L"compositions")) {
    ReadCompositions(*compositions);
  }
  if (const SSystem::SXMLDocument *assets = FirstChildTagged(*root, L"assets")) {
    ReadAssetsElement(*resources_, *assets, nullptr);
  }
  return 0;
}

// An entry is recorded even when its file cannot be opened or loaded. WriteSceneXML needs just the
// path, so a broken import survives being read and saved again.
void S3DSceneComposer::ReadImports(const SSystem::SXMLDocument &imports) {
  for (uint32_t i = 0; i < imports.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = imports.GetChildAt(i);
    if (!SSystem::IsXmlTag(child, L"import")) continue;
    const SSystem::SString *src = child->FindAttrText(L"src");
    if (src == nullptr || src->IsEmpty()) continue;
    SSystem::SString source(*src);
    SSystem::SString path = baseDirectory_.CombinePath(Wide(source), L'\\');
    path.NormalizePath(L'\\');
    S3DSceneComposer *composer = nullptr;
    std::unique_ptr<SSystem::SFileInterface> file(OpenFile(Wide(path)));
    // The key is made from the joined and normalised path, not from the attribute's raw text.
    if (file != nullptr) composer = LoadImport(file.get(), path, MakeImportKey(Wide(path)));
    file.reset();
    imports_.push_back(std::make_unique<ImportEntry>(path, manager_, composer));
    if (composer == nullptr) continue;
    // The links are given the addresses of the imported composer's tables, so that composer must
    // live as long as they are in use.
    ResourceAssets &theirs = composer->GetResourceAssets();
    resources_->AddLinkedTable(&theirs);
    if (NGLSubManager *mine = resources_->GetModuleManager()) mine->AddLinkedManager(theirs.GetModuleManager());
    resources_->poseLibrary.AddReferenceLibrary(&theirs.poseLibrary);
    resources_->textureLibrary.AddReferenceLibrary(&theirs.textureLibrary);
    resources_->materialLibrary.AddReferenceLibrary(&theirs.materialLibrary);
  }
}

// Tries the cheapest answer first: refusal of a cycle or too deep a nesting, then this manager's
// cache, then the outer manager's, and only then a fresh load. Null means that the import has no
// composer.
S3DSceneComposer *S3DSceneComposer::LoadImport(SSystem::SFileInterface *file,
                                               const SSystem::SString &path,
                                               const SSystem::SString &key) {
  if (manager_ == nullptr) return nullptr;
  // A file that is being read further up imports itself: it gets no composer, nor does an
  // import nested deeper than the bound.
  if (manager_->IsImportLoading(key) || manager_->GetImportDepth() >= kMaxImportDepth) return nullptr;
  S3DSceneComposer *cached = manager_->FindCachedComposer(key);
  if (cached == nullptr && manager_->GetOuterManager() != nullptr) {
    cached = manager_->GetOuterManager()->FindCachedComposer(key);
  }
  // A cached scene read again that imports itself would hold and release its own uses.
  if (cached == this) return nullptr;
  // A cached composer gains one use for the new importer; a freshly created one is returned
  // without a call to AddUse here.
  if (cached != nullptr) {
    cached->AddUse();
    return cached;
  }
  S3DSceneComposer *composer = manager_->CreateComposer();
  if (composer == nullptr) return nullptr;
  // The imported scene is given the folder of its own file, not that of the importing scene.
  SSystem::SString folder = DirectoryWithoutSeparator(path);
  // The key is marked as loading for exactly the time of the read, so nested imports can recognise
  // it. EndImportLoad comes before the result is tested, so a failed read is unmarked too.
  manager_->BeginImportLoad(key);
  const uint32_t result = composer->LoadStream(file, Wide(folder));
  manager_->EndImportLoad();
  if (result != 0) {
    // The composer enters the cache only after a successful load, so it can be deleted here
    // without leaving a cached pointer behind.
    delete composer;
    return nullptr;
  }
  manager_->CacheComposer(key, composer);
  return composer;
}

// Keeps the table sorted by id, as the binary search requires: with "a" and "c" present, "b" is
// inserted at index 1. The child's tag is not checked, but a child without "style_id" is skipped.
void S3DSceneComposer::ReadStyles(const SSystem::SXMLDocument &styles) {
  for (uint32_t i = 0; i < styles.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = styles.GetChildAt(i);
    if (child == nullptr || child->type != SSystem::SXMLDocument::xmlTag) continue;
    const SSystem::SString *id = child->FindAttrText(L"style_id");
    if (id == nullptr) continue;
    // The table owns a copy, so it does not depend on the parsed document after the read.
    auto copy = std::make_unique<SSystem::SXMLDocument>();
    copy->CopyFrom(*child);
    bool found = false;
    const uint64_t at = LowerBoundComposerId(
        styles_.size(), *id, [this](uint64_t k) -> const SSystem::SString & { return styles_[k]->id; },
        found);
    // Only the element is replaced; the record and its place in the order stay.
    if (found) {
      styles_[at]->element = std::move(copy);  // the last one wins
      continue;
    }
    auto record = std::make_unique<StyleRecord>();
    record->id = *id;
    record->element = std::move(copy);
    styles_.insert(styles_.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
  }
}

// Unlike ReadStyles, this empties its table first and keeps an entry without an id, which is
// stored under an empty one.
void S3DSceneComposer::ReadCompositions(const SSystem::SXMLDocument &compositions) {
  compositions_.clear();
  for (uint32_t i = 0; i < compositions.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = compositions.GetChildAt(i);
    if (!SSystem::IsXmlTag(child, L"composition")) continue;
    auto record = std::make_unique<CompositionRecord>();
    record->info = std::make_unique<CompositionInfo>();
    record->info->ReadAttributes(*child);
    if (const SSystem::SXMLDocument *space = FirstChildTagged(*child, L"space")) {
      record->info->space.CopyFrom(*space);
    }
    if (const SSystem::SString *id = child->FindAttrText(L"id")) record->id = *id;
    bool found = false;
    const uint64_t at = LowerBoundComposerId(
        compositions_.size(), record->id,
        [this](uint64_t k) -> const SSystem::SString & { return compositions_[k]->id; }, found);
    // An id present already: the new one goes before it and both stay.
    compositions_.insert(compositions_.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
  }
}

// Works in two modes. Without an export list it writes a plain scene with its asset directory;
// with one, as SaveArchiveStream calls it, the directory is left out and the list is handed on to
// WriteAssetRecord.
uint32_t S3DSceneComposer::WriteSceneXML(SSystem::SXMLDocument &element, const wchar_t *folder,
                                         ExportFileList *exports) {
  element.type = SSystem::SXMLDocument::xmlTag;
  element.SetTag(L"scene");
  SSystem::SString base(baseDirectory_);
  base.NormalizePath(L'\\');
  if (exports == nullptr) {
    SSystem::SString written(base);
    // Stores the base as seen from the folder, since ReadSceneXML puts the folder in front again:
    // "game" and "game\tex" give "tex". An empty result writes no attribute.
    if (folder != nullptr) written = SSystem::SString(folder).MakeRelativePath(Wide(base), 5, L'\\');
    if (!written.IsEmpty()) element.SetAttrString(L"assets_base_dir", Wide(written));
  }

  SSystem::SXMLDocument *imports = element.ProvideElement(SSystem::SXMLDocument::xmlTag, L"imports");
  for (const auto &import : imports_) {
    // The entry's path already holds the asset directory it was read under; joining it to the
    // directory again would double a directory that has no root (a folder relative to the
    // game's files, or an archive's "data"), and the file read back would miss the import.
    SSystem::SString path(import->path);
    path.NormalizePath(L'\\');
    // The reverse of the join in ReadImports, which combines "src" with the base directory.
    SSystem::SString relative = base.MakeRelativePath(Wide(path), 5, L'\\');
    if (SSystem::SXMLDocument *child = imports->AddElement(L"import")) {
      child->SetAttrString(L"src", Wide(relative));
    }
  }

  SSystem::SXMLDocument *assets = element.ProvideElement(SSystem::SXMLDocument::xmlTag, L"assets");
  for (uint64_t i = 0; i < resources_->GetEntryCount(); ++i) {
    const ResourceAssets::Entry *entry = resources_->GetEntryAt(i);
    ResourceContainer *container = entry->container;
    // An entry without a container or a kind is left out of the saved scene.
    if (container == nullptr || container->kind.IsEmpty()) continue;
    // The procedure writes its state into the container's options before the record is made from
    // that container, so saving modifies the options. Type and tag are set first because the
    // options may still be blank.
    if (container->procedure != nullptr) {
      container->options.type = SSystem::SXMLDocument::xmlTag;
      if (container->options.tag.IsEmpty()) container->options.SetTag(L"options");
      container->procedure->WriteXML(container->options);
    }
    SSystem::SString id(entry->id);
    if (SSystem::SXMLDocument *child = assets->AddElement(L"asset")) {
      WriteAssetRecord(*child, Wide(id), *container, exports);
    }
  }

  SSystem::SXMLDocument *styles = element.ProvideElement(SSystem::SXMLDocument::xmlTag, L"styles");
  for (const auto &style : styles_) {
    SSystem::SString id(style->id);
    // Sets the attribute from the record's id, the key the table is sorted by, so that the saved
    // element and the table agree.
    style->element->SetAttrString(L"style_id", Wide(id));
    if (SSystem::SXMLDocument *child = styles->AddElement(L"style")) child->CopyFrom(*style->element);
  }

  SSystem::SXMLDocument *compositions =
      element.ProvideElement(SSystem::SXMLDocument::xmlTag, L"compositions");
  for (const auto &record : compositions_) {
    SSystem::SXMLDocument *child = compositions->AddElement(L"composition");
    if (child == nullptr) continue;
    record->info->WriteAttributes(*child);
    // A composition read without a "space" child has nothing tagged so here, and no empty element
    // is written for it.
    if (SSystem::IsXmlTag(&record->info->space, L"space")) {
      if (SSystem::SXMLDocument *space = child->AddElement(L"space")) space->CopyFrom(record->info->space);
    }
    SSystem::SString id(record->id);
    child->SetAttrString(L"id", Wide(id));
  }
  return 0;
}

}  // namespace MovenaGL
