// Material ids to materials, with a parent library and reference libraries searched after the
// own entries ("name#id" asks the named reference library for id first). Read and written as
// "materials" / "material" XML. Links are made by scripts, so every walk visits a library once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/model/s3d_library_entry_table.h"
#include "system/object/s_smart_reference.h"

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

class S3DMaterial;
class S3DTextureLibrary;
class S3DTextureLibraryReferencer;

class S3DMaterialLibrary : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DMaterialLibrary)

 public:
  S3DMaterialLibrary() = default;
  S3DMaterialLibrary(const S3DMaterialLibrary &) = delete;
  S3DMaterialLibrary &operator=(const S3DMaterialLibrary &) = delete;
  ~S3DMaterialLibrary() override;

  // Owned (deleted with its entry unless something else still refers to it), respectively
  // referred to. Both answer 0; an id already present gets a further entry.
  int32_t AddMaterial(const wchar_t *id, S3DMaterial *material);
  int32_t AddMaterialAs(const wchar_t *id, S3DMaterial *material);
  S3DMaterial *GetMaterialAs(const wchar_t *id, bool ownOnly = false);
  const wchar_t *GetMaterialIdentityOf(const S3DMaterial *material);
  // 1 when no own entry holds the material.
  int32_t RenameMaterial(const S3DMaterial *material, const wchar_t *newId);
  SSystem::SString &MakeUniqueMaterialId(SSystem::SString &id) const;
  uint32_t GetMaterialCount() const { return entries_.GetCount(); }
  S3DMaterial *GetMaterialAt(uint32_t index) const;
  const wchar_t *GetMaterialIdentityAt(uint32_t index) const;
  int64_t FindMaterial(const S3DMaterial *material) const;
  void RemoveMaterialAs(const wchar_t *id);
  void RemoveAllMaterials() { entries_.RemoveRange(0, entries_.GetCount()); }

  void SetParentLibrary(S3DMaterialLibrary *library) { ParentLibrary = library; }
  S3DMaterialLibrary *GetParentLibrary() const { return ParentLibrary.Get(); }
  int64_t AddReferenceLibrary(S3DMaterialLibrary *library);
  uint32_t GetReferenceLibraryCount() const { return static_cast<uint32_t>(ReferenceLibraries.size()); }
  S3DMaterialLibrary *GetReferenceLibraryAt(uint32_t index) const;
  void DetachReferenceLibraryOf(S3DMaterialLibrary *library);
  void DetachReferenceLibraryAt(uint32_t index);
  void DetachAllReferenceLibraries() { ReferenceLibraries.clear(); }

  // 0 when the file's first top-level "materials" element was read; 1 otherwise (unchanged).
  int32_t LoadLibraryXML(const wchar_t *path, S3DTextureLibraryReferencer *textures);
  int32_t ReadMaterialsXML(const SSystem::SXMLDocument &materials, S3DTextureLibraryReferencer *textures);
  int32_t WriteMaterialsXML(SSystem::SXMLDocument &parent, S3DTextureLibraryReferencer *textures) const;
  void ResolveTextures(S3DTextureLibraryReferencer *textures);

  S3DLibraryEntryTable &GetEntries() { return entries_; }

  SSystem::SSmartReference<S3DTextureLibrary> TextureLibrary;
  SSystem::SSmartReference<S3DMaterialLibrary> ParentLibrary;
  std::vector<std::unique_ptr<SSystem::SSyncReference>> ReferenceLibraries;
  SSystem::SString LibraryName;

 private:
  class Walk;
  S3DMaterial *FindIn(const wchar_t *id, bool ownOnly, Walk &walk);
  int64_t IndexOfReference(S3DMaterialLibrary *library) const;

  S3DLibraryEntryTable entries_;
};

}  // namespace MovenaGL
