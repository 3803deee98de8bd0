/*
 * Loads a scene from a bare XML document or an archive, saves it as XML, and serves lookups and
 * new compositions from the result. While ReadSceneXML runs, fileSource_ names the source that
 * OpenFile searches first; the earlier value goes back afterwards. Compositions and styles are
 * looked up by lower bound, so their vectors must stay sorted by id. Imported composers are asked
 * one level down only. The factory calls mark this composer as the thread's current one while the
 * manager creates the object.
 */
#include "scene3d/composer/s3d_scene_composer.h"

#include <memory>

#include "media/mgl_archive_file.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/composition/s3d_import_entry.h"
#include "system/file/s_replacing_file.h"
#include "scene3d/composer/file/s3d_scene_records.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_scenario_sub_manager.h"
#include "scene3d/composer/s3d_calmeth_source_listing.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_id_order.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_file_opener.h"
#include "system/platform/trace.h"
#include "system/string/s_string_array.h"
#include "system/string/text_encoding.h"
#include "system/xml/s_xml_document.h"
#include "system/xml/xml_parsed_bytes.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer, "MovenaGL::S3DSceneComposer", SSystem::SObject)

namespace {

constexpr uint64_t kOpenForReading = 18;

const wchar_t *WideOrNull(SSystem::SString &text) { return text.GetWideCharArray(); }

// The directory part of a path without one trailing separator.
SSystem::SString FolderOf(const wchar_t *path) {
  SSystem::SString folder = SSystem::SString(path != nullptr ? path : L"").GetFileDirectoryPart(L'\\');
  const uint32_t n = folder.GetLength();
  if (n > 0 && (folder.GetText()[n - 1] == u'\\' || folder.GetText()[n - 1] == u'/')) {
    SSystem::SString cut;
    cut.AssignUTF16(folder.GetText(), n - 1);
    return cut;
  }
  return folder;
}

// The text after the last slash or backslash.
SSystem::SString FileNameOf(const wchar_t *path) {
  // The path must not be null; OpenFile checks that before calling. "tex/a\b.png" gives "b.png",
  // and a path that ends in a separator gives an empty name.
  const wchar_t *name = path;
  for (const wchar_t *p = path; *p != 0; ++p) {
    if (*p == L'\\' || *p == L'/') name = p + 1;
  }
  return SSystem::SString(name);
}

}  // namespace

S3DSceneComposer::S3DSceneComposer(S3DCompositionManager *manager)
    : manager_(manager), resources_(std::make_unique<ResourceAssets>()) {
  resources_->SetModuleManager(new NGLSubManager(this));
}

S3DSceneComposer::~S3DSceneComposer() {
  // Scripts on other threads may look the composer up through references.
  ReleaseReferencesNow();
  // ClearScene still works on resources_, so the table is emptied here and destroyed only
  // afterwards.
  ClearScene();
  resources_.reset();
  imports_.clear();
}

void S3DSceneComposer::SetBaseDirectory(const wchar_t *directory) {
  baseDirectory_.AssignWide(directory != nullptr ? directory : L"");
}

uint32_t S3DSceneComposer::LoadFile(const wchar_t *path) {
  if (path == nullptr) return 1;
  std::unique_ptr<SSystem::SFileInterface> file(SSystem::OpenFile(path, kOpenForReading));
  if (file == nullptr) return 1;
  SSystem::SString folder = FolderOf(path);
  // The pointer comes from folder, which therefore has to outlive the read. A failed conversion is
  // passed as an empty string, whereas the archive branch of LoadStream hands ReadSceneXML a null
  // folder.
  return LoadStream(file.get(), WideOrNull(folder) != nullptr ? WideOrNull(folder) : L"");
}

