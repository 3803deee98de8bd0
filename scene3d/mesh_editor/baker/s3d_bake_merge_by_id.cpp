#include "scene3d/mesh_editor/baker/s3d_bake_merge_by_id.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/mesh_editor/baker/s3d_bake_tables.h"
#include "scene3d/model/s3d_model_buffer.h"

namespace MovenaGL {

namespace {

std::wstring TextAfterMark(const wchar_t *id) {
  const wchar_t *at = id != nullptr ? std::wcschr(id, L'@') : nullptr;
  return at != nullptr ? std::wstring(at + 1) : std::wstring();
}

bool HasMark(const wchar_t *id) { return id != nullptr && *id != 0 && std::wcschr(id, L'@') != nullptr; }

std::wstring GroupId(const S3DModelNameTable<S3DModelBuffer::GroupRecord>::Entry &entry) {
  const wchar_t *chars = const_cast<SSystem::SString &>(entry.name).GetWideCharArray();
  return chars != nullptr ? std::wstring(chars) : std::wstring();
}

// Materials with a marked id by the text after the mark, as (id, material) when they were filed.
// Entries go stale when a material is renamed or absorbed; a look-up checks each against the
// library, so every pass over a suffix costs its own members, not the whole library.
class MaterialSuffixIndex {
 public:
  void Add(const wchar_t *id, const S3DMaterial *material) {
    if (material != nullptr && HasMark(id)) bySuffix_[TextAfterMark(id)].emplace_back(id, material);
  }
  // The materials filed under the suffix that still sit in the library past index `after`,
  // in library order. Stale entries are dropped on the way.
  std::vector<S3DMaterial *> Later(S3DMaterialLibrary &library, const std::wstring &suffix, uint32_t after) {
    std::vector<std::pair<uint32_t, S3DMaterial *>> found;
    auto it = bySuffix_.find(suffix);
    if (it == bySuffix_.end()) return {};
    auto &entries = it->second;
    size_t kept = 0;
    for (auto &entry : entries) {
      const int64_t at = library.GetEntries().Find(entry.first.c_str());
      S3DMaterial *material = at >= 0 ? library.GetMaterialAt(static_cast<uint32_t>(at)) : nullptr;
      if (material == nullptr || material != entry.second) continue;
      if (static_cast<uint32_t>(at) > after) found.emplace_back(static_cast<uint32_t>(at), material);
      entries[kept++] = std::move(entry);
    }
    entries.resize(kept);
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<S3DMaterial *> out;
    out.reserve(found.size());
    for (const auto &[index, material] : found) out.push_back(material);
    return out;
  }

