// The text billboard of a composition: a string drawn as camera-facing glyphs cut from a tile
// image and from single character images, with one parameter per character image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/items/billboards/s3d_string_billboard_renderer.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DStringBillboardSerializer : public S3DSceneComposer::ItemBasicSerializer, public S3DStringBillboardRenderer {
  BSL_DECLARE_RUNTIME_CLASS(S3DStringBillboardSerializer)

 public:
  using ParameterDescriptor = S3DSceneComposer::ParameterDescriptor;
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;

  enum Index : int64_t {
    indexHorzAlign = 19,
    indexVertAlign,
    indexKerning,
    indexLinePitch,
    indexString,
    indexPixelDensity,
    indexZBias,
    indexZbufOperation,
    indexCharsetExpr,
    indexTileFontImage,
    indexTileWidth,
    indexTileHeight,
    indexCharImageCount,
    indexCharImage0,
  };
  // Character images a billboard may have.
  static constexpr int32_t kMaxCharImages = 256;

  static const ParameterDescriptorTable kStringBillboardTable;

  S3DStringBillboardSerializer();
  ~S3DStringBillboardSerializer() override;

  uint64_t GetParameterCount() const override;
  const ParameterDescriptor *GetParameterDescriptor(int64_t index) const override;
  int64_t FindParameter(const wchar_t *key) const override;

  bool IsParameterActive(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;

  void Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;

  // Resolves what is dirty, then lays the string out: the quads the next draw shows.
  const std::vector<GlyphQuad> &BuildQuads();
  void ResolveImages();
  void RebuildGlyphs();
  const std::vector<char16_t> &GetCharList() const { return charList_; }

 private:
  void BuildDescriptors(int32_t count);

  int32_t horzAlign_ = 0;
  int32_t vertAlign_ = 0;
  SSystem::SString billboardString_;
  double pixelDensity_ = 100;
  double zBias_ = 0;
  int32_t zbufOperation_ = 1;
  SSystem::SString charsetExpr_;
  std::vector<char16_t> charList_;
  SSystem::SString tileFontImageId_;
  MGLImageObject *tileImage_ = nullptr;
  int32_t tileWidth_ = 0, tileHeight_ = 0;
  int32_t charImageCount_ = 0;
  std::vector<SSystem::SString> charImageIds_;
  std::vector<MGLImageObject *> charImages_;
  // The assets drawn live on while held, even when their table entries change.
  std::vector<SSystem::SSyncReference> imageHolds_;
  bool imagesDirty_ = true, glyphsDirty_ = true;
  std::vector<GlyphQuad> quads_;
  std::vector<ParameterDescriptor> dynamic_;
  std::vector<std::unique_ptr<std::wstring>> dynamicTexts_;
  S3DMeshShaper shaper_;
};

}  // namespace MovenaGL
