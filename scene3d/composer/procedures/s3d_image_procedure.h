// What the image procedures share: they are parameter objects (a controller part with a
// descriptor table read from and written to the asset element), keep the composer that owns
// them, name their sources by resource id (one reference, or a list whose length is itself a
// parameter), and resolve, collect and re-point the image memories of those sources.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLImage;
class MGLImageObject;

class S3DImageProcedure : public S3DSceneComposer::ImageRsrcProcedure, public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DImageProcedure)

 public:
  using ResourceAssets = S3DSceneComposer::ResourceAssets;
  using ParameterDescriptor = S3DSceneComposer::ParameterDescriptor;
  using Vector3 = S3DSceneComposer::Vector3;

  static constexpr uint32_t kNotReady = S3DSceneComposer::ResourceProcedure::kNotReady;
  static constexpr int32_t kMaxReferences = 128;
  // The most pixels a built image may hold over all its frames.
  static constexpr uint64_t kMaxBuiltPixels = uint64_t{64} << 20;
  // The most view links re-pointing follows from one memory.
  static constexpr int kMaxViewLinks = 256;

  explicit S3DImageProcedure(const wchar_t *procedureName);
  ~S3DImageProcedure() override;
  S3DImageProcedure(const S3DImageProcedure &) = delete;
  S3DImageProcedure &operator=(const S3DImageProcedure &) = delete;

  void AttachComposer(S3DSceneComposer *composer) override { composer_ = composer; }
  S3DSceneComposer *GetComposer() const { return composer_; }
  // Parameters from the "value" attributes of the element's children, in document order.
  void ReadXML(const SSystem::SXMLDocument &element) override;
  // "proc_id" and one child per parameter, in table order, in place of every child.
  void WriteXML(SSystem::SXMLDocument &element) override;
  using S3DSceneComposer::Controller::ReadXML;
  using S3DSceneComposer::Controller::WriteXML;

  // The reference list: "ref_count" and "ref_image%d" behind the fixed parameters.
  int32_t GetReferenceCount() const { return referenceCount_; }
  void SetReferenceCount(int32_t count);
  // The id at a reference index (null when none).
  const wchar_t *GetReferenceID(int64_t reference);
  void SetReferenceID(int64_t reference, const wchar_t *id);

  // Frees the memories a view list points at: every memory of the list that leads to root
  // through its views becomes a view of root at its summed offset.
  static void RepointInto(const std::vector<MGLImageMemory *> &memories, MGLImageMemory *root);
  // The image memories of every frame of an image (selected frame kept).
  static void CollectFrames(MGLImageObject *image, std::vector<MGLImageMemory *> &list);
  // 5 when the id's entry is pending; else the image (null when none) in `image`.
  static uint32_t Resolve(ResourceAssets &assets, const wchar_t *id, MGLImageObject *&image);
  // A new image of the format, depth, size and frames, or null when it would hold more than
  // kMaxBuiltPixels or cannot be made.
  static MGLImage *NewImage(uint32_t format, uint32_t depth, uint64_t width, uint64_t height, uint64_t frames,
                            uint64_t bufferFlags, uint32_t duration);
  // Brings an image to 32-bit ARGB unless it is ARGB or ABGR already.
  static void MakeARGB(MGLImageObject *image);

 protected:
  // With a list: the index of "ref_count" (the fixed parameters come before it).
  void DeclareReferenceList(int64_t countIndex, int32_t initialCount);
  bool HasReferenceList() const { return countIndex_ >= 0; }
  // The reference index of a parameter index, or -1.
  int64_t ReferenceOf(int64_t index) const;
  // Lists the composer's image resources.
  bool ListImageResources(SSystem::SStringArray &choices);

  S3DSceneComposer *composer_ = nullptr;

 private:
  const wchar_t *procedureName_;
  int64_t countIndex_ = -1;
  int32_t referenceCount_ = 0;
  // Texts the descriptors point at: they only grow, so a descriptor's text stays put.
  std::vector<std::unique_ptr<std::wstring>> keys_;
  std::vector<std::unique_ptr<std::wstring>> captions_;
  std::vector<SSystem::SString> ids_;
  std::vector<bool> hasId_;
};

}  // namespace MovenaGL
