/*
 * Stores materials under ids and finds them across linked libraries. A look-up tries the library's
 * own table, then its parent, then its reference libraries, and recurses through FindIn with one
 * shared Walk that stops cycles. Searches by material and the resolving of textures go through
 * WalkOrder instead, which visits each reachable library once. XML reading adds to the table
 * through AddMaterial, and writing covers the library's own entries only.
 */
#include "scene3d/model/s3d_material_library.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_texture_library.h"
#include "system/object/s_smart_object.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DMaterialLibrary, "MovenaGL::S3DMaterialLibrary", SSystem::SObject)

namespace {

S3DMaterialLibrary *AsLibrary(const SSystem::SReference *reference) {
  SSystem::SObject *target = reference != nullptr ? reference->GetTarget() : nullptr;
  return target != nullptr
             ? static_cast<S3DMaterialLibrary *>(target->DynamicCast(&S3DMaterialLibrary::kClassRecord))
             : nullptr;
}

S3DMaterial *MaterialOf(const S3DLibraryEntry *entry) {
  return static_cast<S3DMaterial *>(S3DLibraryEntryTable::ObjectAs(entry, &S3DMaterial::kClassRecord));
}

// The libraries of a walk in visiting order: this one, then (with the parent) its parent's,
// then each reference library's, depth first, each once.
std::vector<S3DMaterialLibrary *> WalkOrder(S3DMaterialLibrary *start, bool withParents) {
  std::vector<S3DMaterialLibrary *> order;
  std::vector<S3DMaterialLibrary *> stack{start};
  while (!stack.empty()) {
    S3DMaterialLibrary *library = stack.back();
    stack.pop_back();
    if (std::find(order.begin(), order.end(), library) != order.end()) continue;
    order.push_back(library);
    // The stack hands back the last push first, so references go on in reverse and the parent
    // last. With parent P and references A and B the pushes are B, A, P, and the visits P, A, B,
    // each followed by its own links. A library pushed twice is dropped when it is popped again.
    for (size_t i = library->ReferenceLibraries.size(); i-- > 0;) {
      if (S3DMaterialLibrary *reference = AsLibrary(library->ReferenceLibraries[i].get())) stack.push_back(reference);
    }
    if (withParents) {
      if (S3DMaterialLibrary *parent = library->ParentLibrary.Get()) stack.push_back(parent);
    }
  }
  return order;
}

}  // namespace

// The (library, id) pairs a look-up has asked, and how deep it is.
class S3DMaterialLibrary::Walk {
 public:
  static constexpr uint32_t kMaxDepth = 256;
  uint32_t depth = 0;

  // Pairs are kept for the whole look-up, so two libraries that refer to each other cannot recurse
  // for ever, and a pair that failed on one path is not searched again on another. The same
  // library may still be asked for a different id, as happens once a prefix is cut off.
  bool Enter(const S3DMaterialLibrary *library, const wchar_t *id) {
    if (depth >= kMaxDepth) return false;
    std::wstring key(id != nullptr ? id : L"");
    for (const auto &[seen, seenId] : asked_) {
      if (seen == library && seenId == key) return false;
    }
    asked_.emplace_back(library, std::move(key));
    return true;
  }

 private:
  std::vector<std::pair<const S3DMaterialLibrary *, std::wstring>> asked_;
};

S3DMaterialLibrary::~S3DMaterialLibrary() {
  LibraryName.SetNull();
  ReferenceLibraries.clear();
  ParentLibrary.Detach();
  TextureLibrary.Detach();
  entries_.RemoveRange(0, entries_.GetCount());
}

int32_t S3DMaterialLibrary::AddMaterial(const wchar_t *id, S3DMaterial *material) {
  // The entry refers to a new SSmartObject around the material, whereas AddMaterialAs refers to
  // the material itself. MaterialOf reaches either through DynamicCast.
  entries_.Insert(id, new SSystem::SSmartObject(material));
  return 0;
}

int32_t S3DMaterialLibrary::AddMaterialAs(const wchar_t *id, S3DMaterial *material) {
  entries_.Insert(id, material);
  return 0;
}

S3DMaterial *S3DMaterialLibrary::GetMaterialAs(const wchar_t *id, bool ownOnly) {
  Walk walk;
  return FindIn(id, ownOnly, walk);
}

