// Billboard batches: image frames drawn as quads at 3D positions.
#include <cmath>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/render/material/mgl_image_no_shade_material.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_billboard_material.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace MovenaGL {

namespace {

constexpr double kBillboardPi = 3.14159265358979323846;

// The in-plane corners (x, y) of frame pixels (0, 0), (w, 0), (0, h), (w, h) after the
// scale, the roll and the origin.
void BillboardPlaneCorners(const S3DMeshShaper::BillboardParams &params, float corners[4][2]) {
  // Without an image, or when its size can't be read, width and height stay 0 and the four corners
  // fall on one point, so the quad covers nothing.
  float w = 0, h = 0;
  MGLImageBufferInfo info{};
  if (params.image != nullptr && params.image->GetImageInfo(&info) == 0) {
    w = static_cast<float>(info.width);
    h = static_cast<float>(info.height);
  }
  const double radians = static_cast<double>(params.angle) * kBillboardPi / 180.0;
  const float c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
  // Scale is applied before the roll, so scaleX and scaleY stretch the image along its own sides
  // whatever the angle.
  const float a00 = c * params.scaleX, a01 = -s * params.scaleY;
  const float a10 = s * params.scaleX, a11 = c * params.scaleY;
  // The shift puts the origin pixel at (0, 0), the point that later lands on the billboard's
  // position. A 64 by 32 frame with origin (32, 16), scale 1 and no roll gets corners (-32, -16),
  // (32, -16), (-32, 16) and (32, 16).
  const float tx = -(a00 * params.originX + a01 * params.originY);
  const float ty = -(a10 * params.originX + a11 * params.originY);
  const float pixels[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  for (int k = 0; k < 4; ++k) {
    corners[k][0] = a00 * pixels[k][0] + a01 * pixels[k][1] + tx;
    corners[k][1] = a10 * pixels[k][0] + a11 * pixels[k][1] + ty;
  }
}

}  // namespace

S3DMaterial *S3DMeshBillboardMaterial(MGLImageObject *image, uint64_t renderFlags, bool lettering,
                                      MGLRect *place) {
  // The order of the tests decides when several flags are set: 0x800 wins over 0x800000000, which
  // wins over 0x20000000. In the same way 0x20000 wins over 0x40000 for the depth.
  uint32_t mode = 0;
  if ((renderFlags & 0x800) != 0) {
    mode = 4;
  } else if ((renderFlags & 0x800000000) != 0) {
    mode = 3;
  } else if ((renderFlags & 0x20000000) != 0) {
    mode = 2;
  } else if (lettering && (renderFlags & 0x400) == 0) {
    mode = 1;
  }
  const uint32_t depth = (renderFlags & 0x20000) != 0 ? 1 : (renderFlags & 0x40000) != 0 ? 2 : 0;
  // Starts as an empty rectangle at (0, 0), so a place the lookup leaves untouched shifts nothing
  // in AddBillboards.
  MGLRect found{0, 0, 0, 0};
  MGLImageNoShadeMaterialInterface *set =
      MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(image, &found);
  if (place != nullptr) *place = found;
  return set != nullptr ? set->GetMaterial(mode, depth) : nullptr;
}

// Lays the flat corners out along the first two columns of basis. The results are offsets from the
// billboard's position, not world points, which lets FillBillboards scale them before adding the
// position.
void S3DMeshShaper::ComputeBillboardCorners(const BillboardParams &params, Vec4 corners[4],
                                            const MGLMatrix3x4 &basis) {
  float plane[4][2];
  BillboardPlaneCorners(params, plane);
  for (int k = 0; k < 4; ++k) {
    const float x = plane[k][0], y = plane[k][1];
    corners[k] = Vec4{x * basis.m[0][0] + y * basis.m[0][1], x * basis.m[1][0] + y * basis.m[1][1],
                      x * basis.m[2][0] + y * basis.m[2][1], 0.0f};
  }
}

// Writes four vertices and six indices for each billboard, so the vertex arrays must hold count *
// 4 entries and indexOut count * 6. Indices start at 0 for the first billboard of the call, which
// is why every call needs its own triangle list.
void S3DMeshShaper::FillBillboards(Vec4 *positionOut, Vec4 *normalOut, TexCoord *texCoordOut,
                                   ColorPair *colorOut, uint32_t *indexOut,
                                   const MGLMatrix3x4 &basis, const float viewPosition[3],
                                   const BillboardParams &params, const MGLRect *frames,
                                   uint64_t frameCount, uint64_t count,
                                   const float *positionArray, const uint64_t *frameIndices,
                                   const uint32_t *colorArray, const float *scales,
                                   const float *directions, const float *stretches) {
  Vec4 base[4];
  // Without directions all billboards share corners already turned by basis. With directions the
  // corners stay flat in x and y, because each billboard is turned by its own matrix further down.
  if (directions == nullptr) {
    ComputeBillboardCorners(params, base, basis);
  } else {
    float plane[4][2];
    BillboardPlaneCorners(params, plane);
    for (int k = 0; k < 4; ++k) base[k] = Vec4{plane[k][0], plane[k][1], 0.0f, 0.0f};
  }
  // Every billboard gets the same normal, the third column of basis reversed, including those
  // turned by a direction of their own.
  const Vec4 normal{-basis.m[0][2], -basis.m[1][2], -basis.m[2][2], 0.0f};
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t frame = frameIndices != nullptr ? frameIndices[i] : 0;
    // A frame number out of range shows frame 0, and with no frames at all the rectangle is empty,
    // so frames is not read past its end.
    if (frame >= frameCount) frame = 0;
    const MGLRect rect = frameCount != 0 ? frames[frame] : MGLRect{0, 0, 0, 0};

    float p[3] = {positionArray[i * 4], positionArray[i * 4 + 1], positionArray[i * 4 + 2]};
    if (params.depthOffset != 0) {
      const float d[3] = {p[0] - viewPosition[0], p[1] - viewPosition[1], p[2] - viewPosition[2]};
      const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (distance != 0) {
        // Slides the position along the line from the view position: at distance 10 an offset of
        // -2 gives k = 0.8 and a new distance of 8. The quad's size is not adjusted. A billboard
        // exactly at the view position has no such line and stays put.
        const float k = (params.depthOffset + distance) / distance;
        for (int a = 0; a < 3; ++a) p[a] = viewPosition[a] + d[a] * k;
      }
    }

    Vec4 *corner = positionOut + i * 4;
    const float scale = scales != nullptr ? scales[i] : 1.0f;
    for (int k = 0; k < 4; ++k) {
      // Scaling comes before the position is added, so the billboard grows about its origin pixel
      // and does not drift.
      corner[k] = Vec4{base[k].x * scale, base[k].y * scale, base[k].z * scale, 0.0f};
    }
    if (directions != nullptr) {
      const float *direction = directions + i * 4;
      MGLMatrix3x4 m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
      RotateToDirection(m, direction);
      // The fourth float of a direction is a roll in radians, unlike params.angle, which is in
      // degrees.
      const float cr = std::cos(direction[3]), sr = std::sin(direction[3]);
      const float stretch = stretches != nullptr ? stretches[i] : 1.0f;
      for (int r = 0; r < 3; ++r) {
        // Both columns are read before either is overwritten, since each new column mixes the two
        // old ones. The stretch multiplies only the first, so it lengthens the billboard along its
        // own x side, whatever the roll.
        const float first = m.m[r][0], second = m.m[r][1];
        m.m[r][0] = (first * cr + second * sr) * stretch;
        m.m[r][1] = second * cr - first * sr;
      }
      // The corners are transformed in place and without a shift; the position is added in the
      // loop below, for directed and undirected billboards alike.
      const float noTranslation[3] = {0, 0, 0};
      mglTransformVertexArray(m, corner, corner, 4, noTranslation);
    }
    for (int k = 0; k < 4; ++k) {
      corner[k].x += p[0];
      corner[k].y += p[1];
      corner[k].z += p[2];
      normalOut[i * 4 + k] = normal;
    }

    // Texture coordinates are in pixels, not fractions: a cell at x = 64 with width 32 runs from
    // 64 to 96. The far edges are summed in 64 bits so that x + width can't overflow.
    const float x = static_cast<float>(rect.x), y = static_cast<float>(rect.y);
    const float right = static_cast<float>(static_cast<int64_t>(rect.x) + rect.width);
    const float bottom = static_cast<float>(static_cast<int64_t>(rect.y) + rect.height);
    TexCoord *uv = texCoordOut + i * 4;
    uv[0] = {x, y};
    uv[1] = {right, y};
    uv[2] = {x, bottom};
    uv[3] = {right, bottom};

    // Each billboard takes two colours from the array, the multiplied one first and the added one
    // second. Without an array, white and 0 leave the image's colours unchanged.
    const ColorPair pair = colorArray != nullptr ? ColorPair{colorArray[i * 2], colorArray[i * 2 + 1]}
                                                 : ColorPair{0xFFFFFFFFu, 0};
    for (int k = 0; k < 4; ++k) colorOut[i * 4 + k] = pair;

    uint32_t *index = indexOut + i * 6;
    // Corners 0 to 3 are top left, top right, bottom left and bottom right in image terms.
    // Billboard 2 starts at vertex 8 and gives 8, 9, 10 and 9, 11, 10, two triangles with the same
    // winding that share the diagonal 9-10.
    const uint32_t first = static_cast<uint32_t>(i * 4);
    index[0] = first;
    index[1] = first + 1;
    index[2] = first + 2;
    index[3] = first + 1;
    index[4] = first + 3;
    index[5] = first + 2;
  }
}

