/*
 * Keeps the resources of a scene under their ids and answers lookups by id, by container and by
 * object. The entries stay sorted by composer id, which the binary searches in FindOwn and
 * SetResource rely on, and a lookup that fails in the table goes on through its linked tables.
 * Objects set through SetResourceObject are also published in the table's shared texture, material
 * and pose libraries, and withdrawn before they are replaced. The list functions walk linked
 * tables and libraries with a set of visited addresses, so loops end and nothing is listed twice
 * by way of two links.
 */
#include "scene3d/composer/resource/s3d_resource_assets.h"

#include "scene3d/composer/resource/s3d_scenario_sub_manager.h"

#include <algorithm>
#include <unordered_set>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/movie/mgl_media_player.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "scene3d/composer/resource/s3d_user_shader.h"
#include "scene3d/composer/s3d_id_order.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/file/s_byte_buffer.h"
#include "system/object/s_smart_object.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ResourceAssets,
                            "MovenaGL::S3DSceneComposer::ResourceAssets", BSLObject)

const wchar_t *const S3DSceneComposer::ResourceAssets::kKindNames[kKindCount] = {
    L"folder",     L"image",          L"audio",     L"movie",          L"model",
    L"pose_lib",   L"material_lib",   L"shader_def", L"basic_form",    L"script_calmeth",
    L"script_sellundra", L"binary",   L"script_sorvath"};

S3DSceneComposer::ResourceAssets::~ResourceAssets() {
  // Module holds release through the module manager, so it goes last.
  Clear();
  delete moduleManager_;
}

// The table owns the manager and deletes the previous one. Passing the current manager again
// changes nothing, as it would otherwise be deleted and then kept.
void S3DSceneComposer::ResourceAssets::SetModuleManager(NGLSubManager *manager) {
  if (manager == moduleManager_) return;
  delete moduleManager_;
  moduleManager_ = manager;
}

// Empties the table but leaves it usable: the module manager is only cleared, not deleted. Linked
// tables are merely forgotten, since this table does not own them. The shared libraries lose their
// own entries, their parent and their references.
void S3DSceneComposer::ResourceAssets::Clear() {
  RemoveResourceRange(0, entries_.size());
  linked_.clear();
  if (moduleManager_ != nullptr) {
    moduleManager_->RemoveAllModules();
    moduleManager_->ClearLinkedManagers();
  }
  poseLibrary.RemovePoseRange(0, poseLibrary.GetPoseCount());
  poseLibrary.SetParentLibrary(nullptr);
  poseLibrary.DetachAllReferenceLibraries();
  textureLibrary.GetEntries().RemoveRange(0, textureLibrary.GetEntries().GetCount());
  textureLibrary.SetParentLibrary(nullptr);
  // Always detaches the first reference, as the rest move up; the loop ends because each pass
  // lowers the count.
  while (textureLibrary.GetReferenceLibraryCount() > 0) {
    textureLibrary.DetachReferenceLibraryOf(textureLibrary.GetReferenceLibraryAt(0));
  }
  materialLibrary.RemoveAllMaterials();
  materialLibrary.SetParentLibrary(nullptr);
  materialLibrary.DetachAllReferenceLibraries();
}

// Searches this table only. The id goes through ComposerId first, just as in SetResource, so that
// both compare the same form of key.
S3DSceneComposer::ResourceContainer *S3DSceneComposer::ResourceAssets::FindOwn(
    const wchar_t *id) const {
  const SSystem::SString key = ComposerId(id);
  bool found = false;
  const uint64_t at = LowerBoundComposerId(
      entries_.size(), key, [this](uint64_t i) -> const SSystem::SString & { return entries_[i].id; },
      found);
  return found ? entries_[at].container : nullptr;
}

