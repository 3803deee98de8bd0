/*
 * Builds image resources out of other images named by id. Both builders first resolve their
 * sources, answering kNotReady while one is pending, then measure the frames and create the
 * result, and convert the sources to ARGB only after that has worked. The atlas builder also turns
 * each placed source frame into a view of its cell, so it changes its inputs beyond their format;
 * the 3D builder just copies pixels out of them. With no frame at all both return the small empty
 * image, and a result that can't be created returns 1.
 */
#include "scene3d/composer/procedures/s3d_atlas_procedures.h"

#include <algorithm>

#include "common/movenagl/image/mgl_area_allocator.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"

namespace MovenaGL {

namespace {

// Goes through ImageRsrcProcedure, so the BSLObject returned is the one inside that base.
BSLObject *CreateAtlas() { return static_cast<S3DSceneComposer::ImageRsrcProcedure *>(new S3DResourceAtlasTextureProc); }
BSLObject *Create3D() { return static_cast<S3DSceneComposer::ImageRsrcProcedure *>(new S3DRsrc3DTextureBuilderProc); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DResourceAtlasTextureProc, "MovenaGL::S3DResourceAtlasTextureProc", CreateAtlas,
                              S3DImageProcedure)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DRsrc3DTextureBuilderProc, "MovenaGL::S3DRsrc3DTextureBuilderProc", Create3D,
                              S3DImageProcedure)

namespace {

using C = S3DSceneComposer;

// One image found by a reference, with its frames' sizes.
struct Source {
  // Kept beside the frames because MakeARGB works on the whole image, after which its frames have
  // to be read again.
  MGLImageObject *image;
  std::vector<MGLImageMemory *> frames;
};

}  // namespace

MGLImage *S3DNewEmptyProcedureImage() {
  return S3DImageProcedure::NewImage(formatARGB, 32, 16, 16, 1, 0, 0);
}

// ---- Atlas ----

S3DResourceAtlasTextureProc::S3DResourceAtlasTextureProc() : S3DImageProcedure(L"atlas_texture") {
  // The parameters are appended in the order of the Index enum, which the getters and setters
  // switch on.
  AppendParameter({L"init_width", C::typeInteger, C::attrConstant, L"画像幅",
                   L"アトラス化した水平画像サイズ。不足した場合には自動的に伸張します。", 0, 1.0});
  AppendParameter({L"init_height", C::typeInteger, C::attrConstant, L"画像高",
                   L"アトラス化した垂直画像サイズ。不足した場合には自動的に伸張します。", 0, 1.0});
  AppendParameter({L"size_pot", C::typeBoolean, C::attrConstant, L"サイズ２の累乗化",
                   L"アトラス化した画像サイズが不足した場合に２の累乗サイズに伸張します。", 0, 1.0});
  AppendParameter({L"clamp_border", C::typeBoolean, C::attrConstant, L"境界ピクセルの拡張",
                   L"アトラス化する際に周囲を1ピクセル拡張する（false の場合には透明ピクセルを挿入）", 0, 1.0});
  AppendParameter({L"ref_count", C::typeInteger, C::attrConstant | C::attrDynamicValidation, L"参照画像数", nullptr,
                   0, 1.0});
  // ref_count comes last in the enum; the ids of the references have indices of their own, which
  // ReferenceOf maps to a reference number.
  DeclareReferenceList(indexRefCount, 4);
}

int32_t S3DResourceAtlasTextureProc::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexInitWidth: return initWidth_;
    case indexInitHeight: return initHeight_;
    case indexRefCount: return GetReferenceCount();
    default: return 0;
  }
}

void S3DResourceAtlasTextureProc::SetIntegerValue(int64_t index, int32_t value) {
  // Meant for the two sides: 0 becomes 1 and 20000 becomes 16384. The reference count below takes
  // the raw value. The limit holds for the starting size, since the allocator may grow beyond it.
  const int32_t side = std::clamp(value, 1, kMaxSide);
  switch (index) {
    case indexInitWidth: initWidth_ = side; break;
    case indexInitHeight: initHeight_ = side; break;
    case indexRefCount: SetReferenceCount(value); break;
    default: break;
  }
}

bool S3DResourceAtlasTextureProc::GetBooleanValue(int64_t index) {
  return index == indexSizePot ? sizePot_ : index == indexClampBorder ? clampBorder_ : false;
}

