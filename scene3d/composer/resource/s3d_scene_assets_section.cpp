// The "assets" section: asset records read into a resource table through the loaders by kind,
// resources that procedures build resolved in bounded rounds, and records written back.
#include <memory>
#include <vector>

#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "scene3d/composer/file/s3d_scene_records.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "system/file/s_file_interface.h"
#include "system/object/s_smart_object.h"
#include "system/xml/s_xml_document.h"
#include "system/xml/xml_parsed_bytes.h"

namespace MovenaGL {

namespace {

// Retry rounds for procedures that wait on other resources.
constexpr int kProcedureRounds = 10;

// Gives null for a missing attribute and an empty string for one without text, so callers can tell
// the two apart. The pointer leads into holder, which must outlive it and stay unchanged while it
// is in use.
const wchar_t *AttrOrNull(const SSystem::SXMLDocument &element, const wchar_t *name,
                          SSystem::SString &holder) {
  const SSystem::SString *text = element.FindAttrText(name);
  if (text == nullptr) return nullptr;
  holder = *text;
  const wchar_t *wide = holder.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

bool TextEquals(const wchar_t *a, const wchar_t *b) { return SSystem::CompareWideText(a, b) == 0; }

bool IsEmptyElement(const SSystem::SXMLDocument &element) {
  return element.tag.IsEmpty() && element.contents.IsEmpty() &&
         element.attributes.GetLength() == 0 && element.GetChildCount() == 0;
}

const wchar_t *Wide(SSystem::SString &text) {
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

// Whether an export source cannot be stored under its own path in an archive: a drive or
// scheme colon, a network path, or a step out of the base directory.
bool IsUnstorablePath(const SSystem::SString &path) {
  // "C:\a.png", "\\host\a.png" and "..\a.png" match, while "tex\a.png" does not. The character
  // before the dots is not looked at, so "a..\b.png" matches too.
  const char16_t *u = path.GetText();
  const uint32_t n = path.GetLength();
  for (uint32_t i = 0; i < n; ++i) {
    if (u[i] == u':') return true;
    if (u[i] == u'\\' && i + 1 < n && u[i + 1] == u'\\') return true;
    if (u[i] == u'.' && i + 2 < n && u[i + 1] == u'.' && (u[i + 2] == u'\\' || u[i + 2] == u'/')) {
      return true;
    }
  }
  return false;
}

// The text after the last slash or backslash.
SSystem::SString FileNamePart(const SSystem::SString &path) {
  const char16_t *u = path.GetText();
  // For "tex/sky\a.png" start moves to 4 and then to 8, which leaves "a.png". Without a separator
  // the whole path is the name, and a trailing separator leaves an empty one.
  uint32_t start = 0;
  for (uint32_t i = 0; i < path.GetLength(); ++i) {
    if (u[i] == u'\\' || u[i] == u'/') start = i + 1;
  }
  SSystem::SString name;
  name.AssignUTF16(u != nullptr ? u + start : u"", path.GetLength() - start);
  return name;
}

}  // namespace

// Enters the object under the id in the table and among its shared resources, then attaches the
// procedure that proc_id in the options names. A null object is entered as well, so a record that
// failed to load keeps its kind, source, path and options for WriteAssetRecord. The result is 0 on
// every path.
uint32_t S3DSceneComposer::RegisterResource(ResourceAssets &table, const wchar_t *id,
                                            BSLObject *object, const wchar_t *kind,
                                            const wchar_t *source, const wchar_t *path,
                                            const SSystem::SXMLDocument *options) {
  auto *container = new ResourceContainer(new SSystem::SSmartObject(object), kind, source, path, options);
  table.SetResource(id, container);
  table.RegisterSharedResource(id, object);
  if (options == nullptr || manager_ == nullptr) return 0;
  SSystem::SString procId;
  const wchar_t *name = AttrOrNull(*options, L"proc_id", procId);
  // Goes on only when the id leads back to this very container; otherwise the procedure would be
  // set on one the table does not hold under that id.
  if (name == nullptr || table.FindResource(id) != container) return 0;
  ResourceProcedure *procedure = manager_->CreateProcedure(name);
  if (procedure == nullptr) return 0;
  procedure->AttachComposer(this);
  procedure->ReadXML(*options);
  container->SetProcedure(procedure);
  return 0;
}

// Null stands for an empty file name, a folder or a failed load, and the callers register the
// record all the same. A null kind is sorted out before the comparisons and goes the same way as
// one that matches none of them.
BSLObject *S3DSceneComposer::LoadResourceByKind(ResourceAssets &table, const wchar_t *kind,
                                                const wchar_t *id, const wchar_t *file,
                                                const SSystem::SXMLDocument *options) {
  if (file == nullptr || *file == 0) return nullptr;
  if (kind == nullptr) return LoadUnknownResource(table, kind, file, options);
  if (TextEquals(kind, L"folder")) return nullptr;
  if (TextEquals(kind, L"image")) return LoadImageResource(table, kind, id, file, options);
  if (TextEquals(kind, L"audio")) return LoadAudioResource(table, kind, file, options);
  if (TextEquals(kind, L"movie")) return LoadMovieResource(table, kind, file, options);
  if (TextEquals(kind, L"model")) return LoadModelResource(table, kind, file, options);
  if (TextEquals(kind, L"pose_lib")) return LoadPoseLibraryResource(table, kind, file, options);
  if (TextEquals(kind, L"material_lib")) return LoadMaterialLibraryResource(table, kind, file, options);
  if (TextEquals(kind, L"shader_def")) return LoadShaderResource(table, kind, id, file, options);
  if (TextEquals(kind, L"basic_form")) return LoadFormResource(table, kind, file, options);
  if (TextEquals(kind, L"script_calmeth")) return LoadCalmethScript(table, kind, file, options);
  if (TextEquals(kind, L"script_sellundra")) return LoadScenarioModule(table, kind, file, options);
  if (TextEquals(kind, L"binary")) return LoadBinaryResource(table, kind, file, options);
  if (TextEquals(kind, L"script_sorvath")) return LoadSorvathScript(table, kind, file, options);
  return LoadUnknownResource(table, kind, file, options);
}

uint32_t S3DSceneComposer::LoadAndRegisterResource(ResourceAssets &table, const wchar_t *kind,
                                                   const wchar_t *id, const wchar_t *file,
                                                   const wchar_t *path,
                                                   const SSystem::SXMLDocument *options) {
  BSLObject *object = LoadResourceByKind(table, kind, id, file, options);
  return RegisterResource(table, id, object, kind, file, path, options);
}

// Turns one element into a table entry: the tag is the kind, src is joined to the base directory,
// and the first options child goes to both the loader and the container. An image element with src
// "tex/sky.png" thus reaches LoadImageResource with that file's path below the base directory.
uint32_t S3DSceneComposer::ReadAssetRecord(ResourceAssets &table, const SSystem::SXMLDocument &record,
                                           const wchar_t *assetFilePath) {
  // These strings own the characters that id, src and path point to, so they have to live until
  // RegisterResource returns.
  SSystem::SString idText, srcText, pathText;
  const wchar_t *id = AttrOrNull(record, L"id", idText);
  const wchar_t *src = AttrOrNull(record, L"src", srcText);
  const wchar_t *path = AttrOrNull(record, L"path", pathText);
  const SSystem::SXMLDocument *options = nullptr;
  for (uint32_t i = 0; i < record.GetChildCount() && options == nullptr; ++i) {
    if (SSystem::IsXmlTag(record.GetChildAt(i), L"options")) options = record.GetChildAt(i);
  }
  SSystem::SString file = baseDirectory_.CombinePath(src != nullptr ? src : L"", L'\\');
  SSystem::SString joinedPath;
  // Records of a separate assets file get that file's path in front of their own. From here path
  // points into joinedPath, which is declared outside the block to live long enough.
  if (assetFilePath != nullptr) {
    joinedPath = SSystem::SString(assetFilePath).CombinePath(path != nullptr ? path : L"", L'\\');
    path = Wide(joinedPath);
  }
  SSystem::SString kind(record.tag);
  const wchar_t *kindText = kind.GetWideCharArray();
  BSLObject *object = nullptr;
  // Without a src nothing is loaded and the object stays null, as for a folder or a resource that
  // a procedure builds later.
  if (src != nullptr && *src != 0) {
    file.NormalizePath(L'\\');
    object = LoadResourceByKind(table, kindText, id, Wide(file), options);
  }
  return RegisterResource(table, id, object, kindText, Wide(file), path, options);
}

// Registers the child tags first and runs the procedures once at the end, so a record may depend
// on one further down. A failing record does not stop the rest; the result is the last non-zero
// code.
uint32_t S3DSceneComposer::ReadAssetsElement(ResourceAssets &table,
                                             const SSystem::SXMLDocument &element,
                                             const wchar_t *assetFilePath) {
  uint32_t result = 0;
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = element.GetChildAt(i);
    if (child == nullptr || child->type != SSystem::SXMLDocument::xmlTag) continue;
    const uint32_t r = ReadAssetRecord(table, *child, assetFilePath);
    if (r != 0) result = r;
  }
  RunPendingProcedures(table);
  return result;
}

// Makes one pass over the table, then up to kProcedureRounds rounds over what was not ready. Say A
// needs B, B needs C and the table lists them in that order: the pass builds C, round 0 builds B
// and round 1 builds A. Two that need each other stay pending after the last round, and a later
// call tries them again.
void S3DSceneComposer::RunPendingProcedures(ResourceAssets &table) {
  std::vector<ResourceContainer *> retry;
  for (uint64_t i = 0; i < table.GetEntryCount(); ++i) {
    ResourceContainer *container = table.GetEntryAt(i)->container;
    if (container == nullptr || !container->procedurePending) continue;
    if (container->procedure == nullptr) {
      container->procedurePending = false;
      continue;
    }
    BSLObject *built = nullptr;
    // Any result but kNotReady is final: the object is stored, even a null one, and the flag is
    // cleared so that the procedure is not run again.
    if (container->procedure->BuildResource(built, table) == ResourceProcedure::kNotReady) {
      retry.push_back(container);
      continue;
    }
    table.SetResourceObject(container, built);
    container->procedurePending = false;
  }
  for (int round = 0; round < kProcedureRounds && !retry.empty(); ++round) {
    // Textures built in the pass or round before are bound to the materials first, as a procedure
    // of this round may wait for a finished material.
    table.materialLibrary.ResolveTextures(&table.textureLibrary);
    std::vector<ResourceContainer *> still;
    for (ResourceContainer *container : retry) {
      BSLObject *built = nullptr;
      if (container->procedure->BuildResource(built, table) == ResourceProcedure::kNotReady) {
        still.push_back(container);
        continue;
      }
      // SetResourceObject takes the object even when no entry holds the container any more.
      table.SetResourceObject(container, built);
      container->procedurePending = false;
    }
    retry.swap(still);
  }
  // Needed once more for textures the last round built, or the first pass when no round ran. The
  // forms come after it, when this call builds nothing more.
  table.materialLibrary.ResolveTextures(&table.textureLibrary);
  for (uint64_t i = 0; i < table.GetEntryCount(); ++i) {
    ResourceContainer *container = table.GetEntryAt(i)->container;
    if (container == nullptr) continue;
    if (auto *form = BSLCast<MGLBasicFormParser>(container->GetObject())) {
      form->ResolveResources(&table.textureLibrary);
    }
  }
}

// Enters a container without an object and tries its procedure at once. The caller gives the
// procedure away: it goes to the container, or is deleted here when the id finds none, so it must
// not be used after a result of 1.
uint32_t S3DSceneComposer::AddProcedureResource(const wchar_t *id, ResourceProcedure *procedure,
                                                const wchar_t *kind, const wchar_t *path,
                                                const SSystem::SXMLDocument *options) {
  auto *container = new ResourceContainer(nullptr, kind, nullptr, path, options);
  resources_->SetResource(id, container);
  resources_->RegisterSharedResource(id, nullptr);
  ResourceContainer *found = resources_->FindResource(id);
  if (found == nullptr) {
    delete procedure;
    return 1;
  }
  if (procedure == nullptr) return 0;
  procedure->AttachComposer(this);
  if (options != nullptr) procedure->ReadXML(*options);
  found->SetProcedure(procedure);
  BSLObject *built = nullptr;
  // Not being ready still counts as success: procedurePending is left alone, so that
  // RunPendingProcedures can try again.
  if (procedure->BuildResource(built, *resources_) == ResourceProcedure::kNotReady) return 0;
  resources_->SetResourceObject(found, built);
  found->procedurePending = false;
  return 0;
}

// Reads the first assets element of the first scene in another file into the table. A result of 1
// means that the file did not open, was not read within the bounds or lacks one of the two
// elements, and the table is untouched then.
uint32_t S3DSceneComposer::LoadAssetsFile(ResourceAssets &table, const wchar_t *path) {
  std::unique_ptr<SSystem::SFileInterface> file(OpenFile(path));
  if (file == nullptr) return 1;
  SSystem::SXMLDocument document;
  if (SSystem::ReadDocumentWithin(document, file.get(), kMaxSceneFileBytes, kMaxSceneParsedBytes) != 0) return 1;
  file.reset();
  const SSystem::SXMLDocument *scene = nullptr;
  for (uint32_t i = 0; i < document.GetChildCount() && scene == nullptr; ++i) {
    if (SSystem::IsXmlTag(document.GetChildAt(i), L"scene")) scene = document.GetChildAt(i);
  }
  if (scene == nullptr) return 1;
  const SSystem::SXMLDocument *assets = nullptr;
  for (uint32_t i = 0; i < scene->GetChildCount() && assets == nullptr; ++i) {
    if (SSystem::IsXmlTag(scene->GetChildAt(i), L"assets")) assets = scene->GetChildAt(i);
  }
  if (assets == nullptr) return 1;
  return ReadAssetsElement(table, *assets, path);
}

// The reverse of ReadAssetRecord, with src made relative to the base directory. Folders and
// containers with a procedure get no src, so reading them back loads no file and leaves the object
// to the procedure.
void S3DSceneComposer::WriteAssetRecord(SSystem::SXMLDocument &element, const wchar_t *id,
                                        ResourceContainer &container, ExportFileList *exports) {
  SSystem::SString source(container.source);
  source.NormalizePath(L'\\');
  SSystem::SString relative = baseDirectory_.MakeRelativePath(Wide(source), 5, L'\\');
  element.type = SSystem::SXMLDocument::xmlTag;
  element.SetTag(Wide(container.kind));
  element.SetAttrString(L"id", id != nullptr ? id : L"");
  if (!TextEquals(Wide(container.kind), L"folder") && container.procedure == nullptr) {
    if (exports != nullptr) {
      // Each of these forms alone would leave the archive's folders: keep the file name.
      if (IsUnstorablePath(relative)) {
        // For "..\art\a.png" the report names the id and the whole path, and "a.png" is what goes
        // on.
        SSystem::SString reduced = FileNamePart(relative);
        SSystem::SString message;
        SSystem::SString idText(id != nullptr ? id : L"");
        message.Format(L"リソース '%s' のパスが不正です（'%s'）", Wide(idText), Wide(relative));
        ReportError(Wide(message), nullptr, 0, nullptr);
        relative = reduced;
      }
      std::u16string units(relative.GetText() != nullptr ? relative.GetText() : u"", relative.GetLength());
      for (char16_t &c : units) {
        if (c == u'/') c = u'\\';
      }
      relative.AssignUTF16(units.c_str(), static_cast<int64_t>(units.size()));
      // The list gets the same text that is written to src below, so the record and the exported
      // file agree on the name.
      exports->Add(relative, &container);
    }
    element.SetAttrString(L"src", Wide(relative));
  }
  element.SetAttrString(L"path", Wide(container.path));
  if (!IsEmptyElement(container.options)) {
    if (SSystem::SXMLDocument *options = element.AddElement(L"options")) {
      options->CopyFrom(container.options);
      // Type and tag are set after the copy, which may have replaced them, because ReadAssetRecord
      // finds the child by its tag.
      options->type = SSystem::SXMLDocument::xmlTag;
      options->SetTag(L"options");
    }
  }
}

}  // namespace MovenaGL