// Own entries win over linked ones, and the linked tables are searched depth first in the order of
// their links. Null links and a link to the table itself are skipped.
S3DSceneComposer::ResourceContainer *S3DSceneComposer::ResourceAssets::FindResource(
    const wchar_t *id) {
  if (ResourceContainer *own = FindOwn(id)) return own;
  for (ResourceAssets *table : linked_) {
    if (table == nullptr || table == this) continue;
    if (ResourceContainer *found = table->FindResource(id)) return found;
  }
  return nullptr;
}

// The id is resolved before the class is checked. If this table holds "logo" as audio and a linked
// table holds "logo" as an image, GetImage finds the audio entry and returns null without looking
// further.
template <class T>
T *S3DSceneComposer::ResourceAssets::GetAs(const wchar_t *id) {
  ResourceContainer *container = FindResource(id);
  if (container == nullptr) return nullptr;
  return BSLCast<T>(container->GetObject());
}

S3DModelBuffer *S3DSceneComposer::ResourceAssets::GetModel(const wchar_t *id) {
  return GetAs<S3DModelBuffer>(id);
}
MGLImageObject *S3DSceneComposer::ResourceAssets::GetImage(const wchar_t *id) {
  return GetAs<MGLImageObject>(id);
}
MGLAudioPlayer *S3DSceneComposer::ResourceAssets::GetAudio(const wchar_t *id) {
  return GetAs<MGLAudioPlayer>(id);
}
MGLMediaPlayer *S3DSceneComposer::ResourceAssets::GetMovie(const wchar_t *id) {
  return GetAs<MGLMediaPlayer>(id);
}
S3DModelPoseLibrary *S3DSceneComposer::ResourceAssets::GetPoseLibrary(const wchar_t *id) {
  return GetAs<S3DModelPoseLibrary>(id);
}
S3DMaterialLibrary *S3DSceneComposer::ResourceAssets::GetMaterialLibrary(const wchar_t *id) {
  return GetAs<S3DMaterialLibrary>(id);
}
S3DSceneComposer::UserShader *S3DSceneComposer::ResourceAssets::GetUserShader(const wchar_t *id) {
  return GetAs<UserShader>(id);
}
MGLBasicFormParser *S3DSceneComposer::ResourceAssets::GetBasicForm(const wchar_t *id) {
  return GetAs<MGLBasicFormParser>(id);
}
SSystem::SByteBuffer *S3DSceneComposer::ResourceAssets::GetBinary(const wchar_t *id) {
  return GetAs<SSystem::SByteBuffer>(id);
}

// The entries are sorted by id and not by container, so this is a linear search. The returned text
// belongs to the entry, so it must not be kept across changes to the table.
const wchar_t *S3DSceneComposer::ResourceAssets::GetResourceID(const ResourceContainer *container) {
  for (Entry &entry : entries_) {
    if (entry.container == container) return entry.id.GetWideCharArray();
  }
  for (ResourceAssets *table : linked_) {
    if (table == nullptr || table == this) continue;
    if (const wchar_t *id = table->GetResourceID(container)) return id;
  }
  return nullptr;
}

const wchar_t *S3DSceneComposer::ResourceAssets::GetResourceIDOf(BSLObject *object) {
  if (object == nullptr) return nullptr;
  const BSLClassRecord *cls = object->GetRuntimeClass();
  // One object can have several base addresses, so plain pointers may differ for the same object.
  // Both sides are cast to the object's own runtime class, and the resulting addresses are
  // compared.
  void *wanted = object->DynamicCast(cls);
  for (Entry &entry : entries_) {
    BSLObject *target = entry.container != nullptr ? entry.container->GetObject() : nullptr;
    if (target != nullptr && target->DynamicCast(cls) == wanted) return entry.id.GetWideCharArray();
  }
  for (ResourceAssets *table : linked_) {
    if (table == nullptr || table == this) continue;
    if (const wchar_t *id = table->GetResourceIDOf(object)) return id;
  }
  return nullptr;
}

