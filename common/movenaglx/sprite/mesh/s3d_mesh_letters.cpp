// Letter billboards: text in 3D as quads over regions of font atlases.
#include <cmath>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_billboard_material.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace MovenaGL {

namespace {

// Turns an array of letter records into textured quads. AddLetters looks up the atlas and
// rectangle behind each letter's image frame and cuts the array into runs that share an atlas;
// AddLetterRun then writes four vertices and six indices a letter and passes them to the render
// buffer as one triangle list. Each run fills the shaper's scratch arrays from index 0,
// overwriting the run before it, while cellRects has to stay in place for the whole loop.
constexpr double kLetterPi = 3.14159265358979323846;

}  // namespace

int32_t S3DMeshShaper::AddLetters(S3DRenderBufferInterface *buffer, const LetteringParams &params,
                                  uint64_t count, const LetterRecord *letters) {
  if (count == 0) return 0;
  if (buffer == nullptr || letters == nullptr) return 1;
  if (!GrowScratch(cellRects, count, 16)) return 1;
  // Runs of consecutive letters on one atlas; a letter without image or atlas ends a run.
  MGLImageObject *runAtlas = nullptr;
  uint64_t runStart = 0;
  // The extra pass at i == count has a null atlas and so draws the last run. With atlases A, A,
  // null, B, letters 0 and 1 are drawn at i = 2, nothing at i = 3, and letter 3 at i = 4.
  for (uint64_t i = 0; i <= count; ++i) {
    MGLImageObject *atlas = nullptr;
    if (i < count) {
      // The array is reused between calls, so without this a letter could keep a rectangle from
      // earlier text.
      cellRects.items[i] = MGLRect{0, 0, 0, 0};
      if (letters[i].image != nullptr) {
        atlas = letters[i].image->GetReferenceSource(&cellRects.items[i], letters[i].frame);
      }
    }
    if (i < count && atlas == runAtlas) continue;
    if (runAtlas != nullptr) {
      AddLetterRun(buffer, params, runAtlas, i - runStart, cellRects.items + runStart,
                   letters + runStart);
    }
    runAtlas = atlas;
    runStart = i;
  }
  return 0;
}

