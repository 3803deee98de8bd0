// Texture ids to images. A look-up tries the library's own entries, then its parent, then its
// reference libraries; "name#id" asks the reference library of that name for id first. Links
// are made by scripts, so every walk visits a library once and cycles end.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/render/material/s3d_texture_library_referencer.h"
#include "common/movenagl/resource/mgl_resource_producer.h"
#include "scene3d/model/s3d_library_entry_table.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLImageObject;

class S3DTextureLibrary : public MGLResourceProducer, public S3DTextureLibraryReferencer {
  BSL_DECLARE_RUNTIME_CLASS(S3DTextureLibrary)

 public:
  S3DTextureLibrary() = default;
  S3DTextureLibrary(const S3DTextureLibrary &) = delete;
  S3DTextureLibrary &operator=(const S3DTextureLibrary &) = delete;
  ~S3DTextureLibrary() override;

  SSystem::SObject *GetResource(const wchar_t *name) override;
  MGLImageObject *FindTexture(const wchar_t *id) override { return FindTexture(id, false); }
  MGLImageObject *FindTexture(const wchar_t *id, bool localOnly);
  int64_t IndexOfTexture(const MGLImageObject *image) override;
  int64_t GetTextureCount() override;
  const wchar_t *GetTextureIdentityAt(int64_t index) override;
  const wchar_t *GetTextureIdentityOf(const MGLImageObject *image);
  MGLImageObject *GetTextureAt(int64_t index) override;

  // Entries referring to an object held elsewhere (AddTextureAs) or owned (AddTexture: deleted
  // with its entry unless something else still refers to it). Both answer 0.
  int32_t AddTextureAs(const wchar_t *id, SSystem::SObject *object);
  int32_t AddTexture(const wchar_t *id, BSLObject *object);
  S3DLibraryEntryTable &GetEntries() { return entries_; }
  const S3DLibraryEntryTable &GetEntries() const { return entries_; }

  void SetParentLibrary(S3DTextureLibrary *parent) { parent_ = parent; }
  S3DTextureLibrary *GetParentLibrary() const { return parent_.Get(); }
  // The index of the library in the reference list, appending it when absent.
  int64_t AddReferenceLibrary(S3DTextureLibrary *library);
  void DetachReferenceLibraryOf(S3DTextureLibrary *library);
  // Removes the reference at the index (those behind move down); past the end nothing.
  void DetachReferenceLibraryAt(uint32_t index);
  void DetachAllReferenceLibraries();
  uint32_t GetReferenceLibraryCount() const { return static_cast<uint32_t>(references_.size()); }
  S3DTextureLibrary *GetReferenceLibraryAt(uint32_t index) const;

  void SetLibraryName(const wchar_t *name) { name_.AssignWide(name != nullptr ? name : L""); }
  const SSystem::SString &GetLibraryName() const { return name_; }

  // Appends 1, 2, ... to a taken id until it is free among the own entries.
  SSystem::SString &MakeUniqueTextureId(SSystem::SString &id) const;
  // A normal map of the height image's grey values; answers the destination.
  static MGLImageObject *MakeNormalMapFromHeight(MGLImageObject *destination, MGLImageObject *height,
                                                 float strength);

 private:
  class Walk;
  // The libraries a global index runs over: this one, then its parent's, then each reference
  // library's, depth first, each once.
  std::vector<S3DTextureLibrary *> SearchOrder();
  MGLImageObject *FindIn(const wchar_t *id, bool localOnly, Walk &walk);
  int64_t IndexOfReference(S3DTextureLibrary *library) const;

  S3DLibraryEntryTable entries_;
  SSystem::SSmartReference<S3DTextureLibrary> parent_;
  std::vector<std::unique_ptr<SSystem::SSyncReference>> references_;
  SSystem::SString name_;
};

}  // namespace MovenaGL