// Makes the object's content reachable through the table's shared libraries; the first matching
// class decides how. An image is added under its id, while pose and material libraries become
// references, except the table's own, which would refer to themselves. UnregisterSharedResource
// undoes each case, so a change here needs its counterpart there.
void S3DSceneComposer::ResourceAssets::RegisterSharedResource(const wchar_t *id, BSLObject *object) {
  if (object == nullptr) return;
  if (auto *image = BSLCast<MGLImageObject>(object)) {
    textureLibrary.AddTextureAs(id != nullptr ? id : L"", image);
  } else if (auto *poses = BSLCast<S3DModelPoseLibrary>(object)) {
    if (poses != &poseLibrary) poseLibrary.AddReferenceLibrary(poses);
  } else if (auto *materials = BSLCast<S3DMaterialLibrary>(object)) {
    if (materials != &materialLibrary) materialLibrary.AddReferenceLibrary(materials);
  } else if (auto *model = BSLCast<S3DModelBuffer>(object)) {
    // A model that shares its data is represented by its source, so the source's libraries get
    // linked and named.
    if (model->sharedSource != nullptr) model = model->sharedSource;
    const wchar_t *prefix = id != nullptr ? id : L"";
    // The resource id becomes the name of the model's three libraries. The name lists put it in
    // front, so texture "face" of model "hero" appears as "hero#face".
    model->textureLibrary.SetLibraryName(prefix);
    model->materialLibrary.LibraryName.AssignWide(prefix);
    model->poseLibrary.name.AssignWide(prefix);
    textureLibrary.AddReferenceLibrary(&model->textureLibrary);
    materialLibrary.AddReferenceLibrary(&model->materialLibrary);
    // Poses link the other way round from textures and materials: the model's library takes the
    // table's as its parent. Any earlier parent is dropped first.
    if (model->poseLibrary.GetParentLibrary() != &poseLibrary) {
      model->poseLibrary.SetParentLibrary(nullptr);
      model->poseLibrary.SetParentLibrary(&poseLibrary);
    }
  }
}

// Takes back what RegisterSharedResource did and needs the same id, because an image is found by
// its id and not by its address. An image that is not there is ignored.
void S3DSceneComposer::ResourceAssets::UnregisterSharedResource(const wchar_t *id,
                                                               BSLObject *object) {
  if (object == nullptr) return;
  if (BSLCast<MGLImageObject>(object) != nullptr) {
    const int64_t at = textureLibrary.GetEntries().Find(id != nullptr ? id : L"");
    if (at >= 0) textureLibrary.GetEntries().RemoveRange(static_cast<uint32_t>(at), 1);
  } else if (auto *poses = BSLCast<S3DModelPoseLibrary>(object)) {
    poseLibrary.DetachReferenceLibraryOf(poses);
  } else if (auto *materials = BSLCast<S3DMaterialLibrary>(object)) {
    materialLibrary.DetachReferenceLibraryOf(materials);
  } else if (auto *model = BSLCast<S3DModelBuffer>(object)) {
    // The same redirection as when registering, so the libraries detached are the ones that were
    // attached.
    if (model->sharedSource != nullptr) model = model->sharedSource;
    textureLibrary.DetachReferenceLibraryOf(&model->textureLibrary);
    materialLibrary.DetachReferenceLibraryOf(&model->materialLibrary);
    if (model->poseLibrary.GetParentLibrary() != nullptr) model->poseLibrary.SetParentLibrary(nullptr);
  }
}