int32_t S3DMeshShaper::AddLetterRun(S3DRenderBufferInterface *buffer,
                                    const LetteringParams &params, MGLImageObject *atlas,
                                    uint64_t count, const MGLRect *offsets,
                                    const LetterRecord *letters) {
  if (count == 0) return 0;
  // The limit keeps count * 6 indices, and with them the count * 4 vertex numbers, within 32 bits.
  if (buffer == nullptr || atlas == nullptr || count > UINT32_MAX / 6) return 1;
  S3DMaterial *material = S3DMeshBillboardMaterial(atlas, params.renderFlags, true, nullptr);
  if (!GrowScratch(positions, count * 4, 256) || !GrowScratch(normals, count * 4, 256) ||
      !GrowScratch(texCoords, count * 4, 256) || !GrowScratch(colors, count * 4, 256) ||
      !GrowScratch(indices, count * 6, 256)) {
    return 1;
  }

  MGLMatrix3x4 rolled = params.basis;
  const double radians = static_cast<double>(params.angle) * kLetterPi / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  for (auto &row : rolled.m) {
    // Both values are saved first because the second assignment still needs the old row[0]. At 90
    // degrees the first column becomes the old second, and the second becomes the old first
    // negated.
    const double a = row[0], b = row[1];
    row[0] = static_cast<float>(a * c + b * s);
    row[1] = static_cast<float>(b * c - a * s);
  }

  // Coordinates stay in pixels unless the material wants them normalised and the atlas has a
  // size to divide by.
  float scaleU = 1.0f, scaleV = 1.0f;
  if (material != nullptr &&
      (material->GetSurfaceAttribute().flagsShading & shadingNormalizedUVScale) != 0) {
    MGLImageBufferInfo info{};
    if (atlas->GetImageInfo(&info) == 0 && info.width != 0 && info.height != 0) {
      scaleU = 1.0f / static_cast<float>(info.width);
      scaleV = 1.0f / static_cast<float>(info.height);
    }
  }

  const float *view = params.viewPosition;
  for (uint64_t i = 0; i < count; ++i) {
    const LetterRecord &letter = letters[i];
    float p[3] = {letter.position[0], letter.position[1], letter.position[2]};
    const float d[3] = {p[0] - view[0], p[1] - view[1], p[2] - view[2]};
    const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The push follows the line of sight: at distance 10 with an offset of 2, k is 1.2 and the
    // letter ends up at 12. Letters no farther than the offset stay put; the zero test prevents a
    // division by zero when the offset is negative.
    if (distance > params.depthOffset && distance > 0) {
      const float k = (params.depthOffset + distance) / distance;
      for (int a = 0; a < 3; ++a) p[a] = view[a] + d[a] * k;
    }

    MGLMatrix3x4 m = rolled;
    if ((params.letterFlags & LetterFaceDirection) != 0) {
      RotateToDirection(m, letter.direction);
      // This roll is in radians, unlike params.angle, and acts on the quad before the direction
      // turn does.
      const float cr = std::cos(letter.direction[3]), sr = std::sin(letter.direction[3]);
      for (auto &row : m.m) {
        const float first = row[0], second = row[1];
        row[0] = first * cr + second * sr;
        row[1] = second * cr - first * sr;
      }
    }

    // A letter 10 pixels wide with originX 4 and scaleX 0.5 spans -2 to 3 around its position.
    const float left = -letter.originX * letter.scaleX;
    const float top = -letter.originY * letter.scaleY;
    const float right = (static_cast<float>(letter.width) - letter.originX) * letter.scaleX;
    const float bottom = (static_cast<float>(letter.height) - letter.originY) * letter.scaleY;
    Vec4 *corner = positions.items + i * 4;
    corner[0] = Vec4{left, top, 0, 0};
    corner[1] = Vec4{right, top, 0, 0};
    corner[2] = Vec4{left, bottom, 0, 0};
    corner[3] = Vec4{right, bottom, 0, 0};
    mglTransformVertexArray(m, corner, corner, 4, p);

    const Vec4 normal{-m.m[0][2], -m.m[1][2], -m.m[2][2], 0.0f};
    // letter.x counts from the letter's own image, so the image's place in the atlas is added, in
    // 64 bits to keep large values from overflowing.
    const float su = static_cast<float>(static_cast<int64_t>(letter.x) + offsets[i].x);
    const float sv = static_cast<float>(static_cast<int64_t>(letter.y) + offsets[i].y);
    const float w = static_cast<float>(letter.width), h = static_cast<float>(letter.height);
    TexCoord *uv = texCoords.items + i * 4;
    uv[0] = {su * scaleU, sv * scaleV};
    uv[1] = {(su + w) * scaleU, sv * scaleV};
    uv[2] = {su * scaleU, (sv + h) * scaleV};
    uv[3] = {(su + w) * scaleU, (sv + h) * scaleV};
    for (int k = 0; k < 4; ++k) {
      normals.items[i * 4 + k] = normal;
      colors.items[i * 4 + k] = ColorPair{letter.mulColor, letter.addColor};
    }
    uint32_t *index = indices.items + i * 6;
    const uint32_t first = static_cast<uint32_t>(i * 4);
    // The triangles share the diagonal from top left to bottom right; letter 1 gets 4, 6, 7 and 4,
    // 7, 5.
    index[0] = first;
    index[1] = first + 2;
    index[2] = first + 3;
    index[3] = first;
    index[4] = first + 3;
    index[5] = first + 1;
  }
  buffer->AddIndexedTriangleList(material, 0, static_cast<uint32_t>(count * 2),
                                 static_cast<uint32_t>(count * 4), &positions.items[0].x,
                                 &normals.items[0].x, &texCoords.items[0].u,
                                 &colors.items[0].multiply, indices.items);
  return 0;
}

}  // namespace MovenaGL