 private:
  std::unordered_map<std::wstring, std::vector<std::pair<std::wstring, const S3DMaterial *>>> bySuffix_;
};

}  // namespace

void BakeMergeMaterialsById(S3DModelBuffer &model) {
  S3DModelBuffer &owner = BakeLibraryModel(model);
  S3DMaterialLibrary &library = owner.materialLibrary;
  MaterialSuffixIndex index;
  for (uint32_t i = 0; i < library.GetMaterialCount(); ++i)
    index.Add(library.GetMaterialIdentityAt(i), library.GetMaterialAt(i));
  for (uint32_t i = 0; i < library.GetMaterialCount(); ++i) {
    S3DMaterial *first = library.GetMaterialAt(i);
    const wchar_t *id = library.GetMaterialIdentityAt(i);
    if (first == nullptr || !HasMark(id)) continue;
    const std::wstring suffix = TextAfterMark(id);
    std::vector<S3DMaterial *> group{first};
    for (S3DMaterial *other : index.Later(library, suffix, i)) group.push_back(other);
    if (group.size() >= 2) {
      const std::wstring front = suffix + L"_", back = suffix + L"_back_";
      model.BuildMaterialAtlas(group.data(), static_cast<uint32_t>(group.size()), front.c_str(), back.c_str());
    }
    std::wstring newId = suffix;
    for (uint64_t n = 1; library.GetMaterialAs(newId.c_str()) != nullptr; ++n) newId = suffix + L"." + std::to_wstring(n);
    // The same index is examined again: the rename moved another entry there. Each rename
    // shortens an id, so this ends.
    if (library.RenameMaterial(first, newId.c_str()) == 0) {
      index.Add(newId.c_str(), first);
      --i;
    }
  }
  // The materials no longer change: the images they use are gathered once.
  std::unordered_set<const MGLImageObject *> used;
  for (uint32_t m = 0; m < library.GetMaterialCount(); ++m) {
    const S3DMaterial *material = library.GetMaterialAt(m);
    if (material == nullptr) continue;
    for (uint32_t l = 0; l < S3DMaterial::kLayerCount; ++l) {
      used.insert(material->GetTexture(l));
      used.insert(material->GetBackTexture(l));
    }
  }
  S3DTextureLibrary &textures = owner.textureLibrary;
  for (int64_t t = 0; t < static_cast<int64_t>(textures.GetEntries().GetCount()); ++t) {
    auto *image = static_cast<MGLImageObject *>(
        S3DLibraryEntryTable::ObjectAs(textures.GetEntries().GetAt(static_cast<uint32_t>(t)), &MGLImageObject::kClassRecord));
    if (image == nullptr || used.count(image) == 0) {
      textures.GetEntries().RemoveRange(static_cast<uint32_t>(t), 1);
      --t;
    }
  }
}

void BakeMergeMeshesById(S3DModelBuffer &model) {
  S3DModelBuffer &owner = BakeLibraryModel(model);
  // Per mesh, the id of the first group (table order) that holds it alone; per mark text, the
  // meshes whose such group carries it, ascending. Built again after a merge renumbers meshes;
  // a rename only touches the group of the mesh just passed, which is not looked at again.
  std::vector<const S3DModelNameTable<S3DModelBuffer::GroupRecord>::Entry *> single;
  std::unordered_map<std::wstring, std::vector<uint64_t>> bySuffix;
  bool stale = true;
  auto rebuild = [&] {
    const uint64_t meshes = model.GetMeshRecordCount();
    single.assign(meshes, nullptr);
    bySuffix.clear();
    for (uint32_t i = 0; i < owner.groupTable.GetCount(); ++i) {
      const auto *entry = owner.groupTable.GetAt(i);
      if (entry == nullptr || entry->object.meshCount != 1 || entry->object.firstMesh < 0) continue;
      const auto mesh = static_cast<uint64_t>(entry->object.firstMesh);
      if (mesh < meshes && single[mesh] == nullptr) single[mesh] = entry;
    }
    for (uint64_t f = 0; f < meshes; ++f) {
      if (single[f] == nullptr) continue;
      const std::wstring id = GroupId(*single[f]);
      if (HasMark(id.c_str())) bySuffix[TextAfterMark(id.c_str())].push_back(f);
    }
    stale = false;
  };
  for (uint64_t e = 0; e < model.GetMeshRecordCount(); ++e) {
    if (stale) rebuild();
    const auto *g = e < single.size() ? single[e] : nullptr;
    if (g == nullptr) continue;
    const std::wstring oldId = GroupId(*g);
    if (!HasMark(oldId.c_str())) continue;
    const std::wstring suffix = TextAfterMark(oldId.c_str());
    std::vector<uint64_t> list{e};
    const std::vector<uint64_t> &sharing = bySuffix[suffix];
    for (auto it = std::upper_bound(sharing.begin(), sharing.end(), e); it != sharing.end(); ++it) list.push_back(*it);
    if (list.size() >= 2) {
      model.MergeMeshes(list.data(), list.size());
      stale = true;
    }
    std::wstring newId = suffix;
    for (uint64_t n = 1; owner.groupTable.Find(newId.c_str()) >= 0; ++n) newId = suffix + L"." + std::to_wstring(n);
    // The table holds its entries by pointer: the rename frees only g, which is not read again.
    model.RenameGroup(oldId.c_str(), newId.c_str());
  }
}

}  // namespace MovenaGL