// The table takes ownership of the container. An existing id keeps its entry and the old container
// is deleted, unless it is the same one. A new id is inserted at the position the search gives,
// which keeps the entries sorted. The shared libraries are not touched here.
void S3DSceneComposer::ResourceAssets::SetResource(const wchar_t *id, ResourceContainer *container) {
  const SSystem::SString key = ComposerId(id);
  bool found = false;
  const uint64_t at = LowerBoundComposerId(
      entries_.size(), key, [this](uint64_t i) -> const SSystem::SString & { return entries_[i].id; },
      found);
  if (found) {
    ResourceContainer *old = entries_[at].container;
    entries_[at].container = container;
    if (old != container) delete old;
    return;
  }
  Entry entry;
  entry.id = key;
  entry.container = container;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

// Looks at this table's own entries only. The pointer becomes invalid when entries are inserted or
// removed.
S3DSceneComposer::ResourceAssets::Entry *S3DSceneComposer::ResourceAssets::FindEntryOf(
    const ResourceContainer *container) {
  for (Entry &entry : entries_) {
    if (entry.container == container) return &entry;
  }
  return nullptr;
}

// Replaces the object in a container of this table. The old object is withdrawn from the shared
// libraries before the attach, because the attach may destroy it, and the new one is published
// afterwards. A null object still replaces the old one and publishes nothing.
void S3DSceneComposer::ResourceAssets::SetResourceObject(ResourceContainer *container,
                                                         BSLObject *object) {
  Entry *entry = container != nullptr ? FindEntryOf(container) : nullptr;
  if (entry == nullptr) {
    delete object;  // the table takes every object handed to it
    return;
  }
  const wchar_t *id = entry->id.GetWideCharArray();
  UnregisterSharedResource(id, container->GetObject());
  // The old smart object is released by the attach; a user still holding it keeps it alive.
  container->Attach(new SSystem::SSmartObject(object));
  RegisterSharedResource(id, object);
}

void S3DSceneComposer::ResourceAssets::RemoveResourceRange(uint64_t index, uint64_t count) {
  if (index >= entries_.size()) return;
  // The count is compared with what is left instead of adding first, so a huge count cannot
  // overflow. With 5 entries, index 3 and count 10, end becomes 5 and entries 3 and 4 go.
  const uint64_t end = count > entries_.size() - index ? entries_.size() : index + count;
  for (uint64_t i = index; i < end; ++i) {
    delete entries_[i].container;
    // The entries stay in the table until the erase below, so the pointer is cleared to leave none
    // to a deleted container while the next ones are deleted.
    entries_[i].container = nullptr;
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index),
                 entries_.begin() + static_cast<std::ptrdiff_t>(end));
}

// Lists.