int32_t S3DMeshShaper::AddBillboards(S3DRenderBufferInterface *buffer, const MGLMatrix3x4 &basis,
                                     const float viewPosition[3], uint64_t renderFlags,
                                     const BillboardParams &params, uint64_t count,
                                     const float *positionArray, const uint64_t *frameIndices,
                                     const uint32_t *colorArray, const float *scales,
                                     const float *directions, const float *stretches) {
  // Comes before the argument checks, so an empty batch succeeds even without an image or a
  // buffer.
  if (count == 0) return 0;
  if (params.image == nullptr) return 1;
  if (buffer == nullptr || positionArray == nullptr || viewPosition == nullptr) return 1;
  // 4 vertices and 6 indices a billboard must stay within the buffer's 32-bit counts.
  if (count > UINT32_MAX / 6) return 1;
  // Colours may carry alpha, so an array of them switches on the vertex alpha flag. The trimmed
  // and additive modes still take precedence when the material is chosen.
  if (colorArray != nullptr) renderFlags |= 0x20000000;

  // A still image reports no frames: it is drawn as its frame 0 through the per-frame path.
  const uint32_t frameCount = params.image->GetFrameCount();
  MGLImageObject *atlas = nullptr;
  if (frameCount != 0) {
    if (!GrowScratch(cellRects, frameCount, 16)) return 1;
    // Cleared first because the scratch array keeps cells from earlier calls; a cell that is not
    // filled in then reads as empty.
    for (uint32_t f = 0; f < frameCount; ++f) cellRects.items[f] = MGLRect{0, 0, 0, 0};
    atlas = params.image->NewAnimationReference(cellRects.items, frameCount);
  }

  if (atlas != nullptr) {
    // The buffer takes over what it is handed and deletes it when it is cleared: it gets a new
    // reference of the atlas, and the materials are looked up on that reference, so that
    // neither the owner's image nor a material set others may find goes with it.
    MGLImageObject *kept = atlas->NewReference(nullptr, 0, 0);
    delete atlas;
    if (kept == nullptr) return 1;
    if (!GrowScratch(positions, count * 4, 256) || !GrowScratch(normals, count * 4, 256) ||
        !GrowScratch(texCoords, count * 4, 256) || !GrowScratch(colors, count * 4, 256) ||
        !GrowScratch(indices, count * 6, 256)) {
      // The buffer has not been given the reference yet, so it must be freed here.
      delete kept;
      return 1;
    }
    S3DMaterial *material = S3DMeshBillboardMaterial(kept, renderFlags, false, nullptr);
    // Zero means that the buffer now owns the reference. The material is looked up before this
    // step, while this function still holds the reference.
    const bool retained = buffer->AddTemporaryObject(kept) == 0;
    // params still names the caller's image, so the corners take their size from that image's
    // info, while cellRects only chooses the part of the atlas shown.
    FillBillboards(positions.items, normals.items, texCoords.items, colors.items, indices.items,
                   basis, viewPosition, params, cellRects.items, frameCount, count,
                   positionArray, frameIndices, colorArray, scales, directions, stretches);
    const int32_t result = buffer->AddIndexedTriangleList(
        material, 0, static_cast<uint32_t>(count * 2), static_cast<uint32_t>(count * 4),
        &positions.items[0].x, &normals.items[0].x, &texCoords.items[0].u, &colors.items[0].multiply,
        indices.items);
    // A buffer that would not keep the reference has no use for it after the call.
    if (!retained) delete kept;
    return result;
  }

  // Frames apart: one list for every run of billboards showing the same frame, each drawing
  // its own reference of that frame. The references go to the buffer, which deletes them; the
  // table only remembers them for this call (and frees those the buffer would not take).
  struct BillboardFrameRef {
    MGLImageObject *image;
    bool retained;
  };
  // A still image gets one slot, for frame 0. The null test on entry.image below relies on
  // SetLength handing out cleared entries.
  const uint32_t tableLength = frameCount != 0 ? frameCount : 1;
  SSystem::SArray<BillboardFrameRef> table;
  if (!table.SetLength(tableLength)) return 1;
  auto frameOf = [&](uint64_t i) {
    const uint64_t frame = frameIndices != nullptr ? frameIndices[i] : 0;
    // Sends out-of-range frames to 0, the rule FillBillboards follows too, and so keeps the index
    // inside the table.
    return frame < frameCount ? frame : 0;
  };
  // Only neighbours are joined, so the drawing order is kept: frames 3, 3, 5, 3 make the runs [0,
  // 2), [2, 3) and [3, 4), and the last one uses the reference made for the first.
  for (uint64_t start = 0; start < count;) {
    const uint64_t frame = frameOf(start);
    uint64_t end = start + 1;
    while (end < count && frameOf(end) == frame) ++end;
    const uint64_t run = end - start;
    const uint64_t first = start;
    // Moved on before any work is done, because the continue statements below would otherwise
    // repeat the same run for ever.
    start = end;

    BillboardFrameRef &entry = table.items[frame];
    if (entry.image == nullptr) {
      entry.image = params.image->NewReference(nullptr, static_cast<int64_t>(frame), 0);
      // Only this run is dropped. The entry stays null, so a later run of the same frame tries
      // again.
      if (entry.image == nullptr) continue;
      entry.retained = buffer->AddTemporaryObject(entry.image) == 0;
    }
    if (!GrowScratch(positions, run * 4, 256) || !GrowScratch(normals, run * 4, 256) ||
        !GrowScratch(texCoords, run * 4, 256) || !GrowScratch(colors, run * 4, 256) ||
        !GrowScratch(indices, run * 6, 256)) {
      continue;
    }
    // A copy with the frame's own image, so that the corners are sized from that frame.
    BillboardParams frameParams = params;
    frameParams.image = entry.image;
    MGLImageBufferInfo info{};
    MGLRect whole{0, 0, 0, 0};
    if (entry.image->GetImageInfo(&info) == 0) {
      whole.width = static_cast<int32_t>(info.width);
      whole.height = static_cast<int32_t>(info.height);
    }
    // Each array is advanced by its own stride: four floats a position or direction, two values a
    // colour pair, one a scale or stretch. No frame numbers are passed, because the whole run
    // shows the single rectangle.
    FillBillboards(positions.items, normals.items, texCoords.items, colors.items, indices.items,
                   basis, viewPosition, frameParams, &whole, 1, run, positionArray + first * 4,
                   nullptr, colorArray != nullptr ? colorArray + first * 2 : nullptr,
                   scales != nullptr ? scales + first : nullptr,
                   directions != nullptr ? directions + first * 4 : nullptr,
                   stretches != nullptr ? stretches + first : nullptr);
    MGLRect place{0, 0, 0, 0};
    S3DMaterial *material = S3DMeshBillboardMaterial(entry.image, renderFlags, false, &place);
    // The lookup may find the image at an offset inside a larger one; the coordinates were made
    // from (0, 0) and have to be moved there.
    if (place.x != 0 || place.y != 0) {
      for (uint64_t v = 0; v < run * 4; ++v) {
        texCoords.items[v].u += static_cast<float>(place.x);
        texCoords.items[v].v += static_cast<float>(place.y);
      }
    }
    buffer->AddIndexedTriangleList(material, 0, static_cast<uint32_t>(run * 2),
                                   static_cast<uint32_t>(run * 4), &positions.items[0].x,
                                   &normals.items[0].x, &texCoords.items[0].u,
                                   &colors.items[0].multiply, indices.items);
  }
  // Freed only after the last run, since several runs may have drawn with the same reference.
  for (uint32_t f = 0; f < tableLength; ++f) {
    if (table.items[f].image != nullptr && !table.items[f].retained) delete table.items[f].image;
  }
  return 0;
}

}  // namespace MovenaGL