void S3DResourceAtlasTextureProc::SetBooleanValue(int64_t index, bool value) {
  if (index == indexSizePot) sizePot_ = value;
  if (index == indexClampBorder) clampBorder_ = value;
}

const wchar_t *S3DResourceAtlasTextureProc::GetStringValue(int64_t index) {
  // A negative number means that the index is not that of a reference.
  const int64_t reference = ReferenceOf(index);
  return reference >= 0 ? GetReferenceID(reference) : nullptr;
}

void S3DResourceAtlasTextureProc::SetStringValue(int64_t index, const wchar_t *text) {
  const int64_t reference = ReferenceOf(index);
  if (reference >= 0) SetReferenceID(reference, text);
}

// An atlas that uses this one as a source calls this to learn which memories were built into it.
// On kNotReady the list may already hold the frames of earlier references.
uint32_t S3DResourceAtlasTextureProc::CollectSourceMemories(ResourceAssets &assets,
                                                            std::vector<MGLImageMemory *> &list) {
  for (int32_t i = 0; i < GetReferenceCount(); ++i) {
    const wchar_t *id = GetReferenceID(i);
    if (id == nullptr || id[0] == 0) continue;
    std::vector<MGLImageMemory *> found;
    if (S3DSceneComposer::CollectImageFrames(assets, found, id) == kNotReady) return kNotReady;
    for (MGLImageMemory *m : found)
      if (m != nullptr) list.push_back(m);
  }
  return 0;
}