namespace {

using Visited = std::unordered_set<const void *>;

// Gives "hero#face" for prefix "hero" and name "face", and just "face" without a prefix. A null
// name counts as empty.
void AppendPrefixed(SSystem::SStringArray &list, const SSystem::SString &prefix, const wchar_t *name) {
  SSystem::SString text;
  if (!prefix.IsEmpty()) {
    text = prefix;
    text += L"#";
  }
  text += name != nullptr ? name : L"";
  list.AddCopy(text);
}

// Adds the ids of the entries whose object is of the class; containers without an object are
// passed over. A table already in the visited set returns at once, which ends link loops.
void TableIdsOfClass(S3DSceneComposer::ResourceAssets &table, SSystem::SStringArray &list,
                     const BSLClassRecord *cls, bool recurse, Visited &visited) {
  if (!visited.insert(&table).second) return;
  for (uint64_t i = 0; i < table.GetEntryCount(); ++i) {
    const auto *entry = table.GetEntryAt(i);
    BSLObject *object = entry->container != nullptr ? entry->container->GetObject() : nullptr;
    if (object != nullptr && object->IsKindOf(cls)) list.AddCopy(entry->id);
  }
  if (!recurse) return;
  for (uint64_t i = 0; i < table.GetLinkedTableCount(); ++i) {
    if (auto *linked = table.GetLinkedTableAt(i)) TableIdsOfClass(*linked, list, cls, true, visited);
  }
}

// Walks like TableIdsOfClass but compares the kind text of the container, so resources without an
// object are listed too. Text and length must both agree.
void TableIdsOfKind(S3DSceneComposer::ResourceAssets &table, SSystem::SStringArray &list,
                    const wchar_t *kind, bool recurse, Visited &visited) {
  if (!visited.insert(&table).second) return;
  for (uint64_t i = 0; i < table.GetEntryCount(); ++i) {
    const auto *entry = table.GetEntryAt(i);
    if (entry->container != nullptr && entry->container->kind.Compare(kind) == 0 &&
        entry->container->kind.GetLength() == SSystem::WideTextLength(kind)) {
      list.AddCopy(entry->id);
    }
  }
  if (!recurse) return;
  for (uint64_t i = 0; i < table.GetLinkedTableCount(); ++i) {
    if (auto *linked = table.GetLinkedTableAt(i)) TableIdsOfKind(*linked, list, kind, true, visited);
  }
}

// Lists the library's own entries, then its parent, then its references, each with the name of the
// library that holds it. The parent and the references can lead back here, which the visited set
// stops.
void TextureNames(SSystem::SStringArray &list, S3DTextureLibrary &library, Visited &visited) {
  if (!visited.insert(&library).second) return;
  // The library's own entries: its count operation walks the linked libraries too.
  const MovenaGL::S3DLibraryEntryTable &entries = library.GetEntries();
  for (uint32_t i = 0; i < entries.GetCount(); ++i) {
    SSystem::SString id(entries.GetAt(i)->id);
    AppendPrefixed(list, library.GetLibraryName(), id.GetWideCharArray());
  }
  if (S3DTextureLibrary *base = library.GetParentLibrary()) TextureNames(list, *base, visited);
  for (uint32_t i = 0; i < library.GetReferenceLibraryCount(); ++i) {
    if (S3DTextureLibrary *ref = library.GetReferenceLibraryAt(i)) TextureNames(list, *ref, visited);
  }
}

void MaterialNames(SSystem::SStringArray &list, S3DMaterialLibrary &library, Visited &visited) {
  if (!visited.insert(&library).second) return;
  for (uint32_t i = 0; i < library.GetMaterialCount(); ++i) {
    AppendPrefixed(list, library.LibraryName, library.GetMaterialIdentityAt(i));
  }
  if (S3DMaterialLibrary *base = library.GetParentLibrary()) MaterialNames(list, *base, visited);
  for (uint32_t i = 0; i < library.GetReferenceLibraryCount(); ++i) {
    if (S3DMaterialLibrary *ref = library.GetReferenceLibraryAt(i)) MaterialNames(list, *ref, visited);
  }
}

// Follows the parent as well as the references. Model libraries have the table's library as their
// parent, so listing from a model also brings in the shared poses.
void PoseNames(SSystem::SStringArray &list, const S3DModelPoseLibrary &library, Visited &visited) {
  if (!visited.insert(&library).second) return;
  for (uint32_t i = 0; i < library.GetPoseCount(); ++i) {
    const S3DModelPoseLibrary::Entry *entry = library.GetEntryAt(i);
    SSystem::SString id(entry->id);
    AppendPrefixed(list, library.name, id.GetWideCharArray());
  }
  if (S3DModelPoseLibrary *base = library.GetParentLibrary()) PoseNames(list, *base, visited);
  for (uint32_t i = 0; i < library.GetReferenceLibraryCount(); ++i) {
    if (S3DModelPoseLibrary *ref = library.GetReferenceLibraryAt(i)) PoseNames(list, *ref, visited);
  }
}

// Strict ordering by composer id for the sorts below; a null item counts as an empty text. Equal
// ids are neither before nor after each other, which SortStringList uses to find duplicates.
bool TextBefore(const SSystem::SString *a, const SSystem::SString *b) {
  static const SSystem::SString empty;
  return CompareComposerIds(a != nullptr ? *a : empty, b != nullptr ? *b : empty) < 0;
}

}  // namespace

// Appends to the list without clearing it. Each call starts with a fresh visited set, and without
// recurse only the given table is read.
void S3DSceneComposer::ListResourceIDsOfClass(ResourceAssets &table, SSystem::SStringArray &list,
                                              const BSLClassRecord *cls, bool recurse) {
  Visited visited;
  TableIdsOfClass(table, list, cls, recurse, visited);
}