// Tries the stream as an archive first and falls back to a bare XML document. An archive without
// the scene entry, or with one that cannot be read within the limits, fails with 1 and is not
// tried again as XML. The folder argument matters only for a bare document.
uint32_t S3DSceneComposer::LoadStream(SSystem::SFileInterface *file, const wchar_t *folder) {
  if (file == nullptr) return 1;
  SSystem::SFileInterface *const previousSource = fileSource_;
  const uint64_t start = file->GetPosition();
  OLBIN::MGLArchiveFile archive;
  SSystem::SXMLDocument document;
  if (archive.Open(file, false, SSystem::OpenRead, nullptr) == 0) {
    std::unique_ptr<SSystem::SFileInterface> entry(archive.OpenFile(kArchiveSceneEntry, SSystem::OpenRead));
    if (entry == nullptr) {
      archive.Close();
      return 1;
    }
    if (SSystem::ReadDocumentWithin(document, entry.get(), kMaxSceneFileBytes, kMaxSceneParsedBytes) != 0) {
      archive.Close();
      return 1;
    }
    entry.reset();
    fileSource_ = &archive;
    uint32_t result = 0;
    {
      // Scene scripts compiled during the read open their files from the archive first.
      S3DCalmethSourceListing listing(manager_, &archive);
      result = ReadSceneXML(document, nullptr);
    }
    // The archive is a local object, so fileSource_ would dangle after the return if it were not
    // put back here.
    fileSource_ = previousSource;
    archive.Close();
    return result;
  }
  archive.Close();
  // The archive attempt may have moved the position. A scene that begins at byte 100 of the stream
  // has to be read from 100 again, not from 0.
  file->Seek(static_cast<int64_t>(start), 0);
  if (SSystem::ReadDocumentWithin(document, file, kMaxSceneFileBytes, kMaxSceneParsedBytes) != 0) return 1;
  // A source that is already set stays in force, so a bare document read during another load goes
  // on finding its files there.
  if (fileSource_ == nullptr) fileSource_ = file;
  uint32_t result = 0;
  {
    S3DCalmethSourceListing listing(manager_, file);
    result = ReadSceneXML(document, folder);
  }
  fileSource_ = previousSource;
  return result;
}

uint32_t S3DSceneComposer::SaveFile(const wchar_t *path) {
  if (path == nullptr) return 1;
  // Written beside the target and renamed over it, so a failed save keeps the previous copy.
  SSystem::SReplacingFile file(SSystem::SReplacingFile::ResolveTarget(path));
  if (!file.IsOpen()) return 1;
  SSystem::SString folder = FolderOf(path);
  folder.NormalizePath(L'\\');
  const uint32_t result = SaveStream(&file, WideOrNull(folder) != nullptr ? WideOrNull(folder) : L"");
  // Returning before Commit means the rename does not happen and the target stays as it was.
  if (result != 0) return result;
  return file.Commit() ? 0 : 1;
}

uint32_t S3DSceneComposer::SaveStream(SSystem::SFileInterface *file, const wchar_t *folder) {
  if (file == nullptr) return 1;
  SSystem::SXMLDocument element;
  // The whole tree is built before a byte goes out, so a scene that cannot be turned into XML
  // leaves the file unwritten.
  const uint32_t result = WriteSceneXML(element, folder, nullptr);
  if (result != 0) return result;
  return element.WriteDocument(file, 0, SSystem::kEncodingUTF8) != 0 ? 1 : 0;
}

// Drops the scene's content but keeps the manager, base directory, file source and use count.
// Results of FindStyle and FindCompositionInfo must not be relied on past this call, because the
// records that hold them are destroyed.
void S3DSceneComposer::ClearScene() {
  if (resources_ != nullptr) resources_->Clear();
  styles_.clear();
  compositions_.clear();
  imports_.clear();
}

uint32_t S3DSceneComposer::RegisterOwnResource(const wchar_t *id, BSLObject *object,
                                               const wchar_t *kind, const wchar_t *source,
                                               const wchar_t *path,
                                               const SSystem::SXMLDocument *options) {
  return RegisterResource(*resources_, id, object, kind, source, path, options);
}