// Works in two halves: up to NewImage it only gathers and measures, and after it the sources are
// converted, copied and repointed. A return before that point leaves their pixels and formats as
// they were.
uint32_t S3DResourceAtlasTextureProc::BuildResource(BSLObject *&result, ResourceAssets &assets) {
  std::vector<MGLImageMemory *> dependents;
  std::vector<Source> sources;
  for (int32_t i = 0; i < GetReferenceCount(); ++i) {
    const wchar_t *id = GetReferenceID(i);
    if (id == nullptr || id[0] == 0) continue;
    S3DSceneComposer::ResourceContainer *container = assets.FindResource(id);
    if (container != nullptr && container->procedurePending) return kNotReady;
    if (container != nullptr) {
      // A source may itself be the result of a procedure, such as another atlas whose own sources
      // are views of it. Those memories are gathered here so that RepointInto can deal with them
      // at the end.
      if (auto *images = BSLCast<S3DSceneComposer::ImageRsrcProcedure>(container->procedure)) {
        std::vector<MGLImageMemory *> found;
        images->CollectSourceMemories(assets, found);
        for (MGLImageMemory *m : found)
          if (m != nullptr) dependents.push_back(m);
      }
    }
    MGLImageObject *image = assets.GetImage(id);
    // An id without an image is passed over and doesn't fail the build.
    if (image == nullptr) continue;
    Source source{image, {}};
    CollectFrames(image, source.frames);
    if (!source.frames.empty()) sources.push_back(std::move(source));
  }
  if (sources.empty()) {
    result = S3DNewEmptyProcedureImage();
    return 0;
  }

  std::vector<int32_t> sizes;
  for (const Source &s : sources) {
    for (MGLImageMemory *m : s.frames) {
      // The 2 extra pixels are a border of one on each side, so a 64 x 32 frame asks for 66 x 34.
      // The cap keeps the sum within int32_t: 0x7FFFFFF0 + 2 is 0x7FFFFFF2.
      sizes.push_back(static_cast<int32_t>(std::min<uint32_t>(m->info.width, 0x7FFFFFF0u)) + 2);
      sizes.push_back(static_cast<int32_t>(std::min<uint32_t>(m->info.height, 0x7FFFFFF0u)) + 2);
    }
  }
  const uint32_t count = static_cast<uint32_t>(sizes.size() / 2);
  // Starts at the chosen size and may grow with practically no upper bound, so it is NewImage that
  // refuses an atlas that is too large.
  MGLAreaAllocator allocator(sizePot_ ? 1u : 0u, initWidth_, initHeight_, 0x7FFFFFFF, 0x7FFFFFFF);
  std::vector<MGLAreaAllocator::Node *> areas(count, nullptr);
  // The flat list is read as width and height pairs, and areas[i] answers pair i. The copy loop
  // relies on this order.
  allocator.AllocateAreas(areas.data(), reinterpret_cast<const int32_t(*)[2]>(sizes.data()), count, nullptr);
  const MGLAreaAllocator::Node *root = allocator.Root();
  // The size is read after the allocation because the root may have grown. Without a root, or with
  // a negative capacity, it is 0.
  const uint64_t width = root != nullptr ? static_cast<uint64_t>(std::max(root->capacityWidth, 0)) : 0;
  const uint64_t height = root != nullptr ? static_cast<uint64_t>(std::max(root->capacityHeight, 0)) : 0;
  // Too large: nothing is made and no source changes.
  MGLImage *atlas = NewImage(formatARGB, 32, width, height, 1, 0, 0);
  if (atlas == nullptr) return 1;
  atlas->NormalizeToTexture(0);
  MGLImageMemory *N = atlas->GetImageMemory();
  if (N != nullptr) {
    // Counts frames across all sources: if the first has 3 frames, the second starts at areas[3].
    uint32_t at = 0;
    for (Source &s : sources) {
      // The format change may give the frames new memories: collect them again.
      const size_t frames = s.frames.size();
      MakeARGB(s.image);
      s.frames.clear();
      CollectFrames(s.image, s.frames);
      // Runs to the frame count measured before the conversion, so that `at` stays in step with
      // areas even if fewer frames come back. The skip below still advances both counters.
      for (size_t f = 0; f < frames; ++f, ++at) {
        if (f >= s.frames.size() || areas[at] == nullptr) continue;
        MGLImageMemory *m = s.frames[f];
        const int32_t x = areas[at]->x, y = areas[at]->y;
        const int32_t w = static_cast<int32_t>(m->info.width), h = static_cast<int32_t>(m->info.height);
        mglCopyImageBuffer(N, m, x + 1, y + 1, nullptr);
        // A frame whose format has no alpha gets its edge pixels repeated even with clampBorder_
        // off. Otherwise the border keeps what the new atlas holds there.
        if (clampBorder_ || (m->info.format & formatFlagAlpha) == 0) {
          // Four sides, then four corners. For a 4 x 3 frame in the cell at (10, 20) the picture
          // covers x 11 to 14 and y 21 to 23; its top row is repeated at y 20, its bottom row at y
          // 24, its left column at x 10 and its right column at x 15.
          const struct {
            MGLRect from;
            int32_t x, y;
          } edges[8] = {
              {{0, 0, w, 1}, x + 1, y},         {{0, h - 1, w, 1}, x + 1, y + h + 1},
              {{0, 0, 1, h}, x, y + 1},         {{w - 1, 0, 1, h}, x + w + 1, y + 1},
              {{0, 0, 1, 1}, x, y},             {{w - 1, 0, 1, 1}, x + w + 1, y},
              {{w - 1, h - 1, 1, 1}, x + w + 1, y + h + 1}, {{0, h - 1, 1, 1}, x, y + h + 1},
          };
          for (const auto &e : edges) mglCopyImageBuffer(N, m, e.x, e.y, &e.from);
        }
        const MGLRect cell{x + 1, y + 1, w, h};
        // Has to follow the copies, which still read the frame's own pixels. The view leaves out
        // the border.
        MGLImageMemory::ReferTo(m, N, &cell);
      }
    }
    // Runs last, when the sources between these memories and the new atlas have already become
    // views of it.
    RepointInto(dependents, N);
  }
  result = atlas;
  return 0;
}

// ---- 3D texture ----

S3DRsrc3DTextureBuilderProc::S3DRsrc3DTextureBuilderProc() : S3DImageProcedure(L"texture3d_builder") {
  AppendParameter({L"tex_array", C::typeBoolean, C::attrConstant, L"テクスチャアレイ", L"テクスチャアレイとして扱います。",
                   0, 1.0});
  AppendParameter({L"mipmap", C::typeBoolean, C::attrConstant, L"ミップマップ", L"ミップマップテクスチャにします。", 0,
                   1.0});
  AppendParameter({L"compressed", C::typeBoolean, C::attrConstant, L"圧縮テクスチャ化", L"圧縮テクスチャにします。", 0,
                   1.0});
  AppendParameter({L"ref_count", C::typeInteger, C::attrConstant | C::attrDynamicValidation, L"参照画像数", nullptr,
                   0, 1.0});
  DeclareReferenceList(indexRefCount, 1);
}