void S3DSceneComposer::ListResourceIDsOfKind(ResourceAssets &table, SSystem::SStringArray &list,
                                             uint32_t kind, bool recurse) {
  // The kind indexes kKindNames, so a number past its end adds nothing.
  if (kind >= ResourceAssets::kKindCount) return;
  Visited visited;
  TableIdsOfKind(table, list, ResourceAssets::kKindNames[kind], recurse, visited);
}

void S3DSceneComposer::ListObjectEntryNames(SSystem::SStringArray &list, S3DTextureLibrary &library) {
  Visited visited;
  TextureNames(list, library, visited);
}

void S3DSceneComposer::ListMaterialNames(SSystem::SStringArray &list, S3DMaterialLibrary &library) {
  Visited visited;
  MaterialNames(list, library, visited);
}

void S3DSceneComposer::ListPoseIDs(SSystem::SStringArray &list, const S3DModelPoseLibrary &library) {
  Visited visited;
  PoseNames(list, library, visited);
}

// Sorts the whole list, including items that were in it before the call. Duplicates stay, unlike
// in SortStringList.
void S3DSceneComposer::ListSortedTextureNames(ResourceAssets &table, SSystem::SStringArray &list) {
  ListObjectEntryNames(list, table.textureLibrary);
  SSystem::SString **items = list.GetData();
  std::stable_sort(items, items + list.GetLength(), TextBefore);
}

void S3DSceneComposer::SortStringList(SSystem::SStringArray &list) {
  SSystem::SString **items = list.GetData();
  const uint32_t n = list.GetLength();
  // The sort brings equal ids next to each other, so comparing with the last kept item is enough
  // to find duplicates. Being stable, it lets the earliest of several equal items survive.
  std::stable_sort(items, items + n, TextBefore);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (kept > 0 && !TextBefore(items[kept - 1], items[i])) {
      delete items[i];
      items[i] = nullptr;
      continue;
    }
    items[kept++] = items[i];
  }
  // Items moved down are still pointed to from their old slots. For a, a, b the second a is
  // deleted and b moves to slot 1, while slot 2 still holds b as well. Clearing the tail leaves
  // one pointer to each text before the list is shortened.
  for (uint32_t i = kept; i < n; ++i) items[i] = nullptr;
  list.SetLength(kept);
}

// Gathers the image memories behind an id: first the sources of its procedure, if it has an image
// procedure, then the frames of the image itself. A pending procedure or source gives kNotReady,
// and the list may then already hold part of the sources. An id without an image adds no frames
// and returns 0.
uint32_t S3DSceneComposer::CollectImageFrames(ResourceAssets &table,
                                              std::vector<MGLImageMemory *> &list,
                                              const wchar_t *id) {
  ResourceContainer *container = table.FindResource(id);
  if (container != nullptr && container->procedurePending) return ResourceProcedure::kNotReady;
  if (container != nullptr) {
    if (auto *images = BSLCast<ImageRsrcProcedure>(container->procedure)) {
      if (images->CollectSourceMemories(table, list) == ResourceProcedure::kNotReady) {
        return ResourceProcedure::kNotReady;
      }
    }
  }
  MGLImageObject *image = table.GetImage(id);
  if (image == nullptr) return 0;
  int32_t side = 0;
  // GetImageMemory is read after selecting each frame in turn, so the caller's selection is
  // remembered here and restored after the loop.
  const int64_t selected = image->GetSelectedFrame(&side);
  const uint32_t frames = image->GetFrameCount();
  for (uint32_t f = 0; f < frames; ++f) {
    image->SelectFrame(f, 0);
    list.push_back(image->GetImageMemory());
  }
  image->SelectFrame(selected, side);
  return 0;
}

}  // namespace MovenaGL