// This scene's own compositions win over imported ones. Imports are asked in the order of
// imports_, so when two of them define the id, the earlier one answers.
S3DSceneComposer::CompositionInfo *S3DSceneComposer::FindCompositionInfo(const wchar_t *id,
                                                                        bool searchImports) {
  const SSystem::SString key = ComposerId(id);
  bool found = false;
  const uint64_t at = LowerBoundComposerId(
      compositions_.size(), key,
      [this](uint64_t i) -> const SSystem::SString & { return compositions_[i]->id; }, found);
  // Without a match, at is only an insertion point and may equal the size, so found has to be
  // tested before indexing.
  if (found) return compositions_[at]->info.get();
  if (!searchImports) return nullptr;
  for (const auto &import : imports_) {
    if (import->composer == nullptr || import->composer == this) continue;
    // Passing false keeps the search one level deep, so scenes that import each other cannot
    // recurse without end.
    if (CompositionInfo *info = import->composer->FindCompositionInfo(id, false)) return info;
  }
  return nullptr;
}

// Appends to what the list already holds. An id defined both here and in an import is added from
// both; nothing here filters it.
void S3DSceneComposer::ListCompositionIDs(SSystem::SStringArray &list, bool includeImports) {
  for (const auto &record : compositions_) list.AddCopy(record->id);
  if (!includeImports) return;
  for (const auto &import : imports_) {
    if (import->composer != nullptr && import->composer != this) {
      import->composer->ListCompositionIDs(list, false);
    }
  }
}

const SSystem::SXMLDocument *S3DSceneComposer::FindStyle(const wchar_t *id) const {
  const SSystem::SString key = ComposerId(id);
  bool found = false;
  const uint64_t at = LowerBoundComposerId(
      styles_.size(), key, [this](uint64_t i) -> const SSystem::SString & { return styles_[i]->id; },
      found);
  return found ? styles_[at]->element.get() : nullptr;
}

S3DSceneComposer::Composition *S3DSceneComposer::CreateComposition(CompositionInfo *descriptor,
                                                                  Composition *parent, int32_t value) {
  uint32_t depth = 0;
  // Counts the parent chain: if kMaxNesting were 4, a chain of three would pass and one of four
  // would return null. Refusing before the construction leaves nothing to undo.
  for (Composition *up = parent; up != nullptr; up = up->GetParentComposition()) {
    // A composition never contains itself, and nesting is bounded.
    if (up->GetDescriptor() == descriptor || ++depth >= Composition::kMaxNesting) return nullptr;
  }
  // Held by the unique_ptr until the release at the end, so an exception in the steps between
  // frees the half-built composition.
  auto composition = std::make_unique<Composition>(this, parent, descriptor, value);
  if (descriptor != nullptr) {
    composition->ReadXML(this, composition.get(), composition.get(), descriptor->space);
  }
  // Subsystems that keep state in their sequence-flag queries rely on this pass.
  composition->CollectSequenceFlags(0, 2);
  // Comes last, once the items have been read and the flag pass has run; only then does the caller
  // get the composition.
  composition->ApplyInitialState();
  return composition.release();
}

// Files, factories and messages.

S3DSceneComposer *S3DSceneComposer::NewComposer() {
  // Without a manager the new composer has none either, so its CreateItemSerializer and
  // CreateController return null.
  return manager_ != nullptr ? manager_->CreateComposer() : new S3DSceneComposer(nullptr);
}

SSystem::SFileInterface *S3DSceneComposer::OpenThroughSystem(const wchar_t *path) {
  // The environment, the default opener, then a plain file only inside the host's folders.
  return SSystem::OpenFile(path, kOpenForReading);
}

// The first place that opens wins. For "tex\a.png" the full path is tried in the current source,
// under the base directory and through the system, then plain "a.png" in the source and through
// the system.
SSystem::SFileInterface *S3DSceneComposer::OpenFile(const wchar_t *path) {
  if (path == nullptr || *path == 0) return nullptr;
  if (fileSource_ != nullptr) {
    if (SSystem::SFileInterface *file = fileSource_->OpenFile(path, kOpenForReading)) return file;
  }
  SSystem::SString combined = baseDirectory_.CombinePath(path, L'\\');
  if (const wchar_t *wide = combined.GetWideCharArray()) {
    if (SSystem::SFileInterface *file = OpenThroughSystem(wide)) return file;
  }
  if (SSystem::SFileInterface *file = OpenThroughSystem(path)) return file;
  // The bare name is left until last because a file of the same name from another folder could
  // otherwise be taken ahead of the exact path.
  SSystem::SString name = FileNameOf(path);
  const wchar_t *nameText = name.GetWideCharArray();
  if (nameText == nullptr) return nullptr;
  if (fileSource_ != nullptr) {
    if (SSystem::SFileInterface *file = fileSource_->OpenFile(nameText, kOpenForReading)) return file;
  }
  return OpenThroughSystem(nameText);
}

