// Merging materials of a model into one: the textures of each kind are packed into an atlas,
// the meshes' texture coordinates moved into their material's cell, and the other materials
// removed. Texture coordinates are texels of the material's textures.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_area_allocator.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kKindCount = 9;
// Indexed by texture kind, in step with kKindFlags below. The name becomes the tail of the atlas's
// texture id; kind 1 has no name and no shading flag, so it adds nothing to either.
constexpr const wchar_t *kKindNames[kKindCount] = {L"diffusion", L"",         L"normal", L"luminous", L"environment",
                                                   L"alpha",     L"height",   L"specular", L"global_ao"};
constexpr uint64_t kKindFlags[kKindCount] = {0x1000,    0,          0x8000,         0x400000,      0x2000,
                                             0x800000,  0x40000000, 0x8000000000ull, 0x100000000000ull};
constexpr uint32_t kNormalKind = 2;
constexpr uint32_t kNormalFill = 0xFF00FF00u;
// Tested against the combined buffer flags of the source images: one source with one of these bits
// is enough for the finished atlas to be passed to NormalizeToTexture.
constexpr uint32_t kTextureBufferFlags = 0x7F000820u;
// Coordinates come from files: a cell or an atlas past these sizes is refused before anything
// changes.
constexpr int64_t kMaxCellSide = 16384;
// 67,108,864 pixels; an atlas of 8192 by 8192 is exactly this large and still accepted.
constexpr int64_t kMaxAtlasPixels = int64_t{64} << 20;

// The kind is the low byte of typeFlags only, so the higher bits never affect which atlas a layer
// goes to.
uint32_t KindOf(const S3DMaterial::TextureLayer &layer) { return layer.typeFlags & 0xFF; }

int64_t RoundHalfAway(double v) { return static_cast<int64_t>(std::round(v)); }

// Unlike %, never negative for a positive modulus: -1 with 256 gives 255, the texel that a
// repeating texture shows just left of its origin. The modulus must not be zero.
int32_t PositiveMod(int32_t value, int32_t modulus) {
  const int32_t r = value % modulus;
  return r < 0 ? r + modulus : r;
}

}  // namespace

// Draws one kind for one side; materials, cells and contentRects run in parallel, count entries
// each. Each cell is tiled with its material's texture, phased so that the cell's corner shows the
// texel at the content rectangle's corner. The result is never null: if the buffer cannot be
// created, the image comes back with nothing drawn.
MGLImage *S3DModelBuffer::DrawAtlasImage(const int32_t atlasSize[2], S3DMaterial *const *materials, const MGLRect *cells,
                                         const MGLRect *contentRects, uint32_t kind, bool backSide, uint32_t count) {
  auto atlas = std::make_unique<MGLImage>();
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = static_cast<uint32_t>(atlasSize[0]);
  info.height = static_cast<uint32_t>(atlasSize[1]);
  if (atlas->CreateBuffer(&info, 0, 1, 0) != 0) return atlas.release();
  auto fill = [&](uint32_t colour, const MGLRect *rect) {
    MGLImageBufferInfo locked{};
    void *pixels = atlas->LockBuffer(&locked, lockReadWrite, nullptr);
    if (pixels == nullptr) return;
    MGLImageMemory memory = mglMakeImageBuffer(locked, pixels);
    mglFillImageBuffer(&memory, &colour, rect);
    atlas->UnlockBuffer(lockReadWrite);
  };
  // Laid over the whole atlas before any cell is drawn, so the cells of materials without a normal
  // texture, and the gaps between cells, keep this colour.
  if (kind == kNormalKind) fill(kNormalFill, nullptr);
  uint64_t sourceFlags = 0;
  MGLPaintBuffer paint;
  for (uint32_t i = 0; i < count; ++i) {
    const S3DMaterial::Surface &surface = backSide ? materials[i]->GetBackSurface() : materials[i]->GetFrontSurface();
    const S3DMaterial::TextureLayer *layer = nullptr;
    // The first layer of the kind that has an image wins; further layers of the same kind on this
    // surface are not drawn.
    for (const S3DMaterial::TextureLayer &candidate : surface.layers) {
      if (candidate.image != nullptr && KindOf(candidate) == kind) {
        layer = &candidate;
        break;
      }
    }
    const MGLRect &cell = cells[i];
    if (layer == nullptr) {
      // Without a kind 0 texture the cell takes a flat colour from the material's base colour, so
      // its meshes can still sample the shared atlas. Alpha is 255 less the mean of the three
      // multipliers: rgbMul 0x808080 and rgbAdd 0x102030 give 0x7F102030. Cells of other kinds are
      // left as they are.
      if (kind == 0) {
        const uint32_t mul = surface.attribute.colorBase.rgbMul;
        const uint32_t mean = ((mul & 0xFF) + ((mul >> 8) & 0xFF) + ((mul >> 16) & 0xFF)) / 3;
        fill(((255 - mean) << 24) | (surface.attribute.colorBase.rgbAdd & 0xFFFFFF), &cell);
      }
      continue;
    }
    sourceFlags |= layer->image->GetBufferFlags();
    MGLImageBufferInfo texture{};
    if (layer->image->GetImageInfo(&texture) != 0) continue;
    const auto tw = static_cast<int32_t>(texture.width), th = static_cast<int32_t>(texture.height);
    if (tw <= 0 || th <= 0) continue;  // nothing to tile with
    if (paint.AttachTargetImage(atlas.get(), nullptr, &cell) != 0) continue;
    // Steps back to a tile border at or before the cell's corner. With content x of -1 and a
    // texture 256 wide, the first tile starts 255 left of the cell, so column cell.x shows texel
    // 255 and column cell.x + 1 shows texel 0. Tiles may overhang the cell on either side.
    const int32_t startX = cell.x - PositiveMod(contentRects[i].x, tw);
    const int32_t startY = cell.y - PositiveMod(contentRects[i].y, th);
    for (int32_t y = startY; y < cell.y + cell.height; y += th) {
      for (int32_t x = startX; x < cell.x + cell.width; x += tw) {
        MGLPaintParam param{};
        param.ptPaintX = x;
        param.ptPaintY = y;
        paint.DrawImage(&param, layer->image, nullptr);
      }
    }
    paint.DetachTargetImage();
  }
  if ((sourceFlags & kTextureBufferFlags) != 0) atlas->NormalizeToTexture(sourceFlags);
  return atlas.release();
}