int32_t S3DRsrc3DTextureBuilderProc::GetIntegerValue(int64_t index) {
  return index == indexRefCount ? GetReferenceCount() : 0;
}

void S3DRsrc3DTextureBuilderProc::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexRefCount) SetReferenceCount(value);
}

bool S3DRsrc3DTextureBuilderProc::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexTexArray: return textureArray_;
    case indexMipmap: return mipmap_;
    case indexCompressed: return compressed_;
    default: return false;
  }
}

void S3DRsrc3DTextureBuilderProc::SetBooleanValue(int64_t index, bool value) {
  if (index == indexTexArray) textureArray_ = value;
  if (index == indexMipmap) mipmap_ = value;
  if (index == indexCompressed) compressed_ = value;
}

const wchar_t *S3DRsrc3DTextureBuilderProc::GetStringValue(int64_t index) {
  const int64_t reference = ReferenceOf(index);
  return reference >= 0 ? GetReferenceID(reference) : nullptr;
}

void S3DRsrc3DTextureBuilderProc::SetStringValue(int64_t index, const wchar_t *text) {
  const int64_t reference = ReferenceOf(index);
  if (reference >= 0) SetReferenceID(reference, text);
}

// Layers follow the order of the references and, within one image, that of its frames.
uint32_t S3DRsrc3DTextureBuilderProc::BuildResource(BSLObject *&result, ResourceAssets &assets) {
  std::vector<MGLImageObject *> images;
  for (int32_t i = 0; i < GetReferenceCount(); ++i) {
    const wchar_t *id = GetReferenceID(i);
    MGLImageObject *image = nullptr;
    if (Resolve(assets, id, image) == kNotReady) return kNotReady;
    // A reference that gives no image takes no layer, so those after it move up.
    if (image != nullptr) images.push_back(image);
  }
  std::vector<MGLImageMemory *> layers;
  uint64_t width = 0, height = 0;
  for (MGLImageObject *image : images) {
    std::vector<MGLImageMemory *> frames;
    CollectFrames(image, frames);
    for (MGLImageMemory *m : frames) {
      // Width and height are maximised separately: frames of 64 x 16 and 32 x 48 give layers of 64
      // x 48. Each frame is copied to the top left corner, and the rest of its layer isn't written
      // here.
      width = std::max<uint64_t>(width, m->info.width);
      height = std::max<uint64_t>(height, m->info.height);
    }
    layers.insert(layers.end(), frames.begin(), frames.end());
  }
  if (layers.empty()) {
    result = S3DNewEmptyProcedureImage();
    return 0;
  }
  // Exactly one of 0x2000 and 0x1000 is set. The default settings, with mipmap and compression on
  // and no array, give 0x21820.
  uint64_t flags = 0x20000 | (textureArray_ ? 0x2000 : 0x1000);
  if (mipmap_) flags |= 0x20;
  if (compressed_) flags |= 0x800;
  // Stored before the image is created, so GetLastBufferFlags tells what was asked for even if
  // that fails.
  lastFlags_ = flags;
  MGLImage *volume = NewImage(formatARGB, 32, width, height, layers.size(), flags, 1000);
  if (volume == nullptr) return 1;  // too large: the sources stay as they are
  // The sources' formats change only once the result can be made; their frames again after.
  layers.clear();
  for (MGLImageObject *image : images) {
    MakeARGB(image);
    // Appends to the list, which is why it is cleared once before the loop and not for each image.
    CollectFrames(image, layers);
  }
  for (size_t i = 0; i < layers.size(); ++i) {
    // Chooses the layer that the next GetImageMemory call stands for, so the memory is fetched
    // anew for each one.
    volume->SelectFrame(static_cast<int64_t>(i), 0);
    if (MGLImageMemory *frame = volume->GetImageMemory()) mglCopyImageBuffer(frame, layers[i], 0, 0, nullptr);
  }
  // Leaves the volume on its first layer instead of the last one written.
  volume->SelectFrame(0, 0);
  result = volume;
  return 0;
}

}  // namespace MovenaGL