namespace {

// One per thread, so creations running on different threads do not see each other's composer.
thread_local S3DSceneComposer *currentComposer = nullptr;

// Makes a composer current around a creation and puts the previous one back, also when the
// creator throws.
class CurrentComposerScope {
 public:
  // Scopes nest: if composer A's creation makes composer B create something, B is current for the
  // inner call and A again after it.
  explicit CurrentComposerScope(S3DSceneComposer *composer) : saved_(currentComposer) { currentComposer = composer; }
  ~CurrentComposerScope() { currentComposer = saved_; }
  // A copy would write the saved composer back a second time, when another one may be current.
  CurrentComposerScope(const CurrentComposerScope &) = delete;
  CurrentComposerScope &operator=(const CurrentComposerScope &) = delete;

 private:
  S3DSceneComposer *saved_;
};

}  // namespace

S3DSceneComposer *GetCurrentSceneComposer() { return currentComposer; }

S3DSceneComposer::ItemSerializer *S3DSceneComposer::CreateItemSerializer(const wchar_t *classId) {
  if (manager_ == nullptr) return nullptr;
  // CreateItem receives just the class id, so code that runs inside the creation finds this
  // composer through GetCurrentSceneComposer.
  CurrentComposerScope scope(this);
  return manager_->CreateItem(classId);
}

S3DSceneComposer::Controller *S3DSceneComposer::CreateController(const wchar_t *classId) {
  if (manager_ == nullptr) return nullptr;
  CurrentComposerScope scope(this);
  return manager_->CreateController(classId);
}

// Empty but virtual, so a derived composer can show the messages. The loaders below return null
// after reporting, whatever an override does.
void S3DSceneComposer::ReportError(const wchar_t *, const wchar_t *, int64_t, const wchar_t *) {}

void S3DSceneComposer::TraceMessage(const wchar_t *message) {
  SSystem::SString text(message != nullptr ? message : L"");
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  // The text is passed as an argument and not as the format, so a "%" in a message is printed as
  // it stands.
  SSystem::Trace("%s", utf8 != nullptr ? utf8 : "");
}

BSLObject *S3DSceneComposer::LoadBinaryResource(ResourceAssets &, const wchar_t *,
                                                const wchar_t *file, const SSystem::SXMLDocument *) {
  // OpenFile brings its whole search order with it. A null or empty name fails there too, and the
  // message then holds the suffix alone.
  std::unique_ptr<SSystem::SFileInterface> stream(OpenFile(file));
  if (stream == nullptr) {
    SSystem::SString message(file != nullptr ? file : L"");
    message += L" : 開けませんでした";
    ReportError(message.GetWideCharArray(), nullptr, 0, nullptr);
    return nullptr;
  }
  auto *buffer = new SSystem::SByteBuffer();
  buffer->LoadFromFile(stream.get(), -1);
  // Nothing here keeps a pointer to the buffer, so the caller has to take it over.
  return static_cast<BSLObject *>(buffer->DynamicCast(&BSLObject::kClassRecord));
}

// Opens no file and returns null for every kind; the report is its only effect.
BSLObject *S3DSceneComposer::LoadUnknownResource(ResourceAssets &, const wchar_t *kind,
                                                 const wchar_t *, const SSystem::SXMLDocument *) {
  SSystem::SString message(kind != nullptr ? kind : L"");
  message += L" : 未定義のアセット種別です";
  ReportError(message.GetWideCharArray(), nullptr, 0, nullptr);
  return nullptr;
}

}  // namespace MovenaGL