// Works in two phases. The first measures textures and coordinates, packs the cells and makes
// every check, leaving the model untouched, so each return of 1 means no change. The second draws
// the atlases, rewrites materials[0] as the survivor, moves the meshes over to it and drops the
// other materials from the library.
int32_t S3DModelBuffer::BuildMaterialAtlas(S3DMaterial *const *materials, uint32_t count, const wchar_t *frontPrefix,
                                           const wchar_t *backPrefix) {
  if (count == 0 || materials == nullptr) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    if (materials[i] == nullptr) return 1;
  }
  // Gives the first position when a material is listed twice, so its meshes all use that one cell.
  auto indexOf = [&](const S3DMaterial *material) -> int64_t {
    for (uint32_t i = 0; i < count; ++i) {
      if (materials[i] == material) return i;
    }
    return -1;
  };

  // Sizes and the kinds in use, per side.
  std::vector<int64_t> maxWidth(count, 0), maxHeight(count, 0);
  uint64_t flagMask[2] = {0, 0};
  uint32_t kindSet[2] = {0, 0};
  for (uint32_t i = 0; i < count; ++i) {
    for (int side = 0; side < 2; ++side) {
      const S3DMaterial::Surface &surface = side == 0 ? materials[i]->GetFrontSurface() : materials[i]->GetBackSurface();
      for (const S3DMaterial::TextureLayer &layer : surface.layers) {
        if (layer.image == nullptr) continue;
        MGLImageBufferInfo info{};
        if (layer.image->GetImageInfo(&info) == 0) {
          maxWidth[i] = std::max<int64_t>(maxWidth[i], info.width);
          maxHeight[i] = std::max<int64_t>(maxHeight[i], info.height);
        }
        const uint32_t kind = KindOf(layer);
        if (kind < kKindCount) flagMask[side] |= kKindFlags[kind];
        // The remainder keeps the shift inside 32 bits. A kind past the tables still gets a bit
        // here, though it contributes no shading flag.
        kindSet[side] |= uint32_t{1} << (kind % 32);
      }
    }
  }

  // Content rectangles: what the meshes use of the tiled texture plane.
  struct Box {
    double minU, minV, maxU, maxV;
  };
  std::vector<Box> boxes(count);
  // Starting from one whole tile keeps the full texture in the cell even when the meshes touch
  // only part of it, or when no mesh uses the material. Coordinates can only widen the box.
  for (uint32_t i = 0; i < count; ++i) boxes[i] = {0, 0, double(maxWidth[i]), double(maxHeight[i])};
  for (const auto &record : meshRecords) {
    if (record == nullptr) continue;
    const int64_t r = indexOf(record->material);
    if (r < 0) continue;
    for (size_t k = 0; k + 1 < record->texCoords.size(); k += 2) {
      const double u = record->texCoords[k], v = record->texCoords[k + 1];
      // NaN would slip through the min and max comparisons, and an infinity has no cell, so either
      // one refuses the merge.
      if (!std::isfinite(u) || !std::isfinite(v)) return 1;
      Box &box = boxes[static_cast<size_t>(r)];
      box.minU = std::min(box.minU, u);
      box.minV = std::min(box.minV, v);
      box.maxU = std::max(box.maxU, u);
      box.maxV = std::max(box.maxV, v);
    }
  }
  std::vector<MGLRect> content(count);
  std::vector<int32_t> sizes(count * 2);
  for (uint32_t i = 0; i < count; ++i) {
    const Box &box = boxes[i];
    // Checked while still in double, before the conversions to integers below, which are undefined
    // for values out of range. Bounding the minimum and the extent bounds the maximum too.
    if (box.maxU - box.minU > kMaxCellSide || box.maxV - box.minV > kMaxCellSide ||
        std::fabs(box.minU) > double(INT32_MAX / 2) || std::fabs(box.minV) > double(INT32_MAX / 2)) {
      return 1;
    }
    // Nearly floor and ceiling, but forgiving float noise: 0.3 goes down to 0 and 256.25 up to
    // 257, while 0.999995 counts as 1.
    const int64_t x = RoundHalfAway(box.minU - 0.49999), y = RoundHalfAway(box.minV - 0.49999);
    const int64_t right = RoundHalfAway(box.maxU + 0.49999), bottom = RoundHalfAway(box.maxV + 0.49999);
    if (right - x + 2 > kMaxCellSide || bottom - y + 2 > kMaxCellSide) return 1;
    // One texel of border is added on each side. A box from 0 to 256 gives x = -1 and width 258,
    // so filtering at the edge meets the wrapped texture instead of a neighbouring cell.
    content[i] = {static_cast<int32_t>(x - 1), static_cast<int32_t>(y - 1), static_cast<int32_t>(right - x + 2),
                  static_cast<int32_t>(bottom - y + 2)};
    sizes[i * 2] = content[i].width;
    sizes[i * 2 + 1] = content[i].height;
  }

  // Packing.
  MGLAreaAllocator allocator(0, 0, 0, INT32_MAX, INT32_MAX);
  std::vector<MGLAreaAllocator::Node *> nodes(count, nullptr);
  // The flat list of sizes is read as width and height pairs. Anything short of a place for every
  // cell refuses the merge.
  if (allocator.AllocateAreas(nodes.data(), reinterpret_cast<const int32_t(*)[2]>(sizes.data()), count, nullptr) != count ||
      allocator.Root() == nullptr) {
    return 1;
  }
  std::vector<MGLRect> cells(count);
  for (uint32_t i = 0; i < count; ++i) cells[i] = {nodes[i]->x, nodes[i]->y, content[i].width, content[i].height};
  const int64_t areaWidth = allocator.Root()->capacityWidth, areaHeight = allocator.Root()->capacityHeight;
  // Each side is rounded up to a multiple of 8, for example 517 to 520.
  const int32_t atlasSize[2] = {static_cast<int32_t>((areaWidth + 7) & ~int64_t{7}),
                                static_cast<int32_t>((areaHeight + 7) & ~int64_t{7})};
  // The last refusal; from here on the model is being changed and the result is 0.
  if (int64_t{atlasSize[0]} * atlasSize[1] > kMaxAtlasPixels) return 1;

  // The survivor's back surface: that of the first material that has one.
  S3DMaterial *first = materials[0];
  for (uint32_t i = 0; i < count; ++i) {
    if (!materials[i]->IsEnabledBackSurfaceAttribute()) continue;
    if (i != 0) {
      first->EnableBackSurfaceAttribute(true);
      first->SetBackSurfaceAttribute(materials[i]->GetBackSurfaceAttribute());
    }
    break;
  }

  for (int side = 0; side < 2; ++side) {
    const bool back = side == 1;
    // The back side is left out when no listed material had a back surface enabled, since the loop
    // above then gave the survivor none.
    if (flagMask[side] == 0 || (back && !first->IsEnabledBackSurfaceAttribute())) continue;
    const wchar_t *prefix = back ? backPrefix : frontPrefix;
    // Every atlas of the side is drawn before the survivor's layers change: its own textures of
    // the later kinds are sources too.
    std::vector<std::pair<uint32_t, MGLImage *>> atlases;
    // Kinds are taken in ascending order, so when there are more kinds than layers the highest
    // ones are dropped. The loop ends once no higher bit remains.
    for (uint32_t k = 0; k < 32 && atlases.size() < S3DMaterial::kLayerCount && (kindSet[side] >> k) != 0; ++k) {
      if ((kindSet[side] & (uint32_t{1} << k)) == 0) continue;
      atlases.emplace_back(k, DrawAtlasImage(atlasSize, materials, cells.data(), content.data(), k, back, count));
    }
    uint32_t filled = 0;
    for (const auto &[k, atlas] : atlases) {
      SSystem::SString id(prefix != nullptr ? prefix : L"");
      id += k < kKindCount ? kKindNames[k] : L"";
      // Must come before AddTexture: it settles the id under which the atlas is stored, and the
      // survivor's layer is then given the same id.
      textureLibrary.MakeUniqueTextureId(id);
      const wchar_t *idText = id.IsEmpty() ? L"" : id.GetWideCharArray();
      textureLibrary.AddTexture(idText, atlas);
      if (back) {
        first->SetBackTexture(atlas, filled, k, idText, 1.0f, 0.0f);
      } else {
        first->SetTexture(atlas, filled, k, idText, 1.0f, 0.0f);
      }
      ++filled;
    }
    // Layers beyond the atlases are emptied; an old texture left there would be sampled with
    // coordinates that now refer to the atlas.
    for (uint32_t layer = filled; layer < S3DMaterial::kLayerCount; ++layer) {
      if (back) {
        first->SetBackTexture(nullptr, layer, 0, nullptr, 1.0f, 0.0f);
      } else {
        first->SetTexture(nullptr, layer, 0, nullptr, 1.0f, 0.0f);
      }
    }
    SurfaceAttribute attribute = back ? first->GetBackSurfaceAttribute() : first->GetSurfaceAttribute();
    // Adds the flags of every kind found on any of the materials, as the survivor may not have
    // used some of them before.
    attribute.flagsShading |= flagMask[side];
    if (back) {
      first->SetBackSurfaceAttribute(attribute);
    } else {
      first->SetSurfaceAttribute(attribute);
    }
  }

  for (const auto &record : meshRecords) {
    if (record == nullptr) continue;
    const int64_t r = indexOf(record->material);
    if (r < 0) continue;
    // The index is looked up before this line overwrites the material, since it selects the cell.
    // The survivor's own meshes are shifted as well, their cell having its own offset.
    record->material = first;
    // Maps the content corner to the cell corner. With content x of -1 and cell x of 258, dx is
    // 259, so u = 0 lands on column 259, where DrawAtlasImage put texel 0.
    const auto dx = static_cast<float>(cells[static_cast<size_t>(r)].x - content[static_cast<size_t>(r)].x);
    const auto dy = static_cast<float>(cells[static_cast<size_t>(r)].y - content[static_cast<size_t>(r)].y);
    for (size_t k = 0; k + 1 < record->texCoords.size(); k += 2) {
      record->texCoords[k] += dx;
      record->texCoords[k + 1] += dy;
    }
  }

  // Runs after the meshes have moved to the survivor, so no mesh record still points to a material
  // whose entry goes. Materials that are not in the library are passed over.
  for (uint32_t i = 1; i < count; ++i) {
    if (materials[i] == first) continue;  // never the survivor
    const int64_t held = materialLibrary.FindMaterial(materials[i]);
    if (held < 0) continue;
    SSystem::SString id(materialLibrary.GetEntries().GetAt(static_cast<uint32_t>(held))->id);
    const int64_t found = materialLibrary.GetEntries().Find(id.GetWideCharArray());
    // The entry to remove is found by id, so it is compared with the survivor once more and kept
    // if it resolves to it.
    if (found >= 0 && materialLibrary.GetEntries().GetAt(static_cast<uint32_t>(found))->reference.GetTarget() !=
                          nullptr &&
        materialLibrary.GetMaterialAt(static_cast<uint32_t>(found)) == first) {
      continue;
    }
    if (found >= 0) materialLibrary.GetEntries().RemoveRange(static_cast<uint32_t>(found), 1);
  }
  // Comes last because only the records in main memory have been changed so far; the render buffer
  // must take up their new materials and coordinates.
  RebuildRenderBuffer();
  return 0;
}

}  // namespace MovenaGL