S3DMaterial *S3DMaterialLibrary::FindIn(const wchar_t *id, bool ownOnly, Walk &walk) {
  if (!walk.Enter(this, id)) return nullptr;
  // Lowers the depth again on each way out, so it counts nested calls and not libraries visited.
  struct Level {
    Walk &walk;
    explicit Level(Walk &w) : walk(w) { ++walk.depth; }
    ~Level() { --walk.depth; }
  } level(walk);
  const int64_t found = entries_.Find(id);
  if (found >= 0) {
    // An entry whose material is gone does not end the search; the parent and the references are
    // still asked.
    if (S3DMaterial *material = MaterialOf(entries_.GetAt(static_cast<uint32_t>(found)))) return material;
  }
  if (ownOnly) return nullptr;
  if (S3DMaterialLibrary *parent = ParentLibrary.Get()) {
    if (S3DMaterial *material = parent->FindIn(id, false, walk)) return material;
  }
  const std::wstring whole(id != nullptr ? id : L"");
  // Only the first # splits. "wood#oak" asks libraries named "wood" for "oak", and "a#b#c" asks
  // those named "a" for "b#c", which they split again in turn. Without a #, or with nothing before
  // it, the name is empty and each reference library is asked for the inner part.
  const size_t hash = whole.find(L'#');
  const std::wstring name = hash == std::wstring::npos ? std::wstring() : whole.substr(0, hash);
  const std::wstring inner = hash == std::wstring::npos ? whole : whole.substr(hash + 1);
  const SSystem::SString name16(name.c_str());
  for (size_t i = 0; i < ReferenceLibraries.size(); ++i) {
    S3DMaterialLibrary *library = AsLibrary(ReferenceLibraries[i].get());
    if (library == nullptr) continue;
    const SSystem::SString &libraryName = library->LibraryName;
    if (!name.empty() && (libraryName.GetLength() != name16.GetLength() ||
                          !std::equal(libraryName.GetText(), libraryName.GetText() + libraryName.GetLength(),
                                      name16.GetText()))) {
      continue;
    }
    if (S3DMaterial *material = library->FindIn(inner.c_str(), false, walk)) return material;
  }
  // The second round asks for the unsplit id, for a library that holds an id containing # or
  // reaches the named library through its own references. For an id without # these pairs were
  // asked already, and Enter refuses them at once.
  for (size_t i = 0; i < ReferenceLibraries.size(); ++i) {
    S3DMaterialLibrary *library = AsLibrary(ReferenceLibraries[i].get());
    if (library == nullptr) continue;
    if (S3DMaterial *material = library->FindIn(whole.c_str(), false, walk)) return material;
  }
  return nullptr;
}

const wchar_t *S3DMaterialLibrary::GetMaterialIdentityOf(const S3DMaterial *material) {
  for (S3DMaterialLibrary *library : WalkOrder(this, true)) {
    const int64_t found = library->entries_.IndexOfObject(material, &S3DMaterial::kClassRecord);
    if (found >= 0) return library->entries_.GetAt(static_cast<uint32_t>(found))->id.GetWideCharArray();
  }
  return nullptr;
}

int32_t S3DMaterialLibrary::RenameMaterial(const S3DMaterial *material, const wchar_t *newId) {
  const int64_t found = FindMaterial(material);
  if (found < 0) return 1;
  const auto index = static_cast<uint32_t>(found);
  // Held across the removal, so an owning wrapper outlives its old entry.
  SSystem::SSyncReference keep(entries_.GetAt(index)->reference.GetTarget());
  // The old entry goes first, because inserting an id that sorts before it would shift it away
  // from `index`. A material not in this library's own table gives 1 and changes nothing.
  entries_.RemoveRange(index, 1);
  entries_.Insert(newId, keep.GetTarget());
  keep.Detach();
  return 0;
}

// Appends a number to the original id: with "wood" and "wood1" taken the answer is "wood2", and a
// taken "wood1" is first tried as "wood11". A free id comes back unchanged. Only this library's
// table is checked, and nothing is reserved until the caller adds the material.
SSystem::SString &S3DMaterialLibrary::MakeUniqueMaterialId(SSystem::SString &id) const {
  SSystem::SString base(id);
  if (entries_.Find(base.GetWideCharArray()) < 0) return id;
  // Every id of the table can be taken, so this ends by count + 1 tries.
  for (uint64_t n = 1;; ++n) {
    SSystem::SString candidate(base);
    candidate += SSystem::SString(static_cast<int64_t>(n), 0, 10);
    if (entries_.Find(candidate.GetWideCharArray()) < 0) {
      id = std::move(candidate);
      return id;
    }
  }
}

S3DMaterial *S3DMaterialLibrary::GetMaterialAt(uint32_t index) const { return MaterialOf(entries_.GetAt(index)); }

const wchar_t *S3DMaterialLibrary::GetMaterialIdentityAt(uint32_t index) const {
  S3DLibraryEntry *entry = entries_.GetAt(index);
  return entry != nullptr && !entry->id.IsNull() ? entry->id.GetWideCharArray() : nullptr;
}

// Passing null finds the first entry that no longer holds a material.
int64_t S3DMaterialLibrary::FindMaterial(const S3DMaterial *material) const {
  return entries_.IndexOfObject(material, &S3DMaterial::kClassRecord);
}

void S3DMaterialLibrary::RemoveMaterialAs(const wchar_t *id) {
  const int64_t found = entries_.Find(id);
  // Where an id repeats, one entry goes and its equals stay.
  if (found >= 0) entries_.RemoveRange(static_cast<uint32_t>(found), 1);
}

int64_t S3DMaterialLibrary::IndexOfReference(S3DMaterialLibrary *library) const {
  for (size_t i = 0; i < ReferenceLibraries.size(); ++i) {
    // A reference whose library is gone keeps its slot and reads as null, so a null `library`
    // matches it.
    if (AsLibrary(ReferenceLibraries[i].get()) == library) return static_cast<int64_t>(i);
  }
  return -1;
}

int64_t S3DMaterialLibrary::AddReferenceLibrary(S3DMaterialLibrary *library) {
  const int64_t found = IndexOfReference(library);
  if (found >= 0) return found;
  ReferenceLibraries.push_back(std::make_unique<SSystem::SSyncReference>(library));
  return static_cast<int64_t>(ReferenceLibraries.size() - 1);
}

S3DMaterialLibrary *S3DMaterialLibrary::GetReferenceLibraryAt(uint32_t index) const {
  return index < ReferenceLibraries.size() ? AsLibrary(ReferenceLibraries[index].get()) : nullptr;
}

void S3DMaterialLibrary::DetachReferenceLibraryOf(S3DMaterialLibrary *library) {
  const int64_t found = IndexOfReference(library);
  if (found >= 0) DetachReferenceLibraryAt(static_cast<uint32_t>(found));
}

void S3DMaterialLibrary::DetachReferenceLibraryAt(uint32_t index) {
  if (index >= ReferenceLibraries.size()) return;
  // Moved out first, so the list is already shortened when the reference is destroyed at the end
  // of the function.
  std::unique_ptr<SSystem::SSyncReference> reference = std::move(ReferenceLibraries[index]);
  ReferenceLibraries.erase(ReferenceLibraries.begin() + index);
}

// Adds to what the library already holds. Only the first top-level element tagged materials is
// read; a file that cannot be read, or has no such element, gives 1.
int32_t S3DMaterialLibrary::LoadLibraryXML(const wchar_t *path, S3DTextureLibraryReferencer *textures) {
  SSystem::SXMLDocument document;
  if (document.ReadFile(path, &document, 1) != 0) return 1;
  for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *node = document.GetChildAt(i);
    if (node != nullptr && node->type == SSystem::SXMLDocument::xmlTag && node->tag.Compare(L"materials") == 0) {
      return ReadMaterialsXML(*node, textures);
    }
  }
  return 1;
}

int32_t S3DMaterialLibrary::ReadMaterialsXML(const SSystem::SXMLDocument &materials,
                                             S3DTextureLibraryReferencer *textures) {
  for (uint32_t i = 0; i < materials.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *element = materials.GetChildAt(i);
    if (element == nullptr || element->type != SSystem::SXMLDocument::xmlTag ||
        element->tag.Compare(L"material") != 0) {
      continue;
    }
    SSystem::SString id = element->GetAttrString(L"id");
    // Ids are looked up as zero-terminated text: one holding a zero is what comes before it.
    const wchar_t *text = id.IsEmpty() ? nullptr : id.GetWideCharArray();
    if (text == nullptr || *text == 0) continue;
    auto *material = new S3DMaterial;
    // The entry is made before the content is read, under the id as it stands in the file. If an
    // id repeats, both materials are kept.
    AddMaterial(text, material);
    material->ReadFromXML(*element, textures);
  }
  return 0;
}

// Elements go straight under `parent`, in id order. LoadLibraryXML finds them again only if that
// is a top-level element tagged materials. Entries whose material is gone are left out.
int32_t S3DMaterialLibrary::WriteMaterialsXML(SSystem::SXMLDocument &parent,
                                              S3DTextureLibraryReferencer *textures) const {
  for (uint32_t i = 0; i < entries_.GetCount(); ++i) {
    S3DLibraryEntry *entry = entries_.GetAt(i);
    const S3DMaterial *material = MaterialOf(entry);
    if (entry->id.IsNull() || material == nullptr) continue;
    SSystem::SXMLDocument *element = parent.AddElement(L"material");
    if (element == nullptr) return 0;
    element->SetAttrString(L"id", entry->id.GetWideCharArray());
    material->WriteToXML(*element, textures);
  }
  return 0;
}

void S3DMaterialLibrary::ResolveTextures(S3DTextureLibraryReferencer *textures) {
  for (S3DMaterialLibrary *library : WalkOrder(this, false)) {
    // A library with a texture library of its own is passed over, but its reference libraries are
    // already in the visiting order and still get their turn. Parents are not visited.
    if (library->TextureLibrary.Get() != nullptr) continue;
    for (uint32_t i = 0; i < library->entries_.GetCount(); ++i) {
      if (S3DMaterial *material = MaterialOf(library->entries_.GetAt(i))) material->ResolveTextures(textures);
    }
  }
}

}  // namespace MovenaGL
